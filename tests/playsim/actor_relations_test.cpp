// Teams, friends and enemies, attack permission, species, friendliness
// copies and the visibility tests.

#include <gtest/gtest.h>

#include <memory>

#include "support/grid_level.h"
#include "support/standins_restorer.h"
#include "support/world_standins.h"
#include "maploader/r_defs.h"
#include "playsim/actor_helpers_testing.h"

namespace
{

using ActorRelationsTest = ActorHelperTest;

TEST_F(ActorRelationsTest, TeamComesFromPlayerDesignationOrFriendPlayer)
{
	AActor *body = MakePlayer(0, 3);
	EXPECT_EQ(body->GetTeam(), 3);

	AActor *mo = Friendly(0);
	EXPECT_EQ(mo->GetTeam(), 255);
	mo->FriendPlayer = 1;
	EXPECT_EQ(mo->GetTeam(), 3);
	mo->DesignatedTeam = 5;
	EXPECT_EQ(mo->GetTeam(), 5);

	// A player without the key has no team.
	EXPECT_EQ(MakePlayer(1)->GetTeam(), 255);
}

TEST_F(ActorRelationsTest, TeammatesByModeAndTeam)
{
	struct Case
	{
		bool dm, tp;
		int team0, team1;
		bool expected;
	} cases[] = {
	    {false, false, 1, 2, true},    // cooperative players always
	    {true, false, 1, 1, false},    // no teams, no teammates
	    {true, true, 1, 1, true},
	    {true, true, 1, 2, false},
	    {true, true, 255, 255, false}, // both without team
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.dm << c.tp << " " << c.team0 << " " << c.team1);
		SetMode(c.dm, c.tp, true);
		AActor *a = MakePlayer(0, c.team0), *b = MakePlayer(1, c.team1);
		EXPECT_EQ(a->IsTeammate(b), c.expected);
		EXPECT_FALSE(a->IsTeammate(nullptr));
	}
}

TEST_F(ActorRelationsTest, FriendsAndEnemiesOfMonsters)
{
	MakePlayer(0, 1);
	MakePlayer(1, 2);
	MakePlayer(2, 1);
	struct Case
	{
		bool dm, tp;
		int fp1, fp2;
		bool friendly1, friendly2;
		bool isfriend, hostile;
	} cases[] = {
	    {false, false, 1, 2, true, true, true, false},   // cooperative
	    {false, false, 1, 0, true, false, false, true},  // one friendly
	    {false, false, 0, 0, false, false, false, false}, // neither
	    {true, false, 1, 2, true, true, false, true},    // deathmatch, two owners
	    {true, false, 1, 1, true, true, true, false},    // deathmatch, one owner
	    {true, false, 1, 0, true, true, true, false},    // no owner
	    {true, true, 1, 3, true, true, true, false},     // teamplay, owners share a team
	    {true, true, 1, 2, true, true, false, true},     // teamplay, two teams
	    {true, true, 1, 0, true, true, false, true},     // teamplay, one without owner
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.dm << c.tp << " " << c.fp1 << " " << c.fp2);
		SetMode(c.dm, c.tp, true);
		AActor *a = Friendly(c.fp1, c.friendly1), *b = Friendly(c.fp2, c.friendly2);
		EXPECT_EQ(a->IsFriend(b), c.isfriend);
		EXPECT_EQ(a->IsHostile(b), c.hostile);
		EXPECT_EQ(b->IsHostile(a), c.hostile);
	}
}

// Attacks need sight, which the level answers: two rooms 256 wide side by
// side, x -128 to 128 and 128 to 384, with a wall between them; the victim
// stands 100 east of the origin in the west room.
struct AttackFixture : ActorRelationsTest
{
	void SetUp() override
	{
		ActorRelationsTest::SetUp();
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 1;
		desc.cellsize = 256;
		desc.originx = -128;
		desc.originy = -128;
		desc.walledColumns = true;
		Grid = std::make_unique<GridLevel>(desc);
		// Sight passes between the cells of a room.
		Grid->MarkTwoSided();
		Victim = Make();
		Victim->flags3 |= MF3_ISMONSTER;
		Victim->flags |= MF_SHOOTABLE;
		Victim->flags &= ~MF_FRIENDLY;
		Stand(Victim, 100, 0);
	}
	void TearDown() override
	{
		// Whatever stands in the level leaves before it.
		for (sector_t &sector : level.sectors)
		{
			while (sector.thinglist != nullptr)
				sector.thinglist->Destroy();
		}
		Grid.reset();
		ActorRelationsTest::TearDown();
	}

