#include "job.h"

#include "module.h"

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)
OSTRID_UNIT_USES("ostrid/interfaces.h", &::ostrid::hostif::ThreadServices::reference.header)

namespace ostrid
{

Result<void> JobInterfaceBase::Enqueue(JobQueueObject* queue)
{
	// A reference of its own for the length of the call: a queue on another thread may run the job and drop the
	// queue's reference before Enqueue returns.
	AddReference();
	const ErrorWord error = hostif::ThreadServices::Enqueue(GetJob(), queue);
	RemoveReference();
	return {error};
}

ErrorWord JobOutOfMemory(const SourceLocation& location)
{
	return SetCurrentErrorOfType(location, ERROR_TYPE::OUT_OF_MEMORY);
}

} // namespace ostrid
