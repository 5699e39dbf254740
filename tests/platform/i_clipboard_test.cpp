// The system clipboard through SDL, on a virtual X display of the test's own.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <SDL.h>

#include "core/fstring.h"
#include "platform/i_system.h"
#include "support/env_scope.h"

namespace
{

// Each test gets its own Xvfb server, points SDL's video subsystem at it, and stops the server
// afterwards, so the clipboard starts empty.
class SystemClipboard : public testing::Test
{
protected:
	void SetUp() override
	{
		// A display number of this process's own: tests run side by side.
		int display = 200 + getpid() % 700;
		// For pid 12345, 12345 % 700 is 445, giving display ":645"; displays range from 200 to
		// 899.
		std::string name = ":" + std::to_string(display);
		server = fork();
		ASSERT_GE(server, 0);
		if (server == 0)
		{
			execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", nullptr);
			// Runs only if exec fails; exiting at once keeps the child out of the test's code.
			_exit(127);
		}
		std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
		struct stat info;
		// Waits up to 100 × 50 ms, five seconds, for the server's socket; a timeout is not
		// reported here, so the SDL init below fails instead.
		for (int i = 0; i < 100 && stat(socket.c_str(), &info) != 0; i++)
			usleep(50000);
		setenv("DISPLAY", name.c_str(), 1);
		setenv("SDL_VIDEODRIVER", "x11", 1);
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
	}
	void TearDown() override
	{
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		// Stays -1 if fork failed; kill(-1, SIGTERM) would signal every process the user can
		// reach.
		if (server > 0)
		{
			kill(server, SIGTERM);
			// Reaping the server frees its display before the next test.
			waitpid(server, nullptr, 0);
		}
	}
	pid_t server = -1;
	FEnvScope environment{"DISPLAY", "SDL_VIDEODRIVER"};
};

TEST_F(SystemClipboard, TextRoundTripsThroughSDL)
{
	EXPECT_EQ(I_GetFromClipboard(false), "") << "a fresh display has an empty clipboard";
	I_PutInClipboard("h\xc3\xa9llo");
	EXPECT_EQ(I_GetFromClipboard(false), "h\xc3\xa9llo");
	char *direct = SDL_GetClipboardText();
	EXPECT_STREQ(direct, "h\xc3\xa9llo") << "the text must reach SDL's clipboard";
	SDL_free(direct);
}

} // namespace
