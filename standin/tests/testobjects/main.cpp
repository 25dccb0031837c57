// Object plug-ins for the stand-in's evaluation tests: a generator that builds a square polygon with its UVW, a
// deformer that moves its parent's points by a vector, a generator that keeps its square's side outside its
// container, in its own data, for the tests of document files, and a point-object deformer that writes what the host
// tells it about the objects into the points it deforms, and a deformer that takes its parameter through its own
// SetDParameter and records an undo step before each edit, a deformer that weighs its parent's points by a host
// falloff, and a generator that builds an n-gon as a fan of triangles with per-vertex and per-corner data.
#include "hld_basecontainer.h"
#include "hld_basedocument.h"
#include "hld_baseobject.h"
#include "hld_basetag.h"
#include "hld_customdatatag.h"
#include "hld_description.h"
#include "hld_gedata.h"
#include "hld_general.h"
#include "hld_hyperfile.h"
#include "hld_ngon.h"
#include "hld_objectplugin.h"
#include "hld_pmain.h"
#include "hld_string.h"
#include "hldlibraries.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"

#include <cmath>
#include <cstdio>
#include <new>

OSTRID_PLUGIN_MODULE("net.ostridexample.support.single_plugins.hld_testobjects",
					 ostrid::LiteralId::Of("net.ostrid.hld.halden.framework"),
					 ostrid::LiteralId::Of("net.ostrid.core.framework"))

namespace
{

using ostrid::Float;
using ostrid::Int32;

constexpr Int32 SQUARE_ID = 1000201;
constexpr Int32 SHIFT_ID = 1000202;
constexpr Int32 KEEPER_ID = 1000203;
constexpr Int32 PROBE_ID = 1000204;
constexpr Int32 GATE_ID = 1000205;
constexpr Int32 WEIGH_ID = 1000206;
constexpr Int32 FAN_ID = 1000207;

// An object's bit value that marks it active.
constexpr Int32 BIT_ACTIVE = 2;

// Parameters.
constexpr Int32 SQUARE_SIZE = 1000;   // Float: the side of the square, 100 when unset
constexpr Int32 SHIFT_OFFSET = 1000;  // Vector: added to every point of the parent
constexpr Int32 KEEPER_SEED = 1000;   // Float: the side the keeper takes at its first build, 100 when unset
constexpr Int32 KEEPER_FAULT = 1001;  // Int32: how the keeper's Read goes wrong (KeeperFault)
constexpr Int32 PROBE_RADIUS = 1000;  // Vector: the radius the probe's GetDimension reports
constexpr Int32 GATE_STEP = 1000;     // Float: twice what was set, added to x of every point; negative refused
constexpr Int32 FAN_POINTS = 1000;	  // Int32: the corners of the fan's n-gon, 6 when unset; fewer than 3 refused

// The message before an edit: its data's first field is the document.
constexpr Int32 MESSAGE_BEFORE_EDIT = 16;
constexpr Int32 UNDOTYPE_CHANGE_NOCHILDREN = 41;
// A command to an object: its data starts with the command's description id.
constexpr Int32 MESSAGE_COMMAND = 18;
constexpr Int32 GATE_CLOSE = 1; // the gate's one command: its step becomes 0

// The keeper's data as its Write writes it, at this disk level.
constexpr Int32 KEEPER_LEVEL = 1;

enum KeeperFault : Int32
{
	KEEPER_READS_WELL = 0,
	KEEPER_READS_PAST = 1, // Read reads two values more than Write wrote
	KEEPER_READS_SHORT = 2, // Write writes a value that Read leaves unread
	KEEPER_REFUSES = 3,     // Read answers false
};

const ostrid::SourceLocation ALLOCATION{"hld_testobjects", 0, nullptr};

template <typename T>
NodeData* Allocate()
{
	return NewNodeData<T>(ALLOCATION);
}

// A square of the side in the XZ plane, centred on the origin, with its UVW; null when memory is short.
PolygonObject* MakeSquare(Float side)
{
	const Float half = side / 2.0;
	PolygonObject* square = PolygonObject::Alloc(4, 1);
	if (square == nullptr)
		return nullptr;
	Vector64* points = square->GetPointW();
	points[0] = Vector64{-half, 0.0, -half};
	points[1] = Vector64{-half, 0.0, half};
	points[2] = Vector64{half, 0.0, half};
	points[3] = Vector64{half, 0.0, -half};
	square->GetPolygonW()[0] = CPolygon{0, 1, 2, 3};
	if (VariableTag* uvw = square->MakeVariableTag(Tuvw, 1))
		UVWTag::Set(uvw->GetDataAddressW(), 0,
					UVWStruct{{0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {1.0, 1.0, 0.0}, {1.0, 0.0, 0.0}});
	return square;
}

class Square : public ObjectData
{
public:
	BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override
	{
		if (!op->CheckCache(hh))
			if (BaseObject* cache = op->GetCache(hh))
				return cache;
		return MakeSquare(op->GetDataInstance()->GetFloat(SQUARE_SIZE, 100.0));
	}
};

// Builds a square whose side it takes from its container once, at its first build, and keeps from then on in its own
// data: only its Write and Read carry the side over a saved document.
class Keeper : public ObjectData
{
public:
	BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp*) override
	{
		if (_side == 0.0)
			_side = op->GetDataInstance()->GetFloat(KEEPER_SEED, 100.0);
		return MakeSquare(_side);
	}

	Bool Write(GeListNode* node, HyperFile* file) override
	{
		if (!file->WriteFloat(_side))
			return false;
		return Fault(node) != KEEPER_READS_SHORT || file->WriteInt32(KEEPER_READS_SHORT);
	}

	Bool Read(GeListNode* node, HyperFile* file, Int32 level) override
	{
		const Int32 fault = Fault(node);
		if (level != KEEPER_LEVEL || fault == KEEPER_REFUSES || !file->ReadFloat(&_side))
			return false;
		if (fault == KEEPER_READS_PAST)
		{
			// Past the end of what Write wrote: these reads fail, and whatever follows in the file must stay unread.
			Int32 beyond = 0;
			(void)file->ReadInt32(&beyond);
			(void)file->ReadInt32(&beyond);
		}
		return true;
	}

private:
	static Int32 Fault(GeListNode* node)
	{
		return static_cast<BaseObject*>(node)->GetDataInstance()->GetInt32(KEEPER_FAULT, KEEPER_READS_WELL);
	}

	Float _side = 0.0;
};

class Shift : public ObjectData
{
public:
	Bool ModifyObject(BaseObject* mod, BaseDocument*, BaseObject* op, const Matrix64&, const Matrix64&, Float, Int32,
					  BaseThread*) override
	{
		const Vector64 offset = mod->GetDataInstance()->GetVector(SHIFT_OFFSET);
		auto* target = static_cast<PointObject*>(op);
		Vector64* points = target->GetPointW();
		for (Int32 i = 0; i < target->GetPointCount(); ++i)
			points[i] = points[i] + offset;
		return true;
	}
};

// Replaces its parent's first four points (it needs that many, else it fails) with what the host answers: the
// parent's global matrix offset, the parent's radius, its own radius, and (parent is a point object, itself is one,
// itself is active).
class Probe : public ObjectData
{
public:
	void GetDimension(BaseObject* op, Vector64*, Vector64* radius) override
	{
		*radius = op->GetDataInstance()->GetVector(PROBE_RADIUS);
	}

