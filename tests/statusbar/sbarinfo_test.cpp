// The SBARINFO reader: a script's defaults, the top-level keywords with
// their effects and messages, status bar blocks, mug shot states, popups
// and image names, each script read from a lump of a real archive.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "statusbar/sbarinfo.h"
#include "statusbar/sbarinfo_commands.h"
#include "support/sbarinfo_harness.h"
#include "video/gi.h"

using testing::HasSubstr;

namespace
{

// The game type is set to Valtrin because a new script takes the game's type. MugShotStates is
// global and filled by mugshot parsing, so it is cleared on both ends.
class SBarInfoReaderTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedGameType = gameinfo.gametype;
		gameinfo.gametype = GAME_Valtrin;
		MugShotStates.Clear();
	}
	void TearDown() override
	{
		MugShotStates.Clear();
		gameinfo.gametype = SavedGameType;
	}

	// The script of a text that must parse.
	std::unique_ptr<SBarInfo> Parse(const std::string &text, const SBarInfoLumps &others = {})
	{
		SBarInfoParseResult result = ParseSBarInfoText(text, others);
		EXPECT_EQ(result.Error, "") << text;
		return std::move(result.Script);
	}

	int SavedGameType = 0;
};

// List 1 holds a block's body and list 0 its else body, as the inventory block below shows.
int BlockSize(const SBarInfo &script, int type, int list = 1)
{
	return int(script.StatusBlocks[type]->Commands[list].Size());
}

TEST_F(SBarInfoReaderTest, ANewScriptHoldsTheDefaults)
{
	SBarInfo script;
	EXPECT_TRUE(script.LowerHealthCap);
	EXPECT_EQ(script.MonospaceAlignment, 1);
	EXPECT_EQ(script.MonospaceChar, '\0');
	EXPECT_EQ(script.HealthInterpolationSpeed, 8);
	EXPECT_EQ(script.ArmorInterpolationSpeed, 8);
	EXPECT_EQ(script.Height, 0);
	EXPECT_EQ(script.ResolutionWidth, 320);
	EXPECT_EQ(script.ResolutionHeight, 200);
	EXPECT_EQ(script.CleanXScale, -1);
	EXPECT_EQ(script.CleanYScale, -1);
	EXPECT_FALSE(script.HasAutomapBlock || script.InterpolateHealth || script.InterpolateArmor ||
	             script.CompleteBorder);
	EXPECT_EQ(script.GameType, GAME_Valtrin);
	// Every block slot exists from the start, true and empty at full alpha.
	for (SBarInfoMainBlock *block : script.StatusBlocks)
	{
		ASSERT_NE(block, nullptr);
		EXPECT_TRUE(block->Truth);
		EXPECT_EQ(block->Commands[0].Size() + block->Commands[1].Size(), 0u);
		EXPECT_EQ(block->Alpha, 1.0);
	}
	// The keys popup starts at 320, 200, the same as the default resolution.
	EXPECT_EQ(script.Popups[SBarInfo::POP_Keys].X, 320);
	EXPECT_EQ(script.Popups[SBarInfo::POP_Keys].Y, 200);
	EXPECT_EQ(script.MugShot.LastHealth, -1);
}

TEST_F(SBarInfoReaderTest, InitResetsOptionsAndBlocksButKeepsNamesPopupsTypeAndFace)
{
	std::unique_ptr<SBarInfo> script = Parse(
	    "height 32; resolution 640, 400; lowerhealthcap false; completeborder true;\n"
	    "interpolatehealth true, 3; monospacefonts true, \"0\", right;\n"
	    "createpopup keys, 320, 40, slideinbottom, 4;\n"
	    "statusbar automap { alpha 0.5 { } }\n");
	ASSERT_NE(script, nullptr);
	// The image name, popups, game type and face health are set here so the checks after Init can
	// tell what it keeps. GameType 0 differs from the game's Valtrin, so keeping it is visible.
	script->newImage("FACEA");
	script->MugShot.LastHealth = 55;
	script->GameType = 0;
	script->Init();
	EXPECT_EQ(script->Height, 0);
	EXPECT_EQ(script->ResolutionWidth, 320);
	EXPECT_TRUE(script->LowerHealthCap);
	EXPECT_FALSE(script->CompleteBorder || script->InterpolateHealth || script->HasAutomapBlock);
	EXPECT_EQ(script->HealthInterpolationSpeed, 8);
	EXPECT_EQ(script->MonospaceChar, '\0');
	EXPECT_EQ(script->MonospaceAlignment, 1);
	// The automap block is emptied and HasAutomapBlock cleared, yet ImageNames still holds FACEA
	// and the popup keeps speed 4.
	EXPECT_EQ(BlockSize(*script, SBarInfo::STBAR_AUTOMAP), 0);
	EXPECT_EQ(script->ImageNames.Size(), 1u);
	EXPECT_EQ(script->Popups[SBarInfo::POP_Keys].Speed, 4);
	EXPECT_EQ(script->GameType, 0);
	EXPECT_EQ(script->MugShot.LastHealth, 55);
}

