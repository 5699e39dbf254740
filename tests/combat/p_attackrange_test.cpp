// Melee reach, the short band beyond it, the missile decision with its two
// generators, and the friend in the line of fire, on generated grid levels
// where the level answers sight.

#include <gtest/gtest.h>

#include "combat/p_enemy.h"
#include "core/m_random.h"
#include "gameflow/g_skill.h"
#include "playsim/move_testing.h"
#include "support/default_skill.h"
#include "support/sound_harness.h"
#include "support/world_standins.h"

namespace
{

// Draws a named generator made since the counter was made.
class FRangeDrawCounter
{
public:
	// Draws takes the difference between the generator's current index and the one saved here,
	// modulo SFMT::N32, so a refill that sends the index back to the start still counts forward: a
	// start of N32 - 4 and a current index of 3 give 7 draws. More than N32 draws between the two
	// readings would wrap and read as fewer.
	explicit FRangeDrawCounter(const char *name) : Rng(FRandom::StaticFindRNG(name)) { Start = Rng->GetIndex(); }
	int Draws() const { return (Rng->GetIndex() - Start + SFMT::N32) % SFMT::N32; }

private:
	FRandom *Rng;
	int Start;
};

// The byte the generator's next draw gives.
int NextRangeByte(const char *name)
{
	// This is a peek: it reads the state word at the current index without advancing it, so the
	// code under test still draws that same byte next.
	FRandom *rng = FRandom::StaticFindRNG(name);
	// An index at N32 means the state is used up and the word to read does not exist yet, so one
	// value is drawn to refill it. That draw is spent, which is why each counter below is made
	// only after its peek.
	if (rng->GetIndex() >= SFMT::N32)
		(*rng)();
	return int(rng->GetStateWord(rng->GetIndex()) & 255);
}

// A melee state only needs to be there.
FState RangeTestMeleeState;

// Each table-driven test calls Reload between cases, so sector flags, actor flags and extra
// monsters from one case never reach the next.
class AttackRangeTest : public MoveTest
{
protected:
	// Five by five open cells of 128, or three walled columns.
	void LoadRangeLevel(bool walled)
	{
		GridLevelDesc desc;
		// Three columns puts column 2 on the right edge of a walled level, and five puts column 2
		// in the middle of an open one.
		desc.columns = walled ? 3 : 5;
		desc.rows = 5;
		desc.walledColumns = walled;
		Load(desc);
		Grid->MarkTwoSided();
	}

	// A monster of radius 20 and height 56 with a melee reach of 44.
	AActor *Monster(double x, double y, double z = 0.)
	{
		AActor *actor = Walker(x, y, z);
		actor->flags3 |= MF3_ISMONSTER;
		actor->flags |= MF_SHOOTABLE;
		// With the target's radius of 20, this reach puts the melee border at dx 64 in the tables
		// below: 63.9 is inside and 64 is not.
		actor->meleerange = 44;
		// Seen: a bare actor has no style, which counts as invisible.
		actor->RenderStyle = FRenderStyle(STYLE_Normal);
		actor->Alpha = 1;
		return actor;
	}

	// The attacker in the middle of the centre cell (next to the wall on
	// the right in a walled level) and its target dx to the east.
	void Pair(double dx, bool walled, double targetz = 0.)
	{
		LoadRangeLevel(walled);
		// In a walled level the attacker stands 30 left of column 2's left edge, so a target at dx
		// 50 lies 20 beyond that wall.
		const double x = walled ? Left(2) - 30 : Grid->CenterX(2);
		Self = Monster(x, Grid->CenterY(2));
		Target = Monster(x + dx, Grid->CenterY(2), targetz);
		Self->target = Target;
	}

	// Tearing down and setting up again gives each table case a fresh level and fresh actors
	// inside the single test.
	void Reload()
	{
		TearDown();
		SetUp();
	}

