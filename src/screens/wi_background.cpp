// The level-end screen's background: choosing it by game and level, reading
// the episode-map script, stepping its animations and drawing it.

#include "screens/wi_background.h"

#include <strings.h>

#include "console/c_console.h"
#include "core/m_random.h"
#include "core/sc_man.h"
#include "gameflow/g_level.h"
#include "resourcefiles/gamenames.h"
#include "resourcefiles/w_wad.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_video.h"

namespace
{

// The space the map's coordinates are given in.
constexpr int SpotWidth = 320;
constexpr int SpotHeight = 200;

// Null when no texture is found under the name; the callers keep the null and skip it when
// drawing.
FTexture *FindPicture(const char *name)
{
	const FTextureID id = TexMan.CheckForTexture(name, TEXUSE_MiscPatch, TEXLOOKUP_TryAny);
	return id.isValid() ? TexMan[id] : nullptr;
}

// Level names are compared as map lumps are: 8 characters, any case.
bool SameLevel(const FString &a, const FString &b)
{
	return strncasecmp(a.GetChars(), b.GetChars(), 8) == 0;
}

bool Visited(const FString &level)
{
	// A level without level info counts as neither visited nor unvisited, so NotVisited is not the
	// negation of Visited.
	const level_info_t *info = FindLevelInfo(level.GetChars());
	return info != nullptr && (info->flags & LEVEL_VISITED) != 0;
}

bool NotVisited(const FString &level)
{
	const level_info_t *info = FindLevelInfo(level.GetChars());
	return info != nullptr && (info->flags & LEVEL_VISITED) == 0;
}

// The script words that start a statement, in this order.
enum
{
	KW_Background,
	KW_Splat,
	KW_Pointer,
	KW_Spots,
	KW_IfEntering,
	KW_IfNotEntering,
	KW_IfVisited,
	KW_IfNotVisited,
	KW_IfLeaving,
	KW_IfNotLeaving,
	KW_IfTravelling,
	KW_IfNotTravelling,
	KW_Animation,
	KW_Pic,
	KW_NoAutostartMap,
};

// The index MustMatchString returns is used as the keyword, so this list must follow the enum's
// order and end with a null.
const char *const ScriptKeywords[] = {"Background", "Splat", "Pointer", "Spots", "IfEntering", "IfNotEntering",
    "IfVisited", "IfNotVisited", "IfLeaving", "IfNotLeaving", "IfTravelling", "IfNotTravelling", "Animation", "Pic",
    "NoAutostartMap", nullptr};

// "Animation x, y, period [ONCE] { frames }" or with a single frame.
void ReadAnimation(FScanner &sc, FBackgroundAnim &an)
{
	sc.MustGetNumber();
	an.mX = sc.IntValue;
	sc.MustGetNumber();
	an.mY = sc.IntValue;
	sc.MustGetNumber();
	an.mPeriodTics = sc.IntValue;
	// With ONCE, advanceAnimations holds the last frame after one pass instead of wrapping to the
	// first.
	if (sc.CheckString("once"))
		an.mPlayOnce = 1;
	if (sc.CheckString("{"))
	{
		while (!sc.CheckString("}"))
		{
			sc.MustGetString();
			an.mFrames.Push(FindPicture(sc.TokenText));
		}
	}
	else
	{
		sc.MustGetString();
		an.mFrames.Push(FindPicture(sc.TokenText));
	}
	// -1 so that the first step shows frame 0; that step falls on a random tic from 1 to the
	// period (period 8 gives 1 to 8), so animations do not all step together.
	an.mFrame = -1;
	// A period of 0 or less steps every tic; there is nothing to divide by.
	an.mNextTic = an.mPeriodTics > 0 ? M_Random() % an.mPeriodTics + 1 : 1;
}

// "Pic x, y, name": a still picture.
void ReadPicture(FScanner &sc, FBackgroundAnim &an)
{
	sc.MustGetNumber();
	an.mX = sc.IntValue;
	sc.MustGetNumber();
	an.mY = sc.IntValue;
	sc.MustGetString();
	an.mFrames.Push(FindPicture(sc.TokenText));
	// Only the kind bits are added, so a condition set before the call stays; frame 0 is shown
	// from the start.
	an.mKindAndCondition |= ANIM_Picture;
	an.mFrame = 0;
}

} // namespace

