// The automap's colour sets: the MAPINFO blocks read through the MAPINFO
// reader with the engine archive's colour names, the presets, the console
// variable sets and the choice of a frame's set.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "screens/am_colorsets.h"
#include "support/automap_harness.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"

namespace
{

using Set = AutomapColorSet;

// The RGB of an entry with no colour of its own: all bits set.
constexpr uint32_t Unset = uint32_t(-1);

class ColorsetTest : public ::testing::Test
{
protected:
	// Saves the global sets so each test may change them and TearDown can put them back.
	void SetUp() override
	{
		AM_ClearColorsets();
		SavedNormal = normal_colorset;
		SavedOverlay = overlay_colorset;
	}
	// Closes the archives ReadMapinfo opened and restores every global these tests touch,
	// including the colour variables and the two switches, so no test sees another's changes.
	void TearDown() override
	{
		Wads.DeleteAll();
		normal_colorset = SavedNormal;
		overlay_colorset = SavedOverlay;
		AM_ClearColorsets();
		AM_ResetColorCVars(false);
		AM_ResetColorCVars(true);
		am_colorset = 0;
		am_customcolors = true;
	}

	// Reads the text as the MAPINFO lump of an archive opened after the
	// engine archive, which brings the colour names; the reader's error, or
	// an empty string.
	std::string ReadMapinfo(const std::string &text)
	{
		TArray<FString> files;
		files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
		files.Push(FString(
		    WriteArchive(Dir, "colors.wad", WadBuilder().Lump("MAPINFO", TextBytes(text)).Build()).c_str()));
		Wads.InitMultipleFiles(files);
		FMapInfoParser parser;
		level_info_t gamedefaults, defaults;
		try
		{
			// The level defaults are thrown away; the tests look only at the global colour sets
			// the block fills.
			parser.ParseMapInfo(Wads.CheckNumForName("MAPINFO", NAMESPACE_GLOBAL, 1, true), gamedefaults, defaults);
		}
		catch (const CRecoverableError &err)
		{
			return err.GetMessage();
		}
		return "";
	}

	// A colour given in MAPINFO keeps its palette match and its RGB with the alpha byte 0xff set.
	AMColor Matched(uint32_t rgb) const { return {Harness.Nearest(rgb), 0xff000000u | rgb}; }
	// A default white entry has a palette index but no RGB of its own.
	AMColor White() const { return {Harness.Nearest(0xffffff), Unset}; }

