// The top level of SBARINFO scripts: options, status bar blocks, mug shot
// states, popups, and the lumps a script includes or builds on.

#include <strings.h>

#include <cstring>

#include "core/i_error.h"
#include "core/sc_man.h"
#include "resourcefiles/w_wad.h"
#include "statusbar/sbarinfo.h"
#include "statusbar/sbarinfo_commands.h"
#include "video/gi.h"

namespace
{

// MustMatchString returns the index of the matched word, and that index is the case taken in
// ParseTopLevel, so this list must stay in the same order as the enum below; the null entry ends
// the list.
const char *const SBarInfoTopLevelKeywords[] = {
    "base",
    "height",
    "interpolatehealth",
    "interpolatearmor",
    "completeborder",
    "monospacefonts",
    "lowerhealthcap",
    "resolution",
    "statusbar",
    "mugshot",
    "createpopup",
    nullptr,
};
// One value per keyword, in the order of SBarInfoTopLevelKeywords.
enum
{
	SBARINFO_BASE,
	SBARINFO_HEIGHT,
	SBARINFO_INTERPOLATEHEALTH,
	SBARINFO_INTERPOLATEARMOR,
	SBARINFO_COMPLETEBORDER,
	SBARINFO_MONOSPACEFONTS,
	SBARINFO_LOWERHEALTHCAP,
	SBARINFO_RESOLUTION,
	SBARINFO_STATUSBAR,
	SBARINFO_MUGSHOT,
	SBARINFO_CREATEPOPUP,
};

// The matched index is used directly as the StatusBlocks slot in ParseStatusBar, so the order here
// is the order of the block types.
const char *const SBarInfoBlockNames[] = {
    "none",
    "fullscreen",
    "normal",
    "automap",
    "inventory",
    "inventoryfullscreen",
    "popuplog",
    "popupkeys",
    "popupstatus",
    nullptr,
};

// The games whose standard bar a script may build on, and the engine's lump
// that holds it.
struct SBarInfoStandardBar
{
	const char *Game;
	const char *Path;
};
// ParseBase compares Game without case and looks Path up as a full lump name; a match parses that
// lump in place.
constexpr SBarInfoStandardBar SBarInfoStandardBars[] = {
    {"Yelk", "sbarinfo/yelk.txt"},
    {"Valtrin", "sbarinfo/valtrin.txt"},
    {"Orsek", "sbarinfo/orsek.txt"},
};

// Each name picks the bits at the same index in SBarInfoMugShotFlagBits, so the two arrays must
// stay in step; "health2" and "healthspecial" also set UsesLevels.
const char *const SBarInfoMugShotStateFlags[] = {"health", "health2", "healthspecial", "directional", nullptr};
constexpr uint8_t SBarInfoMugShotFlagBits[] = {
    FMugShotState::UsesLevels,
    FMugShotState::UsesLevels | FMugShotState::Health2,
    FMugShotState::UsesLevels | FMugShotState::HealthSpecial,
    FMugShotState::Directional,
};

bool SBarInfoMustGetBool(FScanner &sc)
{
	// Any nonzero value the scanner gives the boolean token counts as true.
	sc.MustGetBoolToken();
	return sc.IntValue != 0;
}

int SBarInfoMustGetInt(FScanner &sc)
{
	sc.MustGetToken(TK_IntConst);
	return sc.IntValue;
}

// A time in seconds: a whole number is a time as well.
double SBarInfoMustGetSeconds(FScanner &sc)
{
	// Both "2" and "2.0" give 2.0; any other token kind is a script error raised by TokenMustBe.
	sc.MustGetAnyToken();
	if (sc.TokenKind == TK_IntConst)
		return sc.IntValue;
	sc.TokenMustBe(TK_FloatConst);
	return sc.FloatValue;
}

// Pops the lump off the chain being read, however its parse ends.
class FSBarInfoLumpInProgress
{
public:
	// The pop runs in the destructor, so a script error thrown out of the parse still leaves the
	// chain as it was; copying is deleted so that each push has exactly one pop.
	FSBarInfoLumpInProgress(TArray<int> &chain, int lump) : Chain(chain) { Chain.Push(lump); }
	~FSBarInfoLumpInProgress() { Chain.Pop(); }
	FSBarInfoLumpInProgress(const FSBarInfoLumpInProgress &) = delete;
	FSBarInfoLumpInProgress &operator=(const FSBarInfoLumpInProgress &) = delete;

private:
	TArray<int> &Chain;
};

} // namespace

