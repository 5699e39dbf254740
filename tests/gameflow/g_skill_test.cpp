// Skill blocks, the skill properties with the settings folded in, the menu
// text, the range check of the skill setting, the text colour and the
// replacement tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "actors/dehacked/dehinfo.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "core/stringtable.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "objects/objects_testing.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/vm.h"
#include "support/archive_builder.h"
#include "support/fixed_class.h"
#include "support/print_capture.h"
#include "support/program_runner.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "video/gi.h"
#include "video/v_textcolors.h"

namespace
{

void SkillSetInt(FIntCVar &var, int value)
{
	UCVarValue v;
	v.AsInt = value;
	var.ForceSet(v, CVT_Int);
}

// Fixture for tests that change global game state: SetUp saves gameinfo, the skill, dmflags,
// dmflags2 and infighting settings and level.flags2, then zeroes them. TearDown puts each one
// back, so every test may set them freely.
class SkillTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Clearing first keeps skills left by an earlier test out of the AllSkills counts these
		// tests assert.
		ClearMapinfo();
		SavedGameInfo = gameinfo;
		// A default-constructed gameinfo makes fields such as defaultrespawntime start from the
		// type's own defaults until a test sets them.
		gameinfo = gameinfo_t();
		SavedSkill = gameskill;
		SavedDmflags = dmflags;
		SavedDmflags2 = dmflags2;
		SavedInfighting = infighting;
		SavedLevelFlags2 = level.flags2;
		// Skill 0 selects AllSkills[0], and zero flags keep every setting out of the folded skill
		// properties.
		SkillSetInt(gameskill, 0);
		SkillSetInt(dmflags, 0);
		SkillSetInt(dmflags2, 0);
		SkillSetInt(infighting, 0);
		level.flags2 = 0;
	}
	void TearDown() override
	{
		ClearMapinfo();
		Wads.DeleteAll();
		gameinfo = SavedGameInfo;
		SkillSetInt(gameskill, SavedSkill);
		SkillSetInt(dmflags, SavedDmflags);
		SkillSetInt(dmflags2, SavedDmflags2);
		SkillSetInt(infighting, SavedInfighting);
		level.flags2 = SavedLevelFlags2;
	}

	// Reads MAPINFO lumps of generated WADs, one WAD each, in order; the
	// error text, or "" when all were read.
	std::string Read(std::initializer_list<std::string> texts)
	{
		// Only the generated WADs are loaded, so file index n-1 in the parse loop is the n-th
		// text.
		Wads.DeleteAll();
		TArray<FString> names;
		int n = 0;
		for (const std::string &text : texts)
		{
			WadBuilder wad;
			wad.Lump("MAPINFO", TextBytes(text));
			// The WADs are named skills1.wad, skills2.wad and so on in the temp dir, and n ends as
			// their count.
			names.Push(FString(WriteArchive(Dir, "skills" + std::to_string(++n) + ".wad", wad.Build()).c_str()));
		}
		Wads.InitMultipleFiles(names);
		FPrintCapture capture;
		std::string error;
		try
		{
			// Each file is parsed in load order with a fresh parser and fresh defaults, so a later
			// text redefines skills of an earlier one.
			for (int file = 0; file < n; file++)
			{
				FMapInfoParser parser;
				level_info_t gamedefaults;
				level_info_t defaults;
				// The file argument limits the lookup to that WAD's own MAPINFO lump.
				parser.ParseMapInfo(Wads.CheckNumForName("MAPINFO", NAMESPACE_GLOBAL, file, true), gamedefaults, defaults);
			}
		}
		catch (const CRecoverableError &err)
		{
			// The first CRecoverableError skips the remaining files, and its message becomes the
			// result.
			error = err.GetMessage();
		}
		// Console output is kept even when parsing failed, so tests can look for printed warnings.
		Printed = capture.Text();
		return error;
	}
	std::string Read(const std::string &text) { return Read({text}); }

	TempDir Dir;
	std::string Printed;
	gameinfo_t SavedGameInfo;
	int SavedSkill = 0, SavedDmflags = 0, SavedDmflags2 = 0, SavedInfighting = 0;
	uint32_t SavedLevelFlags2 = 0;
};

