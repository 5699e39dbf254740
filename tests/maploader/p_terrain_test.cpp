// TERRAIN lumps: the built-in terrain, the lookups, the grammar with its
// game sections and messages, and the values each key stores.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "actors/info.h"
#include "maploader/p_terrain.h"
#include "maploader_testing.h"
#include "objects/objects_testing.h"
#include "playsim/actor.h"
#include "sound/s_sound.h"
#include "video/gi.h"

namespace
{

class TerrainTest : public MapLoaderTest
{
protected:
	// The game type is forced to Yelk so that the game sections inside the lumps resolve against a
	// known game. The previous value is saved here and restored in TearDown.
	void SetUp() override
	{
		MapLoaderTest::SetUp();
		EnsureClassesRegistered();
		SavedGame = gameinfo.gametype;
		gameinfo.gametype = GAME_Yelk;
	}

	// The sound table is cleared and rehashed so that sound names added by one test cannot be
	// resolved in another. The terrain tables, splash tables and default terrain are also reset,
	// because P_InitTerrainTypes fills these globals.
	void TearDown() override
	{
		gameinfo.gametype = SavedGame;
		S_sfx.Clear();
		S_HashSounds();
		Splashes.Clear();
		Terrains.Clear();
		DefaultTerrainType = 0;
		MapLoaderTest::TearDown();
	}

	// Each text is one TERRAIN lump, in load order; returns what reading
	// them printed.
	std::string Read(const std::vector<std::string> &lumps)
	{
		// A lump directory must not be empty.
		WadBuilder wad;
		wad.Lump("NOTHING", Bytes());
		for (const std::string &text : lumps)
			wad.Lump("TERRAIN", TextBytes(text));
		Load({wad.Build()});
		// The capture covers only P_InitTerrainTypes, so the returned text holds nothing but the
		// messages from reading the lumps.
		PrintCapture capture;
		P_InitTerrainTypes();
		return capture.Text();
	}

	std::string ReadError(const std::string &text)
	{
		// Reads one lump and returns what ErrorOf reports for it; the tests expect an empty string
		// when the lump reads without error.
		return ErrorOf([&] { Read({text}); });
	}

	// When the name is missing, this records a test failure and returns Solid at index 0, so the
	// caller never indexes the table with -1.
	static const FTerrainDef &TerrainNamed(const char *name)
	{
		int index = P_FindTerrain(name);
		EXPECT_GE(index, 0) << name;
		return Terrains[index < 0 ? 0 : index];
	}

	static const FSplashDef &SplashNamed(const char *name)
	{
		// Splashes are matched by FName, so the comparison uses the same case rules as the rest of
		// the name lookups.
		for (const FSplashDef &splash : Splashes)
		{
			if (splash.Name == FName(name))
				return splash;
		}
		ADD_FAILURE() << "no splash " << name;
		return Splashes[0];
	}

