// The command framework of SBARINFO blocks: bodies and branches, blocks,
// "alpha", and the keyword table.

#include "statusbar/sbarinfo_commands.h"

#include <strings.h>

#include <cstdarg>
#include <utility>

#include "core/sc_man.h"
#include "statusbar/sbarinfo.h"
#include "statusbar/sbarinfo_bars.h"
#include "statusbar/sbarinfo_conditions.h"
#include "statusbar/sbarinfo_images.h"
#include "statusbar/sbarinfo_inventory.h"
#include "statusbar/sbarinfo_text.h"
#include "video/v_font.h"
#include "video/v_textcolors.h"

#ifdef THYRREL_TEST_HOOKS
// Empty unless a test fills it; FindSBarInfoCommand checks it after the table.
SBarInfoCommandRow SBarInfoProbeCommand = {nullptr, nullptr};
#endif

namespace
{

// One factory per command class, so the table can hold plain function pointers.
template<class T>
SBarInfoCommand *MakeSBarInfoCommand(SBarInfo *script)
{
	return new T(script);
}

struct SBarInfoKeyword
{
	const char *Keyword;
	SBarInfoCommand *(*Create)(SBarInfo *script);
};

// Searched in order with a case-insensitive compare; drawselectedinventory uses its own factory
// instead of the template.
constexpr SBarInfoKeyword SBarInfoCommandTable[] = {
    {"drawimage", MakeSBarInfoCommand<CommandDrawImage>},
    {"drawnumber", MakeSBarInfoCommand<CommandDrawNumber>},
    {"drawswitchableimage", MakeSBarInfoCommand<CommandDrawSwitchableImage>},
    {"drawmugshot", MakeSBarInfoCommand<CommandDrawMugShot>},
    {"drawselectedinventory", MakeSBarInfoSelectedInventory},
    {"drawinventorybar", MakeSBarInfoCommand<CommandDrawInventoryBar>},
    {"drawbar", MakeSBarInfoCommand<CommandDrawBar>},
    {"drawgem", MakeSBarInfoCommand<CommandDrawGem>},
    {"drawshader", MakeSBarInfoCommand<CommandDrawShader>},
    {"drawstring", MakeSBarInfoCommand<CommandDrawString>},
    {"drawkeybar", MakeSBarInfoCommand<CommandDrawKeyBar>},
    {"gamemode", MakeSBarInfoCommand<CommandGameMode>},
    {"playerclass", MakeSBarInfoCommand<CommandPlayerClass>},
    {"playertype", MakeSBarInfoCommand<CommandPlayerType>},
    {"aspectratio", MakeSBarInfoCommand<CommandAspectRatio>},
    {"isselected", MakeSBarInfoCommand<CommandIsSelected>},
    {"usesammo", MakeSBarInfoCommand<CommandUsesAmmo>},
    {"usessecondaryammo", MakeSBarInfoCommand<CommandUsesSecondaryAmmo>},
    {"hasweaponpiece", MakeSBarInfoCommand<CommandHasWeaponPiece>},
    {"inventorybarnotvisible", MakeSBarInfoCommand<CommandInventoryBarNotVisible>},
    {"weaponammo", MakeSBarInfoCommand<CommandWeaponAmmo>},
    {"ininventory", MakeSBarInfoCommand<CommandInInventory>},
    {"alpha", MakeSBarInfoCommand<CommandAlpha>},
    {"ifhealth", MakeSBarInfoCommand<CommandIfHealth>},
    {"ifinvulnerable", MakeSBarInfoCommand<CommandIfInvulnerable>},
    {"ifwaterlevel", MakeSBarInfoCommand<CommandIfWaterLevel>},
    {"ifcvarint", MakeSBarInfoCommand<CommandIfCVarInt>},
};

// Returns the creator of the first row whose keyword matches, ignoring case, or null for an
// unknown word; the probe is tried only after the table, so it cannot shadow a listed keyword.
SBarInfoCommand *(*FindSBarInfoCommand(const char *keyword))(SBarInfo *)
{
	for (const SBarInfoKeyword &row : SBarInfoCommandTable)
	{
		if (strcasecmp(row.Keyword, keyword) == 0)
			return row.Create;
	}
#ifdef THYRREL_TEST_HOOKS
	if (SBarInfoProbeCommand.Keyword != nullptr && strcasecmp(SBarInfoProbeCommand.Keyword, keyword) == 0)
		return SBarInfoProbeCommand.Create;
#endif
	return nullptr;
}

// Counts one level of body nesting for as long as the body is read.
class FSBarInfoNestingLevel
{
public:
	// The limit is checked before the increment, so a rejected level is never counted and each
	// counted level is taken back by the destructor.
	FSBarInfoNestingLevel(FScanner &sc, SBarInfo *script) : Script(script)
	{
		if (Script->BlockNesting >= SBarInfo::MaxBlockNesting)
			sc.ScriptError("SBARINFO blocks nested too deeply (more than %d levels).", SBarInfo::MaxBlockNesting);
		Script->BlockNesting++;
	}
	~FSBarInfoNestingLevel() { Script->BlockNesting--; }
	FSBarInfoNestingLevel(const FSBarInfoNestingLevel &) = delete;
	FSBarInfoNestingLevel &operator=(const FSBarInfoNestingLevel &) = delete;

private:
	SBarInfo *Script;
};

} // namespace

