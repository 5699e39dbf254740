/*
 * Tests how the texture manager builds switch states from the binary SWITCHES lump and from
 * ANIMDEFS switch statements, and how it reads animatedDoor statements and saves door pointers.
 * Each test reads lumps through Read, which loads a wad and then runs InitAnimDefs before
 * InitSwitchList. It then inspects TexMan.SwitchDefs, FindSwitch and FindAnimatedDoor. The fixture
 * registers five wall textures and swaps in a sound table holding an empty entry plus switch/on
 * and switch/off, so those names get sound indices 1 and 2; TearDown restores the game type and
 * the old sounds.
 */
#include <gtest/gtest.h>

#include <string>

#include "animation_testing.h"
#include "objects/serializer.h"
#include "sound/s_sound.h"
#include "video/gi.h"

namespace
{

class SwitchTest : public AnimationRegistryTest
{
protected:
	void SetUp() override
	{
		AnimationRegistryTest::SetUp();
		A = Add("SWA");
		B = Add("SWB");
		C = Add("SWC");
		Door = Add("DOOR");
		DoorNext = Add("DOOR2");
		SavedGame = gameinfo.gametype;
		SavedSounds = S_sfx;
		S_sfx.Clear();
		// Index 0 is an empty entry, so switch/on lands at 1 and switch/off at 2, the values the
		// Sound checks below expect.
		S_sfx.Push({});
		S_sfx[S_sfx.Reserve(1)].Name = "switch/on";
		S_sfx[S_sfx.Reserve(1)].Name = "switch/off";
		// The table is rehashed after every change to it, here and again in TearDown once the
		// saved sounds are back.
		S_HashSounds();
	}

	void TearDown() override
	{
		gameinfo.gametype = SavedGame;
		S_sfx = SavedSounds;
		S_HashSounds();
		AnimationRegistryTest::TearDown();
	}

	// Reads the lumps as the registry build does: ANIMDEFS, then SWITCHES.
	void Read(const std::string &animdefs, const Bytes *switches = nullptr)
	{
		WadBuilder wad;
		if (!animdefs.empty())
			wad.Lump("ANIMDEFS", TextBytes(animdefs));
		if (switches != nullptr)
			wad.Lump("SWITCHES", *switches);
		LoadLumps(wad);
		TexMan.InitAnimDefs();
		TexMan.InitSwitchList();
	}

	// Returns the message of a recoverable error raised while reading, or an empty string when
	// reading succeeds.
	std::string Error(const std::string &animdefs)
	{
		try
		{
			Read(animdefs);
		}
		catch (const CRecoverableError &err)
		{
			return err.GetMessage();
		}
		return "";
	}

	// A superseded state stays in SwitchDefs but its key texture no longer exists, so comparing
	// this count with SwitchDefs.Size() shows how many states were superseded.
	int Reachable()
	{
		int count = 0;
		for (FSwitchDef *def : TexMan.SwitchDefs)
			count += def->KeyTexture.Exists();
		return count;
	}

