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

// A message that fades out over FadeOutTime seconds after its hold time.
class DHUDMessageFadeOut : public DHUDMessage
{
public:
	DHUDMessageFadeOut(FFont *font, const char *text, float x, float y, int hudwidth, int hudheight,
	    EColorRange textColor, float holdTime, float fadeOutTime)
		: DHUDMessage(font, text, x, y, hudwidth, hudheight, textColor, holdTime), FadeOutTime(fadeOutTime)
	{
	}

	float FadeOutTime;
};

// What the status bar area shows: the bar itself, the full-screen HUD,
// nothing, or the alternative HUD.
enum EHudState
{
	HUD_StatusBar = 0,
	HUD_Fullscreen = 1,
	HUD_None = 2,
	HUD_AltHud = 3,
};

class AWeapon;
class PClass;

// A collected object and a root of the collector. The bars of the game data
// derive from it and override its virtual operations, whose order is fixed.
// Until they exist the operations do nothing; those the frame display calls
// note themselves in CallTrace.
class DBaseStatusBar : public DObject
{
	DECLARE_CLASS(DBaseStatusBar, DObject)
public:
	DBaseStatusBar() = default;
	// A bar whose top is reltop rows above the bottom of a virtual screen of
	// hres x vres; its place on the screen is set as st_scale says.
	DBaseStatusBar(int reltop, int hres, int vres);
	~DBaseStatusBar() override;

	// Places the bar on the screen: drawn at its own size, or scaled with
	// the screen (never a bar that takes no room, unless forced). Sets ST_X,
	// ST_Y, gST_X and gST_Y; nothing without a screen.
	virtual void SetScaled(bool scale, bool force = false);
	virtual void Tick();
	virtual void Draw(EHudState state);
	virtual void FlashItem(const PClass *itemtype);
	// Makes the bar show that player's state.
	virtual void AttachToPlayer(player_t *player);
	// The player whose state the bar shows, or null.
	player_t *GetPlayer() const { return CPlayer; }
	virtual void FlashCrosshair();
	// Computes the view blend (colour and alpha, 0 to 1) and sets it.
	virtual void BlendView(float blend[4]);
	virtual void NewGame();
	// The screen or its aspect changed.
	virtual void ScreenSizeChanged();
	virtual void MultiplayerChanged();
	virtual void SetInteger(int pname, int param);
	virtual void ShowPop(int popnum);
	virtual void ReceivedWeapon(AWeapon *weapon);
	virtual bool MustDrawLog(EHudState state);
	virtual void SetMugShotState(const char *state_name, bool wait_till_done = false, bool reset = false);

	// The HUD message layers below and above the bar.
	void DrawBottomStuff(EHudState state);
	void DrawTopStuff(EHudState state);
	void DrawCrosshair();

	// Attaches a message under an id, replacing the one with the same id.
	void AttachMessage(DHUDMessage *msg, unsigned int id, int layer = 0);
	// Removes the message with that id and returns it, or null.
	DHUDMessage *DetachMessage(unsigned int id);
	// Removes and destroys every message.
	void DetachAllMessages();

	// Shows the attached player's name for a while, under the id
	// PlayerNameMessageId.
	void ShowPlayerName();
	static constexpr unsigned int PlayerNameMessageId = 'P' | 'N' << 8 | 'A' << 16 | 'M' << 24;

	// The player whose state the bar shows.
	player_t *CPlayer = nullptr;
	int RelTop = 0;
	int HorizontalResolution = 320;
	int VerticalResolution = 200;
	bool IsScaled = false;
	// How far the bar's top lies below where it would be on a screen of the
	// bar's own height, in bar heights; 0 when scaled.
	double TopDisplacement = 0;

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

// The top row of the status bar on the screen, and its top line in the
// bar's own coordinates (the same unless the bar is scaled).
extern int gST_Y;
extern int ST_Y;
// The left column of the bar, on the screen and in the bar's coordinates.
extern int gST_X;
extern int ST_X;
// Scale the bar to the screen.
EXTERN_CVAR(Bool, st_scale)
// Forces the status bar on, over a full-screen view.
extern bool SB_ForceActive;

// Destroys the status bar.
void ST_Clear();
// Reloads the crosshair picture; force reloads it even when unchanged.
void ST_LoadCrosshair(bool force = false);
// The alternative full-screen HUD, in place of the bar.
EXTERN_CVAR(Bool, hud_althud)
void DrawHUD();
// Reads the alternative HUD's configuration.
void HUD_InitHud();

// The SBARINFO status bar language.
class SBarInfo
{
public:
	// Reads the SBARINFO lumps.
	static void Load();

	// The GAME_* bit of the game the script's bar is made for; 0 for none.
	int gameType = 0;
};
// The loaded scripts: [0] the custom one of the loaded files, [1] the
// game's default; null where none is loaded.
extern SBarInfo *SBarInfoScript[2];

// The bar an SBARINFO script describes; script 1 is the game's. Until
// SBARINFO bars exist this is a plain 320 x 200 bar.
DBaseStatusBar *CreateCustomStatusBar(int script);
// The Calvur game's bar; a plain 320 x 200 bar until it exists.
DBaseStatusBar *CreateCalvurStatusBar();
// Destroys the current bar and makes the one a new game uses: a plain bar
// for a title level, else the one the game and the SBARINFO scripts choose.
void ST_CreateStatusBar(bool bTitleLevel);
