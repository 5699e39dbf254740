// The action library's named random streams.

#include <gtest/gtest.h>

#include "actors/actions/actionrandom.h"

namespace
{

// The name lookup must return the very object of each stream. Reseeding and then drawing through
// the lookup reproduces the first draw, so scripts and native code share one sequence.
TEST(ActionRandomTest, EachStreamIsTheOneItsNameFinds)
{
	struct Case
	{
		const char *Name;
		FRandom *Stream;
	} cases[] = {
	    {"CustomActorfire", &pr_camissile}, {"CustomBullet", &pr_cabullet}, {"CustomJump", &pr_cajump},
	    {"CustomWpBullet", &pr_cwbullet}, {"CustomWpJump", &pr_cwjump}, {"CustomWpPunch", &pr_cwpunch},
	    {"ThrowGrenade", &pr_grenade}, {"CustomRailgun", &pr_crailgun}, {"SpawnDebris", &pr_spawndebris},
	    {"SpawnItemEx", &pr_spawnitemex}, {"Burst", &pr_burst}, {"MonsterRefire", &pr_monsterrefire},
	    {"A_Teleport", &pr_teleport}, {"BFGSelfDamage", &pr_bfgselfdamage}, {"SeekerMissile", &pr_seekermissile},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(FRandom::StaticFindRNG(c.Name), c.Stream) << c.Name;
		// A script's draw on the name advances the same generator.
		c.Stream->Init(77);
		const uint32_t first = c.Stream->GenRand32();
		c.Stream->Init(77);
		EXPECT_EQ(FRandom::StaticFindRNG(c.Name)->GenRand32(), first) << c.Name;
	}
}

TEST(ActionRandomTest, ByteDrawsAndSignedDifferences)
{
	// Reseeding with 5 replays the three raw draws. The byte draw is the low 8 bits of the first.
	// Random2 takes the second's low byte minus the third's, which ranges from -255 to 255.
	pr_cabullet.Init(5);
	const uint32_t a = pr_cabullet.GenRand32();
	const uint32_t b = pr_cabullet.GenRand32();
	const uint32_t c = pr_cabullet.GenRand32();
	pr_cabullet.Init(5);
	EXPECT_EQ(pr_cabullet(), int(a & 255));
	EXPECT_EQ(pr_cabullet.Random2(), int(b & 255) - int(c & 255));
}

} // namespace
