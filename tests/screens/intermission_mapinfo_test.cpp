// The intermission sequences of MAPINFO: "intermission" blocks with every
// action kind and key, "endgame" blocks in both syntaxes, the old end
// keywords of the next-map keys and the generated end pictures, read from
// MAPINFO lumps of generated archives.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "resourcefiles/w_wad.h"
#include "screens/intermission.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/archive_builder.h"
#include "support/print_capture.h"
#include "support/program_runner.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "video/v_textcolors.h"

namespace
{

// Fixture for every test below: each test reads MAPINFO text out of archives it builds in a
// temporary directory, then inspects the intermission descriptor table and the level infos that
// parsing fills.
class IntermissionMapinfoTest : public ::testing::Test
{
protected:
	// The actor classes are ensured before the MAPINFO state is cleared, so the clear and every
	// later parse start with the screen classes registered.
	void SetUp() override
	{
		// The actions name the classes of their screens.
		EnsureActorClasses();
		ClearMapinfo();
	}
	void TearDown() override
	{
		// The archives are deleted after the MAPINFO state is cleared, so nothing from this test's
		// archives is left loaded for the next test.
		ClearMapinfo();
		Wads.DeleteAll();
	}

	// Reads a MAPINFO lump from the last of `files` archives (the others are
	// empty, so the lump's file index is files - 1), with a text lump
	// "STORY" beside it. The error text, or "" when the lump was read.
	std::string Read(const std::string &text, int files = 1)
	{
		// Each call starts from no loaded archives. A test may therefore call Read several times,
		// and its MAPINFO lump is always the only one that CheckNumForName can find.
		Wads.DeleteAll();
		TArray<FString> names;
		for (int i = 0; i < files; i++)
		{
			WadBuilder wad;
			// Only the last archive gets the MAPINFO and STORY lumps. The others hold a one-byte
			// filler lump. For example, files = 3 builds inter0 and inter1 with FILLER and inter2
			// with MAPINFO, so the lump's file index is 2.
			if (i == files - 1)
			{
				wad.Lump("MAPINFO", TextBytes(text));
				wad.Lump("STORY", TextBytes("Once upon a time"));
			}
			else
			{
				wad.Lump("FILLER", TextBytes("x"));
			}
			const std::string name = "inter" + std::to_string(i) + ".wad";
			names.Push(FString(WriteArchive(Dir, name, wad.Build()).c_str()));
		}
		Wads.InitMultipleFiles(names);
		FMapInfoParser parser;
		level_info_t gamedefaults;
		level_info_t defaults;
		// The capture is created before parsing, so Printed holds only what this parse printed.
		// Tests rely on this to assert that it is empty.
		FPrintCapture capture;
		std::string error;
		try
		{
			// Recoverable script errors end the parse here. Their message becomes the return
			// value, and whatever was stored before the error stays in the tables.
			parser.ParseMapInfo(Wads.CheckNumForName("MAPINFO"), gamedefaults, defaults);
		}
		catch (const CRecoverableError &err)
		{
			error = err.GetMessage();
		}
		Printed = capture.Text();
		return error;
	}

	// Looks the name up as an FName in the global descriptor table and returns the stored pointer,
	// or nullptr when the name has no sequence.
	static FIntermissionDescriptor *Find(const char *name)
	{
		FIntermissionDescriptor **desc = IntermissionDescriptors.CheckKey(FName(name));
		return desc != nullptr ? *desc : nullptr;
	}

	// The only action of the sequence "T" after reading one block of it.
	template<class T = FIntermissionAction>
	T *ReadOne(const std::string &action)
	{
		// The action text is wrapped in a sequence named "T". Several actions in the text make the
		// size check below fail instead of returning the first one.
		const std::string error = Read("intermission T { " + action + " }");
		EXPECT_EQ(error, "") << action;
		FIntermissionDescriptor *desc = Find("T");
		// Returns nullptr after recording a failure, so callers must check it before use. The
		// dynamic_cast then confirms that the block built the requested action type.
		if (desc == nullptr || desc->mActionList.Size() != 1)
		{
			ADD_FAILURE() << "no single action after " << action;
			return nullptr;
		}
		T *typed = dynamic_cast<T *>(desc->mActionList[0]);
		EXPECT_NE(typed, nullptr) << action;
		return typed;
	}