	FAutomapHarness Harness;
	TempDir Dir;
	AutomapColorSet SavedNormal, SavedOverlay;
};

TEST_F(ColorsetTest, AnAMColorAndASetStartUnset)
{
	const AMColor color;
	EXPECT_EQ(color.Index, -1);
	EXPECT_EQ(color.RGB, Unset);
	EXPECT_FALSE(color.isValid());
	const AutomapColorSet set;
	EXPECT_FALSE(set.showlocks);
	EXPECT_FALSE(set.defined);
	EXPECT_EQ(int(std::size(set.c)), 25);
}

TEST_F(ColorsetTest, ABlockGivingOneColourLeavesTheOthersWhiteAndTheBackgroundBlack)
{
	normal_colorset.showlocks = true;
	ASSERT_EQ(ReadMapinfo("automap\n{\n\tWallColor = \"ff0000\"\n}\n"), "");
	EXPECT_TRUE(normal_colorset.defined);
	EXPECT_FALSE(overlay_colorset.defined);
	// The reset leaves show-locks as it was.
	EXPECT_TRUE(normal_colorset.showlocks);
	// The background is black with the alpha byte set, as if it had been given.
	EXPECT_EQ(normal_colorset[Set::Background], (AMColor{Harness.Nearest(0), 0xff000000u}));
	EXPECT_EQ(normal_colorset[Set::WallColor], Matched(0xff0000));
	int white = 0;
	// Index 0 is the background. Of the 24 entries after it, all but the given wall colour must be
	// default white: 23.
	for (int i = 1; i < Set::AM_NUM_COLORS; i++)
		white += normal_colorset[i] == White();
	EXPECT_EQ(white, 23);
	EXPECT_TRUE(normal_colorset[Set::SecretWallColor].isValid());
}

TEST_F(ColorsetTest, TheOverlayBlockFillsTheOverlaySet)
{
	// Colours may be colour names, here "red" from the engine archive's list, or three hex bytes
	// separated by spaces.
	ASSERT_EQ(ReadMapinfo("automap_overlay { gridcolor = \"red\" xhaircolor = \"0a 0b 0c\" }"), "");
	EXPECT_TRUE(overlay_colorset.defined);
	EXPECT_FALSE(normal_colorset.defined);
	EXPECT_EQ(overlay_colorset[Set::GridColor], Matched(0xff0000));
	EXPECT_EQ(overlay_colorset[Set::XHairColor], Matched(0x0a0b0c));
	AM_ClearColorsets();
	EXPECT_FALSE(overlay_colorset.defined);
}

TEST_F(ColorsetTest, BaseAndShowLocks)
{
	struct Case
	{
		const char *block;
		bool showlocks;
		uint32_t wall; // the preset's wall colour, Unset for white
	};
	// Names after base are matched without regard to case. The cases show base sets show-locks to
	// the preset's own value: Sorle's is true and Calvur's false, even after showlocks = true. A
	// showlocks after base overrides it.
	const Case cases[] = {
	    {"automap { showlocks = true base = \"SORLE\" }", true, 0x4b3210},
	    {"automap { base = \"sorle\" showlocks = false }", false, 0x4b3210},
	    {"automap { base = \"Yelk\" }", false, 0xfc0000},
	    {"automap { showlocks = true base = \"calvur\" }", false, 0xc7c3c3},
	    {"automap { showlocks = true }", true, Unset},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.block);
		// Cleared before each block, so a true result can only come from the block.
		normal_colorset.showlocks = false;
		ASSERT_EQ(ReadMapinfo(c.block), "");
		EXPECT_EQ(normal_colorset.showlocks, c.showlocks);
		EXPECT_TRUE(normal_colorset.defined);
		EXPECT_EQ(normal_colorset[Set::WallColor], c.wall == Unset ? White() : Matched(c.wall));
	}
}

