// Earthquakes on a generated grid level: starting them on the activator or
// a thing ID, the rumble, the damage and pushes of players in slot order
// with the "Quake" draws, the intensity formulas, the combined shaking a
// viewer gets, and the savegame keys.

#include <cmath>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/a_quake.h"
#include "combat/p_effects.h"
#include "core/m_random.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "mapspecials/saved_keys_testing.h"
#include "objects/serializer.h"
#include "core/standinlog.h"
#include "playsim/tick_testing.h"
#include "support/sound_harness.h"
#include "support/stream_twin.h"
#include "support/world_standins.h"
#include "swrenderer/scene/r_utility.h"

namespace
{

// Gives every quake test a level with real damage and one skill at skill 0; r_TicFracF starts at 0
// so that wave values depend only on whole tics unless a test sets it.
class QuakeTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		UseLevelDamage();
		AllSkills.Push(FSkillInfo());
		SetServerVar(gameskill, 0);
		LoadLevel();
		Rock = Class("QKRK");
		HeardLog().Clear();
		r_TicFracF = 0;
	}
	void TearDown() override
	{
		// Quakes left over from a test are destroyed, and every player slot the tests filled is
		// cleared again.
		for (DEarthquake *quake : Quakes())
			quake->Destroy();
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			playeringame[i] = false;
			players[i].mo = nullptr;
			players[i].cheats = 0;
		}
		TickTest::TearDown();
	}

	// Collects the live quakes in thinker order; tests that index the result, such as Quakes()[2],
	// rely on that order following creation.
	static std::vector<DEarthquake *> Quakes()
	{
		std::vector<DEarthquake *> found;
		FThinkerIterator it(RUNTIME_CLASS(DEarthquake), STAT_EARTHQUAKE);
		while (DThinker *quake = it.Next())
			found.push_back(static_cast<DEarthquake *>(quake));
		return found;
	}
	// A shootable body with 100 health and damage factors of 1, in a slot marked as in game with
	// no cheats.
	AActor *Player(int num, double x, double y, double z = 0)
	{
		AActor *body = PlayerBody(x, y, num, z);
		body->flags |= MF_SHOOTABLE;
		body->health = 100;
		body->DamageFactor = 1;
		body->DamageMultiply = 1;
		playeringame[num] = true;
		players[num].health = 100;
		players[num].cheats = 0;
		return body;
	}
	DEarthquake *Quake(AActor *spot, int flags, int duration, double falloff = 0, int highpoint = 0)
	{
		// Intensity 2 on every axis, damage radius 0 and tremor radius 128; the caller supplies
		// the flags, the duration, the falloff (truncated to an int) and the high point, and
		// everything else is zero.
		return new DEarthquake(spot, 2, 2, 2, duration, 0, 128, FSoundID(), flags, 0, 0, 0, int(falloff), highpoint,
		    0, 0);
	}

	PClassActor *Rock = nullptr;
};