//==========================================================================
//
// Skill blocks
//
//==========================================================================

TEST_F(SkillTest, ABlockWithoutKeysHasTheDefaults)
{
	// Two empty blocks show the defaults; ACSReturn without a key takes the skill's index (0 and
	// 1), and no DefaultSkill key leaves DefaultSkill at -1.
	ASSERT_EQ(Read("skill a { }\nskill b { }"), "");
	ASSERT_EQ(AllSkills.Size(), 2u);
	for (unsigned i = 0; i < 2; i++)
	{
		const FSkillInfo &s = AllSkills[i];
		EXPECT_EQ(s.AmmoFactor, 1.);
		EXPECT_EQ(s.DoubleAmmoFactor, 2.);
		EXPECT_EQ(s.DropAmmoFactor, -1.);
		EXPECT_EQ(s.DamageFactor, 1.);
		EXPECT_EQ(s.ArmorFactor, 1.);
		EXPECT_EQ(s.HealthFactor, 1.);
		EXPECT_EQ(s.KickbackFactor, 1.);
		EXPECT_EQ(s.Aggressiveness, 1.);
		EXPECT_EQ(s.MonsterHealth, 1.);
		EXPECT_EQ(s.FriendlyHealth, 1.);
		EXPECT_EQ(s.SpawnFilter, 0);
		EXPECT_EQ(s.ACSReturn, int(i));
		EXPECT_EQ(s.Infighting, 0);
		EXPECT_FALSE(s.FastMonsters || s.SlowMonsters || s.DisableCheats || s.NoMenu || s.MustConfirm);
	}
	EXPECT_EQ(AllSkills[1].Name, FName("b"));
	EXPECT_EQ(DefaultSkill, -1);
}

TEST_F(SkillTest, ValuesOfTheKeys)
{
	// Worked cases: respawntime is seconds times 35, truncated, so 1.5 gives 52 and 0.01 gives 0.
	// Aggressiveness is stored as 1 minus the value held within 0..1, so 0.25 gives 0.75, and -1
	// and 2 give 1 and 0. SpawnFilter n of 1 or more gives bit 1 << (n - 1), the low five bits
	// choosing it: 3 gives 4, 33 gives 1, and 2147483647 gives 1 << 30. A name gives a fixed bit
	// ("hard" 8, "nightmare" 16), values of 0 or below or an unknown string give 0, and repeats
	// are ORed, so 1 then nightmare gives 17.
	struct Case
	{
		const char *Keys;
		int RespawnTime;
		double Aggressiveness;
		int SpawnFilter;
	} const cases[] = {
	    {"respawntime = 1.5", 52, 1, 0},
	    {"respawntime = 0.01", 0, 1, 0},
	    // Out of range: the processor's answer for a truncation that does not fit.
	    {"respawntime = 1e300", INT32_MIN, 1, 0},
	    {"respawntime = -61356676", INT32_MIN, 1, 0},
	    {"Aggressiveness = 0.25", 0, 0.75, 0},
	    {"Aggressiveness = 0", 0, 1, 0},
	    {"Aggressiveness = -1", 0, 1, 0},
	    {"Aggressiveness = 1", 0, 0, 0},
	    {"Aggressiveness = 2", 0, 0, 0},
	    {"SpawnFilter = 3", 0, 1, 4},
	    {"SpawnFilter = 33", 0, 1, 1},
	    {"SpawnFilter = 32", 0, 1, int(0x80000000u)},
	    {"SpawnFilter = hard", 0, 1, 8},
	    {"SpawnFilter = \"bogus\"", 0, 1, 0},
	    {"SpawnFilter = 0", 0, 1, 0},
	    {"SpawnFilter = -5", 0, 1, 0},
	    {"SpawnFilter = 2147483647", 0, 1, 0x40000000},
	    {"SpawnFilter = 1 SpawnFilter = nightmare", 0, 1, 17},
	};
	for (const Case &c : cases)
	{
		ClearMapinfo();
		const std::string text = std::string("skill s { ") + c.Keys + " }";
		ASSERT_EQ(Read(text), "") << text;
		ASSERT_EQ(AllSkills.Size(), 1u);
		EXPECT_EQ(AllSkills[0].RespawnTime, c.RespawnTime) << text;
		EXPECT_EQ(AllSkills[0].Aggressiveness, c.Aggressiveness) << text;
		EXPECT_EQ(AllSkills[0].SpawnFilter, c.SpawnFilter) << text;
	}
}