	AActor *Self = nullptr;
	AActor *Target = nullptr;
	FDefaultSkillScope Skill;
};

TEST_F(AttackRangeTest, MeleeReachIsStrictAndAGoalNeedsNoOtherTest)
{
	// sights is how many P_CheckSight calls the check is expected to make, which shows which paths
	// decide without asking sight at all.
	struct Case
	{
		const char *name;
		double dx;
		double selfz = 0, targetz = 0;
		bool walled = false;
		uint32_t flags5 = 0;
		bool isgoal = false, friends = false, noattack = false, notarget = false, itself = false;
		double meleerange = 44;
		bool inreach;
		int sights;
	};
	// The heights trace against Height 56: a target at z 56 still touches the top and counts,
	// while 57 is above it. A goal counts without any sight test, even through a wall or when both
	// are friendly, whereas a plain target behind a wall costs one failed sight test.
	const Case cases[] = {
	    {.name = "just inside", .dx = 63.9, .inreach = true, .sights = 1},
	    {.name = "exactly at reach", .dx = 64, .inreach = false, .sights = 0},
	    {.name = "target above the top", .dx = 30, .targetz = 57, .inreach = false, .sights = 0},
	    {.name = "target on the top", .dx = 30, .targetz = 56, .inreach = true, .sights = 1},
	    {.name = "attacker above the top", .dx = 30, .selfz = 57, .inreach = false, .sights = 0},
	    {.name = "no vertical reach", .dx = 30, .targetz = 300, .flags5 = MF5_NOVERTICALMELEERANGE,
	        .inreach = true, .sights = 1},
	    {.name = "goal above and friendly", .dx = 30, .targetz = 300, .isgoal = true, .friends = true,
	        .inreach = true, .sights = 0},
	    {.name = "goal behind a wall", .dx = 50, .walled = true, .isgoal = true, .inreach = true, .sights = 0},
	    {.name = "friend", .dx = 30, .friends = true, .inreach = false, .sights = 0},
	    {.name = "behind a wall", .dx = 50, .walled = true, .inreach = false, .sights = 1},
	    {.name = "no-attack sector", .dx = 30, .noattack = true, .inreach = false, .sights = 0},
	    {.name = "no target", .dx = 30, .notarget = true, .inreach = false, .sights = 0},
	    {.name = "itself", .dx = 30, .itself = true, .inreach = false, .sights = 0},
	    {.name = "huge melee range", .dx = 200, .meleerange = 1e300, .inreach = true, .sights = 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		Pair(c.dx, c.walled, c.targetz);
		// A zero selfz leaves the attacker where Pair put it, so only the one case that raises it
		// moves it.
		if (c.selfz != 0)
			Self->SetOrigin(Self->pos.X, Self->pos.Y, c.selfz, false);
		Self->flags5 |= c.flags5;
		Self->meleerange = c.meleerange;
		if (c.isgoal)
			Self->goal = Target;
		if (c.friends)
		{
			Self->flags |= MF_FRIENDLY;
			Target->flags |= MF_FRIENDLY;
		}
		if (c.noattack)
			Self->Sector->Flags |= SECF_NOATTACK;
		if (c.notarget)
			Self->target = nullptr;
		if (c.itself)
			Self->target = Self;
		// The call log is cleared right before the check, so CountCalls sees only the sight tests
		// made by this one call.
		HeardLog().Clear();
		EXPECT_EQ(Self->CheckMeleeRange(), c.inreach);
		EXPECT_EQ(CountCalls("P_CheckSight"), c.sights);
		Reload();
	}
}

TEST_F(AttackRangeTest, TheShortBandLiesBetweenMeleeReachAnd128)
{
	struct Case
	{
		const char *name;
		double dx;
		double targetz = 0;
		uint32_t flags5 = 0;
		bool friends = false;
		bool inband;
	};
	// The band starts where melee reach ends (64) and stops short of 128. Unlike melee reach, its
	// height test applies even with MF5_NOVERTICALMELEERANGE set.
	const Case cases[] = {
	    {"inside melee reach", 63.9, 0, 0, false, false},
	    {"at melee reach", 64, 0, 0, false, true},
	    {"just short of 128", 127.9, 0, 0, false, true},
	    {"at 128", 128, 0, 0, false, false},
	    {"above, height always tested", 100, 57, MF5_NOVERTICALMELEERANGE, false, false},
	    {"friend", 100, 0, 0, true, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		Pair(c.dx, false, c.targetz);
		Self->flags5 |= c.flags5;
		if (c.friends)
		{
			Self->flags |= MF_FRIENDLY;
			Target->flags |= MF_FRIENDLY;
		}
		EXPECT_EQ(P_CheckMeleeRange2(Self), c.inband);
		Reload();
	}
	// The no-attack sector is checked on a fresh pair at 100, which would otherwise lie in the
	// band.
	Pair(100, false);
	Self->Sector->Flags |= SECF_NOATTACK;
	EXPECT_FALSE(P_CheckMeleeRange2(Self));
}

TEST_F(AttackRangeTest, TheMissileDecisionDrawsOnlyWhereItIsReached)
{
	// expected -1: the "CheckMissileRange" draw decides against the
	// truncated distance d, with the chance 200 of an aggressiveness of 1.
	struct Case
	{
		const char *name;
		double dx = 250;
		uint32_t selfflags = 0, targetflags = 0, flags4 = 0;
		bool melee = true;
		int reactiontime = 0;
		double maxtargetrange = 0, meleethreshold = 0;
		int minchance = 200;
		int targethealth = 100;
		bool noattack = false, walled = false, friendbetween = false, itself = false;
		int expected;
		double d = 0;
		// defects and missiles are the exact numbers of draws expected from "Defect" and
		// "CheckMissileRange", which prove that refusals before the decision draw nothing.
		int defects = 0, missiles = 0;
	};
	// The "Defect" peek runs when this table is built. It still names the byte its case will draw
	// because every earlier case expects no Defect draw.
	const Case cases[] = {
	    {.name = "no-attack sector", .noattack = true, .expected = 0},
	    {.name = "unseen behind a wall", .dx = 50, .walled = true, .expected = 0},
	    {.name = "itself", .itself = true, .expected = 0},
	    {.name = "hit: a hostile answers at once", .selfflags = MF_JUSTHIT, .reactiontime = 8, .expected = 1},
	    {.name = "hit: a friendly one spares a dead target", .selfflags = MF_JUSTHIT | MF_FRIENDLY,
	        .targethealth = 0, .expected = 0},
	    {.name = "hit: a friendly one answers a hostile", .selfflags = MF_JUSTHIT | MF_FRIENDLY, .expected = 1},
	    {.name = "hit: a friend that was just hit too", .selfflags = MF_JUSTHIT | MF_FRIENDLY,
	        .targetflags = MF_FRIENDLY | MF_JUSTHIT, .expected = 0},
	    {.name = "hit: a friend defects by chance", .selfflags = MF_JUSTHIT | MF_FRIENDLY,
	        .targetflags = MF_FRIENDLY, .expected = NextRangeByte("Defect") > 128 ? 1 : 0, .defects = 1},
	    {.name = "reaction time", .reactiontime = 1, .expected = 0},
	    {.name = "a friend", .selfflags = MF_FRIENDLY, .targetflags = MF_FRIENDLY, .expected = 0},
	    {.name = "a friend in the line of fire", .selfflags = MF_FRIENDLY, .friendbetween = true, .expected = 0},
	    {.name = "beyond the maximum range", .maxtargetrange = 185, .expected = 0},
	    {.name = "inside the melee threshold", .meleethreshold = 187, .expected = 0},
	    {.name = "threshold without a melee state", .melee = false, .meleethreshold = 187, .expected = -1,
	        .d = 58, .missiles = 1},
	    {.name = "at 64 with a melee state", .dx = 64, .expected = 1, .missiles = 1},
	    {.name = "no missile chance", .minchance = 0, .expected = 1, .missiles = 1},
	    {.name = "far", .expected = -1, .d = 186, .missiles = 1},
	    {.name = "far without a melee state", .melee = false, .expected = -1, .d = 58, .missiles = 1},
	    {.name = "missile more", .flags4 = MF4_MISSILEMORE, .expected = -1, .d = 93, .missiles = 1},
	    {.name = "missile even more", .flags4 = MF4_MISSILEEVENMORE, .expected = -1, .d = 23, .missiles = 1},
	    {.name = "both", .flags4 = MF4_MISSILEMORE | MF4_MISSILEEVENMORE, .expected = -1, .d = 11, .missiles = 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		Pair(c.dx, c.walled);
		Self->flags |= c.selfflags;
		Self->flags4 |= c.flags4;
		Target->flags |= c.targetflags;
		Target->health = c.targethealth;
		// Only whether a melee state exists matters, so a shared empty state stands in for it.
		Self->MeleeState = c.melee ? &RangeTestMeleeState : nullptr;
		Self->reactiontime = c.reactiontime;
		Self->maxtargetrange = c.maxtargetrange;
		Self->meleethreshold = c.meleethreshold;
		Self->MinMissileChance = uint8_t(c.minchance);
		if (c.noattack)
			Self->Sector->Flags |= SECF_NOATTACK;
		if (c.itself)
			Self->target = Self;
		if (c.friendbetween)
			Monster(Self->pos.X + c.dx / 2, Self->pos.Y)->flags |= MF_FRIENDLY;
		// For the chance cases the missile fires when the next byte is at least d. The peek comes
		// before the counters, so a refill it forces is not counted.
		const bool expected = c.expected >= 0 ? c.expected == 1 : NextRangeByte("CheckMissileRange") >= int(c.d);
		FRangeDrawCounter defects("Defect"), missiles("CheckMissileRange");
		EXPECT_EQ(P_CheckMissileRange(Self), expected);
		EXPECT_EQ(defects.Draws(), c.defects);
		EXPECT_EQ(missiles.Draws(), c.missiles);
		if (c.selfflags & MF_JUSTHIT)
		{
			EXPECT_FALSE(Self->flags & MF_JUSTHIT) << "the answer uses the hit up";
		}
		Reload();
	}
}

// The distance is handed to SuggestMissileAttack directly, so only the chance and the draw are
// tested here.
TEST_F(AttackRangeTest, TheMissileChanceFollowsTheSkillsAggressiveness)
{
	Pair(250, false);
	AActor *self = Self;
	self->MeleeState = &RangeTestMeleeState;
	self->MinMissileChance = 200;
	// A chance of int(200 x 0.25) = 50 is below the distance: it decides.
	AllSkills[0].Aggressiveness = 0.25;
	// A fixed seed makes the twenty draws the same on every run.
	FRandom::StaticFindRNG("CheckMissileRange")->Init(3);
	for (int i = 0; i < 20; i++)
	{
		// Each pass peeks first and then spends exactly that byte in the call, so the peek and the
		// draw stay in step across the loop.
		const bool expected = NextRangeByte("CheckMissileRange") >= 50;
		EXPECT_EQ(self->SuggestMissileAttack(186), expected) << i;
	}
	// Distances far outside int's range compare like the chance and like
	// -1, without a draw lost or added (no melee state, so that nearness
	// is no refusal).
	self->MeleeState = nullptr;
	FRangeDrawCounter draws("CheckMissileRange");
	const bool far = NextRangeByte("CheckMissileRange") >= 50;
	EXPECT_EQ(self->SuggestMissileAttack(1e300), far);
	EXPECT_TRUE(self->SuggestMissileAttack(-1e300));
	// A distance of -1e300 always fires but still spends a draw, so the two calls together make
	// exactly two draws.
	EXPECT_EQ(draws.Draws(), 2);
}

TEST_F(AttackRangeTest, AFriendInTheLineOfFireHoldsAFriendlyShooter)
{
	struct Case
	{
		const char *name;
		bool shooterfriendly;
		int between; // 0 nobody, 1 a friend, 2 a hostile
		bool notarget;
		bool hits;
	};
	const Case cases[] = {
	    {"a friend between", true, 1, false, true},
	    {"a hostile between", true, 2, false, false},
	    {"nobody between", true, 0, false, false},
	    {"a hostile shooter", false, 1, false, false},
	    {"no target", true, 1, true, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		Pair(250, false);
		if (c.shooterfriendly)
			Self->flags |= MF_FRIENDLY;
		if (c.between != 0)
		{
			// The actor in between stands at the midpoint of the 250-unit line. Only when it is
			// friendly, and the shooter is too, does it hold the shot.
			AActor *other = Monster(Self->pos.X + 125, Self->pos.Y);
			if (c.between == 1)
				other->flags |= MF_FRIENDLY;
		}
		if (c.notarget)
			Self->target = nullptr;
		EXPECT_EQ(P_HitFriend(Self), c.hits);
		Reload();
	}
}

} // namespace
