#include "hld_string.h"

#include "ostrid/errors.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"

#include <new>

OSTRID_TRANSLATION_UNIT(::hld::g_module)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header)

namespace
{
const ostrid::SourceLocation CSTRING_LOCATION =
	OSTRID_FRAMEWORK_LOCATION("frameworks/halden.framework/source/hld_string.cpp", 34);
}

ostrid::String* ConstructSharedString(void* storage, const ostrid::String& source)
{
	return new (storage) ostrid::String(source);
}

ostrid::Char* CopyToNewCString(const ostrid::String& text, STRINGENCODING encoding)
{
	const ostrid::Int32 length = hld::StringFunctions::GetCStringLength(&text, static_cast<ostrid::Int32>(encoding));
	if (length < 1)
		return nullptr;
	// Room for the terminator the host writes and one byte beyond it.
	const ostrid::Int32 size = length + 2;
	auto* buffer = static_cast<ostrid::Char*>(ostrid::hostif::System::AllocClear(size, CSTRING_LOCATION));
	if (buffer == nullptr)
	{
		ostrid::SetCurrentErrorOfType(CSTRING_LOCATION, ostrid::ERROR_TYPE::OUT_OF_MEMORY);
		return nullptr;
	}
	hld::StringFunctions::GetCString(&text, buffer, size, static_cast<ostrid::Int32>(encoding));
	buffer[length] = 0;
	return buffer;
}