TEST_F(SkillTest, MenuKeysAndTexts)
{
	// Key is lowercased. TextColor is wrapped in brackets. In Name, a doubled backslash becomes
	// one and \n becomes a newline, giving a, backslash, n, b, newline. A PlayerClassName text
	// keeps its backslash-n unchanged.
	ASSERT_EQ(Read("skill s { Key = \"Q\" TextColor = \"Gold\" Name = \"a\\\\nb\\n\" PicName = \"PIC\" "
	               "PlayerClassName = \"X\", \"T\\n\" PlayerClassName = \"Y\", \"U\" MustConfirm = \"Sure?\" nomenu }"),
	    "");
	const FSkillInfo &s = AllSkills[0];
	EXPECT_EQ(s.MenuKey, 'q');
	EXPECT_STREQ(s.TextColor.GetChars(), "[Gold]");
	EXPECT_STREQ(s.MenuName.GetChars(), "a\\nb\n");
	EXPECT_STREQ(s.PicName.GetChars(), "PIC");
	ASSERT_NE(s.PlayerClassNames.CheckKey(FName("X")), nullptr);
	EXPECT_STREQ(s.PlayerClassNames.CheckKey(FName("X"))->GetChars(), "T\\n");
	EXPECT_TRUE(s.MustConfirm);
	EXPECT_STREQ(s.MustConfirmText.GetChars(), "Sure?");
	EXPECT_TRUE(s.NoMenu);

	// MustConfirm with no text leaves the text empty. The braceless form works too, and there a
	// following skill line ends the block, so the last case defines two skills.
	struct Case
	{
		const char *Text;
		const char *Confirm;
	} const cases[] = {
	    {"skill s { MustConfirm }", ""},
	    {"skill s\nMustConfirm \"Really?\"\n", "Really?"},
	    {"skill s\nMustConfirm\nskill t\n", ""},
	};
	for (const Case &c : cases)
	{
		ClearMapinfo();
		ASSERT_EQ(Read(c.Text), "") << c.Text;
		EXPECT_TRUE(AllSkills[0].MustConfirm) << c.Text;
		EXPECT_STREQ(AllSkills[0].MustConfirmText.GetChars(), c.Confirm) << c.Text;
	}
	EXPECT_EQ(AllSkills.Size(), 2u);
}

