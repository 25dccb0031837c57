#include "hld_dynamics.h"

#include "hld_basedocument.h"
#include "hld_baselink.h"
#include "hld_baseobject.h"
#include "hld_basetime.h"
#include "hld_clonedata.h"
#include "hld_description.h"
#include "hld_reverix_description.h"
#include "ostrid/module.h"

#include <cmath>
#include <utility>

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)

namespace
{

using ostrid::Bool;
using ostrid::Float64;
using ostrid::Int;
using ostrid::Int64;

const ostrid::SourceLocation ALLOCATION{"hld_dynamics", 0, nullptr};

using reverix::ElementLook;

// What the effector adds to the effector library's description.
constexpr reverix::DescriptionElement DESCRIPTION_ELEMENTS[] = {
	{1101, 1, 1000491, ElementLook::OPEN_GROUP}, // the effector's group
	{1104, 11, 1101, ElementLook::SEPARATOR},	 // above the banner
	{1102, 1, 1101, ElementLook::OPEN_GROUP},	 // the banner's group
	{DynamicsEffector::BANNER, 1001053, 1102, ElementLook::BANNER},
	{1103, 130, 1101, ElementLook::NOTE},
};

BaseContainer* DataOf(GeListNode* node)
{
	return node != nullptr ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
}

Bool IsMovedGenerator(const BaseObject* generator)
{
	for (const ostrid::Int32 type : DynamicsEffector::GENERATOR_TYPES)
		if (generator->IsInstanceOf(type))
			return true;
	return false;
}

void RaiseOutOfMemory()
{
	static_cast<void>(ostrid::SetCurrentErrorOfType(ALLOCATION, ostrid::ERROR_TYPE::OUT_OF_MEMORY));
}

// Replaces `matrices` with the local matrices of the children below `cache`, in order. Room for all of them is made
// before anything is replaced, so that memory running short keeps the last recording whole.
Bool Record(const BaseObject* cache, ostrid::BaseArray<Matrix64>& matrices)
{
	Int count = 0;
	for (const BaseObject* child = cache->GetDown(); child != nullptr; child = child->GetNext())
		++count;
	if (!matrices.EnsureCapacity(count))
	{
		RaiseOutOfMemory();
		return false;
	}
	matrices.Flush();
	for (const BaseObject* child = cache->GetDown(); child != nullptr; child = child->GetNext())
		static_cast<void>(matrices.Append(child->GetMl()));
	return true;
}

} // namespace

Vector64 reverix::PullToward(const Vector64& offset, const Vector64& recorded, Float64 weight)
{
	return offset + (recorded - offset) * weight;
}

Bool reverix::IsStartTime(const BaseTime& time, const BaseTime& start)
{
	if (time.GetNumerator() == start.GetNumerator() && time.GetDenominator() == start.GetDenominator())
		return true;
	return std::floor(time.GetNumerator() * start.GetDenominator())
		   == std::floor(start.GetNumerator() * time.GetDenominator());
}

DynamicsGeneratorEntry::~DynamicsGeneratorEntry()
{
	_matrices.Reset();
	BaseLink::Free(_link);
}

DynamicsGeneratorEntry::DynamicsGeneratorEntry(DynamicsGeneratorEntry&& other) noexcept
	: _link(std::exchange(other._link, nullptr)), _matrices(std::move(other._matrices))
{
}

NodeData* DynamicsEffector::Alloc()
{
	return NewNodeData<DynamicsEffector>(ALLOCATION);
}

DynamicsEffector::~DynamicsEffector()
{
	// Reset destroys the entries from the last to the first.
	_generators.Reset();
}

Bool DynamicsEffector::Message(GeListNode* node, Int32 type, void* data)
{
	if (DataOf(node) == nullptr)
		return false;
	if (type == MSG_DESCRIPTION_COMMAND && data != nullptr
		&& static_cast<const DescriptionCommand*>(data)->id[0].id == BANNER)
		reverix::OpenHelpPage();
	return EffectorData::Message(node, type, data);
}

