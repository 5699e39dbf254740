// Text from state code: lines in the console and its log, and messages in
// the middle of the screen.

#include <cstdarg>

#include "actors/actions/actionargs.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/cmdlib.h"
#include "core/stringtable.h"
#include "gameflow/g_players.h"
#include "playsim/actor.h"
#include "video/v_font.h"

EXTERN_CVAR(Float, con_midtime)

namespace
{

// A text of "$name" is the string table's entry of that name.
FString LookUp(const FString &text)
{
	if (text.Len() > 0 && text[0] == '$')
		return GStrings(text.GetChars() + 1);
	return text;
}

// Whether a message marked local stays unprinted here.
bool NotHere(AActor *self, bool local)
{
	return local && !self->CheckLocalView(consoleplayer);
}

// The engine's own conversions (%H) are outside the compiler's printf
// checking, so the line is formatted through an unchecked entry.
void PrintLine(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	FString line;
	line.VFormat(format, args);
	va_end(args);
	Printf("%s", line.GetChars());
}

} // namespace

// A_Log(string whattoprint, bool local)
int AActor_A_Log(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FActionArgs args = METHOD_ARGS;
	if (NotHere(ActionSelf(params), args.Bool(1)))
		return 0;
	const FString text = strbin1(LookUp(VMReadString(params, defaults, numparams, 1)).GetChars());
	Printf("%s\n", text.GetChars());
	return 0;
}

// A_LogInt(int whattoprint, bool local)
int AActor_A_LogInt(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FActionArgs args = METHOD_ARGS;
	if (!NotHere(ActionSelf(params), args.Bool(1)))
		Printf("%d\n", args.Int(0));
	return 0;
}

// A_LogFloat(double whattoprint, bool local): the shortest form that reads
// back as the same number.
int AActor_A_LogFloat(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	FActionArgs args = METHOD_ARGS;
	if (!NotHere(ActionSelf(params), args.Bool(1)))
		PrintLine("%H\n", args.Float(0));
	return 0;
}

namespace
{

// Shows the text in the middle of the screen with the named font (or the
// small one), for time seconds when time is above 0.
void MidPrint(VMValue *params, TArray<VMValue> &defaults, int numparams, const FString &text, bool bold)
{
	FActionArgs args = METHOD_ARGS;
	const double time = args.Float(1);
	const FName fontname = args.Name(2);
	FFont *font = fontname != NAME_None ? V_GetFont(fontname.GetChars()) : nullptr;
	if (font == nullptr)
		font = SmallFont;
	const float saved = con_midtime;
	if (time > 0)
		con_midtime = float(time);
	const FString shown = strbin1(text.GetChars());
	if (bold)
		C_MidPrintBold(font, shown.GetChars());
	else
		C_MidPrint(font, shown.GetChars());
	con_midtime = saved;
}

} // namespace

// A_Print(string whattoprint, double time, name fontname): only for the
// player who views the actor or its target.
int AActor_A_Print(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	const FString text = LookUp(VMReadString(params, defaults, numparams, 1));
	// Reading a destroyed target clears it.
	AActor *target = self->target;
	if (self->CheckLocalView(consoleplayer) || (target != nullptr && target->CheckLocalView(consoleplayer)))
		MidPrint(params, defaults, numparams, text, false);
	return 0;
}

// A_PrintBold(string whattoprint, double time, name fontname): for every
// player.
int AActor_A_PrintBold(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	MidPrint(params, defaults, numparams, LookUp(VMReadString(params, defaults, numparams, 1)), true);
	return 0;
}

REGISTER_ACTION_NATIVE(AActor, A_Log);
REGISTER_ACTION_NATIVE(AActor, A_LogInt);
REGISTER_ACTION_NATIVE(AActor, A_LogFloat);
REGISTER_ACTION_NATIVE(AActor, A_Print);
REGISTER_ACTION_NATIVE(AActor, A_PrintBold);
