// Tags: host nodes attached to objects. Variable tags carry an element array (points, polygons, tangents, UVW
// coordinates, per-corner values), one record per element or per polygon. A tag the framework allocates belongs to
// the caller until an object takes it (BaseObject::InsertTag).
#pragma once

#include "hld_ids.h"
#include "hld_listnode.h"
#include "hld_vector.h"

struct CPolygon;
class Neighbor;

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

// The value of one polygon corner in a per-corner tag (each polygon has four, corners a to d), or of one point in a
// point-indexed array: four 32-bit floats.
struct CornerValue
{
	ostrid::Float32 x = 0.0f;
	ostrid::Float32 y = 0.0f;
	ostrid::Float32 z = 0.0f;
	ostrid::Float32 w = 0.0f;

	ostrid::Bool operator==(const CornerValue& other) const = default;
};
static_assert(sizeof(CornerValue) == 16);

class BaseTag : public BaseList2D
{
public:
	BaseTag() = delete;
	~BaseTag() = delete;

	// A tag without elements; null on failure.
	static BaseTag* Alloc(ostrid::Int32 type) { return hld::BaseTagFunctions::Alloc(type, 0); }
	static void Free(BaseTag*& tag) { hld::FreeNode(tag); }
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
	static void Free(VariableTag*& tag) { hld::FreeNode(tag); }

	ostrid::Int32 GetDataCount() const { return hld::BaseTagFunctions::GetDataCount(this); }
	// Valid until the tag is resized or freed.
	void* GetDataAddressW() { return hld::BaseTagFunctions::GetDataAddressW(this); }
	const void* GetDataAddressR() const { return hld::BaseTagFunctions::GetDataAddressR(this); }

	// The value a point has in a per-corner tag. With `neighbor` and the polygons it was built for, `data` is the
	// tag: the read averages the point's corner in every polygon around it, and the write replaces that corner (a
	// polygon's corner of the point is d, c, b or a, tested in that order, and d when the point is none of them); an
	// empty `neighbor` has no polygons around any point. Otherwise `data` is an array of one value per point, and
	// record `point` is read or written. Without a tag or an array, reads answer zero and writes do nothing. The 3
	// forms take the first three floats, the W forms the fourth.
	static CornerValue GetPointValue4(const void* data, const Neighbor* neighbor, const CPolygon* polygons,
									  ostrid::Int32 point);
	static Vector64 GetPointValue3(const void* data, const Neighbor* neighbor, const CPolygon* polygons,
								   ostrid::Int32 point);
	static ostrid::Float32 GetPointValueW(const void* data, const Neighbor* neighbor, const CPolygon* polygons,
										  ostrid::Int32 point);
	static void SetPointValue4(void* data, const Neighbor* neighbor, const CPolygon* polygons, ostrid::Int32 point,
							   const CornerValue& value);
	static void SetPointValue3(void* data, const Neighbor* neighbor, const CPolygon* polygons, ostrid::Int32 point,
							   const Vector64& value);
	static void SetPointValueW(void* data, const Neighbor* neighbor, const CPolygon* polygons, ostrid::Int32 point,
							   ostrid::Float32 value);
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
	static void Free(UVWTag*& tag) { hld::FreeNode(tag); }

	static void Set(void* data, ostrid::Int32 polygon, const UVWStruct& uvw)
	{
		hld::BaseTagFunctions::UVWSet(data, polygon, &uvw);
	}
};

// The variable-tag class of one host type: allocated with its element count, its elements read and written through
// the VariableTag members.
template <ostrid::Int32 TYPE>
class VariableTagOfType : public VariableTag
{
public:
	VariableTagOfType() = delete;
	~VariableTagOfType() = delete;

	static VariableTagOfType* Alloc(ostrid::Int32 count)
	{
		return static_cast<VariableTagOfType*>(hld::BaseTagFunctions::Alloc(TYPE, count));
	}
	static void Free(VariableTagOfType*& tag) { hld::FreeNode(tag); }
};

using Tag5682 = VariableTagOfType<T5682>;
using Tag5711 = VariableTagOfType<T5711>;
using Tag431000045 = VariableTagOfType<T431000045>;

// The tag class of one host type whose tags have no elements.
template <ostrid::Int32 TYPE>
class BaseTagOfType : public BaseTag
{
public:
	BaseTagOfType() = delete;
	~BaseTagOfType() = delete;

	static BaseTagOfType* Alloc() { return static_cast<BaseTagOfType*>(hld::BaseTagFunctions::Alloc(TYPE, 0)); }
	static void Free(BaseTagOfType*& tag) { hld::FreeNode(tag); }
};

using Tag5690 = BaseTagOfType<T5690>;
// Tags of these two types answer message 23 (TagMessageQuery23, TagMessageSet23).
using Tag1001149 = BaseTagOfType<T1001149>;
using Tag1007579 = BaseTagOfType<T1007579>;

// The tag class of type 5616, with the tag family of the host's table: entries 0 to 3 fill the caller's record and
// answer it, entries 4 to 9 take one further value.
class Tag5616 : public BaseTagOfType<T5616>
{
public:
	Tag5616() = delete;
	~Tag5616() = delete;

	static Tag5616* Alloc() { return static_cast<Tag5616*>(BaseTagOfType::Alloc()); }
	static void Free(Tag5616*& tag) { hld::FreeNode(tag); }

	void* Family0(void* result) { return hld::TagFamilyFunctions::Entry0(result, this); }
	void* Family1(void* result) { return hld::TagFamilyFunctions::Entry1(result, this); }
	void* Family2(void* result) { return hld::TagFamilyFunctions::Entry2(result, this); }
	void* Family3(void* result) { return hld::TagFamilyFunctions::Entry3(result, this); }
	ostrid::Int Family4(ostrid::Int value) { return hld::TagFamilyFunctions::Entry4(this, value); }
	ostrid::Int Family5(ostrid::Int value) { return hld::TagFamilyFunctions::Entry5(this, value); }
	ostrid::Int Family6(ostrid::Int value) { return hld::TagFamilyFunctions::Entry6(this, value); }
	ostrid::Int Family7(ostrid::Int value) { return hld::TagFamilyFunctions::Entry7(this, value); }
	ostrid::Int Family8(ostrid::Int value) { return hld::TagFamilyFunctions::Entry8(this, value); }
	ostrid::Int Family9(ostrid::Int value) { return hld::TagFamilyFunctions::Entry9(this, value); }
};

// Message 23 with no pointer: the pointer the node wrote when it answered true, else null.
void* TagMessageQuery23(HLDAtom* node);
// Message 23 handing the node a pointer, and the node's answer; false for a null pointer, which is not sent.
ostrid::Bool TagMessageSet23(HLDAtom* node, void* pointer);
