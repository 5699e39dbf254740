// The editor numbers of map things: the "yelkednums" MAPINFO blocks, their
// resolution into actor classes, and the listing command.

#include "gameflow/g_editornums.h"

#include <algorithm>
#include <set>

#include "actors/info.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/i_error.h"
#include "gameflow/g_mapinfo.h"
#include "mapspecials/p_lnspec.h"

// Resolved entries by editor number; InitActorNumsFromMapinfo fills this map, and dumpmapthings
// lists it.
TMap<int, FYelkEdEntry> YelkEdMap;
// Entries parsed from MAPINFO blocks by editor number; they stay here only until
// InitActorNumsFromMapinfo resolves them and clears the map.
TMap<int, MapinfoEdMapItem> MapinfoEdMap;

// A special thing's SpecialNum is its position here plus one, so reordering or inserting names
// changes the meaning of numbers already parsed.
const char *const SpecialMapthingNames[25] = {
    "$Player1Start",
    "$Player2Start",
    "$Player3Start",
    "$Player4Start",
    "$Player5Start",
    "$Player6Start",
    "$Player7Start",
    "$Player8Start",
    "$DeathmatchStart",
    "$SSeqOverride",
    "$PolyAnchor",
    "$PolySpawn",
    "$PolySpawnCrush",
    "$PolySpawnHurt",
    "$SlopeFloorPointLine",
    "$SlopeCeilingPointLine",
    "$SetFloorSlope",
    "$SetCeilingSlope",
    "$VavoomFloor",
    "$VavoomCeiling",
    "$CopyFloorPlane",
    "$CopyCeilingPlane",
    "$VertexFloorZ",
    "$VertexCeilingZ",
    "$EDThing",
};

namespace
{

// Derived from the array itself, so the lookup and the listing follow any change in the table's
// size.
constexpr int EdNumsSpecialThingCount = int(sizeof(SpecialMapthingNames) / sizeof(SpecialMapthingNames[0]));

// 1 to 25 for a special thing's name, letter case ignored; 0 for none.
int EdNumsSpecialThing(const char *name)
{
	// Linear scan that compares without letter case; for example "$deathmatchstart" matches index
	// 8 and yields 9.
	for (int i = 0; i < EdNumsSpecialThingCount; i++)
	{
		if (strcasecmp(name, SpecialMapthingNames[i]) == 0)
			return i + 1;
	}
	return 0;
}

// The editor numbers in ascending order, so that reports come in a fixed
// order.
template<class T>
TArray<int> EdNumsSortedKeys(TMap<int, T> &map)
{
	TArray<int> keys;
	for (auto &pair : map)
		keys.Push(pair.Key);
	std::sort(keys.begin(), keys.end());
	return keys;
}

} // namespace

