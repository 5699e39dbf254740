// The screen flash fader: the blend along the fade, its end, cancelling,
// destruction, actors without a player, and its savegame keys.

#include <gtest/gtest.h>

#include <string>

#include "combat/a_flashfader.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "mapspecials/saved_keys_testing.h"
#include "objects/serializer.h"
#include "playsim/tick_testing.h"

namespace
{

// Each test starts from a loaded level with a pawn bound to players[0], a zeroed blend and maptime
// 100, so a fader made right away gets StartTic 100 and any blend value seen afterwards was
// written by a fader.
class FlashFaderTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		LoadLevel();
		Pawn = Spawn(Class("FFPW"), 0, 0);
		Pawn->player = &players[0];
		players[0].BlendR = players[0].BlendG = players[0].BlendB = players[0].BlendA = 0;
		level.maptime = 100;
	}
	void TearDown() override
	{
		// The pawn drops its link to players[0] before the base teardown, so the shared player
		// slot leaves the test untied to it.
		Pawn->player = nullptr;
		TickTest::TearDown();
	}

	// From opaque red to clear blue.
	DFlashFader *Fade(float seconds, AActor *who)
	{
		// The first four values are the start RGBA and the next four the end RGBA, so at fraction
		// f of the fade the blend is (1 - f, 0, f, 1 - f).
		return new DFlashFader(1, 0, 0, 1, 0, 0, 1, 0, seconds, who);
	}
	static std::vector<float> Blend()
	{
		return {players[0].BlendR, players[0].BlendG, players[0].BlendB, players[0].BlendA};
	}
	static bool Alive(DFlashFader *fader) { return !(fader->ObjFlags & ObjDestroyed); }

	AActor *Pawn = nullptr;
};

TEST_F(FlashFaderTest, TheBlendMovesFromStartToEndOverTheTime)
{
	DFlashFader *fader = Fade(1.f, Pawn);
	// One second at 35 tics per second gives 35 tics, and the start is taken from maptime 100.
	EXPECT_EQ(fader->TotalTics, 35);
	EXPECT_EQ(fader->StartTic, 100);
	struct Step
	{
		int maptime;
		float f;
		bool alive;
	} steps[] = {{100, 0.f, true}, {107, 0.2f, true}, {128, 0.8f, true}, {135, 1.f, false}};
	// Fractions come from (maptime - 100) / 35: tic 107 gives 7/35 = 0.2 and 128 gives 28/35 =
	// 0.8. At 135 the fraction reaches 1, the end blend is written and the fader destroys itself
	// in the same tick.
	for (const Step &s : steps)
	{
		level.maptime = s.maptime;
		fader->Tick();
		EXPECT_EQ(Blend(), (std::vector<float>{1 - s.f, 0, s.f, 1 - s.f})) << s.maptime;
		EXPECT_EQ(Alive(fader), s.alive) << s.maptime;
	}
}

TEST_F(FlashFaderTest, ZeroSecondsEndAtOnceAndAnActorWithoutAPlayerIsLeftAlone)
{
	DFlashFader *instant = Fade(0.f, Pawn);
	instant->Tick();
	EXPECT_EQ(Blend(), (std::vector<float>{0, 0, 1, 0}));
	EXPECT_FALSE(Alive(instant));

	// A marker in BlendR shows that faders for an actor without a player, or for no actor, die on
	// their first tick without writing any blend.
	players[0].BlendR = 0.25f;
	AActor *monster = Spawn(Class("FFMN"), 64, 0);
	DFlashFader *ignored = Fade(2.f, monster);
	ignored->Tick();
	EXPECT_FALSE(Alive(ignored));
	DFlashFader *nobody = Fade(2.f, nullptr);
	nobody->Tick();
	EXPECT_FALSE(Alive(nobody));
	EXPECT_EQ(Blend(), (std::vector<float>{0.25f, 0, 1, 0}));
}

