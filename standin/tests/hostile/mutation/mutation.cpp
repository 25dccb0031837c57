// Runs hldhost on mutated copies of scene files: bytes flipped, a value put in place of another (one of another
// scene, or one of the wrong kind or out of range), the file cut short, or the front of one scene joined to the back
// of another. Whatever it is given, hldhost must end by itself within the time bound, with 0, or with 1 and its
// reason on standard error (or, with --check, the report of a failed expectation on standard output), and never with
// a signal, a sanitizer report or a leak.
//
//   hldhost_mutation --hldhost PATH --plugins DIR --work DIR --seed N --cases N --shard I --shards N SCENE...
//
// Case k (from 0) belongs to shard k mod N + 1 and is made from the seed and k alone, so a shard's cases are the same
// on every run and every machine. A failed case is printed with its mutated input, which is also kept in the work
// directory as failed-K.json beside the command that reproduces it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace
{

constexpr std::chrono::seconds CASE_LIMIT{20};

// splitmix64: a small generator whose sequence is fixed by its seed on every platform.
class Random
{
public:
	explicit Random(std::uint64_t seed) : _state(seed) {}
	std::uint64_t Next()
	{
		std::uint64_t z = (_state += 0x9e3779b97f4a7c15);
		z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
		z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
		return z ^ (z >> 31);
	}
	// 0 to n - 1; n > 0.
	size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }

private:
	std::uint64_t _state;
};

struct Scene
{
	std::string path;
	std::string text;
};

struct Case
{
	std::string text;
	std::string description;
	bool check = false;
};

// Characters that change what a JSON text means, besides flipped bits.
const char JSON_BYTES[] = "{}[]:,\"\\-+.0123456789eEtfn ";

// Values of the wrong kind or out of range, put in place of a value of a scene.
const char* const HOSTILE_VALUES[] = {
	"null", "true", "0", "-1", "2.5", "1e308", "4294967298", "2147483648", "-2147483649", "\"\"", "\"evaluate\"",
	"\"edge v0\"", "[]", "{}", "[0, 0, 0]", "[[0, 0, 0]]", "{\"int\": 4294967298}", "{\"int\": -1}",
	"{\"link\": \"patch\"}", "{\"link\": \"nowhere\"}", "{\"delete\": \"patch\"}", "\"\\u0000\""};

// A byte of a number or of true, false and null.
bool InToken(char c)
{
	return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
}

struct Span
{
	size_t begin;
	size_t end;
};

// Where the values of a JSON text lie (arrays, objects, strings that are not keys, numbers, true, false, null), as far
// as a scan of its brackets and quotes can tell; a broken text gives what it can.
std::vector<Span> Values(const std::string& text)
{
	std::vector<Span> values;
	std::vector<size_t> open;
	for (size_t i = 0; i < text.size(); ++i)
	{
		const char c = text[i];
		if (c == '[' || c == '{')
			open.push_back(i);
		else if ((c == ']' || c == '}') && !open.empty())
		{
			values.push_back({open.back(), i + 1});
			open.pop_back();
		}
		else if (c == '"')
		{
			size_t end = i + 1;
			while (end < text.size() && text[end] != '"')
				end += text[end] == '\\' ? 2 : 1;
			end = std::min(end + 1, text.size());
			size_t next = end;
			while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next])))
				++next;
			if (next == text.size() || text[next] != ':')
				values.push_back({i, end});
			i = end - 1;
		}
		else if (InToken(c))
		{
			size_t end = i;
			while (end < text.size() && InToken(text[end]))
				++end;
			values.push_back({i, end});
			i = end - 1;
		}
	}
	return values;
}

// A byte of the same kind (digit, letter) most of the time, so that the text still parses; otherwise any.
char Flipped(char byte, Random& random)
{
	const bool keepKind = random.Below(4) != 0;
	if (keepKind && std::isdigit(static_cast<unsigned char>(byte)))
		return static_cast<char>('0' + random.Below(10));
	if (keepKind && std::islower(static_cast<unsigned char>(byte)))
		return static_cast<char>('a' + random.Below(26));
	if (keepKind && std::isupper(static_cast<unsigned char>(byte)))
		return static_cast<char>('A' + random.Below(26));
	if (random.Below(2) == 0)
		return static_cast<char>(byte ^ (1 << random.Below(8)));
	return JSON_BYTES[random.Below(sizeof(JSON_BYTES) - 1)];
}

