// The dynamics effector. Only what the host needs to register it is here so far: its clone work leaves the clones as
// they are.
#pragma once

#include "hld_effector.h"

class DynamicsEffector : public EffectorData
{
public:
	static constexpr Int32 PLUGIN_ID = 1055389;

	static NodeData* Alloc();

	void ModifyClones(BaseObject* op, BaseObject* generator, BaseDocument* doc, void* effectorValues,
					  CloneData* clones) override;
};