	// Builds the next-map string for a sequence: the prefix followed by the name's FName index in
	// four hex digits. For example, a name with index 0x1a2 gives "enDSeQ01a2".
	static FString EndName(const char *name)
	{
		FString s;
		s.Format("enDSeQ%04x", FName(name).GetIndex());
		return s;
	}

	TempDir Dir;
	std::string Printed;
};

TEST_F(IntermissionMapinfoTest, EveryKindWithItsDefaults)
{
	// One block of each of the seven kinds, with keyword case mixed, checks that kind names are
	// matched without regard to case and that an empty block keeps every default.
	ASSERT_EQ(Read("intermission All { image {} SCROLLER {} Cast {} fader {} wiper {} textscreen {} gototitle {} }"),
	    "");
	FIntermissionDescriptor *desc = Find("All");
	ASSERT_NE(desc, nullptr);
	ASSERT_EQ(desc->mActionList.Size(), 7u);
	EXPECT_EQ(desc->mLinkName, NAME_None);

	FIntermissionAction *image = desc->mActionList[0];
	// Guards against an unregistered class. Without it, a null RUNTIME_CLASS on both sides would
	// let the next comparison pass.
	ASSERT_NE(RUNTIME_CLASS(DIntermissionScreen), nullptr);
	EXPECT_EQ(image->mScreenClass, RUNTIME_CLASS(DIntermissionScreen));
	EXPECT_EQ(image->mMusicOrder, 0);
	EXPECT_EQ(image->mCDTrackNumber, 0);
	EXPECT_EQ(image->mCDDiscId, 0u);
	EXPECT_EQ(image->mDurationTics, 0);
	EXPECT_TRUE(image->mBackgroundName.IsEmpty());
	EXPECT_FALSE(image->mTileBackground);
	EXPECT_TRUE(image->mLoopMusic);
	EXPECT_EQ(image->mOverlays.Size(), 0u);

	auto *scroller = dynamic_cast<FIntermissionActionScroller *>(desc->mActionList[1]);
	ASSERT_NE(scroller, nullptr);
	EXPECT_EQ(scroller->mScreenClass, RUNTIME_CLASS(DIntermissionScreenScroller));
	EXPECT_EQ(scroller->mScrollDirection, 1);
	EXPECT_EQ(scroller->mScrollTics, 640);
	EXPECT_EQ(scroller->mScrollDelayTics, 0);

	auto *cast = dynamic_cast<FIntermissionActionCast *>(desc->mActionList[2]);
	ASSERT_NE(cast, nullptr);
	EXPECT_EQ(cast->mScreenClass, RUNTIME_CLASS(DIntermissionScreenCast));
	EXPECT_EQ(cast->mCastClassName, NAME_None);

	auto *fader = dynamic_cast<FIntermissionActionFader *>(desc->mActionList[3]);
	ASSERT_NE(fader, nullptr);
	EXPECT_EQ(fader->mScreenClass, RUNTIME_CLASS(DIntermissionScreenFader));
	EXPECT_EQ(fader->mFadeKind, 0);

	auto *wiper = dynamic_cast<FIntermissionActionWiper *>(desc->mActionList[4]);
	ASSERT_NE(wiper, nullptr);
	// The wiper and title actions are compared with the WIPER_ID and TITLE_ID values, not with a
	// RUNTIME_CLASS.
	EXPECT_EQ(wiper->mScreenClass, WIPER_ID);
	EXPECT_EQ(wiper->mWipeKind, -1);

	auto *text = dynamic_cast<FIntermissionActionTextscreen *>(desc->mActionList[5]);
	ASSERT_NE(text, nullptr);
	EXPECT_EQ(text->mScreenClass, RUNTIME_CLASS(DIntermissionScreenText));
	EXPECT_EQ(text->mTextDelayTics, 10);
	EXPECT_EQ(text->mTicsPerChar, 2);
	EXPECT_EQ(text->mTextX, -1);
	EXPECT_EQ(text->mTextY, -1);
	EXPECT_EQ(text->mTextColor, 11);

	EXPECT_EQ(desc->mActionList[6]->mScreenClass, TITLE_ID);
}

TEST_F(IntermissionMapinfoTest, KeysOfEveryKind)
{
	// One table row per block: the text inside "intermission T { }" and a check run on the single
	// action it produced.
	struct Case
	{
		const char *block;
		std::function<void(FIntermissionAction *)> check;
	};
	// These helpers use static_cast because ReadOne is called with the base type. Each helper is
	// applied only to the rows whose block names the matching kind.
	auto text = [](FIntermissionAction *a) { return static_cast<FIntermissionActionTextscreen *>(a); };
	auto scroll = [](FIntermissionAction *a) { return static_cast<FIntermissionActionScroller *>(a); };
	auto cast = [](FIntermissionAction *a) { return static_cast<FIntermissionActionCast *>(a); };
	const Case cases[] = {
	    {"image { music = \"SONG\", 3 }",
	        [](FIntermissionAction *a) {
		        EXPECT_STREQ(a->mMusicName.GetChars(), "SONG");
		        EXPECT_EQ(a->mMusicOrder, 3);
	        }},
	    {"image { music = \"SONG\" }", [](FIntermissionAction *a) { EXPECT_EQ(a->mMusicOrder, 0); }},
	    {"image { cdmusic = 4, 77 }",
	        [](FIntermissionAction *a) {
		        EXPECT_EQ(a->mCDTrackNumber, 4);
		        EXPECT_EQ(a->mCDDiscId, 77u);
	        }},
	    {"image { Time = 2.5 }", [](FIntermissionAction *a) { EXPECT_EQ(a->mDurationTics, 87); }},
	    {"image { time = 3 }", [](FIntermissionAction *a) { EXPECT_EQ(a->mDurationTics, 105); }},
	    {"image { Time = -20 }", [](FIntermissionAction *a) { EXPECT_EQ(a->mDurationTics, 20); }},
	    // Far past what fits: the processor's answer, never undefined.
	    {"image { Time = 1e300 }", [](FIntermissionAction *a) { EXPECT_EQ(a->mDurationTics, INT_MIN); }},
	    {"image { Background = \"PIC\", 1, \"PALLUMP\" }",
	        [](FIntermissionAction *a) {
		        EXPECT_STREQ(a->mBackgroundName.GetChars(), "PIC");
		        EXPECT_TRUE(a->mTileBackground);
		        EXPECT_STREQ(a->mPaletteLump.GetChars(), "PALLUMP");
	        }},
	    // Every Background key starts from a stretched picture.
	    {"image { Background = \"A\", 1 Background = \"B\" }",
	        [](FIntermissionAction *a) {
		        EXPECT_STREQ(a->mBackgroundName.GetChars(), "B");
		        EXPECT_FALSE(a->mTileBackground);
	        }},
	    {"image { sound = \"snd/x\" }",
	        [](FIntermissionAction *a) { EXPECT_STREQ(a->mSoundName.GetChars(), "snd/x"); }},
	    {"image { Draw = \"OVER\", 10, 20 DrawConditional = \"Multiplayer\", \"OV2\", 30, 40 }",
	        [](FIntermissionAction *a) {
		        ASSERT_EQ(a->mOverlays.Size(), 2u);
		        EXPECT_EQ(a->mOverlays[0].mCondition, NAME_None);
		        EXPECT_STREQ(a->mOverlays[0].mPictureName.GetChars(), "OVER");
		        EXPECT_EQ(a->mOverlays[0].mX, 10);
		        EXPECT_EQ(a->mOverlays[0].mY, 20);
		        EXPECT_EQ(a->mOverlays[1].mCondition, FName("Multiplayer"));
		        EXPECT_STREQ(a->mOverlays[1].mPictureName.GetChars(), "OV2");
		        EXPECT_EQ(a->mOverlays[1].mY, 40);
	        }},
	    {"fader { FadeType = FadeOut }",
	        [](FIntermissionAction *a) { EXPECT_EQ(static_cast<FIntermissionActionFader *>(a)->mFadeKind, 1); }},
	    {"fader { FadeType = FadeOut FadeType = Sideways }",
	        [](FIntermissionAction *a) { EXPECT_EQ(static_cast<FIntermissionActionFader *>(a)->mFadeKind, 1); }},
	    {"wiper { WipeType = Crossfade }",
	        [](FIntermissionAction *a) { EXPECT_EQ(static_cast<FIntermissionActionWiper *>(a)->mWipeKind, -2); }},
	    {"wiper { WipeType = Melt }",
	        [](FIntermissionAction *a) { EXPECT_EQ(static_cast<FIntermissionActionWiper *>(a)->mWipeKind, -4); }},
	    {"wiper { WipeType = Burn }",
	        [](FIntermissionAction *a) { EXPECT_EQ(static_cast<FIntermissionActionWiper *>(a)->mWipeKind, -3); }},
	    {"wiper { WipeType = Burn WipeType = Default }",
	        [](FIntermissionAction *a) { EXPECT_EQ(static_cast<FIntermissionActionWiper *>(a)->mWipeKind, -1); }},
	    {"wiper { WipeType = Melt WipeType = Shimmer }",
	        [](FIntermissionAction *a) { EXPECT_EQ(static_cast<FIntermissionActionWiper *>(a)->mWipeKind, -4); }},
	    {"cast { CastName = \"$CC_ONE\" CastClass = \"Walker\" }",
	        [cast](FIntermissionAction *a) {
		        EXPECT_STREQ(cast(a)->mCastName.GetChars(), "$CC_ONE");
		        EXPECT_EQ(cast(a)->mCastClassName, FName("Walker"));
	        }},
	    {"cast { AttackSound = \"Missile\", 2, \"a\" AttackSound = \"melee\", 1, \"b\" "
	     "AttackSound = \"Spit\", 0, \"c\" }",
	        [cast](FIntermissionAction *a) {
		        const auto &s = cast(a)->mCastSounds;
		        ASSERT_EQ(s.Size(), 3u);
		        EXPECT_EQ(s[0].mAttackKind, 0);
		        EXPECT_EQ(s[0].mFrameOffset, 2);
		        EXPECT_STREQ(s[0].mSoundName.GetChars(), "a");
		        EXPECT_EQ(s[1].mAttackKind, 1);
		        EXPECT_EQ(s[2].mAttackKind, 255);
	        }},
	    {"scroller { ScrollDirection = Up InitialDelay = 1 ScrollTime = -50 Background2 = \"TWO\" }",
	        [scroll](FIntermissionAction *a) {
		        EXPECT_EQ(scroll(a)->mScrollDirection, 2);
		        EXPECT_EQ(scroll(a)->mScrollDelayTics, 35);
		        EXPECT_EQ(scroll(a)->mScrollTics, 50);
		        EXPECT_STREQ(scroll(a)->mSecondPicture.GetChars(), "TWO");
	        }},
	    {"scroller { ScrollDirection = Left ScrollDirection = Diagonal }",
	        [scroll](FIntermissionAction *a) { EXPECT_EQ(scroll(a)->mScrollDirection, 0); }},
	    {"scroller { Time = 2 Background = \"ONE\" }",
	        [scroll](FIntermissionAction *a) {
		        EXPECT_EQ(scroll(a)->mDurationTics, 70);
		        EXPECT_STREQ(scroll(a)->mBackgroundName.GetChars(), "ONE");
	        }},
	    {"textscreen { Position = 12, 34 TextColor = \"Red\" TextDelay = -5 textspeed = 0 }",
	        [text](FIntermissionAction *a) {
		        EXPECT_EQ(text(a)->mTextX, 12);
		        EXPECT_EQ(text(a)->mTextY, 34);
		        EXPECT_EQ(text(a)->mTextColor, V_FindFontColor(FName("Red")));
		        EXPECT_EQ(text(a)->mTextDelayTics, 5);
		        EXPECT_EQ(text(a)->mTicsPerChar, 0);
	        }},
	    {"textscreen { Text = \"one\", \"two\" Text = \"three\" }",
	        [text](FIntermissionAction *a) { EXPECT_STREQ(text(a)->mText.GetChars(), "one\ntwo\nthree\n"); }},
	    {"textscreen { TextLump = \"STORY\" }",
	        [text](FIntermissionAction *a) { EXPECT_STREQ(text(a)->mText.GetChars(), "Once upon a time"); }},
	    {"textscreen { TextLump = \"NOSTORY\" }",
	        [text](FIntermissionAction *a) {
		        EXPECT_STREQ(text(a)->mText.GetChars(), "Unknown text lump 'NOSTORY'");
	        }},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.block);
		// ReadOne has already recorded a failure when it returns nullptr. Skipping the check
		// avoids calling it with a null action.
		FIntermissionAction *action = ReadOne(c.block);
		if (action != nullptr)
			c.check(action);
		// Nothing here is worth a message from the base data.
		EXPECT_EQ(Printed, "");
	}
}

