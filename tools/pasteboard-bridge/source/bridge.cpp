/*
 * Dispatches on the first argument to a paste, a copy or the application, and turns each failure
 * into one prefixed report and a nonzero status. A copy checks its text before it calls clear,
 * declare and set on the pasteboard, in that order.
 */
#include "bridge.h"

#include "utf8.h"

#include <array>

namespace pasteboard_bridge
{

namespace
{

int Paste(Pasteboard& pasteboard, Output& output)
{
	const StringLookup lookup = pasteboard.StringForType(kIllustrationClipboardType);
	Failure failure = lookup.failure;
	// With no string held, Write is never called, so an unwritable output still gives status 0.
	if (!failure && lookup.text)
		failure = output.Write(*lookup.text);
	if (failure)
	{
		output.Report("pasteboard-bridge: " + *failure);
		return 1;
	}
	return 0;
}

int Copy(std::string_view text, Pasteboard& pasteboard, Output& output)
{
	// Checked before the pasteboard is touched: a text that cannot be taken must not cost the user what the
	// pasteboard holds.
	if (!IsUtf8(text))
	{
		output.Report("pasteboard-bridge: the text to copy is not UTF-8; the pasteboard is unchanged");
		return 1;
	}
	const std::array<std::string_view, 1> types = {kIllustrationClipboardType};
	pasteboard.ClearContents();
	pasteboard.DeclareTypes(types, nullptr);
	if (const Failure failure = pasteboard.SetString(text, kIllustrationClipboardType))
	{
		output.Report("pasteboard-bridge: " + *failure);
		return 1;
	}
	return 0;
}

} // namespace

int RunBridge(std::span<char*> arguments, Pasteboard& pasteboard, Output& output, Application& application)
{
	// Without a mode, the application gets the whole argument list, the program name included.
	if (arguments.size() < 2)
		return application.Run(static_cast<int>(arguments.size()), arguments.data());
	const std::string_view mode = arguments[1];
	if (mode == "-paste")
		return Paste(pasteboard, output);
	if (mode == "-copy")
	{
		if (arguments.size() < 3)
		{
			output.Report("pasteboard-bridge: usage: pasteboard-bridge [-paste | -copy TEXT]");
			return 2;
		}
		return Copy(arguments[2], pasteboard, output);
	}
	return 0;
}

} // namespace pasteboard_bridge
