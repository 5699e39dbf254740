// The pages of an intermission: a still picture with overlays, the fader
// and the scroller between two pictures.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/numconv.h"
#include "core/stringtable.h"
#include "gameflow/g_players.h"
#include "menu/menu.h"
#include "objects/dobjtype.h"
#include "platform/d_event.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "resourcefiles/w_wad.h"
#include "screens/intermission.h"
#include "sound/s_sound.h"
#include "swrenderer/scene/viewimports.h"
#include "video/gi.h"
#include "video/v_palette.h"
#include "video/v_video.h"

// When set, a key during a scroller no longer jumps to its end, though Responder still returns -1.
CVAR(Bool, nointerscrollabort, false, CVF_ARCHIVE | CVF_GLOBAL)

IMPLEMENT_CLASS(DIntermissionScreen, false, false)
IMPLEMENT_CLASS(DIntermissionScreenFader, false, false)
IMPLEMENT_CLASS(DIntermissionScreenScroller, false, false)

namespace
{

constexpr int PageSoundChannel = 34; // the voice channel, as an interface sound

// The game's own colours back on the display.
void RestoreGamePalette()
{
	if (screen == nullptr)
		return;
	PalEntry *pal = screen->GetPalette();
	for (int i = 0; i < 256; i++)
		pal[i] = GPalette.Colors[i];
	screen->UpdatePalette();
}

} // namespace

FTextureID DIntermissionScreen::ResolvePicture(const FString &name) const
{
	FString pic = name;
	if (name[0] == '@')
	{
		// "@N" picks the game's N-th finale page when N is exactly a number
		// in range; anything else the first page, or the title without any.
		char *end = nullptr;
		// With three finale pages, "@2" gives the second page, while "@9", "@x" and a bare "@" all
		// give the first.
		const long n = strtol(name.GetChars() + 1, &end, 10);
		const unsigned count = gameinfo.finalePages.Size();
		if (count == 0)
			pic = gameinfo.titlePage;
		else if (*end == 0 && end != name.GetChars() + 1 && n >= 1 && unsigned(n) <= count)
			pic = gameinfo.finalePages[unsigned(n) - 1].GetChars();
		else
			pic = gameinfo.finalePages[0].GetChars();
	}
	else if (name[0] == '$')
	{
		pic = GStrings(name.GetChars() + 1);
	}
	// An empty result gives an invalid ID, which the drawers treat as no picture.
	if (pic.IsEmpty())
		return FTextureID();
	return TexMan.CheckForTexture(pic.GetChars(), TEXUSE_MiscPatch, TEXLOOKUP_TryAny);
}

void DIntermissionScreen::Init(FIntermissionAction *desc, bool first)
{
	// A CD track is tried first. Only if there is none, or it cannot start, does the music name
	// apply; the finale music plays only on the first page, so later pages without music keep what
	// is playing.
	if (desc->mCDTrackNumber == 0 || !S_ChangeCDMusic(desc->mCDTrackNumber, desc->mCDDiscId, true))
	{
		if (desc->mMusicName.IsNotEmpty())
			S_ChangeMusic(desc->mMusicName.GetChars(), desc->mMusicOrder, desc->mLoopMusic);
		else if (first)
			S_ChangeMusic(gameinfo.finaleMusic.GetChars(), gameinfo.finaleOrder, desc->mLoopMusic);
	}
	mDurationTics = desc->mDurationTics;
	// Without a background name, mBackground and mTileBackground keep their prior values.
	if (desc->mBackgroundName.IsNotEmpty())
	{
		mBackground = ResolvePicture(desc->mBackgroundName);
		mTileBackground = desc->mTileBackground;
	}
	if (desc->mSoundName.IsNotEmpty())
		S_Sound(PageSoundChannel, S_FindSound(desc->mSoundName.GetChars()), 1.f, 0.f);
	if (desc->mPaletteLump.IsNotEmpty())
	{
		// A lump too short for 256 colours is passed over rather than read
		// beyond its end.
		const int lump = Wads.CheckNumForFullName(desc->mPaletteLump.GetChars(), true);
		if (lump >= 0 && Wads.LumpLength(lump) >= 768 && screen != nullptr)
		{
			const FMemLump data = Wads.ReadLump(lump);
			const FString bytes = data.GetString();
			const auto *rgb = reinterpret_cast<const uint8_t *>(bytes.GetChars());
			PalEntry *pal = screen->GetPalette();
			for (int i = 0; i < 256; i++)
				pal[i] = PalEntry{rgb[i * 3 + 2], rgb[i * 3 + 1], rgb[i * 3], GPalette.Colors[i].a};
			screen->UpdatePalette();
			// This flag makes OnDestroy restore the game palette and re-enable the menu, which
			// stays off while the lump's colours show.
			mPaletteChanged = true;
			*ViewImports.NoWipe = 1;
			M_EnableMenu(false);
		}
	}
	mOverlays.Clear();
	for (const FIntermissionOverlay &o : desc->mOverlays)
	{
		FOverlay overlay;
		overlay.mCondition = o.mCondition;
		// A missing overlay picture resolves to an invalid ID and is skipped when drawing.
		overlay.mPic = TexMan.CheckForTexture(o.mPictureName.GetChars(), TEXUSE_MiscPatch, TEXLOOKUP_TryAny);
		overlay.mX = o.mX;
		overlay.mY = o.mY;
		mOverlays.Push(overlay);
	}
	mTicsElapsed = 0;
}

