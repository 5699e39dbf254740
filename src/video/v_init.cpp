// Video start-up, the mode change and the blending tables.

#include <cassert>
#include <cstdlib>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/colormatcher.h"
#include "core/i_error.h"
#include "objects/dargs.h"
#include "platform/display/i_video.h"
#include "platform/i_system.h"
#include "video/mediaimports.h"
#include "video/v_font.h"
#include "video/v_palette.h"
#include "video/v_scale.h"
#include "video/v_video.h"

CVAR(Int, vid_defwidth, 1024, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, vid_defheight, 768, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, vid_defbits, 8, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, vid_fps, false, 0)
CVAR(Bool, ticker, false, 0)
CVAR(Int, vid_showpalette, 0, 0)
// -1 stands for the game's own amount.
CUSTOM_CVAR(Float, dimamount, -1.f, CVF_ARCHIVE)
{
	// Negative values other than -1 become -1 and values above 1 become 1; e.g. -0.5 gives -1 and
	// 1.7 gives 1.
	if (self < 0.f && self != -1.f)
		self = -1.f;
	else if (self > 1.f)
		self = 1.f;
}
CVAR(Color, dimcolor, 0xffd700, CVF_ARCHIVE)
CVAR(Bool, hud_scale, true, CVF_ARCHIVE)

CUSTOM_CVAR(Bool, vid_vsync, false, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (screen != nullptr)
		screen->SetVSync(*self);
}

CUSTOM_CVAR(Int, vid_refreshrate, 0, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (screen != nullptr)
		screen->NewRefreshRate();
}

IVideo *Video;
int DisplayBits;
bool setmodeneeded;
int NewWidth, NewHeight, NewBits;

ColorTable32k RGB32k;
ColorTable256k RGB256k;
// Level a of 0..64 holds each palette colour scaled by a/16 through Pack.
uint32_t Col2RGB8[65][256];
uint32_t Col2RGB8_Inverse[65][256];
uint32_t *Col2RGB8_LessPrecision[65];

namespace
{

uint32_t Col2RGB8_2[63][256];

// Packs each component times a / 16 into the three 10-bit fields.
uint32_t Pack(int r, int g, int b, int a)
{
	// Red takes bits 20-29, blue 10-19 and green 0-9; r = 255 at a = 64 gives 1020, within 10
	// bits, and a = 16 gives 255.
	return uint32_t((r * a) >> 4) << 20 | uint32_t((b * a) >> 4) << 10 | uint32_t((g * a) >> 4);
}

} // namespace

void V_BuildTransTables(const PalEntry *palette)
{
	// Entry [r][g][b] is ColorMatcher.Pick(r << 3 | r >> 2, ...) for the
	// first and Pick(r << 2 | r >> 4, ...) for the second.
	ColorMatcher.PickTable(5, RGB32k.All);
	ColorMatcher.PickTable(6, RGB256k.All);

	for (int a = 0; a <= 64; a++)
		for (int c = 0; c < 256; c++)
			Col2RGB8[a][c] = Pack(palette[c].r, palette[c].g, palette[c].b, a);
	// Levels 0 and 64 share the full tables; only 1..63 get masked copies.
	Col2RGB8_LessPrecision[0] = Col2RGB8[0];
	Col2RGB8_LessPrecision[64] = Col2RGB8[64];
	for (int a = 1; a < 64; a++)
	{
		for (int c = 0; c < 256; c++)
			Col2RGB8_2[a - 1][c] = Col2RGB8[a][c] & 0x3feffbff;
		Col2RGB8_LessPrecision[a] = Col2RGB8_2[a - 1];
	}
	for (int a = 0; a <= 64; a++)
		for (int c = 0; c < 256; c++)
			Col2RGB8_Inverse[a][c] = Pack(255 - palette[c].r, 255 - palette[c].g, 255 - palette[c].b, a) & 0x3feffbff;
}

namespace
{

int ArgValue(const char *option)
{
	// 0 when there are no arguments or the option is absent.
	const char *value = Args != nullptr ? Args->CheckValue(option) : nullptr;
	return value != nullptr ? int(strtol(value, nullptr, 10)) : 0;
}

// Stores the frame buffer in `screen` as the collector expects of a root.
void SetScreen(DFrameBuffer *buffer)
{
	screen = buffer;
	GC::WriteBarrier(buffer);
}

void DestroyScreen()
{
	V_DeleteFrameBuffer(screen);
}

} // namespace

