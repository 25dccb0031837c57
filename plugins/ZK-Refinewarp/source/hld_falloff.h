// Falloffs: the host's falloff objects reached through the falloff library, the data record some of its entries
// exchange by value, and the base class and registration of a falloff class of a plug-in's own. Without the library,
// or without the entry called, every member answers a neutral value and changes nothing.
#pragma once

#include "hld_baseplugin.h"
#include "hld_customdatatype.h"
#include "hld_matrix.h"
#include "hld_vector.h"
#include "hldlibraries.h"

#include <cstddef>

// A falloff's placement and shape parameters as the host lays them out. Constructed, it holds the host's defaults:
// identity placements, unit scales and weights, every other byte zero.
struct FalloffDataRecord
{
	using Int = ostrid::Int;
	using Int32 = ostrid::Int32;
	using Float64 = ostrid::Float64;

	Matrix64 matrix;				   // 0
	Matrix64 inverseMatrix;			   // 96
	Vector64 vector192{1.0, 1.0, 1.0}; // 192
	Vector64 vector216{1.0, 1.0, 1.0}; // 216
	Int word240 = 0;				   // 240
	Int word248 = 1;				   // 248
	Matrix64 matrix256;				   // 256
	Matrix64 matrix352;				   // 352
	Vector64 vector448;				   // 448
	Int32 int472 = 0;				   // 472
	Int32 reserved476 = 0;			   // 476: padding the host leaves zero
	Float64 float480 = 1.0;			   // 480
	Float64 float488 = 1.0;			   // 488
	Int word496 = 1;				   // 496
	Float64 float504 = 1.0;			   // 504
	Float64 float512 = 1.0;			   // 512
	Float64 float520 = 1.0;			   // 520
	Int word528 = 0;				   // 528
};
static_assert(sizeof(FalloffDataRecord) == 536);
static_assert(offsetof(FalloffDataRecord, inverseMatrix) == 96);
static_assert(offsetof(FalloffDataRecord, vector192) == 192);
static_assert(offsetof(FalloffDataRecord, vector216) == 216);
static_assert(offsetof(FalloffDataRecord, word240) == 240);
static_assert(offsetof(FalloffDataRecord, word248) == 248);
static_assert(offsetof(FalloffDataRecord, matrix256) == 256);
static_assert(offsetof(FalloffDataRecord, matrix352) == 352);
static_assert(offsetof(FalloffDataRecord, vector448) == 448);
static_assert(offsetof(FalloffDataRecord, int472) == 472);
static_assert(offsetof(FalloffDataRecord, reserved476) == 476);
static_assert(offsetof(FalloffDataRecord, float480) == 480);
static_assert(offsetof(FalloffDataRecord, float488) == 488);
static_assert(offsetof(FalloffDataRecord, word496) == 496);
static_assert(offsetof(FalloffDataRecord, float504) == 504);
static_assert(offsetof(FalloffDataRecord, float512) == 512);
static_assert(offsetof(FalloffDataRecord, float520) == 520);
static_assert(offsetof(FalloffDataRecord, word528) == 528);

namespace hld
{

// Hands the library's Free entry the address of a copy of a non-null `pointer` and clears `pointer` once the entry
// has run. Without the entry the pointer stays as it was, since the object is still alive.
template <typename Entry, typename T>
void FreeThroughCopy(T*& pointer)
{
	if (pointer == nullptr)
		return;
	const auto release = Entry::Find();
	if (release == nullptr)
		return;
	T* copy = pointer;
	release(&copy);
	pointer = nullptr;
}

} // namespace hld

// A host falloff: a shape placed in space that weighs world positions, keeping its parameters in a container of its
// owner, with handles to edit it and a drawing in the viewport. Owned by whoever allocated it.
class FalloffSampler
{
public:
	using Bool = ostrid::Bool;
	using Int = ostrid::Int;
	using Int32 = ostrid::Int32;
	using Float64 = ostrid::Float64;

	// Sixteen bytes the host takes by value at entry 80.
	struct Words16
	{
		Int first;
		Int second;
	};

	FalloffSampler() = delete;
	~FalloffSampler() = delete;