	Bool ModifyObject(BaseObject* mod, BaseDocument*, BaseObject* op, const Matrix64&, const Matrix64&, Float, Int32,
					  BaseThread*) override
	{
		auto* target = static_cast<PointObject*>(op);
		if (target->GetPointCount() < 4)
			return false;
		const Vector64 answers[4] = {
			op->GetMg().off, op->GetRad(), mod->GetRad(),
			Vector64{op->IsInstanceOf(INSTANCETYPE_POINTOBJECT) ? 1.0 : 0.0,
					 mod->IsInstanceOf(INSTANCETYPE_POINTOBJECT) ? 1.0 : 0.0, (mod->GetAllBits() & BIT_ACTIVE) != 0 ? 1.0 : 0.0}};
		Vector64* points = target->GetPointW();
		for (Int32 i = 0; i < 4; ++i)
			points[i] = answers[i];
		return true;
	}
};

// Stores twice the step it is given and refuses a negative one; every other parameter goes to the container as the
// host puts it. Before an edit it records an undo step for itself. Its one command sets its step to 0; it answers
// false to any other. A copy of it steps one further than its source, so it is seen that CopyTo ran after the
// host copied the container.
class Gate : public ObjectData
{
public:
	Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_SET& flags) override
	{
		if (id[0].id != GATE_STEP)
			return true;
		if (value.GetFloat() < 0.0)
			return false;
		static_cast<BaseObject*>(node)->GetDataInstance()->SetFloat(GATE_STEP, 2.0 * value.GetFloat());
		flags = static_cast<DESCFLAGS_SET>(flags | DESCFLAGS_SET_PARAM_SET);
		return true;
	}

	Bool CopyTo(NodeData*, const GeListNode*, GeListNode* destination, COPYFLAGS, AliasTrans*) override
	{
		BaseContainer* data = static_cast<BaseObject*>(destination)->GetDataInstance();
		data->SetFloat(GATE_STEP, data->GetFloat(GATE_STEP) + 1.0);
		return true;
	}