TEST_F(IntermissionMapinfoTest, UnknownKindsAndKeysAreReportedAndPassedOver)
{
	// The unknown kind "slideshow" is skipped together with its whole body. The following image
	// block and the Link key are still read normally.
	ASSERT_EQ(Read("intermission T { slideshow { Time = 1 Background = \"X\" } image { Colour = 5, 6 Time = 1 } "
	               "Link = Next }"),
	    "");
	EXPECT_NE(Printed.find("Unknown intermission type 'slideshow'"), std::string::npos) << Printed;
	EXPECT_NE(Printed.find("Unknown key name 'Colour'"), std::string::npos) << Printed;
	// The unknown kind's keys are no message of their own.
	EXPECT_EQ(Printed.find("'Time'"), std::string::npos) << Printed;
	FIntermissionDescriptor *desc = Find("T");
	ASSERT_NE(desc, nullptr);
	ASSERT_EQ(desc->mActionList.Size(), 1u);
	// The surviving image's Time = 1 gives 35 tics, which shows its unknown Colour key was skipped
	// without losing the next key.
	EXPECT_EQ(desc->mActionList[0]->mDurationTics, 35);
	EXPECT_EQ(desc->mLinkName, FName("Next"));
}

TEST_F(IntermissionMapinfoTest, ARedefinitionReplacesTheWholeSequence)
{
	// The second block's name differs only in case. Both blocks end up under one table entry, and
	// the second block's single fader (3 s = 105 tics) replaces both images of the first.
	ASSERT_EQ(Read("intermission T { image { Time = 1 } image { Time = 2 } }\n"
	               "intermission t { fader { Time = 3 } }"),
	    "");
	FIntermissionDescriptor *desc = Find("T");
	ASSERT_NE(desc, nullptr);
	ASSERT_EQ(desc->mActionList.Size(), 1u);
	EXPECT_EQ(desc->mActionList[0]->mDurationTics, 105);
	EXPECT_EQ(IntermissionDescriptors.CountUsed(), 1u);
}