TEST_F(QuakeTest, StartingClampsIntensitiesAndPicksTheSpots)
{
	AActor *self = Spawn(Rock, 0, 0);
	AActor *a = Spawn(Rock, 100, 0);
	AActor *b = Spawn(Rock, -100, 0);
	for (AActor *spot : {a, b})
	{
		spot->tid = 7;
		spot->AddToHash();
	}
	// The first case clamps the intensities 20, 0 and -3 to 9, 0 and 1; with tid 7 a quake starts
	// on each tagged rock but not on the activator, and its 10 on Z becomes 9. Without an
	// activator, or with an unused tid, nothing starts and the call returns false.
	struct Case
	{
		const char *what;
		AActor *activator;
		int tid, ix, iy, iz;
		bool result;
		std::vector<AActor *> spots;
		DVector3 intensity;
	} cases[] = {
	    {"the activator", self, 0, 20, 0, -3, true, {self}, DVector3(9, 0, 1)},
	    {"no activator", nullptr, 0, 5, 5, 5, false, {}, DVector3()},
	    {"a shared thing ID, not the activator", self, 7, 4, 9, 10, true, {a, b}, DVector3(4, 9, 9)},
	    {"an unused thing ID", self, 99, 1, 1, 1, false, {}, DVector3()},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(P_StartQuakeXYZ(c.activator, c.tid, c.ix, c.iy, c.iz, 35, 10, 20, FSoundID(3), 0x20, 1, 2, 3, 40,
		              12, 0.5, 0.25),
		    c.result)
		    << c.what;
		std::vector<AActor *> spots;
		for (DEarthquake *quake : Quakes())
		{
			spots.push_back(quake->Spot);
			EXPECT_EQ(quake->Intensity, c.intensity) << c.what;
			// The duration 35, the falloff 40 and the minicount 12 pass straight from the
			// arguments into the quake.
			EXPECT_EQ(quake->Countdown, 35);
			EXPECT_EQ(quake->MiniCount, 12);
			EXPECT_EQ(quake->Falloff, 40.);
			quake->Destroy();
		}
		// Sorting both lists makes the comparison ignore the order in which the quakes were made.
		std::sort(spots.begin(), spots.end());
		std::vector<AActor *> expected = c.spots;
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(spots, expected) << c.what;
	}
	// The plain start, with intensity 20, duration 70 and tremor radius 300, clamps to 9 on X and
	// Y, leaves Z at 0, and has no flags and no wave speed.
	ASSERT_TRUE(P_StartQuake(self, 0, 20, 70, 0, 300, FSoundID(4)));
	ASSERT_EQ(Quakes().size(), 1u);
	DEarthquake *quake = Quakes()[0];
	EXPECT_EQ(quake->Intensity, DVector3(9, 9, 0));
	EXPECT_EQ(quake->QuakeFlags, 0);
	EXPECT_EQ(quake->WaveSpeed, DVector3(0, 0, 0));
	EXPECT_EQ(quake->TremorRadius, 300.);
}

TEST_F(QuakeTest, ATicRumblesHurtsAndPushesPlayersOnTheGroundInSlotOrder)
{
	AActor *spot = Spawn(Rock, Grid->CenterX(1), Grid->CenterY(0));
	// The players are: hit, 50 east; exempt, cheating; flying, 30 units up; far, about 126 away,
	// beyond the damage radius of 100; and second, about 28 away. Only hit and second, in slots 0
	// and 4, are hurt and pushed.
	AActor *hit = Player(0, spot->pos.X + 50, spot->pos.Y);
	AActor *exempt = Player(1, spot->pos.X - 50, spot->pos.Y);
	players[1].cheats = 1;
	AActor *flying = Player(2, spot->pos.X, spot->pos.Y + 50, 30);
	AActor *far = Player(3, spot->pos.X + 120, spot->pos.Y + 40);
	AActor *second = Player(4, spot->pos.X - 20, spot->pos.Y - 20);
	hit->angle = DAngle(30.);
	second->angle = DAngle(200.);
	FRandom &stream = *FRandom::StaticFindRNG("Quake");
	for (uint32_t seed = 1; seed < 20; seed++)
	{
		for (AActor *body : {hit, exempt, flying, far, second})
		{
			body->Vel = DVector3(0, 0, 0);
			body->health = 100;
			body->player->health = 100;
		}
		new DEarthquake(spot, 4, 6, 0, 1, 100, 500, FSoundID(5), 0, 0, 0, 0, 0, 0, 0, 0);
		// The twin replays the "Quake" stream from the same seed, so the expected damage and
		// angles can be drawn in the same order as the tick draws them.
		FStreamTwin twin(stream, seed);
		HeardLog().Clear();
		Quakes()[0]->Tick();
		for (AActor *body : {hit, second})
		{
			int damage = 0;
			// Each player draws a byte, and one under 50 draws again for damage (byte & 7) + 1;
			// for example 20 then 13 gives 13 & 7 + 1 = 6 and health 94.
			if (twin.Byte() < 50)
				damage = (twin.Byte() & 7) + 1;
			// The next byte is added to the body's angle in degrees, and the push is that angle's
			// cosine times 4 * 0.5 on X and its sine times 6 * 0.5 on Y.
			const DAngle an = body->angle + DAngle(double(twin.Byte()));
			EXPECT_EQ(body->health, 100 - damage) << seed;
			EXPECT_EQ(body->Vel.X, an.Cos() * 4 * 0.5) << seed;
			EXPECT_EQ(body->Vel.Y, an.Sin() * 6 * 0.5) << seed;
		}
		// The live stream's next value matching the twin's next byte shows that the tick drew
		// nothing beyond these bytes.
		EXPECT_EQ(stream(), twin.Byte()) << "no other draw";
		for (AActor *body : {exempt, flying, far})
		{
			EXPECT_EQ(body->health, 100) << seed;
			EXPECT_EQ(body->Vel, DVector3(0, 0, 0)) << seed;
		}
		// A quake of one tic starts its rumble and ends in the same tic.
		EXPECT_TRUE(Quakes().empty());
		// The stop lets go of the spot before the back end hears it, so the
		// start is matched by its sound, channel and levels, and the stop by
		// its spot.
		ASSERT_NE(FSoundHarness::Current, nullptr);
		bool rumbled = false;
		// The rumble is matched on channel 260 at volume 1 and attenuation 1.
		for (const FSoundStart &start : FSoundHarness::Current->Sounds())
			rumbled |= start.Sound == FSoundID(5) && start.Channel == 260 && start.Volume == 1.f &&
			           start.Attenuation == 1.f;
		EXPECT_TRUE(rumbled) << seed;
		const std::vector<std::string> heard = StandInCalls();
		EXPECT_TRUE(std::find(heard.begin(), heard.end(), ExpectCall("S_StopSound", spot, 4)) !=
		            heard.end())
		    << seed;
		// Forgetting the heard sounds keeps each seed's rumble check from seeing the one before
		// it.
		FSoundHarness::Current->ForgetSounds();
	}
}