TEST_F(SkillTest, FlagsAndFactors)
{
	// Every factor and flag key in one block; NoInfighting sets SKILLINFIGHT_NONE.
	ASSERT_EQ(Read("skill s { ammofactor = 1.5 doubleammofactor = 3 dropammofactor = 0.5 damagefactor = 2 "
	               "kickbackfactor = 0.5 ArmorFactor = 0.25 HealthFactor = 0.75 MonsterHealth = 2 FriendlyHealth = 3 "
	               "respawnlimit = 4 ACSReturn = 9 fastmonsters slowmonsters disablecheats easybossbrain easykey "
	               "autousehealth InstantReaction NoPain NoInfighting }"),
	    "");
	const FSkillInfo &s = AllSkills[0];
	EXPECT_EQ(s.AmmoFactor, 1.5);
	EXPECT_EQ(s.DoubleAmmoFactor, 3);
	EXPECT_EQ(s.DropAmmoFactor, 0.5);
	EXPECT_EQ(s.DamageFactor, 2);
	EXPECT_EQ(s.KickbackFactor, 0.5);
	EXPECT_EQ(s.ArmorFactor, 0.25);
	EXPECT_EQ(s.HealthFactor, 0.75);
	EXPECT_EQ(s.MonsterHealth, 2);
	EXPECT_EQ(s.FriendlyHealth, 3);
	EXPECT_EQ(s.RespawnLimit, 4);
	EXPECT_EQ(s.ACSReturn, 9);
	EXPECT_TRUE(s.FastMonsters && s.SlowMonsters && s.DisableCheats && s.EasyBossBrain && s.EasyKey &&
	    s.AutoUseHealth && s.InstantReaction && s.NoPain);
	EXPECT_EQ(s.Infighting, SKILLINFIGHT_NONE);
	ClearMapinfo();
	// With both infighting keys in a block the later one wins.
	ASSERT_EQ(Read("skill s { NoInfighting TotalInfighting }"), "");
	EXPECT_EQ(AllSkills[0].Infighting, SKILLINFIGHT_TOTAL);
}

TEST_F(SkillTest, ReplacementsBothWays)
{
	// A second ReplaceActor for A overwrites the forward entry (A gives C), while the reverse
	// table keeps both B and C pointing at A. Names not in a table give NAME_None.
	ASSERT_EQ(Read("skill s { ReplaceActor = \"A\", \"B\" ReplaceActor = \"A\", \"C\" }"), "");
	FSkillInfo &s = AllSkills[0];
	EXPECT_EQ(s.GetReplacement("A"), FName("C"));
	EXPECT_EQ(s.GetReplacedBy("B"), FName("A"));
	EXPECT_EQ(s.GetReplacedBy("C"), FName("A"));
	EXPECT_EQ(s.GetReplacement("B"), FName(NAME_None));
	EXPECT_EQ(s.GetReplacedBy("A"), FName(NAME_None));

	// The setters insert or overwrite; None is kept as an entry.
	s.SetReplacement("A", NAME_None);
	EXPECT_EQ(s.GetReplacement("A"), FName(NAME_None));
	ASSERT_NE(s.Replace.CheckKey(FName("A")), nullptr);
	s.SetReplacedBy("D", "E");
	EXPECT_EQ(s.GetReplacedBy("D"), FName("E"));
}

TEST_F(SkillTest, UnknownKeysAndErrors)
{
	// An unknown key is reported and skipped with all its comma-separated values, and parsing goes
	// on, as the fastmonsters after it shows.
	ASSERT_EQ(Read("skill s { bogus = 1, 2 fastmonsters }"), "");
	EXPECT_NE(Printed.find("Unknown property 'bogus' found in skill definition"), std::string::npos) << Printed;
	EXPECT_TRUE(AllSkills[0].FastMonsters);

	ClearMapinfo();
	// DefaultSkill on two different skills, across files, fails with a message naming the skill
	// that holds it first.
	const std::string error = Read({"skill a { DefaultSkill }", "skill b { DefaultSkill }"});
	EXPECT_NE(error.find("a is already the default skill"), std::string::npos) << error;
	// Redefining the default skill is no exception.
	ClearMapinfo();
	// Even when the same skill sets the default again, the parse reports an error.
	EXPECT_NE(Read("skill a { DefaultSkill }\nskill a { DefaultSkill }"), "");

	ClearMapinfo();
	// clearskills drops the earlier skills and their default, so c, now at index 1, may become the
	// default without error.
	ASSERT_EQ(Read({"skill a { DefaultSkill }", "clearskills\nskill b { }\nskill c { DefaultSkill }"}), "");
	EXPECT_EQ(AllSkills.Size(), 2u);
	EXPECT_EQ(DefaultSkill, 1);

	ClearMapinfo();
	// A block missing its closing brace fails at the end of the lump.
	EXPECT_NE(Read("skill a { fastmonsters").find("Unexpected end of file in skill definition"), std::string::npos);
}