	// Holds the game type from before SetUp so TearDown can restore it.
	int SavedGame = 0;
};

TEST_F(TerrainTest, WithoutLumpsOnlySolidExistsAndEveryTextureUsesTheDefault)
{
	// With no lumps, only the built-in Solid terrain exists: it has no splash (-1), no damage, no
	// foot clip, and it is not liquid.
	EXPECT_EQ(Read({}), "");
	ASSERT_EQ(Terrains.Size(), 1u);
	const FTerrainDef &solid = Terrains[0];
	EXPECT_EQ(solid.TerrainName, FName("Solid"));
	EXPECT_EQ(solid.Splash, -1);
	EXPECT_EQ(solid.DamageAmount, 0);
	EXPECT_EQ(solid.FootClip, 0);
	EXPECT_FALSE(solid.IsLiquid);
	EXPECT_EQ(Splashes.Size(), 0u);

	// The table has one entry per texture plus one extra. An entry of 0xFFFF means the texture is
	// unassigned.
	ASSERT_EQ(TerrainTypes.Size(), unsigned(TexMan.NumTextures()) + 1);
	for (unsigned i = 0; i < TerrainTypes.Size(); i++)
		EXPECT_EQ(TerrainTypes.Entry(i), 0xFFFF) << i;
}

TEST_F(TerrainTest, UnassignedAndUnknownTexturesGiveTheDefaultTerrain)
{
	Read({"terrain Mud {}\nterrain Ice {}\nfloor FLOOR Ice\ndefaultterrain Mud\n"});
	const FTextureID floor = Texture("FLOOR");
	const FTextureID ceiling = Texture("CEILING");
	// Mud is read first and gets index 1, after Solid; Ice gets index 2. FLOOR is assigned Ice,
	// while CEILING has no assignment and so gets the default, Mud.
	EXPECT_EQ(TerrainTypes[floor], 2);
	EXPECT_EQ(TerrainTypes[ceiling], 1);
	// An index equal to the table size, or a negative index, also gives the default terrain, not
	// an out-of-range entry.
	EXPECT_EQ(TerrainTypes[int(TerrainTypes.Size())], 1);
	EXPECT_EQ(TerrainTypes[-1], 1);

	// A texture made after start-up lies past the table.
	TexMan.AddTexture(new FTestTexture("LATEFLAT", TEXUSE_Flat));
	EXPECT_EQ(TerrainTypes[Texture("LATEFLAT")], 1);
}

TEST_F(TerrainTest, TerrainsAreFoundByNameAndNamedByIndex)
{
	Read({"terrain Mud {}\n"});
	EXPECT_EQ(P_FindTerrain("Solid"), 0);
	// Lookup ignores case. The name Null is never found, and P_GetTerrainName returns Null for any
	// index outside the table.
	EXPECT_EQ(P_FindTerrain("mud"), 1);
	EXPECT_EQ(P_FindTerrain("Null"), -1);
	EXPECT_EQ(P_FindTerrain("Quicksand"), -1);
	EXPECT_EQ(P_GetTerrainName(1), FName("Mud"));
	EXPECT_EQ(P_GetTerrainName(-1), FName("Null"));
	EXPECT_EQ(P_GetTerrainName(2), FName("Null"));
}

TEST_F(TerrainTest, GrammarErrorsStopReading)
{
	struct Case
	{
		const char *text;
		const char *error;
	};
	const Case cases[] = {
		{"puddle Mud {}", "Unknown keyword 'puddle'"},
		{"terrain Mud { depth 3 }", "Unknown keyword 'depth'"},
		{"splash Drip { wetness 1 }", "Unknown keyword 'wetness'"},
		{"terrain Mud liquid", "Expected {"},
		{"splash Drip modify smallclip", "Expected {"},
		{"ifcalvur terrain Mud { } }", "Too many left braces ('}')"},
	};
	for (const Case &c : cases)
	{
		std::string error = ReadError(c.text);
		// Each bad lump must produce both a "Script error" and the specific message for its case.
		EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
		EXPECT_NE(error.find("Script error"), std::string::npos) << c.text;
	}
}

TEST_F(TerrainTest, GameSectionsOfOtherGamesAreSkippedWithTheirBraces)
{
	struct Case
	{
		int game;
		const char *section;
		bool read;
	};
	const Case cases[] = {
		{GAME_Yelk, "ifyelk", true},
		{GAME_Yelk, "ifvaltrin", false},
		{GAME_Orsek, "iforsek", true},
		{GAME_Orsek, "ifcalvur", false},
		{GAME_Calvur, "ifcalvur", true},
		{GAME_Quon, "ifyelk", true},
		{GAME_Quon, "ifvaltrin", false},
	};
	for (const Case &c : cases)
	{
		gameinfo.gametype = c.game;
		// The After terrain follows the endif, so it must be read in every case; this shows that
		// the skip ends at the endif.
		std::string text = std::string(c.section) + "\nterrain Inner { footclip 2 }\nendif\nterrain After {}\n";
		// Skipping another game's section prints nothing and raises no error.
		EXPECT_EQ(ErrorOf([&] { Read({text}); }), "") << c.section;
		EXPECT_EQ(P_FindTerrain("Inner") >= 0, c.read) << c.section << " in game " << c.game;
		EXPECT_GE(P_FindTerrain("After"), 0) << c.section;
		// The lumps are removed before the next case, otherwise every Read would also load the
		// lumps of the earlier cases.
		Wads.DeleteAll();
	}
}

TEST_F(TerrainTest, ASkipEndsOnlyAtAnEndifOutsideBraces)
{
	// Skipped, the endif inside the block belongs to the block.
	EXPECT_EQ(Read({"ifvaltrin\nterrain Inner { endif liquid }\nterrain Second {}\nendif\nterrain After {}\n"}), "");
	// Second lies after the endif that belongs inside the block, so it is skipped as well; the
	// skip ends only at the later endif.
	EXPECT_EQ(P_FindTerrain("Inner"), -1);
	EXPECT_EQ(P_FindTerrain("Second"), -1);
	EXPECT_GE(P_FindTerrain("After"), 0);
	Wads.DeleteAll();

	// Read, the same section has an unknown key in its block.
	std::string error = ReadError("ifyelk\nterrain Inner { endif liquid }\nendif\n");
	EXPECT_NE(error.find("Unknown keyword 'endif'"), std::string::npos) << error;
}

TEST_F(TerrainTest, DefaultTerrainNamesATerrainOrFallsBackToSolid)
{
	EXPECT_EQ(Read({"terrain Mud {}\ndefaultterrain Mud\n"}), "");
	EXPECT_EQ(DefaultTerrainType, 1);
	Wads.DeleteAll();
	// An unknown name prints a message and leaves the default at Solid, index 0.
	EXPECT_EQ(Read({"defaultterrain Quicksand\n"}), "Unknown terrain Quicksand\n");
	EXPECT_EQ(DefaultTerrainType, 0);
}

TEST_F(TerrainTest, ModifyKeepsTheOtherValuesAndPlainBlocksStartAgain)
{
	// Slot 1 is named drip/small, so the smallsound key resolves to FSoundID(1). S_HashSounds
	// makes that name findable.
	S_sfx.Resize(2);
	S_sfx[1].Name = "drip/small";
	S_HashSounds();
	Read({"splash Drip { smallsound drip/small smallclip 3 chunkxvelshift 2 }\n"
	      "splash Drip modify { smallclip 5 }\n"
	      "terrain Mud { footclip 3 damageamount 2 }\n"
	      "terrain Mud { liquid }\n"});
	ASSERT_EQ(Splashes.Size(), 1u);
	const FSplashDef &drip = Splashes[0];
	EXPECT_EQ(drip.SmallSound, FSoundID(1));
	// The modify block changes only smallclip, from 3 to 5; the sound and the chunkxvelshift of 2
	// from the first block are kept.
	EXPECT_EQ(drip.SmallClip, 5);
	EXPECT_EQ(drip.ChunkXVelShift, 2);

	ASSERT_EQ(Terrains.Size(), 2u);
	const FTerrainDef &mud = Terrains[1];
	EXPECT_EQ(mud.TerrainName, FName("Mud"));
	// The second plain Mud block reuses index 1 (the table still holds only two terrains) but
	// clears foot clip and damage back to 0.
	EXPECT_EQ(mud.FootClip, 0);
	EXPECT_EQ(mud.DamageAmount, 0);
	EXPECT_TRUE(mud.IsLiquid);

	Wads.DeleteAll();
	Read({"splash Drip { smallsound drip/small smallclip 3 chunkxvelshift 2 }\n"
	      "splash Drip { chunkbasezvel 4 }\n"});
	const FSplashDef &reset = Splashes[0];
	// A plain block starts again from the defaults: no sound, smallclip 12 and chunkxvelshift 8.
	// Only chunkbasezvel takes the new value.
	EXPECT_EQ(reset.SmallSound, FSoundID());
	EXPECT_EQ(reset.SmallClip, 12);
	EXPECT_EQ(reset.ChunkXVelShift, 8);
	EXPECT_EQ(reset.ChunkBaseZVel, 4);
}

TEST_F(TerrainTest, EveryNullTerrainIsANewOne)
{
	Read({"terrain Null { footclip 1 }\nterrain Null { footclip 2 }\n"});
	// Each Null block adds its own terrain at a new index, and no lookup ever finds one.
	ASSERT_EQ(Terrains.Size(), 3u);
	EXPECT_EQ(Terrains[1].FootClip, 1);
	EXPECT_EQ(Terrains[2].FootClip, 2);
	EXPECT_EQ(P_FindTerrain("Null"), -1);
}

TEST_F(TerrainTest, FloorAssignments)
{
	struct Case
	{
		std::vector<std::string> lumps;
		int terrain; // of FLOOR; -1: unassigned
		const char *printed;
	};
	const std::string terrains = "terrain Mud {}\nterrain Ice {}\n";
	const Case cases[] = {
		{{terrains + "floor FLOOR Mud\n"}, 1, ""},
		{{terrains + "floor FLOOR Mud\nfloor FLOOR Ice\n"}, 2, ""},
		{{terrains + "floor FLOOR Mud\n", "floor FLOOR Ice\n"}, 2, ""},
		{{terrains + "floor FLOOR Quicksand\n"}, 0, "Unknown terrain Quicksand\n"},
		{{terrains + "floor NOSUCHFL Mud\n"}, -1, "Unknown flat NOSUCHFL\n"},
		{{terrains + "floor optional NOSUCHFL Mud\nfloor optional FLOOR Ice\n"}, 2, ""},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Read(c.lumps), c.printed) << c.lumps[0];
		const uint16_t entry = TerrainTypes.Entry(unsigned(Texture("FLOOR").GetIndex()));
		EXPECT_EQ(entry, c.terrain < 0 ? 0xFFFF : c.terrain) << c.lumps[0];
		Wads.DeleteAll();
	}
}