Bool DynamicsEffector::InitEffectorData(GeListNode* node)
{
	return DataOf(node) != nullptr;
}

Bool DynamicsEffector::AddEffectorDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
	if (node == nullptr || description == nullptr || !description->LoadDescription(node->GetType()))
		return false;
	if (!reverix::AddDescriptionElements(description, DESCRIPTION_ELEMENTS))
		return false;
	return EffectorData::AddEffectorDescription(node, description, flags);
}

void DynamicsEffector::PrepareClones(BaseObject* op, BaseObject* generator, BaseDocument* doc, void* hostValue,
									 CloneData* clones, void* secondHostValue)
{
	if (op == nullptr || op->GetDataInstance() == nullptr)
		return;
	const auto prepare = [&] { EffectorData::PrepareClones(op, generator, doc, hostValue, clones, secondHostValue); };
	// Without a generator in a document there is nothing an entry could find again.
	if (generator == nullptr || doc == nullptr)
		return prepare();
	for (const DynamicsGeneratorEntry& entry : _generators)
		if (entry.GetLink()->GetLink(doc) == generator)
			return prepare();
	BaseLink* link = BaseLink::Alloc();
	if (link == nullptr)
	{
		RaiseOutOfMemory();
		return;
	}
	DynamicsGeneratorEntry* added = _generators.Append(DynamicsGeneratorEntry(link));
	if (added == nullptr)
	{
		// The entry that was not added still held the link and freed it.
		RaiseOutOfMemory();
		return;
	}
	added->GetLink()->SetLink(generator);
	prepare();
}

EXECUTIONRESULT DynamicsEffector::Execute(BaseObject* op, BaseDocument* doc, BaseThread* thread, Int32 priority,
										  EXECUTIONFLAGS flags)
{
	for (DynamicsGeneratorEntry& entry : _generators)
	{
		auto* generator = doc != nullptr ? static_cast<BaseObject*>(entry.GetLink()->GetLink(doc)) : nullptr;
		BaseObject* cache = generator != nullptr ? generator->GetCache() : nullptr;
		if (cache == nullptr || cache->GetDown() == nullptr)
			continue;
		if (!Record(cache, entry.GetMatrices()))
			return RECORDING_FAILED;
	}
	return EffectorData::Execute(op, doc, thread, priority, flags);
}

void DynamicsEffector::ModifyClones(BaseObject* op, BaseObject* generator, BaseDocument* doc, void*, CloneData* clones)
{
	if (op == nullptr || op->GetDataInstance() == nullptr || generator == nullptr || doc == nullptr
		|| clones == nullptr)
		return;
	const CloneWeights* weights = GetCloneWeights(doc, generator, clones, WEIGHTS_MODE);
	if (!IsMovedGenerator(generator) || reverix::IsStartTime(doc->GetTime(), doc->GetMinTime()))
		return;
	// Without weights no clone says how far it goes.
	if (weights == nullptr || weights->weights == nullptr)
		return;
	const Int64 cloneCount = clones->GetCount();
	for (const DynamicsGeneratorEntry& entry : _generators)
	{
		if (entry.GetLink()->GetLink(doc) != generator)
			continue;
		CloneArrayView<Matrix64> matrices = clones->GetMatrixArray(CLONEARRAY_MATRIX, Matrix64());
		const ostrid::BaseArray<Matrix64>& recorded = entry.GetMatrices();
		// Clones added since the last recording have no place to go and stay where they are; a weight view shorter
		// than the clones leaves the rest where they are too.
		for (Int64 j = 0; j < cloneCount && j < recorded.GetCount() && j < weights->count; ++j)
			matrices[j].off = reverix::PullToward(matrices[j].off, recorded[j].off, weights->weights[j]);
	}
}
