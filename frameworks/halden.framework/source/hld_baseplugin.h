// The root of every plug-in class the host allocates through a registration record and destroys through the
// record's destructor callback.
#pragma once

#include "hldos.h"

class BaseData
{
public:
	BaseData() = default;
	virtual ~BaseData() = default;

	// Instances live in blocks of the host allocator: a delete that reaches one hands the block back there.
	static void operator delete(void* block);
};

class NodeData;

using NodeDataAllocator = NodeData* (*)();
using NodeDataDestructor = void (*)(NodeData*);

// The destructor callback of every registration record: runs the instance's destructor and lets the host release
// the memory. Null does nothing.
void DestroyBaseData(BaseData* data);
void DestroyNodeData(NodeData* data);
