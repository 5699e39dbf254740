// The level-end screen's background: which background each game and level
// pair chooses, the episode-map script's statements and errors, the
// animations' start phases and steps, and what is drawn under each
// condition, with splats and the pointer placed only where they fit.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/m_random.h"
#include "gameflow/g_level.h"
#include "resourcefiles/gamenames.h"
#include "resourcefiles/w_wad.h"
#include "screens/wi_background.h"
#include "support/archive_builder.h"
#include "support/hud_harness.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"
#include "support/test_framebuffer.h"
#include "support/texture_builder.h"
#include "video/gi.h"

namespace
{

// Fixture for the level-end background tests. Every test starts as game Yelk without MAPxx and
// with an empty level table, and both are put back afterwards. The test pictures are static and
// shared across tests, so a test that changes one, such as a pointer offset, must restore it.
class WiBackgroundTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// These are saved before any change so that TearDown can restore the globals exactly,
		// whatever a test did to them.
		SavedGameInfo = gameinfo;
		SavedInfos = wadlevelinfos;
		wadlevelinfos.Clear();
		gameinfo.gametype = GAME_Yelk;
		gameinfo.flags &= ~GI_MAPxx;
		// Another test may have restarted the texture manager, which frees
		// every picture it held: they are made again then.
		if (!Pictures || TexMan.CheckForTexture("WBGINTER", TEXUSE_MiscPatch) != InterPic)
		{
			// An empty texture manager first gets a 1x1 null-use entry, so the test pictures are
			// added after it.
			if (TexMan.NumTextures() == 0)
				TexMan.AddTexture(new FTestTexture("WBGNONE", TEXUSE_Null, 1, 1));
			// Each picture is one solid palette index (11 to 24, a different one each), so
			// counting an index on the framebuffer shows which picture covers which pixels.
			// InterPic's id is kept so the next SetUp can tell whether the same name still
			// resolves to it.
			InterPic = Add("WBGINTER", TEXUSE_MiscPatch, 320, 200, 11);
			// The game data's fixed pictures, made here.
			Add("INTERPIC", TEXUSE_MiscPatch, 320, 200, 11);
			Add("FLOOR16", TEXUSE_Flat, 64, 64, 12);
			// At scale 2 the 640x400 map's scaled size is 320x200. TheBackgroundKinds expects that
			// as the animation space, and the last test expects it to fill a 320x200 screen
			// exactly.
			EpisodeMap = Add("WBGEPMAP", TEXUSE_MiscPatch, 640, 400, 13);
			TexMan[EpisodeMap]->ScaleX = TexMan[EpisodeMap]->ScaleY = 2.0;
			Add("WBGVLT", TEXUSE_MiscPatch, 320, 200, 14);
			Add("WBGEXIT", TEXUSE_MiscPatch, 320, 200, 15);
			Add("WBGENTER", TEXUSE_MiscPatch, 320, 200, 16);
			Add("WBGFLAT", TEXUSE_Flat, 64, 64, 17);
			Add("WBGSPLAT", TEXUSE_MiscPatch, 10, 10, 18);
			// At 330 wide it is wider than a 320 screen, so as a pointer it can never fit and the
			// next picture in the list is tried.
			Add("WBGWIDE", TEXUSE_MiscPatch, 330, 10, 19);
			Add("WBGPOINT", TEXUSE_MiscPatch, 20, 10, 20);
			Add("WBGFR0", TEXUSE_MiscPatch, 8, 8, 21);
			Add("WBGFR1", TEXUSE_MiscPatch, 8, 8, 22);
			Add("WBGFR2", TEXUSE_MiscPatch, 8, 8, 23);
			Add("WBGSTILL", TEXUSE_MiscPatch, 8, 8, 24);
			Pictures = true;
		}
	}

	void TearDown() override
	{
		gameinfo = SavedGameInfo;
		wadlevelinfos = SavedInfos;
		// Drops the archive that LoadLumps opened, so one test's script lumps are not seen by the
		// next.
		Wads.DeleteAll();
	}

	static FTextureID Add(const char *name, int use, int w, int h, uint8_t colour)
	{
		// The pixel count is computed in size_t, and every pixel gets the same colour index.
		return TexMan.AddTexture(new FTestTexture(name, use, w, h, std::vector<uint8_t>(size_t(w) * h, colour)));
	}
	static FTexture *Pic(const char *name)
	{
		// The table test also looks up FLOOR16 and WBGFLAT through this helper, and those are
		// registered as flats. A name that is not found gives nullptr rather than an invalid
		// texture.
		const FTextureID id = TexMan.CheckForTexture(name, TEXUSE_MiscPatch, TEXLOOKUP_TryAny);
		return id.isValid() ? TexMan[id] : nullptr;
	}

	void LoadLumps(const std::vector<std::pair<const char *, std::string>> &lumps)
	{
		// Each lump holds the given text. The archive is written into the test's temporary
		// directory and then loaded as the single resource file.
		WadBuilder wad;
		for (const auto &l : lumps)
			wad.Lump(l.first, TextBytes(l.second));
		TArray<FString> names;
		names.Push(FString(WriteArchive(Dir, "wibg.wad", wad.Build()).c_str()));
		Wads.InitMultipleFiles(names);
	}

	static level_info_t &Level(const char *map, uint32_t flags = 0)
	{
		// Reserve(1) appends one slot and returns its index. The caller fills in the rest through
		// the returned reference.
		level_info_t &info = wadlevelinfos[wadlevelinfos.Reserve(1)];
		info.MapName = map;
		info.flags = flags;
		return info;
	}

	// A background over the results, loaded from the script text.
	FInterBackground &Scripted(const std::string &script, const char *current = "E1M3", const char *next = "E1M4")
	{
		// IN_EPI1 is the script that game Yelk reads for episode-1 map names such as E1M3, as the
		// table test shows.
		LoadLumps({{"IN_EPI1", script}});
		Results.current = current;
		Results.next = next;
		// Reassigning the pointer destroys the previous background, so a reference from an earlier
		// Scripted call is dead after the next one.
		Back = std::make_unique<FInterBackground>(&Results);
		// False loads the leaving stage's background. Tests that need the entering stage draw with
		// stage 1 instead.
		Back->LoadBackground(false);
		return *Back;
	}

	static inline bool Pictures = false;
	static inline FTextureID InterPic, EpisodeMap;

	TempDir Dir;
	wbstartstruct_t Results;
	std::unique_ptr<FInterBackground> Back;
	gameinfo_t SavedGameInfo;
	TArray<level_info_t> SavedInfos;
};

