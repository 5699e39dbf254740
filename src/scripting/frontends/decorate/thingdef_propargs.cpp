// The arguments of a native property, read by its letters into 8-byte
// cells: cell 0 counts the arguments, the others hold integers, doubles,
// texts and expressions. The cells and the texts they point into are kept
// for the whole program and emptied before each property.

#include <cctype>
#include <cstring>

#include "core/cmdlib.h"
#include "scripting/frontends/decorate/thingdef_decorate.h"
#include "scripting/frontends/decorate/thingdef_decorate_internal.h"
#include "scripting/frontends/thingdef_properties.h"

namespace
{

TArray<FPropParam> Cells;
// An FString's characters stay where they are when the array moves it.
TArray<FString> CellStrings;

struct FFlagName
{
	const char *Name;
	int Value;
};

const FFlagName MorphStyles[] = {
	{"MRF_ADDSTAMINA", 0x1},
	{"MRF_FULLHEALTH", 0x2},
	{"MRF_UNDOBYTOMEOFPOWER", 0x4},
	{"MRF_UNDOBYCHAOSDEVICE", 0x8},
	{"MRF_FAILNOTELEFRAG", 0x10},
	{"MRF_FAILNOLAUGH", 0x20},
	{"MRF_WHENINVULNERABLE", 0x40},
	{"MRF_LOSEACTUALWEAPON", 0x80},
	{"MRF_NEWTIDBEHAVIOUR", 0x100},
	{"MRF_UNDOBYDEATH", 0x200},
	{"MRF_UNDOBYDEATHFORCED", 0x400},
	{"MRF_UNDOBYDEATHSAVES", 0x800},
	{"MRF_UNDOALWAYS", 0x2000},
	{"MRF_TRANSFERTRANSLATION", 0x4000},
	{nullptr, 0},
};

const FFlagName ActivationTypes[] = {
	{"THINGSPEC_Default", 0},
	{"THINGSPEC_ThingActs", 0x1},
	{"THINGSPEC_ThingTargets", 0x2},
	{"THINGSPEC_TriggerTargets", 0x4},
	{"THINGSPEC_MonsterTrigger", 0x8},
	{"THINGSPEC_MissileTrigger", 0x10},
	{"THINGSPEC_ClearSpecial", 0x20},
	{"THINGSPEC_NoDeathSpecial", 0x40},
	{"THINGSPEC_TriggerActs", 0x80},
	{"THINGSPEC_Activate", 0x100},
	{"THINGSPEC_Deactivate", 0x200},
	{"THINGSPEC_Switch", 0x400},
	{nullptr, 0},
};

// The whole cell is cleared first: a handler that reads it as a text or an
// expression must find null there, not what the stack held beside the
// integer.
FPropParam IntCell(int i)
{
	FPropParam p;
	memset(&p, 0, sizeof(p));
	p.i = i;
	return p;
}

// Adds a cell, counted in cell 0 unless told otherwise.
void PushCell(FPropParam cell, bool counted = true)
{
	Cells.Push(cell);
	if (counted)
		Cells[0].i++;
}

void PushString(const char *text)
{
	FPropParam p;
	p.s = CellStrings[CellStrings.Push(FString(text))].GetChars();
	PushCell(p);
}

// Names of the table joined by "|", in optional parentheses.
int ParseFlagExpression(FScanner &sc, const FFlagName *table)
{
	const bool parens = sc.CheckString("(");
	int value = 0;
	do
	{
		sc.MustGetString();
		value |= table[sc.MustMatchString(&table->Name, sizeof(*table))].Value;
	} while (sc.CheckString("|"));
	if (parens)
		sc.MustGetStringName(")");
	return value;
}

void ParseColorArgument(FScanner &sc)
{
	if (sc.CheckNumber())
	{
		auto channel = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
		const int red = channel(sc.IntValue);
		sc.CheckString(",");
		sc.MustGetNumber();
		const int green = channel(sc.IntValue);
		sc.CheckString(",");
		sc.MustGetNumber();
		const int blue = channel(sc.IntValue);
		PushCell(IntCell(0));
		PushCell(IntCell(red * 65536 + green * 256 + blue));
		return;
	}
	sc.MustGetString();
	PushCell(IntCell(1));
	PushString(sc.TokenText);
}

// One argument by its letter; returns true when the comma rules after it
// are skipped (a Z given a number).
bool ParseArgument(FScanner &sc, char letter, Baggage &bag)
{
	switch (letter)
	{
	case 'I':
		sc.MustGetNumber();
		PushCell(IntCell(sc.IntValue));
		return false;
	case 'F': {
		sc.MustGetFloat();
		FPropParam p;
		p.d = sc.FloatValue;
		PushCell(p);
		return false;
	}
	case 'Z':
		if (sc.CheckFloat())
		{
			// No type name: the handlers take their plain-number branch on a
			// null text.
			sc.UnGet();
			FPropParam none;
			none.s = nullptr;
			PushCell(none);
			return true;
		}
		[[fallthrough]];
	case 'S':
		sc.MustGetString();
		PushString(sc.TokenText);
		return false;
	case 'T':
		sc.MustGetString();
		PushString(strbin1(sc.TokenText).GetChars());
		return false;
	case 'C':
		ParseColorArgument(sc);
		return false;
	case 'L':
		if (sc.CheckNumber())
		{
			PushCell(IntCell(0));
			PushCell(IntCell(sc.IntValue));
			return false;
		}
		PushCell(IntCell(1));
		do
		{
			sc.MustGetString();
			PushString(sc.TokenText);
		} while (sc.CheckString(","));
		return false;
	case 'M':
	case 'N':
		if (sc.CheckNumber())
			PushCell(IntCell(sc.IntValue));
		else
			PushCell(IntCell(ParseFlagExpression(sc, letter == 'M' ? MorphStyles : ActivationTypes)));
		return false;
	case 'X':
		if (sc.CheckString("("))
		{
			FPropParam p;
			p.exp = ParseExpression(sc, bag.DefinedClass);
			sc.MustGetStringName(")");
			// The count takes the last cell only.
			PushCell(IntCell(-1), false);
			PushCell(p, false);
			PushCell(p);
			return false;
		}
		sc.MustGetNumber();
		PushCell(IntCell(sc.IntValue), false);
		PushCell(IntCell(0));
		return false;
	default:
		PushCell(IntCell(0));
		return false;
	}
}

} // namespace

FPropParam *PropertyCells()
{
	return &Cells[0];
}

bool ParsePropertyArguments(FScanner &sc, const FPropertyInfo *prop, AActor *, Baggage &bag)
{
	Cells.Clear();
	CellStrings.Clear();
	PushCell(IntCell(0), false);
	const char *p = prop->params;
	if (*p == '\0' || *p == '0')
		return true;

	while (*p != '\0')
	{
		bag.ScriptPosition = sc;
		const bool nocomma = ParseArgument(sc, char(toupper(static_cast<unsigned char>(*p))), bag);
		p++;
		bool optcomma = false;
		if (*p == '_')
		{
			optcomma = true;
			p++;
		}
		if (*p == '\0' || nocomma)
			continue;
		if (islower(static_cast<unsigned char>(*p)))
		{
			// An optional argument: without a comma, only a number after an
			// optional comma can still be it.
			if (!sc.CheckString(","))
			{
				if (!optcomma || !sc.CheckFloat())
					return true;
				sc.UnGet();
			}
		}
		else if (optcomma)
		{
			sc.CheckString(",");
		}
		else
		{
			sc.MustGetStringName(",");
		}
	}
	return true;
}
