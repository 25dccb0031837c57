// Effectors as the host holds them: an object registration of the effector record's length is an effector, and its
// entries after the object record (the hooks into the library's instance and the effector operations) are kept for
// the clone generators that call them. The host's effector library (1019554) keeps one instance per effector node:
// its init entry writes the description gate (440000245, Int32 1) into the node's container, makes the instance and
// stores it in the node data's word after the virtual table, its free entry frees it, and
// its description entry asks the plug-in's AddEffectorDescription. Its other entries answer as an effector without
// parameters of its own would: OK, true, 0 or no change. Its clone weights are a view, kept in the instance, of the
// weights array (40000002) of the clone data it is handed, the same for every mode.
#pragma once

#include "hld_effector.h"

namespace standin::effectors
{

using Entries = hld::EffectorEntries;

// The setting the init entry writes into every effector node's container; an effector adds its own description
// elements only when it can read it.
inline constexpr ostrid::Int32 EFFECTOR_DESCRIPTION_GATE = 440000245;

// The effector entries of a registered object plug-in; null for a plug-in registered without the effector record.
// Valid while the plug-in stays registered.
const Entries* EntriesOf(ostrid::Int32 pluginId);

// Library instances made and not yet freed.
int LiveInstances();
// Frees the instances left (a node data that was never freed).
void Reset();

} // namespace standin::effectors
