// Scene objects as plug-ins hold them: handles of host nodes with a placement, tags, a cache the host keeps for
// generators, dirty counters and dependence lists. Point, polygon and spline objects keep their elements in
// variable tags.
#pragma once

#include "hld_basetag.h"
#include "hld_ids.h"
#include "hld_matrix.h"

enum SPLINETYPE : ostrid::Int32
{
	SPLINETYPE_LINEAR = 0,
	SPLINETYPE_CUBIC = 1,
	SPLINETYPE_AKIMA = 2,
	SPLINETYPE_BSPLINE = 3,
	SPLINETYPE_BEZIER = 4,
};

enum HIERARCHYCLONEFLAGS : ostrid::Int32
{
	HIERARCHYCLONEFLAGS_NONE = 0,
	HIERARCHYCLONEFLAGS_ASIS = 1,
};

// A polygon: four point indices; a triangle when c equals d. Its edges are a-b, b-c, c-d and d-a.
struct CPolygon
{
	ostrid::Int32 a = 0;
	ostrid::Int32 b = 0;
	ostrid::Int32 c = 0;
	ostrid::Int32 d = 0;

	ostrid::Bool operator==(const CPolygon& other) const = default;
};
static_assert(sizeof(CPolygon) == 16);

// A spline point's two Bezier handles, as offsets from the point.
struct Tangent
{
	Vector64 vl;
	Vector64 vr;
};
static_assert(sizeof(Tangent) == 48);

class SplineObject;
class Neighbor;

// A 16-byte record of the two-record document-bound queries; what it holds is the host's.
struct QueryRecord16
{
	ostrid::UInt64 words[2] = {};
};
static_assert(sizeof(QueryRecord16) == 16);

class BaseObject : public BaseList2D
{
public:
	BaseObject() = delete;
	~BaseObject() = delete;

	// A new object the caller owns until it is inserted or handed to the host; null on failure.
	static BaseObject* Alloc(ostrid::Int32 type) { return hld::BaseObjectFunctions::Alloc(type); }
	static void Free(BaseObject*& object);
	static BaseObject* AllocType5103() { return Alloc(O5103); }
	// With a point tag of `points` elements and a 5672 tag of `second` elements; null when any part fails.
	static BaseObject* AllocType5137(ostrid::Int32 points, ostrid::Int32 second);

	// Int32(a x + 0.001) limited to [lo, hi].
	static ostrid::Int32 RoundToRange(ostrid::Float a, ostrid::Float x, ostrid::Int32 lo, ostrid::Int32 hi);

	const Matrix64& GetMl() const { return *hld::BaseObjectFunctions::GetMl(this); }
	Matrix64 GetMg() const
	{
		Matrix64 result;
		hld::BaseObjectFunctions::GetMg(this, &result);
		return result;
	}
	void SetMg(const Matrix64& matrix) { hld::BaseObjectFunctions::SetMg(this, &matrix); }
	// The parent's global matrix; the identity at the top.
	Matrix64 GetUpMg() const
	{
		Matrix64 result;
		hld::BaseObjectFunctions::GetUpMg(this, &result);
		return result;
	}

	// Half the extent of the object's box about its origin, as the host measures it.
	Vector64 GetRad() const
	{
		Vector64 result;
		hld::BaseObjectFunctions::GetRad(this, &result);
		return result;
	}

	BaseObject* GetDown() const { return static_cast<BaseObject*>(GeListNode::GetDown()); }
	BaseObject* GetNext() const { return static_cast<BaseObject*>(GeListNode::GetNext()); }