// A display holds a window and its renderer, which must go before the next
// one is made on the same window: it cannot wait for the collector.
void V_DeleteFrameBuffer(DFrameBuffer *buffer)
{
	// Null is ignored; screen is cleared first, so the global never points at a deleted buffer.
	if (buffer == nullptr)
		return;
	if (screen == buffer)
		screen = nullptr;
	buffer->ObjFlags |= ObjDeleteAllowed;
	buffer->Destroy();
	delete buffer;
}

void V_Init(bool restart)
{
	addterm(V_Shutdown, "V_Shutdown");
	InitPalette();

	if (!restart)
	{
		int width = ArgValue("-width");
		int height = ArgValue("-height");
		ArgValue("-bits");
		// One given side sets the other at 8:6, e.g. -width 800 alone gives height 600 and -height
		// 600 alone gives width 800; neither uses the cvars.
		if (width == 0)
		{
			if (height == 0)
			{
				width = vid_defwidth;
				height = vid_defheight;
			}
			else
			{
				width = height * 8 / 6;
			}
		}
		else if (height == 0)
		{
			height = width * 6 / 8;
		}
		SetScreen(new DDummyFrameBuffer(width, height));
	}
	else if (screen != nullptr)
	{
		// On restart, the new game palette is copied into the screen's palette when it has one,
		// then pushed to the display.
		PalEntry *palette = screen->GetPalette();
		if (palette != nullptr)
		{
			for (int i = 0; i < 256; i++)
				palette[i] = GPalette.Colors[i];
		}
		screen->UpdatePalette();
	}
	// Both paths rebuild the tables from the current game palette.
	V_BuildTransTables(GPalette.Colors);
}

void V_Init2()
{
	assert(screen != nullptr && "V_Init makes the start-up screen first");
	// Size and gamma are read before DestroyScreen, which leaves screen null.
	int width = screen->GetWidth();
	int height = screen->GetHeight();
	// Only the start-up screen stores a gamma of its own; any other screen
	// already shows the variable's.
	auto *dummy = dynamic_cast<DDummyFrameBuffer *>(screen);
	float gamma = dummy != nullptr ? dummy->StoredGamma : float(Gamma);
	DestroyScreen();

	I_InitGraphics();
	I_ClosestResolution(&width, &height, 8);
	// SetResolution installs the new screen through V_DoModeSetup; the lines after it rely on
	// that, and failure ends the program.
	if (!Video->SetResolution(width, height, 8))
		I_FatalError("Could not set resolution to %d x %d x %d", width, height, 8);
	Printf("Resolution: %d x %d\n", screen->GetWidth(), screen->GetHeight());

	screen->SetGamma(gamma);
	MediaImports.RemapVoxels();
	FBaseCVar::ResetColors();
	C_NewModeAdjust();
	MediaImports.M_InitVideoModesMenu();
	V_SetBorderNeedRefresh();
	*MediaImports.setsizeneeded = true;
}

void V_Shutdown()
{
	if (screen != nullptr)
		DestroyScreen();
	V_ClearFonts();
}

bool V_DoModeSetup(int width, int height, int bits)
{
	// The current screen is handed over so the mode change can work from it.
	DFrameBuffer *buffer = I_SetMode(width, height, screen);
	if (buffer == nullptr)
		return false;
	SetScreen(buffer);
	screen->SetGamma(Gamma);
	// Fonts are preloaded only once the new screen is installed.
	FFont::StaticPreloadFonts();
	DisplayBits = bits;
	V_UpdateModeSize(width, height);
	MediaImports.M_RefreshModesList();
	return true;
}

void V_OutputResized(int width, int height)
{
	V_UpdateModeSize(width, height);
	*MediaImports.setsizeneeded = true;
	MediaImports.ScreenSizeChanged();
	C_NewModeAdjust();
}

bool IVideo::SetResolution(int width, int height, int bits)
{
	// With no screen the old mode equals the requested one, so a rejected request fails outright;
	// otherwise a rejected 1000 x 700 falls back to, say, a working 800 x 600 and still returns
	// true.
	int oldwidth = width, oldheight = height, oldbits = bits;
	if (screen != nullptr)
	{
		oldwidth = screen->GetWidth();
		oldheight = screen->GetHeight();
		oldbits = DisplayBits;
	}
	I_ClosestResolution(&width, &height, bits);
	if (!I_CheckResolution(width, height, bits))
	{
		if (!I_CheckResolution(oldwidth, oldheight, oldbits))
			return false;
		width = oldwidth;
		height = oldheight;
		bits = oldbits;
	}
	return V_DoModeSetup(width, height, bits);
}

void IVideo::DumpAdapters()
{
	Printf("Multi-monitor support unavailable.\n");
}
