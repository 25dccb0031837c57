// A host table of a test's own for the bridge-only builds, serving only the classic entries: registration (general
// 45), the classic allocation, String and Filename, and the registry's library entries (general 56 and 60) for the
// library tables a test installs, among them a description library that only registers. It records every block,
// string object and path record it made, every registration with a copy of its record and every description
// registered, and can answer one allocation with null. Whatever else the code
// under test called would reach a null entry.
#pragma once

#include "hld_general.h"
#include "hldlibraries.h"
#include "hldos.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace classichost
{

using ostrid::Char;
using ostrid::Int;
using ostrid::Int32;

struct Registration
{
	Int32 floor, type, id, size;
	std::string name;
	std::vector<unsigned char> record;
};

struct DescriptionRegistration
{
	Int32 id;
	std::string name;
	void* resource;
};

struct Host
{
	std::map<void*, Int> blocks;			  // live blocks and their sizes
	std::map<const void*, std::string> text;  // live string objects, by the String that holds one
	std::map<const void*, std::string> files; // live path records, by address
	std::vector<std::string> calls;
	std::vector<Registration> registrations;
	int allocations = 0;
	ostrid::Bool accept = true; // what registration answers
	int failAt = 0;				// the allocation that answers null, counted from 1; 0: none
	std::map<Int32, hld::HLDLibrary*> libraries; // library tables the registry finds, by id
	std::vector<DescriptionRegistration> descriptions;
	ostrid::Bool describes = true; // what description registration answers
};
inline Host g_host;

inline void* AllocClear(Int size, const Char* file, Int32 line)
{
	if (++g_host.allocations == g_host.failAt)
		return nullptr;
	void* block = ::operator new(static_cast<std::size_t>(size));
	std::memset(block, 0, static_cast<std::size_t>(size));
	g_host.blocks[block] = size;
	g_host.calls.push_back("AllocClear " + std::to_string(size) + " " + file + " " + std::to_string(line));
	return block;
}

inline void Free(void* block)
{
	if (block == nullptr)
		return;
	ASSERT_EQ(g_host.blocks.erase(block), 1u) << "a block the host did not make";
	::operator delete(block);
	g_host.calls.push_back("Free");
}

inline void StringConstruct(ostrid::String* string)
{
	g_host.text[string] = "";
}

inline void StringDestruct(ostrid::String* string)
{
	EXPECT_EQ(g_host.text.erase(string), 1u) << "a String the host did not construct";
}

inline void StringCopyTo(const ostrid::String* source, ostrid::String* destination)
{
	g_host.text.at(destination) = g_host.text.at(source);
}

inline void StringSetCString(ostrid::String* string, const Char* text, Int32)
{
	g_host.text.at(string) = text;
}

inline Int32 StringGetCStringLength(const ostrid::String* string, Int32)
{
	return static_cast<Int32>(g_host.text.at(string).size());
}

inline Int32 StringCompare(const ostrid::String* first, const ostrid::String* second)
{
	return g_host.text.at(first).compare(g_host.text.at(second));
}

inline void FilenameConstruct(Filename* filename)
{
	g_host.files[filename] = "";
	g_host.calls.push_back("Filename Construct");
}

inline void FilenameDestruct(Filename* filename)
{
	EXPECT_EQ(g_host.files.erase(filename), 1u);
	g_host.calls.push_back("Filename Destruct");
}

inline void FilenameCopyTo(const Filename* source, Filename* destination)
{
	g_host.files.at(destination) = *reinterpret_cast<const std::string*>(source);
	g_host.calls.push_back("Filename CopyTo");
}

inline ostrid::Bool RegisterPlugin(Int32 floor, Int32 type, Int32 id, const ostrid::String* name, void* record,
								   Int32 size)
{
	const auto* bytes = static_cast<const unsigned char*>(record);
	g_host.registrations.push_back({floor, type, id, size, g_host.text.at(name), {bytes, bytes + size}});
	return g_host.accept;
}

// A registry entry is the address of the library's slot in the map: stable while the library stays installed.
inline Registry* RegistryFind(Int32 id, Int32 type)
{
	const auto found = g_host.libraries.find(id);
	if (type != REGISTRYTYPE_LIBRARY || found == g_host.libraries.end())
		return nullptr;
	return reinterpret_cast<Registry*>(&found->second);
}

inline ostrid::Bool RegistryRead(const Registry* entry, Int32* id, Int32* type, void** data)
{
	for (auto& [libraryId, table] : g_host.libraries)
		if (reinterpret_cast<const Registry*>(&table) == entry)
		{
			*id = libraryId;
			*type = REGISTRYTYPE_LIBRARY;
			*data = table;
			return true;
		}
	return false;
}

inline ostrid::Bool RecordDescription(Int32 id, const ostrid::String* resourceName, void* resource)
{
	g_host.descriptions.push_back({id, g_host.text.at(resourceName), resource});
	return g_host.describes;
}

// The description library as far as registration goes (its entry at 8); a test installs it in g_host.libraries.
struct DescriptionLibraryTable
{
	hld::HLDLibrary header{0, 16};
	void* registerEntry = reinterpret_cast<void*>(&RecordDescription);
};
inline DescriptionLibraryTable g_descriptionTable;

struct Table
{
	std::array<void*, 61> general{};
	std::array<void*, 17> strings{};
	std::array<void*, 20> filenames{};
	hld::HLDOS hldos{};

	explicit Table(Int32 version)
	{
		general[45] = reinterpret_cast<void*>(&RegisterPlugin);
		general[48] = reinterpret_cast<void*>(&AllocClear);
		general[50] = reinterpret_cast<void*>(&Free);
		general[56] = reinterpret_cast<void*>(&RegistryFind);
		general[60] = reinterpret_cast<void*>(&RegistryRead);
		strings[1] = reinterpret_cast<void*>(&StringConstruct);
		strings[2] = reinterpret_cast<void*>(&StringDestruct);
		strings[3] = reinterpret_cast<void*>(&StringCopyTo);
		strings[4] = reinterpret_cast<void*>(&StringSetCString);
		strings[14] = reinterpret_cast<void*>(&StringGetCStringLength);
		strings[16] = reinterpret_cast<void*>(&StringCompare);
		filenames[17] = reinterpret_cast<void*>(&FilenameConstruct);
		filenames[18] = reinterpret_cast<void*>(&FilenameDestruct);
		filenames[19] = reinterpret_cast<void*>(&FilenameCopyTo);
		hldos.version = version;
		hldos.GeneralFunctions = general.data();
		hldos.StringFunctions = strings.data();
		hldos.FilenameFunctions = filenames.data();
	}
};

template <typename T>
T WordAt(const std::vector<unsigned char>& record, Int offset)
{
	T word{};
	std::memcpy(&word, record.data() + offset, sizeof word);
	return word;
}

} // namespace classichost
