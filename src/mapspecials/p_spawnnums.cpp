// Spawn numbers and conversation IDs: the MAPINFO blocks that give them,
// their resolution into actor classes once the classes exist, the lookup of
// the thing specials, and the console dumps of both tables.

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "console/c_console.h"
#include "actors/info.h"
#include "console/c_dispatch.h"
#include "core/i_error.h"
#include "gameflow/g_mapinfo.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_things.h"
#include "objects/dobjtype.h"
#include "player/p_conversation.h"
#include "playsim/actor.h"
#include "scripting/vm/vm.h"

namespace
{

// One entry read from MAPINFO, kept with its place for the error message
// given when the class turns out not to exist. Its members survive being
// moved as bytes.
struct MapinfoSpawnItem
{
	FName classname; // None takes the number out of the table
	FString filename;
	int linenum = 0;
};

} // namespace

template<> struct IsRelocatable<MapinfoSpawnItem> : std::true_type {};

namespace
{

using FPendingSpawnMap = TMap<int, MapinfoSpawnItem>;

FPendingSpawnMap PendingSpawnNums;
FPendingSpawnMap PendingConversationIDs;

void ParseSpawnMap(FMapInfoParser &parser, FPendingSpawnMap &pending, const char *descript, const char *block)
{
	FScanner &sc = parser.sc;
	// Repeats are told within one block only; a later block or lump
	// replaces an entry without a word.
	TMap<int, bool> defined;
	while (sc.GetString())
	{
		if (sc.Compare("}"))
			return;
		sc.UnGet();
		if (!sc.CheckNumber())
			sc.ScriptError("Number expected");
		const int number = sc.IntValue;
		sc.MustGetStringName("=");
		sc.MustGetString();
		if (defined.CheckKey(number) != nullptr)
			sc.ScriptMessage("%s %d defined more than once", descript, number);
		else if (number < 0)
			sc.ScriptMessage("%s must be positive, got %d", descript, number);
		defined.Insert(number, true);
		MapinfoSpawnItem item;
		item.classname = FName(sc.TokenText);
		item.filename = sc.ScriptName;
		item.linenum = sc.Line;
		pending.Insert(number, item);
	}
	// The text ended inside the block.
	parser.CheckEndOfFile(block);
}

void InitClassMap(TMap<int, PClassActor *> &table, FPendingSpawnMap &pending)
{
	table.Clear();
	int errors = 0;
	for (const auto &pair : pending)
	{
		const MapinfoSpawnItem &item = pair.Value;
		if (item.classname == NAME_None)
		{
			table.Remove(pair.Key);
			continue;
		}
		PClassActor *cls = dyn_cast<PClassActor>(PClass::FindClass(item.classname));
		if (cls == nullptr)
		{
			Printf("\034GScript error, \"%s\" line %d:\nUnknown actor class %s\n", item.filename.GetChars(),
			    item.linenum, item.classname.GetChars());
			errors++;
		}
		table.Insert(pair.Key, cls);
	}
	// Emptied before the error too: a failed start must not leave its
	// entries for the next one to resolve again.
	pending.Clear();
	if (errors > 0)
		I_Error("%d unknown actor classes found", errors);
}

void DumpClassMap(const TMap<int, PClassActor *> &table)
{
	std::vector<std::pair<int, PClassActor *>> entries;
	for (const auto &pair : table)
		entries.emplace_back(pair.Key, pair.Value);
	std::sort(entries.begin(), entries.end(),
	    [](const auto &a, const auto &b) { return a.first < b.first; });
	for (const auto &entry : entries)
		Printf("%d %s\n", entry.first, entry.second != nullptr ? entry.second->TypeIdent.GetChars() : "null");
}

} // namespace

void FMapInfoParser::ParseSpawnNums()
{
	ParseOpenBrace();
	ParseSpawnMap(*this, PendingSpawnNums, "Spawn number", "spawnnums");
}

void FMapInfoParser::ParseConversationIDs()
{
	ParseOpenBrace();
	ParseSpawnMap(*this, PendingConversationIDs, "Conversation ID", "conversationids");
}

void InitSpawnablesFromMapinfo()
{
	InitClassMap(SpawnableThings, PendingSpawnNums);
	InitClassMap(CalvurTypes, PendingConversationIDs);
}

PClassActor *P_GetSpawnableType(int spawnnum)
{
	if (spawnnum < 0)
	{
		// A negated name index names the class; the most negative number
		// has no negation.
		if (spawnnum == INT_MIN || -spawnnum >= FName::NameData.NumNames)
			return nullptr;
		return dyn_cast<PClassActor>(PClass::FindClass(FName(-spawnnum)));
	}
	PClassActor **found = SpawnableThings.CheckKey(spawnnum);
	return found != nullptr ? *found : nullptr;
}

CCMD(dumpspawnables)
{
	DumpClassMap(SpawnableThings);
}

CCMD(dumpconversationids)
{
	DumpClassMap(CalvurTypes);
}

namespace
{

// static GetSpawnableType(int spawnnum) -> class<Actor>
int AActor_GetSpawnableType(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const int spawnnum = VMReadInt(params, defaults, numparams, 0);
	if (numrets < 1)
		return 0;
	rets[0].SetObject(P_GetSpawnableType(spawnnum));
	return 1;
}

VMNativeFunction *AActor_GetSpawnableType_VMPtr;
const AFuncDesc AActor_GetSpawnableType_Desc = {"AActor", "GetSpawnableType", AActor_GetSpawnableType,
    &AActor_GetSpawnableType_VMPtr};

} // namespace

AREG_RECORD(AActor_GetSpawnableType_Desc);
