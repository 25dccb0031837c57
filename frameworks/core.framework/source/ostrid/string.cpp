#include "string.h"

#include "interfaces.h"

namespace ostrid
{

void ReleaseStringObject(const StringObject* object)
{
	if (DropReference(object))
		hostif::String::Free(object);
}

} // namespace ostrid
