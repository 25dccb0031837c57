// The plug-in's resources: the host's loaded resource data and the directory they came from, string loading with
// "#" placeholders, description registration and the search over the host's menu resources.
#pragma once

#include "hldos.h"

class Filename;
class BaseContainer;
class GeData;
class LocalResource;

class GeResource
{
public:
	GeResource() = default;
	~GeResource() { Free(); }
	GeResource(const GeResource&) = delete;
	GeResource& operator=(const GeResource&) = delete;

	// The plug-in's resource directory, the data freed with the free flag set; false without asking the host when
	// there is no resource directory.
	ostrid::Bool Init();
	// Keeps the first directory it is given; asks the host for the data once, and answers whether there are any.
	ostrid::Bool Init(const Filename& directory, ostrid::Bool freeFlag);
	// Takes the host's data for this object; they stay the host's.
	ostrid::Bool InitBorrowed();
	// The host's check of the data against the stored directory; true for borrowed data, false without a directory.
	ostrid::Bool CheckData();

	// The host's String for an id; its empty String when there are no data.
	const ostrid::String& LoadString(ostrid::Int32 id);

	// Hands the data back to the host (unless borrowed) and drops the stored directory; a later Init asks again.
	void Free();

	void* GetHandle() const { return _handle; }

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

// The plug-in's folder + "res"; for a plug-in folder directly in the host's start-up directory, the start-up
// directory + "resource" + "modules" + the library's file name without suffixes. Empty without a plug-in path (the
// host gave none, or the plug-in could not keep it).
Filename GeGetPluginResourcePath();

// The global resource's String for an id.
const ostrid::String& GeLoadString(ostrid::Int32 id);
// The String with its "#" placeholders replaced by the parameters in order, each searched after the text the previous
// one put in; an empty String when a "#" is missing. Not in the bridge-only builds.
ostrid::String GeLoadString(ostrid::Int32 id, const ostrid::String& p1);
ostrid::String GeLoadString(ostrid::Int32 id, const ostrid::String& p1, const ostrid::String& p2);
ostrid::String GeLoadString(ostrid::Int32 id, const ostrid::String& p1, const ostrid::String& p2,
							const ostrid::String& p3);
ostrid::String GeLoadString(ostrid::Int32 id, const ostrid::String& p1, const ostrid::String& p2,
							const ostrid::String& p3, const ostrid::String& p4);

// Registers the description of class `id` under a resource name, with the given resource data or, when none are
// given, the global resource's.
ostrid::Bool RegisterDescription(ostrid::Int32 id, const ostrid::String& resourceName,
								 LocalResource* resourceData = nullptr);

// The host's menu resources, searched by text. Entries of id 1 and 5 hold sub-menus, an entry of id 3 a command's
// text, String 4 of a sub-menu its title.

// True when the menu, or a sub-menu below it, holds a command of the text.
ostrid::Bool SearchMenuResource(const BaseContainer* menu, const ostrid::String& text);
// The first sub-menu of the editor's menu ("M_EDITOR") titled with the text; null when there is none.
GeData* SearchPluginSubMenu(const ostrid::String& text);
// The first sub-menu titled with the text, or command of the text, in `menu` (the editor's menu when null); null when
// there is none.
GeData* SearchPluginMenuResource(const ostrid::String& text, BaseContainer* menu = nullptr);
