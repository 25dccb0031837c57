// Loading a plug-in library as the host does: dlopen, bind its records, hand over HLDOS and the plug-in path with
// the hld_main messages, and after unloading check that every block the library took is back.
#pragma once

#include "binding.h"
#include "memory.h"
#include "tables.h"

#include <memory>
#include <string>
#include <vector>

struct FilenameObject;

namespace standin
{

struct LoadOptions
{
	int apiVersion = 23000;
	BindOptions bind;
	// Pass no plug-in path with message 1.
	bool withoutPath = false;
};

struct MessageAnswer
{
	int message = 0;
	long long p1 = 0;
	int answer = 0;
};

struct LeakReport
{
	memory::Counts before;
	memory::Counts after;
	std::vector<std::string> blocks; // the first blocks still live, when any

	bool Clean() const { return after.blocks == before.blocks && after.bytes == before.bytes; }
};

using HldMain = int (*)(int message, void* p1, void* p2, void* p3);

// The names a library file defines in its dynamic symbol table, sorted: what the host can look up in it. Empty, with
// the reason, for a file that is not a 64-bit ELF shared object or cannot be read.
std::vector<std::string> ExportedNames(const std::string& path, std::string* error);

class Library
{
public:
	// Loads and binds; null with the reason when the library cannot be loaded or bound. A path without a slash names a
	// file in the working directory (./NAME), never one on the system's library path. A refused library is unloaded
	// before Open returns, and the reason says so when it left blocks behind.
	static std::unique_ptr<Library> Open(const std::string& path, const LoadOptions& options, std::string* error);
	~Library();

	// One hld_main message, recorded with its answer.
	int Send(int message, void* p1 = nullptr, void* p2 = nullptr, void* p3 = nullptr);
	// Message 1 with the table and the plug-in path.
	int Initialise();
	// Message 1, then message 6 with id 1, then message 2: what a host sends to start a plug-in. False, with the
	// reason, when the plug-in refuses; after a refused message 1 nothing further is sent.
	bool Start(std::string* error);
	// Message 3 as many times as message 1 was sent and answered.
	void End();
	// Ends when still started, unloads, and answers the leak check.
	LeakReport Unload();

	// The record the module chain hangs from, and the name it is exported under; null and empty for a library
	// without a module chain.
	ostrid::OstridBinary* Binary() const { return _binary; }
	const std::string& ChainExport() const { return _chainExport; }
	const Binding& GetBinding() const { return _binding; }
	const std::vector<MessageAnswer>& Answers() const { return _answers; }
	const std::string& Path() const { return _path; }
	HostTable& Table() { return _table; }
	int Id() const { return _id; }

private:
	Library(const std::string& path, int apiVersion);

	std::string _path;
	int _id = 0;
	void* _handle = nullptr;
	HldMain _main = nullptr;
	ostrid::OstridBinary* _binary = nullptr;
	std::string _chainExport;
	HostTable _table;
	Binding _binding;
	FilenameObject* _pathValue = nullptr;
	bool _withoutPath = false;
	int _pendingEnds = 0;
	bool _refused = false;
	memory::Counts _baseline;
	std::vector<MessageAnswer> _answers;
};

} // namespace standin