// Each row gives the game, the MAPxx flag, the level pair, the exit and enter pictures, whether
// the next level has a level record and the stage. From these it gives the picture LoadBackground
// must pick, or null when it must keep what it had. For example, Yelk without MAPxx from E2M1 has
// no IN_EPI2, so it prints the not-found message and falls back to INTERPIC.
TEST_F(WiBackgroundTest, ChoosingTheBackgroundAsATable)
{
	const char *const episodeScript = "Background WBGEPMAP\n";
	const char *const valtrinScript = "Background WBGVLT\n";
	struct Case
	{
		int game;
		bool mapxx;
		const char *current, *next;
		const char *exitpic, *enterpic;
		bool nextKnown;
		bool entering;
		const char *expected; // the background loaded; null: false answered, nothing loaded
		const char *printed = nullptr;
	};
	const Case cases[] = {
	    {GAME_Yelk, false, "E1M3", "E1M4", "", "", true, false, "WBGEPMAP"},
	    {GAME_Yelk, false, "e1m3", "E1M4", "", "", true, true, "WBGEPMAP"},
	    {GAME_Quon, false, "E2M1", "E2M2", "", "", true, false, "INTERPIC", "Intermission script IN_EPI2 not found!"},
	    {GAME_Yelk, true, "E1M3", "E1M4", "", "", true, false, "INTERPIC"},
	    {GAME_Yelk, true, "MAP01", "MAP02", "", "", true, true, "INTERPIC"},
	    {GAME_Yelk, true, "MAP01", "MAP02", "", "", false, true, "INTERPIC"},
	    {GAME_Yelk, true, "MAP01", "MAP02", "WBGEXIT", "", true, true, nullptr},
	    {GAME_Yelk, true, "MAP01", "MAP02", "WBGEXIT", "", true, false, "WBGEXIT"},
	    {GAME_Yelk, true, "MAP01", "MAP02", "", "WBGENTER", true, true, "WBGENTER"},
	    {GAME_Yelk, false, "E1M8", "START", "", "", true, true, "INTERPIC"},
	    {GAME_Yelk, false, "ROOMA", "ROOMB", "", "", true, true, nullptr},
	    {GAME_Yelk, false, "EXM1", "ROOMB", "", "", true, false, "INTERPIC"},
	    {GAME_Valtrin, false, "E1M1", "E1M2", "", "", true, false, "FLOOR16"},
	    {GAME_Valtrin, false, "E1M1", "E1M2", "", "", false, true, "WBGVLT"},
	    {GAME_Valtrin, true, "MAP01", "MAP02", "", "", true, true, nullptr},
	    {GAME_Orsek, true, "MAP01", "MAP02", "", "", true, false, "INTERPIC"},
	    {GAME_Orsek, true, "MAP01", "MAP02", "", "", true, true, nullptr},
	    {GAME_Orsek, true, "MAP01", "MAP02", "", "WBGENTER", true, true, "WBGENTER"},
	    {GAME_Orsek, true, "MAP01", "MAP02", "", "WBGENTER", false, true, nullptr},
	    {GAME_Calvur, true, "MAP01", "MAP02", "", "", true, false, "WBGFLAT"},
	    {GAME_Calvur, true, "MAP01", "MAP02", "", "", true, true, nullptr},
	};
	LoadLumps({{"IN_EPI1", episodeScript}, {"IN_VLT1", valtrinScript}});
	FTexture *const sentinel = Pic("WBGSTILL");
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.current) + " to " + c.next + (c.entering ? ", entering" : ", leaving") +
		             " in game " + std::to_string(c.game));
		gameinfo.gametype = c.game;
		gameinfo.flags = c.mapxx ? GI_MAPxx : 0;
		gameinfo.borderFlat = "WBGFLAT";
		wadlevelinfos.Clear();
		Level(c.current).ExitPic = c.exitpic;
		// Without a record for the next level, the enter picture is never stored. That is why the
		// Orsek row with WBGENTER and nextKnown false loads nothing.
		if (c.nextKnown)
			Level(c.next).EnterPic = c.enterpic;
		Results.current = c.current;
		Results.next = c.next;
		FInterBackground back(&Results);
		// Sentinel values show what LoadBackground resets. The tic count is zeroed in every row,
		// while the picture and the one spot survive only in rows that load nothing.
		back.mBackgroundPicture = sentinel;
		back.mSpots.Push(FMapSpot{1, 2, "KEPT"});
		back.mBackgroundTics = 9;
		FPrintCapture capture;
		// No script in this table has NoAutostartMap, so every row answers false.
		EXPECT_FALSE(back.LoadBackground(c.entering));
		EXPECT_EQ(back.mBackgroundTics, 0);
		if (c.expected == nullptr)
		{
			EXPECT_EQ(back.mBackgroundPicture, sentinel);
			EXPECT_EQ(back.mSpots.Size(), 1u);
		}
		else
		{
			EXPECT_EQ(back.mBackgroundPicture, Pic(c.expected));
			EXPECT_EQ(back.mSpots.Size(), 0u);
		}
		const std::string printed = capture.Text();
		if (c.printed != nullptr)
			EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
		else
			EXPECT_EQ(printed.find("not found"), std::string::npos) << printed;
	}
}

