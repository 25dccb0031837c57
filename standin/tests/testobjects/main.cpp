// Object plug-ins for the stand-in's evaluation tests: a generator that builds a square polygon with its UVW, and a
// deformer that moves its parent's points by a vector.
#include "hld_basecontainer.h"
#include "hld_baseobject.h"
#include "hld_basetag.h"
#include "hld_objectplugin.h"
#include "hld_pmain.h"
#include "hld_string.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"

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

// Parameters.
constexpr Int32 SQUARE_SIZE = 1000;   // Float: the side of the square, 100 when unset
constexpr Int32 SHIFT_OFFSET = 1000;  // Vector: added to every point of the parent

const ostrid::SourceLocation ALLOCATION{"hld_testobjects", 0, nullptr};

template <typename T>
NodeData* Allocate()
{
	return NewNodeData<T>(ALLOCATION);
}

class Square : public ObjectData
{
public:
	BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override
	{
		if (!op->CheckCache(hh))
			if (BaseObject* cache = op->GetCache(hh))
				return cache;
		const Float half = op->GetDataInstance()->GetFloat(SQUARE_SIZE, 100.0) / 2.0;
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

} // namespace

ostrid::Bool PluginStart()
{
	return RegisterObjectPlugin(SQUARE_ID, ostrid::String(), OBJECTINFO_GENERATOR, &Allocate<Square>, ostrid::String(),
								nullptr, 0)
		   && RegisterObjectPlugin(SHIFT_ID, ostrid::String(), OBJECTINFO_MODIFIER, &Allocate<Shift>, ostrid::String(),
								   nullptr, 0);
}

void PluginEnd() {}

ostrid::Bool PluginMessage(Int32, void*)
{
	return true;
}
