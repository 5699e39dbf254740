// The keys of the MAPINFO intermission actions. Each kind tries its own
// keys first and falls back to those every page has.

#include <cmath>

#include "core/numconv.h"
#include "core/sc_man.h"
#include "resourcefiles/w_wad.h"
#include "screens/intermission.h"
#include "video/v_textcolors.h"

namespace
{

// A length: seconds as a number, or after a minus sign a count of tics.
// Huge or odd values truncate as the processor would, never undefined.
int ParseTics(FScanner &sc)
{
	sc.MustGetToken('=');
	// After a minus sign the integer is taken as tics without scaling, so "-20" gives 20 tics.
	if (sc.CheckToken('-'))
	{
		sc.MustGetToken(TK_IntConst);
		return sc.IntValue;
	}
	if (!sc.CheckToken(TK_IntConst))
		sc.MustGetToken(TK_FloatConst);
	// Seconds become tics at 35 per second, truncated, so 2.5 gives 87.
	return TruncToInt32(sc.FloatValue * 35);
}

// A word value such as FadeIn or Default: keywords of the scanner count as
// words too.
void GetWord(FScanner &sc)
{
	sc.MustGetToken('=');
	sc.MustGetAnyToken();
}

bool Is(FScanner &sc, const char *key)
{
	return sc.Compare(key);
}

} // namespace

// Each subclass constructor below replaces this default with its own screen class.
FIntermissionAction::FIntermissionAction() : mScreenClass(RUNTIME_CLASS(DIntermissionScreen))
{
}

FIntermissionActionFader::FIntermissionActionFader()
{
	mScreenClass = RUNTIME_CLASS(DIntermissionScreenFader);
}

FIntermissionActionWiper::FIntermissionActionWiper()
{
	mScreenClass = WIPER_ID;
}

FIntermissionActionTextscreen::FIntermissionActionTextscreen()
{
	mScreenClass = RUNTIME_CLASS(DIntermissionScreenText);
}

FIntermissionActionCast::FIntermissionActionCast()
{
	mScreenClass = RUNTIME_CLASS(DIntermissionScreenCast);
}

FIntermissionActionScroller::FIntermissionActionScroller()
{
	mScreenClass = RUNTIME_CLASS(DIntermissionScreenScroller);
}

// Returns false for a key it does not know, leaving the value unread for the caller to skip.
// Returns true once the value is consumed.
bool FIntermissionAction::ParseKey(FScanner &sc)
{
	if (Is(sc, "music"))
	{
		sc.MustGetToken('=');
		sc.MustGetToken(TK_StringConst);
		mMusicName = sc.TokenText;
		// The order is reset each time, so a later music key without one does not inherit an
		// earlier order.
		mMusicOrder = 0;
		if (sc.CheckToken(','))
		{
			sc.MustGetToken(TK_IntConst);
			mMusicOrder = sc.IntValue;
		}
	}
	else if (Is(sc, "cdmusic"))
	{
		sc.MustGetToken('=');
		sc.MustGetToken(TK_IntConst);
		mCDTrackNumber = sc.IntValue;
		// The disc id resets the same way; a negative number wraps when made unsigned.
		mCDDiscId = 0;
		if (sc.CheckToken(','))
		{
			sc.MustGetToken(TK_IntConst);
			mCDDiscId = unsigned(sc.IntValue);
		}
	}
	else if (Is(sc, "Time"))
	{
		mDurationTics = ParseTics(sc);
	}
	else if (Is(sc, "Background"))
	{
		sc.MustGetToken('=');
		sc.MustGetToken(TK_StringConst);
		mBackgroundName = sc.TokenText;
		// The tile flag resets with each Background key, and a palette lump can only follow a tile
		// flag.
		mTileBackground = false;
		if (sc.CheckToken(','))
		{
			sc.MustGetToken(TK_IntConst);
			mTileBackground = sc.IntValue != 0;
			if (sc.CheckToken(','))
			{
				sc.MustGetToken(TK_StringConst);
				mPaletteLump = sc.TokenText;
			}
		}
	}
	else if (Is(sc, "Sound"))
	{
		sc.MustGetToken('=');
		sc.MustGetToken(TK_StringConst);
		mSoundName = sc.TokenText;
	}
	else if (Is(sc, "Draw") || Is(sc, "DrawConditional"))
	{
		FIntermissionOverlay overlay;
		// DrawConditional takes a condition string before the picture; after that, both forms read
		// the picture and its x and y.
		const bool conditional = Is(sc, "DrawConditional");
		sc.MustGetToken('=');
		if (conditional)
		{
			sc.MustGetToken(TK_StringConst);
			overlay.mCondition = FName(sc.TokenText);
			sc.MustGetToken(',');
		}
		sc.MustGetToken(TK_StringConst);
		overlay.mPictureName = sc.TokenText;
		sc.MustGetToken(',');
		sc.MustGetToken(TK_IntConst);
		overlay.mX = sc.IntValue;
		sc.MustGetToken(',');
		sc.MustGetToken(TK_IntConst);
		overlay.mY = sc.IntValue;
		// Overlays accumulate in file order, which is also the order they are drawn.
		mOverlays.Push(overlay);
	}
	else
	{
		return false;
	}
	return true;
}

