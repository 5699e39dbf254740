// Lightning on a generated grid level with sky sectors and the three
// lightning specials: the flash and its draws, dimming and restoring, the
// forced modes, when level loading starts it, and its savegame keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/a_lightning.h"
#include "core/m_random.h"
#include "gameflow/g_level.h"
#include "mapspecials/saved_keys_testing.h"
#include "objects/serializer.h"
#include "core/standinlog.h"
#include "playsim/tick_testing.h"
#include "sound/s_sound.h"
#include "support/sound_harness.h"
#include "support/stream_twin.h"
#include "textures/r_sky.h"
#include "video/gi.h"

namespace
{

// The fixture builds six cells in two rows of three. Cells 0 and 1 keep the sky ceiling, cell 0
// being brighter than any flash. Cells 2, 3 and 4 carry specials 199, 198 and 197, and cell 5 is a
// plain sector.
class LightningTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		LoadLevel();
		SavedSky = skyflatnum;
		// Cells count as sky by matching skyflatnum, so it is pointed at cell 0's ceiling texture
		// here and restored in TearDown.
		skyflatnum = Cell(0)->GetTexture(sector_t::ceiling);
		struct Setup
		{
			bool sky;
			int special, light;
		} cells[6] = {{true, 0, 255}, {true, 0, 100}, {false, 199, 100}, {false, 198, 100}, {false, 197, 50},
		    {false, 0, 100}};
		for (int i = 0; i < 6; i++)
		{
			if (!cells[i].sky)
				Cell(i)->SetTexture(sector_t::ceiling, FTextureID());
			Cell(i)->special = int16_t(cells[i].special);
			Cell(i)->lightlevel = int16_t(cells[i].light);
		}
		level.flags = 0;
		// The log is cleared so that the last entry checked later comes from this test.
		HeardLog().Clear();
	}
	void TearDown() override
	{
		skyflatnum = SavedSky;
		level.flags = 0;
		gameinfo.gametype = SavedGame;
		TickTest::TearDown();
	}

	sector_t *Cell(int i) const { return Grid->Cell(i % 3, i / 3); }
	static std::vector<int> Lights()
	{
		std::vector<int> lights;
		for (const sector_t &sector : level.sectors)
			lights.push_back(sector.lightlevel);
		return lights;
	}
	static std::vector<DLightningThinker *> Thinkers()
	{
		std::vector<DLightningThinker *> found;
		FThinkerIterator it(RUNTIME_CLASS(DLightningThinker), STAT_LIGHTNING);
		while (DThinker *thinker = it.Next())
			found.push_back(static_cast<DLightningThinker *>(thinker));
		return found;
	}
	static bool Alive(DThinker *thinker) { return !(thinker->ObjFlags & ObjDestroyed); }

	FRandom &Stream() { return *FRandom::StaticFindRNG("Lightning"); }

	FTextureID SavedSky;
	// The game type is captured when the fixture is built, because one test changes it per case.
	int SavedGame = gameinfo.gametype;
};

