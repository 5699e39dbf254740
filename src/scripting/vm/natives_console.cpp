// Script natives of the console (script struct Console).

#include "console/c_console.h"
#include "core/stringtable.h"
#include "scripting/vm/stringformat.h"
#include "scripting/vm/vm.h"

namespace
{

// HideConsole(): raises the console at once, as the menus do.
int Console_HideConsole(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	C_HideConsole();
	return 0;
}

// Printf(format, ...): every call ends its line.
int Console_Printf(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	FString text = FStringFormat(params, defaults, numparams, rets, numrets);
	Printf("%s\n", text.GetChars());
	return 0;
}

// MidPrint(font, text, bold): a "$" text names a localised string.
int Console_MidPrint(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto *font = static_cast<FFont *>(VMReadPointer(params, defaults, numparams, 0));
	if (font == nullptr)
		NullParam("\"fnt\"");
	const FString &text = VMReadString(params, defaults, numparams, 1);
	const bool bold = VMReadInt(params, defaults, numparams, 2) != 0;
	const char *message = text[0] == '$' ? GStrings(text.GetChars() + 1) : text.GetChars();
	if (bold)
		C_MidPrintBold(font, message);
	else
		C_MidPrint(font, message);
	return 0;
}

VMNativeFunction *Console_HideConsole_VMPtr;
VMNativeFunction *Console_Printf_VMPtr;
VMNativeFunction *Console_MidPrint_VMPtr;
const AFuncDesc Console_HideConsole_Desc = {"_Console", "HideConsole", Console_HideConsole, &Console_HideConsole_VMPtr};
const AFuncDesc Console_Printf_Desc = {"_Console", "Printf", Console_Printf, &Console_Printf_VMPtr};
const AFuncDesc Console_MidPrint_Desc = {"_Console", "MidPrint", Console_MidPrint, &Console_MidPrint_VMPtr};

} // namespace

AREG_RECORD(Console_HideConsole_Desc);
AREG_RECORD(Console_Printf_Desc);
AREG_RECORD(Console_MidPrint_Desc);