TEST_F(ColorsetTest, ErrorsNameTheLumpAndLine)
{
	struct Case
	{
		const char *text;
		const char *message;
	};
	// Every offending key sits on the third line, which the message must name along with the lump.
	const Case cases[] = {
	    {"automap\n{\n\twallcolor = \"ff0000\" base = \"yelk\"\n}", "'base' must be specified before the first color"},
	    {"automap\n{\n\tbase = \"quarry\"\n}", "Unknown value for 'base'. Must be 'Yelk', 'Calvur' or 'Sorle'."},
	    {"automap\n{\n\tbrightness = \"ff0000\"\n}", "Unknown key 'brightness'"},
	    {"automap\n{\n\tshowlocks = maybe\n}", "true"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		const std::string error = ReadMapinfo(c.text);
		EXPECT_NE(error.find(c.message), std::string::npos) << error;
		EXPECT_NE(error.find("MAPINFO"), std::string::npos) << error;
		EXPECT_NE(error.find("line 3"), std::string::npos) << error;
	}
}

TEST_F(ColorsetTest, OldSyntaxRefusesColourBlocks)
{
	// The reader itself refuses the block in an old-format lump...
	const std::string error = ReadMapinfo("map MAP01 \"Entry\"\nautomap { wallcolor = \"ff0000\" }\n");
	EXPECT_NE(error.find("automap colorset definitions not supported with old MAPINFO syntax"), std::string::npos)
	    << error;
	EXPECT_FALSE(normal_colorset.defined);

	// ...and so does the block's own reader, whoever calls it.
	FMapInfoParser parser;
	parser.format = FormatOld;
	parser.sc.OpenString("MAPINFO", "{ wallcolor = \"ff0000\" }");
	try
	{
		parser.ParseAMColors(false);
		ADD_FAILURE() << "no error";
	}
	catch (const CRecoverableError &err)
	{
		EXPECT_NE(std::string(err.GetMessage()).find("automap colorset definitions not supported with old MAPINFO syntax"),
		    std::string::npos);
	}
	EXPECT_FALSE(normal_colorset.defined);
}

TEST_F(ColorsetTest, ALaterBlockReplacesTheEarlierOne)
{
	ASSERT_EQ(ReadMapinfo("automap { wallcolor = \"ff0000\" }\nautomap { gridcolor = \"00ff00\" }"), "");
	// The earlier block's wall colour is gone: the second block starts from the reset set again.
	EXPECT_EQ(normal_colorset[Set::WallColor], White());
	EXPECT_EQ(normal_colorset[Set::GridColor], Matched(0x00ff00));
}

TEST_F(ColorsetTest, PresetRows)
{
	struct Case
	{
		EAutomapPreset preset;
		int entry;
		uint32_t rgb; // Unset for an entry the preset leaves unset
	};
	const Case cases[] = {
	    {AMPreset_Yelk, 0, 0x000000}, {AMPreset_Yelk, 1, 0xffffff}, {AMPreset_Yelk, 2, 0xfc0000},
	    {AMPreset_Yelk, 13, Unset}, {AMPreset_Yelk, 15, 0x4c4c4c}, {AMPreset_Yelk, 23, 0x101010},
	    {AMPreset_Yelk, 24, 0x404040},
	    {AMPreset_Sorle, 0, 0x6c5440}, {AMPreset_Sorle, 1, 0xffffff}, {AMPreset_Sorle, 2, 0x4b3210},
	    {AMPreset_Sorle, 13, Unset}, {AMPreset_Sorle, 15, 0x4b3210}, {AMPreset_Sorle, 23, 0x101010},
	    {AMPreset_Sorle, 24, 0x505050},
	    {AMPreset_Calvur, 0, 0x000000}, {AMPreset_Calvur, 1, 0xefef00}, {AMPreset_Calvur, 2, 0xc7c3c3},
	    {AMPreset_Calvur, 13, Unset}, {AMPreset_Calvur, 15, 0x4c4c4c}, {AMPreset_Calvur, 23, 0x101010},
	    {AMPreset_Calvur, 24, 0x404040},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "preset " << c.preset << " entry " << c.entry);
		// An entry the preset leaves unset equals a default-constructed AMColor.
		EXPECT_EQ(AM_PresetColorset(c.preset)[c.entry], c.rgb == Unset ? AMColor{} : Matched(c.rgb));
	}
	EXPECT_FALSE(AM_PresetColorset(AMPreset_Yelk).showlocks);
	EXPECT_TRUE(AM_PresetColorset(AMPreset_Sorle).showlocks);
	EXPECT_FALSE(AM_PresetColorset(AMPreset_Calvur).showlocks);
}

TEST_F(ColorsetTest, EveryPresetLeavesTheSameEntriesUnset)
{
	// Trigger lines, secret lines under the cheat, teleporters, exits and
	// secret sectors: the presets draw none of them in a colour of their own.
	const std::vector<int> unset = {13, 14, 19, 20, 21, 22};
	for (EAutomapPreset preset : {AMPreset_Yelk, AMPreset_Calvur, AMPreset_Sorle})
	{
		const AutomapColorSet set = AM_PresetColorset(preset);
		std::vector<int> found;
		for (int i = 0; i < Set::AM_NUM_COLORS; i++)
		{
			if (!set[i].isValid())
			{
				EXPECT_EQ(set[i].RGB, Unset);
				found.push_back(i);
			}
		}
		EXPECT_EQ(found, unset) << "preset " << preset;
	}
}

// A colour console variable and the default it must have.
struct ColorVar
{
	const char *name;
	int def;
};

