/*
 * Implements the position stack and the table entries that every array adapter shares, whatever
 * array it wraps. A block iteration begins with StartIteration, which pushes the current position
 * onto the adapter's PositionStack and moves to the index. NextBlockOf then hands out the rest of
 * the array as one block, and PopPosition restores the saved position. IsEqual walks the other
 * adapter in such an iteration of its own and pops it afterwards.
 */
#include "arrayadapter.h"

#include "errors.h"
#include "interfaces.h"
#include "module.h"

#include <cstring>

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header,
	&::ostrid::hostif::DataTypeLib::reference.header)

namespace ostrid
{

// ---- the position stack ----

PositionStack::~PositionStack()
{
	if (_heap != nullptr)
		DefaultAllocator::Free(_heap);
}

Bool PositionStack::Push(Int position)
{
	// When the stack is full it grows. From the inline ten, AppendCapacity(10, 10, 1, 10) gives
	// (10 + 1) * 3 / 2 = 16, rounded up to 20.
	if (_count == _capacity)
	{
		const Int capacity = collections::AppendCapacity(_capacity, _count, 1, INLINE_COUNT, false);
		const Int bytes = collections::BlockBytes(capacity, static_cast<Int>(sizeof(Int)));
		if (bytes < 0)
			return false;
		Int* block;
		if (_heap != nullptr)
			block = static_cast<Int*>(DefaultAllocator::Realloc(_heap, bytes, LOCATION_BASEARRAY));
		else
		{
			// Once _heap is set, Data() reads from it, so the first heap block must first take the
			// ten inline positions.
			block = static_cast<Int*>(DefaultAllocator::Alloc(bytes, LOCATION_BASEARRAY));
			if (block != nullptr)
				std::memcpy(block, _inline, sizeof(_inline));
		}
		// A failed allocation leaves _heap and _capacity as they were, so the positions already
		// pushed still count.
		if (block == nullptr)
			return false;
		_heap = block;
		_capacity = capacity;
	}
	Data()[_count++] = position;
	return true;
}

Bool PositionStack::Pop(Int& position)
{
	if (_count == 0)
		return false;
	position = Data()[--_count];
	return true;
}

namespace adapter
{

ErrorWord Unsupported(ArrayAdapter*)
{
	return SetCurrentErrorOfType(LOCATION_BASEARRAY, ERROR_TYPE::NOT_IMPLEMENTED);
}

void DoNothing(ArrayAdapter*)
{
}

Int GetFirstIndex(const ArrayAdapter*)
{
	return 0;
}

Int GetPositionBytes(const ArrayAdapter*, Int count)
{
	return count * static_cast<Int>(sizeof(Int));
}

const void* GetNullObject(const ArrayAdapter*)
{
	return g_zeroBlock;
}

UInt64 GetCapabilities(const ArrayAdapter*)
{
	return arrayentry::CAPABILITIES;
}

// Compares through the entries of both adapters, so the other may be any array the host can iterate; its blocks
// are walked in an iteration of their own, which leaves its position as it was.
Bool IsEqual(const ArrayAdapter* self, ArrayAdapter* other)
{
	// The same adapter, or another over the same array, is equal without any comparison.
	if (other == self || (other != nullptr && other->array == self->array))
		return true;
	ArrayBlock own;
	arrayentry::GetConstBlock::Call(self, &own);
	// A missing other array counts as empty, so it equals only an empty array.
	if (other == nullptr || other->array == nullptr)
		return own.count == 0;
	if ((arrayentry::GetCapabilities::Call(other) & arrayentry::CAPABILITY_EQUALITY) == 0 ||
		arrayentry::GetCount::Call(other) != own.count ||
		arrayentry::GetElementType::Call(other) != arrayentry::GetElementType::Call(self))
		return false;

	ArrayBlock block;
	// Without room to keep the other's position it cannot be walked, and an unproven equality is none.
	if (arrayentry::FirstBlock::Call(other, &block) != nullptr)
		return false;
	Bool equal = true;
	Int at = 0;
	const auto* mine = static_cast<const UChar*>(own.data);
	while (equal && block.count > 0)
	{
		// The same element type should mean the same element size; a host that says otherwise compares unequal.
		if (block.stride != own.stride || block.count > own.count - at)
			equal = false;
		for (Int k = 0; equal && k < block.count; ++k)
			equal = std::memcmp(mine + (at + k) * own.stride, static_cast<const UChar*>(block.data) + k * block.stride,
								static_cast<size_t>(own.stride)) == 0;
		at += block.count;
		arrayentry::NextBlock::Call(other, &block);
	}
	arrayentry::PopPosition::Call(other);
	// The position pushed by FirstBlock is restored here. The final check catches another array
	// whose blocks hold fewer elements than its count claimed.
	return equal && at == own.count;
}

Bool PopPosition(ArrayAdapter* self)
{
	return self->outer.Pop(self->position);
}

void NextBlockOf(ArrayAdapter* self, void* data, Int count, Int stride, ArrayBlock* block)
{
	const Int from = self->position;
	// An exhausted iteration answers an empty block, and its count of 0 ends the caller's walk.
	if (from >= count)
	{
		*block = ArrayBlock{nullptr, 0, stride, arrayentry::BLOCK_MARKER, 0};
		return;
	}
	*block = ArrayBlock{static_cast<UChar*>(data) + from * stride, count - from, stride, arrayentry::BLOCK_MARKER, 0};
	// The array is contiguous, so everything left comes as one block and the following call
	// answers the empty one.
	self->position = count;
}

ErrorWord StartIteration(ArrayAdapter* self, Int index, Int count)
{
	// Index equal to count is allowed; that iteration yields only the empty block.
	if (index < 0 || index > count)
		return SetCurrentErrorOfType(LOCATION_BASEARRAY, ERROR_TYPE::ILLEGAL_ARGUMENT);
	if (!self->outer.Push(self->position))
		return SetCurrentErrorOfType(LOCATION_BASEARRAY, ERROR_TYPE::OUT_OF_MEMORY);
	self->position = index;
	return nullptr;
}

const void* NamedTupleMembers(const void*& cached, Bool& asked, const DataTypeObject* type)
{
	// The host is asked once even when it answers null, because asked rather than cached records
	// the question.
	if (!asked)
	{
		cached = hostif::DataTypeLib::PrivateGetNamedTupleMembers(type);
		asked = true;
	}
	return cached;
}

void* AllocCopy(Int size)
{
	void* block = DefaultAllocator::Alloc(size, LOCATION_BASEARRAY);
	if (block != nullptr)
		SetCounter(block, REFERENCE_UNIT);
	return block;
}

void FreeCopy(ArrayAdapter* self, DestructorCallback destroy)
{
	hostif::System::FreeWithDestructorI(self, destroy);
}

} // namespace adapter

} // namespace ostrid