TEST_F(TerrainTest, AssignmentsPastTheTableGrowIt)
{
	FTerrainTypeArray types;
	types.Reset(2);
	types.Set(5, 3);
	// Setting entry 5 in a table of two grows it to six entries; entries 2 to 4 are filled with
	// the unassigned marker, just as 0 and 1 were.
	ASSERT_EQ(types.Size(), 6u);
	for (unsigned i : {0u, 1u, 2u, 3u, 4u})
		EXPECT_EQ(types.Entry(i), 0xFFFF) << i;
	EXPECT_EQ(types[5], 3);
}

TEST_F(TerrainTest, SplashClassesMustBeActors)
{
	std::string printed = Read({"splash Drip { smallclass Actor baseclass Object chunkclass NoSuchActor }\n"
	                            "splash Plop { smallclass None baseclass Actor }\n"});
	// Actor is accepted. Object prints "is not an Actor", and an unknown class prints "Unknown
	// actor"; both leave the slot null. None gives null with no message.
	EXPECT_EQ(printed, "Object is not an Actor (in splash Drip)\nUnknown actor NoSuchActor in splash Drip\n");
	const FSplashDef &drip = SplashNamed("Drip");
	EXPECT_EQ(drip.SmallClass, RUNTIME_CLASS(AActor));
	EXPECT_EQ(drip.BaseClass, nullptr);
	EXPECT_EQ(drip.ChunkClass, nullptr);
	const FSplashDef &plop = SplashNamed("Plop");
	EXPECT_EQ(plop.SmallClass, nullptr);
	EXPECT_EQ(plop.BaseClass, RUNTIME_CLASS(AActor));
}