TEST_F(SkillTest, ARedefinitionKeepsItsPlace)
{
	// A redefined skill keeps its index, but its block starts again from defaults: b's ammofactor
	// returns to 1 and a's becomes 2. An ACSReturn that is not given again keeps its earlier value
	// (b stays 7, a stays 0). DefaultSkill ends as 2, c's index.
	ASSERT_EQ(Read({"skill a { }\nskill b { ammofactor = 3 ACSReturn = 7 }\nskill c { }",
	                   "skill b { nomenu }\nskill c { ACSReturn = 5 DefaultSkill }\nskill a { ammofactor = 2 }"}),
	    "");
	ASSERT_EQ(AllSkills.Size(), 3u);
	EXPECT_EQ(AllSkills[1].Name, FName("b"));
	EXPECT_TRUE(AllSkills[1].NoMenu);
	EXPECT_EQ(AllSkills[1].AmmoFactor, 1.);
	EXPECT_EQ(AllSkills[1].ACSReturn, 7);
	EXPECT_EQ(AllSkills[2].ACSReturn, 5);
	EXPECT_EQ(AllSkills[0].ACSReturn, 0);
	EXPECT_EQ(AllSkills[0].AmmoFactor, 2.);
	EXPECT_EQ(DefaultSkill, 2);
}

//==========================================================================
//
// Properties
//
//==========================================================================

TEST_F(SkillTest, PropertiesFoldInTheSettings)
{
	// Skill 0 ("plain") has no own respawn time and total infighting; skill 1 ("set") has fast
	// monsters, a 70-tic respawn, no infighting and larger ammo factors.
	gameinfo.defaultrespawntime = 12;
	AllSkills.Resize(2);
	FSkillInfo &plain = AllSkills[0];
	FSkillInfo &set = AllSkills[1];
	set.FastMonsters = true;
	set.RespawnTime = 70;
	set.Infighting = SKILLINFIGHT_NONE;
	set.AmmoFactor = 1.5;
	set.DoubleAmmoFactor = 4;
	plain.AmmoFactor = 0.5;
	plain.DoubleAmmoFactor = 3;
	plain.Infighting = SKILLINFIGHT_TOTAL;
	struct Case
	{
		int Skill;
		int Dmflags, Dmflags2, Infighting;
		uint32_t LevelFlags2;
		int Fast, Respawn, Infight;
		double Ammo;
	} const cases[] = {
	    {0, 0, 0, 0, 0, 0, 0, 1, 0.5},
	    {0, 0x8000, 0, 0, 0, 1, 0, 1, 0.5},
	    {0, 0x2000, 0x40, 0, 0, 0, 12 * 35, 1, 3},
	    {1, 0, 0, 0, 0, 1, 70, -1, 1.5},
	    {1, 0x2000, 0x40, 0, 0, 1, 70, -1, 4},
	    {1, 0, 0, 0, 0x2000, 1, 70, 1, 1.5},
	    {0, 0, 0, 0, 0x4000, 0, 0, -1, 0.5},
	    {1, 0, 0, 0, 0x6000, 1, 70, 1, 1.5},
	};
	for (const Case &c : cases)
	{
		SkillSetInt(gameskill, c.Skill);
		SkillSetInt(dmflags, c.Dmflags);
		SkillSetInt(dmflags2, c.Dmflags2);
		level.flags2 = c.LevelFlags2;
		const std::string label = "skill " + std::to_string(c.Skill) + " dmflags " + std::to_string(c.Dmflags) +
		    " level " + std::to_string(c.LevelFlags2);
		EXPECT_EQ(G_SkillProperty(SKILLP_FastMonsters), c.Fast) << label;
		EXPECT_EQ(G_SkillProperty(SKILLP_Respawn), c.Respawn) << label;
		EXPECT_EQ(G_SkillProperty(SKILLP_Infight), c.Infight) << label;
		EXPECT_EQ(G_SkillProperty(SKILLP_AmmoFactor), c.Ammo) << label;
	}
	// Without a choice of the map or the skill the setting decides.
	level.flags2 = 0;
	SkillSetInt(gameskill, 0);
	// With no map flag and a skill Infighting of 0, the infighting setting passes through
	// unchanged.
	plain.Infighting = 0;
	for (int value : {-1, 0, 1})
	{
		SkillSetInt(infighting, value);
		EXPECT_EQ(G_SkillProperty(SKILLP_Infight), value);
	}
}