	// Links the actor at the point with a drawn body, so that sight finds
	// it (an actor made bare has no render style and counts as invisible).
	template<class T>
	static T *Stand(T *actor, double x, double y)
	{
		actor->radius = 20;
		actor->Height = 56;
		actor->RenderStyle = FRenderStyle(STYLE_Normal);
		actor->Alpha = 1;
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->SetOrigin(x, y, 0., false);
		return actor;
	}

	FStandInsRestorer RestoreStandIns;
	std::unique_ptr<GridLevel> Grid;
	AActor *Victim = nullptr;
};

TEST_F(AttackFixture, OwnersOfSummonedSeekersAndFriends)
{
	AActor *owner = Stand(MakePlayer(0), -60, 0);
	AActor *summoned = Stand(Friendly(0), 0, 60);
	summoned->flags5 |= MF5_SUMMONEDMONSTER;
	summoned->tracer = owner;
	EXPECT_TRUE(summoned->IsOkayToAttack(Victim));
	EXPECT_FALSE(summoned->IsOkayToAttack(owner)); // the owner itself

	AActor *seeker = Stand(Make(), 0, -60);
	seeker->flags2 |= MF2_SEEKERMISSILE;
	EXPECT_FALSE(seeker->IsOkayToAttack(Victim)); // no shooter
	seeker->target = owner;
	EXPECT_TRUE(seeker->IsOkayToAttack(Victim));

	// Neither player, summoned nor seeker.
	EXPECT_FALSE(Friendly(1)->IsOkayToAttack(Victim));

	// A destroyed owner leaves the summoned monster with nobody to attack.
	AActor *gone = Make();
	summoned->tracer = gone;
	gone->Destroy();
	EXPECT_FALSE(summoned->IsOkayToAttack(Victim));
}

TEST_F(AttackFixture, ExclusionsAndSight)
{
	AActor *owner = Stand(MakePlayer(0), -60, 0);
	EXPECT_TRUE(owner->IsOkayToAttack(Victim));

	Victim->flags2 |= MF2_DORMANT;
	EXPECT_FALSE(owner->IsOkayToAttack(Victim));
	Victim->flags2 &= ~MF2_DORMANT;

	// The owner's own summoned monster.
	Victim->flags5 |= MF5_SUMMONEDMONSTER;
	Victim->tracer = owner;
	EXPECT_FALSE(owner->IsOkayToAttack(Victim));
	Victim->flags5 &= ~MF5_SUMMONEDMONSTER;

	// Another player in cooperative play.
	SetMode(false, false, true);
	EXPECT_FALSE(owner->IsOkayToAttack(MakePlayer(1)));
	SetMode(true, false, true);
	AActor *rival = Stand(MakePlayer(1), 0, 60);
	rival->flags |= MF_SHOOTABLE;
	EXPECT_TRUE(owner->IsOkayToAttack(rival));

	// From the other room, behind the wall.
	owner->SetOrigin(250, 0, 0, false);
	EXPECT_FALSE(owner->IsOkayToAttack(Victim));
}

TEST_F(AttackFixture, ScreenSeekersHomeOnlyNearTheShootersFacing)
{
	AActor *owner = Stand(MakePlayer(0), 0, 0);
	AActor *seeker = Stand(Make(), 0, -60);
	seeker->flags2 |= MF2_SEEKERMISSILE;
	seeker->flags3 |= MF3_SCREENSEEKER;
	seeker->target = owner;
	struct Case
	{
		double facing;
		bool expected;
	} cases[] = {{20, true}, {-20, true}, {22, false}, {-22, false}, {340, true}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.facing);
		owner->angle = DAngle(c.facing);
		EXPECT_EQ(seeker->IsOkayToAttack(Victim), c.expected);
	}
}

