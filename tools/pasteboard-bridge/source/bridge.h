// The pasteboard-bridge program: text of the illustration-clipboard type moved between the command line and the
// pasteboard. The core below sees the pasteboard, standard output and the application only through three small
// interfaces, so that it runs the same over the file-backed pasteboard of the Linux build and over the recording
// doubles of its tests.
//
// Only the first argument is examined, exactly and case-sensitively, and arguments after those a mode uses are
// ignored:
//   (none)          the application runs; its status is the program's
//   -paste          the pasteboard's string of the type, as UTF-8 bytes, to standard output; nothing when it holds
//                   none
//   -copy TEXT      TEXT, once it has been found to be UTF-8, replaces the pasteboard's contents under the type
//   (anything else) nothing
// Every failure is one line on standard error starting "pasteboard-bridge: ": status 1 when text cannot be read,
// written or stored, 2 for "-copy" without its text. A text that is not UTF-8, or a copy without a text, leaves the
// pasteboard untouched.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pasteboard_bridge
{

// The pasteboard type the program reads and writes.
inline constexpr std::string_view kIllustrationClipboardType = "com.adobe.illustrator.aicb";

// One line that says what failed; std::nullopt when the operation succeeded.
using Failure = std::optional<std::string>;

// The string a pasteboard holds for a type: no text when it holds none, a failure when it could not be read.
struct StringLookup
{
	std::optional<std::string> text;
	Failure failure;
};

// The pasteboard: the platform's, or the stand-in kept in a file. Strings are UTF-8.
class Pasteboard
{
public:
	virtual ~Pasteboard() = default;
	virtual StringLookup StringForType(std::string_view type) = 0;
	// Starts new contents with no types.
	virtual void ClearContents() = 0;
	// Starts new contents that will hold the given types. No owner is ever passed: the strings are set at once.
	virtual void DeclareTypes(std::span<const std::string_view> types, const void* owner) = 0;
	// Sets the string of a type declared for the current contents.
	virtual Failure SetString(std::string_view text, std::string_view type) = 0;
};

// Standard output and standard error.
class Output
{
public:
	virtual ~Output() = default;
	// Writes all the bytes to standard output, or says why it could not.
	virtual Failure Write(std::string_view bytes) = 0;
	// One line on standard error; the line ending is added.
	virtual void Report(std::string_view line) = 0;
};

// The program run as an application, without arguments.
class Application
{
public:
	virtual ~Application() = default;
	virtual int Run(int argc, char** argv) = 0;
};

// The platform's window; the Linux build has none.
class Window;

// The application's delegate. It keeps its window without owning it.
class AppDelegate
{
public:
	Window* window() const { return _window; }
	void setWindow(Window* window) { _window = window; }
	void applicationDidFinishLaunching() {}

private:
	Window* _window = nullptr;
};

// Runs the program on its arguments (arguments[0] is the program's name) and returns its exit status.
int RunBridge(std::span<char*> arguments, Pasteboard& pasteboard, Output& output, Application& application);

} // namespace pasteboard_bridge
