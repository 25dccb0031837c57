/*
 * Collects configuration registrations made during static initialisation into a fixed 256-record
 * array and hands them to the host when the unit's init callback runs. Each Register* call claims
 * the next record through Queue, fills it with the name, category, help, target and kind, plus
 * limits or default text, and returns the default for the caller to store. Register passes the
 * records in order to the host's system interface, and Free resets each string and option target
 * at module end. A static initialiser builds the records that tie these two callbacks to the unit,
 * and a stack-capture wrapper over the platform walk sits alongside.
 */
#include "configuration.h"

#include "console.h"
#include "interfaces.h"
#include "module.h"
#include "string.h"

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header)

namespace ostrid
{

namespace
{

// The unit's fixed source text: the records below name the unit after it, whatever the build's paths.
constexpr const Char* CONFIGURATION_SOURCE = "frameworks/core.framework/source/ostrid/configuration.cpp";

// Records fill from index 0 upward. The count only rises through Queue and only falls through
// TruncateForTesting, so records beyond a truncation are overwritten by later registrations.
ConfigInit g_queue[ConfigurationQueue::CAPACITY];
Int64 g_queueCount = 0;

// The next free record, or null with a full queue.
ConfigInit* Queue(const Char* name, void* target, CONFIGURATION_KIND kind, CONFIGURATION_CATEGORY category,
				  const Char* help)
{
	if (g_queueCount >= ConfigurationQueue::CAPACITY)
		return nullptr;
	ConfigInit& record = g_queue[g_queueCount++];
	record.name = name;
	record.category = static_cast<Int32>(category);
	record.help = help;
	record.target = target;
	record.kind = static_cast<Int32>(kind);
	return &record;
}

// Bool, int and float defaults never go into the record: the host reads them from the target. The
// caller is expected to store the returned value there.
template <typename T>
T QueueValue(const Char* name, T* target, T defaultValue, CONFIGURATION_KIND kind, ConfigWord first,
			 ConfigWord second, CONFIGURATION_CATEGORY category, const Char* help)
{
	ConfigInit* record = Queue(name, target, kind, category, help);
	// With a full queue the entry never reaches the host, so the default is written straight into
	// the variable. This keeps the variable usable without the host.
	if (record == nullptr)
	{
		*target = defaultValue;
		return defaultValue;
	}
	// Bool records carry no limits, so their two extra words are left as they are.
	if (kind != CONFIGURATION_KIND::BOOL)
	{
		record->first = first;
		record->second = second;
	}
	return defaultValue;
}

Bool QueueText(const Char* name, String* target, const Char* defaultValue, CONFIGURATION_KIND kind,
			   CONFIGURATION_CATEGORY category, const Char* help)
{
	// Only the default text is recorded; the String itself is left untouched here, and the host
	// fills it at hand-over.
	if (ConfigInit* record = Queue(name, target, kind, category, help))
		record->second.text = defaultValue;
	return true;
}

} // namespace

Bool RegisterConfigurationBool(const Char* name, Bool* target, Bool defaultValue, CONFIGURATION_CATEGORY category,
							   const Char* help)
{
	return QueueValue(name, target, defaultValue, CONFIGURATION_KIND::BOOL, {}, {}, category, help);
}

Int RegisterConfigurationInt(const Char* name, Int* target, Int defaultValue, Int firstLimit, Int secondLimit,
							 CONFIGURATION_CATEGORY category, const Char* help)
{
	return QueueValue(name, target, defaultValue, CONFIGURATION_KIND::INT, ConfigWord{.integer = firstLimit},
					  ConfigWord{.integer = secondLimit}, category, help);
}

Float64 RegisterConfigurationFloat(const Char* name, Float64* target, Float64 defaultValue, Float64 firstLimit,
								   Float64 secondLimit, CONFIGURATION_CATEGORY category, const Char* help)
{
	return QueueValue(name, target, defaultValue, CONFIGURATION_KIND::FLOAT, ConfigWord{.real = firstLimit},
					  ConfigWord{.real = secondLimit}, category, help);
}

Bool RegisterConfigurationString(const Char* name, String* target, const Char* defaultValue,
								 CONFIGURATION_CATEGORY category, const Char* help)
{
	return QueueText(name, target, defaultValue, CONFIGURATION_KIND::STRING, category, help);
}

Bool RegisterConfigurationOption(const Char* name, String* target, const Char* defaultValue,
								 CONFIGURATION_CATEGORY category, const Char* help)
{
	return QueueText(name, target, defaultValue, CONFIGURATION_KIND::OPTION, category, help);
}

Result<void> ConfigurationQueue::Register()
{
	// If any module in the chain is flagged CORE, the queue is kept and success is returned
	// without contacting the host.
	for (const ModuleDefinition* module = g_ostrid.moduleChain; module != nullptr; module = module->nextModule)
		if ((module->header.flags & EntityBase::FLAGS::CORE) != 0)
			return {};
	// The hand-over calls the system interface without a proxy: a host that left it unbound gets nothing rather
	// than a call through an empty slot, and the failure is not reported as success.
	if (!IsResolved(hostif::System::reference, false))
		return Result<void>{UnresolvedErrorWord()};
	// Every record goes over, and the hand-over succeeds whatever the host answers: a refused entry keeps its
	// default and must not stop the module. Each refusal is reported, so that it is not lost either.
	for (Int64 i = 0; i < g_queueCount; ++i)
	{
		// A null answer means the host took the entry; any other answer counts as a refusal.
		if (hostif::System::ConfigurationRegister(g_queue[i]) == nullptr)
			continue;
		Char text[1024];
		sprintf_safe(text, sizeof(text), "The host refused the configuration entry %s; it keeps its default.",
					 g_queue[i].name != nullptr ? g_queue[i].name : "(unnamed)");
		_ConsoleOutputHLD(OUTPUT::HEADER | OUTPUT::WARNING, text, __LINE__, CONFIGURATION_SOURCE);
	}
	return {};
}

void ConfigurationQueue::Free()
{
	// Only string and option targets are Strings holding host-set text, so bool, int and float
	// targets need no release.
	for (Int64 i = 0; i < g_queueCount; ++i)
	{
		const auto kind = static_cast<CONFIGURATION_KIND>(g_queue[i].kind);
		if (kind == CONFIGURATION_KIND::STRING || kind == CONFIGURATION_KIND::OPTION)
			static_cast<String*>(g_queue[i].target)->Reset();
	}
}

Int ConfigurationQueue::Count()
{
	return g_queueCount;
}

const ConfigInit& ConfigurationQueue::Record(Int index)
{
	return g_queue[index];
}

// Only shrinks the queue. A negative count, or one not below the current count, changes nothing;
// for example, with 5 records, 7 is ignored and 2 keeps records 0 and 1.
void ConfigurationQueue::TruncateForTesting(Int count)
{
	if (count >= 0 && count < g_queueCount)
		g_queueCount = count;
}

DependencyEntity g_configurationDependency;

namespace
{

InitializationEntity g_configurationInitialization;
EntityUsage g_configurationUsage;
EntityUsage g_registerUnitUsage;

// Runs once during static initialisation; the int result exists only so the lambda has something
// to initialise. The dependency is built first because both usages point at it.
const int g_configurationRecordsBuilt = [] {
	DependencyEntity::Construct(g_configurationDependency, EntityBase::TYPE::DEPENDENCY,
								LiteralId::Of("configuration"), &g_translationUnit, CONFIGURATION_SOURCE,
								EntityBase::FLAGS::HIDDEN);
	InitializationEntity::Construct(g_configurationInitialization, CONFIGURATION_SOURCE,
									&ConfigurationQueue::Register, &ConfigurationQueue::Free, &g_translationUnit);
	EntityUsage::ConstructByName(g_configurationUsage, ".configuration", &g_translationUnit,
								 &g_configurationDependency);
	// The core module's "register.cpp" unit names the configuration unit as well.
	EntityUsage::ConstructByName(g_registerUnitUsage, ".configuration", &g_coreRegisterUnit,
								 &g_configurationDependency);
	return 0;
}();

} // namespace

__attribute__((noinline)) UInt16 CaptureStackBackTrace(Int32 skip, const StackFrameBuffer& buffer)
{
	if (buffer.addresses == nullptr || buffer.capacity <= 0)
		return 0;
	// The capture count comes back as UInt16, so a capacity of 70000 is clamped to 65535.
	const UInt32 capacity = buffer.capacity > 0xffff ? 0xffff : static_cast<UInt32>(buffer.capacity);
	// The added frame skips this function's own frame, which noinline keeps on the stack; a
	// negative skip counts as zero. For example, skip 2 becomes 3 frames skipped.
	const UInt32 frames = skip < 0 ? 1 : static_cast<UInt32>(skip) + 1;
	const UInt16 captured = platform::CaptureStackBackTrace(frames, capacity, buffer.addresses);
	// The zero terminator is written only when a slot is left after the captured addresses.
	if (captured < capacity)
		buffer.addresses[captured] = nullptr;
	return captured;
}

} // namespace ostrid
