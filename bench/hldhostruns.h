// Runs of the built hldhost for the memory benchmarks: each spawned on its own, its peak the resident set the kernel
// reports for that child when it ends (wait4, ru_maxrss).
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef HLDHOST_PROGRAM
#error "HLDHOST_PROGRAM names the built hldhost"
#endif

// Runs hldhost with the arguments, its standard output to `output`; the child's peak resident set in bytes, or -1
// when it could not be run or did not exit with 0.
inline long long PeakOfRun(const std::vector<std::string>& arguments, const std::string& output)
{
	std::vector<char*> argv{const_cast<char*>(HLDHOST_PROGRAM)};
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(nullptr);
	const pid_t child = fork();
	if (child < 0)
		return -1;
	if (child == 0)
	{
		const int descriptor = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (descriptor < 0 || dup2(descriptor, STDOUT_FILENO) < 0)
			_exit(127);
		execv(HLDHOST_PROGRAM, argv.data());
		_exit(127);
	}
	int status = 0;
	rusage usage{};
	if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
	{
		std::fprintf(stderr, "hldhost %s did not succeed (status %d)\n", arguments.front().c_str(), status);
		return -1;
	}
	return static_cast<long long>(usage.ru_maxrss) * 1024; // Linux reports kibibytes
}

inline double MiB(long long bytes)
{
	return static_cast<double>(bytes) / (1 << 20);
}

inline bool Write(const std::filesystem::path& path, const std::string& text)
{
	std::ofstream output(path);
	output << text;
	output.close();
	return !output.fail();
}
