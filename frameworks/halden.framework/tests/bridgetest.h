// Fixtures for tests of the host bridge: the program's own records bound by the stand-in host, whose HLDOS table the
// bridge's wrappers reach through t_HLDOS.
#pragma once

#include "files.h"
#include "hostconsole.h"
#include "hld_pmain.h"
#include "hostui.h"
#include "hoststrings.h"
#include "hosttest.h"
#include "registry.h"
#include "tables.h"
#include "threads.h"

#include <filesystem>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace bridgetest
{

class BridgeTest : public standin::testing::BoundTest
{
protected:
	// What the test registers and adds to the host registry goes to a library of its own, dropped at the end, as
	// the host drops a library's registrations when it unloads it.
	static constexpr int TEST_LIBRARY = 1 << 30;

	standin::HostTable _host{23000};

	void SetUp() override
	{
		BoundTest::SetUp();
		standin::registry::SetCurrentLibrary(TEST_LIBRARY);
		hld::InitOS(_host.Get());
	}

	void TearDown() override
	{
		hld::t_HLDOS = nullptr;
		standin::jobs::Reset();
		standin::registry::SetCurrentLibrary(0);
		standin::registry::DropLibrary(TEST_LIBRARY);
		standin::ClearCurrentErrors();
		BoundTest::TearDown();
	}
};

// The text of a framework String.
inline std::string Text(const ostrid::String& text)
{
	return standin::TextOf(text.Object());
}

// Console lines reporting "Stop" at a line of a source file of the bridge, named bare ("hld_gui.cpp").
inline int StopsAt(const std::string& file, int line)
{
	const std::string location = file + "(" + std::to_string(line) + ")";
	int count = 0;
	for (const std::string& text : standin::console::Lines())
		if (text.find("CRITICAL: Stop") != std::string::npos && text.find(location) != std::string::npos)
			++count;
	return count;
}

// A directory of its own for one test, removed with everything in it.
class ScratchDirectory
{
public:
	ScratchDirectory()
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "hldtest-XXXXXX").string();
		if (mkdtemp(pattern.data()) != nullptr)
			_path = pattern;
	}
	~ScratchDirectory()
	{
		std::error_code error;
		if (!_path.empty())
			std::filesystem::remove_all(_path, error);
	}
	ScratchDirectory(const ScratchDirectory&) = delete;
	ScratchDirectory& operator=(const ScratchDirectory&) = delete;

	const std::string& Path() const { return _path; }
	std::string operator/(const std::string& name) const { return _path + "/" + name; }

private:
	std::string _path;
};

// A copy of a host table with chosen entries answered by the test: for host answers the stand-in does not give.
class PatchedTable
{
public:
	explicit PatchedTable(const hld::HLDOS& base) : _table(base) {}
	PatchedTable(const PatchedTable&) = delete;
	PatchedTable& operator=(const PatchedTable&) = delete;

	void Replace(hld::SubTable hld::HLDOS::*table, ostrid::Int highest, ostrid::Int entry, void* function)
	{
		std::vector<void*>& copy = _copies[reinterpret_cast<const char*>(&(_table.*table))
										   - reinterpret_cast<const char*>(&_table)];
		if (copy.empty())
			copy.assign(_table.*table, _table.*table + highest + 1);
		copy.at(static_cast<size_t>(entry)) = function;
		_table.*table = copy.data();
	}

	hld::HLDOS* Get() { return &_table; }

private:
	hld::HLDOS _table;
	std::map<std::ptrdiff_t, std::vector<void*>> _copies;
};

} // namespace bridgetest

// Answers entry Ident of sub-table Table with `function`, whose type must be exactly the table's signature.
#define PATCH_ENTRY(patched, Table, Ident, function)                                                                 \
	do                                                                                                               \
	{                                                                                                                \
		static_assert(std::is_same_v<decltype(function), ::hld::Table::Ident##_Entry::Function>,                      \
					  "signature of " #Table "::" #Ident);                                                           \
		(patched).Replace(&::hld::HLDOS::Table, ::hld::Table::HIGHEST_ENTRY, ::hld::Table::ENTRY_##Ident,            \
						  reinterpret_cast<void*>(function));                                                        \
	} while (false)
