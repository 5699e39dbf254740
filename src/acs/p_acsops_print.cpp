// The opcodes that build text in the run's work string and show it: as a
// centred or bold message, a console line or a pool string; and the
// script's font and virtual HUD size.

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "acs/p_acs.h"
#include "acs/p_acsopframe.h"
#include "acs/p_acsrun.h"
#include "actors/worldimports.h"
#include "console/c_bind.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "core/stringtable.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "network/d_netinfo.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "video/gi.h"
#include "video/v_font.h"
#include "video/v_textcolors.h"

namespace
{

// The engine's own conversions, such as binary, which the compiler's format
// check does not know.
void AppendEngineFormat(FString &text, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	text.VAppendFormat(format, args);
	va_end(args);
}

void AppendUpper(FString &work, const FString &name)
{
	FString upper = name;
	upper.ToUpper();
	work += upper;
}

// Whose screen a print is for: the activator, or the shooter of a missile
// that activated it.
AActor *ScreenActor(DLevelScript *script)
{
	AActor *screen = script->activator.Get();
	if (screen != nullptr && screen->player == nullptr && (screen->flags & MF_MISSILE))
	{
		if (AActor *shooter = screen->target.Get())
			screen = shooter;
	}
	return screen;
}

// Appends a name chosen by the operand. -1 to -5 are level strings, with map names upper-cased;
// values below -5 add a space; 0 or above 8 gives the activator's name; 1 to 8 gives the player in
// slot which - 1. For example, 3 names players[2], or appends "Player 3" when that slot is empty.
void AppendName(FACSRunView &run, int32_t which)
{
	FString &work = run.WorkString;
	switch (which)
	{
	case -1: work += level.LevelName; return;
	case -2: AppendUpper(work, level.MapName); return;
	case -3: work += G_SkillName(); return;
	case -4: AppendUpper(work, level.NextMap); return;
	case -5: AppendUpper(work, level.NextSecretMap); return;
	}
	if (which < -5)
	{
		work += " ";
		return;
	}
	if (which == 0 || which > 8)
	{
		AActor *activator = run.Script->activator.Get();
		// No activator adds a space. A non-player activator without a tag adds nothing.
		if (activator == nullptr)
			work += " ";
		else if (activator->player != nullptr)
			work += activator->player->userinfo.GetName();
		else if (const char *tag = activator->GetTag())
			work += tag;
		return;
	}
	if (playeringame[which - 1])
		work += players[which - 1].userinfo.GetName();
	else
		work.AppendFormat("Player %d", which);
}

void AppendKeys(FString &work, int32_t handle)
{
	const char *command = ACS_HandleText(handle);
	if (command == nullptr)
		return;
	int first = 0, second = 0;
	const int count = Bindings.GetKeysForCommand(command, &first, &second);
	// With two or more keys, only the first two are shown, joined by "or". With none, the command
	// itself is shown in parentheses after question marks.
	if (count >= 2)
	{
		work += KeyNames[first];
		work += " or ";
		work += KeyNames[second];
	}
	else if (count == 1)
		work += KeyNames[first];
	else
	{
		work += "??? (";
		work += command;
		work += ")";
	}
}

void RefuseConsoleCommand()
{
	Printf("\034GQuorvane doesn't support execution of console commands from scripts\n");
}

bool StrlenWarned = false;

int32_t TextLength(int32_t handle)
{
	const char *text = ACS_HandleText(handle);
	if (text == nullptr)
	{
		// The warning prints once per program run, since the flag is never reset here.
		if (!StrlenWarned)
		{
			StrlenWarned = true;
			Printf(200, "Warning: ACS function strlen called with invalid string argument.\n");
		}
		return 0;
	}
	return int32_t(strlen(text));
}

// The kinds of char arrays the print opcodes read.
enum ECharArray
{
	CA_Map,
	CA_World,
	CA_Global,
	CA_Local,
};

// An element by the rules of the array opcodes: absent world and global
// elements are made with 0, local ones out of range read 0.
int32_t CharElement(FACSRunView &run, int kind, int32_t var, int32_t index)
{
	switch (kind)
	{
	case CA_Map:
		// The map array number is checked as unsigned, so a negative number also stops the VM with
		// an error, as does a missing module.
		if (uint32_t(var) >= uint32_t(NUM_MAPVARS) || run.Module == nullptr)
			I_Error("Out of bounds memory access in ACS VM");
		return run.Module->GetArrayVal(*run.Module->MapVarSlots[var], index);
	case CA_World: return ACS_WorldArrays[size_t(uint32_t(var))][index];
	case CA_Global: return ACS_GlobalArrays[size_t(uint32_t(var))][index];
	// Local arrays are read through the run's array set, relative to the run's locals.
	default: return run.Arrays->Get(run.Locals, var, index);
	}
}

// Appends the characters of a char array up to its first 0 element: the
// array and its offset on the stack, behind a start and a count for the
// ranged forms.
void AppendCharArray(FACSRunView &run, int kind, bool ranged)
{
	int var = 0, offset = 0, count = 0;
	// When no valid range comes off the stack, nothing is appended.
	if (!PopPrintRange(run.Stack.buffer, run.Stack.sp, ranged, var, offset, count))
		return;
	// Stops at the first 0 element or when the count runs out. The offset steps as unsigned, so it
	// wraps instead of overflowing.
	for (; count-- != 0; offset = int32_t(uint32_t(offset) + 1))
	{
		const int32_t element = CharElement(run, kind, var, offset);
		if (element == 0)
			break;
		// Only the low byte of each element is kept: 0x141 appends 0x41, 'A'.
		run.WorkString += char(uint8_t(element));
	}
}

// The console's divider around a logged HUD message.
const char HUDLogBar[] = "\034I\n\035\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036\036"
                         "\036\036\036\036\036\036\036\036\036\036\036\036\036\037\034-\n";

float FixedToFloat(int32_t value)
{
	// Converts a 16.16 fixed value to float: 65536 gives 1.0 and 98304 gives 1.5.
	return float(value * (1. / 65536));
}

void HUDMessage(FACSRunView &run, bool everyone)
{
	DLevelScript *script = run.Script;
	// Without a mark there are no optional operands, and the six required ones end at the top.
	// With a mark, the required operands end at it and the optional ones run from it up to the
	// top.
	const int mark = run.OptionalArgMark == -1 ? run.Stack.sp : run.OptionalArgMark;
	bool show = true;
	if (!everyone)
	{
		AActor *screen = ScreenActor(script);
		// A per-player message shows only when the screen actor is the console player's body, or
		// when there is no screen actor.
		show = screen == nullptr || screen == players[consoleplayer].mo;
	}
	if (show)
	{
		// The required operands, deepest first, are type, id, colour, x, y and hold time.
		const int32_t type = run.At(mark - 6);
		const int32_t id = run.At(mark - 5);
		const int32_t colourOperand = run.At(mark - 4);
		// An optional value is there when it lies below the top.
		auto optional = [&](int offset, float absent) {
			// With mark 10 and top 12, offsets 0 and 1 are read and offset 2 takes its default.
			return mark + offset < run.Stack.sp ? FixedToFloat(run.At(mark + offset)) : absent;
		};
		int colour;
		// When bit 0x40000000 of the type is set, the colour operand is a string handle naming a
		// font colour. Otherwise it is a number, and any value outside 0 to 25 becomes 11;
		// negatives are caught by the unsigned cast.
		if (type & 0x40000000)
		{
			const char *name = ACS_HandleText(colourOperand);
			colour = V_FindFontColor(FName(name != nullptr ? name : ""));
		}
		else
			colour = uint32_t(colourOperand) > 25u ? 11 : colourOperand;

		FScriptHUDMessage message;
		// The low byte selects the kind, and the kind decides how many optional times come before
		// the alpha: two for kinds 2 and 3, one for kind 1, none for the rest.
		message.Kind = type & 0xFF;
		message.Font = script->activefont;
		message.Text = run.WorkString.GetChars();
		message.X = FixedToFloat(run.At(mark - 3));
		message.Y = FixedToFloat(run.At(mark - 2));
		message.HUDWidth = script->hudwidth;
		message.HUDHeight = script->hudheight;
		message.Color = EColorRange(colour);
		message.HoldTime = FixedToFloat(run.At(mark - 1));
		switch (message.Kind)
		{
		case 1:
			message.Times[0] = optional(0, 0.5f);
			message.Alpha = optional(1, 1.f);
			break;
		case 2:
			message.Times[0] = optional(0, 0.05f);
			message.Times[1] = optional(1, 0.5f);
			message.Alpha = optional(2, 1.f);
			break;
		case 3:
			message.Times[0] = optional(0, 0.5f);
			message.Times[1] = optional(1, 0.5f);
			message.Alpha = optional(2, 1.f);
			break;
		default: message.Alpha = optional(0, 1.f); break;
		}
		message.ClipLeft = script->cliprectleft;
		message.ClipTop = script->cliprectop;
		message.ClipWidth = script->cliprectwidth;
		message.ClipHeight = script->cliprectheight;
		message.HandleAspect = script->HandleAspect;
		message.WrapWidth = script->wrapwidth;
		// Bits 16 to 18 give the visibility and bits 12 to 15 the layer. Bits 27, 28 and 29 turn
		// off wrapping, set alpha and select additive drawing.
		message.Visibility = (type & 0x70000) >> 16;
		message.NoWrap = (type & 0x08000000) != 0;
		message.SetAlpha = (type & 0x10000000) != 0;
		message.Additive = (type & 0x20000000) != 0;
		// A nonzero id gets its top byte set, so 5 becomes 0xFF000005; 0 stays 0.
		message.Id = id != 0 ? uint32_t(id) | 0xFF000000u : 0;
		message.Layer = (type & 0xF000) >> 12;
		// Without a status bar nothing is made; the log copy still is.
		WorldImports.StatusBar.AttachScriptMessage(message);

		// When the top bit of the type is set, the text is also logged to the console between two
		// dividers. A colour escape comes before it: 'A' plus the colour for colours 0 to 10, '-'
		// otherwise.
		if (uint32_t(type) & 0x80000000u)
		{
			const char colourSwitch[3] = {'\034', char(colour >= 0 && colour <= 10 ? 'A' + colour : '-'), 0};
			AddToConsole(-1, HUDLogBar);
			AddToConsole(-1, colourSwitch);
			AddToConsole(-1, run.WorkString.GetChars());
			AddToConsole(-1, HUDLogBar);
		}
	}
	// The work string is finished and all operands are dropped whether or not the message was
	// shown. A mark below 6 stops the VM with an error before the stack pointer is set.
	ACS_FinishString(run.WorkString);
	if (mark - 6 < 0)
		I_Error("Out of bounds memory access in ACS VM");
	run.Stack.sp = mark - 6;
}

} // namespace

