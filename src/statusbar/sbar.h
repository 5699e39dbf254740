#pragma once
// The status bar and its HUD messages.

#include <cstdint>

#include "console/c_cvars.h"
#include "core/tarray.h"
#include "objects/dobject.h"
#include "statusbar/hudmessages.h"
#include "statusbar/sbarinfo.h"
#include "video/v_font.h"
#include "video/v_imagecollection.h"

struct player_t;

// Bits of "paletteflash": alternative flash colours. No engine code tests
// pf_orsekweaps.
enum
{
	pf_orsekweaps = 1,
	pf_poison = 2,
	pf_ice = 4,
	pf_hazard = 8,
};
EXTERN_CVAR(Int, paletteflash)

// The four characters of a message id, the first in the low byte. Every
// producer packs its id here: a multi-character literal packs the other way.
constexpr uint32_t MakeMessageId(char a, char b, char c, char d)
{
	return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
	       uint32_t(uint8_t(d)) << 24;
}

// What the status bar area shows: the bar itself, the full-screen HUD,
// nothing, or the alternative HUD.
enum EHudState
{
	HUD_StatusBar = 0,
	HUD_Fullscreen = 1,
	HUD_None = 2,
	HUD_AltHud = 3,
};

class AInventory;
class AWeapon;
class PClass;
class FTexture;
class FSerializer;

// Everything drawn over the 3D view and the automap but the menus and the
// console: the bar area, the three message layers, the crosshair, the
// view's blend, the log, the power-up icons and the notices. The bars of
// the game data derive from it and override its operations by their place
// in the virtual table, so their order is part of the interface.
class DBaseStatusBar : public DObject
{
	DECLARE_CLASS(DBaseStatusBar, DObject)
	HAS_OBJECT_POINTERS
public:
	// For the type system: no geometry until SetScaled runs.
	DBaseStatusBar() = default;
	// A bar barHeight rows tall, drawn for a screen of baseWidth x
	// baseHeight, placed as st_scale says.
	DBaseStatusBar(int barHeight, int baseWidth, int baseHeight);

	void OnDestroy() override;

	virtual void SetScaled(bool scale, bool force = false);
	virtual void Tick();
	virtual void Draw(EHudState state);
	virtual void FlashItem(const PClass *itemtype);
	virtual void AttachToPlayer(player_t *player);
	virtual void FlashCrosshair();
	// blend: red, green, blue and alpha, 0 to 1; ends by setting the
	// palette blend.
	virtual void BlendView(float blend[4]);
	virtual void NewGame();
	virtual void ScreenSizeChanged();
	virtual void MultiplayerChanged();
	virtual void SetInteger(int pname, int param);
	// 1 toggles the log; anything else closes it.
	virtual void ShowPop(int popnum);
	virtual void ReceivedWeapon(AWeapon *weapon);
	virtual bool MustDrawLog(EHudState state);
	// The face of a bar that has one; the base has none and answers false.
	virtual bool SetMugShotState(const char *state_name, bool wait_till_done = false, bool reset = false);

	void DrawBottomStuff(EHudState state);
	void DrawTopStuff(EHudState state);
	void DrawMessages(int layer, int bottom);
	void DrawPowerups();
	void DrawLog();
	void DrawConsistancy() const;
	void DrawWaiting() const;
	void RefreshBackground() const;
	void DrawCrosshair();

	// Replaces a message with the same id (neither 0 nor 0xFFFFFFFF) and
	// inserts msg into the layer (0 to 2) in descending id order.
	void AttachMessage(DHUDMessage *msg, uint32_t id, int layer = 0);
	// Both return the unlinked message, or null.
	DHUDMessage *DetachMessage(DHUDMessage *msg);
	DHUDMessage *DetachMessage(uint32_t id);
	void DetachAllMessages();
	void ShowPlayerName();
	void SerializeMessages(FSerializer &arc);

	// The first item an inventory bar of n slots shows; not stored.
	AInventory *ValidateInvFirst(int numVisible) const;
	void GetCurrentAmmo(AInventory *&ammo1, AInventory *&ammo2, int &ammocount1, int &ammocount2) const;
	// The shown player's number, or -1 when none is shown.
	int GetPlayer() const;

	static constexpr uint32_t PlayerNameMessageId = MakeMessageId('P', 'N', 'A', 'M');

