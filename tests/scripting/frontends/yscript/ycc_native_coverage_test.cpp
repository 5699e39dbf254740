// The engine's natives and its archive's declarations agree both ways:
// every native function, field and class the engine registers is declared
// by the engine archive's scripts (so a script can reach it), and every
// native the scripts declare has the engine's record. A native that is
// added without its declaration fails here rather than in a mod.

#include "ycc_engine_archive_testing.h"

#include <cstring>
#include <strings.h>
#include <set>
#include <string>
#include <vector>

#include "objects/typetable.h"
#include "objects/varflags.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/thingdef_compile.h"
#include "scripting/vm/vmfunction.h"
#include "support/native_records.h"
#include "support/program_runner.h"
#include "support/state_table_driver.h"

namespace
{

// A registered member the archive does not declare, with the reason.
struct FUndeclared
{
	const char *ClassName; // the record's, prefix letter included
	const char *Name;
};

// Engine-only natives: the engine calls them itself and no script may.
const FUndeclared EngineOnlyFunctions[] = {
    // The type system calls these when it lays out and frees the position
    // check struct; a script never names them.
    {"_FCheckPosition", "_Constructor"},
    {"_FCheckPosition", "_Destructor"},
};

// Natives the engine registers that the archive does not declare yet. Each
// entry is a gap: declaring it removes it from here.
const FUndeclared NotYetDeclaredFunctions[] = {
    // Declared, they become the virtuals of Thinker: every thinker's tick
    // would then go through the script hook, which the ticking code is not
    // ready for yet.
    {"DThinker", "Tick"},
    {"DThinker", "PostBeginPlay"},
};

// Every registered field is declared.
const FUndeclared NotYetDeclaredFields[] = {
    {"", ""},
};

// Native classes that are the engine's own workings: nothing of a script
// holds, creates or derives from one.
const char *const EngineOnlyClasses[] = {
    // The command line and the console's deferred and stored commands.
    "Args",
    "WaitingCommand",
    "StoredCommand",
    // The one-tic thinker of a level load that asks for the autosave.
    "Autosaver",
    // The collector's stand-in that keeps the level's sector objects alive.
    "SectorMarker",
    // The script machine's own abort object.
    "VMException",
    // Screen flashes, render interpolations, the intermission screens and
    // the level-script interpreter run their own code.
    "FlashFader",
    "Interpolation",
    "SectorPlaneInterpolation",
    "SectorScrollInterpolation",
    "WallScrollInterpolation",
    "PolyobjInterpolation",
    "IntermissionController",
    "IntermissionScreen",
    "IntermissionScreenFader",
    "IntermissionScreenText",
    "IntermissionScreenScroller",
    "IntermissionScreenCast",
    "ACSThinker",
    "LevelScript",
    "PlaneWatcher",
    // The level-script interpreter's values, scripts, sections, thinker and
    // its waiting runs.
    "QsVariable",
    "QsScript",
    "QsSection",
    "QuilletThinker",
    "RunningScript",
};

// Native fields the engine adds by hand rather than by record.
const FUndeclared HandMadeFields[] = {
    {"Sector", "lines"},
    {"Sector", "ceilingplane"},
    {"Sector", "floorplane"},
    {"LevelLocals", "sectors"},
    {"LevelLocals", "lines"},
    {"LevelLocals", "sides"},
    {"LevelLocals", "vertexes"},
    {"LevelLocals", "sectorportals"},
    {"PlayerInfo", "weapons"},
};

std::string Key(const char *classname, const char *name)
{
	return std::string(classname) + "." + name;
}

template<size_t N>
std::set<std::string> KeysOf(const FUndeclared (&list)[N])
{
	std::set<std::string> keys;
	for (const FUndeclared &entry : list)
	{
		if (*entry.ClassName != '\0')
			keys.insert(Key(entry.ClassName, entry.Name));
	}
	return keys;
}

class YScriptNativeCoverageTest : public YCCEngineArchiveTest
{
protected:
	// The type the archive declares under that script name: a class the
	// scripts declared, or a struct of the global namespace. A native struct
	// whose name is also a built-in type's ("State") is found as the native
	// struct of that name.
	static PStruct *Declared(const char *name)
	{
		auto *sym = dyn_cast<PSymbolType>(Namespaces.RootNamespace->NamespaceSymbols.FindSymbol(FName(name), false));
		if (sym == nullptr)
			return nullptr;
		if (auto *cls = dyn_cast<PClass>(sym->NamedType))
			return cls->DefinedInScript ? cls : nullptr;
		if (auto *type = dyn_cast<PStruct>(sym->NamedType))
			return type;
		return NativeStructNamed(name);
	}

