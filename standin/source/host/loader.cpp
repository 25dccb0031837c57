#include "loader.h"

#include "hld_ids.h"
#include "jobs.h"
#include "readfiles.h"
#include "registry.h"
#include "trace.h"
#include "values.h"

#include <dlfcn.h>
#include <elf.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace standin
{

namespace
{
std::atomic<int> g_nextLibrary{1};
}

Library::Library(const std::string& path, int apiVersion) : _path(path), _id(g_nextLibrary++), _table(apiVersion)
{
}

namespace
{

// dlopen searches the system's library path for a name without a slash; the host loads plug-ins only by path, so such
// a name is one in the working directory.
std::string ExplicitPath(const std::string& path)
{
	return path.find('/') == std::string::npos ? "./" + path : path;
}

} // namespace

std::vector<std::string> ExportedNames(const std::string& path, std::string* error)
{
	// Only the header, the section table and the dynamic symbols with their strings are read: a library built with
	// debug information is tens of megabytes, almost none of it needed here.
	std::int64_t size = 0;
	std::string refusal;
	const int descriptor = readfiles::Open(path, readfiles::LIBRARY, &size, &refusal);
	if (descriptor < 0)
	{
		*error = refusal;
		return {};
	}
	struct Closer
	{
		int descriptor;
		~Closer() { ::close(descriptor); }
	} closer{descriptor};
	const Elf64_Xword fileSize = Elf64_Xword(size);
	auto fail = [&](const std::string& reason) {
		*error = path + ": " + reason;
		return std::vector<std::string>();
	};
	// Every record read is checked to lie inside the file, so a truncated or foreign file is refused, not overrun.
	auto inside = [&](Elf64_Off offset, Elf64_Xword bytes) { return offset <= fileSize && bytes <= fileSize - offset; };
	auto read = [&](Elf64_Off offset, Elf64_Xword bytes, std::string* into) {
		into->resize(bytes);
		return readfiles::ReadAt(descriptor, std::int64_t(offset), into->data(), std::int64_t(bytes));
	};
	std::string headerBytes;
	Elf64_Ehdr header;
	if (!inside(0, sizeof(header)) || !read(0, sizeof(header), &headerBytes))
		return fail("not an ELF file");
	std::memcpy(&header, headerBytes.data(), sizeof(header));
	std::string sectionTable;
	if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64
		|| header.e_shentsize != sizeof(Elf64_Shdr)
		|| !inside(header.e_shoff, Elf64_Xword(header.e_shnum) * sizeof(Elf64_Shdr))
		|| !read(header.e_shoff, Elf64_Xword(header.e_shnum) * sizeof(Elf64_Shdr), &sectionTable))
		return fail("not a 64-bit ELF file");
	auto section = [&](size_t index) {
		Elf64_Shdr entry;
		std::memcpy(&entry, sectionTable.data() + index * sizeof(Elf64_Shdr), sizeof(entry));
		return entry;
	};
	std::vector<std::string> names;
	for (size_t i = 0; i < header.e_shnum; ++i)
	{
		const Elf64_Shdr symbols = section(i);
		if (symbols.sh_type != SHT_DYNSYM)
			continue;
		std::string symbolBytes;
		if (symbols.sh_link >= header.e_shnum || symbols.sh_entsize != sizeof(Elf64_Sym)
			|| !inside(symbols.sh_offset, symbols.sh_size) || !read(symbols.sh_offset, symbols.sh_size, &symbolBytes))
			return fail("malformed dynamic symbol table");
		const Elf64_Shdr strings = section(symbols.sh_link);
		std::string stringBytes;
		if (!inside(strings.sh_offset, strings.sh_size) || !read(strings.sh_offset, strings.sh_size, &stringBytes))
			return fail("malformed dynamic string table");
		for (Elf64_Xword at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size; at += sizeof(Elf64_Sym))
		{
			Elf64_Sym symbol;
			std::memcpy(&symbol, symbolBytes.data() + at, sizeof(symbol));
			const unsigned binding = ELF64_ST_BIND(symbol.st_info);
			if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)
				|| symbol.st_name >= strings.sh_size)
				continue;
			const char* name = stringBytes.data() + symbol.st_name;
			names.emplace_back(name, strnlen(name, strings.sh_size - symbol.st_name));
		}
	}
	std::ranges::sort(names);
	return names;
}