// Reads entries of the form "number = name" until the closing brace. Each entry may add ",
// special" or ", number" followed by more numbers, and each is stored in MapinfoEdMap under its
// number. A repeated number only produces a message, and the entry is inserted again.
void FMapInfoParser::ParseYelkEdNums()
{
	const FString source = sc.ScriptName;
	// Tracks numbers within this block only, so a number already given in an earlier block is not
	// reported here.
	std::set<int> defined;

	ParseOpenBrace();
	while (true)
	{
		if (sc.CheckString("}"))
			return;
		if (!sc.CheckNumber())
			sc.ScriptError("Number expected");

		const int ednum = sc.IntValue;
		MapinfoEdMapItem item;
		item.SourceFile = source;
		// Recorded right after the number is read, so later "unknown class" errors point to the
		// entry's own line.
		item.SourceLine = sc.Line;
		sc.MustGetStringName("=");
		sc.MustGetString();
		// The insert reports false when the number is already in the set; parsing goes on after
		// the message.
		if (!defined.insert(ednum).second)
			sc.ScriptMessage("Editor Number %d defined more than once", ednum);

		if (sc.TokenText[0] == '$')
		{
			const int special = EdNumsSpecialThing(sc.TokenText);
			if (special == 0)
				sc.ScriptError("Unknown keyword '%s'", sc.TokenText);
			item.ClassName = NAME_None;
			item.SpecialNum = int16_t(special);
		}
		else
		{
			item.ClassName = FName(sc.TokenText);
			// A class entry without a comma keeps -1, meaning it imposes no special or arguments
			// on the thing.
			item.SpecialNum = -1;
		}

		// The fallback range when no special is named or the named one is invalid; it only matters
		// for the count check below.
		int minargs = 0, maxargs = 5;
		FString specialname;
		bool argumentsFollow = false;
		// A comma makes the entry impose values: ArgsGiven becomes 5 unless "+" shortens it later.
		// A class entry's -1 becomes 0 (no special), while a special thing keeps its thing number.
		if (sc.CheckString(","))
		{
			item.ArgsGiven = 5;
			if (item.SpecialNum < 0)
				item.SpecialNum = 0;
			// A number straight after the comma starts the argument list with no named special;
			// that number stays in IntValue for the loop.
			if (sc.CheckNumber())
			{
				argumentsFollow = true;
			}
			else
			{
				sc.MustGetString();
				specialname = sc.TokenText;
				// The lookup returns the special's number and its argument range. A result of 0 or
				// a negative minimum is reported, and the range falls back to 0..5.
				item.SpecialNum = int16_t(P_FindLineSpecial(sc.TokenText, &minargs, &maxargs));
				if (item.SpecialNum == 0 || minargs < 0)
				{
					sc.ScriptMessage("Invalid special %s for Editor Number %d", specialname.GetChars(), ednum);
					minargs = 0;
					maxargs = 5;
				}
				if (sc.CheckString(","))
				{
					// The first argument is read here, so the loop below always begins with a
					// number already in IntValue.
					sc.MustGetNumber();
					argumentsFollow = true;
				}
				else if (minargs != 0)
				{
					sc.ScriptMessage("Incorrect number of args for special %s, min = %d, max = %d, found = 0",
					    specialname.GetChars(), minargs, maxargs);
				}
			}
		}

		// Each pass stores the current number and then looks for a comma. A "+" after a comma ends
		// the list and sets ArgsGiven to the count read. For example, "1, 2, +" stores two values
		// with ArgsGiven 2, while "1, 2" stores two values with ArgsGiven still 5 and the rest 0.
		if (argumentsFollow)
		{
			int stored = 0;
			while (true)
			{
				item.ArgValues[stored++] = sc.IntValue;
				if (!sc.CheckString(","))
					break;
				if (sc.CheckString("+"))
				{
					item.ArgsGiven = int8_t(stored);
					break;
				}
				sc.MustGetNumber();
				// A sixth value is read and dropped.
				if (stored == 5)
					break;
			}
			// The count check applies only to a named special. Bare numbers, or an invalid special
			// that was reset to 0..5, are only bounded by the five slots.
			if (!specialname.IsEmpty() && (stored < minargs || stored > maxargs))
			{
				sc.ScriptMessage("Incorrect number of args for special %s, min = %d, max = %d, found = %d",
				    specialname.GetChars(), minargs, maxargs, stored);
			}
		}
		MapinfoEdMap.Insert(ednum, item);
	}
}

// Walks the parsed entries in ascending number order, so unknown-class messages appear in a fixed
// order. Each entry is still inserted, with a null class when its class is not found. Unknown
// classes are all reported before the single error that counts them.
void InitActorNumsFromMapinfo()
{
	// Cleared first, so a repeated call leaves no entries from an earlier resolution.
	YelkEdMap.Clear();
	int errorcount = 0;
	for (int ednum : EdNumsSortedKeys(MapinfoEdMap))
	{
		const MapinfoEdMapItem &item = *MapinfoEdMap.CheckKey(ednum);
		PClassActor *cls = nullptr;
		if (item.ClassName != NAME_None)
		{
			// A name that exists but is not an actor class also yields null and is counted as
			// unknown.
			cls = dyn_cast<PClassActor>(static_cast<DObject *>(PClass::FindClass(item.ClassName)));
			if (cls == nullptr)
			{
				Printf("\034GScript error, \"%s\" line %d:\nUnknown actor class %s\n", item.SourceFile.GetChars(),
				    item.SourceLine, item.ClassName.GetChars());
				errorcount++;
			}
		}
		// Special things carry a null class here; their thing number travels in SpecialNum.
		FYelkEdEntry entry = {cls, item.SpecialNum, item.ArgsGiven, {}};
		std::copy(std::begin(item.ArgValues), std::end(item.ArgValues), entry.ArgValues);
		YelkEdMap.Insert(ednum, entry);
	}
	if (errorcount > 0)
		I_Error("%d unknown actor classes found", errorcount);
	// The parsed entries are dropped only after the error check, as the last step.
	MapinfoEdMap.Clear();
}

// Prints each number in six columns with its class's type name. A special thing prints its table
// name; for example, SpecialNum 9 prints "$DeathmatchStart". Anything else, such as an unresolved
// class, prints "none".
CCMD(dumpmapthings)
{
	if (YelkEdMap.CountUsed() == 0)
	{
		Printf("No map things registered\n");
		return;
	}
	for (int ednum : EdNumsSortedKeys(YelkEdMap))
	{
		const FYelkEdEntry &entry = *YelkEdMap.CheckKey(ednum);
		if (entry.ActorClass != nullptr)
			Printf("%6d %s\n", ednum, entry.ActorClass->TypeIdent.GetChars());
		else if (entry.SpecialNum >= 1 && entry.SpecialNum <= EdNumsSpecialThingCount)
			Printf("%6d %s\n", ednum, SpecialMapthingNames[entry.SpecialNum - 1]);
		else
			Printf("%6d none\n", ednum);
	}
}