// Unlike the table's null rows, which keep the old picture, a leaving-stage Calvur game with an
// empty border flat clears the picture to null.
TEST_F(WiBackgroundTest, AnotherGameWithoutABorderFlatHasNoBackground)
{
	gameinfo.gametype = GAME_Calvur;
	gameinfo.flags = GI_MAPxx;
	gameinfo.borderFlat = "";
	Results.current = "MAP01";
	Results.next = "MAP02";
	FInterBackground back(&Results);
	back.mBackgroundPicture = Pic("WBGSTILL");
	EXPECT_FALSE(back.LoadBackground(false));
	EXPECT_EQ(back.mBackgroundPicture, nullptr);
}

// Keywords match without regard to case ("background", "SPLAT"). The two-name Pointer line and the
// Spots block show how lists are delimited.
TEST_F(WiBackgroundTest, TheScriptsStatements)
{
	FInterBackground &back = Scripted(
	    "background WBGEPMAP\n"
	    "SPLAT WBGSPLAT\n"
	    "Pointer WBGWIDE WBGPOINT\n"
	    "Spots\n{\n E1M1 10 20\n E1M2 30 40\n}\n"
	    "IfEntering E1M4 Pic 1 2 WBGFR0\n"
	    "IfNotEntering E1M4 Pic 3 4 WBGFR0\n"
	    "IfVisited E1M1 Animation 5 6 7 WBGFR1\n"
	    "IfNotVisited E1M1 Pic 0 0 WBGFR0\n"
	    "IfLeaving E1M3 Pic 0 0 WBGFR0\n"
	    "IfNotLeaving E1M3 Pic 0 0 WBGFR0\n"
	    "IfTravelling E1M3 E1M4 Pic 0 0 WBGFR0\n"
	    "IfNotTravelling E1M3 E1M4 Pic 0 0 WBGFR0\n"
	    "Animation 100 50 4 ONCE { WBGFR0 WBGFR1 WBGFR2 }\n"
	    "Pic 8 9 WBGSTILL\n");
	EXPECT_EQ(back.mBackgroundPicture, Pic("WBGEPMAP"));
	EXPECT_EQ(back.mSplatPicture, Pic("WBGSPLAT"));
	ASSERT_EQ(back.mPointerPictures.Size(), 2u); // the line ends the list
	EXPECT_EQ(back.mPointerPictures[1], Pic("WBGPOINT"));
	ASSERT_EQ(back.mSpots.Size(), 2u);
	EXPECT_EQ(back.mSpots[1].Level, "E1M2");
	EXPECT_EQ(back.mSpots[1].x, 30);
	EXPECT_EQ(back.mSpots[1].y, 40);

	struct Row
	{
		int kindAndCondition;
		int x, y;
		const char *level, *from;
	};
	// The low bit 1 marks a still Pic and 0 an Animation. The higher bits encode the condition: 32
	// IfEntering, 64 IfNotEntering, 8 IfVisited, 16 IfNotVisited, 128 IfLeaving, 256 IfNotLeaving,
	// 512 IfTravelling, 1024 IfNotTravelling. For the travelling pair, the level is the second
	// name (E1M4) and the from-level is the first (E1M3).
	const Row rows[] = {
	    {32 | 1, 1, 2, "E1M4", ""},
	    {64 | 1, 3, 4, "E1M4", ""},
	    {8, 5, 6, "E1M1", ""},
	    {16 | 1, 0, 0, "E1M1", ""},
	    {128 | 1, 0, 0, "E1M3", ""},
	    {256 | 1, 0, 0, "E1M3", ""},
	    {512 | 1, 0, 0, "E1M4", "E1M3"},
	    {1024 | 1, 0, 0, "E1M4", "E1M3"},
	    {0, 100, 50, "", ""},
	    {1, 8, 9, "", ""},
	};
	ASSERT_EQ(back.mAnimations.Size(), std::size(rows));
	for (size_t i = 0; i < std::size(rows); i++)
	{
		SCOPED_TRACE(i);
		const FBackgroundAnim &an = back.mAnimations[unsigned(i)];
		EXPECT_EQ(an.mKindAndCondition, rows[i].kindAndCondition);
		EXPECT_EQ(an.mX, rows[i].x);
		EXPECT_EQ(an.mY, rows[i].y);
		EXPECT_EQ(an.mLevelName, rows[i].level);
		EXPECT_EQ(an.mFromLevelName, rows[i].from);
	}
	// The unconditional "Animation 100 50 4 ONCE" has three frames and no frame shown yet (-1).
	// Its first step falls on a tic from 1 to its period of 4.
	const FBackgroundAnim &anim = back.mAnimations[8];
	EXPECT_EQ(anim.mPeriodTics, 4);
	EXPECT_EQ(anim.mPlayOnce, 1);
	ASSERT_EQ(anim.mFrames.Size(), 3u);
	EXPECT_EQ(anim.mFrames[2], Pic("WBGFR2"));
	EXPECT_EQ(anim.mFrame, -1);
	EXPECT_GE(anim.mNextTic, 1);
	EXPECT_LE(anim.mNextTic, 4);
	// A statement starts from a cleared record: the still picture after the
	// animation keeps none of its frames or its once flag.
	EXPECT_EQ(back.mAnimations[9].mFrames.Size(), 1u);
	EXPECT_EQ(back.mAnimations[9].mPlayOnce, 0);
	EXPECT_EQ(back.mAnimations[9].mFrame, 0);
	// The IfVisited animation had no ONCE, so its flag stays 0.
	EXPECT_EQ(back.mAnimations[2].mPlayOnce, 0);
}