TEST_F(ActorRelationsTest, SpeciesIsTheTopmostMonsterAncestor)
{
	PClassActor *a = TestClass("RelTestMonsterA", RUNTIME_CLASS(AActor));
	Defaults(a)->flags3 |= MF3_ISMONSTER;
	PClassActor *b = TestClass("RelTestMonsterB", a);
	Defaults(b)->flags3 |= MF3_ISMONSTER;
	PClassActor *c = TestClass("RelTestMonsterC", b);
	Defaults(c)->flags3 |= MF3_ISMONSTER;
	PClassActor *thing = TestClass("RelTestThing", c);
	Defaults(thing)->flags3 &= ~MF3_ISMONSTER;

	AActor *mo = Make(c);
	EXPECT_EQ(mo->GetSpecies(), FName("RelTestMonsterA"));
	EXPECT_EQ(mo->Species, FName("RelTestMonsterA")); // cached
	EXPECT_EQ(Make(thing)->GetSpecies(), FName("RelTestThing"));
	AActor *set = Make(c);
	set->Species = FName("Chosen");
	EXPECT_EQ(set->GetSpecies(), FName("Chosen"));
}

TEST_F(ActorRelationsTest, CopyFriendlinessMovesTheKillCountAndTheTarget)
{
	level.total_monsters = 5;
	AActor *mo = Make();
	mo->flags |= MF_COUNTKILL;
	mo->health = 3;
	mo->StartHealth = 40;
	AActor *other = Friendly(2);
	other->flags3 |= MF3_HUNTPLAYERS;
	other->flags4 |= MF4_BOSSSPAWNED;
	other->TIDtoHate = 7;
	other->DesignatedTeam = 4;
	AActor *enemy = Make();
	enemy->health = 10;
	other->target = enemy;

	mo->CopyFriendliness(other, true, true);
	EXPECT_EQ(level.total_monsters, 4); // now friendly: no longer counted
	EXPECT_TRUE(mo->flags & MF_FRIENDLY);
	EXPECT_TRUE(mo->flags3 & MF3_HUNTPLAYERS);
	EXPECT_TRUE(mo->flags4 & MF4_BOSSSPAWNED);
	EXPECT_EQ(mo->TIDtoHate, 7);
	EXPECT_EQ(mo->FriendPlayer, 2);
	EXPECT_EQ(mo->DesignatedTeam, 4);
	EXPECT_EQ(mo->target, enemy);
	EXPECT_EQ(mo->LastHeard, enemy);
	EXPECT_EQ(mo->health, 40);

	// Back to hostile: counted again; a NEVERTARGET target is not taken.
	AActor *hostile = Make();
	hostile->flags &= ~MF_FRIENDLY;
	enemy->flags7 |= MF7_NEVERTARGET;
	hostile->target = enemy;
	mo->target = nullptr;
	mo->health = 2;
	mo->CopyFriendliness(hostile, true, false);
	EXPECT_EQ(level.total_monsters, 5);
	EXPECT_EQ(mo->target, nullptr);
	EXPECT_EQ(mo->health, 2);
	level.total_monsters = 0;
}

TEST_F(ActorRelationsTest, LocalViewIsTheCameraOrTheBodyBehindAPropCamera)
{
	AActor *body = MakePlayer(0);
	AActor *prop = Make();
	prop->health = 1;
	players[0].camera = body;
	EXPECT_TRUE(body->CheckLocalView(0));
	EXPECT_FALSE(body->CheckLocalView(1));

	players[0].camera = prop;
	EXPECT_TRUE(prop->CheckLocalView(0));
	EXPECT_TRUE(body->CheckLocalView(0));
	prop->flags3 |= MF3_ISMONSTER;
	EXPECT_FALSE(body->CheckLocalView(0));
	prop->flags3 &= ~MF3_ISMONSTER;
	prop->health = 0;
	EXPECT_FALSE(body->CheckLocalView(0));
}