	BaseTag* GetTag(ostrid::Int32 type, ostrid::Int32 nr = 0) const
	{
		return hld::BaseObjectFunctions::GetTag(this, type, nr);
	}
	void* GetTagDataW(ostrid::Int32 type, ostrid::Int32 nr = 0)
	{
		return hld::BaseObjectFunctions::GetTagDataW(this, type, nr);
	}
	const void* GetTagDataR(ostrid::Int32 type, ostrid::Int32 nr = 0) const
	{
		return hld::BaseObjectFunctions::GetTagDataR(this, type, nr);
	}
	ostrid::Int32 GetTagDataCount(ostrid::Int32 type) const
	{
		return hld::BaseObjectFunctions::GetTagDataCount(this, type);
	}
	// The object takes the tag; after `predecessor`, or first when there is none.
	void InsertTag(BaseTag* tag, BaseTag* predecessor = nullptr)
	{
		hld::BaseObjectFunctions::InsertTag(this, tag, predecessor);
	}
	void KillTag(ostrid::Int32 type, ostrid::Int32 nr = 0) { hld::BaseObjectFunctions::KillTag(this, type, nr); }
	BaseTag* MakeTag(ostrid::Int32 type, BaseTag* predecessor = nullptr);
	VariableTag* MakeVariableTag(ostrid::Int32 type, ostrid::Int32 count, BaseTag* predecessor = nullptr);
	// Replaces the Phong tag (keeping its edge switch), or only removes it when `create` is false.
	ostrid::Bool SetPhong(ostrid::Bool create, ostrid::Bool angleLimit, ostrid::Float angle);

	ostrid::Int32 GetInfo() const { return hld::BaseObjectFunctions::GetInfo(this); }

	BaseObject* GetCache(HierarchyHelp* hh = nullptr) { return hld::BaseObjectFunctions::GetCache(this, hh); }
	ostrid::Bool IsDirty(DIRTYFLAGS flags) { return hld::BaseObjectFunctions::IsDirty(this, flags); }
	void SetDirty(DIRTYFLAGS flags) { hld::BaseObjectFunctions::SetDirty(this, flags); }
	// True when the generator's cache must be rebuilt.
	ostrid::Bool CheckCache(HierarchyHelp* hh) { return hld::BaseObjectFunctions::CheckCache(this, hh); }
	void NewDependenceList() { hld::BaseObjectFunctions::NewDependenceList(this); }
	// True when no input on the list changed.
	ostrid::Bool CompareDependenceList() { return hld::BaseObjectFunctions::CompareDependenceList(this); }
	void TouchDependenceList() { hld::BaseObjectFunctions::TouchDependenceList(this); }
	void Touch() { hld::BaseObjectFunctions::Touch(this); }
	SplineObject* GetRealSpline() { return hld::BaseObjectFunctions::GetRealSpline(this); }
	BaseObject* GetHierarchyClone(HierarchyHelp* hh, BaseObject* op, HIERARCHYCLONEFLAGS flags, ostrid::Bool* dirty,
								  AliasTrans* translator)
	{
		return hld::BaseObjectFunctions::GetHierarchyClone(this, hh, op, flags, dirty, translator);
	}
	// The generator's working copy of `op` (and with `allChildren` its following siblings); *dirty tells whether it
	// changed. Answers the host's cache when nothing did.
	BaseObject* GetAndCheckHierarchyClone(HierarchyHelp* hh, BaseObject* op, HIERARCHYCLONEFLAGS flags,
										  ostrid::Bool* dirty, AliasTrans* translator, ostrid::Bool allChildren);
	ostrid::Int32 GetHDirty(HDIRTYFLAGS flags) const { return hld::BaseObjectFunctions::GetHDirty(this, flags); }