bool ACS_PrintOpcode(FACSRunView &run, int opcode)
{
	// Answers false for opcodes outside this group without touching the stack. The cases that
	// display text also finish the work string.
	DLevelScript *script = run.Script;
	FString &work = run.WorkString;
	switch (opcode)
	{
	case 86:
	{
		AActor *screen = ScreenActor(script);
		// Shown only where the screen actor is the local view, or when there is no screen actor.
		// The text is finished either way.
		if (screen == nullptr || screen->CheckLocalView(consoleplayer))
			C_MidPrint(script->activefont, work.GetChars());
		ACS_FinishString(work);
		return true;
	}
	case 87:
		if (const char *text = ACS_HandleText(run.Pop()))
			work += text;
		return true;
	case 88: work.AppendFormat("%d", run.Pop()); return true;
	// Only the low byte of the popped value is appended.
	case 89: work += char(uint8_t(run.Pop())); return true;
	case 101:
		// Prints in bold only when the game info asks for it or the level has
		// LEVEL2_OLDMAPDEFINITION. Otherwise it is a plain centred print.
		if (gameinfo.correctprintbold || (level.flags2 & LEVEL2_OLDMAPDEFINITION))
			C_MidPrintBold(script->activefont, work.GetChars());
		else
			C_MidPrint(script->activefont, work.GetChars());
		ACS_FinishString(work);
		return true;
	case 131: AppendName(run, run.Pop()); return true;
	case 133:
		// The three inline operands are still fetched so the code stream stays in step, even
		// though the command is refused.
		run.FetchInt();
		run.FetchInt();
		run.FetchInt();
		RefuseConsoleCommand();
		return true;
	case 134:
		// The stack form drops its three operands for the same reason.
		run.Drop(3);
		RefuseConsoleCommand();
		return true;
	// A fixed value printed as a decimal: 98304 appends 1.5.
	case 157: work.AppendFormat("%g", run.Pop() * (1. / 65536)); return true;
	case 158:
		if (const char *id = ACS_HandleText(run.Pop()))
		{
			// An id with no entry in the string table appends nothing.
			if (const char *localised = GStrings[id])
				work += localised;
		}
		return true;
	case 159: run.OptionalArgMark = -1; return true;
	// Records the stack top. Operands pushed after this point are the optional ones of the next
	// HUD message; opcode 159 clears the mark.
	case 160: run.OptionalArgMark = run.Stack.sp; return true;
	case 161: HUDMessage(run, false); return true;
	case 162: HUDMessage(run, true); return true;
	case 165: script->DoSetFont(run.Pop()); return true;
	case 166: script->DoSetFont(ACS_DirectString(run.Module, run.FetchInt())); return true;
	case 225:
	{
		// Moves a module string into the global pool and replaces the index on top with the pool's
		// handle. A missing module or string adds an empty string instead.
		const char *text = run.Module != nullptr ? run.Module->LookupString(uint32_t(run.Top())) : nullptr;
		run.Top() = text != nullptr ? GlobalACSStrings.AddString(text) : GlobalACSStrings.AddString("");
		return true;
	}
	case 253: run.Top() = TextLength(run.Top()); return true;
	case 254:
	{
		// Takes width, height and a flag. A nonzero flag negates the stored height, so -320, 200,
		// 1 stores 320 and -200.
		const int32_t width = run.Top(3), height = run.Top(2), flag = run.Top(1);
		run.Drop(3);
		// Negated as unsigned: the lowest int keeps its value rather than
		// overflowing.
		auto magnitude = [](int32_t v) { return int32_t(v < 0 ? 0u - uint32_t(v) : uint32_t(v)); };
		script->hudwidth = magnitude(width);
		script->hudheight = magnitude(height);
		if (flag != 0)
			script->hudheight = int32_t(0u - uint32_t(script->hudheight));
		return true;
	}
	case 270:
		Printf("%s\n", work.GetChars());
		ACS_FinishString(work);
		return true;
	case 273: AppendCharArray(run, CA_Map, false); return true;
	case 274: AppendCharArray(run, CA_World, false); return true;
	case 275: AppendCharArray(run, CA_Global, false); return true;
	case 353: AppendCharArray(run, CA_Map, true); return true;
	case 354: AppendCharArray(run, CA_World, true); return true;
	case 355: AppendCharArray(run, CA_Global, true); return true;
	case 378: AppendCharArray(run, CA_Local, false); return true;
	case 379: AppendCharArray(run, CA_Local, true); return true;
	case 333: AppendKeys(work, run.Pop()); return true;
	case 349: AppendEngineFormat(work, "%B", run.Pop()); return true;
	// Cast to unsigned, so -1 appends FFFFFFFF.
	case 350: work.AppendFormat("%X", unsigned(run.Pop())); return true;
	case 352:
		// The built text goes into the global pool and its handle is pushed before the work string
		// is finished.
		run.Push(GlobalACSStrings.AddString(work.GetChars()));
		ACS_FinishString(work);
		return true;
	}
	return false;
}
