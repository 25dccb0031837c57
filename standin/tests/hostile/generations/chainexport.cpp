// A library with no module records: hld_main, and the chain exports it is built with (CHAIN_EXPORT, and
// SECOND_EXPORT when given), each a record of a chain export's size that begins with FIRST_WORD and holds an empty
// chain. Built without CHAIN_EXPORT it exports hld_main alone, as a bridge-only build does.
#include <cstdint>

#define EXPORTED __attribute__((visibility("default")))

extern "C"
{
#ifdef CHAIN_EXPORT
	EXPORTED std::uint64_t CHAIN_EXPORT[12] = {FIRST_WORD};
#endif
#ifdef SECOND_EXPORT
	EXPORTED std::uint64_t SECOND_EXPORT[12] = {FIRST_WORD};
#endif

	// Message 4 asks for the plug-in's version; every other message is answered as done.
	EXPORTED int hld_main(int message, void*, void*, void*)
	{
		return message == 4 ? 5 : 1;
	}
}