TEST_F(SkillTest, TheOtherPropertiesReadTheirFields)
{
	FSkillInfo s;
	s.RespawnLimit = 2;
	s.DisableCheats = true;
	s.AutoUseHealth = true;
	s.SpawnFilter = 0x14;
	s.EasyBossBrain = true;
	s.ACSReturn = 6;
	s.NoPain = true;
	s.EasyKey = true;
	s.SlowMonsters = true;
	s.InstantReaction = true;
	s.DropAmmoFactor = 0.5;
	s.ArmorFactor = 0.25;
	s.HealthFactor = 0.75;
	s.DamageFactor = 1.5;
	s.Aggressiveness = 0.125;
	s.MonsterHealth = 2;
	s.FriendlyHealth = 3;
	s.KickbackFactor = 4;
	AllSkills.Push(s);
	// Indexed by property number: the loop starts at 2 and leaves out 11, so entries 0, 1 and 11
	// are fillers that are never compared. Properties 2 to 12 read RespawnLimit, DisableCheats,
	// AutoUseHealth, SpawnFilter, EasyBossBrain, ACSReturn, NoPain, EasyKey and SlowMonsters, then
	// InstantReaction at 12.
	const int ints[] = {-1, -1, 2, 1, 1, 0x14, 1, 6, 1, 1, 1, -1, 1};
	for (int p = 2; p <= 12; p++)
	{
		if (p != 11)
		{
			EXPECT_EQ(G_SkillProperty(ESkillProperty(p)), ints[p]) << p;
		}
	}
	// Float properties 1 to 8 read DropAmmoFactor, ArmorFactor, HealthFactor, DamageFactor,
	// Aggressiveness, MonsterHealth, FriendlyHealth and KickbackFactor; floats[0] is never
	// compared.
	const double floats[] = {-1, 0.5, 0.25, 0.75, 1.5, 0.125, 2, 3, 4};
	for (int p = 1; p <= 8; p++)
		EXPECT_EQ(G_SkillProperty(EFSkillProperty(p)), floats[p]) << p;
	// One past the last property of each kind gives zero.
	EXPECT_EQ(G_SkillProperty(ESkillProperty(13)), 0);
	EXPECT_EQ(G_SkillProperty(EFSkillProperty(9)), 0.);

	// A setting outside the list, and no skills at all, give nothing.
	SkillSetInt(gameskill, 1);
	EXPECT_EQ(G_SkillProperty(SKILLP_ACSReturn), 0);
	EXPECT_EQ(G_SkillProperty(SKILLP_MonsterHealth), 0.);
	SkillSetInt(gameskill, -1);
	EXPECT_EQ(G_SkillProperty(SKILLP_SpawnFilter), 0);
	SkillSetInt(gameskill, 0);
	AllSkills.Clear();
	// With no skills even dmflags 0x8000 yields no fast monsters, so no setting is folded in.
	SkillSetInt(dmflags, 0x8000);
	EXPECT_EQ(G_SkillProperty(SKILLP_FastMonsters), 0);
	EXPECT_EQ(G_SkillProperty(SKILLP_HealthFactor), 0.);
}

// Searches the registered native descriptors for a DObject function of this name; it gives nullptr
// when none matches, and the last match when several do.
const AFuncDesc *SkillNative(const char *name)
{
	const AFuncDesc *found = nullptr;
	FRecordSections<AFuncDesc>::ForEach([&](const AFuncDesc *desc) {
		if (strcmp(desc->ClassName, "DObject") == 0 && strcmp(desc->FuncName, name) == 0)
			found = desc;
	});
	return found;
}

