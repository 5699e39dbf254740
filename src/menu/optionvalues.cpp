/*
 * Reads OPTIONVALUE and OPTIONSTRING blocks into heap-allocated FOptionValues lists kept in the
 * global map by name, and gives scripts read access to them by name and index. ParseOptionList
 * builds a whole list in a unique_ptr and only then hands it to StoreOptionList, which takes the
 * map slot and frees any earlier list stored there. The four natives turn the script's int into an
 * FName for the lookup and answer zero or an empty string for an unknown name or an out-of-range
 * index. ClearOptionValues frees every stored list before emptying the map.
 */
#include "menu/optionvalues.h"

#include <memory>

#include "core/cmdlib.h"
#include "core/sc_man.h"
#include "scripting/vm/vm.h"

FOptionMap OptionValues;

namespace
{

// Stores the list under the name, freeing a list stored there before.
void StoreOptionList(FName name, std::unique_ptr<FOptionValues> list)
{
	FOptionValues **slot = OptionValues.CheckKey(name);
	if (slot != nullptr)
	{
		// The old list is freed and its slot reused, so a redefinition keeps a single map entry
		// and leaves no list unowned.
		delete *slot;
		*slot = list.release();
	}
	else
	{
		OptionValues.Insert(name, list.release());
	}
}

// The list is read whole before it is stored, so a syntax error (which
// ends the reading) leaves no half list behind.
void ParseOptionList(FScanner &sc, bool strings)
{
	sc.MustGetString();
	const FName name(sc.TokenText);
	auto list = std::make_unique<FOptionValues>();
	sc.MustGetStringName("{");
	while (!sc.CheckString("}"))
	{
		FOptionValues::Pair pair;
		if (strings)
		{
			sc.MustGetString();
			// String lists give every entry the same fixed Value, so their entries differ only by
			// TextValue.
			pair.Value = OptionStringValue;
			pair.TextValue = sc.TokenText;
		}
		else
		{
			sc.MustGetFloat();
			pair.Value = sc.FloatValue;
		}
		sc.MustGetStringName(",");
		sc.MustGetString();
		// In both kinds the shown text is the token after the comma, passed through strbin1.
		pair.Text = strbin1(sc.TokenText);
		list->mValues.Push(pair);
	}
	StoreOptionList(name, std::move(list));
}

// The entry at index of the named list, or null; the index is compared as
// unsigned, so a negative one is outside.
const FOptionValues::Pair *FindEntry(int name, int index)
{
	FOptionValues **list = OptionValues.CheckKey(FName(name));
	// Example: in a 3-entry list, index -1 becomes a huge unsigned number and fails this test just
	// as index 3 does.
	if (list == nullptr || unsigned(index) >= (*list)->mValues.Size())
		return nullptr;
	return &(*list)->mValues[unsigned(index)];
}

int OptionValues_GetCount(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	FOptionValues **list = OptionValues.CheckKey(FName(VMReadInt(params, defaults, numparams, 0)));
	// An unknown name counts as an empty list.
	return ReturnInt(rets, numrets, list != nullptr ? int((*list)->mValues.Size()) : 0);
}

int OptionValues_GetValue(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const FOptionValues::Pair *entry =
	    FindEntry(VMReadInt(params, defaults, numparams, 0), VMReadInt(params, defaults, numparams, 1));
	// With no return slot nothing is written and no value is reported.
	if (numrets < 1)
		return 0;
	rets[0].SetFloat(entry != nullptr ? entry->Value : 0.0);
	return 1;
}

int OptionValues_GetTextValue(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const FOptionValues::Pair *entry =
	    FindEntry(VMReadInt(params, defaults, numparams, 0), VMReadInt(params, defaults, numparams, 1));
	if (numrets < 1)
		return 0;
	rets[0].SetString(entry != nullptr ? entry->TextValue : FString());
	return 1;
}

int OptionValues_GetText(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const FOptionValues::Pair *entry =
	    FindEntry(VMReadInt(params, defaults, numparams, 0), VMReadInt(params, defaults, numparams, 1));
	if (numrets < 1)
		return 0;
	rets[0].SetString(entry != nullptr ? entry->Text : FString());
	return 1;
}

VMNativeFunction *OptionValues_GetCount_VMPtr;
VMNativeFunction *OptionValues_GetValue_VMPtr;
VMNativeFunction *OptionValues_GetTextValue_VMPtr;
VMNativeFunction *OptionValues_GetText_VMPtr;
const AFuncDesc OptionValues_GetCount_Desc = {"FOptionValues", "GetCount", OptionValues_GetCount,
    &OptionValues_GetCount_VMPtr};
const AFuncDesc OptionValues_GetValue_Desc = {"FOptionValues", "GetValue", OptionValues_GetValue,
    &OptionValues_GetValue_VMPtr};
const AFuncDesc OptionValues_GetTextValue_Desc = {"FOptionValues", "GetTextValue", OptionValues_GetTextValue,
    &OptionValues_GetTextValue_VMPtr};
const AFuncDesc OptionValues_GetText_Desc = {"FOptionValues", "GetText", OptionValues_GetText,
    &OptionValues_GetText_VMPtr};

} // namespace

AREG_RECORD(OptionValues_GetCount_Desc);
AREG_RECORD(OptionValues_GetValue_Desc);
AREG_RECORD(OptionValues_GetTextValue_Desc);
AREG_RECORD(OptionValues_GetText_Desc);

void ParseOptionValue(FScanner &sc)
{
	ParseOptionList(sc, false);
}

void ParseOptionString(FScanner &sc)
{
	ParseOptionList(sc, true);
}

void ClearOptionValues()
{
	// Each value is a pointer the map owns; Clear alone would drop the pointers without freeing
	// the lists.
	for (auto &pair : OptionValues)
		delete pair.Value;
	OptionValues.Clear();
}
