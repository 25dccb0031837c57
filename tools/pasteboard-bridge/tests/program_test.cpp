// The built program started as a user starts it, on a store in a temporary directory: what it prints, what it
// leaves in the store and the status it exits with.
#include "storedirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

namespace fs = std::filesystem;

const std::string header = "pasteboard-bridge store 1\n";

// Where the program's standard output goes.
enum class Stdout
{
	captured,
	devFull,
	closed,
	appended, // to Launch::file, opened for appending
};

// How the program is started: its arguments after its name, its standard output, and whether it runs as nobody
// (when the test runs as root, so that directory permissions hold).
struct Launch
{
	std::vector<std::string> arguments;
	Stdout out = Stdout::captured;
	std::string file = {};
	bool asNobody = false;
};

struct Started
{
	pid_t pid = -1;
	int out = -1;
	int err = -1;
};

struct Finished
{
	int status = -1; // the exit status, or 128 + the signal that ended the program
	std::string out;
	std::string err;
};

std::string Text(size_t bytes)
{
	std::string text;
	while (text.size() + 16 < bytes)
		text += "grüße ✓ " + std::to_string(text.size() % 1000) + "\n";
	text.append(bytes - text.size(), 'x');
	return text;
}

// The longest single argument Linux passes to a program: 32 pages less the terminating NUL.
const size_t longestArgument = 32 * 4096 - 1;