// Only the presence of NoAutostartMap makes LoadBackground return true; the background statement
// after it is still read.
TEST_F(WiBackgroundTest, NoAutostartMapIsTheAnswer)
{
	EXPECT_FALSE(Scripted("Background WBGEPMAP\n").LoadBackground(false));
	EXPECT_TRUE(Scripted("NoAutostartMap\nBackground WBGEPMAP\n").LoadBackground(false));
}

// A condition prefix accepts only Pic or Animation after it, so Splat or Background there is an
// error, as is an unknown leading keyword. If nothing throws, error stays empty and the find fails
// the expectation.
TEST_F(WiBackgroundTest, ScriptErrors)
{
	const struct
	{
		const char *script;
		const char *message;
	} cases[] = {
	    {"IfEntering E1M4 Splat WBGSPLAT\n", "Unknown token Splat in intermission script"},
	    {"IfTravelling E1M3 E1M4 Background WBGEPMAP\n", "Unknown token Background in intermission script"},
	    {"Frobnicate 1 2\n", "Unknown keyword 'Frobnicate'"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.script);
		std::string error;
		try
		{
			Scripted(c.script);
		}
		catch (const CRecoverableError &err)
		{
			error = err.GetMessage();
		}
		EXPECT_NE(error.find(c.message), std::string::npos) << error;
	}
}

