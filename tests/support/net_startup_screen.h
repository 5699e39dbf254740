#pragma once
// A start-up screen for network tests: it records what the handshake shows,
// runs the network loop every few milliseconds with a hook before each round,
// and fails the test at a deadline instead of reporting an abort (which would
// end the process with code 0).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/st_start.h"

class FNetTestStartupScreen : public FStartupScreen
{
public:
	FNetTestStartupScreen() : FStartupScreen(100) {}

	void NetInit(const char *message, int numplayers) override
	{
		Inits.push_back(std::string(message) + "/" + std::to_string(numplayers));
	}
	void NetProgress(int count) override { Progress.push_back(count); }
	void NetMessage(const char *format, ...) override __attribute__((format(printf, 2, 3)))
	{
		char text[1024];
		va_list args;
		va_start(args, format);
		vsnprintf(text, sizeof(text), format, args);
		va_end(args);
		Messages.push_back(text);
	}
	bool NetLoop(bool (*callback)(void *), void *userdata) override
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(DeadlineSeconds);
		for (int round = 0;; round++)
		{
			if (OnRound)
				OnRound(Loops, round);
			if (callback(userdata))
			{
				Loops++;
				return true;
			}
			if (std::chrono::steady_clock::now() > deadline)
			{
				ADD_FAILURE() << "the network loop did not finish in time";
				throw std::runtime_error("network loop deadline");
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
	}

	bool HasMessage(const std::string &text) const
	{
		for (const std::string &m : Messages)
			if (m == text)
				return true;
		return false;
	}
	int CountMessage(const std::string &text) const
	{
		int count = 0;
		for (const std::string &m : Messages)
			count += m == text;
		return count;
	}

	// Called before every round with the number of the loop (0 for the
	// first NetLoop of the handshake) and of the round within it.
	std::function<void(int loop, int round)> OnRound;
	int DeadlineSeconds = 5;
	int Loops = 0;
	std::vector<std::string> Inits;
	std::vector<int> Progress;
	std::vector<std::string> Messages;
};

// Installs the screen as StartScreen for its lifetime.
class FNetTestScreenScope
{
public:
	explicit FNetTestScreenScope(FStartupScreen *screen) : Saved(StartScreen) { StartScreen = screen; }
	~FNetTestScreenScope() { StartScreen = Saved; }
	FNetTestScreenScope(const FNetTestScreenScope &) = delete;
	FNetTestScreenScope &operator=(const FNetTestScreenScope &) = delete;

private:
	FStartupScreen *Saved;
};