TEST_F(QuakeTest, RadiiOfNothingAndOfEverything)
{
	AActor *spot = Spawn(Rock, Grid->CenterX(1), Grid->CenterY(0));
	AActor *near = Player(0, spot->pos.X + 10, spot->pos.Y);
	struct Case
	{
		int damrad, tremrad;
		bool pushed, shaken;
	} cases[] = {{0, 0, false, false}, {0, 2000000000, false, true}, {2000000000, 0, true, false},
	    {-50, -50, false, false}};
	for (const Case &c : cases)
	{
		near->Vel = DVector3(0, 0, 0);
		DEarthquake *quake = new DEarthquake(spot, 5, 5, 5, 10, c.damrad, c.tremrad, FSoundID(), 0, 0, 0, 0, 0, 0, 0, 0);
		FQuakeJiggers j;
		EXPECT_EQ(DEarthquake::StaticGetQuakeIntensities(near, j), c.shaken ? 1 : 0) << c.damrad << " " << c.tremrad;
		quake->Tick();
		EXPECT_EQ(near->Vel != DVector3(0, 0, 0), c.pushed) << c.damrad << " " << c.tremrad;
		quake->Destroy();
	}
}

TEST_F(QuakeTest, AQuakeWithoutASpotOrDurationEnds)
{
	// A quake whose spot is destroyed ends on its next tick, and so does one whose duration is 0
	// or negative.
	AActor *spot = Spawn(Rock, 0, 0);
	DEarthquake *orphan = Quake(spot, 0, 50);
	spot->Destroy();
	orphan->Tick();
	EXPECT_TRUE(orphan->ObjFlags & ObjDestroyed);
	for (int duration : {0, -5})
	{
		AActor *rock = Spawn(Rock, 0, 0);
		DEarthquake *brief = Quake(rock, 0, duration);
		brief->Tick();
		EXPECT_TRUE(brief->ObjFlags & ObjDestroyed) << duration;
	}
}