TEST_F(SkillTest, TheScriptNatives)
{
	const AFuncDesc *intnative = SkillNative("G_SkillPropertyInt");
	const AFuncDesc *floatnative = SkillNative("G_SkillPropertyFloat");
	ASSERT_NE(intnative, nullptr);
	ASSERT_NE(floatnative, nullptr);
	FSkillInfo s;
	s.ACSReturn = 8;
	s.KickbackFactor = 2.5;
	AllSkills.Push(s);
	TArray<VMValue> defaults;
	// Calls the native with one int argument and one int return slot. The result starts at -99 so
	// a missing write shows, and the call must report one return value.
	auto callint = [&](int which) {
		VMValue param(which);
		int result = -99;
		VMReturn ret;
		ret.Target = &result;
		ret.RegType = REGT_INT;
		EXPECT_EQ(intnative->Function(&param, defaults, 1, &ret, 1), 1);
		return result;
	};
	auto callfloat = [&](int which) {
		VMValue param(which);
		double result = -99;
		VMReturn ret;
		ret.Target = &result;
		ret.RegType = REGT_FLOAT;
		EXPECT_EQ(floatnative->Function(&param, defaults, 1, &ret, 1), 1);
		return result;
	};
	// 7 reads ACSReturn and 8 reads KickbackFactor, matching the numbering above; out-of-range
	// numbers give 0.
	EXPECT_EQ(callint(7), 8);
	EXPECT_EQ(callint(13), 0);
	EXPECT_EQ(callint(-1), 0);
	EXPECT_EQ(callfloat(8), 2.5);
	EXPECT_EQ(callfloat(9), 0.);
	EXPECT_EQ(callfloat(-1), 0.);
}

//==========================================================================
//
// The skill setting and the menu
//
//==========================================================================

TEST_F(SkillTest, TheSettingIsBroughtIntoRangeAndLatched)
{
	// With five skills, settings are brought into 0..4: 7 and 5 give 4, and -3 gives 0.
	AllSkills.Resize(5);
	struct Case
	{
		int Setting, Expected;
	} const cases[] = {{7, 4}, {-3, 0}, {2, 2}, {4, 4}, {5, 4}};
	const int savedstate = gamestate;
	for (const Case &c : cases)
	{
		SkillSetInt(gameskill, c.Setting);
		// Latched settings wait only while a game runs.
		gamestate = InLevel;
		G_VerifySkill();
		// gamestate is put back right after the call, so a failing expectation below cannot leave
		// it at InLevel.
		gamestate = EGameState(savedstate);
		// The setting is latched: the new value waits for the next game.
		EXPECT_EQ(*gameskill, c.Setting) << c.Setting;
		UnlatchCVars();
		EXPECT_EQ(*gameskill, c.Expected) << c.Setting;
	}
}

// Out of a game the setting is not latched, and a plain set would travel as
// a server change that arrives after the new game's first level: the
// verified value is there at once.
TEST_F(SkillTest, OutOfAGameTheSettingIsBroughtIntoRangeAtOnce)
{
	// With one skill, 2 is brought to 0 in both console and startup states.
	AllSkills.Resize(1);
	const int savedstate = gamestate;
	for (EGameState state : {FullConsole, Startup})
	{
		SkillSetInt(gameskill, 2);
		gamestate = state;
		G_VerifySkill();
		gamestate = EGameState(savedstate);
		EXPECT_EQ(*gameskill, 0) << int(state);
	}
}