TEST_F(SBarInfoReaderTest, TheOptionsSetTheirFields)
{
	struct Case
	{
		const char *text;
		std::function<void(const SBarInfo &)> check;
	};
	// Without a speed, interpolatehealth keeps 8. interpolatearmor leaves health alone.
	// monospacefonts stores only the string's first character, 'W' from "Wide". Its alignment is 0
	// for left, 1 for center or when none is given, and 2 for right, in any letter case. With
	// false the character stays '\0' but the alignment is still set.
	const Case cases[] = {
	    {"height 32;", [](const SBarInfo &s) { EXPECT_EQ(s.Height, 32); }},
	    {"interpolatehealth true;",
	     [](const SBarInfo &s) {
		     EXPECT_TRUE(s.InterpolateHealth);
		     EXPECT_EQ(s.HealthInterpolationSpeed, 8);
	     }},
	    {"interpolatehealth true, 3;",
	     [](const SBarInfo &s) {
		     EXPECT_TRUE(s.InterpolateHealth);
		     EXPECT_EQ(s.HealthInterpolationSpeed, 3);
	     }},
	    {"interpolatearmor true, 12;",
	     [](const SBarInfo &s) {
		     EXPECT_TRUE(s.InterpolateArmor);
		     EXPECT_EQ(s.ArmorInterpolationSpeed, 12);
		     EXPECT_FALSE(s.InterpolateHealth);
	     }},
	    {"completeborder true;", [](const SBarInfo &s) { EXPECT_TRUE(s.CompleteBorder); }},
	    {"lowerhealthcap false;", [](const SBarInfo &s) { EXPECT_FALSE(s.LowerHealthCap); }},
	    {"resolution 640, 480;",
	     [](const SBarInfo &s) {
		     EXPECT_EQ(s.ResolutionWidth, 640);
		     EXPECT_EQ(s.ResolutionHeight, 480);
	     }},
	    {"monospacefonts true, \"0\";",
	     [](const SBarInfo &s) {
		     EXPECT_EQ(s.MonospaceChar, '0');
		     EXPECT_EQ(s.MonospaceAlignment, 1);
	     }},
	    {"monospacefonts true, \"Wide\", left;",
	     [](const SBarInfo &s) {
		     EXPECT_EQ(s.MonospaceChar, 'W');
		     EXPECT_EQ(s.MonospaceAlignment, 0);
	     }},
	    {"monospacefonts false, \"0\", right;",
	     [](const SBarInfo &s) {
		     EXPECT_EQ(s.MonospaceChar, '\0');
		     EXPECT_EQ(s.MonospaceAlignment, 2);
	     }},
	    {"MonoSpaceFonts TRUE, \"x\", Center;",
	     [](const SBarInfo &s) {
		     EXPECT_EQ(s.MonospaceChar, 'x');
		     EXPECT_EQ(s.MonospaceAlignment, 1);
	     }},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		std::unique_ptr<SBarInfo> script = Parse(c.text);
		ASSERT_NE(script, nullptr);
		c.check(*script);
		// None of these options makes the script draw its own bar, so the type stays the game's.
		EXPECT_EQ(script->GameType, GAME_Valtrin);
	}
}