// Four identical animations give four start phases. The same seed must reproduce them, a different
// seed must change them, and each must lie within 1..30, the period.
TEST_F(WiBackgroundTest, StartPhasesComeFromTheGeneralGenerator)
{
	const std::string script = "Animation 0 0 30 { WBGFR0 WBGFR1 }\nAnimation 0 0 30 { WBGFR0 WBGFR1 }\n"
	                           "Animation 0 0 30 { WBGFR0 WBGFR1 }\nAnimation 0 0 30 { WBGFR0 WBGFR1 }\n";
	auto phases = [&](uint32_t seed) {
		M_Random.Init(seed);
		FInterBackground &back = Scripted(script);
		std::vector<int> out;
		for (const FBackgroundAnim &an : back.mAnimations)
			out.push_back(an.mNextTic);
		return out;
	};
	const std::vector<int> first = phases(1234);
	EXPECT_EQ(phases(1234), first);
	EXPECT_NE(phases(98765), first);
	for (int tic : first)
	{
		EXPECT_GE(tic, 1);
		EXPECT_LE(tic, 30);
	}
}

TEST_F(WiBackgroundTest, AdvancingStepsLoopsAndStops)
{
	// The scripts cover a play-once animation, a looping one, a period-0 one and a still picture,
	// all starting from frame -1 or 0.
	FInterBackground &back = Scripted("Animation 0 0 2 ONCE { WBGFR0 WBGFR1 WBGFR2 }\n"
	                                  "Animation 0 0 2 { WBGFR0 WBGFR1 WBGFR2 }\n"
	                                  "Animation 0 0 0 { WBGFR0 WBGFR1 }\n"
	                                  "Pic 0 0 WBGSTILL\n");
	// Random start phases are replaced by tic 1 so the once and looping animations step together
	// and their frame lists can be compared directly.
	for (FBackgroundAnim &an : back.mAnimations)
	{
		if (an.mPeriodTics > 0)
			an.mNextTic = 1; // the same phase for both
	}
	// The period-0 one starts at tic 1 and steps every tic.
	EXPECT_EQ(back.mAnimations[2].mNextTic, 1);
	std::vector<int> once, loop, every;
	for (int tic = 1; tic <= 10; tic++)
	{
		// Traced with period 2 and three frames: frame 0 at tic 1, frame 1 at tic 3 and frame 2 at
		// tic 5. From there the ONCE animation holds frame 2, while the looping one wraps to 0 at
		// tic 7. Period 0 steps on every tic, alternating 0 and 1.
		back.advanceAnimations();
		once.push_back(back.mAnimations[0].mFrame);
		loop.push_back(back.mAnimations[1].mFrame);
		every.push_back(back.mAnimations[2].mFrame);
		EXPECT_EQ(back.mAnimations[3].mFrame, 0);
	}
	// Each advance adds one tic, so ten calls leave 10.
	EXPECT_EQ(back.mBackgroundTics, 10);
	EXPECT_EQ(once, (std::vector<int>{0, 0, 1, 1, 2, 2, 2, 2, 2, 2}));
	EXPECT_EQ(loop, (std::vector<int>{0, 0, 1, 1, 2, 2, 0, 0, 1, 1}));
	EXPECT_EQ(every, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1}));
}

