#pragma once
// A private X server for tests that need a display: Xvfb on a display
// number of its own choosing. Running() is false when none could be started;
// such tests skip.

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

private:
	pid_t Pid = -1;
	std::string Number;
};
