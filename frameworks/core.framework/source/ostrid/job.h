// Jobs of the host's job system that the framework implements: work handed to a host queue, which runs it on the
// queue's thread. A job is a block of the host allocator that begins with a JobRecord; the host reaches the job's
// work and its end through the record's entries (OSTRID_JOB_ENTRIES) and keeps its own state of the job in the
// record's second word. References go through the thread services; the last one ends the job.
#pragma once

#include "errors.h"
#include "interfaces.h"
#include "refcount.h"
#include "result.h"
#include "sourcelocation.h"

#include <array>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace ostrid
{

// What the host reads of a job: the entries, then the host's word (zero until the host writes it; the framework never
// reads it).
struct JobRecord
{
	void* const* entries;
	UInt64 hostWord;
};
static_assert(sizeof(JobRecord) == 16);
static_assert(offsetof(JobRecord, entries) == 0);
static_assert(offsetof(JobRecord, hostWord) == 8);

namespace jobentry
{

template <Int K, typename Sig>
struct Entry;

template <Int K, typename R, typename... P>
struct Entry<K, R(P...)>
{
	using Function = R (*)(P...);
	static constexpr Int INDEX = K;

	static Function Of(const JobRecord* record) { return reinterpret_cast<Function>(record->entries[K]); }
};

#define OSTRID_JOB_ENTRY_TYPE(entry, Ident, Ret, Params) using Ident = Entry<entry, Ret Params>;
OSTRID_JOB_ENTRIES(OSTRID_JOB_ENTRY_TYPE)
#undef OSTRID_JOB_ENTRY_TYPE

// The size of an entries table: one past the highest entry.
#define OSTRID_JOB_ENTRY_INDEX(entry, Ident, Ret, Params) Int{entry},
inline constexpr Int COUNT = [] {
	Int count = 0;
	for (Int entry : {OSTRID_JOB_ENTRIES(OSTRID_JOB_ENTRY_INDEX)})
		count = entry + 1 > count ? entry + 1 : count;
	return count;
}();
#undef OSTRID_JOB_ENTRY_INDEX

} // namespace jobentry

// The entries table of one kind of job, each entry at its row's index: KIND supplies static functions named as the
// rows, with the rows' signatures.
template <typename KIND>
void* const* JobEntriesOf()
{
	static const std::array<void*, jobentry::COUNT> table = [] {
		std::array<void*, jobentry::COUNT> entries{};
#define OSTRID_JOB_ENTRY_SET(entry, Ident, Ret, Params)                                                                \
	entries[entry] = reinterpret_cast<void*>(static_cast<jobentry::Ident::Function>(&KIND::Ident));
		OSTRID_JOB_ENTRIES(OSTRID_JOB_ENTRY_SET)
#undef OSTRID_JOB_ENTRY_SET
		return entries;
	}();
	return table.data();
}

// The base of every job of the framework. It is the job's record; a concrete job adds its own members behind it and
// supplies the entries. Jobs live on the host allocator, with the counter word in front of the record, and are only
// ever ended by their Release entry.
class JobInterfaceBase
{
public:
	JobInterfaceBase(const JobInterfaceBase&) = delete;
	JobInterfaceBase& operator=(const JobInterfaceBase&) = delete;

	JobObject* GetJob() { return reinterpret_cast<JobObject*>(&_record); }
	static JobInterfaceBase* OfJob(JobObject* job) { return reinterpret_cast<JobInterfaceBase*>(job); }

	// References through the thread services; dropping the last one ends the job.
	void AddReference() { hostif::ThreadServices::AddJobReference(GetJob()); }
	void RemoveReference() { hostif::ThreadServices::RemoveJobReference(GetJob()); }
	// A cancelled job that still waits on a queue is not run.
	void Cancel() { hostif::ThreadServices::Cancel(GetJob()); }

	// Puts the job on a host queue, which holds a reference of its own while the job waits; the caller keeps its
	// reference. The host's error when it refuses the job.
	Result<void> Enqueue(JobQueueObject* queue);

protected:
	explicit JobInterfaceBase(void* const* entries) : _record{entries, 0} {}
	~JobInterfaceBase() = default;

private:
	JobRecord _record;
};
static_assert(std::is_standard_layout_v<JobInterfaceBase>);
static_assert(sizeof(JobInterfaceBase) == sizeof(JobRecord));

// The host's out-of-memory error made current at the location, for a job that could not be allocated.
ErrorWord JobOutOfMemory(const SourceLocation& location);

// A job that calls a closure once when the host runs it; the closure answers Result<void>, whose error becomes the
// job's. The closure lives in the job and ends with it.
template <typename FN>
class ClosureJob final : public JobInterfaceBase
{
public:
	static constexpr const Char* NAME = "ClosureJob";

	// A job on the host allocator holding one reference, the caller's (handed back with RemoveReference); the
	// out-of-memory error when no memory could be had.
	static Result<ClosureJob*> Create(FN closure, const SourceLocation& location)
	{
		void* block = hostif::System::Alloc(static_cast<Int>(sizeof(ClosureJob)), location);
		if (block == nullptr)
			return {JobOutOfMemory(location)};
		// A class with one base and no virtual methods has the base at its start: the job's address is the block's,
		// where the counter word sits in front.
		auto* job = new (block) ClosureJob(std::move(closure));
		SetCounter(job->GetJob(), REFERENCE_UNIT);
		return {nullptr, job};
	}

private:
	template <typename KIND>
	friend void* const* JobEntriesOf();

	explicit ClosureJob(FN&& closure) : JobInterfaceBase(JobEntriesOf<ClosureJob>()), _closure(std::move(closure)) {}
	~ClosureJob() = default;

	static ClosureJob* Of(const JobObject* job) { return static_cast<ClosureJob*>(OfJob(const_cast<JobObject*>(job))); }

	static ErrorWord Run(JobObject* job) { return Of(job)->_closure().error; }

	static void Release(JobObject* job)
	{
		ClosureJob* self = Of(job);
		self->~ClosureJob();
		hostif::System::Free(self);
	}

	static const Char* GetName(const JobObject*) { return NAME; }

	FN _closure;
};

// ClosureJob<closure type>::Create without naming the type.
template <typename FN>
Result<ClosureJob<std::decay_t<FN>>*> NewClosureJob(FN&& closure, const SourceLocation& location)
{
	return ClosureJob<std::decay_t<FN>>::Create(std::forward<FN>(closure), location);
}

} // namespace ostrid