// The pictures drawn in a frame, in order.
std::vector<FTexture *> DrawnPictures()
{
	std::vector<FTexture *> out;
	for (const FDrawCall &call : DrawCallsOfKind(DRAWCALL_Texture))
		out.push_back(call.Texture);
	return out;
}

TEST_F(WiBackgroundTest, TheBackgroundKinds)
{
	// A 640x400 screen is twice the 320x200 space, so stretching and tiling show in the recorded
	// sizes.
	FHudHarness harness(640, 400);
	// No background: the screen is cleared, and animations use 320x200.
	FInterBackground &none = Scripted("Animation 7 8 1 WBGFR0\n");
	// One advance moves the animation from its starting frame -1 to frame 0, so it has a frame to
	// draw.
	none.advanceAnimations();
	screen->ClearDrawCalls();
	none.drawBackground(0, false, false);
	ASSERT_EQ(DrawCallsOfKind(DRAWCALL_Clear).size(), 1u);
	std::vector<FDrawCall> pics = DrawCallsOfKind(DRAWCALL_Texture);
	ASSERT_EQ(pics.size(), 1u);
	EXPECT_EQ(pics[0].TagValue(DTA_VirtualWidth), 320);
	EXPECT_EQ(pics[0].TagValue(DTA_VirtualHeight), 200);

	// A picture fills the borders and is stretched; the animation space is
	// its size over its scale (640x400 at scale 2).
	FInterBackground &map = Scripted("Background WBGEPMAP\nAnimation 7 8 1 WBGFR0\n");
	map.advanceAnimations();
	screen->ClearDrawCalls();
	map.drawBackground(0, false, false);
	pics = DrawCallsOfKind(DRAWCALL_Texture);
	ASSERT_EQ(pics.size(), 2u);
	EXPECT_EQ(pics[0].Texture, Pic("WBGEPMAP"));
	EXPECT_TRUE(pics[0].HasTag(DTA_Fullscreen));
	EXPECT_EQ(pics[1].TagValue(DTA_VirtualWidth), 320);
	EXPECT_EQ(pics[1].TagValue(DTA_VirtualHeight), 200);
	EXPECT_EQ(pics[1].X, 7);
	EXPECT_EQ(pics[1].Y, 8);

	// Any other texture tiles the screen.
	FInterBackground &tiled = Scripted("Background WBGFLAT\n");
	screen->ClearDrawCalls();
	tiled.drawBackground(0, false, false);
	const std::vector<FDrawCall> fills = DrawCallsOfKind(DRAWCALL_FlatFill);
	ASSERT_EQ(fills.size(), 1u);
	// The flat fill covers the whole 640x400 screen, and no picture is drawn as a texture.
	EXPECT_EQ(fills[0].Rect[2], 640);
	EXPECT_EQ(fills[0].Rect[3], 400);
	EXPECT_TRUE(DrawCallsOfKind(DRAWCALL_Texture).empty());
}