TEST_F(TerrainTest, ATerrainNamesOnlySplashesDefinedBeforeIt)
{
	std::string printed = Read({"splash Early {}\n"
	                            "terrain Mud { splash Late }\n"
	                            "terrain Ice { splash Early }\n"
	                            "splash Late {}\n"});
	// A splash name is resolved when the terrain is read. Late is defined only after Mud, so Mud
	// keeps -1 and a message is printed, while Ice gets Early at index 0.
	EXPECT_EQ(printed, "Splash Late is not defined yet (in terrain Mud)\n");
	EXPECT_EQ(TerrainNamed("Mud").Splash, -1);
	EXPECT_EQ(TerrainNamed("Ice").Splash, 0);
	EXPECT_EQ(Splashes.Size(), 2u);
}

TEST_F(TerrainTest, KeysStoreTheirValues)
{
	S_sfx.Resize(3);
	S_sfx[1].Name = "step/left";
	S_sfx[2].Name = "step/right";
	S_HashSounds();
	Read({"splash Drip { sound step/right chunkzvelshift 300 noalert chunkbasezvel 1.5 }\n"
	      "terrain Lava { damagetype Lava damageamount 20 damagetimemask 31 stepvolume 0.25\n"
	      "  walkingsteptime 0.5 runningsteptime 1 leftstepsounds step/left rightstepsounds step/right\n"
	      "  allowprotection }\n"
	      "terrain Ice { damagetype Frost }\n"});
	const FSplashDef &drip = SplashNamed("Drip");
	EXPECT_EQ(drip.Sound, FSoundID(2));
	// chunkzvelshift keeps only the low 8 bits: 300 & 0xFF is 44.
	EXPECT_EQ(drip.ChunkZVelShift, 300 & 0xFF);
	EXPECT_TRUE(drip.NoAlert);
	EXPECT_EQ(drip.ChunkBaseZVel, 1.5);

	const FTerrainDef &lava = TerrainNamed("Lava");
	// damagetype Lava is stored as the name Fire, while any other name, such as Frost, is stored
	// as given.
	EXPECT_EQ(lava.DamageMOD, FName("Fire"));
	EXPECT_EQ(lava.DamageAmount, 20);
	EXPECT_EQ(lava.DamageTimeMask, 31);
	EXPECT_EQ(lava.StepVolume, 0.25f);
	// Step times are given in seconds and converted at 35 tics per second, with truncation: 0.5
	// gives 17.5, stored as 17, and 1 gives 35.
	EXPECT_EQ(lava.WalkStepTics, 17);
	EXPECT_EQ(lava.RunStepTics, 35);
	EXPECT_EQ(lava.LeftStepSound, FSoundID(1));
	EXPECT_EQ(lava.RightStepSound, FSoundID(2));
	EXPECT_TRUE(lava.AllowProtection);
	EXPECT_FALSE(lava.IsLiquid);
	EXPECT_EQ(TerrainNamed("Ice").DamageMOD, FName("Frost"));
}

