// Dead monsters come back at their spawn points, unless something stands
// there.

#include <string>
#include <vector>

#include "playsim/mapthing_testing.h"
#include "support/sound_harness.h"
#include "video/gi.h"

namespace
{

class NightmareRespawnTest : public MapThingTest
{
protected:
	void SetUp() override
	{
		MapThingTest::SetUp();
		Monster = Shown("Revenant");
		AActor *defaults = Defaults(Monster);
		defaults->flags |= MF_SOLID | MF_SHOOTABLE | MF_COUNTKILL;
		defaults->flags3 |= MF3_ISMONSTER;
		defaults->health = 70;
		SourceFog = Shown("NightmareSourceFog");
		DestFog = Shown("NightmareDestFog");
		defaults->TeleFogSourceType = SourceFog;
		defaults->TeleFogDestType = DestFog;
		EdNum(5000, Monster);
	}

	void TearDown() override
	{
		// The fog is linked into the level, which goes with the fixture.
		for (PClassActor *fog : {SourceFog, DestFog})
			for (AActor *actor : Live(fog))
				actor->Destroy();
		MapThingTest::TearDown();
	}

	// The live actors of the class, in thinker order.
	static std::vector<AActor *> Live(PClassActor *cls)
	{
		std::vector<AActor *> found;
		FThinkerIterator it(cls);
		while (DThinker *thinker = it.Next(true))
		{
			if (!(thinker->ObjFlags & ObjDestroyed))
				found.push_back(static_cast<AActor *>(thinker));
		}
		return found;
	}

	PClassActor *SourceFog = nullptr, *DestFog = nullptr;

	// The monster of the map thing at cell (0, 0), killed where it fell in
	// cell (2, 1).
	AActor *Corpse()
	{
		FMapThing mt = Thing(5000, Grid->CenterX(0), Grid->CenterY(0), 8.);
		mt.angle = 270;
		mt.flags |= MTF_AMBUSH | MTF_DORMANT;
		AActor *mobj = SpawnThing(mt);
		mobj->SetOrigin(Grid->CenterX(2), Grid->CenterY(1), 0, false);
		mobj->flags &= ~(MF_SOLID | MF_SHOOTABLE);
		mobj->flags |= MF_CORPSE;
		mobj->health = -5;
		mobj->Translation = 0x1234;
		mobj->skillrespawncount = 2;
		mobj->Prev.Z = 50;
		return mobj;
	}

	// The live monsters of the class other than the corpse.
	std::vector<AActor *> Risen(AActor *corpse)
	{
		std::vector<AActor *> risen;
		FThinkerIterator it(Monster);
		while (DThinker *thinker = it.Next())
		{
			auto *actor = static_cast<AActor *>(thinker);
			if (actor != corpse && !(actor->ObjFlags & ObjDestroyed))
			{
				risen.push_back(actor);
				Made.push_back(actor);
			}
		}
		return risen;
	}

