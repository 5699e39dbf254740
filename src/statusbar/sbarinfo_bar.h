#pragma once
// The status bar an SBARINFO script draws: the wrapper the engine holds as
// its bar, and the state every command reads while it ticks and draws.

#include "statusbar/sbar.h"
#include "statusbar/sbarinfo_coordinate.h"
#include "video/v_font.h"
#include "video/v_imagecollection.h"

class AInventory;
class DSBarInfoWrapper;
class SBarInfoMainBlock;
class APlayerPawn;
struct player_t;

// The ten inventory-bar images that follow a script's own images.
constexpr int SBarInfoInventoryImageCount = 10;
extern const char *const SBarInfoInventoryImages[SBarInfoInventoryImageCount];

class DSBarInfo
{
public:
	DSBarInfo(DBaseStatusBar *wrapper, SBarInfo *script);
	~DSBarInfo();
	DSBarInfo(const DSBarInfo &) = delete;
	DSBarInfo &operator=(const DSBarInfo &) = delete;

	void Tick();
	void Draw(EHudState state);
	void NewGame();
	void ShowPop(int popnum);
	bool MustDrawLog(EHudState state) const;
	void ScreenSizeChanged();
	// Starts the flashes of the selected item: the use flash and the
	// pick-up cursor. The item's class does not matter.
	void _FlashItem(const PClass *itemtype);

	// One texture at a command's position; changes nothing in the bar.
	// clip holds insets from the left, top, right and bottom edges of the
	// image in virtual pixels, 0 for no clipping on that side.
	void DrawGraphic(FTexture *texture, SBarInfoCoordinate x, SBarInfoCoordinate y, int xOffset, int yOffset,
	    double alpha, bool fullScreenOffsets, bool translate = false, bool dim = false, int offsetFlags = 0,
	    bool alphaMap = false, int forceWidth = -1, int forceHeight = -1, const double *clip = NoClip,
	    bool clearDontDraw = false) const;
	// A line of text; changes nothing in the bar.
	void DrawString(FFont *font, const char *text, SBarInfoCoordinate x, SBarInfoCoordinate y, int xOffset,
	    int yOffset, double alpha, bool fullScreenOffsets, EColorRange translation, int spacing = 0,
	    bool drawShadow = false, int shadowX = 2, int shadowY = 2) const;

	static const double NoClip[4];

	AInventory *Ammo1 = nullptr;
	AInventory *Ammo2 = nullptr;
	int Ammo1Amount = 0;
	int Ammo2Amount = 0;
	AInventory *Armor = nullptr;
	// The shown player's ammunition and armour items, looked up afresh.
	void RefreshShownItems();
	FImageCollection ImageSet;
	int InventoryImageBase;
	player_t *Player = nullptr;
	// The shown player's pawn, or null.
	APlayerPawn *ShownPawn() const;
	DBaseStatusBar *Wrapper;
	bool IsScaled;
	SBarInfo *Script;
	int PendingPopup = 0;
	int CurrentPopup = 0;
	int LastBlock = -1;
	bool ScalingForced = false;
	SBarInfoMainBlock *LastInventoryBlock = nullptr;
	SBarInfoMainBlock *LastPopupBlock = nullptr;

private:
	// The "inventory" overlay of the HUD mode, while the inventory is open.
	void DrawInventoryOverlay(EHudState state);
	// The player translation a translatable image is drawn with.
	int PlayerTranslation() const;
	// Maps a status-bar rectangle of the script's resolution onto the
	// scaled bar.
	void ScaledToReal(double &x, double &y, double &w, double &h) const;
};

class DSBarInfoWrapper : public DBaseStatusBar
{
	DECLARE_CLASS(DSBarInfoWrapper, DBaseStatusBar)
public:
	// For the object system: a plain base bar with no script, whose
	// overrides do only the base's work.
	DSBarInfoWrapper();
	explicit DSBarInfoWrapper(SBarInfo *script);

	void OnDestroy() override;
	void SetScaled(bool scale, bool force = false) override;
	void Tick() override;
	void Draw(EHudState state) override;
	void AttachToPlayer(player_t *player) override;
	void NewGame() override;
	void ScreenSizeChanged() override;
	void ShowPop(int popnum) override;
	void ReceivedWeapon(AWeapon *weapon) override;
	void FlashItem(const PClass *itemtype) override;
	bool MustDrawLog(EHudState state) override;
	bool SetMugShotState(const char *state_name, bool wait_till_done = false, bool reset = false) override;

	// Owned; null only in an instance of the object system.
	DSBarInfo *Bar = nullptr;
};