// 24 variables in entry order of the set. am_backcolor, am_gridcolor and am_xhaircolor appear in
// both lists, so the two lists hold 45 distinct names.
const ColorVar FullscreenVars[] = {{"am_backcolor", 0x6c5440}, {"am_yourcolor", 0xfce8d8},
    {"am_wallcolor", 0x2c1808}, {"am_tswallcolor", 0x888888}, {"am_fdwallcolor", 0x887058},
    {"am_cdwallcolor", 0x4c3820}, {"am_efwallcolor", 0x665555}, {"am_thingcolor", 0xfcfcfc},
    {"am_thingcolor_item", 0xfcfcfc}, {"am_thingcolor_citem", 0xfcfcfc}, {"am_thingcolor_monster", 0xfcfcfc},
    {"am_thingcolor_ncmonster", 0xfcfcfc}, {"am_thingcolor_friend", 0xfcfcfc}, {"am_specialwallcolor", 0xffffff},
    {"am_secretwallcolor", 0x000000}, {"am_gridcolor", 0x8b5a2b}, {"am_xhaircolor", 0x808080},
    {"am_notseencolor", 0x6c6c6c}, {"am_lockedcolor", 0x007800}, {"am_intralevelcolor", 0x0000ff},
    {"am_interlevelcolor", 0xff0000}, {"am_secretsectorcolor", 0xff00ff}, {"am_unexploredsecretcolor", 0xff00ff},
    {"am_portalcolor", 0x404040}};

const ColorVar OverlayVars[] = {{"am_backcolor", 0x6c5440}, {"am_ovyourcolor", 0xfce8d8},
    {"am_ovwallcolor", 0x00ff00}, {"am_ovotherwallscolor", 0x008844}, {"am_ovfdwallcolor", 0x008844},
    {"am_ovcdwallcolor", 0x008844}, {"am_ovefwallcolor", 0x008844}, {"am_ovthingcolor", 0xe88800},
    {"am_ovthingcolor_item", 0xe88800}, {"am_ovthingcolor_citem", 0xe88800}, {"am_ovthingcolor_monster", 0xe88800},
    {"am_ovthingcolor_ncmonster", 0xe88800}, {"am_ovthingcolor_friend", 0xe88800},
    {"am_ovspecialwallcolor", 0xffffff}, {"am_ovsecretwallcolor", 0x008844}, {"am_gridcolor", 0x8b5a2b},
    {"am_xhaircolor", 0x808080}, {"am_ovunseencolor", 0x00226e}, {"am_ovlockedcolor", 0x008844},
    {"am_ovtelecolor", 0xffff00}, {"am_ovinterlevelcolor", 0xffff00}, {"am_ovsecretsectorcolor", 0x00ffff},
    {"am_ovunexploredsecretcolor", 0x00ffff}, {"am_ovportalcolor", 0x004022}};

// Null both for an unknown name and for a variable that is not a colour, so the assertion catches
// either case.
FColorCVar *ColorCVar(const char *name)
{
	FBaseCVar *var = FindCVar(name);
	return var != nullptr && var->GetRealType() == CVT_Color ? static_cast<FColorCVar *>(var) : nullptr;
}

TEST_F(ColorsetTest, TheColourVariablesAndTheirDefaults)
{
	std::set<std::string> distinct;
	for (const auto *list : {&FullscreenVars, &OverlayVars})
	{
		for (const ColorVar &v : *list)
		{
			SCOPED_TRACE(v.name);
			FColorCVar *var = ColorCVar(v.name);
			ASSERT_NE(var, nullptr);
			EXPECT_EQ(var->GetDefault(), v.def);
			// Every colour variable is archived.
			EXPECT_NE(var->GetFlags() & CVF_ARCHIVE, 0u);
			distinct.insert(v.name);
		}
	}
	EXPECT_EQ(distinct.size(), 45u);
}

TEST_F(ColorsetTest, TheVariableSetsTakeEachListInEntryOrder)
{
	for (bool overlay : {false, true})
	{
		const ColorVar *vars = overlay ? OverlayVars : FullscreenVars;
		// Every variable a colour of its own, so that a wrong order shows.
		for (int i = 0; i < 24; i++)
			*ColorCVar(vars[i].name) = int(0x010203 * (i + 1));
		const AutomapColorSet set = AM_CVarColorset(overlay);
		for (int i = 0; i < 24; i++)
		{
			SCOPED_TRACE(vars[i].name);
			EXPECT_EQ(set[i], Matched(0x010203u * uint32_t(i + 1)));
		}
		// A set built from the variables shows locks and is not marked as defined by MAPINFO.
		EXPECT_TRUE(set.showlocks);
		EXPECT_FALSE(set.defined);
	}
}