bool WI_IsEpisodeMapName(const char *name)
{
	// name[1] and name[2] are read only after the earlier character matched, so a short string
	// stops at its terminator; "E2M5" is true, "MAP01" false.
	return name != nullptr && (name[0] == 'e' || name[0] == 'E') && name[1] >= '1' && name[1] <= '3' &&
	       (name[2] == 'm' || name[2] == 'M');
}

bool FInterBackground::LoadBackground(bool entering)
{
	// The background's tic count restarts on every call, even one that returns early.
	mBackgroundTics = 0;
	const FString &current = mResults->current;
	const FString &next = mResults->next;
	const bool mapxx = (gameinfo.flags & GI_MAPxx) != 0;
	const int game = gameinfo.gametype;
	const bool episodic = (game & (GAME_Yelk | GAME_Quon)) != 0;

	FString name;
	// Leaving uses the finished level's exit picture; entering uses the next level's enter picture
	// when it has level info. Without that info only episodic games and GAME_Valtrin go on to
	// defaults; others return false before anything is cleared, keeping the current background.
	if (!entering)
	{
		name = FindLevelInfo(current.GetChars())->ExitPic;
	}
	else if (const level_info_t *info = FindLevelInfo(next.GetChars(), false))
	{
		name = info->EnterPic;
	}
	else if (!episodic && game != GAME_Valtrin)
	{
		return false;
	}

	if (name.IsEmpty())
	{
		if (episodic)
		{
			const FString &map = entering ? next : current;
			if (!mapxx && WI_IsEpisodeMapName(map.GetChars()))
			{
				// An episode map uses the script named after its episode: map E2M3 gives
				// "$IN_EPI2".
				name.Format("$IN_EPI%c", map[1]);
			}
			else if (!entering)
			{
				name = "INTERPIC";
			}
			else
			{
				// The finished level's own picture stays for the next one.
				if (!FindLevelInfo(current.GetChars())->ExitPic.IsEmpty())
					return false;
				// Entering a non-episode map keeps the present background when the finished level
				// had its own exit picture; without MAPxx names it also keeps it unless the
				// finished level is an episode map and the next is not.
				if (!mapxx && !(WI_IsEpisodeMapName(current.GetChars()) && !WI_IsEpisodeMapName(next.GetChars())))
					return false;
				name = "INTERPIC";
			}
		}
		else if (game == GAME_Valtrin)
		{
			if (!entering)
				name = "FLOOR16";
			else if (WI_IsEpisodeMapName(next.GetChars()))
				name.Format("$IN_VLT%c", next[1]);
			else
				return false;
		}
		else if (game == GAME_Orsek)
		{
			if (entering)
				return false;
			name = "INTERPIC";
		}
		else
		{
			if (entering)
				return false;
			// With no border flat the picture is dropped and nothing else is loaded.
			if (gameinfo.borderFlat.IsEmpty())
			{
				mBackgroundPicture = nullptr;
				return false;
			}
			name = gameinfo.borderFlat;
		}
	}

	// The former script's spots, animations and pictures are dropped only once a name has been
	// chosen.
	mSpots.Clear();
	mAnimations.Clear();
	mPointerPictures.Clear();
	mSplatPicture = nullptr;
	mBackgroundPicture = nullptr;

	bool noautostart = false;
	if (name[0] == '$')
	{
		const char *lumpname = name.GetChars() + 1;
		// The script is sought by full name first, then by short lump name; a missing one is
		// reported and the plain INTERPIC picture is used instead.
		int lump = Wads.CheckNumForFullName(lumpname, true);
		if (lump < 0)
			lump = Wads.CheckNumForName(lumpname);
		if (lump >= 0)
		{
			ReadScript(lump, noautostart);
			// Only a script can set noautostart; every plain picture answers false.
			return noautostart;
		}
		Printf("Intermission script %s not found!\n", lumpname);
		name = "INTERPIC";
	}
	mBackgroundPicture = FindPicture(name.GetChars());
	return noautostart;
}

