// The dynamics effector: pulls the clones of every generator that uses it toward where that generator's cache had
// them when the effector last executed. Execute records, per generator, the local matrices of its cache's children;
// ModifyClones moves each clone's offset part of the way to the recorded one, by the clone's weight, and leaves its
// axes alone.
#pragma once

#include "hld_effector.h"
#include "hld_matrix.h"
#include "ostrid/collections.h"

class BaseLink;
class BaseTime;

// One generator that called the effector: a link to it and the matrices its cache's children had, in child order.
// The entry owns the link and frees it after the matrices.
class DynamicsGeneratorEntry
{
public:
	explicit DynamicsGeneratorEntry(BaseLink* link) : _link(link) {}
	~DynamicsGeneratorEntry();
	DynamicsGeneratorEntry(DynamicsGeneratorEntry&& other) noexcept;
	DynamicsGeneratorEntry& operator=(DynamicsGeneratorEntry&&) = delete;
	DynamicsGeneratorEntry(const DynamicsGeneratorEntry&) = delete;
	DynamicsGeneratorEntry& operator=(const DynamicsGeneratorEntry&) = delete;

	BaseLink* GetLink() const { return _link; }
	const ostrid::BaseArray<Matrix64>& GetMatrices() const { return _matrices; }
	ostrid::BaseArray<Matrix64>& GetMatrices() { return _matrices; }

private:
	BaseLink* _link;
	ostrid::BaseArray<Matrix64> _matrices;
};

class DynamicsEffector : public EffectorData
{
public:
	static constexpr Int32 PLUGIN_ID = 1055389;
	// The clone generators whose clones the effector moves; any other generator keeps its clones.
	static constexpr Int32 GENERATOR_TYPES[] = {1018544, 1018791, 1036557, 1019268};
	// The weights it asks the effector library for.
	static constexpr Int32 WEIGHTS_MODE = 0;
	// What Execute answers when memory for the recording ran out.
	static constexpr EXECUTIONRESULT RECORDING_FAILED = static_cast<EXECUTIONRESULT>(1);
	// The banner button in the effector's description, and the message a click on a description button sends, with
	// the button's id.
	static constexpr Int32 BANNER = 1100;
	static constexpr Int32 MSG_DESCRIPTION_COMMAND = 18;

	static NodeData* Alloc();

	DynamicsEffector() = default;
	// The entries go last to first.
	~DynamicsEffector() override;
	DynamicsEffector(const DynamicsEffector&) = delete;
	DynamicsEffector& operator=(const DynamicsEffector&) = delete;

	// A click on the banner opens the library's help page; every message then goes to the library.
	Bool Message(GeListNode* node, Int32 type, void* data) override;

	// The effector has no parameters of its own: true when the node has its container.
	Bool InitEffectorData(GeListNode* node) override;
	Int32 GetEffectorOptions() override { return 3; }
	// Adds the effector's group with its banner and note, and hides some of the library's own elements.
	Bool AddEffectorDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;

	// Records the local matrices of each known generator's cache children; an entry whose generator, cache or first
	// child is missing keeps what it had. Then the library's Execute.
	EXECUTIONRESULT Execute(BaseObject* op, BaseDocument* doc, BaseThread* thread, Int32 priority,
							EXECUTIONFLAGS flags) override;
	// Adds an entry for a generator met for the first time (none when memory is short), then the default.
	void PrepareClones(BaseObject* op, BaseObject* generator, BaseDocument* doc, void* hostValue, CloneData* clones,
					   void* secondHostValue) override;
	// Pulls the generator's clone offsets toward its recorded ones; nothing at the document's start time, for a
	// generator of another type, or without weights.
	void ModifyClones(BaseObject* op, BaseObject* generator, BaseDocument* doc, void* effectorValues,
					  CloneData* clones) override;

	// What the tests read.
	const ostrid::BaseArray<DynamicsGeneratorEntry>& GetGenerators() const { return _generators; }

private:
	ostrid::BaseArray<DynamicsGeneratorEntry> _generators;
};

namespace reverix
{
// `offset` moved toward `recorded` by `weight`: 0 keeps it, 1 reaches the recorded one.
Vector64 PullToward(const Vector64& offset, const Vector64& recorded, ostrid::Float64 weight);
// Whether `time` is the document's start time `start`, whatever the terms of either fraction.
ostrid::Bool IsStartTime(const BaseTime& time, const BaseTime& start);
} // namespace reverix