// --- Parse texts -------------------------------------------------------------

void SBarInfoParseWarning(FScanner &sc, const char *format, ...)
{
	// The text is formatted first and then printed through "%s", so a "%" inside a token named in
	// it is not read as a format again.
	FString text;
	va_list args;
	va_start(args, format);
	text.VFormat(format, args);
	va_end(args);
	// FScriptPosition supplies the script position the warning is printed with.
	FScriptPosition(sc).Message(SEVERITY_WARNING, "%s", text.GetChars());
}

void SBarInfoParseError(FScanner &sc, const char *format, ...)
{
	// Same formatting as the warning; ScriptError then stops loading, matching the noreturn
	// declaration.
	FString text;
	va_list args;
	va_start(args, format);
	text.VFormat(format, args);
	va_end(args);
	sc.ScriptError("%s", text.GetChars());
}

// --- Arguments shared by the commands -----------------------------------------

namespace
{

SBarInfoCoordinate SBarInfoGetCoordinate(FScanner &sc, bool fullScreenOffsets)
{
	const bool negative = sc.CheckToken('-');
	sc.MustGetToken(TK_IntConst);
	// Negated through the unsigned word, as the packed coordinate wraps.
	const int32_t value = negative ? int32_t(0u - uint32_t(sc.IntValue)) : sc.IntValue;
	bool relCenter = false;
	if (sc.CheckToken('+'))
	{
		sc.MustGetToken(TK_Identifier);
		if (!sc.Compare("center"))
			sc.ScriptError("Expected 'center' but got '%s' instead.", sc.TokenText);
		// "center" is always accepted after "+", but marks the coordinate only in full-screen
		// blocks; elsewhere it is read and ignored.
		relCenter = fullScreenOffsets;
	}
	return SBarInfoCoordinate(value, relCenter);
}

} // namespace

void SBarInfoCommand::GetCoordinates(FScanner &sc, bool fullScreenOffsets, SBarInfoCoordinate &x,
    SBarInfoCoordinate &y)
{
	x = SBarInfoGetCoordinate(sc, fullScreenOffsets);
	sc.MustGetToken(',');
	y = SBarInfoGetCoordinate(sc, fullScreenOffsets);
}