TEST_F(QuakeTest, IntensityScalesByFlagsPeakAndTime)
{
	AActor *spot = Spawn(Rock, 0, 0);
	// The scale applies to I = 2 * 3 = 6. For example, "scale down" at countdown 25 of 100 gives
	// 0.25, "scale up" gives 0.75, "rise before the peak" with minicount 15 of highpoint 20 gives
	// 5 / 20 = 0.25, and "fall after the peak" at countdown 40 of the 80 tics left after it gives
	// 0.5.
	struct Case
	{
		const char *what;
		int flags, duration, countdown, highpoint, minicount;
		bool fake;
		double scale; // of I = 2 x intensity
	} cases[] = {
	    {"no scaling", 0, 100, 30, 0, 0, false, 1},
	    {"rise and fall half way", 0x06, 100, 50, 0, 0, false, 0.5},
	    {"full intensity half way", 0x16, 100, 50, 0, 0, false, 1},
	    {"full intensity, fake", 0x16, 100, 50, 0, 0, true, 0.5},
	    {"rise and fall inverted a quarter in", 0x0E, 100, 75, 0, 0, false, 0.75},
	    {"scale down", 0x02, 100, 25, 0, 0, false, 0.25},
	    {"scale up", 0x04, 100, 25, 0, 0, false, 0.75},
	    {"scale up to a peak, half way there", 0x04, 100, 90, 20, 10, false, 0.5},
	    {"scale down after a peak", 0x02, 100, 10, 20, 0, false, 0.5},
	    {"rise before the peak", 0x06, 100, 95, 20, 15, false, 0.25},
	    {"fall after the peak", 0x06, 100, 40, 20, 0, false, 0.5},
	    {"no duration: unscaled", 0x06, 0, 0, 0, 0, false, 1},
	    {"no duration, scale down", 0x02, 0, 0, 0, 0, false, 1},
	    {"no duration, scale up", 0x04, 0, 0, 0, 0, false, 1},
	};
	for (const Case &c : cases)
	{
		DEarthquake *quake = Quake(spot, c.flags, c.duration, 0, c.highpoint);
		quake->Countdown = c.countdown;
		quake->MiniCount = c.minicount;
		EXPECT_EQ(quake->GetModIntensity(3., c.fake), 6. * c.scale) << c.what;
		// The call with the default fake argument must stay finite, including every zero-duration
		// case.
		EXPECT_TRUE(std::isfinite(quake->GetModIntensity(3.))) << c.what;
		quake->Destroy();
	}
	// With tremor radius 128 and falloff 64, distances up to 64 get 1; 96 gets 1 - 32 / 64 = 0.5;
	// 120 gets 1 - 56 / 64. A falloff of 0 gives 1 everywhere.
	DEarthquake *quake = Quake(spot, 0, 100, 64);
	EXPECT_EQ(quake->GetFalloff(32), 1.);
	EXPECT_EQ(quake->GetFalloff(96), 0.5);
	EXPECT_EQ(quake->GetFalloff(120), 1. - 56. / 64.);
	quake->Falloff = 0;
	EXPECT_EQ(quake->GetFalloff(96), 1.);
	quake->Countdown = 10;
	r_TicFracF = 0.5;
	// Countdown 10 less the tic fraction 0.5 gives 9.5 tics, and at wave speed 2 the sine is taken
	// of 2 * pi * 9.5 * 2 / 35 radians.
	EXPECT_EQ(quake->GetModWave(2.), DAngle::FromRadians(2 * M_PI * 9.5 * 2. / 35).Sin());
	quake->Destroy();
}