TEST_F(IntermissionMapinfoTest, AMissingTextLumpIsReportedOnlyForAddOns)
{
	// The third archive's lump: an add-on loaded after the engine's and the
	// game's data.
	ASSERT_EQ(Read("intermission T { textscreen { TextLump = \"NOSTORY\" } }", 3), "");
	// With three archives the lump sits in file index 2, and the missing text lump is printed.
	EXPECT_NE(Printed.find("Unknown text lump 'NOSTORY'"), std::string::npos) << Printed;
	// With two archives the lump sits in file index 1, and Printed stays empty.
	ASSERT_EQ(Read("intermission T { textscreen { TextLump = \"NOSTORY\" } }", 2), "");
	EXPECT_EQ(Printed, "");
}

TEST_F(IntermissionMapinfoTest, BrokenBlocksAreScriptErrors)
{
	// Each text is either truncated or has a value of the wrong kind. The table covers a missing
	// value, a missing "=", a Draw with one coordinate, a sign separated from its number, an
	// unclosed block, a numeric kind name, a numeric link and a sequence without a body.
	const char *const broken[] = {
	    "intermission T { image { Time = } }",
	    "intermission T { image { Time 5 } }",
	    "intermission T { image { Draw = \"X\", 1 } }",
	    "intermission T { image { Time = - 2.5 } }",
	    "intermission T { image { Time = 1 ",
	    "intermission T { 5 { } }",
	    "intermission T { Link = 5 }",
	    "intermission T",
	};
	for (const char *text : broken)
	{
		SCOPED_TRACE(text);
		// Only a non-empty error is required. The message itself is not checked.
		EXPECT_NE(Read(text), "");
	}
}