	// The object's selections of entries 64, 65, 104, 105 and 112, to read or to change.
	const BaseSelect* GetSelection64() const { return hld::BaseObjectFunctions::GetSelection64(Writable()); }
	BaseSelect* GetSelection64() { return hld::BaseObjectFunctions::GetSelection64(this); }
	const BaseSelect* GetSelection65() const { return hld::BaseObjectFunctions::GetSelection65(Writable()); }
	BaseSelect* GetSelection65() { return hld::BaseObjectFunctions::GetSelection65(this); }
	const BaseSelect* GetSelection104() const { return hld::BaseObjectFunctions::GetSelection104(Writable()); }
	BaseSelect* GetSelection104() { return hld::BaseObjectFunctions::GetSelection104(this); }
	const BaseSelect* GetSelection105() const { return hld::BaseObjectFunctions::GetSelection105(Writable()); }
	BaseSelect* GetSelection105() { return hld::BaseObjectFunctions::GetSelection105(this); }
	const BaseSelect* GetSelection112() const { return hld::BaseObjectFunctions::GetSelection112(Writable()); }
	BaseSelect* GetSelection112() { return hld::BaseObjectFunctions::GetSelection112(this); }

	// Entry 34 by each of its codes (code 2 as a Bool), and entry 35 by each of its codes (code 2 takes a Bool).
	ostrid::Int32 GetMode0() const { return hld::BaseObjectFunctions::GetMode(this, 0); }
	ostrid::Int32 GetMode1() const { return hld::BaseObjectFunctions::GetMode(this, 1); }
	ostrid::Bool GetMode2() const { return hld::BaseObjectFunctions::GetMode(this, 2) != 0; }
	ostrid::Int32 GetMode3() const { return hld::BaseObjectFunctions::GetMode(this, 3); }
	ostrid::Int32 GetMode4() const { return hld::BaseObjectFunctions::GetMode(this, 4); }
	ostrid::Int32 GetMode5() const { return hld::BaseObjectFunctions::GetMode(this, 5); }
	void SetMode0(ostrid::Int32 value) { hld::BaseObjectFunctions::SetMode(this, 0, value); }
	void SetMode1(ostrid::Int32 value) { hld::BaseObjectFunctions::SetMode(this, 1, value); }
	void SetMode2(ostrid::Bool value) { hld::BaseObjectFunctions::SetMode(this, 2, value); }
	void SetMode3(ostrid::Int32 value) { hld::BaseObjectFunctions::SetMode(this, 3, value); }

	// A host record of entry 93 in *record (null first, so that a refusal leaves null); whether there is one.
	static ostrid::Bool AllocRecord93(void** record);
	// Entry 94 on such a record, with its flag set or clear.
	static void FreeRecord94(void* record) { hld::BaseObjectFunctions::AliasFree(record, 1); }
	static void FreeRecord94Clear(void* record) { hld::BaseObjectFunctions::AliasFree(record, 0); }

	// Queries the host answers for the object in its document (null for an object in none).
	ostrid::Int DocumentQuery180(ostrid::Int value);
	ostrid::Int DocumentQuery183(QueryRecord16 first, QueryRecord16 second);
	ostrid::Int DocumentQuery184(QueryRecord16 first, QueryRecord16 second);

	// Entries that take the object elsewhere than first: 169 after the values (the second and first swapped, the
	// last as a Bool), 182 not at all, 193 after a value and the name of a node (empty without a node), 199 after a
	// value. 86 and 195 fill the caller's record, taken first, and answer it.
	ostrid::Int Entry169(ostrid::Int first, ostrid::Int second, ostrid::Int third, ostrid::Bool fourth)
	{
		return hld::BaseObjectFunctions::Entry169(second, first, third, fourth, this);
	}
	ostrid::Int Entry182(ostrid::Int first, ostrid::Int second, ostrid::Int third, ostrid::Int fourth)
	{
		return hld::BaseObjectFunctions::Entry182(first, second, third, fourth);
	}
	ostrid::Bool Entry193(ostrid::Int value, const BaseList2D* named);
	ostrid::Int Entry199(ostrid::Int value) { return hld::BaseObjectFunctions::Entry199(value, this); }
	void* Entry86(void* record)
	{
		hld::BaseObjectFunctions::Entry86(record, this);
		return record;
	}
	void* Entry195(void* record, ostrid::Int value)
	{
		hld::BaseObjectFunctions::Entry195(record, this, value);
		return record;
	}

private:
	// The host's selection entries take the object as it is; the reading forms only read what they answer.
	BaseObject* Writable() const { return const_cast<BaseObject*>(this); }
};