std::unique_ptr<Library> Library::Open(const std::string& path, const LoadOptions& options, std::string* error)
{
	// The host's shared tables and objects are made before the baseline, so that only the library's blocks count.
	HostInterfaces();
	HostUnresolvedError();
	std::unique_ptr<Library> library(new Library(ExplicitPath(path), options.apiVersion));
	library->_withoutPath = options.withoutPath;
	library->_baseline = memory::Live();
	const std::string& loaded = library->_path;
	// A refused library is unloaded here and its path freed with it; what it took is checked as after any unload.
	auto refuse = [&](const std::string& reason) -> std::unique_ptr<Library> {
		LeakReport report;
		report.before = library->_baseline;
		library.reset();
		report.after = memory::Live();
		*error = reason;
		if (!report.Clean())
			*error += "; " + std::to_string(report.after.blocks - report.before.blocks) + " blocks of it leaked";
		return nullptr;
	};

	if (!options.withoutPath)
	{
		library->_pathValue = MakeFilenameObject(loaded);
		if (library->_pathValue == nullptr)
			return refuse(loaded + ": out of memory for its plug-in path");
	}
	// dlopen opens the file as it is named and waits there for a FIFO's writer: what is not a regular file is refused
	// first. A missing name is left to dlopen, which says so.
	std::int64_t size = 0;
	std::string unreadable;
	bool missing = false;
	const int descriptor = readfiles::Open(loaded, readfiles::LIBRARY, &size, &unreadable, &missing);
	if (descriptor >= 0)
		::close(descriptor);
	else if (!missing)
		return refuse(unreadable);
	trace::Log("host: dlopen %s", loaded.c_str());
	library->_handle = dlopen(loaded.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (library->_handle == nullptr)
	{
		const char* reason = dlerror();
		return refuse("cannot load " + loaded + ": " + (reason != nullptr ? reason : "unknown reason"));
	}
	library->_main = reinterpret_cast<HldMain>(dlsym(library->_handle, "hld_main"));
	if (library->_main == nullptr)
		return refuse(loaded + " exports no hld_main");
	// The module chain hangs from the export of the library's generation. A library without one (a bridge-only
	// build) has nothing to bind and is loaded unbound, and served as a library without the core.
	for (const char* name : ChainExportNames())
	{
		auto* found = static_cast<ostrid::OstridBinary*>(dlsym(library->_handle, name));
		if (found == nullptr)
			continue;
		if (library->_binary != nullptr)
			return refuse(loaded + ": cannot bind: it exports both " + library->_chainExport + " and " + name);
		library->_binary = found;
		library->_chainExport = name;
	}
	if (library->_binary == nullptr)
	{
		library->_table.ServeLibraryWithoutCore();
		return library;
	}
	std::string reason = ChainExportRefusal(library->_chainExport.c_str(), library->_binary->abi);
	if (!reason.empty() || !library->_binding.Bind(library->_binary, options.bind, &reason))
		return refuse(loaded + ": cannot bind: " + reason);
	return library;
}

Library::~Library()
{
	if (_handle != nullptr)
		Unload();
	// A library that could not be loaded still holds its path.
	FreeFilenameObject(_pathValue);
}

int Library::Send(int message, void* p1, void* p2, void* p3)
{
	registry::SetCurrentLibrary(_id, _table.ApiVersion());
	const int answer = _main(message, p1, p2, p3);
	registry::SetCurrentLibrary(0);
	trace::Log("host -> plug-in hld_main(%d, %p) = %d", message, p1, answer);
	_answers.push_back(MessageAnswer{message, reinterpret_cast<long long>(p1), answer});
	// The host ends a library as many times as it initialised it, and sends nothing further after a refusal.
	if (message == HLDMAIN_INITSYS && answer == -3)
		_refused = true;
	else if (message == HLDMAIN_INITSYS)
		++_pendingEnds;
	else if (message == HLDMAIN_END && _pendingEnds > 0)
		--_pendingEnds;
	return answer;
}

int Library::Initialise()
{
	void* pathArgument = _withoutPath ? nullptr : static_cast<void*>(&_pathValue);
	return Send(HLDMAIN_INITSYS, _table.Get(), nullptr, pathArgument);
}

bool Library::Start(std::string* error)
{
	const int initialised = Initialise();
	if (initialised != 1)
	{
		*error = "message 1 answered " + std::to_string(initialised) + ": the library refuses host API "
				 + std::to_string(_table.ApiVersion()) + (_withoutPath ? " without a plug-in path" : "");
		return false;
	}
	Send(HLDMAIN_MESSAGE, reinterpret_cast<void*>(PLUGINMESSAGE_INITRESOURCE));
	const int started = Send(HLDMAIN_START);
	if (started != 1)
	{
		*error = "message 2 answered " + std::to_string(started) + ": the plug-in did not start";
		return false;
	}
	return true;
}

void Library::End()
{
	if (_refused)
		return;
	while (_pendingEnds > 0)
		Send(HLDMAIN_END);
}

LeakReport Library::Unload()
{
	End();
	if (_main != nullptr)
		jobs::DropJobsOf(reinterpret_cast<const void*>(_main));
	_binding.PrepareUnload();
	registry::DropLibrary(_id);
	if (_handle != nullptr)
	{
		// Still bound: the library's static destructors release what they hold through the host.
		trace::Log("host: dlclose %s", _path.c_str());
		dlclose(_handle);
		_handle = nullptr;
	}
	_binding.Forget();
	FreeFilenameObject(_pathValue);
	_pathValue = nullptr;

	LeakReport report;
	report.before = _baseline;
	report.after = memory::Live();
	if (!report.Clean())
		report.blocks = memory::DescribeLiveBlocks(20);
	return report;
}

} // namespace standin
