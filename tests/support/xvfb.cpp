#include "support/xvfb.h"

// Xlib's graphics-context type would clash with the engine's collector.
#define GC XlibGC
#include <X11/Xlib.h>
#undef GC
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

FXvfb::FXvfb(const char *screen)
{
	int fds[2];
	if (pipe(fds) != 0)
	{
		Reason = "no X server: no pipe for Xvfb's display number";
		return;
	}
	Pid = fork();
	if (Pid == 0)
	{
		// The server must not outlive a test that crashes, nor hold the
		// output pipe of whoever runs the test open after it.
		prctl(PR_SET_PDEATHSIG, SIGTERM);
		int null = open("/dev/null", O_WRONLY);
		dup2(null, STDOUT_FILENO);
		dup2(null, STDERR_FILENO);
		close(fds[0]);
		std::string fd = std::to_string(fds[1]);
		execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
		    static_cast<char *>(nullptr));
		_exit(127);
	}
	close(fds[1]);
	// Xvfb writes the number and then a line end once it accepts
	// connections, and gives up when the second write finds the pipe
	// closed: read the whole line.
	std::string line;
	pollfd ready = {fds[0], POLLIN, 0};
	char c;
	while (Pid > 0 && line.find('\n') == std::string::npos && poll(&ready, 1, 20000) == 1 && read(fds[0], &c, 1) == 1)
		line += c;
	if (!line.empty() && line.back() == '\n')
		Number = std::to_string(atoi(line.c_str()));
	close(fds[0]);
	if (Pid < 0)
	{
		Reason = "no X server: Xvfb could not be started (fork failed)";
		return;
	}
	if (!Running())
	{
		Reason = "no X server: Xvfb gave no display number within 20 seconds";
		// A server that ended closed the pipe on its way out; give its exit
		// a moment to be reported, for the reason.
		int status = 0;
		for (int wait = 0; wait < 100; wait++)
		{
			if (waitpid(Pid, &status, WNOHANG) == Pid)
			{
				Pid = -1;
				if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
					Reason = "no X server: Xvfb cannot be run (not installed? tools/install-deps.sh installs it)";
				else
					Reason = "no X server: Xvfb ended without a display";
				break;
			}
			usleep(20 * 1000);
		}
		return;
	}
	// The server must be ours and answering: another one starting at the
	// same moment may have taken the number.
	if (Display *display = XOpenDisplay(Name().c_str()))
	{
		XCloseDisplay(display);
	}
	else
	{
		Reason = "no X server: display " + Name() + " of Xvfb does not answer";
		Number.clear();
	}
	if (waitpid(Pid, nullptr, WNOHANG) != 0)
	{
		Reason = "no X server: Xvfb ended after giving display " + Name();
		Number.clear();
		Pid = -1;
	}
}

FXvfb::~FXvfb()
{
	if (Pid > 0)
	{
		kill(Pid, SIGTERM);
		waitpid(Pid, nullptr, 0);
	}
}