TEST_F(TerrainTest, StepTimesTruncateTowardZeroAndOverflowAsTheProcessorDoes)
{
	Read({"terrain Slow { walkingsteptime 1e12 runningsteptime -0.02 }\n"});
	// 1e12 seconds times 35 is beyond the int range, and the test expects INT32_MIN; -0.02 times
	// 35 is -0.7, which truncates toward zero to 0.
	EXPECT_EQ(TerrainNamed("Slow").WalkStepTics, INT32_MIN);
	EXPECT_EQ(TerrainNamed("Slow").RunStepTics, 0);
}

TEST_F(TerrainTest, FrictionGivesFrictionAndMoveFactor)
{
	struct Case
	{
		const char *value;
		double friction;
		double movefactor; // times 65536
	};
	const Case cases[] = {
		{"1.0", 59392.75 / 65536, (65682 - 59392.75) * 1024 / 4352 + 568},
		{"0.5", 56320.875 / 65536, 32},
		{"0.7", (0.7 * 100 * 7864 / 128 + 53249) / 65536, (0.7 * 100 * 7864 / 128 + 53249 - 56116) * 10 / 128},
		{"-9", 0, 32},
		{"2", 1, 146. * 1024 / 4352 + 568},
	};
	for (const Case &c : cases)
	{
		Read({std::string("terrain Slick { friction ") + c.value + " }\n"});
		const FTerrainDef &slick = TerrainNamed("Slick");
		EXPECT_DOUBLE_EQ(slick.Friction, c.friction) << c.value;
		EXPECT_DOUBLE_EQ(slick.MoveFactor * 65536, c.movefactor) << c.value;
		Wads.DeleteAll();
	}
	// The two edges the formulas meet at.
	Read({"terrain Slick { friction 1.0 }\n"});
	// This is 59392.75 / 65536. The moveFactor is (65682 - 59392.75) * 1024 / 4352 + 568, which is
	// about 2047.8235.
	EXPECT_NEAR(TerrainNamed("Slick").Friction, 0.906261, 1e-6);
	EXPECT_NEAR(TerrainNamed("Slick").MoveFactor * 65536, 2047.8235, 1e-4);
	Wads.DeleteAll();
	Read({"terrain Slick { friction 0.5 }\n"});
	// This is 56320.875 / 65536.
	EXPECT_NEAR(TerrainNamed("Slick").Friction, 0.859388, 1e-6);
}

TEST_F(TerrainTest, ReadingAgainStartsFromTheBuiltInTable)
{
	Read({"splash Drip {}\nterrain Mud {}\ndefaultterrain Mud\nfloor FLOOR Mud\n"});
	Wads.DeleteAll();
	Read({});
	// Reading again drops the previous terrains, splashes, default terrain and floor assignments;
	// only the built-in Solid is left.
	EXPECT_EQ(Terrains.Size(), 1u);
	EXPECT_EQ(Splashes.Size(), 0u);
	EXPECT_EQ(DefaultTerrainType, 0);
	EXPECT_EQ(TerrainTypes.Entry(unsigned(Texture("FLOOR").GetIndex())), 0xFFFF);
}

} // namespace