void FInterBackground::ReadScript(int lump, bool &noautostart)
{
	FScanner sc(lump);
	while (sc.GetString())
	{
		// A fresh FBackgroundAnim per statement, so no condition, frame or level name carries over
		// from the one before.
		FBackgroundAnim an;
		const int keyword = sc.MustMatchString(ScriptKeywords);
		switch (keyword)
		{
		case KW_Background:
			sc.MustGetString();
			mBackgroundPicture = FindPicture(sc.TokenText);
			break;

		case KW_Splat:
			sc.MustGetString();
			mSplatPicture = FindPicture(sc.TokenText);
			break;

		case KW_Pointer:
			// Pointer names run to the end of the line: the first token on a new line is given
			// back to start the next statement.
			while (sc.GetString())
			{
				if (sc.CrossedLine)
				{
					sc.UnGet();
					break;
				}
				mPointerPictures.Push(FindPicture(sc.TokenText));
			}
			break;

		case KW_Spots:
			// A braced list of level name, x and y triples.
			sc.MustGetStringName("{");
			while (!sc.CheckString("}"))
			{
				FMapSpot spot;
				sc.MustGetString();
				spot.Level = sc.TokenText;
				sc.MustGetNumber();
				spot.x = sc.IntValue;
				sc.MustGetNumber();
				spot.y = sc.IntValue;
				mSpots.Push(spot);
			}
			break;

		case KW_NoAutostartMap:
			noautostart = true;
			break;

		case KW_Animation:
			ReadAnimation(sc, an);
			mAnimations.Push(an);
			break;

		case KW_Pic:
			ReadPicture(sc, an);
			mAnimations.Push(an);
			break;

		default:
		{
			// Reached only by the eight If keywords; this table follows their enum order, so
			// keyword - KW_IfEntering picks the matching condition bit.
			static const int conditions[] = {ANIM_IfEntering, ANIM_IfNotEntering, ANIM_IfVisited,
			    ANIM_IfNotVisited, ANIM_IfLeaving, ANIM_IfNotLeaving, ANIM_IfTravelling, ANIM_IfNotTravelling};
			an.mKindAndCondition = conditions[keyword - KW_IfEntering];
			sc.MustGetString();
			an.mLevelName = sc.TokenText;
			// The travelling forms name the level left first, then the level entered, as in
			// "IfTravelling E1M1 E1M2 Pic ...".
			if (keyword == KW_IfTravelling || keyword == KW_IfNotTravelling)
			{
				an.mFromLevelName = an.mLevelName;
				sc.MustGetString();
				an.mLevelName = sc.TokenText;
			}
			sc.MustGetString();
			if (sc.Compare("Animation"))
				ReadAnimation(sc, an);
			else if (sc.Compare("Pic"))
				ReadPicture(sc, an);
			else
				sc.ScriptError("Unknown token %s in intermission script", sc.TokenText);
			// The condition applies to the one Animation or Pic that follows it; any other token
			// is reported through ScriptError.
			mAnimations.Push(an);
			break;
		}
		}
	}
}

void FInterBackground::advanceAnimations()
{
	mBackgroundTics++;
	for (FBackgroundAnim &an : mAnimations)
	{
		// Still pictures are pinned to frame 0 every tic.
		if ((an.mKindAndCondition & ANIM_KindMask) != ANIM_Animation)
		{
			an.mFrame = 0;
			continue;
		}
		if (mBackgroundTics < an.mNextTic)
			continue;
		// With 3 frames a looping animation shows 0, 1, 2, 0, … and a play-once one stops at 2;
		// each step sets the next due tic one period later.
		if (++an.mFrame >= int(an.mFrames.Size()))
			an.mFrame = an.mPlayOnce ? int(an.mFrames.Size()) - 1 : 0;
		an.mNextTic = mBackgroundTics + an.mPeriodTics;
	}
}