	PClassActor *Monster = nullptr;
};

TEST_F(NightmareRespawnTest, TheMonsterComesBackAtItsSpawnPoint)
{
	AActor *corpse = Corpse();
	const DVector3 fell = corpse->pos;
	const int monsters = level.total_monsters;
	HeardLog().Clear();
	P_NightmareRespawn(corpse);

	EXPECT_TRUE(corpse->ObjFlags & ObjDestroyed);
	std::vector<AActor *> risen = Risen(corpse);
	ASSERT_EQ(risen.size(), 1u);
	AActor *mo = risen[0];
	EXPECT_EQ(mo->pos, DVector3(Grid->CenterX(0), Grid->CenterY(0), 8.));
	EXPECT_EQ(mo->Prev.Z, mo->pos.Z);
	EXPECT_EQ(mo->SpawnPoint, corpse->SpawnPoint);
	EXPECT_EQ(mo->SpawnAngle, 270);
	EXPECT_EQ(mo->angle.Degrees, 270.);
	// The spawn flags come back without the dormant one.
	EXPECT_EQ(mo->SpawnFlags, corpse->SpawnFlags & ~MTF_DORMANT);
	EXPECT_TRUE(mo->flags & MF_AMBUSH);
	EXPECT_FALSE(mo->flags2 & MF2_DORMANT);
	EXPECT_EQ(mo->health, 70);
	EXPECT_EQ(mo->reactiontime, 18);
	EXPECT_EQ(mo->Translation, 0x1234u);
	EXPECT_EQ(mo->skillrespawncount, 3);
	EXPECT_EQ(level.total_monsters, monsters + 1);

	// Fog where the corpse fell and where the monster rose, each lifted by
	// the game's fog height and aimed at its actor.
	const std::vector<AActor *> left = Live(SourceFog), arrived = Live(DestFog);
	ASSERT_EQ(left.size(), 1u);
	ASSERT_EQ(arrived.size(), 1u);
	EXPECT_EQ(left[0]->pos, fell + DVector3(0, 0, gameinfo.telefogheight));
	EXPECT_EQ(left[0]->target.ForceGet(), corpse);
	EXPECT_EQ(arrived[0]->pos, DVector3(mo->SpawnPoint.XY(), mo->pos.Z + gameinfo.telefogheight));
	EXPECT_EQ(arrived[0]->target.ForceGet(), mo);
}

TEST_F(NightmareRespawnTest, ABlockedSpawnPointKeepsTheCorpse)
{
	AActor *corpse = Corpse();
	// Something solid stands on the spawn point.
	AActor *blocker = Place(Grid->CenterX(0) + 10, Grid->CenterY(0), 20.);
	blocker->flags |= MF_SOLID;
	const int monsters = level.total_monsters;
	HeardLog().Clear();
	P_NightmareRespawn(corpse);

	EXPECT_FALSE(corpse->ObjFlags & ObjDestroyed);
	EXPECT_EQ(corpse->pos, DVector3(Grid->CenterX(2), Grid->CenterY(1), 0.));
	EXPECT_EQ(Risen(corpse).size(), 0u);
	// The try counts; the monster that could not stand there does not.
	EXPECT_EQ(corpse->skillrespawncount, 3);
	EXPECT_EQ(level.total_monsters, monsters);
	EXPECT_EQ(Live(SourceFog).size() + Live(DestFog).size(), 0u);

	// Once the spot is free it comes back, counting both tries.
	blocker->Destroy();
	P_NightmareRespawn(corpse);
	EXPECT_TRUE(corpse->ObjFlags & ObjDestroyed);
	std::vector<AActor *> risen = Risen(corpse);
	ASSERT_EQ(risen.size(), 1u);
	EXPECT_EQ(risen[0]->skillrespawncount, 4);
}

TEST_F(NightmareRespawnTest, TheCorpsesSideComesBackWithIt)
{
	AActor *corpse = Corpse();
	corpse->flags |= MF_FRIENDLY;
	corpse->FriendPlayer = 2;
	corpse->TIDtoHate = 12;
	AActor *victim = Place(Grid->CenterX(2), Grid->CenterY(0));
	corpse->target = victim;
	const int monsters = level.total_monsters;
	P_NightmareRespawn(corpse);
	std::vector<AActor *> risen = Risen(corpse);
	ASSERT_EQ(risen.size(), 1u);
	AActor *mo = risen[0];
	EXPECT_TRUE(mo->flags & MF_FRIENDLY);
	EXPECT_EQ(mo->FriendPlayer, 2);
	EXPECT_EQ(mo->TIDtoHate, 12);
	// The target is not taken over, and a friend is no monster to kill.
	EXPECT_EQ(mo->target, nullptr);
	EXPECT_EQ(mo->health, 70);
	EXPECT_EQ(level.total_monsters, monsters);
}

TEST_F(NightmareRespawnTest, CeilingMonstersHangBelowTheirSpawnHeight)
{
	Defaults(Monster)->flags |= MF_SPAWNCEILING | MF_NOGRAVITY;
	AActor *corpse = Corpse();
	P_NightmareRespawn(corpse);
	std::vector<AActor *> risen = Risen(corpse);
	ASSERT_EQ(risen.size(), 1u);
	EXPECT_EQ(risen[0]->pos.Z, 128. - 32. - 8.);
}

} // namespace