TEST_F(LightningTest, AFlashLightsSkyAndSpecialSectorsAndFadesBack)
{
	// The twin replays the same bytes as the "Lightning" stream, so expected values are computed
	// from the same draws. For example, a byte of 3 in the constructor gives (3 + 5) * 35 = 280
	// tics of delay.
	FStreamTwin twin(Stream(), 8);
	auto *lightning = new DLightningThinker();
	EXPECT_EQ(lightning->NextFlashDelay, ((twin.Byte() & 15) + 5) * 35);
	EXPECT_EQ(lightning->FlashTimeLeft, 0);
	EXPECT_EQ(lightning->SavedLightLevels.Size(), 6u);
	for (int16_t saved : lightning->SavedLightLevels)
		EXPECT_EQ(saved, 0x7FFF);

	// Mode 0 makes the next tick flash at once, as the NextFlashDelay of 0 checked elsewhere
	// shows.
	lightning->ForceLightning(0);
	FSoundHarness sound;
	sound.Playable({"world/thunder"});
	level.maptime = 0;
	lightning->Tick();
	// The draws mirror the flash in order: the duration is 8 to 15 tics and the flash level 200 to
	// 231. For the next delay, a byte under 50 gives 16 to 31 tics. Otherwise a second byte with
	// bit 128 set gives 5 to 20 seconds, and without it 2 to 9 seconds.
	const int time = (twin.Byte() & 7) + 8;
	const int flash = (twin.Byte() & 31) + 200;
	int next;
	if (twin.Byte() < 50)
		next = (twin.Byte() & 15) + 16;
	else if (twin.Byte() & 128)
		next = ((twin.Byte() & 15) + 5) * 35;
	else
		next = ((twin.Byte() & 7) + 2) * 35;
	// The real stream's next byte matching the twin's proves the flash consumed exactly these
	// draws.
	EXPECT_EQ(Stream()(), twin.Byte()) << "no other draw";
	EXPECT_EQ(lightning->FlashTimeLeft, time);
	EXPECT_EQ(lightning->NextFlashDelay, next);
	// Brighter than the flash: kept and not restored; 199 at most +32, 198
	// at most +64; the plain sector is left alone.
	EXPECT_EQ(Lights(), (std::vector<int>{255, flash, 132, 164, flash, 100}));
	// Only sectors that were actually raised keep a saved level; the others stay at the 0x7FFF
	// marker.
	EXPECT_EQ(lightning->SavedLightLevels[0], 0x7FFF);
	EXPECT_EQ(lightning->SavedLightLevels[2], 100);
	EXPECT_EQ(lightning->SavedLightLevels[5], 0x7FFF);
	EXPECT_TRUE(level.flags & LEVEL_LIGHTNINGFLASH);
	EXPECT_EQ(sound.Sounds(), std::vector<FSoundStart>{ExpectSound(0, FSoundID("world/thunder"), 1., 0.)});
	EXPECT_TRUE(HeardLog().Size() > 0 &&
	            HeardLog().Last() == StandInCall("FBehavior::StaticStartTypedScripts", 12, nullptr, false, 0,
	                                           false));

	// Each following tic dims by 4: the flashed sectors drop to flash - 4, while 199 goes from 132
	// to 128 and 198 from 164 to 160.
	lightning->Tick();
	EXPECT_EQ(Lights(), (std::vector<int>{255, flash - 4, 128, 160, flash - 4, 100}));
	// Tics 2 through time - 1 leave exactly one tic of flash.
	for (int tic = 2; tic < time; tic++)
		lightning->Tick();
	EXPECT_EQ(lightning->FlashTimeLeft, 1);
	// 199 dims no lower than saved + 4.
	EXPECT_EQ(Lights()[2], 104);
	// The last flash tic writes every saved level back, clears the level flag and resets the saved
	// slots to the marker.
	lightning->Tick();
	EXPECT_EQ(Lights(), (std::vector<int>{255, 100, 100, 100, 50, 100}));
	EXPECT_FALSE(level.flags & LEVEL_LIGHTNINGFLASH);
	for (int16_t saved : lightning->SavedLightLevels)
		EXPECT_EQ(saved, 0x7FFF);
	// Then it waits.
	lightning->Tick();
	EXPECT_EQ(lightning->NextFlashDelay, next - 1);
	EXPECT_TRUE(Alive(lightning));
	lightning->Destroy();
}

// Mode 2 leaves the delay untouched and destroys the thinker on its next tick without a flash.
TEST_F(LightningTest, ForcedModesStopWithOrWithoutAnotherFlash)
{
	auto *quiet = new DLightningThinker();
	const int delay = quiet->NextFlashDelay;
	quiet->ForceLightning(2);
	EXPECT_EQ(quiet->NextFlashDelay, delay);
	quiet->Tick();
	EXPECT_FALSE(Alive(quiet));
	EXPECT_EQ(Lights(), (std::vector<int>{255, 100, 100, 100, 50, 100}));

	auto *last = new DLightningThinker();
	// Mode 1 still flashes once, then the thinker ends when it would start waiting.
	last->ForceLightning(1);
	last->Tick();
	EXPECT_GT(last->FlashTimeLeft, 0);
	while (last->FlashTimeLeft > 0)
		last->Tick();
	EXPECT_TRUE(Alive(last));
	last->Tick();
	EXPECT_FALSE(Alive(last)) << "ends at the first waiting tic";
}

// Forcing creates a thinker only when none exists in STAT_LIGHTNING and otherwise reuses that one.
TEST_F(LightningTest, ForcingFindsOrMakesTheOneThinker)
{
	EXPECT_TRUE(Thinkers().empty());
	P_ForceLightning(0);
	ASSERT_EQ(Thinkers().size(), 1u);
	EXPECT_EQ(Thinkers()[0]->NextFlashDelay, 0);
	P_ForceLightning(2);
	ASSERT_EQ(Thinkers().size(), 1u);
	EXPECT_TRUE(Thinkers()[0]->Stopped);
	Thinkers()[0]->Destroy();
}