int DIntermissionScreen::Responder(event_t *ev)
{
	return ev->type == EV_KeyDown ? -1 : 0;
}

// A page with no positive duration never ends by time; with a duration of 70, it returns -1 on the
// 70th call.
int DIntermissionScreen::Ticker()
{
	++mTicsElapsed;
	return mDurationTics > 0 && mTicsElapsed >= mDurationTics ? -1 : 0;
}

// Overlays without a condition always show, and in a multiplayer game conditional ones never do.
// Otherwise an overlay shows only if player 0's pawn is of the named class or derived from it.
bool DIntermissionScreen::CheckOverlay(unsigned i) const
{
	const FName cond = mOverlays[i].mCondition;
	if (cond == NAME_None)
		return true;
	if (cond == FName("Multiplayer") || multiplayer)
		return false;
	const PClass *cls = PClass::FindClass(cond);
	const AActor *mo = players[0].mo;
	return cls != nullptr && mo != nullptr && mo->IsKindOf(cls);
}

void DIntermissionScreen::DrawBackgroundAndOverlays()
{
	const int width = screen->GetWidth();
	const int height = screen->GetHeight();
	FTexture *bg = mBackground.isValid() ? TexMan[mBackground] : nullptr;
	// With no picture the screen is cleared; a tiled picture fills it, and any other is drawn
	// full-screen.
	if (bg == nullptr)
		screen->Clear(0, 0, width, height, 0, 0);
	else if (mTileBackground)
		screen->FlatFill(0, 0, width, height, bg);
	else
		screen->DrawTexture(bg, 0, 0, {{DTA_Fullscreen, true}});
	for (unsigned i = 0; i < mOverlays.Size(); i++)
	{
		FTexture *pic = mOverlays[i].mPic.isValid() ? TexMan[mOverlays[i].mPic] : nullptr;
		if (pic != nullptr && CheckOverlay(i))
			screen->DrawTexture(pic, mOverlays[i].mX, mOverlays[i].mY, {{DTA_320x200, true}});
	}
}

void DIntermissionScreen::Drawer()
{
	DrawBackgroundAndOverlays();
	if (!mTileBackground)
		screen->FillBorder(nullptr);
}

void DIntermissionScreen::OnDestroy()
{
	// The palette, wipe setting and menu are restored only by the screen that changed them.
	if (mPaletteChanged)
	{
		RestoreGamePalette();
		*ViewImports.NoWipe = 5;
		mPaletteChanged = false;
		M_EnableMenu(true);
	}
	S_StopSound(2);
	Super::OnDestroy();
}

//==========================================================================
//
// Fader
//
//==========================================================================

void DIntermissionScreenFader::Init(FIntermissionAction *desc, bool first)
{
	Super::Init(desc, first);
	mFadeKind = static_cast<FIntermissionActionFader *>(desc)->mFadeKind;
}

int DIntermissionScreenFader::Responder(event_t *ev)
{
	if (ev->type != EV_KeyDown)
		return 0;
	// The blend is cleared so that a key pressed mid-fade leaves no tint behind.
	V_SetBlend(0, 0, 0, 0);
	return -1;
}

int DIntermissionScreenFader::Ticker()
{
	// A fader needs an untiled picture; without one it ends on its first tic.
	if (mTileBackground || !mBackground.isValid())
		return -1;
	return Super::Ticker();
}

double DIntermissionScreenFader::FadeAmount() const
{
	// A fader without a length is a finished fade: a fade-in shows its
	// picture at once and a fade-out stays black until a key.
	double done = 1;
	if (mDurationTics > 0)
		done = std::clamp(double(mTicsElapsed) / mDurationTics, 0.0, 1.0);
	// With 70 tics of fade and 35 elapsed, done is 0.5 either way. A fade-in starts at 1, fully
	// covered, and falls to 0.
	return mFadeKind == 0 ? 1 - done : done;
}