	FTextureID A, B, C, Door, DoorNext;
	int SavedGame = 0;
	TArray<sfxinfo_t> SavedSounds;
};

TEST_F(SwitchTest, SwitchesRecordMakesTwoPartnerStates)
{
	// One record plus the end record gives two states, each the other's partner, each with one
	// zero-tic frame showing the other texture and no sound.
	Bytes lump = Concat({SwitchRecord("SWA", "SWB"), SwitchRecord("", "", 0)});
	Read("", &lump);
	FSwitchDef *on = TexMan.FindSwitch(A), *off = TexMan.FindSwitch(B);
	ASSERT_NE(on, nullptr);
	ASSERT_NE(off, nullptr);
	EXPECT_EQ(on->Partner, off);
	EXPECT_EQ(off->Partner, on);
	ASSERT_EQ(on->FrameCount, 1);
	EXPECT_EQ(on->Frames[0].Texture, B);
	EXPECT_EQ(on->Frames[0].MinTics, 0);
	EXPECT_EQ(off->Frames[0].Texture, A);
	EXPECT_EQ(on->Sound, 0);
	EXPECT_FALSE(on->IsQuestPanel);
	EXPECT_EQ(TexMan.FindSwitch(C), nullptr);
}

TEST_F(SwitchTest, SwitchesTableEnds)
{
	struct Case
	{
		const char *what;
		Bytes lump;
		int states;
	} cases[] = {
		{"empty", Bytes(), 0},
		{"no end record", SwitchRecord("SWA", "SWB"), 2},
		{"cut record", Concat({SwitchRecord("SWA", "SWB"), Bytes(7, 'X')}), 2},
		{"after the end", Concat({SwitchRecord("", "", 0), SwitchRecord("SWA", "SWB")}), 0},
		{"missing texture", Concat({SwitchRecord("SWA", "NOSUCH"), SwitchRecord("", "", 0)}), 0},
		{"same pair twice", Concat({SwitchRecord("SWA", "SWB"), SwitchRecord("SWA", "SWB", 3)}), 2},
	};
	// The cases show that a record is read even without an end record, a trailing partial record
	// is ignored, nothing after the end record is read, a missing texture drops the pair, and the
	// same pair twice does not add states.
	for (const Case &c : cases)
	{
		Read("", &c.lump);
		EXPECT_EQ(Reachable(), c.states) << c.what;
		EXPECT_EQ(int(TexMan.SwitchDefs.Size()), c.states) << c.what;
		// The manager is rebuilt between cases with the same first entry as the base SetUp, so SWA
		// and SWB are added again and get fresh ids; C and the doors are not needed here.
		TexMan.DeleteAll();
		TexMan.Init();
		TexMan.FileFirstTexture.Push(1);
		A = Add("SWA");
		B = Add("SWB");
	}
}

TEST_F(SwitchTest, SwitchesRecordWithEqualNamesIsReported)
{
	PrintCapture capture;
	// Names are matched without regard to case, so SWA and swa are one texture: the record is
	// dropped and reported once.
	Bytes lump = Concat({SwitchRecord("SWA", "swa"), SwitchRecord("", "", 0)});
	Read("", &lump);
	EXPECT_EQ(TexMan.SwitchDefs.Size(), 0u);
	EXPECT_EQ(capture.Count("Switch SWA in SWITCHES has the same 'on' state\n"), 1);
}

TEST_F(SwitchTest, SwitchesRecordSupersedesAnAnimDefsSwitch)
{
	Bytes lump = Concat({SwitchRecord("SWA", "SWC"), SwitchRecord("", "", 0)});
	// ANIMDEFS makes SWA and its off state SWB; the SWITCHES record then adds a new SWA leading to
	// SWC and SWC's way back, which gives four definitions of which the old SWA is the one no
	// longer reachable.
	Read("switch SWA on pic SWB tics 3", &lump);
	FSwitchDef *on = TexMan.FindSwitch(A);
	ASSERT_NE(on, nullptr);
	EXPECT_EQ(on->Frames[0].Texture, C);
	EXPECT_EQ(TexMan.SwitchDefs.Size(), 4u);
	// Only the state keyed by A is superseded; B's way back stays.
	EXPECT_EQ(Reachable(), 3);
	ASSERT_NE(TexMan.FindSwitch(B), nullptr);
	EXPECT_EQ(TexMan.FindSwitch(B)->Frames[0].Texture, A);
}

TEST_F(SwitchTest, AnimDefsSwitchStates)
{
	// The quest flag marks both states, and rand 8 4 is stored as MinTics 4 and RandomTics 5: the
	// smaller bound, and the difference plus one.
	ASSERT_EQ(Error("switch SWA quest on sound switch/on pic SWC tics 2 pic SWB rand 8 4\n"
					"  off sound switch/off pic SWA tics 1"),
		"");
	FSwitchDef *on = TexMan.FindSwitch(A), *off = TexMan.FindSwitch(B);
	ASSERT_NE(on, nullptr);
	ASSERT_NE(off, nullptr);
	EXPECT_EQ(on->Partner, off);
	EXPECT_EQ(on->Sound, 1);
	EXPECT_EQ(off->Sound, 2);
	ASSERT_EQ(on->FrameCount, 2);
	EXPECT_EQ(on->Frames[0].Texture, C);
	EXPECT_EQ(on->Frames[0].MinTics, 2);
	EXPECT_EQ(on->Frames[0].RandomTics, 0);
	EXPECT_EQ(on->Frames[1].MinTics, 4);
	EXPECT_EQ(on->Frames[1].RandomTics, 5);
	EXPECT_TRUE(on->IsQuestPanel);
	EXPECT_TRUE(off->IsQuestPanel);
}

TEST_F(SwitchTest, SwitchWithoutOffReturnsToItselfWithTheOnSound)
{
	// With no off statement, SWB's state goes back to SWA in one frame and takes the on state's
	// sound, here switch/off at index 2.
	ASSERT_EQ(Error("switch SWA on sound switch/off pic SWB tics 2"), "");
	FSwitchDef *off = TexMan.FindSwitch(B);
	ASSERT_NE(off, nullptr);
	ASSERT_EQ(off->FrameCount, 1);
	EXPECT_EQ(off->Frames[0].Texture, A);
	EXPECT_EQ(off->Sound, 2);
	EXPECT_FALSE(off->IsQuestPanel);
}

TEST_F(SwitchTest, GameKeywordsSelectTheGames)
{
	struct Case
	{
		const char *keyword;
		int gametype;
		bool defined;
	} cases[] = {
		{"yelk", 1, true},  {"yelk 2", 16, true}, {"yelk", 2, false},  {"valtrin", 2, true},
		{"orsek", 4, true}, {"orsek", 8, false},  {"calvur", 8, true}, {"any", 4, true},
		{"", 8, true},
	};
	for (const Case &c : cases)
	{
		gameinfo.gametype = c.gametype;
		ASSERT_EQ(Error(std::string("switch ") + c.keyword + " SWA on pic SWB tics 1"), "") << c.keyword;
		EXPECT_EQ(TexMan.FindSwitch(A) != nullptr, c.defined) << c.keyword << " in " << c.gametype;
		// The definitions are freed and the list emptied by hand, so the next case starts with no
		// switches.
		for (FSwitchDef *def : TexMan.SwitchDefs)
			M_Free(def);
		TexMan.SwitchDefs.Clear();
	}
}

TEST_F(SwitchTest, BadFramesAndMissingSwitches)
{
	// A missing frame discards its state; a missing switch tolerates them.
	ASSERT_EQ(Error("switch SWA on pic NOSUCH tics 1\n"
					"switch GONE on pic NOSUCH tics 1 off pic SWB tics 1\n"
					"switch SWC off pic SWA tics 1"),
		"");
	// None of the three statements leaves a definition and none raises an error.
	EXPECT_EQ(TexMan.SwitchDefs.Size(), 0u);
}

TEST_F(SwitchTest, SwitchErrors)
{
	struct Case
	{
		const char *text;
		const char *message;
	} cases[] = {
		{"switch SWA on pic SWB tics 1 on pic SWC tics 1", "Switch already has an on state"},
		{"switch SWA off pic SWB tics 1 off pic SWC tics 1", "Switch already has an off state"},
		{"switch SWA on sound switch/on sound switch/off pic SWB tics 1", "Switch state already has a sound"},
		{"switch SWA on pic SWB forever", "Must specify a duration for switch frame"},
		{"switch SWA on sound switch/on", "Switch state needs at least one frame"},
		{"switch SWA on pic SWB tics 1 pic SWA tics 1", "The on state for switch SWA must end with a texture other than SWA"},
	};
	for (const Case &c : cases)
	{
		// The message only has to appear inside the error text, which can carry more; the lumps
		// are dropped before the next case.
		EXPECT_NE(Error(c.text).find(c.message), std::string::npos) << c.text;
		Wads.DeleteAll();
	}
}

TEST_F(SwitchTest, AddSwitchPairSupersedesOrReplaces)
{
	// A -> B, then B -> C: the old B state is unreachable, A's stays.
	ASSERT_EQ(Error("switch SWA on pic SWB tics 1\nswitch SWB on pic SWC tics 1\nswitch SWB on pic SWC tics 2"), "");
	// SWA gives SWA and SWB; the first SWB statement supersedes that SWB state and adds SWC; the
	// second replaces the new SWB in place with 2 tics. That leaves four definitions, one of them
	// unreachable.
	EXPECT_EQ(TexMan.SwitchDefs.Size(), 4u);
	EXPECT_EQ(Reachable(), 3);
	FSwitchDef *b = TexMan.FindSwitch(B);
	ASSERT_NE(b, nullptr);
	EXPECT_EQ(b->Frames[0].MinTics, 2);
	EXPECT_EQ(TexMan.FindSwitch(A)->Frames[0].Texture, B);
	// The list stays ordered by key texture index.
	for (unsigned i = 1; i < TexMan.SwitchDefs.Size(); i++)
		EXPECT_LE(TexMan.SwitchDefs[i - 1]->KeyTexture.GetIndex(), TexMan.SwitchDefs[i]->KeyTexture.GetIndex());
}

TEST_F(SwitchTest, FindSwitchOnAnEmptyList)
{
	TexMan.InitSwitchList();
	EXPECT_EQ(TexMan.FindSwitch(A), nullptr);
	// Both a registered texture and the invalid id -1 find nothing on an empty list.
	EXPECT_EQ(TexMan.FindSwitch(FTextureID(-1)), nullptr);
}

TEST_F(SwitchTest, AnimatedDoors)
{
	// Frame numbers count from the door texture, so pic 2 on DOOR is DOOR2, and pic 9 runs past
	// the registry and gives index -1. The second DOOR statement adds a third entry, but the
	// search still returns the first one while its allowdecals clears NoDecals on DOOR. GONE is
	// skipped despite its unknown frame.
	ASSERT_EQ(Error("animatedDoor DOOR opensound door/open closesound door/close pic 2 pic SWA pic 9\n"
					"animatedDoor DOOR2\n"
					"animatedDoor DOOR pic SWB allowdecals\n"
					"animatedDoor GONE pic NOSUCH"),
		"");
	ASSERT_EQ(TexMan.AnimatedDoors.Size(), 3u);
	FDoorAnimation *door = TexMan.FindAnimatedDoor(Door);
	ASSERT_EQ(door, &TexMan.AnimatedDoors[0]);
	EXPECT_EQ(door->OpenSound, FName("door/open"));
	EXPECT_EQ(door->CloseSound, FName("door/close"));
	ASSERT_EQ(door->FrameCount, 3);
	EXPECT_EQ(door->FrameTextures[0], DoorNext);
	EXPECT_EQ(door->FrameTextures[1], A);
	EXPECT_EQ(door->FrameTextures[2].GetIndex(), -1);
	EXPECT_FALSE(Tex(Door).NoDecals);

	FDoorAnimation *second = TexMan.FindAnimatedDoor(DoorNext);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(second->FrameCount, 0);
	EXPECT_EQ(second->OpenSound, NAME_None);
	EXPECT_TRUE(Tex(DoorNext).NoDecals);
	EXPECT_EQ(TexMan.FindAnimatedDoor(A), nullptr);
}

TEST_F(SwitchTest, UnknownDoorFrameIsAnError)
{
	// An unknown frame on an existing door is an error, unlike a frame on a missing door.
	EXPECT_NE(Error("animatedDoor DOOR pic NOSUCH").find("Unknown texture NOSUCH"), std::string::npos);
}

TEST_F(SwitchTest, DoorReferencesSaveByTexture)
{
	// A door pointer is written as its texture, so the same field reads back either as a texture
	// id or as the door itself. A null pointer reads back as null.
	ASSERT_EQ(Error("animatedDoor DOOR2 pic 1\nanimatedDoor DOOR pic 2"), "");
	FDoorAnimation *door = TexMan.FindAnimatedDoor(Door), *none = nullptr;

	FSerializer writer;
	ASSERT_TRUE(writer.OpenWriter());
	Serialize(writer, "door", door, nullptr);
	Serialize(writer, "none", none, nullptr);
	FCompressedBuffer saved = writer.GetCompressedOutput();
	writer.Close();

	FSerializer reader;
	ASSERT_TRUE(reader.OpenReader(&saved));
	FTextureID tex;
	// backnone starts non-null so that reading the saved null visibly overwrites it.
	FDoorAnimation *back = nullptr, *backnone = &TexMan.AnimatedDoors[0];
	Serialize(reader, "door", tex, nullptr);
	Serialize(reader, "door", back, nullptr);
	Serialize(reader, "none", backnone, nullptr);
	EXPECT_EQ(tex, Door);
	EXPECT_EQ(back, door);
	EXPECT_EQ(backnone, nullptr);
	EXPECT_EQ(reader.ErrorCount, 0);
	// The test frees the compressed payload itself.
	delete[] saved.Payload;
}

} // namespace
