// The host's registry. Plug-in registrations: every record handed to GeRegisterPlugin is copied and kept by type
// and id, for the library that registered it. Registry entries: an id, a type and a data pointer (type 17: a host
// library's function table), added by the host or by a library. What a library added goes when it is unloaded.
#pragma once

#include "hld_generations.h"

#include <list>
#include <mutex>
#include <string>
#include <vector>

namespace standin::scene
{
struct Node;
}

namespace standin::registry
{

struct Registration
{
	int apiVersion = 0; // the floor the plug-in passed
	// The API version of the table its library was given: its generation lays out the record.
	int tableVersion = HLD_API_VERSION;
	int type = 0;
	int id = 0;
	std::string name;
	std::vector<unsigned char> record;
	int library = 0; // the loaded library that registered it
	// A scene hook's registration is a node with a data container of its own (plug-ins keep process-wide state
	// there); made when the plug-in is first looked up, freed with the registration.
	scene::Node* node = nullptr;
	// A custom data type's registration is also announced as a registry entry of type 27, whose data is this: the
	// type's id, then the kept record.
	struct DataType
	{
		int id = 0;
		int reserved = 0;
		const void* record = nullptr;
	} dataType;
};

// Whether records of this plug-in type start with a node part.
bool HasNodePart(int type);

// The generation whose layout a registration's record has.
const hld::generations::Generation& RecordGeneration(const Registration& registration);

std::vector<Registration> All();
// The registration of a plug-in id and type, or nothing.
const Registration* Find(int type, int id);
// Registrations and entries made while `library` is the current library go to it; 0 outside any library. The
// library was given the table of `apiVersion`; a registration through it is checked and read by its generation.
void SetCurrentLibrary(int library, int apiVersion = HLD_API_VERSION);
// Drops what a library registered and added (when it is unloaded).
void DropLibrary(int library);
// Tests: the host refuses the next registrations.
void RefuseRegistrations(bool refuse);
// Tests: the host refuses the registrations of this plug-in id, and accepts the others (0: refuses none).
void RefuseRegistrationsOf(int id);

struct Entry
{
	int id = 0;
	int type = 0;
	void* data = nullptr;
	int library = 0;
};

std::vector<Entry> Entries();
// Adds an entry of the host's own (it stays when libraries go); false when the registry already holds the id for the
// type. Entries a plug-in adds belong to its library.
bool AddEntry(int id, int type, void* data);
bool RemoveEntry(int id, int type);
// When `handle` is an entry the registry holds, sets `next` to the next entry of its type (or null) and answers
// true: registry entries are elements of the host's lists as well.
bool NextEntry(const void* handle, void** next);
// Tests: the host answers an entry as missing although it holds it (a host library that is not installed).
void AnswerMissing(int id, int type, bool missing);

// ---- for the registry's entries (services/registryentries.cpp): GeRegisterPlugin, FindPlugin, RegistryAdd, ... ----

// What the registry keeps, all under `mutex`. Lists, so that the handles the host gives out stay valid while other
// elements come and go.
struct Kept
{
	std::mutex mutex;
	std::list<Registration> registrations;
	std::list<Entry> entries;
	int currentLibrary = 0;
	int currentApiVersion = HLD_API_VERSION;
	bool refuse = false;
	int refusedId = 0;
};
Kept& State();
// Whether the registry answers an entry it holds (AnswerMissing); under the mutex.
bool Answers(const Entry& entry);
// Adds an entry of `library` (0: the host's own); false when the registry already holds the id for the type.
bool AddEntryOf(int library, int id, int type, void* data);
// A scene hook's registration node is the scene's: the registry's entries, which make them, install how the registry
// frees one when its library goes.
void SetNodeRelease(void (*freeNode)(scene::Node* node));

} // namespace standin::registry
