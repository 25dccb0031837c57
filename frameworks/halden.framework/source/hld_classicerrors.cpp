// The errors of the bridge-only builds: each thread's current error is a record of its own, kind and location; and
// their reports.
#include "hld_debugout.h"
#include "ostrid/console.h"
#include "ostrid/errors.h"

namespace ostrid
{

namespace
{

// One record per thread, which every new error overwrites. Each ErrorWord handed out on a thread
// points at this record, so an older word shows the newest error.
thread_local ClassicError t_currentError{};

// Indexed by the kind's value, so the order must follow the numbering of ERROR_TYPE, from
// OUT_OF_MEMORY to UNKNOWN.
constexpr const Char* KIND_NAMES[] = {
	"net.ostrid.interface.outofmemoryerror",	 "net.ostrid.interface.nullptrerror",
	"net.ostrid.interface.illegalargumenterror", "net.ostrid.interface.illegalstateerror",
	"net.ostrid.interface.functionnotimplementederror",	 "net.ostrid.interface.unresolvederror",
	"net.ostrid.interface.unknownerror",
};
constexpr const Char* UNEXPECTED_NAME = "net.ostrid.interface.unexpectederror";

ErrorWord MakeCurrent(ERROR_TYPE kind, Bool unexpected, const SourceLocation& location)
{
	t_currentError = ClassicError{kind, unexpected, location};
	return &t_currentError;
}

} // namespace

ErrorWord SetCurrentErrorOfType(const SourceLocation& location, ERROR_TYPE kind)
{
	// The clamp means the name table is only indexed with a kind in the range or with UNKNOWN.
	if (kind < ERROR_TYPE::OUT_OF_MEMORY || kind > ERROR_TYPE::UNRESOLVED)
		kind = ERROR_TYPE::UNKNOWN;
	return MakeCurrent(kind, false, location);
}

ErrorWord SetCurrentUnexpectedError(const SourceLocation& location)
{
	// Recorded as UNKNOWN with the flag set; ErrorName gives the flag precedence over the kind.
	return MakeCurrent(ERROR_TYPE::UNKNOWN, true, location);
}

const ClassicError* ClassicErrorOf(ErrorWord error)
{
	return static_cast<const ClassicError*>(error);
}

const Char* ErrorName(ErrorWord error)
{
	const ClassicError* record = ClassicErrorOf(error);
	if (record == nullptr)
		return "";
	return record->unexpected ? UNEXPECTED_NAME : KIND_NAMES[static_cast<Int32>(record->kind)];
}

const SourceLocation* ErrorLocation(ErrorWord error)
{
	const ClassicError* record = ClassicErrorOf(error);
	return record != nullptr ? &record->location : nullptr;
}

// A report of an error through the debug output, "@" replaced by the error's name.
void _ConsoleOutputFormatted(OUTPUT flags, const ErrorReport& report, Int64 line, const Char* file)
{
	const Char* name = ErrorName(report.error);
	// Zero-filled and capped at 2046 characters, so the text always ends in a terminator. A long
	// name is cut at the cap too.
	Char text[2048] = {};
	Int length = 0;
	for (const Char* c = report.text; *c != 0 && length < 2046; ++c)
	{
		if (*c != '@')
		{
			text[length++] = *c;
			continue;
		}
		for (const Char* n = name; *n != 0 && length < 2046; ++n)
			text[length++] = *n;
	}
	hld::debugout::ConsoleOutput(flags, text, line, file);
}

} // namespace ostrid
