#pragma once
// The Calvur game's own status bar: a 320 x 32 bar with a health vial, an
// inventory strip and three pop-up screens that slide up from it, and a
// compact full-screen HUD.

#include <cstdint>

#include "statusbar/sbar.h"
#include "textures/textures.h"

class AInventory;

// The health vial: two rows of 200 columns, drawn column by column so that
// the unfilled part of the vial stays transparent. Not registered with the
// texture manager; the bar owns it.
class FHealthBar : public FTexture
{
public:
	FHealthBar();

	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override;
	const uint8_t *GetPixels() override;
	bool CheckModified() override;
	// Nothing to free: the pixels are the texture's own.
	void Unload() override;

	// 0 to 200 health, or 999 for god mode.
	void SetVial(int level);

	// Column-major: each column is its top byte, then its bottom byte.
	uint8_t Pixels[200 * 2];
	// Light and dark green, blue, gold and red.
	uint8_t Colors[8];
	int VialValue = 0;
	bool Dirty = true;

	// The whole column, then the terminator alone: an empty column.
	static const Span DummySpan[2];

private:
	void FillBar(int min, int max, uint8_t light, uint8_t dark);
	void MakeTexture();
};

// The names of BarImages, by index; the last has no name and stands for
// the minus sign, so that negative numbers get none.
constexpr int CalvurImageCount = 35;
extern const char *const calvurLumpNames[CalvurImageCount];

class DCalvurStatusBar : public DBaseStatusBar
{
	DECLARE_CLASS(DCalvurStatusBar, DBaseStatusBar)
public:
	DCalvurStatusBar();

	void Tick() override;
	void Draw(EHudState state) override;
	void FlashItem(const PClass *itemtype) override;
	void NewGame() override;
	// 1 the log, 2 the keys, 3 the status page; the same number again
	// closes it, after the key pop-up has paged through the keys.
	void ShowPop(int popnum) override;
	// The log is the log pop-up: the base's log box never appears.
	bool MustDrawLog(EHudState state) override;

	void DrawMainBar();
	void DrawFullScreenStuff();
	// bottom: the screen row the pop-up's resting place is measured from.
	void DrawPopScreen(int bottom);
	// The full-screen HUD's shadowed numbers: large digit images with the
	// ones digit step pixels left of x + 2 step, and the big font centred
	// in size cells.
	void DrINumberOuter(int value, int x, int y, bool center, int step) const;
	void DrBNumberOuterFont(int value, int x, int y, int size) const;
	// A picture at bar coordinates; nothing for null.
	void DrawImage(FTexture *img, int x, int y, double alpha = 1.0) const;
	void DrawDimImage(FTexture *img, int x, int y, bool dim) const;

	// Pop-up numbers; see the class comment.
	enum
	{
		POP_None = 0,
		POP_Log = 1,
		POP_Keys = 2,
		POP_Status = 3,
	};
	// Indices of BarImages.
	enum
	{
		imgINVCURS = 0,
		imgCURSOR01 = 1,
		imgINVBACK = 2,
		imgINVTOP = 3,
		imgINVPOP = 4,
		imgINVPOP2 = 5,
		imgINVPBAK = 6,
		imgINVPBAK2 = 7,
		imgFONG0 = 8,
		imgFONY0 = 19,
		imgCOMM = 30,
		imgMEDI = 31,
		imgARM1 = 32,
		imgARM2 = 33,
		imgNEGATIVE = 34,
	};

	FHealthBar HealthVial;
	int CursorIndex = 0;
	int OpenPopup = POP_None;
	int NextPopup = -1;
	int PopupOffset = 0;
	int PopupStep = 0;
	int KeyListStart = 0;
	int KeyScroll = 0;
	double FlashAlpha = 0;

private:
	void LoadImages();
	void ResetPopups();
	// Right-aligned digit images, ones digit at x, 7 pixels a digit; at bar
	// coordinates, or from the pop-up's corner at the clean scale.
	void DrINumber(int value, int x, int y, int imgBase) const;
	void DrINumberPopup(int value, int x0, int y0, int x, int y, int imgBase) const;
	void DrawInventoryStrip();
	void DrawLogPage(int x0, int y0) const;
	void DrawKeyPage(int x0, int y0) const;
	void DrawStatusPage(int x0, int y0) const;
	// The index-th key of the shown player's inventory, or null.
	AInventory *KeyAt(int index) const;
};
