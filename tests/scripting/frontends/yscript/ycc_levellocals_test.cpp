// A mod's script reads and writes the current level through the engine
// archive's declaration of LevelLocals, over the process-wide record: its
// clock, names, counters, physics and the single bits of its flag words.

#include "ycc_compiler_testing.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <type_traits>

#include "gameflow/g_level.h"
#include "objects/varflags.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/thingdef_compile.h"
#include "scripting/vm/vmbuildlist.h"
#include "scripting/vm/vmframe.h"
#include "support/script_archive.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"

namespace
{

// Each value at its own scale, so that one read from the wrong place shows.
constexpr const char *LevelLocalsProbeScript =
    "version \"2.4\"\n"
    "class LevelProbe : Actor\n"
    "{\n"
    "\tstatic double Clock()\n"
    "\t{\n"
    "\t\treturn level.time + level.maptime * 100 + level.totaltime * 10000 + level.starttime * 1000000.;\n"
    "\t}\n"
    "\tstatic int Numbers()\n"
    "\t{\n"
    "\t\treturn level.partime + level.sucktime * 10 + level.cluster * 100 + level.clusterflags * 1000\n"
    "\t\t\t+ level.levelnum * 10000 + level.maptype * 100000 + level.musicorder * 1000000 + level.airsupply * 10000000;\n"
    "\t}\n"
    "\tstatic int Counters()\n"
    "\t{\n"
    "\t\treturn level.total_secrets + level.found_secrets * 10 + level.total_items * 100 + level.found_items * 1000\n"
    "\t\t\t+ level.total_monsters * 10000 + level.killed_monsters * 100000;\n"
    "\t}\n"
    "\tstatic int Names()\n"
    "\t{\n"
    "\t\tint found = 0;\n"
    "\t\tif (level.MapName == \"MAP04\") found |= 1;\n"
    "\t\tif (level.LevelName == \"Fourth Room\") found |= 2;\n"
    "\t\tif (level.NextMap == \"MAP05\") found |= 4;\n"
    "\t\tif (level.NextSecretMap == \"MAP09\") found |= 8;\n"
    "\t\tif (level.F1Pic == \"HELPPIC\") found |= 16;\n"
    "\t\tif (level.Music == \"TUNE04\") found |= 32;\n"
    "\t\treturn found;\n"
    "\t}\n"
    "\tstatic double Physics()\n"
    "\t{\n"
    "\t\treturn level.gravity + level.aircontrol * 10 + level.airfriction * 100 + level.teamdamage * 1000;\n"
    "\t}\n"
    // One bit of the result per field, in the order the engine lists them.
    "\tstatic int Bits()\n"
    "\t{\n"
    "\t\tint bits = 0;\n"
    "\t\tif (level.allmap) bits |= 1;\n"
    "\t\tif (level.frozen) bits |= 2;\n"
    "\t\tif (level.nomonsters) bits |= 4;\n"
    "\t\tif (level.infinite_flight) bits |= 8;\n"
    "\t\tif (level.no_dlg_freeze) bits |= 16;\n"
    "\t\tif (level.polygrind) bits |= 32;\n"
    "\t\tif (level.checkswitchrange) bits |= 64;\n"
    "\t\tif (level.monsterfallingdamage) bits |= 128;\n"
    "\t\tif (level.missilesactivateimpact) bits |= 256;\n"
    "\t\tif (level.sndseqtotalctrl) bits |= 512;\n"
    "\t\tif (level.actownspecial) bits |= 1024;\n"
    "\t\tif (level.monsterstelefrag) bits |= 2048;\n"
    "\t\treturn bits;\n"
    "\t}\n"
    "\tstatic void Change()\n"
    "\t{\n"
    "\t\tlevel.gravity = 123.5;\n"
    "\t\tlevel.aircontrol = 0.5;\n"
    "\t\tlevel.airfriction = 0.75;\n"
    "\t\tlevel.teamdamage = 0.25;\n"
    "\t\tlevel.airsupply = 700;\n"
    "\t\tlevel.total_monsters = 7;\n"
    "\t\tlevel.killed_monsters += 2;\n"
    "\t\tlevel.found_secrets++;\n"
    "\t\tlevel.NextMap = \"MAP07\";\n"
    "\t\tlevel.NextSecretMap = \"MAP08\";\n"
    "\t\tlevel.frozen = false;\n"
    "\t\tlevel.allmap = true;\n"
    "\t\tlevel.monsterstelefrag = true;\n"
    "\t}\n"
    "}\n";

// The level's values a case changes, put back afterwards.
struct LevelLocalsSaved
{
	// The members must stay in the same order as the brace list in Take, which fills them by
	// position; a new field has to go into both at the same place and into Restore.
	int time, maptime, totaltime, starttime, partime, sucktime, cluster, clusterflags, levelnum, maptype, musicorder;
	int airsupply, total_secrets, found_secrets, total_items, found_items, total_monsters, killed_monsters;
	FString LevelName, MapName, NextMap, NextSecretMap, F1Pic, Music;
	double gravity, aircontrol, airfriction, teamdamage;
	// The three flag words are kept whole because the bit cases overwrite every bit of all three.
	uint32_t flags, flags2, flags3;