TEST_F(IntermissionMapinfoTest, EndGameBlocksMakeNumberedSequences)
{
	ASSERT_EQ(Read("map MAP01 \"x\" { next = endgame { pic = \"ENDPIC\" music = \"ENDMUS\", 0 } }\n"
	               "map MAP02 \"x\" { next = endgame { hscroll = \"LEFT\", \"RIGHT\", 1 } }\n"
	               "map MAP03 \"x\" { next = endgame { vscroll = \"TOP\", \"BOTTOM\" } }\n"
	               "map MAP04 \"x\" { next = endgame { cast } }\n"
	               "map MAP05 \"x\" { next = endgame { pic = \"OWN\" cast } }\n"
	               "map MAP06 \"x\" { next = endgame { hscroll = \"L\", \"R\" } }\n"),
	    "");
	// The counter runs over the whole process: the first of this lump's
	// names is whatever came next.
	const FString first = FindLevelInfo("MAP01", false)->NextMap;
	ASSERT_EQ(strncmp(first.GetChars(), "enDSeQ", 6), 0);
	const FName firstName(int(strtol(first.GetChars() + 6, nullptr, 16)));
	int counter = -1;
	ASSERT_EQ(sscanf(firstName.GetChars(), "@EndSequence_%d_", &counter), 1) << firstName.GetChars();

	// The counter rises by one per endgame block, in lump order, so map m's sequence is numbered
	// counter + m - 1. Each generated sequence holds one action.
	auto sequence = [&](int map) -> FIntermissionDescriptor * {
		FString name;
		name.Format("@EndSequence_%d_", counter + map - 1);
		FString mapname;
		mapname.Format("MAP%02d", map);
		EXPECT_STREQ(FindLevelInfo(mapname.GetChars(), false)->NextMap.GetChars(), EndName(name.GetChars()).GetChars());
		FIntermissionDescriptor *desc = Find(name.GetChars());
		EXPECT_NE(desc, nullptr) << name.GetChars();
		if (desc != nullptr)
		{
			EXPECT_EQ(desc->mActionList.Size(), 1u);
		}
		return desc;
	};

	FIntermissionDescriptor *pic = sequence(1);
	ASSERT_NE(pic, nullptr);
	EXPECT_EQ(pic->mActionList[0]->mScreenClass, RUNTIME_CLASS(DIntermissionScreen));
	EXPECT_STREQ(pic->mActionList[0]->mBackgroundName.GetChars(), "ENDPIC");
	EXPECT_STREQ(pic->mActionList[0]->mMusicName.GetChars(), "ENDMUS");
	// The music's second argument 0 turns off looping.
	EXPECT_FALSE(pic->mActionList[0]->mLoopMusic);
	EXPECT_EQ(pic->mActionList[0]->mDurationTics, 0);
	EXPECT_EQ(pic->mLinkName, NAME_None);

	FIntermissionDescriptor *h = sequence(2);
	ASSERT_NE(h, nullptr);
	auto *hs = dynamic_cast<FIntermissionActionScroller *>(h->mActionList[0]);
	ASSERT_NE(hs, nullptr);
	EXPECT_STREQ(hs->mBackgroundName.GetChars(), "LEFT");
	EXPECT_STREQ(hs->mSecondPicture.GetChars(), "RIGHT");
	// hscroll's third argument 1 gives direction 0 and links the sequence to "TheEnd". Map 6
	// leaves that argument out and has no link.
	EXPECT_EQ(hs->mScrollDirection, 0);
	EXPECT_EQ(hs->mScrollDelayTics, 230);
	EXPECT_EQ(hs->mScrollTics, 640);
	EXPECT_EQ(hs->mDurationTics, 1130);
	EXPECT_TRUE(hs->mLoopMusic);
	EXPECT_EQ(h->mLinkName, FName("TheEnd"));

	FIntermissionDescriptor *v = sequence(3);
	ASSERT_NE(v, nullptr);
	auto *vs = dynamic_cast<FIntermissionActionScroller *>(v->mActionList[0]);
	ASSERT_NE(vs, nullptr);
	EXPECT_EQ(vs->mScrollDirection, 2);
	// vscroll uses direction 2, a 70-tic delay and a 600-tic scroll, with no duration and no link.
	EXPECT_EQ(vs->mScrollDelayTics, 70);
	EXPECT_EQ(vs->mScrollTics, 600);
	EXPECT_EQ(vs->mDurationTics, 0);
	EXPECT_EQ(v->mLinkName, NAME_None);

	FIntermissionDescriptor *c = sequence(4);
	ASSERT_NE(c, nullptr);
	EXPECT_EQ(c->mActionList[0]->mScreenClass, RUNTIME_CLASS(DIntermissionScreen));
	// The cast end shows one picture for 1 tic, then links to the cast sequence "Yelk2Cast". Its
	// default background is "$bgcastcall".
	EXPECT_EQ(c->mActionList[0]->mDurationTics, 1);
	EXPECT_STREQ(c->mActionList[0]->mBackgroundName.GetChars(), "$bgcastcall");
	EXPECT_EQ(c->mLinkName, FName("Yelk2Cast"));

	FIntermissionDescriptor *own = sequence(5);
	ASSERT_NE(own, nullptr);
	// A pic key given alongside cast replaces the default cast background.
	EXPECT_STREQ(own->mActionList[0]->mBackgroundName.GetChars(), "OWN");

	FIntermissionDescriptor *noEnd = sequence(6);
	ASSERT_NE(noEnd, nullptr);
	EXPECT_EQ(noEnd->mLinkName, NAME_None);
}