TEST_F(WiBackgroundTest, ConditionsAsATable)
{
	FHudHarness harness(320, 200);
	// E1M1 is visited, while E1M2 has a record but is not, so IfVisited E1M2 fails and
	// IfNotVisited E1M2 holds.
	Level("E1M1", LEVEL_VISITED);
	Level("E1M2");
	const struct
	{
		const char *statement;
		const char *current, *next;
		int stage;
		bool shown;
	} cases[] = {
	    {"IfEntering e1m4", "E1M3", "E1M4", 1, true},
	    {"IfEntering E1M4", "E1M3", "E1M4", 0, false},
	    {"IfNotEntering E1M4", "E1M3", "E1M4", 1, false},
	    {"IfNotEntering E1M4", "E1M3", "E1M4", 0, true},
	    {"IfLeaving E1M3", "E1M3", "E1M4", 0, true},
	    {"IfLeaving E1M3", "E1M3", "E1M4", 1, false},
	    {"IfNotLeaving E1M3", "E1M3", "E1M4", 0, false},
	    {"IfNotLeaving E1M3", "E1M3", "E1M4", 1, true},
	    // Eight characters are compared.
	    {"IfLeaving LONGNAME1", "LONGNAME2", "E1M4", 0, true},
	    {"IfVisited E1M1", "E1M3", "E1M4", 0, true},
	    {"IfVisited E1M2", "E1M3", "E1M4", 0, false},
	    {"IfNotVisited E1M1", "E1M3", "E1M4", 0, false},
	    {"IfNotVisited E1M2", "E1M3", "E1M4", 0, true},
	    {"IfTravelling E1M3 E1M4", "E1M3", "E1M4", 0, true},
	    {"IfTravelling E1M3 E1M4", "E1M2", "E1M4", 0, false},
	    {"IfNotTravelling E1M3 E1M4", "E1M3", "E1M4", 1, false},
	    {"IfNotTravelling E1M3 E1M4", "E1M2", "E1M4", 1, true},
	    {"IfNotTravelling E1M3 E1M4", "E1M3", "E1M5", 0, true},
	};
	// Stage 1 is entering and stage 0 is leaving. IfNotTravelling holds unless both the current
	// and the next name match, at either stage. Names compare without regard to case, and only
	// their first eight characters: LONGNAME1 matches LONGNAME2.
	for (const auto &c : cases)
	{
		SCOPED_TRACE(std::string(c.statement) + " from " + c.current + " to " + c.next + " stage " +
		             std::to_string(c.stage));
		// The condition is joined to a still picture on the same line, so exactly one texture draw
		// means the condition held.
		FInterBackground &back = Scripted(std::string(c.statement) + " Pic 5 5 WBGSTILL\n", c.current, c.next);
		screen->ClearDrawCalls();
		back.drawBackground(c.stage, false, false);
		EXPECT_EQ(DrawnPictures().size(), c.shown ? 1u : 0u);
	}
}

