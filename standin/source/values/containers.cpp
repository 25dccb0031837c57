/*
 * Keeps containers and their typed values in blocks of the host allocator and serves them through
 * the host's container, value and link tables. A container record points at a Store made on first
 * write: an insertion-ordered singly linked list of entries plus a hash index by id. Each entry's
 * ValueRecord holds either a plain word or the address of a block the value owns: a time, vector,
 * container, file name, link, custom-data block, or one counted reference to a string object.
 * CopyValue builds a deep copy and FreeValue releases a value and leaves it empty; SetValue, Put
 * and the typed setters build on these, so each entry owns its own copy. Custom data types must be
 * registered with a size before values of them can be made, and links resolve only through the
 * LinkTargets installed with SetLinkTargets.
 */
#include "containers.h"

#include "hld_description.h"
#include "hoststrings.h"
#include "memory.h"
#include "ostrid/refcount.h"
#include "recordfiles.h"
#include "tables.h"
#include "values.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>

namespace standin
{

namespace containers
{

using ostrid::Bool;
using ostrid::Float;
using ostrid::Int;
using ostrid::Int64;

// `next` links the entries in the order their ids were first set.
struct Entry
{
	Int32 id;
	ValueRecord value;
	Entry* next;
};

// `first` and `last` are the list's ends for appending and walking; `index` finds an entry by id,
// and its size is the entry count.
struct Store
{
	Entry* first = nullptr;
	Entry* last = nullptr;
	std::unordered_map<Int32, Entry*> index;
};

namespace
{

const ostrid::SourceLocation STORE_LOCATION{"stand-in container", 0, nullptr};
const ostrid::SourceLocation VALUE_LOCATION{"stand-in value", 0, nullptr};
const ostrid::SourceLocation LINK_LOCATION{"stand-in link", 0, nullptr};

// Value-initialises the block; null when the allocator refuses.
template <typename T>
T* NewBlock(const ostrid::SourceLocation& location)
{
	void* block = memory::Allocate(sizeof(T), true, &location);
	return block != nullptr ? new (block) T{} : nullptr;
}

// A fresh host block holding a copy of a plain record's bytes, or null when memory is short.
template <typename Record>
Record* BoxedCopy(const void* source)
{
	// A raw byte copy, so Record must be a plain type.
	auto* box = NewBlock<Record>(VALUE_LOCATION);
	if (box != nullptr)
		std::memcpy(box, source, sizeof(Record));
	return box;
}

template <typename T>
void DeleteBlock(T* block)
{
	if (block == nullptr)
		return;
	block->~T();
	memory::Release(block);
}

// Custom data: the data-type id, the size, then the bytes the framework reads.
struct CustomBlock
{
	// `bytes` only marks where the data begins: NewCustomBlock allocates the header plus the
	// kind's full size, so the data runs past the declared array.
	Int32 type;
	Int32 padding;
	Int size;
	alignas(16) unsigned char bytes[8];
};

struct RegisteredKind
{
	Int size;
	CustomDataKind operations;
};

// Guards the kind map; KindOf returns a copy so the kind's operations run without the lock held.
std::mutex g_kindsMutex;
std::map<Int32, RegisteredKind>& CustomKinds()
{
	static std::map<Int32, RegisteredKind> kinds;
	return kinds;
}

// Size -1 for a type the host cannot store.
RegisteredKind KindOf(Int32 type)
{
	std::lock_guard lock(g_kindsMutex);
	auto found = CustomKinds().find(type);
	// An unregistered type gets size -1 and no operations.
	return found != CustomKinds().end() ? found->second : RegisteredKind{-1, {}};
}

Int CustomSize(Int32 type)
{
	return KindOf(type).size;
}

// Any other type id is treated as custom data, its payload as the address of a CustomBlock.
bool IsBuiltIn(Int32 type)
{
	switch (type)
	{
		case VALUE_NONE:
		case VALUE_CONTAINER:
		case VALUE_INT64:
		case VALUE_INT32:
		case VALUE_FLOAT:
		case VALUE_TIME:
		case VALUE_POINTER:
		case VALUE_VECTOR:
		case VALUE_STRING:
		case VALUE_FILENAME:
		case VALUE_LINK:
			return true;
		default:
			return false;
	}
}

template <typename T>
T* BoxOf(const ValueRecord* value)
{
	// For boxed types the payload holds the block's address.
	return reinterpret_cast<T*>(static_cast<uintptr_t>(value->payload));
}

void SetBox(ValueRecord* value, Int32 type, const void* box)
{
	value->type = type;
	value->padding = 0;
	value->payload = reinterpret_cast<uintptr_t>(box);
}

// A block holding a copy of `bytes`, deep when the kind copies its own; null when memory is short.
CustomBlock* NewCustomBlock(Int32 type, Int size, const void* bytes)
{
	// The header up to `bytes` plus the kind's size, so a kind of 24 bytes gets the header's size
	// plus 24.
	void* block = memory::Allocate(static_cast<Int>(offsetof(CustomBlock, bytes)) + size, true, &VALUE_LOCATION);
	if (block == nullptr)
		return nullptr;
	auto* custom = static_cast<CustomBlock*>(block);
	custom->type = type;
	custom->size = size;
	const CustomDataKind kind = KindOf(type).operations;
	// Without a copy operation the bytes are copied raw; when the copy operation fails the block
	// is released without calling the kind's release, since nothing was made in it.
	if (kind.copy == nullptr)
		std::memcpy(custom->bytes, bytes, static_cast<size_t>(size));
	else if (!kind.copy(bytes, custom->bytes))
	{
		memory::Release(block);
		return nullptr;
	}
	return custom;
}

void FreeCustomBlock(CustomBlock* block)
{
	if (block == nullptr)
		return;
	const CustomDataKind kind = KindOf(block->type).operations;
	// The kind releases what its data holds before the block itself goes.
	if (kind.release != nullptr)
		kind.release(block->bytes);
	memory::Release(block);
}

// ---- stores ----

Entry* Find(const Store* store, Int32 id)
{
	// A container with no store has no entries.
	if (store == nullptr)
		return nullptr;
	auto found = store->index.find(id);
	return found != store->index.end() ? found->second : nullptr;
}

void DeleteStore(Store* store)
{
	if (store == nullptr)
		return;
	for (Entry* entry = store->first; entry != nullptr;)
	{
		// Taken before the entry is freed.
		Entry* next = entry->next;
		FreeValue(&entry->value);
		DeleteBlock(entry);
		entry = next;
	}
	DeleteBlock(store);
}

// The entry of an id, appended empty when the container has none.
Entry* Slot(ContainerRecord* container, Int32 id)
{
	// The store is made on the first write, so an empty container costs no block.
	if (container->store == nullptr)
	{
		container->store = NewBlock<Store>(STORE_LOCATION);
		if (container->store == nullptr)
			return nullptr;
	}
	Store* store = container->store;
	// An existing id keeps its place in the order: rewriting it does not move it to the end.
	if (Entry* existing = Find(store, id))
		return existing;
	Entry* entry = NewBlock<Entry>(STORE_LOCATION);
	if (entry == nullptr)
		return nullptr;
	entry->id = id;
	(store->last != nullptr ? store->last->next : store->first) = entry;
	store->last = entry;
	store->index[id] = entry;
	return entry;
}

// A store holding copies of the source's entries; null for none, `failed` when memory ran short.
Store* CopyStore(const Store* source, bool* failed)
{
	*failed = false;
	// An empty source yields no store, with `failed` false.
	if (source == nullptr || source->first == nullptr)
		return nullptr;
	// Copied through SetValue into a scratch record, so a failure partway can free all that was
	// built.
	ContainerRecord scratch{};
	for (const Entry* entry = source->first; entry != nullptr; entry = entry->next)
		if (!SetValue(&scratch, entry->id, &entry->value))
		{
			DeleteStore(scratch.store);
			*failed = true;
			return nullptr;
		}
	return scratch.store;
}

} // namespace

// ---- values ----

void FreeValue(ValueRecord* value)
{
	// Plain types own nothing; every other type releases the block or reference its payload holds.
	switch (value->type)
	{
		case VALUE_NONE:
		case VALUE_INT64:
		case VALUE_INT32:
		case VALUE_FLOAT:
		case VALUE_POINTER:
			break;
		case VALUE_CONTAINER:
		{
			auto* container = BoxOf<ContainerRecord>(value);
			// The sub-container's entries are freed first, then its own block.
			FlushContainer(container);
			DeleteBlock(container);
			break;
		}
		case VALUE_TIME:
			DeleteBlock(BoxOf<TimeRecord>(value));
			break;
		case VALUE_VECTOR:
			DeleteBlock(BoxOf<VectorRecord>(value));
			break;
		case VALUE_STRING:
			// The string is shared, so only this value's reference is dropped.
			if (const auto* text = BoxOf<const ostrid::StringObject>(value))
				ReleaseString(text);
			break;
		case VALUE_FILENAME:
			FreeFilenameObject(BoxOf<FilenameObject>(value));
			break;
		case VALUE_LINK:
			// The record files are told of the link before its block is freed.
			recordfiles::ForgetLink(BoxOf<LinkRecord>(value));
			DeleteBlock(BoxOf<LinkRecord>(value));
			break;
		default:
			FreeCustomBlock(BoxOf<CustomBlock>(value));
			break;
	}
	*value = ValueRecord{};
}

bool CopyValue(const ValueRecord* source, ValueRecord* destination)
{
	// Copying a value onto itself would otherwise free the source first.
	if (source == destination)
		return true;
	// Starts as a bitwise copy, which is complete for plain types; boxed types replace the payload
	// with a fresh block, and a string shares its object with one more reference.
	ValueRecord copy = *source;
	switch (source->type)
	{
		case VALUE_NONE:
		case VALUE_INT64:
		case VALUE_INT32:
		case VALUE_FLOAT:
		case VALUE_POINTER:
			break;
		case VALUE_CONTAINER:
		{
			auto* container = NewBlock<ContainerRecord>(VALUE_LOCATION);
			// When a block cannot be made the copy becomes empty, so the destination ends empty
			// and the result, compared by type, is false.
			if (container == nullptr)
				copy = ValueRecord{};
			else if (!CopyContainer(BoxOf<ContainerRecord>(source), container))
			{
				DeleteBlock(container);
				copy = ValueRecord{};
			}
			else
				SetBox(&copy, VALUE_CONTAINER, container);
			break;
		}
		case VALUE_TIME:
		{
			auto* time = BoxedCopy<TimeRecord>(BoxOf<TimeRecord>(source));
			SetBox(&copy, time != nullptr ? VALUE_TIME : VALUE_NONE, time);
			break;
		}
		case VALUE_VECTOR:
		{
			auto* vector = BoxedCopy<VectorRecord>(BoxOf<VectorRecord>(source));
			SetBox(&copy, vector != nullptr ? VALUE_VECTOR : VALUE_NONE, vector);
			break;
		}
		case VALUE_STRING:
			if (const auto* text = BoxOf<const ostrid::StringObject>(source))
				ostrid::AddReference(text);
			break;
		case VALUE_FILENAME:
		{
			FilenameObject* name = MakeFilenameObject(PathOf(BoxOf<FilenameObject>(source)));
			SetBox(&copy, name != nullptr ? VALUE_FILENAME : VALUE_NONE, name);
			break;
		}
		case VALUE_LINK:
		{
			auto* link = NewBlock<LinkRecord>(LINK_LOCATION);
			if (link != nullptr)
			{
				*link = *BoxOf<LinkRecord>(source);
				recordfiles::LinkCopied(BoxOf<LinkRecord>(source), link);
			}
			SetBox(&copy, link != nullptr ? VALUE_LINK : VALUE_NONE, link);
			break;
		}
		default:
		{
			const CustomBlock* custom = BoxOf<CustomBlock>(source);
			CustomBlock* block = NewCustomBlock(custom->type, custom->size, custom->bytes);
			SetBox(&copy, block != nullptr ? source->type : VALUE_NONE, block);
			break;
		}
	}
	// Freed only after the copy is built, so a source that lives inside the destination's box is
	// still whole while it is copied.
	FreeValue(destination);
	*destination = copy;
	return copy.type == source->type;
}

bool ValuesEqual(const ValueRecord* a, const ValueRecord* b)
{
	// Different types never compare equal, even an Int32 and an Int64 of the same number.
	if (a->type != b->type)
		return false;
	switch (a->type)
	{
		case VALUE_NONE:
			return true;
		case VALUE_INT64:
		case VALUE_INT32:
		case VALUE_POINTER:
			return a->payload == b->payload;
		case VALUE_FLOAT:
		{
			Float x, y;
			// Read through memcpy as doubles, so a NaN never equals itself.
			std::memcpy(&x, &a->payload, sizeof(x));
			std::memcpy(&y, &b->payload, sizeof(y));
			return x == y;
		}
		case VALUE_CONTAINER:
			return ContainersEqual(BoxOf<ContainerRecord>(a), BoxOf<ContainerRecord>(b));
		case VALUE_TIME:
		{
			const TimeRecord* x = BoxOf<TimeRecord>(a);
			const TimeRecord* y = BoxOf<TimeRecord>(b);
			// Times compare as fractions by cross-multiplying: 1/2 equals 2/4 because 1 * 4 == 2 *
			// 2.
			return x->numerator * y->denominator == y->numerator * x->denominator;
		}
		case VALUE_VECTOR:
		{
			const VectorRecord* x = BoxOf<VectorRecord>(a);
			const VectorRecord* y = BoxOf<VectorRecord>(b);
			return x->x == y->x && x->y == y->y && x->z == y->z;
		}
		case VALUE_STRING:
			return Utf32Of(BoxOf<ostrid::StringObject>(a)) == Utf32Of(BoxOf<ostrid::StringObject>(b));
		case VALUE_FILENAME:
			return PathOf(BoxOf<FilenameObject>(a)) == PathOf(BoxOf<FilenameObject>(b));
		case VALUE_LINK:
			// Links compare by target identity, not by the addresses of their records.
			return BoxOf<LinkRecord>(a)->target == BoxOf<LinkRecord>(b)->target;
		default:
		{
			const CustomBlock* x = BoxOf<CustomBlock>(a);
			const CustomBlock* y = BoxOf<CustomBlock>(b);
			// Blocks of different sizes are unequal; otherwise the kind's equal operation decides,
			// or a byte comparison when it has none.
			if (x->size != y->size)
				return false;
			const CustomDataKind kind = KindOf(a->type).operations;
			return kind.equal != nullptr ? kind.equal(x->bytes, y->bytes)
										 : std::memcmp(x->bytes, y->bytes, static_cast<size_t>(x->size)) == 0;
		}
	}
}

void MakeInt64Value(ValueRecord* value, Int64 number)
{
	FreeValue(value);
	value->type = VALUE_INT64;
	value->payload = static_cast<UInt64>(number);
}

// The old value is freed first, so on failure the value is left empty.
bool MakeTimeValue(ValueRecord* value, ostrid::Float64 numerator, ostrid::Float64 denominator)
{
	FreeValue(value);
	auto* time = NewBlock<TimeRecord>(VALUE_LOCATION);
	if (time == nullptr)
		return false;
	*time = TimeRecord{numerator, denominator};
	SetBox(value, VALUE_TIME, time);
	return true;
}

void MakePointerValue(ValueRecord* value, void* pointer)
{
	FreeValue(value);
	SetBox(value, VALUE_POINTER, pointer);
}

bool MakeStringValue(ValueRecord* value, const std::string& text)
{
	FreeValue(value);
	ostrid::StringObject* object = MakeString(text);
	if (object == nullptr)
		return false;
	SetBox(value, VALUE_STRING, object);
	return true;
}

bool MakeFilenameValue(ValueRecord* value, const std::string& path)
{
	FreeValue(value);
	FilenameObject* name = MakeFilenameObject(path);
	if (name == nullptr)
		return false;
	SetBox(value, VALUE_FILENAME, name);
	return true;
}

bool MakeLinkValue(ValueRecord* value, UInt64 target)
{
	FreeValue(value);
	auto* link = NewBlock<LinkRecord>(LINK_LOCATION);
	if (link == nullptr)
		return false;
	link->target = target;
	SetBox(value, VALUE_LINK, link);
	return true;
}

bool MakeCustomValue(ValueRecord* value, Int32 type, const void* bytes)
{
	// Built-in types and unregistered ones give -1, and so no block.
	const Int size = IsBuiltIn(type) ? -1 : CustomSize(type);
	// The block is made before the old value is freed, so `bytes` may come from the very value
	// being replaced.
	CustomBlock* block = size > 0 && bytes != nullptr ? NewCustomBlock(type, size, bytes) : nullptr;
	FreeValue(value);
	if (block != nullptr)
		SetBox(value, type, block);
	// False leaves the value empty.
	return block != nullptr;
}

void* CustomBytesOf(const ValueRecord* value, Int32 type)
{
	if (value == nullptr || value->type != type || IsBuiltIn(type))
		return nullptr;
	return BoxOf<CustomBlock>(value)->bytes;
}

void RegisterCustomDataKind(Int32 type, Int size, CustomDataKind kind)
{
	// A built-in type or a size of zero or less is ignored; registering a type again replaces its
	// size and operations.
	if (IsBuiltIn(type) || size <= 0)
		return;
	std::lock_guard lock(g_kindsMutex);
	CustomKinds()[type] = RegisteredKind{size, kind};
}

// ---- containers ----

void ConstructContainer(ContainerRecord* container, Int32 id)
{
	*container = ContainerRecord{};
	// Overwrites the record without freeing anything, so it is for records that hold no store yet.
	container->id = id;
}

void FlushContainer(ContainerRecord* container)
{
	DeleteStore(container->store);
	container->store = nullptr;
}

// The source's store is copied before the destination's is deleted, so on failure the destination
// is untouched; the id is copied too.
bool CopyContainer(const ContainerRecord* source, ContainerRecord* destination)
{
	if (source == destination)
		return true;
	bool failed = false;
	Store* copy = CopyStore(source->store, &failed);
	if (failed)
		return false;
	DeleteStore(destination->store);
	destination->store = copy;
	destination->id = source->id;
	return true;
}

// Source entries overwrite the destination's entries of the same ids; a failure partway leaves the
// entries merged so far.
bool MergeContainer(const ContainerRecord* source, ContainerRecord* destination)
{
	if (source == destination || source->store == nullptr)
		return true;
	for (const Entry* entry = source->store->first; entry != nullptr; entry = entry->next)
		if (!SetValue(destination, entry->id, &entry->value))
			return false;
	return true;
}

// Same id and the same entries, in whatever order.
bool ContainersEqual(const ContainerRecord* a, const ContainerRecord* b)
{
	// With equal counts and ids unique per store, finding each of a's entries in b with an equal
	// value proves the two hold the same entries.
	if (a->id != b->id || EntryCount(a) != EntryCount(b))
		return false;
	if (a->store == nullptr)
		return true;
	for (const Entry* entry = a->store->first; entry != nullptr; entry = entry->next)
	{
		const Entry* other = Find(b->store, entry->id);
		if (other == nullptr || !ValuesEqual(&entry->value, &other->value))
			return false;
	}
	return true;
}

// The pointers stay valid only until the container is changed or flushed.
std::vector<std::pair<Int32, const ValueRecord*>> EntriesOf(const ContainerRecord* container)
{
	std::vector<std::pair<Int32, const ValueRecord*>> entries;
	if (container->store != nullptr)
		for (const Entry* entry = container->store->first; entry != nullptr; entry = entry->next)
			entries.emplace_back(entry->id, &entry->value);
	return entries;
}

int EntryCount(const ContainerRecord* container)
{
	return container->store != nullptr ? static_cast<int>(container->store->index.size()) : 0;
}

ValueRecord* FindValue(const ContainerRecord* container, Int32 id)
{
	Entry* entry = Find(container->store, id);
	return entry != nullptr ? &entry->value : nullptr;
}

// A value that cannot be copied leaves the entry as it was.
bool SetValue(ContainerRecord* container, Int32 id, const ValueRecord* value)
{
	// The copy is made before any entry is touched, so an id is appended only when its value can
	// be stored.
	ValueRecord copy{};
	if (!CopyValue(value, &copy))
		return false;
	Entry* entry = Slot(container, id);
	if (entry == nullptr)
	{
		// The entry could not be made, so the copy is released rather than leaked.
		FreeValue(&copy);
		return false;
	}
	FreeValue(&entry->value);
	entry->value = copy;
	return true;
}

namespace
{

// Answered for an absent id where the entry's answer is a value, so that no caller reads through null.
const ValueRecord EMPTY_VALUE{};
// What a value of another type answers for a String, a file name or a time.
ostrid::StringObject* const EMPTY_STRING = nullptr;
FilenameObject* const EMPTY_FILENAME = nullptr;
// 0/1, a fraction with a valid denominator, answered for a value that holds no time.
const TimeRecord ZERO_TIME{0.0, 1.0};

// Takes ownership of a value built on the stack and stores it; the value is released if it cannot be stored.
void Put(BaseContainer* container, Int32 id, ValueRecord value)
{
	// Unlike SetValue, stores the value itself without copying it; the entry takes over its
	// blocks.
	Entry* entry = Slot(RecordOf(container), id);
	if (entry == nullptr)
	{
		FreeValue(&value);
		return;
	}
	FreeValue(&entry->value);
	entry->value = value;
}

// Stores a value held in its own block under an id.
void PutBox(BaseContainer* container, Int32 id, Int32 kind, const void* box)
{
	ValueRecord record{};
	SetBox(&record, kind, box);
	Put(container, id, record);
}

// A value of another type counts as absent, so the typed getters answer their preset.
const ValueRecord* Typed(const BaseContainer* container, Int32 id, Int32 type)
{
	const ValueRecord* value = FindValue(RecordOf(container), id);
	return value != nullptr && value->type == type ? value : nullptr;
}

template <typename T>
T PlainOf(const ValueRecord* value)
{
	T result;
	// Reads the first sizeof(T) bytes of the payload.
	std::memcpy(&result, &value->payload, sizeof(result));
	return result;
}

ValueRecord Plain(Int32 type, const void* bytes, size_t size)
{
	// The payload is zeroed before the bytes go in, so a 4-byte value leaves the rest of the word
	// zero.
	ValueRecord value{type, 0, 0};
	std::memcpy(&value.payload, bytes, size);
	return value;
}

// ---- BaseContainerFunctions ----

Bool ContainerCompare(const BaseContainer* self, const BaseContainer* other)
{
	return ContainersEqual(RecordOf(self), RecordOf(other));
}

// The browse order: a null position returns the first entry and fills nothing; each later call
// fills the id and value of the entry it is given and returns the next; null ends it. With entries
// 5 and 7: null gives entry 5, entry 5 gives id 5 and entry 7, entry 7 gives id 7 and null.
void* BrowseStep(const BaseContainer* self, Int32* id, GeData** value, void* position)
{
	if (position == nullptr)
	{
		const Store* store = RecordOf(self)->store;
		return store != nullptr ? store->first : nullptr;
	}
	auto* entry = static_cast<Entry*>(position);
	if (id != nullptr)
		*id = entry->id;
	if (value != nullptr)
		*value = reinterpret_cast<GeData*>(&entry->value);
	return entry->next;
}

// Without a given id (-1) a copy keeps the source's.
void Construct(BaseContainer* self, Int32 id, const BaseContainer* source)
{
	ContainerRecord* record = RecordOf(self);
	ConstructContainer(record, id);
	if (source == nullptr)
		return;
	// The copy's result is not checked, so when memory runs short the container stays empty but
	// still takes its id.
	CopyContainer(RecordOf(source), record);
	record->id = id != -1 ? id : RecordOf(source)->id;
}

void FlushAll(BaseContainer* self)
{
	FlushContainer(RecordOf(self));
}

Int32 GetId(const BaseContainer* self)
{
	return RecordOf(self)->id;
}

void SetId(BaseContainer* self, Int32 id)
{
	RecordOf(self)->id = id;
}

void SetFloat(BaseContainer* self, Int32 id, Float value)
{
	Put(self, id, Plain(VALUE_FLOAT, &value, sizeof(value)));
}

void SetBool(BaseContainer* self, Int32 id, Bool value)
{
	// Stored as an Int32 1 or 0; GetBool takes any non-zero Int32 as true.
	const Int32 number = value ? 1 : 0;
	Put(self, id, Plain(VALUE_INT32, &number, sizeof(number)));
}

void SetInt32(BaseContainer* self, Int32 id, Int32 value)
{
	Put(self, id, Plain(VALUE_INT32, &value, sizeof(value)));
}

void SetInt64(BaseContainer* self, Int32 id, Int64 value)
{
	Put(self, id, Plain(VALUE_INT64, &value, sizeof(value)));
}

void SetString(BaseContainer* self, Int32 id, const ostrid::String* value)
{
	// The entry shares the string's object with one more reference; a String without an object is
	// stored as a string value with a null box.
	const ostrid::StringObject* text = value->Object();
	if (text != nullptr)
		ostrid::AddReference(text);
	PutBox(self, id, VALUE_STRING, text);
}

void SetFilename(BaseContainer* self, Int32 id, const Filename* value)
{
	// A new file name object is made from the path; when it cannot be made the entry is left as it
	// was.
	FilenameObject* name = MakeFilenameObject(PathOf(*reinterpret_cast<FilenameObject* const*>(value)));
	if (name == nullptr)
		return;
	PutBox(self, id, VALUE_FILENAME, name);
}

void SetTime(BaseContainer* self, Int32 id, const BaseTime* value)
{
	// The time's bytes are copied as a TimeRecord; a failed allocation leaves the entry as it was.
	auto* time = BoxedCopy<TimeRecord>(value);
	if (time == nullptr)
		return;
	PutBox(self, id, VALUE_TIME, time);
}

void SetContainer(BaseContainer* self, Int32 id, const BaseContainer* value)
{
	// A deep copy; any failure leaves the entry as it was.
	auto* container = NewBlock<ContainerRecord>(VALUE_LOCATION);
	if (container == nullptr)
		return;
	if (!CopyContainer(RecordOf(value), container))
	{
		DeleteBlock(container);
		return;
	}
	PutBox(self, id, VALUE_CONTAINER, container);
}

void SetVector(BaseContainer* self, Int32 id, const Vector64* value)
{
	auto* vector = BoxedCopy<VectorRecord>(value);
	if (vector == nullptr)
		return;
	PutBox(self, id, VALUE_VECTOR, vector);
}

// Over an existing sub-container entry as well: the result is the entry's copy or empty.
BaseContainer* GetContainer(const BaseContainer* self, BaseContainer* result, Int32 id)
{
	// A missing entry or a failed copy leaves `result` empty with id -1.
	const ValueRecord* value = Typed(self, id, VALUE_CONTAINER);
	if (value == nullptr || !CopyContainer(BoxOf<ContainerRecord>(value), RecordOf(result)))
	{
		FlushContainer(RecordOf(result));
		RecordOf(result)->id = -1;
	}
	return result;
}

BaseContainer* GetContainerInstance(const BaseContainer* self, Int32 id)
{
	const ValueRecord* value = Typed(self, id, VALUE_CONTAINER);
	// The stored container itself, not a copy: changes through it are changes of the entry, and it
	// lives until the entry is replaced or freed.
	return value != nullptr ? reinterpret_cast<BaseContainer*>(BoxOf<ContainerRecord>(value)) : nullptr;
}

BaseList2D* GetLink(const BaseContainer* self, Int32 id, const BaseDocument* document, Int32 instanceType)
{
	const ValueRecord* value = Typed(self, id, VALUE_LINK);
	if (value == nullptr)
		return nullptr;
	// Without installed link targets this answers null.
	return static_cast<BaseList2D*>(ResolveTarget(BoxOf<LinkRecord>(value)->target, document, instanceType));
}

void SetLink(BaseContainer* self, Int32 id, HLDAtomGoal* atom)
{
	ValueRecord record{};
	// Without installed link targets the identity is 0.
	if (MakeLinkValue(&record, TargetIdentityOf(atom)))
		Put(self, id, record);
}

const GeData* GetData(const BaseContainer* self, Int32 id)
{
	const ValueRecord* value = FindValue(RecordOf(self), id);
	// Never null: an absent id answers the empty value.
	return reinterpret_cast<const GeData*>(value != nullptr ? value : &EMPTY_VALUE);
}

GeData* GetDataPointer(const BaseContainer* self, Int32 id)
{
	// Unlike GetData, null for an absent id.
	return reinterpret_cast<GeData*>(FindValue(RecordOf(self), id));
}

void SetData(BaseContainer* self, Int32 id, const GeData* value)
{
	SetValue(RecordOf(self), id, RecordOf(value));
}

Bool ContainerCopyTo(const BaseContainer* self, BaseContainer* destination, Int32, AliasTrans*)
{
	// The flags and alias translation are not used.
	return CopyContainer(RecordOf(self), RecordOf(destination));
}

Float GetFloat(const BaseContainer* self, Int32 id, Float preset)
{
	const ValueRecord* value = Typed(self, id, VALUE_FLOAT);
	return value != nullptr ? PlainOf<Float>(value) : preset;
}

Bool GetBool(const BaseContainer* self, Int32 id, Bool preset)
{
	const ValueRecord* value = Typed(self, id, VALUE_INT32);
	return value != nullptr ? PlainOf<Int32>(value) != 0 : preset;
}

Int32 GetInt32(const BaseContainer* self, Int32 id, Int32 preset)
{
	const ValueRecord* value = Typed(self, id, VALUE_INT32);
	return value != nullptr ? PlainOf<Int32>(value) : preset;
}

Int64 GetInt64(const BaseContainer* self, Int32 id, Int64 preset)
{
	const ValueRecord* value = Typed(self, id, VALUE_INT64);
	return value != nullptr ? PlainOf<Int64>(value) : preset;
}

// Int32 entries widen with their sign.
UInt64 GetWord(const BaseContainer* self, Int32 id, UInt64 preset)
{
	// Example: an Int32 entry of -1 answers 0xFFFFFFFFFFFFFFFF.
	if (const ValueRecord* value = Typed(self, id, VALUE_INT64))
		return value->payload;
	if (const ValueRecord* value = Typed(self, id, VALUE_INT32))
		return static_cast<UInt64>(static_cast<Int64>(PlainOf<Int32>(value)));
	return preset;
}

// The result is a String the caller constructed; it gets one reference of its own.
ostrid::String* GetString(const BaseContainer* self, ostrid::String* result, Int32 id, const ostrid::String* preset)
{
	const ValueRecord* value = Typed(self, id, VALUE_STRING);
	const ostrid::StringObject* text = value != nullptr ? BoxOf<const ostrid::StringObject>(value) : preset->Object();
	// The new reference is taken before the old one is dropped, so a result that already holds the
	// same object never sees its count reach zero in between.
	if (text != nullptr)
		ostrid::AddReference(text);
	ostrid::StringObject*& slot = result->ObjectSlot();
	const ostrid::StringObject* old = slot;
	slot = const_cast<ostrid::StringObject*>(text);
	if (old != nullptr)
		ReleaseString(old);
	return result;
}

void ReplaceFilename(Filename* result, const std::string& path)
{
	// Made first, so when it cannot be made the result keeps its old file name.
	FilenameObject* fresh = MakeFilenameObject(path);
	if (fresh == nullptr)
		return;
	auto& slot = *reinterpret_cast<FilenameObject**>(result);
	FreeFilenameObject(slot);
	slot = fresh;
}

Filename* GetFilename(const BaseContainer* self, Filename* result, Int32 id, const Filename* preset)
{
	const ValueRecord* value = Typed(self, id, VALUE_FILENAME);
	ReplaceFilename(result, value != nullptr ? PathOf(BoxOf<FilenameObject>(value))
											 : PathOf(*reinterpret_cast<FilenameObject* const*>(preset)));
	return result;
}

BaseTime* GetTime(const BaseContainer* self, BaseTime* result, Int32 id, const BaseTime* preset)
{
	const ValueRecord* value = Typed(self, id, VALUE_TIME);
	// memmove, since `result` and `preset` may be the same memory.
	std::memmove(result, value != nullptr ? static_cast<const void*>(BoxOf<TimeRecord>(value)) : preset,
				 sizeof(TimeRecord));
	return result;
}

Vector64* GetVector(const BaseContainer* self, Vector64* result, Int32 id, const Vector64* preset)
{
	const ValueRecord* value = Typed(self, id, VALUE_VECTOR);
	// memmove for the same reason as GetTime.
	std::memmove(result, value != nullptr ? static_cast<const void*>(BoxOf<VectorRecord>(value)) : preset,
				 sizeof(VectorRecord));
	return result;
}

// ---- GeDataFunctions ----

void ValueFree(GeData* self)
{
	FreeValue(RecordOf(self));
}

Bool ValueCompare(const GeData* self, const GeData* other)
{
	return ValuesEqual(RecordOf(self), RecordOf(other));
}

Int32 ValueGetType(const GeData* self)
{
	return RecordOf(self)->type;
}

void ValueCopyFrom(GeData* self, const GeData* source, AliasTrans*)
{
	CopyValue(RecordOf(source), RecordOf(self));
}

void ValueSetFilename(GeData* self, const Filename* value)
{
	FilenameObject* name = MakeFilenameObject(PathOf(*reinterpret_cast<FilenameObject* const*>(value)));
	FreeValue(RecordOf(self));
	if (name != nullptr)
		SetBox(RecordOf(self), VALUE_FILENAME, name);
}

void ValueSetTime(GeData* self, const BaseTime* value)
{
	auto* time = BoxedCopy<TimeRecord>(value);
	FreeValue(RecordOf(self));
	if (time != nullptr)
		SetBox(RecordOf(self), VALUE_TIME, time);
}

Int32 ValueGetInt32(const GeData* self)
{
	const ValueRecord* value = RecordOf(self);
	// Any other type answers 0, as ValueGetFloat answers 0.0 and ValueGetPointer null.
	return value->type == VALUE_INT32 ? PlainOf<Int32>(value) : 0;
}

Float ValueGetFloat(const GeData* self)
{
	const ValueRecord* value = RecordOf(self);
	return value->type == VALUE_FLOAT ? PlainOf<Float>(value) : 0.0;
}

void* ValueGetPointer(const GeData* self)
{
	const ValueRecord* value = RecordOf(self);
	return value->type == VALUE_POINTER ? BoxOf<void>(value) : nullptr;
}

const ostrid::String* ValueGetString(const GeData* self)
{
	const ValueRecord* value = RecordOf(self);
	// The payload slot itself is viewed as a String: the caller gets no reference of its own, and
	// a value of another type answers the empty string.
	const void* slot = value->type == VALUE_STRING ? static_cast<const void*>(&value->payload) : &EMPTY_STRING;
	return reinterpret_cast<const ostrid::String*>(slot);
}

const Filename* ValueGetFilename(const GeData* self)
{
	const ValueRecord* value = RecordOf(self);
	const void* slot = value->type == VALUE_FILENAME ? static_cast<const void*>(&value->payload) : &EMPTY_FILENAME;
	return reinterpret_cast<const Filename*>(slot);
}

const BaseTime* ValueGetTime(const GeData* self)
{
	const ValueRecord* value = RecordOf(self);
	// A value of another type answers ZERO_TIME rather than null.
	return reinterpret_cast<const BaseTime*>(value->type == VALUE_TIME ? BoxOf<TimeRecord>(value) : &ZERO_TIME);
}

BaseContainer* ValueGetContainer(const GeData* self)
{
	const ValueRecord* value = RecordOf(self);
	return value->type == VALUE_CONTAINER ? reinterpret_cast<BaseContainer*>(BoxOf<ContainerRecord>(value)) : nullptr;
}

BaseLink* ValueGetBaseLink(const GeData* self)
{
	const ValueRecord* value = RecordOf(self);
	return value->type == VALUE_LINK ? reinterpret_cast<BaseLink*>(BoxOf<LinkRecord>(value)) : nullptr;
}

// A type the host cannot store leaves the value empty rather than holding something stale.
void ValueSetCustomDataType(GeData* self, Int32 type, const CustomDataType* data)
{
	MakeCustomValue(RecordOf(self), type, data);
}

CustomDataType* ValueGetCustomDataType(const GeData* self, Int32 type)
{
	return static_cast<CustomDataType*>(CustomBytesOf(RecordOf(self), type));
}

// ---- BaseLinkFunctions ----

LinkRecord* LinkOf(BaseLink* link)
{
	return reinterpret_cast<LinkRecord*>(link);
}

const LinkRecord* LinkOf(const BaseLink* link)
{
	return reinterpret_cast<const LinkRecord*>(link);
}

BaseLink* LinkAlloc()
{
	// Null when memory is short; a new link has a zero target.
	return reinterpret_cast<BaseLink*>(NewBlock<LinkRecord>(LINK_LOCATION));
}

void LinkFree(BaseLink* link)
{
	recordfiles::ForgetLink(LinkOf(link));
	DeleteBlock(LinkOf(link));
}

BaseList2D* LinkGetLink(const BaseLink* link, const BaseDocument* document, Int32 instanceType)
{
	return static_cast<BaseList2D*>(ResolveTarget(LinkOf(link)->target, document, instanceType));
}

void LinkSetLink(BaseLink* link, HLDAtomGoal* atom)
{
	// Only the target changes; the record files are not told.
	LinkOf(link)->target = TargetIdentityOf(atom);
}

Bool LinkCopyTo(const BaseLink* source, BaseLink* destination, Int32, AliasTrans*)
{
	LinkOf(destination)->target = LinkOf(source)->target;
	recordfiles::LinkCopied(LinkOf(source), LinkOf(destination));
	return true;
}

} // namespace

// ---- link targets ----

namespace
{

// Stored with release and read with acquire, so readers on other threads see the table's contents
// as they were when it was installed.
std::atomic<const LinkTargets*> g_linkTargets{nullptr};

} // namespace

void SetLinkTargets(const LinkTargets* targets)
{
	// Only the pointer is kept, so the table must stay alive while installed; null uninstalls it.
	g_linkTargets.store(targets, std::memory_order_release);
}

UInt64 TargetIdentityOf(const void* handle)
{
	const LinkTargets* targets = g_linkTargets.load(std::memory_order_acquire);
	// 0 while no targets are installed.
	return targets != nullptr ? targets->identityOf(handle) : 0;
}

void* ResolveTarget(UInt64 identity, const void* document, Int32 instanceType)
{
	const LinkTargets* targets = g_linkTargets.load(std::memory_order_acquire);
	return targets != nullptr ? targets->resolve(identity, document, instanceType) : nullptr;
}

bool TargetIsInstanceOf(const void* handle, Int32 instanceType)
{
	const LinkTargets* targets = g_linkTargets.load(std::memory_order_acquire);
	return targets != nullptr && targets->isInstanceOf(handle, instanceType);
}

} // namespace containers

void RegisterContainerEntries()
{
	using namespace containers;
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, Compare, ContainerCompare);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, BrowseStep, BrowseStep);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, Construct, Construct);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, FlushAll, FlushAll);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, GetId, GetId);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, SetId, SetId);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, SetFloat, SetFloat);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, SetBool, SetBool);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, SetInt32, SetInt32);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, SetString, SetString);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, SetFilename, SetFilename);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, SetTime, SetTime);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, SetContainer, SetContainer);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, SetVector, SetVector);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, GetContainer, GetContainer);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, GetContainerInstance, GetContainerInstance);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, GetLink, GetLink);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, SetLink, SetLink);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, GetData, GetData);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, SetData, SetData);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, SetInt64, SetInt64);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, CopyTo, ContainerCopyTo);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, GetFloat, GetFloat);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, GetBool, GetBool);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, GetInt32, GetInt32);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, GetString, GetString);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, GetFilename, GetFilename);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, GetTime, GetTime);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, GetVector, GetVector);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, GetInt64, GetInt64);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, GetWord, GetWord);
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, GetDataPointer, GetDataPointer);
	// The older entry serves this slot as well, as LinkGetLink serves GetLinkVariant below.
	STANDIN_IMPLEMENT_ENTRY(BaseContainerFunctions, GetContainerInstance61, GetContainerInstance);

	STANDIN_IMPLEMENT_ENTRY(GeDataFunctions, Free, ValueFree);
	STANDIN_IMPLEMENT_ENTRY(GeDataFunctions, Compare, ValueCompare);
	STANDIN_IMPLEMENT_ENTRY(GeDataFunctions, GetType, ValueGetType);
	STANDIN_IMPLEMENT_ENTRY(GeDataFunctions, CopyFrom, ValueCopyFrom);
	STANDIN_IMPLEMENT_ENTRY(GeDataFunctions, SetFilename, ValueSetFilename);
	STANDIN_IMPLEMENT_ENTRY(GeDataFunctions, SetTime, ValueSetTime);
	STANDIN_IMPLEMENT_ENTRY(GeDataFunctions, GetInt32, ValueGetInt32);
	STANDIN_IMPLEMENT_ENTRY(GeDataFunctions, GetFloat, ValueGetFloat);
	STANDIN_IMPLEMENT_ENTRY(GeDataFunctions, GetPointer, ValueGetPointer);
	STANDIN_IMPLEMENT_ENTRY(GeDataFunctions, GetString, ValueGetString);
	STANDIN_IMPLEMENT_ENTRY(GeDataFunctions, GetFilename, ValueGetFilename);
	STANDIN_IMPLEMENT_ENTRY(GeDataFunctions, GetTime, ValueGetTime);
	STANDIN_IMPLEMENT_ENTRY(GeDataFunctions, GetContainer, ValueGetContainer);
	STANDIN_IMPLEMENT_ENTRY(GeDataFunctions, GetBaseLink, ValueGetBaseLink);
	STANDIN_IMPLEMENT_ENTRY(GeDataFunctions, SetCustomDataType, ValueSetCustomDataType);
	STANDIN_IMPLEMENT_ENTRY(GeDataFunctions, GetCustomDataType, ValueGetCustomDataType);
	// The host's own data types that plug-ins fill: a bitmap button's value, plain words copied as they are.
	RegisterCustomDataKind(BitmapButtonValue::TYPE, sizeof(BitmapButtonValue));

	STANDIN_IMPLEMENT_ENTRY(BaseLinkFunctions, Alloc, LinkAlloc);
	STANDIN_IMPLEMENT_ENTRY(BaseLinkFunctions, Free, LinkFree);
	STANDIN_IMPLEMENT_ENTRY(BaseLinkFunctions, GetLink, LinkGetLink);
	STANDIN_IMPLEMENT_ENTRY(BaseLinkFunctions, SetLink, LinkSetLink);
	STANDIN_IMPLEMENT_ENTRY(BaseLinkFunctions, CopyTo, LinkCopyTo);
	STANDIN_IMPLEMENT_ENTRY(BaseLinkFunctions, GetLinkVariant, LinkGetLink);
}

} // namespace standin