void SBarInfo::ParseSBarInfo(int lumpnum)
{
	// Each call resets GameType to the running game's type, and that includes the call made for
	// every included lump; baseSet is local, so each lump tracks its own "base".
	GameType = gameinfo.gametype;
	bool baseSet = false;
	// The lump stays on LumpsBeingParsed for this whole call, which is the chain that
	// ParseLumpOnce checks.
	FSBarInfoLumpInProgress inProgress(LumpsBeingParsed, lumpnum);
	FScanner sc(lumpnum);
	sc.SetCMode(true);
	for (;;)
	{
		if (!sc.GetToken())
			break;
		// The include keyword may arrive as its own token kind or as a plain identifier.
		const bool include =
		    sc.TokenKind == TK_Include || (sc.TokenKind == TK_Identifier && sc.Compare("include"));
		if (include)
		{
			sc.MustGetToken(TK_StringConst);
			const int lump = Wads.CheckNumForFullName(sc.TokenText, true);
			if (lump == -1)
				sc.ScriptError("Lump '%s' not found", sc.TokenText);
			// The included lump is parsed completely before reading resumes here, and the
			// recursion and depth checks apply to it.
			ParseLumpOnce(sc, lump);
		}
		else if (sc.TokenKind == TK_Identifier)
		{
			ParseTopLevel(sc, baseSet);
		}
		else
		{
			// Anything else ends the lump, without a word.
			break;
		}
	}
}

void SBarInfo::ParseLumpOnce(FScanner &sc, int lumpnum)
{
	// Find returns Size() when the lump is absent, so any smaller index means the lump is already
	// open further up the chain, for example A includes B, which includes A.
	if (LumpsBeingParsed.Find(lumpnum) < LumpsBeingParsed.Size())
		sc.ScriptError("Recursive inclusion of lump '%s'.", Wads.GetLumpFullName(lumpnum));
	// The check runs before the nested call pushes, so with MaxIncludeDepth lumps already open the
	// next one is refused.
	if (int(LumpsBeingParsed.Size()) >= MaxIncludeDepth)
		sc.ScriptError("SBARINFO includes nested too deeply (more than %d levels).", MaxIncludeDepth);
	ParseSBarInfo(lumpnum);
}

void SBarInfo::ParseTopLevel(FScanner &sc, bool &baseSet)
{
	switch (sc.MustMatchString(SBarInfoTopLevelKeywords))
	{
	// The cases that return read their own terminator or block; those that break end at the shared
	// ';' after the switch.
	case SBARINFO_BASE:
		ParseBase(sc, baseSet);
		return;
	case SBARINFO_HEIGHT:
		Height = SBarInfoMustGetInt(sc);
		break;
	case SBARINFO_INTERPOLATEHEALTH:
		InterpolateHealth = SBarInfoMustGetBool(sc);
		if (sc.CheckToken(','))
			HealthInterpolationSpeed = SBarInfoMustGetInt(sc);
		break;
	case SBARINFO_INTERPOLATEARMOR:
		InterpolateArmor = SBarInfoMustGetBool(sc);
		if (sc.CheckToken(','))
			ArmorInterpolationSpeed = SBarInfoMustGetInt(sc);
		break;
	case SBARINFO_COMPLETEBORDER:
		CompleteBorder = SBarInfoMustGetBool(sc);
		break;
	case SBARINFO_MONOSPACEFONTS:
	{
		const bool monospace = SBarInfoMustGetBool(sc);
		sc.MustGetToken(',');
		sc.MustGetToken(TK_StringConst);
		// A zero MonospaceChar turns monospacing off; RealignString treats any nonzero value as
		// on.
		MonospaceChar = monospace ? sc.TokenText[0] : '\0';
		if (sc.CheckToken(','))
		{
			sc.MustGetToken(TK_Identifier);
			// Stored as 0, 1 and 2 for left, center and right.
			if (sc.Compare("left"))
				MonospaceAlignment = 0;
			else if (sc.Compare("center"))
				MonospaceAlignment = 1;
			else if (sc.Compare("right"))
				MonospaceAlignment = 2;
			else
				sc.ScriptError("Unknown alignment '%s'.", sc.TokenText);
		}
		break;
	}
	case SBARINFO_LOWERHEALTHCAP:
		LowerHealthCap = SBarInfoMustGetBool(sc);
		break;
	case SBARINFO_RESOLUTION:
	{
		const int width = SBarInfoMustGetInt(sc);
		sc.MustGetToken(',');
		const int height = SBarInfoMustGetInt(sc);
		// The bar divides by both.
		if (width < 1 || height < 1)
			sc.ScriptError("Resolution must be at least 1.");
		ResolutionWidth = width;
		ResolutionHeight = height;
		break;
	}
	case SBARINFO_STATUSBAR:
		ParseStatusBar(sc, baseSet);
		return;
	case SBARINFO_MUGSHOT:
		ParseMugShot(sc);
		return;
	case SBARINFO_CREATEPOPUP:
		ParseCreatePopup(sc);
		break;
	}
	sc.MustGetToken(';');
}

