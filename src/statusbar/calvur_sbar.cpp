// The Calvur bar's life: its pictures, the health vial texture, the item
// flash and the motion of its pop-up screens.

#include "statusbar/calvur_sbar.h"

#include <algorithm>
#include <cstring>

#include "core/colormatcher.h"
#include "objects/dobjtype.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "video/v_video.h"

IMPLEMENT_CLASS(DCalvurStatusBar, false, false)

const char *const calvurLumpNames[CalvurImageCount] = {
    "INVCURS", "CURSOR01", "INVBACK", "INVTOP", "INVPOP", "INVPOP2", "INVPBAK", "INVPBAK2", "INVFONG0", "INVFONG1",
    "INVFONG2", "INVFONG3", "INVFONG4", "INVFONG5", "INVFONG6", "INVFONG7", "INVFONG8", "INVFONG9", "INVFONG%",
    "INVFONY0", "INVFONY1", "INVFONY2", "INVFONY3", "INVFONY4", "INVFONY5", "INVFONY6", "INVFONY7", "INVFONY8",
    "INVFONY9", "INVFONY%", "I_COMM", "I_MDKT", "I_ARM1", "I_ARM2", nullptr,
};

//==========================================================================
// The health vial
//==========================================================================

const FTexture::Span FHealthBar::DummySpan[2] = {{0, 2}, {0, 0}};

// Dirty starts true and VialValue at 0, so the first GetColumn or GetPixels builds an empty vial
// even before SetVial is called.
FHealthBar::FHealthBar() : FTexture(nullptr, -1)
{
	// Two columns per point of health: FillBar(0, 100, ...) fills columns 0 to 199.
	Width = 200;
	Height = 2;
	// Set directly: the sizes' own bits would be 7 and 127, and the vial's
	// columns are addressed up to 255.
	WidthBits = 8;
	HeightBits = 1;
	WidthMask = 255;
	static const uint8_t rgb[8][3] = {
	    {180, 228, 128}, // light green
	    {128, 180, 80},  // dark green
	    {196, 204, 252}, // light blue
	    {148, 152, 200}, // dark blue
	    {224, 188, 0},   // light gold
	    {208, 128, 0},   // dark gold
	    {216, 44, 44},   // light red
	    {172, 28, 28},   // dark red
	};
	for (int i = 0; i < 8; i++)
		Colors[i] = uint8_t(ColorMatcher.Pick(rgb[i][0], rgb[i][1], rgb[i][2]));
	std::memset(Pixels, 0, sizeof(Pixels));
}

// Columns below twice VialValue get the full two-row span and the rest the empty one. At 30
// health, columns 0 to 59 show and 60 to 199 stay transparent; at 999 or above 100, every column
// shows. Columns past 199 read column 199.
const uint8_t *FHealthBar::GetColumn(unsigned int column, const Span **spans_out)
{
	if (Dirty)
		MakeTexture();
	column = std::min(column, 199u);
	if (spans_out != nullptr)
		*spans_out = int(column) < 2 * VialValue ? &DummySpan[0] : &DummySpan[1];
	return Pixels + column * 2;
}

const uint8_t *FHealthBar::GetPixels()
{
	if (Dirty)
		MakeTexture();
	return Pixels;
}

// Reports a change whenever SetVial has moved the value since the last build.
bool FHealthBar::CheckModified()
{
	return Dirty;
}

void FHealthBar::Unload()
{
}

// 999 passes unclamped; any other value is held to 0..200, so negative health draws an empty vial.
// An unchanged value leaves the texture as built.
void FHealthBar::SetVial(int level)
{
	if (level != 999)
		level = std::clamp(level, 0, 200);
	if (level != VialValue)
	{
		VialValue = level;
		Dirty = true;
	}
}

void FHealthBar::FillBar(int min, int max, uint8_t light, uint8_t dark)
{
	for (int column = 2 * min; column < 2 * max; column++)
	{
		Pixels[column * 2] = light;
		Pixels[column * 2 + 1] = dark;
	}
}

// Above 100, green fills up to 200 - v and blue the rest: at 150, green covers 0 to 50 and blue 50
// to 100, and the blue grows from the right until 200 is all blue. Up to 100, v 15 picks gold
// (index 4) and v 5 red (index 6).
void FHealthBar::MakeTexture()
{
	const int v = VialValue;
	if (v == 999)
	{
		FillBar(0, 100, Colors[4], Colors[5]);
	}
	else if (v > 100)
	{
		FillBar(0, 200 - v, Colors[0], Colors[1]);
		FillBar(200 - v, 100, Colors[2], Colors[3]);
	}
	else
	{
		// Green, then gold at 20 and red at 10.
		const int light = v > 20 ? 0 : v > 10 ? 4 : 6;
		FillBar(0, v, Colors[light], Colors[light + 1]);
		FillBar(v, 100, 0, 0);
	}
	Dirty = false;
}