TEST_F(WiBackgroundTest, SplatsAndThePointerOnlyWhereTheyFit)
{
	FHudHarness harness(320, 200);
	Level("E1M1", LEVEL_VISITED);
	Level("E1M2");
	Level("E1M9", LEVEL_VISITED);
	// E1M1 and E1M9 are visited, and E1M2 is not. E1M4, the next level, has two spots, and only
	// the first one is used.
	FInterBackground &back = Scripted("Splat WBGSPLAT\nPointer WBGWIDE WBGPOINT\n"
	                                  "Spots { E1M1 50 60 E1M2 70 80 E1M9 311 10 E1M4 100 120 e1m4 5 5 }\n");
	screen->ClearDrawCalls();
	// Splats are drawn only on visited levels' spots, and only when the splat fits on screen.
	back.drawBackground(1, true, false);
	// E1M9's splat would reach x 321: only E1M1's is drawn.
	std::vector<FDrawCall> pics = DrawCallsOfKind(DRAWCALL_Texture);
	ASSERT_EQ(pics.size(), 1u);
	EXPECT_EQ(pics[0].Texture, Pic("WBGSPLAT"));
	EXPECT_EQ(pics[0].X, 50);
	EXPECT_EQ(pics[0].Y, 60);

	// The pointer: the first spot of the next level, and the first picture
	// that fits there (the wide one never does).
	screen->ClearDrawCalls();
	// The next level is E1M4, so the pointer goes on its first spot at 100,120.
	back.drawBackground(1, false, true);
	pics = DrawCallsOfKind(DRAWCALL_Texture);
	ASSERT_EQ(pics.size(), 1u);
	EXPECT_EQ(pics[0].Texture, Pic("WBGPOINT"));
	EXPECT_EQ(pics[0].X, 100);
	EXPECT_EQ(pics[0].Y, 120);

	// The boundary: right and bottom must stay below 320 and 200, left and
	// top not below 0, with the offsets taken off.
	FTexture *point = Pic("WBGPOINT"); // 20 x 10
	const struct
	{
		int x, y, offsetX;
		bool fits;
	} edges[] = {{299, 189, 0, true}, {300, 100, 0, false}, {100, 190, 0, false}, {0, 0, 0, true},
	    {5, 0, 6, false}, {26, 0, 6, true}, {305, 0, -6, false}};
	for (const auto &e : edges)
	{
		SCOPED_TRACE(std::to_string(e.x) + "," + std::to_string(e.y) + " offset " + std::to_string(e.offsetX));
		point->OffsetX = int16_t(e.offsetX);
		back.mSpots.Clear();
		back.mSpots.Push(FMapSpot{e.x, e.y, "E1M4"});
		screen->ClearDrawCalls();
		back.drawBackground(1, false, true);
		EXPECT_EQ(DrawnPictures().size(), e.fits ? 1u : 0u);
	}
	// The picture is shared by later tests, so its offset is put back.
	point->OffsetX = 0;
}

TEST_F(WiBackgroundTest, AnEpisodeMapForAPersonToSee)
{
	FHudHarness harness(320, 200);
	Level("E1M1", LEVEL_VISITED);
	Level("E1M2", LEVEL_VISITED);
	FInterBackground &back = Scripted("Background WBGEPMAP\nSplat WBGSPLAT\nPointer WBGPOINT\n"
	                                  "Spots { E1M1 40 40 E1M2 120 60 E1M4 200 120 }\n"
	                                  "IfEntering E1M4 Animation 250 150 1 { WBGFR0 WBGFR1 }\n");
	back.advanceAnimations();
	back.drawBackground(1, true, true);
	// The frame is saved as an image so a person can look at the composed map.
	harness.SavePicture("wi_background_episode_map");
	// The map scaled down to the screen, the pointer on its spot, the
	// splats on the visited levels' spots and the entering animation's
	// first frame, each a box of its own colour.
	EXPECT_EQ(harness.CountIndex(13, 0, 0, 320, 200), 320 * 200 - 20 * 10 - 2 * 10 * 10 - 8 * 8);
	EXPECT_EQ(harness.CountIndex(20, 200, 120, 220, 130), 20 * 10);
	EXPECT_EQ(harness.CountIndex(18, 40, 40, 50, 50), 10 * 10);
	EXPECT_EQ(harness.CountIndex(18, 120, 60, 130, 70), 10 * 10);
	EXPECT_EQ(harness.CountIndex(21, 250, 150, 258, 158), 8 * 8);
}

} // namespace
