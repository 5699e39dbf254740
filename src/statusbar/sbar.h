#pragma once
// The status bar and its HUD messages.

#include <cstdint>

#include "console/c_cvars.h"
#include "core/tarray.h"
#include "objects/dobject.h"
#include "video/v_font.h"

struct player_t;

// Bits of "paletteflash": the older style of the poison, ice and hazard
// tints.
enum
{
	pf_poison = 2,
	pf_ice = 4,
	pf_hazard = 8,
};
EXTERN_CVAR(Int, paletteflash)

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

// A collected object and a root of the collector.
class DBaseStatusBar : public DObject
{
	DECLARE_CLASS(DBaseStatusBar, DObject)
public:
	~DBaseStatusBar() override;

	// Attaches a message under an id, replacing the one with the same id.
	void AttachMessage(DHUDMessage *msg, unsigned int id, int layer = 0);
	// Removes the message with that id and returns it, or null.
	DHUDMessage *DetachMessage(unsigned int id);
	// The screen or its aspect changed.
	virtual void ScreenSizeChanged() {}

	// Makes the bar show that player's state.
	void AttachToPlayer(player_t *player);
	// Shows the attached player's name for a while, under the id
	// PlayerNameMessageId.
	void ShowPlayerName();
	static constexpr unsigned int PlayerNameMessageId = 'P' | 'N' << 8 | 'A' << 16 | 'M' << 24;

	// The player whose state the bar shows.
	player_t *CPlayer = nullptr;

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

// Asks for the status bar to be drawn again whole on the next frame.
void ST_SetNeedRefresh();
// How often that was asked so far.
extern int ST_NeedRefreshCount;

// The top row of the status bar on the screen.
extern int gST_Y;
// Forces the status bar on, over a full-screen view.
extern bool SB_ForceActive;

// Destroys the status bar.
void ST_Clear();
// Reads the alternative HUD's configuration.
void HUD_InitHud();

// The SBARINFO status bar language.
class SBarInfo
{
public:
	// Reads the SBARINFO lumps.
	static void Load();
};
