// Tags: host nodes attached to objects. Variable tags carry an element array (points, polygons, tangents, UVW
// coordinates), one record per element or per polygon.
#pragma once

#include "hld_ids.h"
#include "hld_listnode.h"
#include "hld_vector.h"

// One polygon's texture coordinates, corners a to d.
struct UVWStruct
{
	Vector64 a;
	Vector64 b;
	Vector64 c;
	Vector64 d;

	ostrid::Bool operator==(const UVWStruct& other) const = default;
};
static_assert(sizeof(UVWStruct) == 96);

class BaseTag : public BaseList2D
{
public:
	BaseTag() = delete;
	~BaseTag() = delete;

	// A tag without elements; null on failure.
	static BaseTag* Alloc(ostrid::Int32 type) { return hld::BaseTagFunctions::Alloc(type, 0); }
	static void Free(BaseTag*& tag);
};

class VariableTag : public BaseTag
{
public:
	VariableTag() = delete;
	~VariableTag() = delete;

	static VariableTag* Alloc(ostrid::Int32 type, ostrid::Int32 count)
	{
		return static_cast<VariableTag*>(hld::BaseTagFunctions::Alloc(type, count));
	}
	static void Free(VariableTag*& tag);

	ostrid::Int32 GetDataCount() const { return hld::BaseTagFunctions::GetDataCount(this); }
	// Valid until the tag is resized or freed.
	void* GetDataAddressW() { return hld::BaseTagFunctions::GetDataAddressW(this); }
	const void* GetDataAddressR() const { return hld::BaseTagFunctions::GetDataAddressR(this); }
};

class UVWTag : public VariableTag
{
public:
	UVWTag() = delete;
	~UVWTag() = delete;

	// One record per polygon.
	static UVWTag* Alloc(ostrid::Int32 count)
	{
		return static_cast<UVWTag*>(hld::BaseTagFunctions::Alloc(Tuvw, count));
	}
	static void Free(UVWTag*& tag);

	static void Set(void* data, ostrid::Int32 polygon, const UVWStruct& uvw)
	{
		hld::BaseTagFunctions::UVWSet(data, polygon, &uvw);
	}
};