class ProgramTest : public pasteboard_bridge::StoreDirectory
{
protected:
	Started Start(const Launch& launch) const
	{
		std::vector<std::string> strings = {PASTEBOARD_BRIDGE_PATH};
		strings.insert(strings.end(), launch.arguments.begin(), launch.arguments.end());
		std::vector<char*> argv;
		for (std::string& s : strings)
			argv.push_back(s.data());
		argv.push_back(nullptr);
		std::vector<std::string> environment = {"PASTEBOARD_BRIDGE_STORE=" + store};
		for (char** entry = environ; *entry; ++entry)
		{
			if (!std::string_view(*entry).starts_with("PASTEBOARD_BRIDGE_STORE="))
				environment.emplace_back(*entry);
		}
		std::vector<char*> envp;
		for (std::string& s : environment)
			envp.push_back(s.data());
		envp.push_back(nullptr);

		int out[2] = {-1, -1};
		int err[2];
		if (launch.out == Stdout::captured)
		{
			EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
		}
		EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
		const int target = launch.out == Stdout::devFull	? open("/dev/full", O_WRONLY | O_CLOEXEC)
						   : launch.out == Stdout::appended ? open(launch.file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)
															: out[1];

		const pid_t pid = fork();
		if (pid == 0)
		{
			if (launch.out == Stdout::closed)
				close(STDOUT_FILENO);
			else
				dup2(target, STDOUT_FILENO);
			dup2(err[1], STDERR_FILENO);
			if (launch.asNobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
				_exit(126);
			execve(argv[0], argv.data(), envp.data());
			_exit(127);
		}
		if (target >= 0 && target != out[1])
			close(target);
		if (out[1] >= 0)
			close(out[1]);
		close(err[1]);
		return {pid, out[0], err[0]};
	}

	// Reads standard output and standard error to their ends, then waits for the program.
	static Finished Finish(const Started& started)
	{
		Finished finished;
		std::vector<pollfd> open;
		if (started.out >= 0)
			open.push_back({started.out, POLLIN, 0});
		open.push_back({started.err, POLLIN, 0});
		while (!open.empty())
		{
			if (poll(open.data(), open.size(), -1) < 0)
				continue;
			for (size_t i = open.size(); i-- > 0;)
			{
				if (open[i].revents == 0)
					continue;
				char buffer[65536];
				const ssize_t got = read(open[i].fd, buffer, sizeof buffer);
				if (got > 0)
				{
					(open[i].fd == started.out ? finished.out : finished.err).append(buffer, got);
					continue;
				}
				close(open[i].fd);
				open.erase(open.begin() + i);
			}
		}
		int status = 0;
		waitpid(started.pid, &status, 0);
		finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		return finished;
	}

	Finished Run(const Launch& launch) const { return Finish(Start(launch)); }

	static std::string Stored(const std::string& text)
	{
		return header + "com.adobe.illustrator.aicb " + std::to_string(text.size()) + "\n" + text + "\n";
	}
};

TEST_F(ProgramTest, CopyThenPasteRoundTripsByteForByte)
{
	for (const std::string& text :
		 {std::string("grüße ✓\n"), std::string(), std::string(" \t\n"), Text(longestArgument)})
	{
		const Finished copy = Run({{"-copy", text}});
		ASSERT_EQ(copy.status, 0) << copy.err;
		EXPECT_EQ(copy.out + copy.err, "");
		const Finished paste = Run({{"-paste"}});
		ASSERT_EQ(paste.status, 0) << paste.err;
		EXPECT_TRUE(paste.out == text) << paste.out.size() << " bytes of " << text.size();
		EXPECT_EQ(paste.err, "");
	}
}

TEST_F(ProgramTest, PastesAMebibyteWhole)
{
	const std::string text = Text(1 << 20);
	WriteFile(store, Stored(text));
	const Finished paste = Run({{"-paste"}});
	ASSERT_EQ(paste.status, 0) << paste.err;
	EXPECT_TRUE(paste.out == text) << paste.out.size() << " bytes of " << text.size();
}

TEST_F(ProgramTest, OtherTypesAreIgnoredByPasteAndRemovedByCopy)
{
	WriteFile(store, header + "public.utf8-plain-text 5\nhello\n");
	const Finished paste = Run({{"-paste"}});
	EXPECT_EQ(paste.status, 0) << paste.err;
	EXPECT_EQ(paste.out, "");

	WriteFile(store, header + "public.utf8-plain-text 5\nhello\ncom.adobe.illustrator.aicb 4\nmine\n");
	EXPECT_EQ(Run({{"-paste"}}).out, "mine");

	ASSERT_EQ(Run({{"-copy", "grüße"}}).status, 0);
	EXPECT_EQ(ReadFile(store), Stored("grüße"));
}

TEST_F(ProgramTest, PasteAppendsToAFileOpenForAppending)
{
	WriteFile(store, Stored("grüße ✓\n"));
	const std::string file = (directory / "out.txt").string();
	WriteFile(file, "before\n");
	for (int run = 0; run < 2; ++run)
	{
		const Finished paste = Run({{"-paste"}, Stdout::appended, file});
		EXPECT_EQ(paste.status, 0) << paste.err;
	}
	EXPECT_EQ(ReadFile(file), "before\ngrüße ✓\ngrüße ✓\n");
}

TEST_F(ProgramTest, OutputThatCannotBeWrittenFails)
{
	const struct
	{
		Stdout out;
		std::string err;
	} cases[] = {
		{Stdout::devFull, "pasteboard-bridge: cannot write to standard output: No space left on device\n"},
		{Stdout::closed, "pasteboard-bridge: cannot write to standard output: Bad file descriptor\n"},
	};
	for (const auto& c : cases)
	{
		WriteFile(store, Stored("lost?"));
		const Finished paste = Run({{"-paste"}, c.out});
		EXPECT_EQ(paste.status, 1);
		EXPECT_EQ(paste.err, c.err);
		// Nothing to write is nothing lost.
		fs::remove(store);
		const Finished empty = Run({{"-paste"}, c.out});
		EXPECT_EQ(empty.status, 0) << empty.err;
	}
}

TEST_F(ProgramTest, RefusedCopiesLeaveTheStore)
{
	const struct
	{
		Launch launch;
		int status;
		std::string err;
	} cases[] = {
		{{{"-copy"}}, 2, "pasteboard-bridge: usage: pasteboard-bridge [-paste | -copy TEXT]\n"},
		{{{"-copy", "caf\xe9"}}, 1, "pasteboard-bridge: the text to copy is not UTF-8; the pasteboard is unchanged\n"},
		{{{"-copy", "new"}, Stdout::captured, "", true},
		 1,
		 "pasteboard-bridge: cannot write the store " + store + ": Permission denied\n"},
	};
	WriteFile(store, Stored("old"));
	fs::permissions(storeDirectory, fs::perms::owner_read | fs::perms::owner_exec);
	if (geteuid() == 0)
	{
		// nobody must reach the store through the temporary directory, and find its own directory unwritable.
		fs::permissions(directory, fs::perms::owner_all | fs::perms::others_exec);
		ASSERT_EQ(chown(storeDirectory.c_str(), 65534, 65534), 0);
		ASSERT_EQ(chown(store.c_str(), 65534, 65534), 0);
	}
	for (const auto& c : cases)
	{
		const Finished copy = Run(c.launch);
		EXPECT_EQ(copy.status, c.status) << copy.err;
		EXPECT_EQ(copy.err, c.err);
		EXPECT_EQ(ReadFile(store), Stored("old"));
		EXPECT_EQ(std::distance(fs::directory_iterator(storeDirectory), fs::directory_iterator()), 1);
	}
	EXPECT_EQ(Run({{"-paste"}}).out, "old");
}

TEST_F(ProgramTest, MalformedStoreFailsAndIsKept)
{
	const std::string malformed = header + "com.adobe.illustrator.aicb 100\nshort\n";
	WriteFile(store, malformed);
	const Finished paste = Run({{"-paste"}});
	EXPECT_EQ(paste.status, 1);
	EXPECT_EQ(paste.out, "");
	EXPECT_TRUE(paste.err.starts_with("pasteboard-bridge: the store " + store + " is malformed: ")) << paste.err;
	EXPECT_EQ(ReadFile(store), malformed);
}

// A store that cannot be read as one (a device with no end, a FIFO with no writer) is refused at once with the
// program's own message and exit 1, not read without end.
TEST_F(ProgramTest, AStoreThatIsNoRegularFileOrTooLargeFailsWithAMessage)
{
	const struct
	{
		const char* name;
		std::function<void()> make;
		std::string reason;
	} cases[] = {
		{"64 GB",
		 [&] {
			 const int fd = open(store.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
			 ASSERT_GE(fd, 0);
			 EXPECT_EQ(ftruncate(fd, off_t{64} << 30), 0);
			 close(fd);
		 },
		 "it is 68719476736 bytes, more than the 16 MB a store may be"},
		{"a FIFO", [&] { ASSERT_EQ(mkfifo(store.c_str(), 0600), 0); }, "it is a FIFO, not a regular file"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		fs::remove(store);
		c.make();
		const Finished paste = Run({{"-paste"}});
		EXPECT_EQ(paste.status, 1);
		EXPECT_EQ(paste.out, "");
		EXPECT_EQ(paste.err, "pasteboard-bridge: cannot read the store " + store + ": " + c.reason + "\n");
	}
}

TEST_F(ProgramTest, WithoutArgumentsRunsUntilQuit)
{
	for (const int signal : {SIGTERM, SIGINT})
	{
		const Started started = Start({});
		// Waits for the line that says how to quit: by then the program waits for the signal.
		std::string err;
		while (err.find('\n') == std::string::npos)
		{
			char buffer[256];
			const ssize_t got = read(started.err, buffer, sizeof buffer);
			ASSERT_GT(got, 0);
			err.append(buffer, got);
		}
		EXPECT_EQ(err, "pasteboard-bridge: running; quit with Ctrl-C or SIGTERM\n");
		ASSERT_EQ(kill(started.pid, signal), 0);
		const Finished finished = Finish(started);
		EXPECT_EQ(finished.status, 0) << strsignal(signal) << ": " << finished.err;
	}
	EXPECT_FALSE(fs::exists(store));
}

TEST_F(ProgramTest, ConcurrentCopiesLeaveOneTextWholeAndPasteSeesOne)
{
	// Texts of different lengths, so that writes into one file would leave the tail of the longer behind the shorter.
	const std::string first = Text(longestArgument);
	const std::string second(longestArgument / 2, 'b');
	WriteFile(store, Stored(second));
	for (int round = 0; round < 10; ++round)
	{
		const Started a = Start({{"-copy", first}});
		const Started paste = Start({{"-paste"}});
		const Started b = Start({{"-copy", second}});
		const Finished finishedA = Finish(a);
		const Finished pasted = Finish(paste);
		const Finished finishedB = Finish(b);
		ASSERT_EQ(finishedA.status, 0) << finishedA.err;
		ASSERT_EQ(finishedB.status, 0) << finishedB.err;
		ASSERT_EQ(pasted.status, 0) << pasted.err;
		EXPECT_TRUE(pasted.out == first || pasted.out == second) << "round " << round;
		const std::string stored = ReadFile(store);
		EXPECT_TRUE(stored == Stored(first) || stored == Stored(second)) << "round " << round;
		EXPECT_EQ(std::distance(fs::directory_iterator(storeDirectory), fs::directory_iterator()), 1);
	}
}

} // namespace