Case Mutate(const std::vector<Scene>& scenes, std::uint64_t seed, size_t index)
{
	Random random(seed ^ (index * 0xd1342543de82ef95));
	const Scene& scene = scenes[random.Below(scenes.size())];
	const Scene& other = scenes[random.Below(scenes.size())];
	Case mutation{scene.text, "", random.Below(2) == 1};
	std::ostringstream description;
	const size_t kind = random.Below(20);
	if (kind < 8)
	{
		description << "bytes of " << scene.path << " changed at";
		for (size_t flips = 1 + random.Below(3); flips > 0; --flips)
		{
			const size_t at = random.Below(mutation.text.size());
			const char was = mutation.text[at];
			mutation.text[at] = Flipped(was, random);
			description << " " << at << " (0x" << std::hex << (was & 0xff) << " to 0x" << (mutation.text[at] & 0xff)
						<< std::dec << ")";
		}
	}
	else if (kind < 15)
	{
		// A value of the scene replaced by one of another scene, or by one of the wrong kind.
		const std::vector<Span> values = Values(scene.text);
		const std::vector<Span> others = Values(other.text);
		const Span target = values[random.Below(values.size())];
		std::string value;
		if (random.Below(2) == 0)
		{
			const Span source = others[random.Below(others.size())];
			value = other.text.substr(source.begin, source.end - source.begin);
			description << scene.path << " bytes " << target.begin << " to " << target.end << " replaced by "
						<< other.path << " bytes " << source.begin << " to " << source.end;
		}
		else
		{
			value = HOSTILE_VALUES[random.Below(std::size(HOSTILE_VALUES))];
			description << scene.path << " bytes " << target.begin << " to " << target.end << " replaced by " << value;
		}
		mutation.text.replace(target.begin, target.end - target.begin, value);
	}
	else if (kind < 18)
	{
		const size_t length = random.Below(mutation.text.size());
		mutation.text.resize(length);
		description << scene.path << " cut after " << length << " bytes";
	}
	else
	{
		const size_t front = random.Below(scene.text.size() + 1);
		const size_t back = random.Below(other.text.size() + 1);
		mutation.text = scene.text.substr(0, front) + other.text.substr(back);
		description << "the first " << front << " bytes of " << scene.path << " and " << other.path << " from byte "
					<< back;
	}
	mutation.description = description.str();
	return mutation;
}

struct Outcome
{
	bool timedOut = false;
	int status = 0;
	std::string out;
	std::string err;
};

// Runs the program with standard input from /dev/null and both outputs read to their end; past the limit it is
// killed.
Outcome Run(const std::vector<std::string>& arguments, std::chrono::seconds limit)
{
	Outcome outcome;
	int outPipe[2];
	int errPipe[2];
	if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
	{
		std::perror("pipe2");
		std::exit(2);
	}
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
	posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
	posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
	std::vector<char*> argv;
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(nullptr);
	pid_t pid = 0;
	const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	close(outPipe[1]);
	close(errPipe[1]);
	if (spawned != 0)
	{
		std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
		std::exit(2);
	}

	const auto deadline = std::chrono::steady_clock::now() + limit;
	pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
	std::string* sinks[2] = {&outcome.out, &outcome.err};
	int open = 2;
	while (open > 0 && !outcome.timedOut)
	{
		const auto left =
			std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
		if (left.count() <= 0 || poll(fds, 2, static_cast<int>(left.count())) == 0)
		{
			outcome.timedOut = true;
			break;
		}
		for (int i = 0; i < 2; ++i)
			if (fds[i].fd >= 0 && fds[i].revents != 0)
			{
				char block[4096];
				const ssize_t got = read(fds[i].fd, block, sizeof(block));
				if (got > 0)
					sinks[i]->append(block, static_cast<size_t>(got));
				else if (got == 0 || errno != EINTR)
				{
					close(fds[i].fd);
					fds[i].fd = -1;
					--open;
				}
			}
	}
	// Both outputs closed: the program has ended or is about to; it is given what is left of its time.
	while (!outcome.timedOut && waitpid(pid, &outcome.status, WNOHANG) == 0)
	{
		if (std::chrono::steady_clock::now() >= deadline)
			outcome.timedOut = true;
		else
			usleep(10000);
	}
	if (outcome.timedOut)
	{
		kill(pid, SIGKILL);
		waitpid(pid, &outcome.status, 0);
	}
	for (const pollfd& fd : fds)
		if (fd.fd >= 0)
			close(fd.fd);
	return outcome;
}

bool HasLineStarting(const std::string& text, const std::string& start)
{
	return text.starts_with(start) || text.find("\n" + start) != std::string::npos;
}