	// What of the record the archive lacks, or "" when it declares it as
	// the record has it.
	static std::string FunctionGap(const AFuncDesc &record)
	{
		PStruct *type = Declared(record.ClassName + 1);
		if (type == nullptr)
			return "no type";
		auto *func = dyn_cast<PFunction>(type->TypeSymbols.FindSymbol(FName(record.FuncName), false));
		if (func == nullptr || func->VariantList.Size() == 0)
			return "no function";
		const PFunction::Variant &variant = func->VariantList[0];
		if (!(variant.VariantFlags & VFLAG_Native))
			return "not native";
		if (variant.Impl == nullptr || variant.Impl != *record.VMPointer)
			return "bound elsewhere";
		return "";
	}

	static std::string FieldGap(const FieldDesc &record)
	{
		PStruct *type = Declared(record.ClassName + 1);
		if (type == nullptr)
			return "no type";
		auto *field = dyn_cast<PField>(type->TypeSymbols.FindSymbol(FName(record.FieldName), false));
		if (field == nullptr)
			return "no field";
		if (!(field->FieldFlags & VFLAG_Native))
			return "not native";
		if (record.BitValue == 0 && field->FieldOffset != record.FieldOffset)
			return "at another offset";
		return "";
	}

	// An actor flag seen as a field: "b" and the name of a flag of a group
	// the class has, scripts' own flags included.
	static bool IsFlagField(PClass *cls, const char *name)
	{
		if (name[0] != 'b' && name[0] != 'B')
			return false;
		for (const FFlagList &group : ActorFlagGroups)
		{
			if (group.Type == nullptr || group.Type->RegClass == nullptr || !cls->InheritsFrom(group.Type->RegClass))
				continue;
			for (int i = 0; i < group.NumDefs; i++)
			{
				if (strcasecmp(group.Defs[i].Name, name + 1) == 0 && group.Defs[i].WordOffset > 0)
					return true;
			}
		}
		return false;
	}

};

TEST_F(YScriptNativeCoverageTest, EveryRegisteredFunctionIsDeclared)
{
	ASSERT_EQ(Error, "") << Printed;
	ASSERT_EQ(FScriptPosition::ErrorCounter, 0) << Printed;
	const std::set<std::string> engineonly = KeysOf(EngineOnlyFunctions);
	const std::set<std::string> notyet = KeysOf(NotYetDeclaredFunctions);
	std::set<std::string> excused;
	std::string missing;
	int declared = 0;
	for (const AFuncDesc *const *record = ARegHead; record < ARegTail; record++)
	{
		if (*record == nullptr)
			continue;
		const std::string key = Key((*record)->ClassName, (*record)->FuncName);
		const std::string gap = FunctionGap(**record);
		if (engineonly.count(key) != 0 || notyet.count(key) != 0)
		{
			// An exception must still be one: a declared native leaves the list.
			EXPECT_NE(gap, "") << key << " is declared; take it off the list";
			excused.insert(key);
			continue;
		}
		if (gap.empty())
			declared++;
		else
			missing += key + " (" + gap + ")\n";
	}
	EXPECT_EQ(missing, "");
	std::set<std::string> listed = engineonly;
	listed.insert(notyet.begin(), notyet.end());
	EXPECT_EQ(excused, listed) << "an entry of the lists names no registered native";
	EXPECT_GT(declared, 100);
}

TEST_F(YScriptNativeCoverageTest, EveryRegisteredFieldIsDeclared)
{
	ASSERT_EQ(Error, "") << Printed;
	const std::set<std::string> notyet = KeysOf(NotYetDeclaredFields);
	std::set<std::string> excused;
	std::string missing;
	int declared = 0;
	for (const FieldDesc *const *record = FRegHead; record < FRegTail; record++)
	{
		if (*record == nullptr)
			continue;
		const std::string key = Key((*record)->ClassName, (*record)->FieldName);
		const std::string gap = FieldGap(**record);
		if (notyet.count(key) != 0)
		{
			EXPECT_NE(gap, "") << key << " is declared; take it off the list";
			excused.insert(key);
			continue;
		}
		if (gap.empty())
			declared++;
		else
			missing += key + " (" + gap + ")\n";
	}
	EXPECT_EQ(missing, "");
	EXPECT_EQ(excused, notyet) << "an entry of the list names no registered field";
	EXPECT_GT(declared, 30);
}

// Two kinds of native class are left out by rule: the type system's own
// classes (types, symbols, the class descriptors), registered so that the
// collector knows them but the compiler's machinery; and the canvases and
// frame buffers of the video back ends, which scripts draw on through
// Screen.
TEST_F(YScriptNativeCoverageTest, EveryNativeClassIsDeclared)
{
	ASSERT_EQ(Error, "") << Printed;
	const std::set<std::string> engineonly(std::begin(EngineOnlyClasses), std::end(EngineOnlyClasses));
	std::set<std::string> excused;
	std::string missing;
	int declared = 0, machinery = 0;
	PClass *canvas = PClass::FindClass(FName("Canvas"));
	ASSERT_NE(canvas, nullptr);
	for (ClassReg *const *reg = CRegHead; reg < CRegTail; reg++)
	{
		if (*reg == nullptr)
			continue;
		PClass *cls = (*reg)->RegClass;
		ASSERT_NE(cls, nullptr) << (*reg)->RegName;
		if (cls->InheritsFrom(RUNTIME_CLASS(PTypeBase)) || cls->InheritsFrom(RUNTIME_CLASS(PSymbol)) ||
		    (canvas != nullptr && cls->InheritsFrom(canvas)))
		{
			machinery++;
			continue;
		}
		const std::string name = cls->TypeIdent.GetChars();
		if (engineonly.count(name) != 0)
		{
			EXPECT_FALSE(cls->DefinedInScript) << name << " is declared; take it off the list";
			excused.insert(name);
			continue;
		}
		if (cls->DefinedInScript)
			declared++;
		else
			missing += name + "\n";
	}
	EXPECT_EQ(missing, "");
	EXPECT_EQ(excused, engineonly) << "an entry of the list names no native class";
	EXPECT_GT(declared, 5);
	EXPECT_GT(machinery, 10);
}

// The other way round: what the scripts declare native is the engine's.
// Functions are covered by the engine archive's own test; here the fields,
// of which the flag fields and the hand-made ones have no record.
TEST_F(YScriptNativeCoverageTest, EveryDeclaredNativeFieldHasItsRecord)
{
	ASSERT_EQ(Error, "") << Printed;
	const std::set<std::string> handmade = KeysOf(HandMadeFields);
	std::string orphans;
	int checked = 0;
	for (auto &pair : Namespaces.RootNamespace->NamespaceSymbols.Entries)
	{
		if (dyn_cast<PSymbolType>(pair.Value) == nullptr)
			continue;
		PStruct *type = Declared(pair.Key.GetChars());
		if (type == nullptr)
			continue;
		auto *cls = dyn_cast<PClass>(type);
		for (auto &member : type->TypeSymbols.Entries)
		{
			auto *field = dyn_cast<PField>(member.Value);
			if (field == nullptr || !(field->FieldFlags & VFLAG_Native))
				continue;
			const char *name = member.Key.GetChars();
			const std::string key = Key(type->TypeIdent.GetChars(), name);
			if (handmade.count(key) != 0)
				continue;
			if (cls != nullptr && IsFlagField(cls, name))
				continue;
			const FieldDesc *record = FindField(type, name);
			if (record == nullptr)
			{
				orphans += key + "\n";
				continue;
			}
			if (record->BitValue == 0)
			{
				EXPECT_EQ(field->FieldOffset, record->FieldOffset) << key;
			}
			checked++;
		}
	}
	EXPECT_EQ(orphans, "");
	EXPECT_GT(checked, 30);
}

} // namespace
