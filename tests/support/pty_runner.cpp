#include "support/pty_runner.h"

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

PtyResult RunInPty(const std::function<int()> &body, const std::string &input, bool endInput)
{
	PtyResult result;
	// Line editing without echo or newline translation: the output then
	// holds exactly what the child printed.
	termios mode = {};
	mode.c_iflag = ICRNL;
	mode.c_cflag = CS8 | CREAD;
	mode.c_lflag = ICANON | ISIG;
	mode.c_cc[VEOF] = 4;
	mode.c_cc[VMIN] = 1;
	cfsetispeed(&mode, B38400);
	cfsetospeed(&mode, B38400);

	int master;
	fflush(stdout);
	fflush(stderr);
	pid_t child = forkpty(&master, nullptr, &mode, nullptr);
	if (child < 0)
	{
		perror("forkpty");
		return result;
	}
	if (child == 0)
	{
		int code = body();
		fflush(stdout);
		_exit(code);
	}

	std::string typed = input;
	if (endInput)
		typed += char(4); // end of input at the start of a line
	if (!typed.empty() && write(master, typed.data(), typed.size()) < 0)
		perror("write");

	char buffer[4096];
	for (;;)
	{
		ssize_t n = read(master, buffer, sizeof(buffer));
		if (n > 0)
			result.output.append(buffer, size_t(n));
		else if (n < 0 && errno == EINTR)
			continue;
		else
			break; // EIO once the child has closed the terminal
	}
	close(master);
	int status;
	while (waitpid(child, &status, 0) < 0 && errno == EINTR)
	{
	}
	result.exitcode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return result;
}
