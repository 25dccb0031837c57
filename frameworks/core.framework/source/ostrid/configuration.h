// Configuration entries: named, typed module variables whose values the host may set from its configuration
// sources. Registrations run in static initialisers, before the host has bound anything: each one queues a record
// and hands back the default, which the caller stores into its variable. When the host initialises the module the
// queue is handed over in registration order.
#pragma once

#include "records.h"

namespace ostrid
{

class String;

enum class CONFIGURATION_CATEGORY : Int32
{
	REGULAR = 0,
	DEVELOPMENT = 1,
	MODULE = 2,
	EXTENSION = 3,
	IMPLEMENTATION = 4,
	NONE = 5,
};

// Where the host took an entry's value from.
enum class CONFIGURATIONENTRY_ORIGIN : Int32
{
	APPLICATION = 0,
	CONFIGURATION = 1,
	ENVIRONMENT = 2,
	COMMANDLINE = 3,
};

// The host's state of an entry; its further states (1 to 3) are the host's.
enum class CONFIGURATIONENTRY_STATE : Int32
{
	UNUSED = 0,
};

enum class CONFIGURATION_KIND : Int32
{
	BOOL = 0,
	INT = 1,
	FLOAT = 2,
	STRING = 3,
	OPTION = 4,
};

// One of the two extra words of a record: a limit of an int or float entry, or a string entry's default text.
union ConfigWord
{
	Int64 integer;
	Float64 real;
	const Char* text;
};
static_assert(sizeof(ConfigWord) == 8);

// The record the host reads. Bool, int and float defaults are not in it: they are the target's value.
struct ConfigInit
{
	const Char* name;       // 0: the variable's name
	const Char* help;       // 8
	Int32 category;         // 16: CONFIGURATION_CATEGORY
	Int32 reserved20;       // 20: not written
	void* target;           // 24: Bool, Int, Float64 or String variable
	Int32 kind;             // 32: CONFIGURATION_KIND
	Int32 reserved36;       // 36: not written
	ConfigWord first;       // 40: int and float entries: the first limit
	ConfigWord second;      // 48: int and float entries: the second limit; string and option entries: the default
};
static_assert(sizeof(ConfigInit) == 56);
static_assert(offsetof(ConfigInit, name) == 0);
static_assert(offsetof(ConfigInit, help) == 8);
static_assert(offsetof(ConfigInit, category) == 16);
static_assert(offsetof(ConfigInit, reserved20) == 20);
static_assert(offsetof(ConfigInit, target) == 24);
static_assert(offsetof(ConfigInit, kind) == 32);
static_assert(offsetof(ConfigInit, reserved36) == 36);
static_assert(offsetof(ConfigInit, first) == 40);
static_assert(offsetof(ConfigInit, second) == 48);

// Registrations. Which limit is the minimum and which the maximum is the host's convention; they are passed on in
// the order given. With a full queue nothing is queued: the bool, int and float forms still write the default into
// the variable, the string forms still answer true.
Bool RegisterConfigurationBool(const Char* name, Bool* target, Bool defaultValue, CONFIGURATION_CATEGORY category,
							   const Char* help);
Int RegisterConfigurationInt(const Char* name, Int* target, Int defaultValue, Int firstLimit, Int secondLimit,
							 CONFIGURATION_CATEGORY category, const Char* help);
Float64 RegisterConfigurationFloat(const Char* name, Float64* target, Float64 defaultValue, Float64 firstLimit,
								   Float64 secondLimit, CONFIGURATION_CATEGORY category, const Char* help);
// The host puts the value (at first the default text) into the String when the queue is handed over; the module
// releases it at module end.
Bool RegisterConfigurationString(const Char* name, String* target, const Char* defaultValue,
								 CONFIGURATION_CATEGORY category, const Char* help);
Bool RegisterConfigurationOption(const Char* name, String* target, const Char* defaultValue,
								 CONFIGURATION_CATEGORY category, const Char* help);

namespace ConfigurationQueue
{
inline constexpr Int CAPACITY = 256;

// The configuration unit's init callback: hands every queued record to the host, first to last, and answers the
// first refusal. A library one of whose modules the host flagged CORE keeps its queue (it belongs to the host's own
// core).
Result<void> Register();
// The free callback: releases the String of every string and option entry and leaves the variable empty.
void Free();

Int Count();
const ConfigInit& Record(Int index);
// Forgets the records from `count` on (tests register entries of their own).
void TruncateForTesting(Int count);
} // namespace ConfigurationQueue

// The dependency record "configuration" that units registering entries name in their ".configuration" usage.
extern DependencyEntity g_configurationDependency;

// A frame buffer: room for `capacity` return addresses.
struct StackFrameBuffer
{
	void** addresses;
	Int capacity;
};

// Captures the calling thread's return addresses, the caller's own first, after skipping `skip` more frames. When
// fewer than the capacity were captured, the entry after the last is zero. Returns the count.
UInt16 CaptureStackBackTrace(Int32 skip, const StackFrameBuffer& buffer);

namespace platform
{
// The platform's stack walk, as the Windows call behaves: after skipping `framesToSkip` frames, the first address
// lies in the function that called it.
UInt16 CaptureStackBackTrace(UInt32 framesToSkip, UInt32 framesToCapture, void** frames);
} // namespace platform

} // namespace ostrid