TEST_F(QuakeTest, ViewersTakeTheLargerShakeAndTheSumOfWaves)
{
	AActor *viewer = Player(0, 0, 0);
	AActor *near = Spawn(Rock, 10, 0);
	AActor *other = Spawn(Rock, -10, 0);
	new DEarthquake(near, 1, 4, 2, 100, 0, 128, FSoundID(), 0, 0, 0, 0, 0, 0, 1, 0);
	new DEarthquake(other, 3, 2, 0, 100, 0, 128, FSoundID(), 0, 0, 0, 0, 0, 0, 2, 0);
	new DEarthquake(near, 1, 1, 1, 100, 0, 128, FSoundID(), QF_WAVE, 1, 2, 3, 0, 0, 1, 1);
	new DEarthquake(other, 2, 2, 2, 100, 0, 128, FSoundID(), QF_WAVE | QF_RELATIVE, 1, 1, 1, 0, 0, 0, 0);
	new DEarthquake(Spawn(Rock, 500, 0), 9, 9, 9, 100, 0, 128, FSoundID(), 0, 0, 0, 0, 0, 0, 0, 0);
	FQuakeJiggers j;
	// The rock at 500 lies outside its 128 tremor radius, so four quakes count. Doubling the plain
	// quakes' largest intensities gives X max(1, 3) * 2 = 6, Y max(4, 2) * 2 = 8 and Z max(2, 0) *
	// 2 = 4.
	EXPECT_EQ(DEarthquake::StaticGetQuakeIntensities(viewer, j), 4);
	EXPECT_EQ(j.ShakeIntensity, DVector3(6, 8, 4));
	EXPECT_EQ(j.RelativeShakeIntensity, DVector3(0, 0, 0));
	EXPECT_EQ(j.RollShake, 4.);
	const DEarthquake *wave = Quakes()[2];
	EXPECT_EQ(j.WaveOffset.X, 2 * 2 * wave->GetModWave(1));
	EXPECT_EQ(j.WaveOffset.Z, 2 * 2 * wave->GetModWave(3));
	EXPECT_EQ(j.RelativeWaveOffset.Y, 2 * 4 * wave->GetModWave(1));
	// The last wave quake's roll: the relative one has none.
	EXPECT_EQ(j.RollWaveOffset, 0.);
	// Exempt players are not shaken.
	players[0].cheats = 1;
	FQuakeJiggers none;
	EXPECT_EQ(DEarthquake::StaticGetQuakeIntensities(viewer, none), 0);
	EXPECT_EQ(none.ShakeIntensity, DVector3(0, 0, 0));
}

TEST_F(QuakeTest, SavesItsKeysInOrderAndReadsAtMostThreeAxes)
{
	// Every field is given a distinct nonzero value, so each saved key is written.
	DEarthquake *quake =
	    new DEarthquake(nullptr, 1, 2, 3, 40, 50, 60, FSoundID(8), 0x21, 0.5, 1.5, 2.5, 16, 10, 0.75, 1.25);
	const std::string text = SavedText(quake);
	ExpectKeysInOrder(text, {"intensity", "countdown", "tremorradius", "damageradius", "quakesfx", "quakeflags",
	                            "countdownstart", "wavespeed", "falloff", "highpoint", "minicount", "rollintensity",
	                            "rollwave"});
	quake->Destroy();

	// Intensity holds two values, wavespeed five, "odd" is an unknown key, and the other keys are
	// missing.
	const std::string stored = "{\"intensity\":[4.0,5.0],\"countdown\":7,\"tremorradius\":64.0,"
	                           "\"wavespeed\":[1.0,2.0,3.0,4.0,5.0],\"odd\":\"key\",\"rollwave\":2.0}";
	FSerializer reader;
	ASSERT_TRUE(reader.OpenReader(stored.data(), stored.size()));
	reader.ReadObjects(false);
	auto *restored = new DEarthquake();
	// Z is preset to 9 to show that a short array leaves the axes it lacks untouched.
	restored->Intensity = DVector3(0, 0, 9);
	restored->Serialize(reader);
	reader.Close();
	EXPECT_EQ(restored->Intensity, DVector3(4, 5, 9));
	EXPECT_EQ(restored->WaveSpeed, DVector3(1, 2, 3));
	EXPECT_EQ(restored->Countdown, 7);
	EXPECT_EQ(restored->TremorRadius, 64.);
	EXPECT_EQ(restored->RollWave, 2.);
	restored->Destroy();
}

} // namespace
