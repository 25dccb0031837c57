/*
 * Returns plug-in instances to the host allocator: operator delete frees the block directly, while
 * DestroyBaseData only runs the destructor and leaves the release to the host.
 */
#include "hld_baseplugin.h"

#include "hld_nodeplugin.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header)

void BaseData::operator delete(void* block)
{
	ostrid::hostif::System::Free(block);
}

namespace
{

// Destroys without freeing: the host releases the block after this returns.
void RunDestructor(void* object)
{
	static_cast<BaseData*>(object)->~BaseData();
}

} // namespace

void DestroyBaseData(BaseData* data)
{
	if (data == nullptr)
		return;
	// The host calls RunDestructor on the instance, then releases the block itself.
	ostrid::hostif::System::FreeWithDestructorI(data, &RunDestructor);
}

void DestroyNodeData(NodeData* data)
{
	DestroyBaseData(data);
}
