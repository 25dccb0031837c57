// hldhost: the stand-in host on the command line.
//
//   hldhost info [--api N] [--trace] LIB...
//     Loads each library, prints its module chain, its configuration entries, every hld_main answer, the
//     registrations it made and the leak check after unloading. Exits non-zero with the reason when a library
//     cannot be loaded, bound or started.

#include "configuration.h"
#include "hostconsole.h"
#include "loader.h"
#include "registry.h"
#include "trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace standin;

int Usage()
{
	std::fprintf(stderr, "usage: hldhost info [--api N] [--trace] LIB...\n");
	return 2;
}

std::string FlagsText(unsigned flags)
{
	char text[32];
	std::snprintf(text, sizeof(text), "0x%x", flags);
	return text;
}

void PrintChain(const Library& library)
{
	const ostrid::OstridBinary* binary = library.Binary();
	std::printf("  framework ABI %llu\n", static_cast<unsigned long long>(binary->abi));
	std::printf("  module chain:\n");
	for (const ModuleSummary& module : library.GetBinding().Modules())
	{
		std::printf("    %s (flags %s)\n", module.id.c_str(), FlagsText(module.flags).c_str());
		if (module.dependencies.empty())
			std::printf("      dependencies: none\n");
		else
		{
			std::printf("      dependencies:");
			for (const std::string& dependency : module.dependencies)
				std::printf(" %s", dependency.c_str());
			std::printf("\n");
		}
		std::printf("      units:");
		for (const std::string& unit : module.units)
			std::printf(" %s", unit.c_str());
		std::printf("\n");
	}
	const Binding& binding = library.GetBinding();
	std::printf("  bound: %d interfaces, %d virtual interfaces, %d declarations\n", binding.BoundInterfaces(),
				binding.BoundVirtualInterfaces(), binding.BoundDeclarations());
	for (const std::string& line : binding.Unresolved())
		std::printf("  unresolved: %s\n", line.c_str());
}

// The configuration entries the library handed over when the host bound it.
void PrintConfiguration(const Library& library)
{
	const std::vector<configuration::Entry> entries = configuration::EntriesOf(library.Binary());
	std::printf("  configuration:%s\n", entries.empty() ? " none" : "");
	for (const configuration::Entry& entry : entries)
		std::printf("    %s %s (default %s): %s\n", entry.name.c_str(), configuration::KindName(entry.record.kind),
					entry.defaultText.c_str(), entry.help.c_str());
}

const char* MessageName(int message)
{
	switch (message)
	{
		case 1: return "HLDMAIN_INITSYS";
		case 2: return "HLDMAIN_START";
		case 3: return "HLDMAIN_END";
		case 4: return "HLDMAIN_QUERYVERSION";
		case 6: return "HLDMAIN_MESSAGE";
		default: return "?";
	}
}

bool Info(const std::string& path, const LoadOptions& options)
{
	std::printf("%s\n", path.c_str());
	std::string error;
	std::unique_ptr<Library> library = Library::Open(path, options, &error);
	if (library == nullptr)
	{
		std::printf("  refused: %s\n", error.c_str());
		std::fprintf(stderr, "hldhost: %s\n", error.c_str());
		return false;
	}
	PrintChain(*library);
	PrintConfiguration(*library);

	const bool started = library->Start(&error);
	if (started)
		library->Send(4);
	const std::vector<registry::Registration> registrations = registry::All();
	library->End();

	std::printf("  hld_main:\n");
	for (const MessageAnswer& answer : library->Answers())
	{
		if (answer.message == 6)
			std::printf("    %d %s (id %lld) -> %d\n", answer.message, MessageName(answer.message), answer.p1,
						answer.answer);
		else
			std::printf("    %d %s -> %d\n", answer.message, MessageName(answer.message), answer.answer);
	}
	std::printf("  registrations:%s\n", registrations.empty() ? " none" : "");
	for (const registry::Registration& r : registrations)
		if (r.library == library->Id())
			std::printf("    type %d id %d \"%s\" (%zu-byte record, api %d)\n", r.type, r.id, r.name.c_str(),
						r.record.size(), r.apiVersion);

	const LeakReport leaks = library->Unload();
	std::printf("  after unload: %lld live blocks (%lld bytes) of the library\n",
				static_cast<long long>(leaks.after.blocks - leaks.before.blocks),
				static_cast<long long>(leaks.after.bytes - leaks.before.bytes));
	for (const std::string& block : leaks.blocks)
		std::printf("    leaked: %s\n", block.c_str());

	bool ok = true;
	if (!started)
	{
		std::printf("  refused: %s\n", error.c_str());
		std::fprintf(stderr, "hldhost: %s: %s\n", path.c_str(), error.c_str());
		ok = false;
	}
	if (!leaks.Clean())
	{
		std::fprintf(stderr, "hldhost: %s: blocks leaked\n", path.c_str());
		ok = false;
	}
	if (!Traps().empty())
	{
		std::fprintf(stderr, "hldhost: %s: the plug-in called entries the host does not implement\n", path.c_str());
		ClearTraps();
		ok = false;
	}
	return ok;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 2)
		return Usage();
	const std::string command = argv[1];
	LoadOptions options;
	std::vector<std::string> libraries;
	for (int i = 2; i < argc; ++i)
	{
		const std::string argument = argv[i];
		if (argument == "--trace")
			trace::Enable(true);
		else if (argument == "--api" && i + 1 < argc)
		{
			char* end = nullptr;
			const long api = std::strtol(argv[++i], &end, 10);
			if (end == nullptr || *end != 0 || api <= 0 || api > 1000000)
				return Usage();
			options.apiVersion = static_cast<int>(api);
		}
		else if (argument.rfind("--", 0) == 0)
			return Usage();
		else
			libraries.push_back(argument);
	}
	if (command != "info" || libraries.empty())
		return Usage();

	console::EchoToStandardError(true);
	bool ok = true;
	for (const std::string& library : libraries)
		ok = Info(library, options) && ok;
	return ok ? 0 : 1;
}