TEST_F(SkillTest, TextColours)
{
	TArray<FString> files;
	files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
	Wads.InitMultipleFiles(files);
	// The engine archive supplies the font colour table that GetTextColor looks names up in.
	V_InitFontColors();
	FSkillInfo s;
	// 11 is the result for an empty TextColor and for a bracketed name that is not a known colour.
	EXPECT_EQ(s.GetTextColor(), 11);
	s.TextColor = "[Gold]";
	EXPECT_EQ(s.GetTextColor(), V_FindFontColor("Gold"));
	EXPECT_NE(s.GetTextColor(), 11);
	s.TextColor = "[NoSuchColour]";
	EXPECT_EQ(s.GetTextColor(), 11);
	Wads.DeleteAll();
	// The colour table is rebuilt with no archive loaded, so later tests do not see the archive's
	// colours.
	V_InitFontColors();
}

TEST_F(SkillTest, TheEngineArchivesSkill)
{
	TArray<FString> files;
	files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
	Wads.InitMultipleFiles(files);
	FPrintCapture capture;
	// The engine archive's own MAPINFO must parse without printing anything and must mark a
	// default skill.
	G_ParseMapInfo("mapinfo/testgame.txt");
	EXPECT_EQ(capture.Text(), "");
	ASSERT_GE(DefaultSkill, 0);
	const FSkillInfo &s = AllSkills[unsigned(DefaultSkill)];
	// That skill's ACSReturn equals its index, and G_SkillName for it gives its MenuName.
	EXPECT_EQ(s.SpawnFilter, 4);
	EXPECT_EQ(s.ACSReturn, DefaultSkill);
	EXPECT_EQ(s.AmmoFactor, 1.);
	SkillSetInt(gameskill, DefaultSkill);
	EXPECT_STREQ(G_SkillName(), s.MenuName.GetChars());
	EXPECT_FALSE(s.MenuName.IsEmpty());
}

// Fixture that builds a real player pawn for players[0]. TearDown destroys the pawn and clears
// players[0].mo before restoring the console player and the skill setting.
class SkillNameTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		EnsureActorClasses();
		ClearMapinfo();
		SavedSkill = gameskill;
		SkillSetInt(gameskill, 0);
		SavedConsole = consoleplayer;
		consoleplayer = 0;
	}
	void TearDown() override
	{
		if (Pawn != nullptr)
			Pawn->Destroy();
		players[0].mo = nullptr;
		consoleplayer = SavedConsole;
		SkillSetInt(gameskill, SavedSkill);
		ClearMapinfo();
		ObjectTest::TearDown();
	}
	AActor *Pawn = nullptr;
	int SavedSkill = 0;
	int SavedConsole = 0;
};

TEST_F(SkillNameTest, TheMenuTextForTheConsolePlayer)
{
	// G_SkillName gives an empty string while no skills exist or while the setting is outside the
	// list.
	EXPECT_STREQ(G_SkillName(), "");
	FSkillInfo s;
	s.MenuName = "Hard";
	s.PlayerClassNames.Insert(FName("Skill Walker"), "Walker's hard");
	s.PlayerClassNames.Insert(FName("Someone Else"), "$SKILLNAMEOTHER");
	AllSkills.Push(s);
	// Without a pawn there is no class to choose by.
	EXPECT_STREQ(G_SkillName(), "Hard");

	PClassActor *cls = FixedClass("SkillNameTestWalker", RUNTIME_CLASS(APlayerPawn));
	cls->DisplayName = "Skill Walker";
	Pawn = static_cast<AActor *>(cls->CreateNew());
	players[0].mo = static_cast<APlayerPawn *>(Pawn);
	// With a pawn, the pawn class's DisplayName selects an entry in PlayerClassNames. A class with
	// no entry falls back to MenuName, and in both a text starting with $ is looked up in
	// GStrings.
	EXPECT_STREQ(G_SkillName(), "Walker's hard");
	cls->DisplayName = "Someone Else";
	GStrings.SetString("SKILLNAMEOTHER", "Localised");
	EXPECT_STREQ(G_SkillName(), "Localised");
	cls->DisplayName = "Nobody";
	AllSkills[0].MenuName = "$SKILLNAMEOTHER";
	EXPECT_STREQ(G_SkillName(), "Localised");

	SkillSetInt(gameskill, 3);
	EXPECT_STREQ(G_SkillName(), "");
}

} // namespace