	int ST_X;
	int ST_Y;
	int BarHeight;
	int BaseWidth;
	int BaseHeight;
	bool IsScaled;
	bool Centered;
	bool OriginFixed;
	bool FullBorder;
	double CrosshairPulse;
	double TopDisplacement;
	FImageCollection BarImages;
	player_t *ShownPlayer;
	TGCPtr<DHUDMessage> MessageLayers[3];
	bool LogShown;

private:
	void ApplyGeometry(bool scale, bool force);
	// The head of the layer, with destroyed messages cut off the list.
	DHUDMessage *LayerHead(int layer);
	// The next message, cutting the list at a destroyed one.
	static DHUDMessage *NextMessage(DHUDMessage *msg);
	// The visibility bits of this frame, as the layers are drawn with.
	static int MessageVisibility();
	void DrawAutomapTexts() const;
	void DrawCoordinates() const;
	// The cut of a read list at the first message met before.
	void CutRepeatedMessages();
};

// The current status bar, or null.
extern DBaseStatusBar *StatusBar;

// Pages of the frame buffer on which the bar's background must still be
// drawn again.
extern int SB_state;
// Asks for the bar's background on every page: SB_state = the page count,
// or 0 without a bar or a screen.
void ST_SetNeedRefresh();

// The top row of the status bar on the screen (the screen height when the
// bar takes no room) and its left column. The view size, the automap and
// the console read gST_Y.
extern int gST_Y;
extern int gST_X;
// Scale the bar to the screen.
EXTERN_CVAR(Bool, st_scale)
// 0 no map label before the level name on the automap, 1 always, 2 only
// outside hubs.
EXTERN_CVAR(Int, am_showmaplabel)
// Show the view's coordinates.
EXTERN_CVAR(Bool, quarnel)
EXTERN_CVAR(Int, crosshair)
EXTERN_CVAR(Bool, crosshairforce)
EXTERN_CVAR(Color, crosshaircolor)
EXTERN_CVAR(Bool, crosshairhealth)
EXTERN_CVAR(Float, crosshairscale)
EXTERN_CVAR(Bool, crosshairgrow)
EXTERN_CVAR(Float, underwater_fade_scalar)
// The loaded crosshair graphic and its number; 0 and null for none.
extern int LoadedCrosshairNum;
extern FTexture *CrosshairImage;
// Forces the status bar on, over a full-screen view.
extern bool SB_ForceActive;

// Destroys the status bar and forgets the crosshair.
void ST_Clear();
// The automap title: the map name and ": " as am_showmaplabel says, then
// the prefix and the level name.
void ST_FormatMapName(FString &out, const char *colorPrefix = "");
// The alternative HUD's clock and latency lines, which move the power-up
// icons down; none until that HUD exists.
bool ST_IsTimeVisible();
bool ST_IsLatencyVisible();
// Reloads the crosshair picture; force reloads it even when unchanged.
void ST_LoadCrosshair(bool force = false);
// The alternative full-screen HUD, in place of the bar.
EXTERN_CVAR(Bool, hud_althud)
void DrawHUD();
// Reads the alternative HUD's configuration.
void HUD_InitHud();

// Which pictures GetInventoryIcon may choose, as SBARINFO's image flags.
enum
{
	INVICON_SkipIcon = 0x01,
	INVICON_SkipAltIcon = 0x02,
	INVICON_SkipSpawn = 0x04,
	INVICON_SkipReady = 0x08,
	INVICON_AltIconFirst = 0x10,
	INVICON_ForceScale = 0x40,
};
// The picture of an item: its icon or its alternative icon, else the first
// rotation of its spawn sprite or, for a weapon, its "Ready" sprite. The
// sprite of the spawn state is drawn at the item's scale: *applyscale is
// set then, unless INVICON_ForceScale.
FTextureID GetInventoryIcon(AInventory *item, uint32_t flags, bool *applyscale = nullptr);

// The bar an SBARINFO script describes: slot 0 the custom script, slot 1
// the game's. Never null: an empty slot is a fatal error.
DBaseStatusBar *CreateCustomStatusBar(int script);
// The Calvur game's bar.
DBaseStatusBar *CreateCalvurStatusBar();
// Destroys the current bar and makes the one a new game uses: a plain bar
// for a title level, else the one the game and the SBARINFO scripts choose.
void ST_CreateStatusBar(bool bTitleLevel);
