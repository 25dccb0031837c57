/*
 * Records the configuration variables that loaded libraries register, grouped by each library's
 * load address as dladdr reports it. The host can then list a library's entries or set a variable
 * by name. ConfigurationRegister stores each entry with its default as text, and for text kinds it
 * puts a fresh host string into the variable. The setters find the variable through TargetOf and
 * write it directly. One mutex in the registry guards the list, and ForgetLibrary drops a
 * library's entries.
 */
#include "configuration.h"

#include "datatypes.h"
#include "dispatch.h"
#include "ostrid/refcount.h"
#include "values.h"

#include <dlfcn.h>

#include <cinttypes>
#include <cstdio>
#include <mutex>

namespace standin::configuration
{

using namespace ostrid;

namespace
{

// Entries of one library, in registration order. base is null for addresses dladdr cannot place,
// and all such entries share one group.
struct LibraryEntries
{
	const void* base;
	std::vector<Entry> entries;
};

struct Registry
{
	std::mutex mutex;
	std::vector<LibraryEntries> libraries;

	// Callers hold the mutex.
	LibraryEntries* Find(const void* base)
	{
		for (LibraryEntries& library : libraries)
			if (library.base == base)
				return &library;
		return nullptr;
	}
};

Registry& registry()
{
	// Allocated and never deleted, so it stays usable during static destruction.
	static Registry* r = new Registry;
	return *r;
}

// The library an address lies in: its load address, and its file.
const void* LibraryBase(const void* address, std::string* file = nullptr)
{
	Dl_info info{};
	// Null when the address is null or in no loaded object. file is left unchanged when dladdr
	// gives no name.
	if (address == nullptr || dladdr(address, &info) == 0)
		return nullptr;
	if (file != nullptr && info.dli_fname != nullptr)
		*file = info.dli_fname;
	return info.dli_fbase;
}

std::string Text(const Char* text)
{
	return text != nullptr ? text : "";
}

bool IsText(Int32 kind)
{
	return kind == static_cast<Int32>(CONFIGURATION_KIND::STRING)
		   || kind == static_cast<Int32>(CONFIGURATION_KIND::OPTION);
}

// The variable's current value, as text.
std::string ValueText(const ConfigInit& record)
{
	char text[64];
	switch (static_cast<CONFIGURATION_KIND>(record.kind))
	{
		case CONFIGURATION_KIND::BOOL: return *static_cast<const Bool*>(record.target) ? "true" : "false";
		case CONFIGURATION_KIND::INT:
			std::snprintf(text, sizeof(text), "%" PRId64, *static_cast<const Int*>(record.target));
			return text;
		case CONFIGURATION_KIND::FLOAT:
			std::snprintf(text, sizeof(text), "%g", *static_cast<const Float64*>(record.target));
			return text;
		// STRING and OPTION variables both hold a host string pointer.
		default: return TextOf(*static_cast<StringObject* const*>(record.target));
	}
}

// Replaces the host string in a String variable, releasing the one it held through the host's own entry.
void PutString(void* target, const std::string& value)
{
	auto* slot = static_cast<StringObject**>(target);
	StringObject* old = *slot;
	*slot = MakeString(value);
	if (old != nullptr && DropReference(old))
	{
		auto free = reinterpret_cast<hostif::String::Free_Caller::Function>(
			HostInterfaces().at(hostif::String::ID).functions.at(hostif::String::SLOT_Free));
		free(old);
	}
}

bool IsKind(Int32 kind)
{
	return kind >= static_cast<Int32>(CONFIGURATION_KIND::BOOL)
		   && kind <= static_cast<Int32>(CONFIGURATION_KIND::OPTION);
}

// A record without a name, a variable or a known kind is refused.
ErrorWord ConfigurationRegister(const ConfigInit& record)
{
	// Kinds outside the BOOL..OPTION range are refused.
	if (record.name == nullptr || record.name[0] == 0 || record.target == nullptr || !IsKind(record.kind))
		return datatypes::CurrentError("net.ostrid.interface.illegalargumenterror");
	Entry entry;
	// The record lives in the registering library, so its address groups the entry with that
	// library.
	const void* base = LibraryBase(&record, &entry.library);
	entry.record = record;
	entry.name = Text(record.name);
	entry.help = Text(record.help);
	// A text default is written into the variable. For the other kinds, the variable's current
	// value becomes the default.
	if (IsText(record.kind))
	{
		entry.defaultText = Text(record.second.text);
		PutString(record.target, entry.defaultText);
	}
	else
	{
		entry.defaultText = ValueText(record);
	}

	Registry& r = registry();
	std::lock_guard lock(r.mutex);
	LibraryEntries* library = r.Find(base);
	if (library == nullptr)
		library = &r.libraries.emplace_back(LibraryEntries{base, {}});
	// Registering a name again in the same library replaces its entry in place.
	for (Entry& known : library->entries)
		if (known.name == entry.name)
		{
			known = std::move(entry);
			return nullptr;
		}
	library->entries.push_back(std::move(entry));
	return nullptr;
}

// The variable of a library's entry of that name and kind, or null.
void* TargetOf(const void* address, const std::string& name, CONFIGURATION_KIND kind)
{
	const void* base = LibraryBase(address);
	Registry& r = registry();
	std::lock_guard lock(r.mutex);
	LibraryEntries* library = r.Find(base);
	if (library == nullptr)
		return nullptr;
	for (const Entry& entry : library->entries)
		if (entry.name == name)
		{
			// STRING and OPTION stand in for each other, so SetString reaches an OPTION variable.
			// Any other mismatch gives null: SetInt on a BOOL entry returns false.
			const bool textual = IsText(static_cast<Int32>(kind));
			if (entry.record.kind == static_cast<Int32>(kind) || (textual && IsText(entry.record.kind)))
				return entry.record.target;
			return nullptr;
		}
	return nullptr;
}

} // namespace

std::vector<Entry> EntriesOf(const void* address)
{
	const void* base = LibraryBase(address);
	Registry& r = registry();
	std::lock_guard lock(r.mutex);
	LibraryEntries* library = r.Find(base);
	// A copy taken under the lock. It is empty for an unknown library.
	return library != nullptr ? library->entries : std::vector<Entry>{};
}

const char* KindName(Int32 kind)
{
	switch (static_cast<CONFIGURATION_KIND>(kind))
	{
		case CONFIGURATION_KIND::BOOL: return "bool";
		case CONFIGURATION_KIND::INT: return "int";
		case CONFIGURATION_KIND::FLOAT: return "float";
		case CONFIGURATION_KIND::STRING: return "string";
		case CONFIGURATION_KIND::OPTION: return "option";
	}
	// Values outside the enumeration give "?".
	return "?";
}

bool SetBool(const void* library, const std::string& name, bool value)
{
	void* target = TargetOf(library, name, CONFIGURATION_KIND::BOOL);
	// The variable is written outside the registry's lock. The result is false when the library
	// has no entry of that name and kind.
	if (target != nullptr)
		*static_cast<Bool*>(target) = value;
	return target != nullptr;
}

bool SetInt(const void* library, const std::string& name, Int value)
{
	void* target = TargetOf(library, name, CONFIGURATION_KIND::INT);
	if (target != nullptr)
		*static_cast<Int*>(target) = value;
	return target != nullptr;
}

bool SetFloat(const void* library, const std::string& name, Float64 value)
{
	void* target = TargetOf(library, name, CONFIGURATION_KIND::FLOAT);
	if (target != nullptr)
		*static_cast<Float64*>(target) = value;
	return target != nullptr;
}

bool SetString(const void* library, const std::string& name, const std::string& value)
{
	void* target = TargetOf(library, name, CONFIGURATION_KIND::STRING);
	if (target != nullptr)
		PutString(target, value);
	return target != nullptr;
}

void ForgetLibrary(const void* address)
{
	const void* base = LibraryBase(address);
	if (base == nullptr)
		return;
	Registry& r = registry();
	std::lock_guard lock(r.mutex);
	// The strings the variables hold are not released here.
	std::erase_if(r.libraries, [base](const LibraryEntries& library) { return library.base == base; });
}

} // namespace standin::configuration

namespace standin
{

void RegisterConfigurationMethods()
{
	using namespace configuration;
	STANDIN_IMPLEMENT(System, ConfigurationRegister, ConfigurationRegister);
}

} // namespace standin