TEST_F(SBarInfoReaderTest, BadTopLevelTextsStopWithTheirMessages)
{
	struct Case
	{
		const char *text;
		const char *message; // after the line of the error
	};
	const Case cases[] = {
	    {"height 3;\nbarheight 20;", "line 2:\nUnknown keyword 'barheight'"},
	    {"include \"nosuch/lump.txt\"", "line 1:\nLump 'nosuch/lump.txt' not found"},
	    {"base Quon;", "Bad game name: Quon"},
	    {"base Orsek;", "Standard Orsek status bar not found."},
	    {"base oRSEK;", "Standard oRSEK status bar not found."},
	    {"monospacefonts true, \"0\", middle;", "Unknown alignment 'middle'."},
	    {"monospacefonts true;", "Expected ','"},
	    {"monospacefonts false, ;", "Expected string constant"},
	    {"completeborder yes;", "Expected true or false"},
	    {"lowerhealthcap 1;", "Expected true or false"},
	    {"height 32", "Missing token (unexpected end of file)."},
	    {"height 32 height 3;", "Expected ';'"},
	    {"height 1.5;", "Expected integer constant but got float constant '1.5'"},
	    {"resolution 0, 200;", "line 1:\nResolution must be at least 1."},
	    {"resolution 320,\n0;", "line 2:\nResolution must be at least 1."},
	    {"resolution 320, -5;", "Expected integer constant but got '-'"},
	    {"statusbar middle { }", "Unknown keyword 'middle'"},
	    {"statusbar normal, scaled { }", "Unkown flag 'scaled'."},
	    {"statusbar normal, 1 { }", "Expected float constant but got integer constant '1'"},
	    {"statusbar normal { drawpicture \"X\"; }", "Unknown command 'drawpicture'.\n"},
	    {"statusbar normal { drawbar \"X\", 0, 0; }", "Expected string constant but got integer constant '0'"},
	    {"statusbar normal\n}", "line 2:\nMissing command for flow control statement."},
	    {"statusbar normal { 3 }", "Expected '}' but got integer constant '3'"},
	    {"statusbar normal { } else }", "Missing command for flow control statement."},
	    {"mugshot \"normal\", healthy { ST00 -1; }", "Unknown MugShot state flag 'healthy'."},
	    {"mugshot \"normal\" { STTOOLONG 1; }", "MugShot frames cannot exceed 5 characters."},
	    {"mugshot \"normal\" { {ST00, ST0100} 1; }", "MugShot frames cannot exceed 5 characters."},
	    {"mugshot \"normal\" { ST00; }", "Expected integer constant but got ';'"},
	    {"mugshot normal { ST00 1; }", "Expected string constant"},
	    {"createpopup inventory, 320, 40;", "Unkown popup: 'inventory'"},
	    {"createpopup log, 320, 40, wipe;", "Unkown transition type: 'wipe'"},
	    {"createpopup log, 320;", "Expected ','"},
	    {"createpopup log, 320, 40, fade, 1;", "Expected ','"},
	    {"createpopup keys, 320, 40, slideinbottom;", "Expected ','"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		SBarInfoParseResult result = ParseSBarInfoText(c.text);
		// Every failure gives a null script and an error naming the lump and a line.
		EXPECT_EQ(result.Script, nullptr);
		EXPECT_THAT(result.Error, HasSubstr("Script error, \"file0.wad:SBARINFO\" line "));
		EXPECT_THAT(result.Error, HasSubstr(c.message));
	}
}

TEST_F(SBarInfoReaderTest, AnyOtherTokenEndsTheLumpSilently)
{
	// After a full statement, a number, a string or a brace ends the lump with no error, and the
	// height 8 read before it stays. An unknown word is an error instead, as "barheight" showed
	// above.
	for (const char *text : {"height 8; 12 height nonsense", "height 8; \"text\" ;;", "height 8; { }", "height 8;"})
	{
		SCOPED_TRACE(text);
		std::unique_ptr<SBarInfo> script = Parse(text);
		ASSERT_NE(script, nullptr);
		EXPECT_EQ(script->Height, 8);
	}
}

TEST_F(SBarInfoReaderTest, AStatusBarBlockIsTheScriptsOwnAndReplacesItsType)
{
	std::unique_ptr<SBarInfo> script = Parse(
	    "statusbar normal { alpha 0.5 { } alpha 0.5 { } }\n"
	    "statusbar fullscreen, forcescaled | fullscreenoffsets, 0.25 { alpha 0.5 { } }\n"
	    "statusbar normal { alpha 0.75 { } }\n"
	    "statusbar none { }\n"
	    "statusbar automap, forcescaled { }\n"
	    "statusbar inventory, fullscreenoffsets, forcescaled { alpha 0.5 { } } else alpha 0.5 { }\n");
	ASSERT_NE(script, nullptr);
	EXPECT_EQ(script->GameType, 0);
	// The second "statusbar normal" replaces the first whole: one command, with alpha 0.75.
	EXPECT_EQ(BlockSize(*script, SBarInfo::STBAR_NORMAL), 1);
	auto *alpha = static_cast<CommandAlpha *>(script->StatusBlocks[SBarInfo::STBAR_NORMAL]->Commands[1][0]);
	EXPECT_EQ(alpha->Alpha, 0.75);

	const SBarInfoMainBlock *full = script->StatusBlocks[SBarInfo::STBAR_FULLSCREEN];
	EXPECT_TRUE(full->ForceScaled);
	EXPECT_TRUE(full->FullScreenOffsets);
	EXPECT_EQ(full->Alpha, 0.25);
	// The commands inside take the block's screen-relative placement.
	EXPECT_TRUE(static_cast<CommandAlpha *>(full->Commands[1][0])->FullScreenOffsets);

	EXPECT_TRUE(script->HasAutomapBlock);
	EXPECT_TRUE(script->StatusBlocks[SBarInfo::STBAR_AUTOMAP]->ForceScaled);
	EXPECT_FALSE(script->StatusBlocks[SBarInfo::STBAR_AUTOMAP]->FullScreenOffsets);
	// An empty "none" block still parses, with zero commands.
	EXPECT_EQ(BlockSize(*script, SBarInfo::STBAR_NONE), 0);

	// The else body of a block is kept, and the block stays on list 1.
	const SBarInfoMainBlock *inventory = script->StatusBlocks[SBarInfo::STBAR_INVENTORY];
	EXPECT_TRUE(inventory->ForceScaled && inventory->FullScreenOffsets);
	EXPECT_EQ(BlockSize(*script, SBarInfo::STBAR_INVENTORY, 1), 1);
	// The else body is kept on list 0 beside the body on list 1, and Truth stays true.
	EXPECT_EQ(BlockSize(*script, SBarInfo::STBAR_INVENTORY, 0), 1);
	EXPECT_TRUE(inventory->Truth);
}

TEST_F(SBarInfoReaderTest, TheGameTypeFollowsBaseAndTheBlocksOfEachParse)
{
	const SBarInfoLumps yelk = {{"sbarinfo/yelk.txt", "height 20; statusbar normal { }"}};
	struct Case
	{
		const char *text;
		int gametype;
	};
	// Any statusbar block sets the type to 0. Faces and options keep the game's type, while base
	// sets a named game or 0 for None, in any case. An include resets to the game's type before
	// reading, and yelk's own block then sets 0 again, even after "base Calvur".
	const Case cases[] = {
	    {"height 2;", GAME_Valtrin},
	    {"mugshot \"normal\" { ST00 -1; }", GAME_Valtrin},
	    {"statusbar normal { }", 0},
	    {"base Calvur; statusbar normal { }", GAME_Calvur},
	    {"base calvur;", GAME_Calvur},
	    {"base None;", 0},
	    {"base none;", 0},
	    // The standard bar's blocks make its parse the script's own.
	    {"base Yelk; statusbar fullscreen { }", 0},
	    {"base YELK;", 0},
	    // Each include starts over at the game's type.
	    {"statusbar normal { } include \"sbarinfo/yelk.txt\"", 0},
	    {"base Calvur; include \"sbarinfo/yelk.txt\"", 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		std::unique_ptr<SBarInfo> script = Parse(c.text, yelk);
		ASSERT_NE(script, nullptr);
		EXPECT_EQ(script->GameType, c.gametype);
	}
	std::unique_ptr<SBarInfo> based = Parse("base Yelk; statusbar fullscreen { alpha 0.5 { } }", yelk);
	ASSERT_NE(based, nullptr);
	// The base supplies yelk's height of 20; the fullscreen block comes from this script.
	EXPECT_EQ(based->Height, 20);
	EXPECT_EQ(BlockSize(*based, SBarInfo::STBAR_FULLSCREEN), 1);
}

TEST_F(SBarInfoReaderTest, IncludeReadsALumpByFullPathOrShortName)
{
	// Includes nest, and the statements after each include still run: completeborder after the
	// inner one, and resolution after the outer one. The path matches in any letter case.
	const SBarInfoLumps others = {{"bars/extra.txt", "height 7;"}, {"bars/more.txt", "include \"bars/extra.txt\" completeborder true;"}};
	std::unique_ptr<SBarInfo> script = Parse("include \"BARS/MORE.TXT\" resolution 64, 48;", others);
	ASSERT_NE(script, nullptr);
	EXPECT_EQ(script->Height, 7);
	EXPECT_TRUE(script->CompleteBorder);
	EXPECT_EQ(script->ResolutionWidth, 64);

	std::unique_ptr<SBarInfo> shortname = Parse("include \"EXTRABAR\"", {{"EXTRABAR", "height 9;"}});
	ASSERT_NE(shortname, nullptr);
	EXPECT_EQ(shortname->Height, 9);
}

TEST_F(SBarInfoReaderTest, MugShotStatesTakeTheirFlagsFramesAndPlace)
{
	// Names match in any case, and a redefinition replaces the earlier state and moves it to the
	// end: "Normal" and "normal" leave one state, last at index 3. "health" sets UsesLevels, every
	// state gets Finished, and "ST00 - 5" parses as duration -5.
	std::unique_ptr<SBarInfo> script = Parse(
	    "mugshot \"Normal\", health2 { ST00 -1; }\n"
	    "mugshot \"pain\", health | directional { {TR, ST, TL} 35; ST00 - 5; }\n"
	    "mugshot \"god\" { }\n"
	    "mugshot \"ouch\", healthspecial, health {ST00 0;}\n"
	    "mugshot \"normal\", health { {AA, BB} 4; CC 2; }\n");
	ASSERT_NE(script, nullptr);
	ASSERT_EQ(MugShotStates.Size(), 4u);
	EXPECT_EQ(MugShotStates[0].State, FName("pain"));
	EXPECT_EQ(MugShotStates[1].State, FName("god"));
	EXPECT_EQ(MugShotStates[2].State, FName("ouch"));
	EXPECT_EQ(MugShotStates[3].State, FName("NORMAL"));

	const FMugShotState &pain = MugShotStates[0];
	EXPECT_EQ(pain.Flags, FMugShotState::UsesLevels | FMugShotState::Directional | FMugShotState::Finished);
	ASSERT_EQ(pain.Frames.Size(), 2u);
	ASSERT_EQ(pain.Frames[0].Graphic.Size(), 3u);
	EXPECT_STREQ(pain.Frames[0].Graphic[2].GetChars(), "TL");
	EXPECT_EQ(pain.Frames[0].Duration, 35);
	EXPECT_EQ(pain.Frames[1].Duration, -5);

	// A state with an empty body has no frames.
	EXPECT_EQ(MugShotStates[1].Frames.Size(), 0u);
	EXPECT_EQ(MugShotStates[2].Flags,
	    FMugShotState::UsesLevels | FMugShotState::HealthSpecial | FMugShotState::Finished);
	const FMugShotState &normal = MugShotStates[3];
	EXPECT_EQ(normal.Flags, FMugShotState::UsesLevels | FMugShotState::Finished);
	ASSERT_EQ(normal.Frames.Size(), 2u);
	EXPECT_STREQ(normal.Frames[0].Graphic[1].GetChars(), "BB");
	EXPECT_EQ(FindMugShotStateIndex("NoRmAl"), 3);
	EXPECT_EQ(FindMugShotState("pain"), &MugShotStates[0]);
	EXPECT_EQ(FindMugShotState("rampage"), nullptr);
	EXPECT_EQ(FindMugShotStateIndex("rampage"), -1);
	// Faces do not make a script draw its own bar.
	EXPECT_EQ(script->GameType, GAME_Valtrin);
}

TEST_F(SBarInfoReaderTest, PopupsAreLeftClosed)
{
	std::unique_ptr<SBarInfo> script = Parse(
	    "createpopup keys, 320, 40, slideinbottom, 4;\n"
	    "createpopup log, 300, 100, fade, 0.5, 1;\n"
	    "createpopup status, 200, 50, pushup, 3;\n");
	ASSERT_NE(script, nullptr);
	const Popup &keys = script->Popups[SBarInfo::POP_Keys];
	// Keys, with slideinbottom, gets transition 1 and starts at X 0, Y 40, its own height. Pushup
	// gives 2 and Y 50. Fade gives 3, and 0.5 and 1 become 1/17.5 and 1/35, each the reciprocal of
	// 35 times the given value.
	EXPECT_EQ(keys.Transition, 1);
	EXPECT_EQ(keys.Width, 320);
	EXPECT_EQ(keys.Height, 40);
	EXPECT_EQ(keys.Speed, 4);
	EXPECT_EQ(keys.X, 0);
	EXPECT_EQ(keys.Y, 40);
	EXPECT_FALSE(keys.Opened);

	const Popup &log = script->Popups[SBarInfo::POP_Log];
	EXPECT_EQ(log.Transition, 3);
	EXPECT_DOUBLE_EQ(log.FadeInSpeed, 1 / 17.5);
	EXPECT_DOUBLE_EQ(log.FadeOutSpeed, 1 / 35.0);
	EXPECT_EQ(log.Alpha, 0.0);
	EXPECT_EQ(log.X, 0);
	EXPECT_EQ(log.Y, 0);

	const Popup &status = script->Popups[SBarInfo::POP_Status];
	EXPECT_EQ(status.Transition, 2);
	EXPECT_EQ(status.Speed, 3);
	EXPECT_EQ(status.X, 0);
	EXPECT_EQ(status.Y, 50);

	// "none" keeps the transition of an earlier definition.
	std::unique_ptr<SBarInfo> kept = Parse(
	    "createpopup keys, 320, 40, pushup, 4;\n"
	    "createpopup keys, 100, 60, none;\n"
	    "createpopup log, 100, 60;\n");
	ASSERT_NE(kept, nullptr);
	// The "none" redefinition keeps transition 2 but takes the new Y of 60. The log, given no
	// transition, gets 0 with X and Y equal to its width and height.
	EXPECT_EQ(kept->Popups[SBarInfo::POP_Keys].Transition, 2);
	EXPECT_EQ(kept->Popups[SBarInfo::POP_Keys].X, 0);
	EXPECT_EQ(kept->Popups[SBarInfo::POP_Keys].Y, 60);
	EXPECT_EQ(kept->Popups[SBarInfo::POP_Log].Transition, 0);
	EXPECT_EQ(kept->Popups[SBarInfo::POP_Log].X, 100);
	EXPECT_EQ(kept->Popups[SBarInfo::POP_Log].Y, 60);
}

TEST_F(SBarInfoReaderTest, ImageNamesAreKeptOnceAndNeverMove)
{
	SBarInfo script;
	// An empty name and "nullimage", in any case, give -1 and are not stored. Other names match in
	// any case, keep their first index, and stay in their first spelling.
	EXPECT_EQ(script.newImage(""), -1);
	EXPECT_EQ(script.newImage("nullimage"), -1);
	EXPECT_EQ(script.newImage("NullImage"), -1);
	EXPECT_EQ(script.newImage("STBAR"), 0);
	EXPECT_EQ(script.newImage("MEDIA0"), 1);
	EXPECT_EQ(script.newImage("stbar"), 0);
	EXPECT_EQ(script.newImage("ARMOR"), 2);
	EXPECT_EQ(script.newImage("Media0"), 1);
	ASSERT_EQ(script.ImageNames.Size(), 3u);
	EXPECT_STREQ(script.ImageNames[0].GetChars(), "STBAR");
}

} // namespace