TEST_F(ActorRelationsTest, VisibilityToTeamsAndPlayerClasses)
{
	consoleplayer = 0;
	AActor *mo = Make(TestClass("RelTestShownToClass", RUNTIME_CLASS(AActor)));
	EXPECT_TRUE(mo->IsVisibleToPlayer()); // no camera

	AActor *body = MakePlayer(0, 2);
	players[0].camera = body;
	mo->VisibleToTeam = 2; // team 1
	EXPECT_TRUE(mo->IsVisibleToPlayer()); // teams only count under teamplay
	SetMode(true, true, true);
	EXPECT_FALSE(mo->IsVisibleToPlayer());
	mo->VisibleToTeam = 3;
	EXPECT_TRUE(mo->IsVisibleToPlayer());

	auto *cls = static_cast<PClassActor *>(mo->GetClass());
	PClassActor *other = TestClass("RelTestOtherPawn", RUNTIME_CLASS(APlayerPawn));
	cls->VisibleToPlayerClass.Push(other);
	EXPECT_FALSE(mo->IsVisibleToPlayer());
	cls->VisibleToPlayerClass.Push(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)));
	EXPECT_TRUE(mo->IsVisibleToPlayer());
	cls->VisibleToPlayerClass.Clear();
}

TEST_F(ActorRelationsTest, VisibleAnglesAreSortedAndInclusive)
{
	consoleplayer = 0;
	AActor *camera = Make();
	players[0].camera = camera;
	AActor *mo = Make();
	EXPECT_TRUE(mo->IsInsideVisibleAngles()); // without MASKROTATION
	mo->renderflags |= RF_MASKROTATION;
	mo->VisibleStartAngle = DAngle(90);
	mo->VisibleEndAngle = DAngle(-90);
	mo->VisibleStartPitch = DAngle(-90);
	mo->VisibleEndPitch = DAngle(90);
	mo->angle = DAngle(0);

	camera->pos = DVector3(100, 0, 0); // in front
	EXPECT_TRUE(mo->IsInsideVisibleAngles());
	camera->pos = DVector3(-100, 10, 0); // behind
	EXPECT_FALSE(mo->IsInsideVisibleAngles());
	camera->pos = DVector3(0, 100, 0); // exactly at the limit
	EXPECT_TRUE(mo->IsInsideVisibleAngles());

	// Relative to the actor's facing unless absolute.
	camera->pos = DVector3(100, 0, 0);
	mo->angle = DAngle(180);
	EXPECT_FALSE(mo->IsInsideVisibleAngles());
	mo->renderflags |= RF_ABSMASKANGLE;
	EXPECT_TRUE(mo->IsInsideVisibleAngles());

	// Pitch limits from 0 to 30: a view from above passes, from below not.
	mo->VisibleStartPitch = DAngle(30);
	mo->VisibleEndPitch = DAngle(0);
	camera->pos = DVector3(100, 0, 50);
	EXPECT_TRUE(mo->IsInsideVisibleAngles());
	camera->pos = DVector3(100, 0, -50);
	EXPECT_FALSE(mo->IsInsideVisibleAngles());
}

TEST_F(ActorRelationsTest, SeekingRefusesHiddenTargetsOnlyWhenAsked)
{
	AActor *seeker = Make(), *prey = Make();
	prey->RenderStyle = LegacyRenderStyles[STYLE_Translucent];
	prey->Alpha = 0;
	EXPECT_TRUE(seeker->CanSeek(prey));
	seeker->flags2 |= MF2_DONTSEEKINVISIBLE;
	EXPECT_FALSE(seeker->CanSeek(prey));
	prey->Alpha = 0.5;
	EXPECT_TRUE(seeker->CanSeek(prey));
	prey->flags |= MF_SHADOW;
	EXPECT_FALSE(seeker->CanSeek(prey));
	prey->flags &= ~MF_SHADOW;
	prey->renderflags |= RF_INVISIBLE;
	EXPECT_FALSE(seeker->CanSeek(prey));
	prey->renderflags &= ~RF_INVISIBLE;
	prey->flags5 |= MF5_CANTSEEK;
	seeker->flags2 &= ~MF2_DONTSEEKINVISIBLE;
	EXPECT_FALSE(seeker->CanSeek(prey));
}

} // namespace
