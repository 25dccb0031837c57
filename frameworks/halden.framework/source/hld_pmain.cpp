// The framework generations' side of hld_main: the plug-in path in a Filename from the host's system allocator.
#include "hld_pmain.h"

#include "hld_filename.h"
#include "hld_generations.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"

#include <new>

OSTRID_TRANSLATION_UNIT(::hld::g_module)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header)

static_assert(hld::generations::THIS_GENERATION.runtime == hld::generations::Runtime::FRAMEWORK);
static_assert(sizeof(Filename) == hld::generations::THIS_GENERATION.pathRecordBytes);

namespace hld
{

namespace
{

const SourceLocation PATH_LOCATION = OSTRID_FRAMEWORK_LOCATION("frameworks/halden.framework/source/hld_pmain.cpp", 48);

void DestroyFilename(void* filename)
{
	static_cast<Filename*>(filename)->~Filename();
}

} // namespace

Filename* NewPathRecord(const Filename* hostPath)
{
	void* block = hostif::System::AllocClear(generations::THIS_GENERATION.pathRecordBytes, PATH_LOCATION);
	if (block == nullptr)
		return nullptr;
	auto* path = new (block) Filename();
	// Without a host object the record stays empty; it is freed on the last end all the same.
	if (path->Object() != nullptr)
		*path = *hostPath;
	return path;
}

void DeletePathRecord(Filename* record)
{
	hostif::System::FreeWithDestructorI(record, &DestroyFilename);
}

} // namespace hld