	// Copies the current values out of the global level.
	static LevelLocalsSaved Take()
	{
		const FLevelLocals &l = level;
		return {l.time, l.maptime, l.totaltime, l.starttime, l.partime, l.sucktime, l.cluster, l.clusterflags,
		    l.levelnum, l.maptype, l.musicorder, l.airsupply, l.total_secrets, l.found_secrets, l.total_items,
		    l.found_items, l.total_monsters, l.killed_monsters, l.LevelName, l.MapName, l.NextMap, l.NextSecretMap,
		    l.F1Pic, l.Music, l.gravity, l.aircontrol, l.airfriction, l.teamdamage, l.flags, l.flags2, l.flags3};
	}
	// Writes each kept member back; a field left out here would keep whatever the last case
	// stored.
	void Restore() const
	{
		FLevelLocals &l = level;
		l.time = time, l.maptime = maptime, l.totaltime = totaltime, l.starttime = starttime;
		l.partime = partime, l.sucktime = sucktime, l.cluster = cluster, l.clusterflags = clusterflags;
		l.levelnum = levelnum, l.maptype = maptype, l.musicorder = musicorder, l.airsupply = airsupply;
		l.total_secrets = total_secrets, l.found_secrets = found_secrets, l.total_items = total_items;
		l.found_items = found_items, l.total_monsters = total_monsters, l.killed_monsters = killed_monsters;
		l.LevelName = LevelName, l.MapName = MapName, l.NextMap = NextMap, l.NextSecretMap = NextSecretMap;
		l.F1Pic = F1Pic, l.Music = Music;
		l.gravity = gravity, l.aircontrol = aircontrol, l.airfriction = airfriction, l.teamdamage = teamdamage;
		l.flags = flags, l.flags2 = flags2, l.flags3 = flags3;
	}
};

// Fixture that saves the level's changed values before each case and puts them back after it, then
// tears down the loaded archive and the VM state as the other script tests do.
class YScriptLevelLocalsTest : public YCCCompilerTest
{
protected:
	void SetUp() override
	{
		YCCCompilerTest::SetUp();
		EnsureActorClasses();
		Saved = LevelLocalsSaved::Take();
	}
	void TearDown() override
	{
		Saved.Restore();
		testing::internal::CaptureStdout();
		FunctionBuildList.Build();
		testing::internal::GetCapturedStdout();
		Wads.DeleteAll();
		PClass::bVMOperational = false;
		YCCCompilerTest::TearDown();
	}

	// Finds a static function of LevelProbe. A missing one is reported with EXPECT rather than
	// ASSERT, so the case goes on and gets null back.
	VMFunction *Probe(const char *name)
	{
		VMFunction *func = PClass::FindFunction(FName("LevelProbe"), FName(name));
		EXPECT_NE(func, nullptr) << name;
		return func;
	}
	// Returns what the named probe gives back. A double result is bound with FloatAt and any other
	// type with IntAt. A missing function yields T(), zero, so the expectation fails instead of
	// the call crashing.
	template<class T>
	T Call(const char *name)
	{
		VMFunction *func = Probe(name);
		T result = T();
		if (func == nullptr)
			return result;
		VMReturn ret;
		if constexpr (std::is_same_v<T, double>)
			ret.FloatAt(&result);
		else
			ret.IntAt(&result);
		// No arguments and one return slot.
		GlobalVMStack.Call(func, nullptr, 0, &ret, 1);
		return result;
	}

