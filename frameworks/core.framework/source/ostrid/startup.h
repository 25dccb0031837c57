// Start-up hooks of the core module: between the moment the operating system loads the library and the moment the
// host binds its interfaces, the host method-table slots that release memory or references hold placeholders, so
// that a release during start-up is harmless.
#pragma once

#include "hosttypes.h"

namespace ostrid
{

// The system interface's Free before binding: nothing for null. Any other block cannot have come from the host
// yet, so freeing it is a programming error, reported as a "Stop"; the block is left alone.
void UnboundFree(void* block);
// The weak-reference services' RemoveWeakReference before binding: no weak reference can exist yet.
void UnboundRemoveWeakReference(void* weak);
// The data-type library's PrivateHandleUnreferencedType before binding: the host owns its descriptors.
void UnboundHandleUnreferencedType(const DataTypeObject* type);

// The shared block of zeros (32-byte aligned, constant data) that stands in for absent values; set at load.
extern const void* g_sharedZeroBlock;

// Writes the three placeholders into their slots (tests put them back after a host has taken its binding back).
void WriteStartupPlaceholders();

// Stores the zero block's address, writes the three placeholders and builds the first data-type entry. Run once,
// by the static initialisers of the core module's first unit.
void RunStartupHooks();

} // namespace ostrid