bool FInterBackground::ConditionHolds(const FBackgroundAnim &an, bool entering) const
{
	const FString &current = mResults->current;
	const FString &next = mResults->next;
	// The kind bits are masked off; each statement sets at most one condition bit, and 0, no
	// condition, always holds.
	switch (an.mKindAndCondition & ~ANIM_KindMask)
	{
	case ANIM_IfEntering:
		// Entering tests the next level and leaving the finished one; the Not forms also hold at
		// the other stage.
		return entering && SameLevel(an.mLevelName, next);
	case ANIM_IfNotEntering:
		return !(entering && SameLevel(an.mLevelName, next));
	case ANIM_IfLeaving:
		return !entering && SameLevel(an.mLevelName, current);
	case ANIM_IfNotLeaving:
		return !(!entering && SameLevel(an.mLevelName, current));
	case ANIM_IfVisited:
		return Visited(an.mLevelName);
	case ANIM_IfNotVisited:
		return NotVisited(an.mLevelName);
	case ANIM_IfTravelling:
		return SameLevel(an.mFromLevelName, current) && SameLevel(an.mLevelName, next);
	case ANIM_IfNotTravelling:
		return !(SameLevel(an.mFromLevelName, current) && SameLevel(an.mLevelName, next));
	default:
		return true;
	}
}

bool FInterBackground::DrawAtSpot(FTexture *pic, int x, int y)
{
	if (pic == nullptr)
		return false;
	const int left = x - pic->GetScaledLeftOffset();
	const int top = y - pic->GetScaledTopOffset();
	const int right = left + pic->GetScaledWidth();
	const int bottom = top + pic->GetScaledHeight();
	// The picture must lie wholly inside: 20 wide with no offset, it is drawn at x 299, which ends
	// at 319, but refused at x 300, which ends at 320.
	if (left < 0 || right >= SpotWidth || top < 0 || bottom >= SpotHeight)
		return false;
	screen->DrawTexture(pic, x, y, {{DTA_320x200, true}});
	return true;
}

void FInterBackground::drawBackground(int stage, bool drawsplat, bool drawpointer)
{
	const int width = screen->GetWidth();
	const int height = screen->GetHeight();
	int animwidth = SpotWidth;
	int animheight = SpotHeight;
	// No picture clears the screen; a patch is drawn full screen over a filled border and its size
	// becomes the space the animations are placed in; any other texture is tiled as a flat.
	if (mBackgroundPicture == nullptr)
	{
		screen->Clear(0, 0, width, height, 0, 0);
	}
	else if (mBackgroundPicture->UseType == TEXUSE_MiscPatch)
	{
		screen->FillBorder(nullptr);
		screen->DrawTexture(mBackgroundPicture, 0, 0, {{DTA_Fullscreen, true}});
		animwidth = mBackgroundPicture->GetScaledWidth();
		animheight = mBackgroundPicture->GetScaledHeight();
	}
	else
	{
		screen->FlatFill(0, 0, width, height, mBackgroundPicture);
	}

	// Stage 0 is the counting stage; every other stage tests conditions as entering.
	const bool entering = stage != 0;
	for (const FBackgroundAnim &an : mAnimations)
	{
		// Frames that are unset (-1), past the list or not found are skipped.
		if (an.mFrame < 0 || an.mFrame >= int(an.mFrames.Size()) || an.mFrames[an.mFrame] == nullptr)
			continue;
		if (!ConditionHolds(an, entering))
			continue;
		screen->DrawTexture(an.mFrames[an.mFrame], an.mX, an.mY,
		    {{DTA_VirtualWidth, animwidth}, {DTA_VirtualHeight, animheight}});
	}

	if (drawsplat)
	{
		for (const FMapSpot &spot : mSpots)
		{
			// Each visited spot gets a splat, provided it fits inside 320x200.
			if (Visited(spot.Level))
				DrawAtSpot(mSplatPicture, spot.x, spot.y);
		}
	}

	if (drawpointer && mPointerPictures.Size() > 0)
	{
		for (const FMapSpot &spot : mSpots)
		{
			// Only the first spot naming the next level gets a pointer, drawn with the first
			// pointer picture that fits; other pictures are tried only when an earlier one does
			// not fit.
			if (spot.Level.CompareNoCase(mResults->next) != 0)
				continue;
			for (FTexture *pic : mPointerPictures)
			{
				if (DrawAtSpot(pic, spot.x, spot.y))
					break;
			}
			break;
		}
	}
}