class PointObject : public BaseObject
{
public:
	PointObject() = delete;
	~PointObject() = delete;

	ostrid::Int32 GetPointCount() const { return GetTagDataCount(Tpoint); }
	const Vector64* GetPointR() const { return static_cast<const Vector64*>(GetTagDataR(Tpoint, 0)); }
	Vector64* GetPointW() { return static_cast<Vector64*>(GetTagDataW(Tpoint, 0)); }
	ostrid::Bool ResizeObject(ostrid::Int32 points) { return hld::BaseObjectFunctions::ResizePoints(this, points); }
	BaseSelect* GetPointS() { return hld::BaseObjectFunctions::GetPointSelection(this); }
	const BaseSelect* GetPointS() const
	{
		return hld::BaseObjectFunctions::GetPointSelection(const_cast<PointObject*>(this));
	}
	BaseSelect* GetSecondPointS() { return hld::BaseObjectFunctions::GetSecondPointSelection(this); }
	const BaseSelect* GetSecondPointS() const
	{
		return hld::BaseObjectFunctions::GetSecondPointSelection(const_cast<PointObject*>(this));
	}
};

class PolygonObject : public PointObject
{
public:
	PolygonObject() = delete;
	~PolygonObject() = delete;

	// A polygon object of the given sizes; null, with nothing left behind, when any part fails.
	static PolygonObject* Alloc(ostrid::Int32 points, ostrid::Int32 polygons);
	static void Free(PolygonObject*& object);

	ostrid::Int32 GetPolygonCount() const { return GetTagDataCount(Tpolygon); }
	const CPolygon* GetPolygonR() const { return static_cast<const CPolygon*>(GetTagDataR(Tpolygon, 0)); }
	CPolygon* GetPolygonW() { return static_cast<CPolygon*>(GetTagDataW(Tpolygon, 0)); }
	ostrid::Bool ResizeObject(ostrid::Int32 points, ostrid::Int32 polygons)
	{
		return hld::BaseObjectFunctions::ResizePolygons(this, points, polygons);
	}

	// Edge selections come in two numberings: by polygon edge (4 p + e, so a shared edge has two indices) and by the
	// neighbourhood's global edge index (one per edge). `neighbor` is built for this object's polygons; a null or
	// empty one has no records, so no edge converts.
	//
	// A new selection of the global indices of the edges `edges` marks by polygon edge; null when `edges` is null or
	// the host has no memory. Indices of no polygon, and edge 2 of a triangle, are skipped.
	BaseSelect* ToUniqueEdgeSelection(const Neighbor* neighbor, const BaseSelect* edges) const;
	// The same for the object's polygon-edge selection of the mode (0, 1 or 2: the object's three kinds of edge
	// selection); null for any other mode.
	BaseSelect* GetUniqueEdgeSelection(const Neighbor* neighbor, ostrid::Int32 mode);
	// Replaces the object's polygon-edge selection of the mode by the polygon edges of the global edges in `unique`.
	// False when the polygons cannot be read or the object has no selection of the mode.
	ostrid::Bool FromUniqueEdgeSelection(const Neighbor* neighbor, const BaseSelect* unique, ostrid::Int32 mode);
};

class SplineObject : public PointObject
{
public:
	SplineObject() = delete;
	~SplineObject() = delete;

	static SplineObject* Alloc(ostrid::Int32 points, SPLINETYPE type)
	{
		return hld::BaseObjectFunctions::SplineAlloc(points, type);
	}
	static void Free(SplineObject*& object);

	// Short curves of the smooth kinds evaluate as LINEAR; BEZIER stays BEZIER.
	SPLINETYPE GetInterpolationType() const;
	ostrid::Bool IsClosed() const;