	// Null without the library.
	static FalloffSampler* Alloc() { return hld::LibFalloff::Alloc(); }
	// Frees the falloff and clears `falloff`; without the library `falloff` stays as it was.
	static void Free(FalloffSampler*& falloff) { hld::FreeThroughCopy<hld::LibFalloff::Free_Entry>(falloff); }

	// Changes whenever the falloff's parameters in `container` change; 0 without the library.
	Int32 GetDirtyCount(const BaseContainer* container) { return hld::LibFalloff::GetDirtyCount(this, container); }
	// Makes the falloff a shape of `type`, noting it in `container`.
	Bool SetFalloffType(Int32 type, BaseContainer* container)
	{
		return hld::LibFalloff::SetFalloffType(this, type, container);
	}
	// Takes the parameters from `container` and the placement from `object`; `document` may be null.
	Bool InitFromContainer(const BaseContainer* container, BaseDocument* document, BaseObject* object)
	{
		return hld::LibFalloff::InitFromContainer(this, container, document, object);
	}
	// Writes the weight at world `position` into `result`; false, and `result` untouched, without the library.
	Bool Sample(const Vector64& position, Float64* result, Int32 mode, Int extra)
	{
		return hld::LibFalloff::Sample(this, &position, result, mode, extra);
	}
	// Adds the falloff's parameters to `description`.
	Bool AddToDescription(Description* description, const BaseContainer* container)
	{
		return hld::LibFalloff::AddToDescription(this, description, container);
	}
	Int32 GetHandleCount(const BaseContainer* container) { return hld::LibFalloff::GetHandleCount(this, container); }
	Bool GetHandle(Int32 index, const BaseContainer* container, HandleInfo* info)
	{
		return hld::LibFalloff::GetHandle(this, index, container, info);
	}
	Bool SetHandle(Int32 index, Vector64 position, BaseContainer* container, const HandleInfo* info)
	{
		return hld::LibFalloff::SetHandle(this, index, &position, container, info);
	}
	Int32 Draw(BaseDraw* draw, BaseDrawHelp* help, Int32 drawPass, const BaseContainer* container)
	{
		return hld::LibFalloff::Draw(this, draw, help, drawPass, container);
	}
	// Copies this falloff into `destination`; false without calling the library when `destination` is null.
	Bool CopyTo(FalloffSampler* destination);

	// The library's other entries, passed through; records go as copies.
	static Int Entry8(Int a) { return hld::LibFalloff::Entry8(a); }
	static void Entry16(Int a) { hld::LibFalloff::Entry16(a); }
	void Entry32(Matrix64 matrix) { hld::LibFalloff::Entry32(this, &matrix); }
	// The identity without the library.
	Matrix64 Entry40();
	void Entry48(FalloffDataRecord record) { hld::LibFalloff::Entry48(this, &record); }
	// The default record without the library.
	FalloffDataRecord Entry56();
	Int Entry72() { return hld::LibFalloff::Entry72(this); }
	void Entry80(Words16 words, Int value) { hld::LibFalloff::Entry80(this, &words, value); }
	static Int Entry112(Int a, Int32 b, Int c, Int d) { return hld::LibFalloff::Entry112(a, b, c, d); }
	void Entry176(Int a, Int b, Int32 c, Int32 d, Int e) { hld::LibFalloff::Entry176(this, a, b, c, d, e); }
};

// A falloff class of a plug-in's own: the class object its registration creates once. Slot 0 is the destructor;
// slots 1 to 11 follow in declaration order. Their roles are the host's, so all but the weight take their arguments
// as words; the defaults answer as a falloff that weighs everything fully.
class FalloffData : public BaseData
{
public:
	using Bool = ostrid::Bool;
	using Int = ostrid::Int;

	virtual Bool Operation1(Int a, Int b, Int c); // true
	virtual Bool Operation2(Int a, Int b, Int c); // true
	// Writes the weight 1.0 into `weight` (when given).
	virtual void Sample(Int a, Int b, Int c, ostrid::Float64* weight);
	virtual void Operation4(Int a, Int b, Int c);
	virtual Int Operation5(Int a, Int b, Int c);  // 0
	virtual Bool Operation6(Int a, Int b, Int c); // true
	virtual Int Operation7(Int a, Int b, Int c);  // 0
	virtual void Operation8(Int a, Int b, Int c);
	virtual void Operation9(Int a, Int b, Int c);
	virtual Bool Operation10(Int a, Int b, Int c); // true
	virtual Bool Operation11(Int a, Int b, Int c); // true
};