TEST_F(IntermissionMapinfoTest, EndGameFaultsByFormat)
{
	// The new syntax reports an unknown property and reads on.
	ASSERT_EQ(Read("map MAP01 \"x\" { next = endgame { sparkle = 5, 6 pic = \"P\" } }"), "");
	EXPECT_NE(Printed.find("Unknown property 'sparkle' found in endgame definition"), std::string::npos) << Printed;
	// The old one stops on it.
	const std::string old = Read("map MAP01 \"x\"\nnext endgame { sparkle 5 pic P }\n");
	EXPECT_NE(old.find("Unknown property 'sparkle' found in endgame definition"), std::string::npos) << old;
	// The old syntax reads its keys without "=" and commas.
	ASSERT_EQ(Read("map MAP01 \"x\"\nnext endgame { hscroll A B 0 music M 1 }\n"), "");
	const FString name = FindLevelInfo("MAP01", false)->NextMap;
	// The FName index is decoded straight from the next-map string, skipping the six-character
	// prefix.
	const FName seq(int(strtol(name.GetChars() + 6, nullptr, 16)));
	FIntermissionDescriptor *desc = Find(seq.GetChars());
	ASSERT_NE(desc, nullptr);
	auto *scroller = dynamic_cast<FIntermissionActionScroller *>(desc->mActionList[0]);
	ASSERT_NE(scroller, nullptr);
	EXPECT_STREQ(scroller->mSecondPicture.GetChars(), "B");
	EXPECT_STREQ(scroller->mMusicName.GetChars(), "M");
	// The third hscroll value 0, unlike 1, adds no link.
	EXPECT_EQ(desc->mLinkName, NAME_None);

	// A block with only music and no pic, hscroll, vscroll or cast is rejected.
	const std::string none = Read("map MAP01 \"x\" { next = endgame { music = \"M\" } }");
	EXPECT_NE(none.find("Endgame type was not defined"), std::string::npos) << none;
	EXPECT_NE(Read("map MAP01 \"x\" { next = endgame { pic = \"P\""), "");
}