TEST_F(LightningTest, LevelLoadingStartsItUnlessAnOldStyleMapHasNothingToLight)
{
	struct Case
	{
		const char *what;
		int game;
		uint32_t flags2;
		bool sky, special199;
		bool made;
	} cases[] = {
	    {"any game, sky", GAME_Yelk, 0, true, false, true},
	    {"any game without sky", GAME_Yelk, LEVEL2_OLDMAPDEFINITION, false, false, true},
	    {"old style, sky", GAME_Orsek, LEVEL2_OLDMAPDEFINITION, true, false, true},
	    {"old style, a 199 sector", GAME_Orsek, LEVEL2_OLDMAPDEFINITION, false, true, true},
	    {"old style, nothing", GAME_Orsek, LEVEL2_OLDMAPDEFINITION, false, false, false},
	    {"new style, nothing", GAME_Orsek, 0, false, false, true},
	};
	for (const Case &c : cases)
	{
		for (int i = 0; i < 6; i++)
		{
			Cell(i)->special = 0;
			Cell(i)->SetTexture(sector_t::ceiling, c.sky && i == 1 ? skyflatnum : FTextureID());
		}
		if (c.special199)
			Cell(4)->special = 199;
		gameinfo.gametype = c.game;
		level.flags2 = c.flags2;
		level.flags = LEVEL_STARTLIGHTNING;
		// Calling twice shows that a second start does not add another thinker. The start flag
		// stays set exactly when a thinker is made, so it is cleared only for an old-style map
		// with no sky and no 199 sector.
		P_StartLightning();
		P_StartLightning();
		EXPECT_EQ(Thinkers().size(), c.made ? 1u : 0u) << c.what;
		EXPECT_EQ((level.flags & LEVEL_STARTLIGHTNING) != 0, c.made) << c.what;
		for (DLightningThinker *thinker : Thinkers())
			thinker->Destroy();
	}
}

TEST_F(LightningTest, WithoutSkyOrSpecialsAFlashLightsNothingButThunders)
{
	for (int i = 0; i < 6; i++)
	{
		Cell(i)->special = 0;
		Cell(i)->SetTexture(sector_t::ceiling, FTextureID());
	}
	const std::vector<int> before = Lights();
	auto *lightning = new DLightningThinker();
	lightning->ForceLightning(0);
	FSoundHarness sound;
	sound.Playable({"world/thunder"});
	lightning->Tick();
	// With nothing to light, the levels stay unchanged, yet the thunder still plays once and the
	// flash timer still runs.
	EXPECT_EQ(Lights(), before);
	EXPECT_EQ(sound.CountSounds(), 1u);
	EXPECT_GT(lightning->FlashTimeLeft, 0);
	lightning->Destroy();
}

TEST_F(LightningTest, SavesItsKeysAndFitsTheLevelsToTheSectors)
{
	auto *lightning = new DLightningThinker();
	lightning->Stopped = true;
	lightning->NextFlashDelay = 77;
	lightning->FlashTimeLeft = 3;
	lightning->SavedLightLevels[2] = 100;
	const std::string text = SavedText(lightning);
	ExpectKeysInOrder(text, {"stopped", "next", "count", "levels"});
	// One slot is stored per sector, with 32767 for every sector not raised.
	EXPECT_NE(text.find("[32767,32767,100,32767,32767,32767]"), std::string::npos) << text;
	lightning->Destroy();

	struct Case
	{
		const char *what;
		std::string levels; // empty: the key is left out
		std::vector<int> read;
	} cases[] = {
	    {"as many as sectors", "[1,2,3,4,5,6]", {1, 2, 3, 4, 5, 6}},
	    {"short", "[1,2]", {1, 2, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF}},
	    {"empty", "[]", {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF}},
	    {"long", "[1,2,3,4,5,6,7,8,9]", {1, 2, 3, 4, 5, 6}},
	    {"missing", "", {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF}},
	};
	for (const Case &c : cases)
	{
		// The unknown key must be skipped. A short levels array is padded with the marker, and a
		// long one is cut to the six sectors.
		std::string stored = "{\"stopped\":true,\"next\":12,\"count\":4,\"surprise\":{\"a\":1}";
		if (!c.levels.empty())
			stored += ",\"levels\":" + c.levels;
		stored += "}";
		FSerializer reader;
		ASSERT_TRUE(reader.OpenReader(stored.data(), stored.size())) << stored;
		reader.ReadObjects(false);
		auto *restored = new DLightningThinker();
		restored->Serialize(reader);
		reader.Close();
		EXPECT_TRUE(restored->Stopped) << c.what;
		EXPECT_EQ(restored->NextFlashDelay, 12) << c.what;
		EXPECT_EQ(restored->FlashTimeLeft, 4) << c.what;
		std::vector<int> read(restored->SavedLightLevels.begin(), restored->SavedLightLevels.end());
		EXPECT_EQ(read, c.read) << c.what;
		// A flash in progress on a short save dims and restores in range.
		for (int tic = 0; tic < 4; tic++)
			restored->Tick();
		EXPECT_EQ(restored->FlashTimeLeft, 0) << c.what;
		restored->Destroy();
		// Lights are reset to 100 because the finished flash may have written the read levels into
		// the sectors before the next case.
		for (int i = 0; i < 6; i++)
			Cell(i)->lightlevel = 100;
	}
}

} // namespace