struct FalloffRegistration;

// Creates the class object of a registration, given the record being filled and the info flags; null when it could
// not. The object lives in a block of the host allocator: the record's destructor callback gives it back.
using FalloffDataAllocator = FalloffData* (*)(FalloffRegistration* record, ostrid::Int32 info);

// The call thunks of the record in record order, which is not slot order: M(offset, Method, Ret, Params). A zero word
// lies between the two lists.
#define HLD_FALLOFF_ENTRIES_HEAD(M)                                                                                    \
	M(136, Operation1, Bool, (Int, Int, Int))                                                                          \
	M(144, Operation2, Bool, (Int, Int, Int))                                                                          \
	M(152, Sample, void, (Int, Int, Int, ostrid::Float64*))                                                            \
	M(160, Operation4, void, (Int, Int, Int))                                                                          \
	M(168, Operation5, Int, (Int, Int, Int))                                                                           \
	M(176, Operation6, Bool, (Int, Int, Int))                                                                          \
	M(184, Operation7, Int, (Int, Int, Int))
#define HLD_FALLOFF_ENTRIES_TAIL(M)                                                                                    \
	M(200, Operation9, void, (Int, Int, Int))                                                                          \
	M(208, Operation10, Bool, (Int, Int, Int))                                                                         \
	M(216, Operation11, Bool, (Int, Int, Int))                                                                         \
	M(224, Operation8, void, (Int, Int, Int))

// The record of a falloff class (Windows layout); every byte not named stays zero.
struct FalloffRegistration
{
	using Bool = ostrid::Bool;
	using Int = ostrid::Int;
	using Int32 = ostrid::Int32;

	Int32 info;								 // 0
	Int32 reserved4;						 // 4
	hld::DataTypeClassDestructor destructor; // 8
	ostrid::UChar reserved16[48];			 // 16
	FalloffData* classObject;				 // 64
	ostrid::UChar reserved72[56];			 // 72
	FalloffDataAllocator allocator;			 // 128
#define HLD_FALLOFF_FIELD(Offset, Method, Ret, Params) hld::TypeEntryOf<FalloffData, Ret Params>::Type Method;
	HLD_FALLOFF_ENTRIES_HEAD(HLD_FALLOFF_FIELD) // 136 to 184
	void* zeroWord;								// 192
	HLD_FALLOFF_ENTRIES_TAIL(HLD_FALLOFF_FIELD) // 200 to 224
#undef HLD_FALLOFF_FIELD
	ostrid::UChar reserved232[152]; // 232
};

namespace hld::falloff_layout
{
static_assert(sizeof(FalloffRegistration) == 384);
static_assert(offsetof(FalloffRegistration, destructor) == 8);
static_assert(offsetof(FalloffRegistration, classObject) == 64);
static_assert(offsetof(FalloffRegistration, allocator) == 128);
static_assert(offsetof(FalloffRegistration, zeroWord) == 192);
#define HLD_FALLOFF_OFFSET(Offset, Method, Ret, Params) static_assert(offsetof(FalloffRegistration, Method) == Offset);
HLD_FALLOFF_ENTRIES_HEAD(HLD_FALLOFF_OFFSET)
HLD_FALLOFF_ENTRIES_TAIL(HLD_FALLOFF_OFFSET)
#undef HLD_FALLOFF_OFFSET
} // namespace hld::falloff_layout

// Registers a falloff class: its description first when `descriptionName` is not empty (false at once when that
// fails), then a 384-byte record (PLUGINTYPE FALLOFF) whose class object `allocator` creates, called once. False
// without registering when no class object comes of it; when the host refuses the record, the class object is
// destroyed here, since nothing else would.
ostrid::Bool RegisterFalloff(ostrid::Int32 id, const ostrid::String& name, ostrid::Int32 info,
							 FalloffDataAllocator allocator, const ostrid::String& descriptionName);