// Accepts null or an identifier and wraps its text in brackets, reusing the colour escape parser
// of text drawing; an unknown name falls back to untranslated.
int SBarInfoCommand::GetTranslation(FScanner &sc)
{
	if (!sc.CheckToken(TK_Null))
		sc.MustGetToken(TK_Identifier);
	FString escape;
	escape.Format("[%s]", sc.TokenText);
	const uint8_t *text = reinterpret_cast<const uint8_t *>(escape.GetChars());
	const int range = V_ParseFontColor(text, CR_UNTRANSLATED, CR_UNTRANSLATED);
	return range == CR_UNDEFINED ? int(CR_UNTRANSLATED) : range;
}

// --- Flow control ------------------------------------------------------------

SBarInfoCommandFlowControl::~SBarInfoCommandFlowControl()
{
	// Both branches are owned, so the inactive one is deleted too.
	for (TArray<SBarInfoCommand *> &list : Commands)
	{
		for (SBarInfoCommand *command : list)
			delete command;
	}
}

void SBarInfoCommandFlowControl::Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar)
{
	// Only the branch Truth selects draws or ticks; the other's commands wait until SetTruth
	// switches to them and ticks them with hudChanged.
	for (SBarInfoCommand *command : GetCommands())
		command->Draw(block, statusBar);
}

void SBarInfoCommandFlowControl::Tick(const SBarInfoMainBlock *block, const DSBarInfo *statusBar, bool hudChanged)
{
	for (SBarInfoCommand *command : GetCommands())
		command->Tick(block, statusBar, hudChanged);
}

void SBarInfoCommandFlowControl::Reset()
{
	// Unlike Draw and Tick, Reset reaches both branches.
	for (TArray<SBarInfoCommand *> &list : Commands)
	{
		for (SBarInfoCommand *command : list)
			command->Reset();
	}
}

void SBarInfoCommandFlowControl::Parse(FScanner &sc, bool fullScreenOffsets)
{
	// The guard lives until the else body is read, so both bodies and everything nested in them
	// count one level deeper.
	FSBarInfoNestingLevel level(sc, Script);
	ParseBranch(sc, fullScreenOffsets, Commands[1]);
	if (sc.CheckToken(TK_Else))
		ParseBranch(sc, fullScreenOffsets, Commands[0]);
}

void SBarInfoCommandFlowControl::ParseBranch(FScanner &sc, bool fullScreenOffsets, TArray<SBarInfoCommand *> &list)
{
	// Each command joins the list before it is parsed, so that one stopped
	// by an error is still deleted with its parent.
	if (sc.CheckToken('{'))
	{
		// Loops until NextCommand consumes "}", so "{ }" gives an empty branch.
		while (SBarInfoCommand *command = NextCommand(sc))
		{
			list.Push(command);
			command->Parse(sc, fullScreenOffsets);
		}
		return;
	}
	// Without braces exactly one command is read, and a missing one is an error.
	SBarInfoCommand *command = NextCommand(sc);
	if (command == nullptr)
		sc.ScriptError("Missing command for flow control statement.");
	list.Push(command);
	command->Parse(sc, fullScreenOffsets);
}

SBarInfoCommand *SBarInfoCommandFlowControl::NextCommand(FScanner &sc)
{
	// Anything other than an identifier must be "}", which is consumed; otherwise MustGetToken
	// stops with an error.
	if (sc.CheckToken(TK_Identifier))
	{
		SBarInfoCommand *(*create)(SBarInfo *) = FindSBarInfoCommand(sc.TokenText);
		if (create == nullptr)
			sc.ScriptError("Unknown command '%s'.\n", sc.TokenText);
		return create(Script);
	}
	sc.MustGetToken('}');
	return nullptr;
}

void SBarInfoCommandFlowControl::SetTruth(bool value, const SBarInfoMainBlock *block, const DSBarInfo *statusBar)
{
	// An unchanged result does nothing, so commands of a steady branch keep interpolating.
	if (Truth == value)
		return;
	// Truth is set before the tick so that the newly selected branch is the one ticked.
	Truth = value;
	if (block != nullptr)
		Tick(block, statusBar, true);
}

