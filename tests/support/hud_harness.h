#pragma once
// The status bar and its messages drawn into a test frame buffer: a screen
// of a chosen size, a font of solid glyphs of known sizes, crosshair
// graphics registered by name, and readers of the drawn pixels.

#include <cstdint>
#include <string>

#include "statusbar/sbar.h"
#include "support/test_framebuffer.h"
#include "video/v_font.h"

class FTestTexture;

// Every glyph is a solid block of GlyphIndex, GlyphWidth x Height pixels
// (height 8); the space is blank and as wide.
class FHudTestFont : public FFont
{
public:
	static constexpr int GlyphWidth = 6;
	static constexpr uint8_t GlyphIndex = 200;

	FHudTestFont();
	~FHudTestFont() override;
	FTexture *GetChar(int code, int *const width) const override;
	int GetCharWidth(int code) const override;

private:
	FTestTexture *Glyph;
};

// The game's small font, which status bar scripts name: the test glyphs
// under the name "SmallFont" while the object lives.
class FHudSmallFont : public FFont
{
public:
	FHudSmallFont() : FFont(FName("SmallFont"))
	{
		Height = 8;
		SpaceWidth = FHudTestFont::GlyphWidth;
	}
	FTexture *GetChar(int code, int *const width) const override { return Glyphs.GetChar(code, width); }
	int GetCharWidth(int code) const override { return Glyphs.GetCharWidth(code); }

private:
	FHudTestFont Glyphs;
};

// A screen, the small font and a bar for one test; everything is put back
// when it ends.
class FHudHarness
{
public:
	FHudHarness(int width, int height, int pages = 1);
	~FHudHarness();
	FHudHarness(const FHudHarness &) = delete;
	FHudHarness &operator=(const FHudHarness &) = delete;

	// A new plain bar of the given height as StatusBar.
	DBaseStatusBar *MakeBar(int barHeight = 0);
	// Clears the pixels to Background and forgets the recorded calls.
	void ClearScreen();
	// The formula palette of the drawer tests as the game palette, and the
	// drawers' shade tables, so that stencils (the crosshair) can be drawn
	// and their colours read back; the colour matcher is let go at the end.
	void UseDistinctPalette();

	struct Box
	{
		int Left = 0, Top = 0, Right = 0, Bottom = 0; // right and bottom exclusive
		bool Empty = true;
		bool operator==(const Box &other) const
		{
			return Empty == other.Empty && (Empty || (Left == other.Left && Top == other.Top &&
			                                             Right == other.Right && Bottom == other.Bottom));
		}
	};
	// The box of the pixels that differ from Background.
	Box DrawnBox() const;
	// The pixels of one index inside the rectangle.
	int CountIndex(uint8_t index, int left, int top, int right, int bottom) const;
	// Writes the screen as a PNG for people to look at and prints its CRC-32.
	void SavePicture(const std::string &name) const;

	static constexpr uint8_t Background = 3;

	TestFrameBuffer *Screen;
	FHudTestFont Font;

private:
	DFrameBuffer *SavedScreen;
	FFont *SavedSmallFont;
	DBaseStatusBar *SavedBar;
	int SavedCleanX, SavedCleanY;
	bool SavedRecord;
	bool PaletteSet = false;
};

// Installs a bar and a screen where there are none, so that
// ST_SetNeedRefresh has them to ask of: SB_state then tells whether the
// background was asked for since the probe was made or reset.
class FRefreshProbe
{
public:
	FRefreshProbe();
	~FRefreshProbe();
	void Reset() { SB_state = 0; }
	// The background was asked for on every page of the screen.
	bool Asked() const;

private:
	DBaseStatusBar *Bar = nullptr;
	TestFrameBuffer *Screen = nullptr;
};