	Bool Message(GeListNode* node, Int32 type, void* data) override
	{
		if (type == MESSAGE_COMMAND && data != nullptr)
		{
			if ((*static_cast<const DescID*>(data))[0].id != GATE_CLOSE)
				return false;
			static_cast<BaseObject*>(node)->GetDataInstance()->SetFloat(GATE_STEP, 0.0);
			return true;
		}
		if (type != MESSAGE_BEFORE_EDIT || data == nullptr)
			return true;
		BaseDocument* document = *static_cast<BaseDocument**>(data);
		return document != nullptr && document->AddUndo(UNDOTYPE_CHANGE_NOCHILDREN, node);
	}

	Bool ModifyObject(BaseObject* mod, BaseDocument*, BaseObject* op, const Matrix64&, const Matrix64&, Float, Int32,
					  BaseThread*) override
	{
		const Float step = mod->GetDataInstance()->GetFloat(GATE_STEP);
		auto* target = static_cast<PointObject*>(op);
		Vector64* points = target->GetPointW();
		for (Int32 i = 0; i < target->GetPointCount(); ++i)
			points[i].x += step;
		return true;
	}
};

// Owns a falloff of the host's falloff library, whose type it takes from its container (5105, a sphere when unset)
// when the host builds its description. Each pass it checks the falloff's dirty count and marks itself dirty when the
// count moved; it sets y of every point of its parent to the falloff's weight there plus ten times the number of
// moves it has seen, so that what reached the falloff and when shows in the points.
class Weigh : public ObjectData
{
public:
	Bool Init(GeListNode*) override
	{
		_falloff = hld::LibFalloff::Alloc();
		return _falloff != nullptr;
	}

	void Free(GeListNode*) override
	{
		FalloffSampler* falloff = _falloff;
		hld::LibFalloff::Free(&falloff);
		_falloff = nullptr;
	}

	Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override
	{
		BaseContainer* data = static_cast<BaseObject*>(node)->GetDataInstance();
		if (!hld::LibFalloff::SetFalloffType(_falloff, data->GetInt32(FALLOFF_TYPE, FALLOFF_SPHERE), data)
			|| !hld::LibFalloff::AddToDescription(_falloff, description, data))
			return false;
		flags = static_cast<DESCFLAGS_DESC>(flags | DESCFLAGS_DESC_LOADED);
		return true;
	}

	void CheckDirty(BaseObject* op, BaseDocument*) override
	{
		const Int32 count = hld::LibFalloff::GetDirtyCount(_falloff, op->GetDataInstance());
		if (count != _dirtyCount)
		{
			_dirtyCount = count;
			++_moves;
			op->SetDirty(DIRTYFLAGS_DATA);
		}
	}

	Bool ModifyObject(BaseObject* mod, BaseDocument* document, BaseObject* op, const Matrix64& opMatrix,
					  const Matrix64&, Float, Int32, BaseThread*) override
	{
		if (!hld::LibFalloff::InitFromContainer(_falloff, mod->GetDataInstance(), document, mod))
			return false;
		auto* target = static_cast<PointObject*>(op);
		Vector64* points = target->GetPointW();
		for (Int32 i = 0; i < target->GetPointCount(); ++i)
		{
			const Vector64 world = opMatrix * points[i];
			Float weight = 0.0;
			hld::LibFalloff::Sample(_falloff, &world, &weight, 1, 0);
			points[i].y = weight + 10.0 * _moves;
		}
		return true;
	}

private:
	static constexpr Int32 FALLOFF_TYPE = 5105;
	static constexpr Int32 FALLOFF_SPHERE = 1019543;
	static constexpr Int32 DESCFLAGS_DESC_LOADED = 2;

	FalloffSampler* _falloff = nullptr;
	Int32 _dirtyCount = 0;
	Int32 _moves = 0;
};

// An n-gon of n points on a circle of radius 100 in the XZ plane, built as the fan of triangles (0, k, k + 1) and
// registered with the host's n-gon library as one n-gon over all of them. Each point carries a weight record (its
// index over n - 1, then 1 minus that) and each triangle corner a label record whose first text names the corner's
// point ("v3") with the point as its value. What the host's libraries refuse is said on the host's console; the
// triangles stay.
class Fan : public ObjectData
{
public:
	BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp*) override
	{
		const Int32 n = op->GetDataInstance()->GetInt32(FAN_POINTS, 6);
		if (n < 3)
			return nullptr;
		PolygonObject* fan = PolygonObject::Alloc(n, n - 2);
		if (fan == nullptr)
			return nullptr;
		Vector64* points = fan->GetPointW();
		for (Int32 i = 0; i < n; ++i)
		{
			const Float angle = 2.0 * M_PI * i / n;
			points[i] = Vector64{100.0 * std::cos(angle), 0.0, 100.0 * std::sin(angle)};
		}
		CPolygon* triangles = fan->GetPolygonW();
		for (Int32 k = 1; k + 1 < n; ++k)
			triangles[k - 1] = CPolygon{0, k, k + 1, k + 1};
		if (!RegisterNgon(fan, n))
			GePrint(ostrid::String("Fan: the n-gon was not registered"));
		if (!StoreWeights(fan, n) || !StoreLabels(fan, n - 2))
			GePrint(ostrid::String("Fan: the custom data was not stored"));
		return fan;
	}

