// The console commands that create, inspect, change, reset, delete and list
// console variables. A variable's name typed alone, or with a value, is the
// dispatcher's business; these are the explicit forms.

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "core/cmdlib.h"

void FBaseCVar::ListVars(const char *filter, bool plain)
{
	int count = 0;
	for (FBaseCVar *var = CVars; var != nullptr; var = var->NextVar)
	{
		if (filter != nullptr && !CheckWildcards(filter, var->VarName))
			continue;

		uint32_t flags = var->Flags;
		if (plain)
		{
			// Variables made by "set" are the user's scratch values.
			if (flags & CVF_UNSETTABLE)
				continue;
			Printf("%s : %s\n", var->VarName, var->GetHumanString());
		}
		else
		{
			Printf("%c%c%c%c%c %s = %s\n",
				flags & CVF_ARCHIVE ? 'A' : ' ',
				flags & CVF_USERINFO ? 'U' : flags & CVF_SERVERINFO ? 'S' : flags & CVF_RUNTIME ? 'C' : ' ',
				flags & CVF_NOSET ? '-' : flags & CVF_LATCH ? 'L' : flags & CVF_UNSETTABLE ? '*' : ' ',
				flags & CVF_MODDEFINED ? 'M' : ' ',
				flags & CVF_HIDDEN ? 'X' : ' ',
				var->VarName, var->GetHumanString());
		}
		count++;
	}
	Printf("%d cvars\n", count);
}

// Constructed in this order, before main.

CCMD(set)
{
	if (argv.argc() != 3)
	{
		Printf("usage: set <variable> <value>\n");
		return;
	}

	FBaseCVar *var = FindCVar(argv[1]);
	if (var == nullptr)
		var = C_CreateCVar(argv[1], CVT_String, CVF_UNSETTABLE);

	// The same cheat check, unsafe marking, set and report as a name typed
	// with a value; a variable just created stays when the cheat check
	// refuses.
	var->CmdSet(argv[2]);
}

CCMD(unset)
{
	if (argv.argc() != 2)
	{
		Printf("usage: unset <variable>\n");
		return;
	}

	FBaseCVar *var = FindCVar(argv[1]);
	if (var == nullptr)
		return;
	// Only variables made by "set" are on the heap and carry the flag.
	if (var->GetFlags() & CVF_UNSETTABLE)
		delete var;
	else
		Printf("Cannot unset %s\n", argv[1]);
}

CCMD(resetcvar)
{
	if (argv.argc() != 2)
	{
		Printf("usage: resetcvar <variable>\n");
		return;
	}

	FBaseCVar *var = FindCVar(argv[1]);
	if (var == nullptr)
		Printf("No such variable: %s\n", argv[1]);
	else
		var->ResetToDefault();
}

CCMD(get)
{
	if (argv.argc() < 2)
	{
		Printf("get: need variable name\n");
		return;
	}

	FBaseCVar *var = FindCVar(argv[1]);
	if (var == nullptr)
		Printf("\"%s\" is unset\n", argv[1]);
	else
		Printf("\"%s\" is \"%s\"\n", var->GetName(), var->GetGenericRep(CVT_String).AsText);
}

// No cheat check: a boolean flips whatever the set rules then do with it,
// and the message shows the flipped value even when the set was refused.
CCMD(toggle)
{
	if (argv.argc() < 2)
		return;

	FBaseCVar *var = FindCVar(argv[1]);
	if (var == nullptr)
		return;

	var->MarkUnsafe();
	UCVarValue val = var->GetGenericRep(CVT_Bool);
	val.AsBool = !val.AsBool;
	var->SetGenericRep(val, CVT_Bool);
	Printf("\"%s\" is \"%s\"\n", var->GetName(), val.AsBool ? "true" : "false");
}

CCMD(cvarlist)
{
	FBaseCVar::ListVars(argv.argc() > 1 ? argv[1] : nullptr, false);
}

CCMD(cvarlistplain)
{
	FBaseCVar::ListVars(nullptr, true);
}

// Only a variable made at run time can be marked: the program's own
// variables are saved by their definitions.
CCMD(archivecvar)
{
	if (argv.argc() < 2)
	{
		Printf("Usage: archivecvar <cvar>\n");
		return;
	}

	FBaseCVar *var = FindCVar(argv[1]);
	if (var != nullptr && (var->GetFlags() & CVF_RUNTIME))
		var->SetArchiveBit();
}
