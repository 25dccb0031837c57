// Effectors for the clone generator scenes: "double" moves every clone twice as far from the generator, "push" lifts
// each clone by ten units and turns its colour toward white, both by the effector's strength times the clone's weight.
// The library also registers a custom data type and its resource type.
#include "datatype.h"
#include "hld_clonedata.h"
#include "hld_effector.h"
#include "hld_pmain.h"
#include "hld_string.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"

OSTRID_PLUGIN_MODULE("net.ostridexample.support.single_plugins.hld_testeffectors",
					 ostrid::LiteralId::Of("net.ostrid.hld.halden.framework"),
					 ostrid::LiteralId::Of("net.ostrid.core.framework"))

namespace
{

using ostrid::Float64;
using ostrid::Int32;
using ostrid::Int64;

constexpr Int32 DOUBLE_ID = 1000212;
constexpr Int32 PUSH_ID = 1000213;

// The generator's arrays the effectors change.
constexpr Int32 ARRAY_MATRIX = 40000000;
constexpr Int32 ARRAY_COLOUR = 40000001;
// Where the host's effector values keep the strength.
constexpr Int64 VALUES_STRENGTH = 104;
// The weights a push is scaled by.
constexpr Int32 WEIGHTS_MODE = 3;

const ostrid::SourceLocation ALLOCATION{"hld_testeffectors", 0, nullptr};

template <typename T>
NodeData* Allocate()
{
	return NewNodeData<T>(ALLOCATION);
}

Float64 StrengthOf(const void* values)
{
	Float64 strength = 0;
	std::memcpy(&strength, static_cast<const char*>(values) + VALUES_STRENGTH, sizeof(strength));
	return strength;
}

class Double : public EffectorData
{
public:
	void ModifyClones(BaseObject*, BaseObject*, BaseDocument*, void*, CloneData* clones) override
	{
		CloneArrayView<Matrix64> matrices = clones->GetMatrixArray(ARRAY_MATRIX, Matrix64());
		for (Int64 j = 0; j < matrices.count; ++j)
			matrices[j].off = matrices[j].off * 2.0;
	}
};

class Push : public EffectorData
{
public:
	void ModifyClones(BaseObject*, BaseObject* generator, BaseDocument* doc, void* values, CloneData* clones) override
	{
		const Float64 strength = StrengthOf(values);
		CloneArrayView<Matrix64> matrices = clones->GetMatrixArray(ARRAY_MATRIX, Matrix64());
		CloneArrayView<Vector64> colours = clones->GetVectorArray(ARRAY_COLOUR, Vector64());
		const Int64 count = matrices.count;
		// A clone the library gives no weight for takes the full strength.
		const CloneWeights* weights = GetCloneWeights(doc, generator, clones, WEIGHTS_MODE);
		const Float64* weight = weights != nullptr && weights->count >= count ? weights->weights : nullptr;
		for (Int64 j = 0; j < count; ++j)
		{
			const Float64 amount = strength * (weight != nullptr ? weight[j] : 1.0);
			matrices[j].off = matrices[j].off + Vector64(0, 10, 0) * amount;
			colours[j] = colours[j] + (Vector64(1, 1, 1) - colours[j]) * amount;
		}
	}
};

} // namespace

ostrid::Bool PluginStart()
{
	return RegisterEffector(DOUBLE_ID, ostrid::String(), 0, &Allocate<Double>, ostrid::String(), nullptr, 0)
		   && RegisterEffector(PUSH_ID, ostrid::String(), 0, &Allocate<Push>, ostrid::String(), nullptr, 0)
		   && RegisterTestDataTypes();
}

void PluginEnd()
{
}

ostrid::Bool PluginMessage(Int32, void*)
{
	return true;
}