private:
	static Bool RegisterNgon(PolygonObject* fan, Int32 n)
	{
		// The outline and the covered triangles as two n-gon records: every point in order, every triangle in order.
		Ngon outline;
		Ngon covered;
		if (!outline.Alloc(n, 1) || !covered.Alloc(n - 2, 0))
			return false;
		for (Int32 i = 0; i < n; ++i)
			outline.points[i] = i;
		outline.segments[0] = n;
		for (Int32 k = 0; k < n - 2; ++k)
			covered.points[k] = k;
		NgonTranslation* translation = NgonTranslation::Alloc();
		if (translation == nullptr)
			return false;
		const Bool registered = translation->Init(fan)
								&& translation->AddNgon(outline.points, outline.count, covered.points, covered.count)
								&& translation->Commit();
		NgonTranslation::Free(translation);
		return registered;
	}

	static Bool StoreWeights(PolygonObject* fan, Int32 n)
	{
		CustomDataTag* weights = nullptr;
		if (CustomDataTag::Create(fan, sizeof(CustomDataRecord16), CUSTOMDATATAG_MODE::VERTEX, &weights).IsError())
			return false;
		for (Int32 i = 0; i < n; ++i)
		{
			const Float weight = Float(i) / Float(n - 1);
			weights->SetRecord16(CustomDataRecord16{{weight, 1.0 - weight}}, i);
		}
		return true;
	}

	static Bool StoreLabels(PolygonObject* fan, Int32 triangleCount)
	{
		CustomDataTag* labels = nullptr;
		if (CustomDataTag::Create(fan, sizeof(CustomDataRecord64), CUSTOMDATATAG_MODE::POLYVERTEX, &labels).IsError())
			return false;
		const CPolygon* triangles = fan->GetPolygonR();
		for (Int32 p = 0; p < triangleCount; ++p)
		{
			const Int32 corners[3] = {triangles[p].a, triangles[p].b, triangles[p].c};
			for (Int32 corner = 0; corner < 3; ++corner)
			{
				char text[16];
				std::snprintf(text, sizeof text, "v%d", corners[corner]);
				CustomDataRecord64 label;
				label.fields[0].text = ostrid::String(text);
				label.fields[0].value = corners[corner];
				// A text the host had no memory for would leave the corner unnamed.
				if (label.fields[0].text.IsEmpty())
					return false;
				labels->SetRecord64(std::move(label), p * 4 + corner);
			}
		}
		return true;
	}
};

} // namespace

ostrid::Bool PluginStart()
{
	return RegisterObjectPlugin(SQUARE_ID, ostrid::String(), OBJECTINFO_GENERATOR, &Allocate<Square>, ostrid::String(),
								nullptr, 0)
		   && RegisterObjectPlugin(SHIFT_ID, ostrid::String(), OBJECTINFO_MODIFIER, &Allocate<Shift>, ostrid::String(),
								   nullptr, 0)
		   && RegisterObjectPlugin(KEEPER_ID, ostrid::String(), OBJECTINFO_GENERATOR, &Allocate<Keeper>,
								   ostrid::String(), nullptr, KEEPER_LEVEL)
		   && RegisterObjectPlugin(PROBE_ID, ostrid::String(), OBJECTINFO_MODIFIER | OBJECTINFO_POINTOBJECT,
								   &Allocate<Probe>, ostrid::String(), nullptr, 0)
		   && RegisterObjectPlugin(GATE_ID, ostrid::String(), OBJECTINFO_MODIFIER, &Allocate<Gate>, ostrid::String(),
								   nullptr, 0)
		   && RegisterObjectPlugin(WEIGH_ID, ostrid::String(), OBJECTINFO_MODIFIER, &Allocate<Weigh>, ostrid::String(),
								   nullptr, 0)
		   && RegisterObjectPlugin(FAN_ID, ostrid::String(), OBJECTINFO_GENERATOR, &Allocate<Fan>, ostrid::String(),
								   nullptr, 0);
}

void PluginEnd() {}

ostrid::Bool PluginMessage(Int32, void*)
{
	return true;
}
