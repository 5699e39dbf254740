#pragma once
// The status bar and its HUD messages.

#include <cstdint>

#include "core/tarray.h"
#include "video/v_font.h"

// A plain on-screen message.
class DHUDMessage
{
public:
	DHUDMessage(FFont *font, const char *text, float x, float y, int hudwidth, int hudheight, EColorRange textColor,
	    float holdTime);
	virtual ~DHUDMessage() = default;

	// Ends the message's life.
	void Destroy();

	FFont *Font;
	FString Text;
	float Left, Top;
	int HUDWidth, HUDHeight;
	EColorRange TextColor;
	float HoldTime;
};

class DBaseStatusBar
{
public:
	virtual ~DBaseStatusBar();

	// Attaches a message under an id, replacing the one with the same id.
	void AttachMessage(DHUDMessage *msg, unsigned int id, int layer = 0);
	// Removes the message with that id and returns it, or null.
	DHUDMessage *DetachMessage(unsigned int id);

private:
	struct Attached
	{
		unsigned int Id;
		int Layer;
		DHUDMessage *Message;
	};
	TArray<Attached> Messages;
};

// The current status bar, or null.
extern DBaseStatusBar *StatusBar;