bool FIntermissionActionFader::ParseKey(FScanner &sc)
{
	if (!Is(sc, "FadeType"))
		return FIntermissionAction::ParseKey(sc);
	GetWord(sc);
	// An unknown fade word leaves the kind as it was and still returns true, so no error is
	// reported.
	if (Is(sc, "FadeIn"))
		mFadeKind = 0;
	else if (Is(sc, "FadeOut"))
		mFadeKind = 1;
	return true;
}

bool FIntermissionActionWiper::ParseKey(FScanner &sc)
{
	if (!Is(sc, "WipeType"))
		return FIntermissionAction::ParseKey(sc);
	static const struct
	{
		const char *name;
		int kind;
	} kinds[] = {{"Crossfade", -2}, {"Melt", -4}, {"Burn", -3}, {"Default", -1}};
	// Unknown names likewise leave mWipeKind unchanged.
	GetWord(sc);
	for (const auto &k : kinds)
	{
		if (Is(sc, k.name))
			mWipeKind = k.kind;
	}
	return true;
}

bool FIntermissionActionTextscreen::ParseKey(FScanner &sc)
{
	// The text keys are tried before the common ones.
	if (Is(sc, "Position"))
	{
		sc.MustGetToken('=');
		sc.MustGetToken(TK_IntConst);
		mTextX = sc.IntValue;
		sc.MustGetToken(',');
		sc.MustGetToken(TK_IntConst);
		mTextY = sc.IntValue;
	}
	else if (Is(sc, "TextLump"))
	{
		sc.MustGetToken('=');
		sc.MustGetToken(TK_StringConst);
		const int lump = Wads.CheckNumForFullName(sc.TokenText, true);
		if (lump >= 0)
		{
			// Lump text replaces any text read so far, while Text lines below append, each with a
			// newline: Text = "A", "B" gives "A\nB\n".
			mText = Wads.ReadLump(lump).GetString();
		}
		else
		{
			// Reported only for add-ons: the base data may name texts that a
			// game's own data leaves out.
			if (sc.TextLump >= 0 && Wads.GetLumpFile(sc.TextLump) > 1)
				sc.ScriptMessage("Unknown text lump '%s'", sc.TokenText);
			// The page then shows this message in place of the text.
			mText.Format("Unknown text lump '%s'", sc.TokenText);
		}
	}
	else if (Is(sc, "Text"))
	{
		sc.MustGetToken('=');
		do
		{
			sc.MustGetToken(TK_StringConst);
			mText += sc.TokenText;
			mText += '\n';
		} while (sc.CheckToken(','));
	}
	else if (Is(sc, "TextColor"))
	{
		sc.MustGetToken('=');
		sc.MustGetToken(TK_StringConst);
		mTextColor = V_FindFontColor(FName(sc.TokenText));
	}
	else if (Is(sc, "TextDelay"))
	{
		mTextDelayTics = ParseTics(sc);
	}
	else if (Is(sc, "textspeed"))
	{
		sc.MustGetToken('=');
		sc.MustGetToken(TK_IntConst);
		// Unlike the other lengths, this is a raw count of tics per character, not seconds.
		mTicsPerChar = sc.IntValue;
	}
	else
	{
		return FIntermissionAction::ParseKey(sc);
	}
	return true;
}

bool FIntermissionActionCast::ParseKey(FScanner &sc)
{
	if (Is(sc, "CastName"))
	{
		sc.MustGetToken('=');
		sc.MustGetToken(TK_StringConst);
		// The cast screen looks up a name starting with '$' in the string table.
		mCastName = sc.TokenText;
	}
	else if (Is(sc, "CastClass"))
	{
		sc.MustGetToken('=');
		sc.MustGetToken(TK_StringConst);
		mCastClassName = FName(sc.TokenText);
	}
	else if (Is(sc, "AttackSound"))
	{
		FCastSound sound;
		sc.MustGetToken('=');
		sc.MustGetToken(TK_StringConst);
		// Missile is 0, Melee is 1 and any other word is 255, which the cast screen plays as
		// melee.
		sound.mAttackKind = Is(sc, "Missile") ? 0 : Is(sc, "Melee") ? 1 : 255;
		sc.MustGetToken(',');
		sc.MustGetToken(TK_IntConst);
		// Only the low 8 bits are kept, so 300 becomes 44.
		sound.mFrameOffset = uint8_t(sc.IntValue);
		sc.MustGetToken(',');
		sc.MustGetToken(TK_StringConst);
		sound.mSoundName = sc.TokenText;
		mCastSounds.Push(sound);
	}
	else
	{
		return FIntermissionAction::ParseKey(sc);
	}
	return true;
}

bool FIntermissionActionScroller::ParseKey(FScanner &sc)
{
	if (Is(sc, "ScrollDirection"))
	{
		static const char *const directions[] = {"Left", "Right", "Up", "Down", nullptr};
		GetWord(sc);
		// The index, from Left 0 to Down 3, is what the scroller's Drawer switches on; an unknown
		// word changes nothing.
		const int dir = sc.MatchString(directions);
		if (dir >= 0)
			mScrollDirection = dir;
	}
	else if (Is(sc, "InitialDelay"))
	{
		mScrollDelayTics = ParseTics(sc);
	}
	else if (Is(sc, "ScrollTime"))
	{
		mScrollTics = ParseTics(sc);
	}
	else if (Is(sc, "Background2"))
	{
		sc.MustGetToken('=');
		sc.MustGetToken(TK_StringConst);
		mSecondPicture = sc.TokenText;
	}
	else
	{
		return FIntermissionAction::ParseKey(sc);
	}
	return true;
}
