// The plug-in's resources: the host's loaded resource data and the directory they came from.
#pragma once

#include "hldos.h"

class Filename;

class GeResource
{
public:
	GeResource() = default;
	~GeResource() { Free(); }
	GeResource(const GeResource&) = delete;
	GeResource& operator=(const GeResource&) = delete;

	// Hands the data back to the host (unless borrowed) and drops the stored directory.
	void Free();

private:
	void* _handle = nullptr;
	ostrid::Bool _asked = false;
	ostrid::Bool _borrowed = false;
	Filename* _path = nullptr;
	ostrid::Bool _freeFlag = false;
};

// The library's global resource.
extern GeResource resource;

// Frees the global resource; called on the last end message.
void FreeResource();
