// The host's weak references: a weak reference is a word of the caller's storage that the host keeps pointing at
// its object until the object goes, when the host clears it.
#pragma once

#include <cstddef>

namespace standin::weakrefs
{

// Weak references the host keeps to an object.
std::size_t CountOf(const void* object);
// Tests: the next ClearAllWeakReferences answers false (the object must not be freed yet) and clears nothing.
void RefuseNextClear();

} // namespace standin::weakrefs