TEST_F(FlashFaderTest, CancellingEndsOnTheNextTickInAClearEndColour)
{
	DFlashFader *fader = Fade(2.f, Pawn);
	level.maptime = 120;
	fader->Tick();
	// Cancel at maptime 120 sets TotalTics to the 20 tics already elapsed since StartTic 100. The
	// next tick is therefore at the end and writes the clear end colour.
	fader->Cancel();
	EXPECT_EQ(fader->TotalTics, 20);
	fader->Tick();
	EXPECT_FALSE(Alive(fader));
	EXPECT_EQ(Blend(), (std::vector<float>{0, 0, 1, 0}));
}

TEST_F(FlashFaderTest, DestroyingEarlyLeavesTheEndBlendAndALostPawnEndsTheFade)
{
	// The first tick at the start tic writes the start colour, and destroying the fader early
	// writes the end colour (0.5, 0.5, 0.5, 0.75).
	DFlashFader *fader = new DFlashFader(0, 1, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0.75f, 3.f, Pawn);
	fader->Tick();
	EXPECT_EQ(Blend(), (std::vector<float>{0, 1, 0, 0.5f}));
	fader->Destroy();
	EXPECT_EQ(Blend(), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.75f}));

	AActor *other = Spawn(Class("FFPX"), 32, 0);
	other->player = &players[0];
	DFlashFader *orphan = Fade(3.f, other);
	// The actor loses its player and is destroyed before the first tick. That tick ends the fade,
	// and WhoFor then reports null.
	other->player = nullptr;
	other->Destroy();
	orphan->Tick();
	EXPECT_FALSE(Alive(orphan));
	EXPECT_EQ(orphan->WhoFor(), nullptr);
}

TEST_F(FlashFaderTest, SavesItsKeysAndReadsAtMostEightBlends)
{
	DFlashFader *fader = new DFlashFader(0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.f, 2.f, nullptr);
	fader->StartTic = 42;
	const std::string text = SavedText(fader);
	ExpectKeysInOrder(text, {"totaltics", "starttic", "blends"});
	EXPECT_NE(text.find("[0.125,0.25,0.375,0.5,0.625,0.75,0.875,1"), std::string::npos) << text;
	fader->Destroy();

	struct Case
	{
		const char *what;
		std::string blends; // the stored array, or empty for none
		float first, last;
	} cases[] = {
	    {"all eight", "[0.5,0.0,0.0,0.0,0.0,0.0,0.0,0.25]", 0.5f, 0.25f},
	    {"three: the rest keep theirs", "[0.5,0.0,0.0]", 0.5f, 9.f},
	    {"twelve: eight are read", "[0.5,0.0,0.0,0.0,0.0,0.0,0.0,0.25,7.0,7.0,7.0,7.0]", 0.5f, 0.25f},
	    {"none", "", 9.f, 9.f},
	};
	for (const Case &c : cases)
	{
		std::string stored = "{\"totaltics\":70,\"starttic\":5,\"unknownkey\":[1,2]";
		if (!c.blends.empty())
			stored += ",\"blends\":" + c.blends;
		stored += "}";
		FSerializer reader;
		ASSERT_TRUE(reader.OpenReader(stored.data(), stored.size())) << stored;
		reader.ReadObjects(false);
		auto *restored = new DFlashFader();
		// Every slot is filled with a marker 9 first, so each case shows which of the two rows of
		// four were overwritten. Blends[1][3] is the end alpha, the last of the eight.
		for (int i = 0; i < 8; i++)
			restored->Blends[i / 4][i % 4] = 9.f;
		restored->Serialize(reader);
		reader.Close();
		EXPECT_EQ(restored->TotalTics, 70) << c.what;
		EXPECT_EQ(restored->StartTic, 5) << c.what;
		EXPECT_EQ(restored->Blends[0][0], c.first) << c.what;
		EXPECT_EQ(restored->Blends[1][3], c.last) << c.what;
		restored->Destroy();
	}
}

} // namespace
