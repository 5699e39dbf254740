#pragma once
// The start-up screen: progress of start-up and of the network game
// synchronisation before the window opens, and the program's quit exit.

#include <cstdint>

#include <termios.h>

#include "core/fstring.h"

// What a mod's GAMEINFO says about its start-up screen; the base game's
// description fills what GAMEINFO left empty.
struct FStartupInfo
{
	FString Title;
	uint32_t ForegroundColor = 0;  // 0xRRGGBB
	uint32_t BackgroundColor = 0;
	FString Song;
	int Type = 0;  // 0 default, 1 Yelk, 2 Valtrin, 3 Orsek, 4 Calvur
};

extern FStartupInfo YelkStartupInfo;

// Shows nothing: the screen of a restart, and the base of the others.
class FStartupScreen
{
public:
	// The exit function "DeleteStartupScreen" is registered first, so the
	// terminal is given back however the process ends.
	static FStartupScreen *CreateInstance(int max_progress);

	explicit FStartupScreen(int max_progress);
	virtual ~FStartupScreen();

	virtual void Progress();
	virtual void LoadingStatus(const char *message, int colors);
	virtual void AppendStatusLine(const char *status);

	virtual void NetInit(const char *message, int numplayers);
	virtual void NetProgress(int count);
	virtual void NetMessage(const char *format, ...) __attribute__((format(printf, 2, 3)));
	virtual void NetDone();
	// Waits for the network game, calling timer_callback twice a second
	// until it returns true; false when the user aborted.
	virtual bool NetLoop(bool (*timer_callback)(void *), void *userdata);

protected:
	int MaxPos;
	int CurPos = 0;
	int NotchPos = 0;
};

// The text screen of a terminal: loading progress is not shown, the network
// synchronisation is, and the key Q aborts it.
class FTTYStartupScreen : public FStartupScreen
{
public:
	explicit FTTYStartupScreen(int max_progress);
	~FTTYStartupScreen() override;

	void Progress() override;

	void NetInit(const char *message, int numplayers) override;
	void NetProgress(int count) override;
	void NetMessage(const char *format, ...) override __attribute__((format(printf, 2, 3)));
	void NetDone() override;
	bool NetLoop(bool (*timer_callback)(void *), void *userdata) override;

protected:
	bool TerminalChanged = false;
	bool TerminalSaved = false;  // standard input is a terminal whose mode was read
	termios SavedTerminal = {};
	const char *NetStatusText = nullptr;  // not owned
	int NetTotal = 0;
	int NetCount = 0;
};

extern FStartupScreen *StartScreen;

// Ends the program from the quit confirmation, with exit code 0 after the
// exit functions.
[[noreturn]] void ST_Enyelk();