void SBarInfo::ParseBase(FScanner &sc, bool &baseSet)
{
	// "none" arrives as the TK_None token; any other game name must be an identifier.
	sc.MustGetAnyToken();
	if (sc.TokenKind != TK_None)
		sc.TokenMustBe(TK_Identifier);
	const FString game = sc.TokenText;
	bool found = false;
	for (const SBarInfoStandardBar &bar : SBarInfoStandardBars)
	{
		if (game.CompareNoCase(bar.Game) != 0)
			continue;
		found = true;
		const int lump = Wads.CheckNumForFullName(bar.Path, true);
		if (lump == -1)
			sc.ScriptError("Standard %s status bar not found.", game.GetChars());
		// The standard bars are the engine's own: a mod that replaces one
		// would change every script built on it.
		const int file = Wads.GetLumpFile(lump);
		// A file index above 0 means a loaded file supplies the lump rather than the engine's own
		// file.
		if (file > 0)
		{
			I_FatalError("File %s is overriding core lump sbarinfo/%s.txt.", Wads.GetWadFullName(file),
			    game.GetChars());
			return;
		}
		ParseLumpOnce(sc, lump);
	}
	// Names outside the table parse no lump: "Calvur" only sets GameType, and "None" sets it to 0.
	if (!found)
	{
		if (game.CompareNoCase("Calvur") == 0)
			GameType = GAME_Calvur;
		else if (game.CompareNoCase("None") == 0)
			GameType = 0;
		else
			sc.ScriptError("Bad game name: %s", game.GetChars());
	}
	// Set so that a later statusbar block in this lump keeps GameType.
	baseSet = true;
	sc.MustGetToken(';');
}

void SBarInfo::ParseStatusBar(FScanner &sc, bool baseSet)
{
	// A script that draws its own bars is used in place of the game's,
	// unless it named the bar it builds on.
	if (!baseSet)
		GameType = 0;
	sc.MustGetAnyToken();
	int type = STBAR_NONE;
	if (sc.TokenKind != TK_None)
	{
		sc.TokenMustBe(TK_Identifier);
		type = sc.MustMatchString(SBarInfoBlockNames);
	}
	// A block of the same type defined earlier, for example by the base lump, is freed and
	// replaced.
	delete StatusBlocks[type];
	StatusBlocks[type] = new SBarInfoMainBlock(this);
	if (type == STBAR_AUTOMAP)
		HasAutomapBlock = true;
	// The block reads its own braces, so ParseTopLevel expects no ';' after it.
	StatusBlocks[type]->Parse(sc, false);
}

