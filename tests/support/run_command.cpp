/*
 * Runs the command through popen with standard error joined to the pipe, reads the pipe to its end
 * and decodes pclose's status; gives -1 and empty output if popen fails.
 */
#include "support/run_command.h"

#include <cstdio>
#include <sys/wait.h>

std::pair<int, std::string> RunCommand(const std::string &command)
{
	std::string output;
	FILE *pipe = popen((command + " 2>&1").c_str(), "r");
	if (pipe == nullptr)
		return { -1, output };
	char buffer[4096];
	size_t got;
	while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		output.append(buffer, got);
	int status = pclose(pipe);
	return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, output };
}