	// The point at curve parameter t of a segment, from `points` when given instead of the object's own.
	Vector64 GetSplinePoint(ostrid::Float t, ostrid::Int32 segment = 0, const Vector64* points = nullptr) const
	{
		Vector64 result;
		hld::BaseObjectFunctions::GetSplinePoint(this, &result, t, segment, points);
		return result;
	}
	// The same point through entry 68, which takes the result record first.
	Vector64 GetSplinePoint68(ostrid::Float t, ostrid::Int32 segment = 0, const Vector64* points = nullptr) const
	{
		Vector64 result;
		hld::BaseObjectFunctions::Entry68(&result, this, t, segment, points);
		return result;
	}
	const Tangent* GetTangentR() const { return static_cast<const Tangent*>(GetTagDataR(Ttangent, 0)); }
	Tangent* GetTangentW() { return static_cast<Tangent*>(GetTagDataW(Ttangent, 0)); }
};

// Arc-length parametrisation of one spline segment, kept by the host.
class SplineLengthData
{
public:
	SplineLengthData() = delete;
	~SplineLengthData() = delete;

	static SplineLengthData* Alloc() { return hld::BaseObjectFunctions::SplineLengthDataAlloc(); }
	static void Free(SplineLengthData*& data) { hld::BaseObjectFunctions::SplineLengthDataFree(&data); }

	ostrid::Bool Init(const SplineObject* spline, ostrid::Int32 segment = 0, const Vector64* points = nullptr)
	{
		return hld::BaseObjectFunctions::SplineLengthDataInit(this, spline, segment, points);
	}
	// The curve parameter at which the arc length is the fraction u of the whole.
	ostrid::Float UniformToNatural(ostrid::Float u)
	{
		return hld::BaseObjectFunctions::SplineLengthDataUniformToNatural(this, u);
	}
};

// The host's record of a polygon's neighbourhood: the global edge indices of its four edges at [4] to [7], -1 where
// the host gives none.
struct PolyInfo
{
	ostrid::Int32 values[8];
};
static_assert(sizeof(PolyInfo) == 32);

// Polygon neighbourhoods of one mesh, built by the host.
class Neighbor
{
public:
	Neighbor() = default;
	Neighbor(const Neighbor&) = delete;
	Neighbor& operator=(const Neighbor&) = delete;
	virtual ~Neighbor();

	// Replaces the data; without polygons the Neighbor stays empty and the answer is true.
	virtual ostrid::Bool Init(ostrid::Int32 points, const CPolygon* polygons, ostrid::Int32 polygonCount,
							  BaseSelect* selection);

	// The other polygon at edge (a, b); -1 when `polygon` is not at that edge.
	ostrid::Int32 GetNeighbor(ostrid::Int32 a, ostrid::Int32 b, ostrid::Int32 polygon) const;
	void GetEdgePolys(ostrid::Int32 a, ostrid::Int32 b, ostrid::Int32* first, ostrid::Int32* second) const
	{
		hld::NeighborFunctions::GetEdgePolys(_data, a, b, first, second);
	}
	void GetPointPolys(ostrid::Int32 point, ostrid::Int32** polygons, ostrid::Int32* count) const
	{
		hld::NeighborFunctions::GetPointPolys(_data, point, polygons, count);
	}
	const PolyInfo* GetPolyInfo(ostrid::Int32 polygon) const
	{
		return hld::NeighborFunctions::GetPolyInfo(_data, polygon);
	}
	ostrid::Int32 Query4(ostrid::Int32 a, ostrid::Int32 b) const
	{
		return _data != nullptr ? hld::NeighborFunctions::Entry4(_data, a, b) : 0;
	}
	ostrid::Bool IsEmpty() const { return _data == nullptr; }

private:
	NeighborData* _data = nullptr;
};
static_assert(sizeof(Neighbor) == 16);