void SBarInfo::ParseMugShot(FScanner &sc)
{
	sc.MustGetToken(TK_StringConst);
	FMugShotState state(sc.TokenText);
	if (sc.CheckToken(','))
	{
		// Flags are joined by ',' or '|'; for example "health, directional" gives UsesLevels |
		// Directional.
		do
		{
			sc.MustGetToken(TK_Identifier);
			const int flag = sc.MatchString(SBarInfoMugShotStateFlags);
			if (flag < 0)
				sc.ScriptError("Unknown MugShot state flag '%s'.", sc.TokenText);
			state.Flags |= SBarInfoMugShotFlagBits[flag];
		} while (sc.CheckToken(',') || sc.CheckToken('|'));
	}
	ParseMugShotBlock(sc, state);
	// A state with the same name is removed and the new one appended, so the last definition wins.
	const int existing = FindMugShotStateIndex(state.State);
	if (existing != -1)
		MugShotStates.Delete(unsigned(existing));
	MugShotStates.Push(state);
}

void SBarInfo::ParseMugShotBlock(FScanner &sc, FMugShotState &state)
{
	sc.MustGetToken('{');
	while (!sc.CheckToken('}'))
	{
		FMugShotFrame frame;
		// A frame is either one graphic or a braced list "{A, B}" of graphics that share one
		// duration.
		const bool several = sc.CheckToken('{');
		do
		{
			sc.MustGetToken(TK_Identifier);
			if (strlen(sc.TokenText) > 5)
				sc.ScriptError("MugShot frames cannot exceed 5 characters.");
			frame.Graphic.Push(sc.TokenText);
		} while (several && sc.CheckToken(','));
		if (several)
			sc.MustGetToken('}');
		// The sign comes as its own token, so a negative duration is read as '-' followed by an
		// integer.
		const bool negative = sc.CheckToken('-');
		const int duration = SBarInfoMustGetInt(sc);
		// Negating the most negative number stays there rather than
		// overflowing; it holds the frame all the same.
		frame.Duration = negative ? int(0u - unsigned(duration)) : duration;
		sc.MustGetToken(';');
		state.Frames.Push(frame);
	}
}

void SBarInfo::ParseCreatePopup(FScanner &sc)
{
	sc.MustGetToken(TK_Identifier);
	int type;
	if (sc.Compare("log"))
		type = POP_Log;
	else if (sc.Compare("keys"))
		type = POP_Keys;
	else if (sc.Compare("status"))
		type = POP_Status;
	else
		sc.ScriptError("Unkown popup: '%s'", sc.TokenText);
	// Popups is indexed by the POP_ value.
	Popup &popup = Popups[type];

	sc.MustGetToken(',');
	popup.Width = SBarInfoMustGetInt(sc);
	sc.MustGetToken(',');
	popup.Height = SBarInfoMustGetInt(sc);
	if (sc.CheckToken(','))
	{
		// The transition is optional; "none" arrives as TK_None and leaves Transition as it was.
		sc.MustGetAnyToken();
		if (sc.TokenKind != TK_None)
		{
			sc.TokenMustBe(TK_Identifier);
			if (sc.Compare("slideinbottom") || sc.Compare("pushup"))
			{
				popup.Transition = sc.Compare("pushup") ? Popup::TRANSITION_PushUp : Popup::TRANSITION_SlideInBottom;
				sc.MustGetToken(',');
				// Pixels per tic; Popup::tick moves Y by at least 1 per tic.
				popup.Speed = SBarInfoMustGetInt(sc);
			}
			else if (sc.Compare("fade"))
			{
				popup.Transition = Popup::TRANSITION_Fade;
				sc.MustGetToken(',');
				// Seconds in the script, alpha per tic in the popup.
				popup.FadeInSpeed = 1.0 / (SBarInfoMustGetSeconds(sc) * 35.0);
				sc.MustGetToken(',');
				popup.FadeOutSpeed = 1.0 / (SBarInfoMustGetSeconds(sc) * 35.0);
			}
			else
			{
				sc.ScriptError("Unkown transition type: '%s'", sc.TokenText);
			}
		}
	}

	// init sets X, Y and Alpha from Width, Height and Transition, so it must come after all three
	// are read.
	popup.init();
}
