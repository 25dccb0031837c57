// A child process traced by the test, as a debugger would trace it, or not: for the code that asks whether a debugger
// is attached. The child writes what it found to a pipe the test reads.
#pragma once

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

namespace standin::testing
{

// Runs `child` in a forked process, which this process traces from its start when `traced` (PTRACE_TRACEME); `child`
// gets the pipe's writing end and must end the process itself (_exit or exec: a traced process cannot run the leak
// check at exit). Answers what the child wrote and stores its wait status.
inline std::string OutputOfChild(bool traced, const std::function<void(int fd)>& child, int* status)
{
	int pipeEnds[2];
	if (pipe(pipeEnds) != 0)
		return "no pipe";
	const pid_t pid = fork();
	if (pid == 0)
	{
		close(pipeEnds[0]);
		if (traced)
		{
			if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
				_exit(2);
			raise(SIGSTOP);
		}
		child(pipeEnds[1]);
		_exit(6);
	}
	close(pipeEnds[1]);
	// The tracer follows its child through every stop: the child's own stop and the trap of a new image are the
	// tracer's, every other signal goes back to the child.
	while (waitpid(pid, status, 0) == pid && WIFSTOPPED(*status))
	{
		const int stop = WSTOPSIG(*status);
		const int signal = stop == SIGSTOP || stop == SIGTRAP ? 0 : stop;
		ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
	}
	std::string output;
	char buffer[256];
	for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0;)
		output.append(buffer, static_cast<size_t>(got));
	close(pipeEnds[0]);
	return output;
}

} // namespace standin::testing
