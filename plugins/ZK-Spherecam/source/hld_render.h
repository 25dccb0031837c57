// The running render as a render effect reaches it through the host's render functions.
#pragma once

#include "hld_basecontainer.h"
#include "hld_matrix.h"

// The renderer's camera of a render: its matrix (offset and three axes) leads the host's record.
struct RayCamera
{
	Matrix64 m;
};

class Render
{
public:
	// The settings of the running render, in a container of the caller's.
	BaseContainer GetRenderData();
};

class VolumeData
{
public:
	// The camera the renderer shoots its rays from, or null when it has none.
	RayCamera* GetRayCamera();
};
