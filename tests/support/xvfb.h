#pragma once
// A private X server for tests that need a display: Xvfb on a display
// number of its own choosing. Running() is false when none could be started,
// and Failure() says why; the install script provides Xvfb, so a test that
// needs the display fails with that reason rather than passing unchecked.

#include <sys/types.h>

#include <string>

class FXvfb
{
public:
	// screen: "WIDTHxHEIGHTxDEPTH" of screen 0.
	explicit FXvfb(const char *screen = "800x600x24");
	~FXvfb();
	FXvfb(const FXvfb &) = delete;
	FXvfb &operator=(const FXvfb &) = delete;

	// ":N", for DISPLAY.
	std::string Name() const { return ":" + Number; }
	bool Running() const { return !Number.empty(); }
	// Why no server runs; empty while one does.
	const std::string &Failure() const { return Reason; }

private:
	pid_t Pid = -1;
	std::string Number;
	std::string Reason;
};

// For a test's assertion: whether the server runs, with the reason when not.
#define ASSERT_XSERVER(server) ASSERT_TRUE((server).Running()) << (server).Failure()