TEST_F(ColorsetTest, AlmostBackgroundMovesEachComponentSixteenSteps)
{
	struct Case
	{
		int back;
		uint32_t almost;
	};
	// The cases show a component under 0x10 rising by 16 and any other falling by 16, so the
	// result stays within 0..255. For example, 0x100f00 becomes 0x001f10. The background variable
	// is shared, so both sets agree.
	const Case cases[] = {{0x0a0a0a, 0x1a1a1a}, {0x808080, 0x707070}, {0x100f00, 0x001f10}, {0xffffff, 0xefefef}};
	for (const Case &c : cases)
	{
		am_backcolor = c.back;
		for (bool overlay : {false, true})
			EXPECT_EQ(AM_CVarColorset(overlay)[Set::AlmostBackgroundColor], Matched(c.almost)) << std::hex << c.back;
	}
}

TEST_F(ColorsetTest, ResettingAListPutsBackOnlyItsVariables)
{
	*ColorCVar("am_wallcolor") = 0x123456;
	*ColorCVar("am_ovwallcolor") = 0x123456;
	*ColorCVar("am_gridcolor") = 0x123456;
	// am_gridcolor is shared, so resetting the full-screen list resets it too, while the
	// overlay-only am_ovwallcolor keeps its value.
	AM_ResetColorCVars(false);
	EXPECT_EQ(int(*ColorCVar("am_wallcolor")), 0x2c1808);
	EXPECT_EQ(int(*ColorCVar("am_gridcolor")), 0x8b5a2b);
	EXPECT_EQ(int(*ColorCVar("am_ovwallcolor")), 0x123456);
	AM_ResetColorCVars(true);
	EXPECT_EQ(int(*ColorCVar("am_ovwallcolor")), 0x00ff00);
}

TEST_F(ColorsetTest, TheFramesSet)
{
	normal_colorset = AM_PresetColorset(AMPreset_Calvur);
	normal_colorset[Set::WallColor] = Matched(0x330000);
	overlay_colorset = AM_PresetColorset(AMPreset_Calvur);
	overlay_colorset[Set::WallColor] = Matched(0x003300);
	*ColorCVar("am_wallcolor") = 0x000033;
	*ColorCVar("am_ovwallcolor") = 0x003333;

	struct Case
	{
		bool overlay;
		bool custom;
		bool normaldefined, overlaydefined;
		int colorset;
		uint32_t wall;
	};
	// An overlay or normal MAPINFO set is used only when custom colours are on and that set is
	// defined. Otherwise am_colorset 1, 2 and 3 pick Yelk, Calvur and Sorle. Zero, or a value out
	// of that range such as 7 or -1, uses the variables.
	const Case cases[] = {
	    {true, true, true, true, 0, 0x003300},
	    {true, true, true, false, 0, 0x003333},
	    {true, false, true, true, 0, 0x003333},
	    {false, true, true, true, 1, 0x330000},
	    {false, false, true, true, 1, 0xfc0000},
	    {false, true, false, true, 2, 0xc7c3c3},
	    {false, true, false, true, 3, 0x4b3210},
	    {false, true, false, true, 0, 0x000033},
	    {false, true, false, true, 7, 0x000033},
	    {false, true, false, true, -1, 0x000033},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "overlay " << c.overlay << " custom " << c.custom << " defined "
		                                << c.normaldefined << c.overlaydefined << " colorset " << c.colorset);
		am_customcolors = c.custom;
		normal_colorset.defined = c.normaldefined;
		overlay_colorset.defined = c.overlaydefined;
		am_colorset = c.colorset;
		AM_SetFrameColorset(c.overlay);
		EXPECT_EQ(current_colorset[Set::WallColor], Matched(c.wall));
	}
	// A variable changed between frames shows in the next one.
	normal_colorset.defined = false;
	am_colorset = 0;
	AM_SetFrameColorset(false);
	*ColorCVar("am_wallcolor") = 0x660000;
	AM_SetFrameColorset(false);
	EXPECT_EQ(current_colorset[Set::WallColor], Matched(0x660000));
	// With the Calvur preset, secrets and teleporters have no colour.
	am_colorset = 2;
	AM_SetFrameColorset(false);
	EXPECT_FALSE(current_colorset[Set::SecretWallColor].isValid());
	EXPECT_FALSE(current_colorset[Set::IntraTeleportColor].isValid());
}

} // namespace