	// Finds the LevelLocals type in the root namespace. The result is null if the symbol is
	// absent, is not a type symbol, or names a type that is not a struct.
	static PStruct *LevelLocalsType()
	{
		auto *sym =
		    dyn_cast<PSymbolType>(Namespaces.RootNamespace->NamespaceSymbols.FindSymbol(FName("LevelLocals"), true));
		return sym != nullptr ? dyn_cast<PStruct>(sym->NamedType) : nullptr;
	}

	LevelLocalsSaved Saved;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(YScriptLevelLocalsTest, AScriptReadsTheLevel)
{
	LoadScriptArchive(Dir, "probe.wad", LevelLocalsProbeScript, Error, Printed);
	ASSERT_EQ(Error, "") << Printed;

	level.time = 3, level.maptime = 5, level.totaltime = 7, level.starttime = 9;
	// 3 + 5 * 100 + 7 * 10000 + 9 * 1000000 = 9070503.
	EXPECT_EQ(Call<double>("Clock"), 3 + 500 + 70000 + 9000000);

	level.partime = 1, level.sucktime = 2, level.cluster = 3, level.clusterflags = 4;
	// The expectation counts MAPTYPE_UYMF as 4, giving the 400000 term.
	level.levelnum = 5, level.maptype = MAPTYPE_UYMF, level.musicorder = 6, level.airsupply = 7;
	// The largest term, 7 * 10000000, keeps the total of 76454321 within an int.
	EXPECT_EQ(Call<int>("Numbers"), 1 + 20 + 300 + 4000 + 50000 + 400000 + 6000000 + 70000000);

	level.total_secrets = 1, level.found_secrets = 2, level.total_items = 3;
	level.found_items = 4, level.total_monsters = 5, level.killed_monsters = 6;
	EXPECT_EQ(Call<int>("Counters"), 1 + 20 + 300 + 4000 + 50000 + 600000);

	level.MapName = "MAP04", level.LevelName = "Fourth Room", level.NextMap = "MAP05";
	level.NextSecretMap = "MAP09", level.F1Pic = "HELPPIC", level.Music = "TUNE04";
	// 63 is all six bits, 1 through 32, so each name was read from its own field.
	EXPECT_EQ(Call<int>("Names"), 63);

	level.gravity = 800, level.aircontrol = 0.5, level.airfriction = 0.25, level.teamdamage = 2;
	// The double form of the check is used because the terms are computed in floating point: 800 +
	// 0.5 * 10 + 0.25 * 100 + 2 * 1000 = 2830.
	EXPECT_DOUBLE_EQ(Call<double>("Physics"), 800 + 5 + 25 + 2000);
}

// Each bit alone, with every other bit of all three words set, so that a
// field that reads a neighbouring bit or word shows.
TEST_F(YScriptLevelLocalsTest, EachBitFieldReadsItsOwnFlag)
{
	LoadScriptArchive(Dir, "probe.wad", LevelLocalsProbeScript, Error, Printed);
	ASSERT_EQ(Error, "") << Printed;

	// Word chooses which of the level's flag words holds the bit, through a pointer to member, and
	// Bit is its mask.
	struct BitCase
	{
		uint32_t FLevelLocals::*Word;
		uint32_t Bit;
	};
	// The order must match the order in Bits(): case i is expected as result bit 1 << i.
	const BitCase cases[] = {
	    {&FLevelLocals::flags2, LEVEL2_ALLMAP},
	    {&FLevelLocals::flags2, LEVEL2_FROZEN},
	    {&FLevelLocals::flags2, LEVEL2_NOMONSTERS},
	    {&FLevelLocals::flags2, LEVEL2_INFINITEFLIGHT},
	    {&FLevelLocals::flags2, LEVEL2_CONV_SINGLE_UNFREEZE},
	    {&FLevelLocals::flags2, LEVEL2_POLYGRIND},
	    {&FLevelLocals::flags2, LEVEL2_CHECKSWITCHRANGE},
	    {&FLevelLocals::flags2, LEVEL2_MONSTERFALLINGDAMAGE},
	    {&FLevelLocals::flags2, LEVEL2_MISSILESACTIVATEIMPACTLINES},
	    {&FLevelLocals::flags, LEVEL_SNDSEQTOTALCTRL},
	    {&FLevelLocals::flags, LEVEL_ACTIVATEOWNDEATHSPECIALS},
	    {&FLevelLocals::flags, LEVEL_ALLOWMONSTERTELEFRAGS},
	};
	for (int i = 0; i < int(std::size(cases)); i++)
	{
		// First pass: only this one bit is set anywhere, so the result must be exactly 1 << i.
		level.flags = level.flags2 = level.flags3 = 0;
		level.*cases[i].Word = cases[i].Bit;
		EXPECT_EQ(Call<int>("Bits"), 1 << i) << "field " << i;

		// Second pass: every bit of all three words is set except this one. The result must be all
		// twelve bits (4095) less bit i. For i = 2, nomonsters, that is 4095 & ~4 = 4091.
		level.flags = level.flags2 = level.flags3 = ~0u;
		level.*cases[i].Word = ~cases[i].Bit;
		EXPECT_EQ(Call<int>("Bits"), 4095 & ~(1 << i)) << "field " << i;
	}
}

TEST_F(YScriptLevelLocalsTest, AScriptChangesTheLevel)
{
	LoadScriptArchive(Dir, "probe.wad", LevelLocalsProbeScript, Error, Printed);
	ASSERT_EQ(Error, "") << Printed;

	// The counters start at non-zero values, so += 2 and ++ must give 5 and 2. Each word also
	// carries a bit the script never names, to show which bits the writes touch.
	level.killed_monsters = 3;
	level.found_secrets = 1;
	level.flags = LEVEL_NOINTERMISSION;
	level.flags2 = LEVEL2_FROZEN | LEVEL2_KEEPFULLINVENTORY;
	level.flags3 = LEVEL3_REMOVEITEMS;
	VMFunction *change = Probe("Change");
	ASSERT_NE(change, nullptr);
	// Change returns nothing, so no return slots are passed.
	GlobalVMStack.Call(change, nullptr, 0, nullptr, 0);

	EXPECT_EQ(level.gravity, 123.5);
	EXPECT_EQ(level.aircontrol, 0.5);
	EXPECT_EQ(level.airfriction, 0.75);
	EXPECT_EQ(level.teamdamage, 0.25);
	EXPECT_EQ(level.airsupply, 700);
	EXPECT_EQ(level.total_monsters, 7);
	EXPECT_EQ(level.killed_monsters, 5);
	EXPECT_EQ(level.found_secrets, 2);
	EXPECT_STREQ(level.NextMap.GetChars(), "MAP07");
	EXPECT_STREQ(level.NextSecretMap.GetChars(), "MAP08");
	// Only the bits the script named changed.
	EXPECT_EQ(level.flags, uint32_t(LEVEL_NOINTERMISSION | LEVEL_ALLOWMONSTERTELEFRAGS));
	// frozen = false clears FROZEN, allmap = true sets ALLMAP, and KEEPFULLINVENTORY stays as it
	// was.
	EXPECT_EQ(level.flags2, uint32_t(LEVEL2_ALLMAP | LEVEL2_KEEPFULLINVENTORY));
	// The script names no field in flags3, so REMOVEITEMS is all it should hold.
	EXPECT_EQ(level.flags3, uint32_t(LEVEL3_REMOVEITEMS));
}

// The whole fields sit where this build puts the members, with their
// sizes; the ones the engine alone keeps are read-only.
TEST_F(YScriptLevelLocalsTest, TheFieldsLieAtTheMembers)
{
	LoadScriptArchive(Dir, "probe.wad", LevelLocalsProbeScript, Error, Printed);
	ASSERT_EQ(Error, "") << Printed;
	// The type is looked up after the archive loads, once the script declarations it comes from
	// have been read.
	PStruct *type = LevelLocalsType();
	ASSERT_NE(type, nullptr);

	struct FieldCase
	{
		const char *Name;
		size_t Offset;
		size_t Size;
		bool ReadOnly;
	};
// Offsets and sizes come from the C++ struct itself, so the expectations follow this build's
// layout rather than fixed numbers.
#define LEVELLOCALS_FIELD(name, readonly) {#name, offsetof(FLevelLocals, name), sizeof(FLevelLocals::name), readonly}
	const FieldCase cases[] = {
	    LEVELLOCALS_FIELD(time, true),
	    LEVELLOCALS_FIELD(maptime, true),
	    LEVELLOCALS_FIELD(totaltime, true),
	    LEVELLOCALS_FIELD(starttime, true),
	    LEVELLOCALS_FIELD(partime, true),
	    LEVELLOCALS_FIELD(sucktime, true),
	    LEVELLOCALS_FIELD(cluster, true),
	    LEVELLOCALS_FIELD(clusterflags, true),
	    LEVELLOCALS_FIELD(levelnum, true),
	    LEVELLOCALS_FIELD(LevelName, true),
	    LEVELLOCALS_FIELD(MapName, true),
	    LEVELLOCALS_FIELD(F1Pic, true),
	    LEVELLOCALS_FIELD(maptype, true),
	    LEVELLOCALS_FIELD(Music, true),
	    LEVELLOCALS_FIELD(musicorder, true),
	    LEVELLOCALS_FIELD(NextMap, false),
	    LEVELLOCALS_FIELD(NextSecretMap, false),
	    LEVELLOCALS_FIELD(total_secrets, false),
	    LEVELLOCALS_FIELD(found_secrets, false),
	    LEVELLOCALS_FIELD(total_items, false),
	    LEVELLOCALS_FIELD(found_items, false),
	    LEVELLOCALS_FIELD(total_monsters, false),
	    LEVELLOCALS_FIELD(killed_monsters, false),
	    LEVELLOCALS_FIELD(gravity, false),
	    LEVELLOCALS_FIELD(aircontrol, false),
	    LEVELLOCALS_FIELD(airfriction, false),
	    LEVELLOCALS_FIELD(airsupply, false),
	    LEVELLOCALS_FIELD(teamdamage, false),
	};
#undef LEVELLOCALS_FIELD
	for (const FieldCase &c : cases)
	{
		// The name is looked up among the struct's own symbols. The cast gives null if it names
		// something other than a field, and the ASSERT then stops the case at the first one
		// missing.
		auto *field = dyn_cast<PField>(type->TypeSymbols.FindSymbol(FName(c.Name), false));
		ASSERT_NE(field, nullptr) << c.Name;
		EXPECT_EQ(field->FieldOffset, c.Offset) << c.Name;
		EXPECT_EQ(field->FieldType->Size, c.Size) << c.Name;
		// Only the read-only flag bit is compared, as a bool, against the expected access.
		EXPECT_EQ((field->FieldFlags & VFLAG_ReadOnly) != 0, c.ReadOnly) << c.Name;
	}
}

// A write to a field the engine alone keeps does not compile: each of the
// five writes is reported.
TEST_F(YScriptLevelLocalsTest, AWriteToAReadOnlyFieldIsAnError)
{
	// Each write goes into its own static method, Write0 to Write4, so every one is compiled as a
	// separate statement.
	std::string script = "version \"2.4\"\nclass LevelWriter : Actor\n{\n";
	int n = 0;
	// The writes cover an int, a string, the map type, an increment and a second string, each on a
	// field listed as read-only above.
	for (const char *write : {"level.time = 5;", "level.MapName = \"MAP02\";", "level.maptype = 1;",
	         "level.levelnum++;", "level.Music = \"TUNE01\";"})
		script += "\tstatic void Write" + std::to_string(n++) + "() { " + write + " }\n";
	script += "}\n";
	LoadScriptArchive(Dir, "writer.wad", script, Error, Printed);
	EXPECT_NE(Error, "");
	int reports = 0;
	// Every occurrence of the message is counted; the search resumes one character past the last
	// hit, so no occurrence is counted twice.
	for (size_t at = Printed.find("Expression must be a modifiable value"); at != std::string::npos;
	     at = Printed.find("Expression must be a modifiable value", at + 1))
		reports++;
	// A count of exactly 5 needs the compiler to report every write, not stop after the first.
	EXPECT_EQ(reports, 5) << Printed;
}

} // namespace