// What is wrong with how hldhost ended; empty when nothing is.
std::string Judge(const Outcome& outcome, bool check)
{
	if (outcome.timedOut)
		return "still running after " + std::to_string(CASE_LIMIT.count()) + " s";
	if (WIFSIGNALED(outcome.status))
		return "ended by signal " + std::to_string(WTERMSIG(outcome.status));
	const int code = WEXITSTATUS(outcome.status);
	for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "leaked"})
		if (outcome.err.find(report) != std::string::npos)
			return std::string("\"") + report + "\" on standard error";
	if (code == 0)
		return "";
	if (code != 1)
		return "exit " + std::to_string(code);
	const bool checkFailed = check && outcome.out.find(" checks failed\n") != std::string::npos;
	if (HasLineStarting(outcome.err, "hldhost: ") || checkFailed)
		return "";
	return "exit 1 without a reason on standard error";
}

// Printable as it is, other bytes as \xNN.
std::string Escaped(const std::string& text)
{
	std::string shown;
	for (const unsigned char c : text)
		if (c == '\n' || (c >= 0x20 && c < 0x7f && c != '\\'))
			shown += static_cast<char>(c);
		else
		{
			char code[8];
			std::snprintf(code, sizeof(code), "\\x%02x", c);
			shown += code;
		}
	return shown;
}

// A decimal number; 0 for anything else.
std::uint64_t Number(const std::string& text)
{
	char* end = nullptr;
	const unsigned long long number = std::strtoull(text.c_str(), &end, 10);
	return !text.empty() && *end == 0 ? number : 0;
}

int Usage()
{
	std::fprintf(stderr, "usage: hldhost_mutation --hldhost PATH --plugins DIR --work DIR --seed N --cases N "
						 "--shard I --shards N SCENE...\n");
	return 2;
}

} // namespace

int main(int argc, char** argv)
{
	std::string hldhost;
	std::string plugins;
	std::filesystem::path work;
	std::uint64_t seed = 0;
	size_t cases = 0;
	size_t shard = 0;
	size_t shards = 0;
	std::vector<Scene> scenes;
	for (int i = 1; i < argc; ++i)
	{
		const std::string argument = argv[i];
		const bool valued = argument.starts_with("--") && i + 1 < argc;
		const std::string value = valued ? argv[++i] : "";
		if (argument == "--hldhost" && valued)
			hldhost = value;
		else if (argument == "--plugins" && valued)
			plugins = value;
		else if (argument == "--work" && valued)
			work = value;
		else if (argument == "--seed" && valued)
			seed = Number(value);
		else if (argument == "--cases" && valued)
			cases = Number(value);
		else if (argument == "--shard" && valued)
			shard = Number(value);
		else if (argument == "--shards" && valued)
			shards = Number(value);
		else if (argument.starts_with("--"))
			return Usage();
		else
		{
			std::ifstream input(argument, std::ios::binary);
			std::ostringstream text;
			text << input.rdbuf();
			if (!input || text.str().empty())
			{
				std::fprintf(stderr, "cannot read %s\n", argument.c_str());
				return 2;
			}
			scenes.push_back({argument, text.str()});
		}
	}
	if (hldhost.empty() || plugins.empty() || work.empty() || shards == 0 || shard < 1 || shard > shards
		|| scenes.empty())
		return Usage();

	std::filesystem::create_directories(work);
	const std::string scenePath = (work / ("shard-" + std::to_string(shard) + ".json")).string();
	size_t run = 0;
	size_t refused = 0;
	size_t failed = 0;
	for (size_t index = shard - 1; index < cases; index += shards)
	{
		const Case mutation = Mutate(scenes, seed, index);
		std::ofstream(scenePath, std::ios::binary | std::ios::trunc) << mutation.text;
		std::vector<std::string> command = {hldhost, "eval", scenePath, "--plugins", plugins};
		if (mutation.check)
			command.push_back("--check");
		const Outcome outcome = Run(command, CASE_LIMIT);
		++run;
		refused += !outcome.timedOut && WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) != 0;
		const std::string fault = Judge(outcome, mutation.check);
		if (fault.empty())
			continue;
		++failed;
		const std::string kept = (work / ("failed-" + std::to_string(index) + ".json")).string();
		std::ofstream(kept, std::ios::binary | std::ios::trunc) << mutation.text;
		const std::string reproduce =
			hldhost + " eval " + kept + " --plugins " + plugins + (mutation.check ? " --check" : "");
		std::printf("FAILED case %zu (seed %llu): %s\n  %s\n  reproduce: %s\n", index,
					static_cast<unsigned long long>(seed), fault.c_str(), mutation.description.c_str(),
					reproduce.c_str());
		std::printf("--- standard error\n%s\n--- input\n%s\n---\n", outcome.err.c_str(),
					Escaped(mutation.text).c_str());
	}
	std::printf("shard %zu of %zu: %zu cases, %zu ended with 1, %zu failed\n", shard, shards, run, refused, failed);
	return failed == 0 ? 0 : 1;
}