//==========================================================================
// The bar
//==========================================================================

DBaseStatusBar *CreateCalvurStatusBar()
{
	return new DCalvurStatusBar;
}

DCalvurStatusBar::DCalvurStatusBar() : DBaseStatusBar(32, 320, 200)
{
	LoadImages();
	ST_SetNeedRefresh();
	ResetPopups();
}

void DCalvurStatusBar::LoadImages()
{
	// FImageCollection takes the names as a plain list; the table stays
	// read-only.
	BarImages.Init(const_cast<const char **>(calvurLumpNames), CalvurImageCount);
	// A missing INVCURS image falls back to CURSOR01.
	CursorIndex = BarImages[imgINVCURS] != nullptr ? imgINVCURS : imgCURSOR01;
}

// NextPopup -1 means nothing is pending; POP_None there is a pending close, which Tick carries out
// once the pop-up is down.
void DCalvurStatusBar::ResetPopups()
{
	OpenPopup = POP_None;
	NextPopup = -1;
	PopupOffset = 0;
	PopupStep = 0;
	KeyListStart = 0;
	KeyScroll = 0;
	FlashAlpha = 0;
}

void DCalvurStatusBar::NewGame()
{
	Super::NewGame();
	LoadImages();
	ST_SetNeedRefresh();
	ResetPopups();
	if (ShownPlayer != nullptr)
		AttachToPlayer(ShownPlayer);
}

// Tick takes 1/14 off each tic, so the flash lasts 11 tics.
void DCalvurStatusBar::FlashItem(const PClass *)
{
	FlashAlpha = 0.75;
}

bool DCalvurStatusBar::MustDrawLog(EHudState)
{
	return false;
}

// index counts down only on keys, because && skips the decrement for other items: index 2 returns
// the third key.
AInventory *DCalvurStatusBar::KeyAt(int index) const
{
	if (ShownPlayer == nullptr || ShownPlayer->mo == nullptr || index < 0)
		return nullptr;
	PClass *key = PClass::FindClass(NAME_Key);
	if (key == nullptr)
		return nullptr;
	for (AInventory *item = ShownPlayer->mo->Inv.Get(); item != nullptr; item = item->Inv.Get())
	{
		if (item->IsKindOf(key) && index-- == 0)
			return item;
	}
	return nullptr;
}

// A different number waits in NextPopup for Tick. The key pop-up pressed again pages by 10: with
// 13 keys, the second press slides keys 10 to 12 in, and the third finds no key 20, closes, and
// puts KeyListStart back to 10.
void DCalvurStatusBar::ShowPop(int popnum)
{
	Super::ShowPop(popnum);
	if (popnum != OpenPopup)
	{
		KeyListStart = 0;
		NextPopup = popnum;
		return;
	}
	if (popnum == POP_Keys)
	{
		KeyScroll = 280;
		KeyListStart += 10;
		// Another page of keys: the pop-up stays and slides them in.
		if (KeyAt(KeyListStart) != nullptr)
			return;
	}
	NextPopup = POP_None;
	KeyScroll = 0;
	KeyListStart -= 10;
}

// PopupStep is this tic's motion, which DrawPopScreen interpolates. Opening moves 26 a tic, from 0
// to -104 in four tics; a pending switch first lowers the open pop-up back to 0, then swaps.
// KeyScroll loses 25 a tic, so 280 reaches 0 in 12 tics.
void DCalvurStatusBar::Tick()
{
	Super::Tick();
	if (FlashAlpha > 0)
		FlashAlpha = std::max(FlashAlpha - 1. / 14, 0.);
	PopupStep = 0;
	if (NextPopup != -1)
	{
		// The open pop-up goes down before another one comes up.
		if (PopupOffset < 0)
		{
			PopupStep = 26;
			PopupOffset += 26;
		}
		else
		{
			OpenPopup = NextPopup;
			NextPopup = -1;
		}
		return;
	}
	if (OpenPopup == POP_None)
	{
		PopupOffset = 0;
	}
	else if (PopupOffset >= -103)
	{
		PopupOffset -= 26;
		if (PopupOffset < -104)
			PopupOffset = -104;
		else
			PopupStep = -26;
	}
	KeyScroll = std::max(KeyScroll - 25, 0);
}

void DCalvurStatusBar::Draw(EHudState state)
{
	Super::Draw(state);
	if (state == HUD_StatusBar)
	{
		// The bar path draws its own pop-up above the bar and returns, so the pop-up is not drawn
		// twice.
		if (SB_state > 0)
			SB_state--;
		DrawMainBar();
		return;
	}
	if (state == HUD_Fullscreen)
	{
		ST_SetNeedRefresh();
		DrawFullScreenStuff();
	}
	if (OpenPopup != POP_None && PopupOffset < 0 && screen != nullptr)
		DrawPopScreen(screen->GetHeight());
}