TEST_F(IntermissionMapinfoTest, EndKeywordsOfTheNextMapKeys)
{
	struct Case
	{
		const char *next;
		// For rows with a sequence, the expected next map is that sequence's encoded name, built
		// by EndName.
		const char *sequence; // null: the word itself is the next map
	};
	const Case cases[] = {
	    {"EndGame1", "Inter_Pic1"},
	    {"endgame2", "Inter_Pic2"},
	    {"ENDGAME3", "Inter_Bunny"},
	    {"EndGameC", "Inter_Cast"},
	    {"EndGameS", "Inter_Calvur"},
	    // The eighth character is compared exactly.
	    {"EndGames", "Inter_Pic3"},
	    {"EndGameW", "Inter_Underwater"},
	    {"EndGameX", "Inter_Pic3"},
	    {"EndGame", "Inter_Pic3"},
	    {"endbunny", "Inter_Bunny"},
	    {"endcast", "Inter_Cast"},
	    {"EndDemon", "Inter_Demonscroll"},
	    {"endchess", "Inter_Chess"},
	    {"endunderwater", "Inter_Underwater"},
	    {"endbuycalvur", "Inter_BuyCalvur"},
	    {"endtitle", "Inter_Titlescreen"},
	    {"endsequence, \"MySequence\"", "MySequence"},
	    {"endpic, \"FINALPIC\"", "@EndPic_FINALPIC"},
	    {"EndOther", nullptr},
	    {"MAP07", nullptr},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.next);
		// The secretnext key that follows checks that each end keyword, with or without arguments,
		// leaves the parser at the next key.
		const std::string text = std::string("map MAP01 \"x\" { next = ") + c.next + " secretnext = \"MAP09\" }";
		ASSERT_EQ(Read(text), "");
		level_info_t *info = FindLevelInfo("MAP01", false);
		ASSERT_NE(info, nullptr);
		if (c.sequence != nullptr)
			EXPECT_STREQ(info->NextMap.GetChars(), EndName(c.sequence).GetChars());
		else
			EXPECT_STREQ(info->NextMap.GetChars(), c.next);
		// The key after a bare "endgame" is read as a key, not as a block.
		EXPECT_STREQ(info->NextSecretMap.GetChars(), "MAP09");
	}
	// Of all the rows, only endpic generates a new sequence: one picture, no duration and no link.
	FIntermissionDescriptor *pic = Find("@EndPic_FINALPIC");
	ASSERT_NE(pic, nullptr);
	ASSERT_EQ(pic->mActionList.Size(), 1u);
	EXPECT_STREQ(pic->mActionList[0]->mBackgroundName.GetChars(), "FINALPIC");
	EXPECT_EQ(pic->mActionList[0]->mDurationTics, 0);
	EXPECT_EQ(pic->mLinkName, NAME_None);
}

