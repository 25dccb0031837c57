// The host's description library. It keeps description ids as a 16-byte record: a pointer to a block of levels on the
// host heap (null for an id without levels), then the number of levels. An id holds at most DESCID_MAX_DEPTH levels;
// a level pushed beyond that is dropped. A description is a list of elements, each an id, its settings (a container)
// and its group; a node type's description exists once a plug-in registered a resource for it.
//
// The resource files are the resources' to read (a service, above the values): they install how
// (SetDescriptionResources) when they register their entries, before any library starts.
#pragma once

#include "containers.h"
#include "hldlibraries.h"

#include <map>
#include <string>
#include <vector>

namespace standin::libraries
{

using ostrid::Int32;

struct Level
{
	Int32 id;
	Int32 dtype;
	Int32 creator;
};
static_assert(sizeof(Level) == 12);

// The levels of a description id.
std::vector<Level> LevelsOf(const DescID* id);
// A description's elements, by the first-level id of each, in the order they were set.
std::vector<Int32> ElementIdsOf(const Description* description);
// Tests: copies the settings of a description's element of first-level id `id` into `settings` and puts the
// first-level id of its group in `group`; false when the description has no such element.
bool CopyElement(const Description* description, Int32 id, BaseContainer* settings, Int32* group);
// A new empty description, as the host hands a node to fill in; null when memory is short. FreeDescription frees it
// (null does nothing).
Description* NewDescription();
void FreeDescription(Description* description);
// Adds (or replaces) a description's element of first-level id `id` and data type `dtype`, with no settings and no
// group, as a host library adds its own parameters to an object's description; false when memory is short.
bool AddElement(Description* description, Int32 id, Int32 dtype);
// Registered description resources by plug-in id.
std::string RegisteredDescription(Int32 pluginId);
// The container value type that the description resource registered for `nodeType` declares for parameter `id`
// (resources::ReadDescriptionKinds); VALUE_NONE when it declares none. A resource file that cannot be read declares
// nothing and is reported as unreadable.
Int32 DeclaredType(Int32 nodeType, Int32 id);
// Tests: the one element a description asks for (empty: every element).
void SetSingleDescID(Description* description, const std::vector<Level>& levels);

// A description id the host makes itself to hand to a plug-in, in the library's record; its levels go with it.
class HostDescID
{
public:
	// Null() is true when memory was short.
	explicit HostDescID(const std::vector<Level>& levels);
	~HostDescID();
	HostDescID(const HostDescID&) = delete;
	HostDescID& operator=(const HostDescID&) = delete;

	const DescID* Get() const { return reinterpret_cast<const DescID*>(_record); }
	bool Null() const { return _null; }

private:
	alignas(8) unsigned char _record[hld::DESCID_RECORD_SIZE] = {};
	bool _null = false;
};

} // namespace standin::libraries

namespace standin
{

struct DescriptionResources
{
	// The resource directory the host read last: a plug-in registers its descriptions right after the host has read
	// its resources.
	std::string (*lastDirectory)();
	// The parameter kinds the description resource `name` in `directory` declares; false, with the reason, when the
	// file cannot be read.
	bool (*readKinds)(const std::string& directory, const std::string& name, std::map<int, int>* kinds,
					  std::string* error);
	// Keeps the message of a resource file that cannot be read.
	void (*reportUnreadable)(const std::string& message);
};
// `resources` stays the host's for the life of the process.
void SetDescriptionResources(const DescriptionResources* resources);

// Registers the description library's entries.
void RegisterDescriptionEntries();

} // namespace standin