void DIntermissionScreenFader::Drawer()
{
	if (mTileBackground || !mBackground.isValid())
		return;
	const double amount = FadeAmount();
	if (screen->Begin2D(false))
	{
		// The amount becomes the alpha of a black overlay: 0.5 gives 127, so the overlay is
		// 0x7F000000.
		const uint32_t overlay = uint32_t(TruncToInt32(amount * 255)) << 24;
		screen->DrawTexture(TexMan[mBackground], 0, 0, {{DTA_Fullscreen, true}, {DTA_ColorOverlay, overlay}});
		for (unsigned i = 0; i < mOverlays.Size(); i++)
		{
			FTexture *pic = mOverlays[i].mPic.isValid() ? TexMan[mOverlays[i].mPic] : nullptr;
			if (pic != nullptr && CheckOverlay(i))
				screen->DrawTexture(pic, mOverlays[i].mX, mOverlays[i].mY,
				    {{DTA_320x200, true}, {DTA_ColorOverlay, overlay}});
		}
		screen->FillBorder(nullptr);
	}
	else
	{
		// When Begin2D fails, the fade goes through V_SetBlend instead, on a scale of 0 to 256.
		V_SetBlend(0, 0, 0, TruncToInt32(amount * 256));
		Super::Drawer();
	}
}

//==========================================================================
//
// Scroller
//
//==========================================================================

void DIntermissionScreenScroller::Init(FIntermissionAction *desc, bool first)
{
	Super::Init(desc, first);
	auto *action = static_cast<FIntermissionActionScroller *>(desc);
	mFirstPicture = mBackground;
	// Without a second name, mSecondPicture stays invalid and Drawer keeps to the plain page.
	if (action->mSecondPicture.IsNotEmpty())
		mSecondPicture = ResolvePicture(action->mSecondPicture);
	mScrollDelayTics = action->mScrollDelayTics;
	mScrollTics = action->mScrollTics;
	mScrollDirection = action->mScrollDirection;
}

int DIntermissionScreenScroller::Responder(event_t *ev)
{
	if (ev->type != EV_KeyDown)
		return 0;
	if (!nointerscrollabort)
	{
		mBackground = mSecondPicture;
		// Moving elapsed to the end of the scroll makes Drawer take the plain path, with the
		// second picture already set as the background.
		mTicsElapsed = TruncToInt32(double(mScrollDelayTics) + mScrollTics);
	}
	return -1;
}

void DIntermissionScreenScroller::Drawer()
{
	const int64_t elapsed = mTicsElapsed;
	const int64_t delay = mScrollDelayTics;
	const int64_t span = mScrollTics;
	FTexture *first = mFirstPicture.isValid() ? TexMan[mFirstPicture] : nullptr;
	FTexture *second = mSecondPicture.isValid() ? TexMan[mSecondPicture] : nullptr;
	// Outside the scroll window, or without both pictures, the plain page is drawn. A span of 0
	// leaves the window empty, so the division below is never reached.
	if (elapsed < delay || elapsed >= delay + span || first == nullptr || second == nullptr)
	{
		Super::Drawer();
		return;
	}
	const int64_t w = int64_t(std::floor(first->GetScaledWidthDouble() + 0.5));
	const int64_t h = int64_t(std::floor(first->GetScaledHeightDouble() + 0.5));
	const int64_t t = elapsed - delay;
	// The offsets grow with the elapsed share of the span, computed in 64 bits: a width of 320, a
	// span of 640 and 320 tics elapsed give dx 160.
	const int64_t dx = w * t / span;
	const int64_t dy = h * t / span;
	int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
	switch (mScrollDirection)
	{
	// In direction 0 the first picture moves right by dx and the second follows at dx - w; the
	// other cases mirror this or turn it vertical.
	case 0:
		x1 = dx;
		x2 = dx - w;
		break;
	case 1:
		x1 = -dx;
		x2 = w - dx;
		break;
	case 2:
		y1 = dy;
		y2 = dy - h;
		break;
	default:
		y1 = -dy;
		y2 = h - dy;
		break;
	}
	const int vw = int(w), vh = int(h);
	screen->DrawTexture(first, double(x1), double(y1),
	    {{DTA_VirtualWidth, vw}, {DTA_VirtualHeight, vh}, {DTA_Masked, false}});
	screen->DrawTexture(second, double(x2), double(y2),
	    {{DTA_VirtualWidth, vw}, {DTA_VirtualHeight, vh}, {DTA_Masked, false}});
	screen->FillBorder(nullptr);
	// Once a scroll frame has been drawn, the second picture becomes the background for the plain
	// path that follows.
	mBackground = mSecondPicture;
}