TEST_F(IntermissionMapinfoTest, StoringReplacesAndClearingEmpties)
{
	// A second MakeEndPic for the same picture returns the same name and leaves a single table
	// entry.
	EXPECT_EQ(MakeEndPic("PICA"), FName("@EndPic_PICA"));
	EXPECT_EQ(MakeEndPic("PICA"), FName("@EndPic_PICA"));
	EXPECT_EQ(IntermissionDescriptors.CountUsed(), 1u);
	// The test never deletes desc. Once stored, it stays reachable through the table until
	// DeinitIntermissions empties it.
	auto *desc = new FIntermissionDescriptor;
	desc->mActionList.Push(new FIntermissionActionCast);
	// Storing under an existing name replaces the generated picture sequence with this one-action
	// cast sequence.
	SetIntermissionDescriptor(FName("@EndPic_PICA"), desc);
	EXPECT_EQ(Find("@EndPic_PICA"), desc);
	// Storing the same descriptor again keeps it alive.
	SetIntermissionDescriptor(FName("@EndPic_PICA"), desc);
	EXPECT_EQ(Find("@EndPic_PICA")->mActionList.Size(), 1u);
	// Clearing removes every entry, so a later lookup of the same name gives nullptr.
	DeinitIntermissions();
	EXPECT_EQ(IntermissionDescriptors.CountUsed(), 0u);
	EXPECT_EQ(Find("@EndPic_PICA"), nullptr);
}

TEST_F(IntermissionMapinfoTest, TheTestGamesSequenceFromTheEngineArchive)
{
	// Only the engine archive is loaded here. The test game's MAPINFO is parsed by path and must
	// print nothing.
	Wads.DeleteAll();
	TArray<FString> files;
	files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
	Wads.InitMultipleFiles(files);
	FPrintCapture capture;
	G_ParseMapInfo("mapinfo/testgame.txt");
	EXPECT_EQ(capture.Text(), "");
	FIntermissionDescriptor *desc = Find("TestGameEnd");
	ASSERT_NE(desc, nullptr);
	ASSERT_EQ(desc->mActionList.Size(), 3u);
	auto *text = dynamic_cast<FIntermissionActionTextscreen *>(desc->mActionList[0]);
	ASSERT_NE(text, nullptr);
	// Each text line ends in a newline, as with inline Text keys. Duration 350 is ten seconds at
	// 35 tics.
	EXPECT_STREQ(text->mText.GetChars(), "1234567890\n0987654321\n");
	EXPECT_EQ(text->mTextX, 20);
	EXPECT_EQ(text->mTicsPerChar, 1);
	EXPECT_EQ(text->mDurationTics, 350);
	auto *wiper = dynamic_cast<FIntermissionActionWiper *>(desc->mActionList[1]);
	ASSERT_NE(wiper, nullptr);
	// The crossfade wipe (-2) sits between the text screen and the final title action.
	EXPECT_EQ(wiper->mWipeKind, -2);
	EXPECT_EQ(desc->mActionList[2]->mScreenClass, TITLE_ID);
}

} // namespace