void SBarInfoNegatableFlowControl::Parse(FScanner &sc, bool fullScreenOffsets)
{
	bool negate = false;
	// Only an identifier spelled "not" is consumed; any other is pushed back for ParseNegatable to
	// read.
	if (sc.CheckToken(TK_Identifier))
	{
		if (sc.Compare("not"))
			negate = true;
		else
			sc.UnGet();
	}
	ParseNegatable(sc, fullScreenOffsets);
	SBarInfoCommandFlowControl::Parse(sc, fullScreenOffsets);
	// Example: "not x { A }" leaves A in Commands[0], so A runs when the condition fails and
	// nothing runs when it holds.
	if (negate)
		std::swap(Commands[0], Commands[1]);
}

// --- Blocks ------------------------------------------------------------------

void SBarInfoMainBlock::Draw(const SBarInfoMainBlock * /*block*/, const DSBarInfo *statusBar, int xOffset, int yOffset,
    double alpha)
{
	// Stored on the block because its commands read offsets and alpha back through the block
	// pointer they are given, which is this one.
	XOffset = xOffset;
	YOffset = yOffset;
	// Example: a block alpha of 0.5 drawn at 0.8 gives its commands 0.4.
	CurrentAlpha = alpha * Alpha;
	SBarInfoCommandFlowControl::Draw(this, statusBar);
}

void SBarInfoMainBlock::Tick(const SBarInfoMainBlock * /*block*/, const DSBarInfo *statusBar, bool hudChanged)
{
	// Passes itself, so the commands tick against this block whatever block was passed in.
	SBarInfoCommandFlowControl::Tick(this, statusBar, hudChanged);
}

void SBarInfoMainBlock::Parse(FScanner &sc, bool fullScreenOffsets)
{
	FullScreenOffsets = fullScreenOffsets;
	// After ",": flags joined by "|" or ","; a separator after the last flag means a float alpha
	// must follow, and a flag followed by neither ends the header without one. Example: ",
	// forcescaled, 0.5" sets both; ", 0.5" sets only the alpha.
	if (sc.CheckToken(','))
	{
		bool alphaFollows = true;
		while (sc.CheckToken(TK_Identifier))
		{
			if (sc.Compare("forcescaled"))
				ForceScaled = true;
			else if (sc.Compare("fullscreenoffsets"))
				FullScreenOffsets = true;
			else
				sc.ScriptError("Unkown flag '%s'.", sc.TokenText);
			if (!sc.CheckToken('|') && !sc.CheckToken(','))
			{
				alphaFollows = false;
				break;
			}
		}
		if (alphaFollows)
		{
			sc.MustGetToken(TK_FloatConst);
			Alpha = sc.FloatValue;
		}
	}
	// The body is parsed with the block's own setting, so "fullscreenoffsets" reaches every nested
	// coordinate.
	SBarInfoCommandFlowControl::Parse(sc, FullScreenOffsets);
}

void CommandAlpha::Draw(const SBarInfoMainBlock *block, const DSBarInfo *statusBar)
{
	// Takes the enclosing block's flags and offsets on each draw, then passes itself as the block,
	// so nested commands draw in the enclosing place at the multiplied alpha.
	ForceScaled = block->ForceScaled;
	FullScreenOffsets = block->FullScreenOffsets;
	XOffset = block->XOffset;
	YOffset = block->YOffset;
	CurrentAlpha = block->CurrentAlpha * Alpha;
	SBarInfoCommandFlowControl::Draw(this, statusBar);
}

void CommandAlpha::Parse(FScanner &sc, bool fullScreenOffsets)
{
	// No header flags here; the body keeps the enclosing block's fullScreenOffsets.
	FullScreenOffsets = fullScreenOffsets;
	sc.MustGetToken(TK_FloatConst);
	Alpha = sc.FloatValue;
	SBarInfoCommandFlowControl::Parse(sc, fullScreenOffsets);
}
