// Thing specials: moving, damaging and pushing actors, reading a player's
// input, and spawning actors and projectiles at spots.

#include <climits>
#include <cmath>

#include "actors/actorptrselect.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "mapspecials/p_things.h"
#include "mapspecials/teleport_testing.h"
#include "player/a_pickups.h"
#include "support/fixed_class.h"
#include "support/full_damage.h"
#include "support/net_command_runner.h"
#include "support/sound_harness.h"
#include "support/standins_restorer.h"
#include "support/world_standins.h"

namespace
{

// Fixture shared by every thing-special case here and the base of the projectile, raise and
// proximity fixtures below, so anything it clears or saves applies to those too.
class ThingSpecialsTest : public TeleportTest
{
	// The level's answers end with the case.
	FStandInsRestorer RestoreStandIns;

protected:
	// The base setup runs first, then the level's monster and item totals, level flags, dmflags,
	// the random state and the heard-sound log are zeroed, so counts such as total_monsters start
	// from 0 in every case.
	void SetUp() override
	{
		TeleportTest::SetUp();
		// Hits run the whole damage pipeline.
		UseLevelDamage();
		// The spawnable-number table is copied before it is emptied, so each case sees only the
		// numbers it inserts itself and TearDown can put the table back.
		SavedSpawnables = SpawnableThings;
		SpawnableThings.Clear();
		level.total_monsters = level.total_items = 0;
		level.flags2 = 0;
		SetServerVar(dmflags, 0);
		FRandom::StaticClearRandom();
		HeardLog().Clear();
	}
	// Undoes SetUp in reverse order, so the base fixture tears down last, after the table and
	// flags are back.
	void TearDown() override
	{
		SpawnableThings = SavedSpawnables;
		level.flags2 = 0;
		SetServerVar(dmflags, 0);
		TeleportTest::TearDown();
	}

	// A shootable thing with spawn health 100 and the given health.
	AActor *Shootable(int tid, double x, double y, int health, const char *tag)
	{
		// Health is set after placing the actor, so it can start below its spawn health of 100.
		// That is how the damage test sees healing stop at 100.
		AActor *actor = With(Victim(), tid, x, y);
		actor->health = health;
		actor->SetTag(tag);
		return actor;
	}
	static PClassActor *Victim()
	{
		// Only the class defaults are changed: shootable, with spawn health 100.
		PClassActor *cls = Named("ThingTestVictim", RootActorClass());
		Defaults(cls)->flags |= MF_SHOOTABLE;
		Defaults(cls)->health = 100;
		TakeFullDamage(cls);
		return cls;
	}
	static int DamageCalls(AActor *victim)
	{
		const std::string prefix = std::string("P_DamageMobj(") + StandInText(victim).GetChars() + ", ";
		int n = 0;
		for (const std::string &call : StandInCalls())
			n += call.rfind(prefix, 0) == 0;
		return n;
	}

	// Filled by SetUp and written back in TearDown.
	TMap<int, PClassActor *> SavedSpawnables;
};

// Input numbers 0 to 7 read the original command (old buttons, then the seven fields in order) and
// 8 to 15 read the current one. The -1 and -32768 values come back negative, so short fields are
// sign extended rather than read as unsigned.
TEST_F(ThingSpecialsTest, InputNumbersReadBothCommandsSignExtended)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	player_t *p = mo->player;
	p->original_oldbuttons = 0x81;
	p->original_cmd = usercmd_t{0x42, -1, -2, -3, -4, -5, -32768};
	p->oldbuttons = 0x18;
	p->cmd.ucmd = usercmd_t{0x24, 10, 20, 30, 32767, 50, 60};
	const int want[] = {0x81, 0x42, -1, -2, -3, -4, -5, -32768, 0x18, 0x24, 10, 20, 30, 32767, 50, 60};
	for (int n = 0; n < 16; n++)
		EXPECT_EQ(P_Thing_CheckInputNum(p, n), want[n]) << n;
	// Numbers outside 0..15 and a null player both give 0, whatever the command holds.
	for (int n : {-1, 16, INT_MIN, INT_MAX})
		EXPECT_EQ(P_Thing_CheckInputNum(p, n), 0) << n;
	EXPECT_EQ(P_Thing_CheckInputNum(nullptr, 1), 0);
	// Zeroes the command fields set above so players[0] carries no input out of the case.
	p->original_cmd = usercmd_t{};
	p->cmd = ticcmd_t{};
	p->oldbuttons = p->original_oldbuttons = 0;
}

// With fog on, a successful move sets Prev to the new position, so nothing interpolates across the
// jump. The yaw is kept, and one fog appears at each end: the source fog where the actor was and
// the destination fog where it lands.
TEST_F(ThingSpecialsTest, MovingOntoASpotClearsTheInterpolationOrPutsBack)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	players[0].camera = mo;
	mo->angle = DAngle(20.);
	mo->Prev = DVector3(1, 2, 3);
	const DVector3 from = mo->pos;
	const DVector3 to(Grid->CenterX(2), Grid->CenterY(1), 0);
	ASSERT_TRUE(P_MoveThing(mo, to, true));
	EXPECT_EQ(mo->pos, to);
	EXPECT_EQ(mo->Prev, to);
	EXPECT_EQ(mo->PrevAngles.Yaw, DAngle(20.));
	EXPECT_EQ(mo->PrevPortalGroup, mo->Sector->PortalGroup);
	ASSERT_EQ(All(SourceFog).size(), 1u);
	ASSERT_EQ(All(DestFog).size(), 1u);
	EXPECT_EQ(All(SourceFog)[0]->pos, from);
	EXPECT_EQ(All(DestFog)[0]->pos, to);

	// A place it does not fit, through the ceiling: back where it was, no
	// fog.
	mo->Prev = DVector3(1, 2, 3);
	// Prev is reset to the sentinel (1, 2, 3) first, so the check shows that a failed move leaves
	// the interpolation untouched. The source-fog count staying at 1 shows that no fog is spawned
	// on failure.
	EXPECT_FALSE(P_MoveThing(mo, DVector3(Grid->CenterX(1), Grid->CenterY(0), 100), true));
	EXPECT_EQ(mo->pos, to);
	EXPECT_EQ(mo->Prev, DVector3(1, 2, 3));
	EXPECT_EQ(All(SourceFog).size(), 1u);

	// By thing IDs: the spot's tid 0 moves nothing.
	With(Spot, 61, Grid->CenterX(0), Grid->CenterY(1));
	// A destination tid of 0, a tid no spot has (62), and a source tid no actor has (63) each fail
	// before anything moves.
	EXPECT_FALSE(P_Thing_Move(0, mo, 0, false));
	EXPECT_FALSE(P_Thing_Move(0, mo, 62, false));
	EXPECT_FALSE(P_Thing_Move(63, mo, 61, false)) << "no actor with the tid";
	// Source tid 0 means the actor passed in, so mo lands on spot 61 at floor height.
	ASSERT_TRUE(P_Thing_Move(0, mo, 61, false));
	EXPECT_EQ(mo->pos, DVector3(Grid->CenterX(0), Grid->CenterY(1), 0));
}

// The return value counts shootable actors with the tid (here 2), even when the amount is 0 and
// nothing changes. The scenery actor shares tid 70 but is skipped because it is not shootable.
TEST_F(ThingSpecialsTest, DamageHurtsOrHealsEveryShootableActorWithTheTid)
{
	AActor *hurt = Shootable(70, Grid->CenterX(0), Grid->CenterY(0), 60, "hurt");
	AActor *full = Shootable(70, Grid->CenterX(1), Grid->CenterY(0), 100, "full");
	AActor *scenery = With(Class("ThingTestScenery"), 70, Grid->CenterX(2), Grid->CenterY(0));
	scenery->health = 10;
	AActor *source = Shootable(0, Grid->CenterX(2), Grid->CenterY(1), 100, "source");
	// Each row gives the amount and the expected health of both victims after it, plus the
	// P_DamageMobj calls expected for "hurt". The rows run in order on the same actors.
	struct Case
	{
		int amount;
		int hurtAfter, fullAfter;
		int damageCalls;
	} cases[] = {
	    {0, 60, 100, 0},
	    {-30, 90, 100, 0},
	    {-30, 100, 100, 0},
	    {5, 95, 95, 1},
	};
	// Tracing the rows: 0 does nothing. The first -30 heals "hurt" from 60 to 90 while "full"
	// stays at 100. The second -30 stops "hurt" at 100, its spawn health. 5 goes through
	// P_DamageMobj once per victim, leaving 95 each.
	for (const Case &c : cases)
	{
		HeardLog().Clear();
		EXPECT_EQ(P_Thing_Damage(70, source, c.amount, FName("Ice")), 2) << c.amount;
		EXPECT_EQ(hurt->health, c.hurtAfter) << c.amount;
		EXPECT_EQ(full->health, c.fullAfter) << c.amount;
		EXPECT_EQ(DamageCalls(hurt), c.damageCalls) << c.amount;
		EXPECT_EQ(scenery->health, 10);
	}
	// The first damage call recorded is the one for "full". It has a null inflictor, the given
	// actor as source, the amount and damage type, zero flags and a zero angle.
	EXPECT_EQ(StandInCalls().front(), ExpectCall("P_DamageMobj", full, nullptr, source, 5, FName("Ice"), 0, DAngle(0.)));
	// Tid 0 is the given actor; a player's own health follows the healing.
	AActor *mo = Player(Grid->CenterX(1), Grid->CenterY(1));
	// The player is made shootable so it counts. Healing 200 on health 40 stops at spawn health,
	// and the player_t health follows the actor's health.
	mo->flags |= MF_SHOOTABLE;
	mo->health = players[0].health = 40;
	EXPECT_EQ(P_Thing_Damage(0, mo, -200, FName("Ice")), 1);
	EXPECT_EQ(mo->health, mo->SpawnHealth());
	EXPECT_EQ(players[0].health, mo->SpawnHealth());
	// A null actor with tid 0 and a tid nobody has (99) both count 0.
	EXPECT_EQ(P_Thing_Damage(0, nullptr, 5, FName("Ice")), 0);
	EXPECT_EQ(P_Thing_Damage(99, source, 5, FName("Ice")), 0);
}

TEST_F(ThingSpecialsTest, VelocityIsSetOrAddedAndMayCarryIntoTheWalk)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	// The rows show walk = (add ? old walk : 0) + (setbob ? given XY : 0). Traced from the start
	// of (5, 5): row 1 gives 0, row 2 gives (5, 5), row 3 gives (1, 2), and row 4 gives (5, 5) +
	// (1, 2) = (6, 7). The actor's own velocity is either replaced by (1, 2, 3) or becomes (1, 1,
	// 1) + (1, 2, 3) = (2, 3, 4).
	struct Case
	{
		bool add, setbob;
		DVector3 vel;
		DVector2 walk;
	} cases[] = {
	    {false, false, {1, 2, 3}, {0, 0}},
	    {true, false, {2, 3, 4}, {5, 5}},
	    {false, true, {1, 2, 3}, {1, 2}},
	    {true, true, {2, 3, 4}, {6, 7}},
	};
	for (const Case &c : cases)
	{
		mo->Vel = DVector3(1, 1, 1);
		players[0].Vel = DVector2(5, 5);
		P_Thing_SetVelocity(mo, DVector3(1, 2, 3), c.add, c.setbob);
		EXPECT_EQ(mo->Vel, c.vel) << c.add << c.setbob;
		EXPECT_EQ(players[0].Vel, c.walk) << c.add << c.setbob;
	}
	// A null actor is accepted. The call has no result to check.
	P_Thing_SetVelocity(nullptr, DVector3(1, 2, 3), false, true);
}

TEST_F(ThingSpecialsTest, SpawningByNumberAtSpots)
{
	PClassActor *imp = Named("ThingTestImp", RootActorClass());
	// Counted as a monster, solid so that a second imp cannot fit on an occupied spot, and given a
	// destination fog type so every spawn with fog leaves exactly one destination fog.
	Defaults(imp)->flags |= MF_COUNTKILL | MF_SOLID | MF_SHOOTABLE;
	Defaults(imp)->health = 60;
	Defaults(imp)->flags3 |= MF3_ISMONSTER;
	Defaults(imp)->TeleFogDestType = DestFog;
	PClassActor *gem = Named("ThingTestGem", RootActorClass());
	Defaults(gem)->flags |= MF_SPECIAL;
	SpawnableThings.Insert(40, imp);
	SpawnableThings.Insert(41, gem);
	// Two spots share tid 50 but face 45 and 135, so each spawned imp can be matched to its spot
	// by position and checked against that spot's angle.
	AActor *spotA = With(Spot, 50, Grid->CenterX(0), Grid->CenterY(0), 0, 45);
	AActor *spotB = With(Spot, 50, Grid->CenterX(2), Grid->CenterY(1), 0, 135);

	// One imp appears at each spot with tid 50. Each imp faces its own spot's angle, not the
	// 1000000 passed here, and takes the new tid 51.
	ASSERT_TRUE(P_Thing_Spawn(50, nullptr, 40, DAngle(1000000.), true, 51));
	std::vector<AActor *> imps = All(imp);
	ASSERT_EQ(imps.size(), 2u);
	for (AActor *one : imps)
	{
		EXPECT_EQ(one->tid, 51);
		EXPECT_FALSE(one->flags2 & MF2_CANPASS);
		const AActor *spot = one->pos.XY() == spotA->pos.XY() ? spotA : spotB;
		EXPECT_EQ(one->angle, spot->angle);
	}
	EXPECT_EQ(level.total_monsters, 2);
	EXPECT_EQ(All(DestFog).size(), 2u);
	// Both imps must also be linked into the tid hash chain, not just carry tid 51, or later
	// lookups by tid would miss them.
	int hashed = 0;
	for (AActor *a = AActor::TIDHash[51 & 127]; a != nullptr; a = a->tidnext)
		hashed += a->tid == 51;
	EXPECT_EQ(hashed, 2);

	// The spots are taken now: nothing stays, and the counts go back.
	EXPECT_FALSE(P_Thing_Spawn(50, nullptr, 40, DAngle(10.), false, 0));
	EXPECT_EQ(All(imp).size(), 2u);
	EXPECT_EQ(level.total_monsters, 2);

	// An item spawned is a dropped one, facing the given angle.
	ASSERT_TRUE(P_Thing_Spawn(0, spotA, 41, DAngle(10.), false, 0));
	ASSERT_EQ(All(gem).size(), 1u);
	EXPECT_TRUE(All(gem)[0]->flags & MF_DROPPED);
	EXPECT_EQ(All(gem)[0]->angle, DAngle(10.));

	// Refused: no spot, an unknown number, and monsters where none may be.
	EXPECT_FALSE(P_Thing_Spawn(0, nullptr, 41, DAngle(0.), false, 0));
	EXPECT_FALSE(P_Thing_Spawn(0, spotA, 42, DAngle(0.), false, 0));
	EXPECT_FALSE(P_Thing_Spawn(0, spotA, INT_MIN, DAngle(0.), false, 0));
	// The imps are removed so the spots are free again. The refusals that follow then come only
	// from the no-monster rules.
	for (AActor *one : imps)
		one->Destroy();
	// The DF_NO_MONSTERS dmflag and the LEVEL2_NOMONSTERS level flag each block monsters on their
	// own. Items still spawn under the level flag.
	SetServerVar(dmflags, DF_NO_MONSTERS);
	EXPECT_FALSE(P_Thing_Spawn(50, nullptr, 40, DAngle(0.), false, 0));
	SetServerVar(dmflags, 0);
	level.flags2 |= LEVEL2_NOMONSTERS;
	EXPECT_FALSE(P_Thing_Spawn(50, nullptr, 40, DAngle(0.), false, 0));
	EXPECT_TRUE(P_Thing_Spawn(50, nullptr, 41, DAngle(0.), false, 0));
}

// Projectiles of the test: a plain missile, a floor hugger, a seeker and a
// thing that is no missile.
class ThingProjectileTest : public ThingSpecialsTest
{
protected:
	// Registers numbers 60 to 62 for the plain, floor-hugging and seeking missiles. It then places
	// the launching spot, tid 80, 20 above the floor in the first cell, facing angle 0.
	void SetUp() override
	{
		ThingSpecialsTest::SetUp();
		Missile = Named("ThingTestMissile", RootActorClass());
		Defaults(Missile)->flags |= MF_MISSILE | MF_NOGRAVITY;
		Defaults(Missile)->radius = 4;
		Defaults(Missile)->Height = 8;
		Hugger = Named("ThingTestHugger", RootActorClass());
		Defaults(Hugger)->flags |= MF_MISSILE | MF_NOGRAVITY;
		Defaults(Hugger)->flags3 |= MF3_FLOORHUGGER;
		Defaults(Hugger)->radius = 4;
		Seeker = Named("ThingTestSeeker", RootActorClass());
		Defaults(Seeker)->flags |= MF_MISSILE | MF_NOGRAVITY;
		Defaults(Seeker)->flags2 |= MF2_SEEKERMISSILE;
		Defaults(Seeker)->radius = 4;
		SpawnableThings.Insert(60, Missile);
		SpawnableThings.Insert(61, Hugger);
		SpawnableThings.Insert(62, Seeker);
		Launcher = With(Spot, 80, Grid->CenterX(0), Grid->CenterY(0), 20, 0);
	}

	PClassActor *Missile = nullptr, *Hugger = nullptr, *Seeker = nullptr;
	AActor *Launcher = nullptr;
};

TEST_F(ThingProjectileTest, WithoutATargetTheAngleAndSpeedsDecide)
{
	// Angle 90 at speed 10 gives a horizontal velocity of (cos 90 * 10, sin 90 * 10), with vspeed
	// 3 as Z.
	ASSERT_TRUE(P_Thing_Projectile(80, nullptr, 60, nullptr, DAngle(90.), 10, 3, 0, nullptr, 0, 81, false));
	ASSERT_EQ(All(Missile).size(), 1u);
	AActor *m = All(Missile)[0];
	// The spawn check has carried it a little along its way.
	EXPECT_NEAR(m->pos.X, Launcher->pos.X, 1e-9);
	EXPECT_GE(m->pos.Y, Launcher->pos.Y);
	EXPECT_EQ(m->angle, DAngle(90.));
	EXPECT_DOUBLE_EQ(m->Vel.X, DAngle(90.).Cos() * 10);
	EXPECT_DOUBLE_EQ(m->Vel.Y, DAngle(90.).Sin() * 10);
	EXPECT_EQ(m->Vel.Z, 3.);
	// Speed is the length of the whole velocity, so the vertical part counts: sqrt(10*10 + 3*3),
	// about 10.44.
	EXPECT_DOUBLE_EQ(m->Speed, m->Vel.Length());
	EXPECT_EQ(m->target, Launcher);
	EXPECT_EQ(m->tid, 81);
	EXPECT_TRUE(m->flags & MF_NOGRAVITY);
}

TEST_F(ThingProjectileTest, GravityModesAndTheFloorHugger)
{
	struct Case
	{
		int gravity;
		bool nogravity;
		double gravityFactor;
	} cases[] = {{0, true, 1}, {1, false, 0.125}, {2, false, 1}};
	// Gravity mode 0 keeps the class's no-gravity flag with factor 1. Mode 1 clears it and uses
	// factor 0.125. Mode 2 clears it with full factor 1. Each missile is destroyed so that back()
	// is always the newest one.
	for (const Case &c : cases)
	{
		ASSERT_TRUE(P_Thing_Projectile(80, nullptr, 60, nullptr, DAngle(0.), 5, 0, 0, nullptr, c.gravity, 0, false));
		AActor *m = All(Missile).back();
		EXPECT_EQ((m->flags & MF_NOGRAVITY) != 0, c.nogravity) << c.gravity;
		EXPECT_EQ(m->Gravity, c.gravityFactor) << c.gravity;
		m->Destroy();
	}
	// A floor hugger starts on the floor and never climbs.
	ASSERT_TRUE(P_Thing_Projectile(80, nullptr, 61, nullptr, DAngle(0.), 5, 7, 0, nullptr, 0, 0, false));
	AActor *h = All(Hugger).back();
	EXPECT_EQ(h->pos.Z, 0.);
	EXPECT_EQ(h->Vel.Z, 0.);
}

TEST_F(ThingProjectileTest, TargetsByTidAreAimedAtTheirMiddle)
{
	// The target stands on the floor and is 40 tall, so its middle is at height 20. That is the
	// point the test aims at.
	AActor *targ = With(Class("ThingTestTarget"), 90, Grid->CenterX(2), Grid->CenterY(0), 0);
	targ->Height = 40;
	ASSERT_TRUE(P_Thing_Projectile(80, nullptr, 62, nullptr, DAngle(0.), 10, 0, 90, nullptr, 0, 0, false));
	AActor *m = All(Seeker).back();
	const DVector3 aim = DVector3(targ->pos.X, targ->pos.Y, 20) - m->pos;
	// The velocity is the unit vector from the missile to that middle point, scaled by the speed
	// of 10.
	EXPECT_NEAR(m->Vel.X, aim.X / aim.Length() * 10, 1e-9);
	EXPECT_NEAR(m->Vel.Y, aim.Y / aim.Length() * 10, 1e-9);
	EXPECT_NEAR(m->Vel.Z, aim.Z / aim.Length() * 10, 1e-9);
	EXPECT_EQ(m->angle, m->AngleTo(targ));
	// For this seeker class, the target found by tid is also stored as the missile's tracer.
	EXPECT_EQ(m->tracer, targ);
	// A target tid nobody has fires nothing.
	const size_t before = All(Seeker).size();
	EXPECT_FALSE(P_Thing_Projectile(80, nullptr, 62, nullptr, DAngle(0.), 10, 0, 91, nullptr, 0, 0, false));
	EXPECT_EQ(All(Seeker).size(), before);
	// Nor does an unknown class or a name that names none.
	EXPECT_FALSE(P_Thing_Projectile(80, nullptr, 69, nullptr, DAngle(0.), 10, 0, 0, nullptr, 0, 0, false));
	EXPECT_FALSE(P_Thing_Projectile(80, nullptr, 0, "ThingTestNoSuchClass", DAngle(0.), 10, 0, 0, nullptr, 0, 0, false));
	// "Thinker" is a real class but not an actor class, so it is refused just like an unknown
	// name.
	EXPECT_FALSE(P_Thing_Projectile(80, nullptr, 0, "Thinker", DAngle(0.), 10, 0, 0, nullptr, 0, 0, false));
	// By name the class is found.
	EXPECT_TRUE(P_Thing_Projectile(80, nullptr, 0, "ThingTestMissile", DAngle(0.), 10, 0, 0, nullptr, 0, 0, false));
}

TEST_F(ThingProjectileTest, LeadingAMovingTarget)
{
	AActor *targ = With(Class("ThingTestRunner"), 90, Grid->CenterX(2), Grid->CenterY(0), 0);
	targ->Height = 40;
	const DVector3 aimPoint(targ->pos.X, targ->pos.Y, 20);
	// Standing still on the ground: aimed at directly.
	ASSERT_TRUE(P_Thing_Projectile(80, nullptr, 60, nullptr, DAngle(0.), 10, 0, 90, nullptr, 0, 0, true));
	AActor *direct = All(Missile).back();
	const DVector3 aim = aimPoint - direct->pos;
	EXPECT_NEAR(direct->Vel.X, aim.X / aim.Length() * 10, 1e-9);
	EXPECT_NEAR(direct->Vel.Y, aim.Y / aim.Length() * 10, 1e-9);
	// Running north: the shot goes north of the target, at its speed.
	targ->Vel = DVector3(0, 4, 0);
	ASSERT_TRUE(P_Thing_Projectile(80, nullptr, 60, nullptr, DAngle(0.), 10, 0, 90, nullptr, 0, 0, true));
	AActor *led = All(Missile).back();
	EXPECT_NEAR(led->Vel.Length(), 10, 1e-9);
	// A larger Y/X ratio than the direct aim means the led shot points further north. The speed
	// stays 10, and the angle follows the velocity's direction.
	EXPECT_GT(led->Vel.Y / led->Vel.X, aim.Y / aim.X);
	EXPECT_NEAR(led->angle.Degrees, DAngle::FromRadians(std::atan2(led->Vel.Y, led->Vel.X)).Degrees, 1e-9);
}

TEST_F(ThingProjectileTest, SpecialsAimedAtTheirOwnActor)
{
	// Fired at its own spot: straight up at its middle.
	Launcher->Height = 40;
	// Target tid 80 is the launcher itself. Its middle is 20 above its own spot, directly
	// overhead, so the full speed of 10 goes into Z.
	ASSERT_TRUE(P_Thing_Projectile(80, nullptr, 60, nullptr, DAngle(0.), 10, 0, 80, nullptr, 0, 0, false));
	AActor *m = All(Missile).back();
	EXPECT_NEAR(m->Vel.X, 0, 1e-9);
	EXPECT_NEAR(m->Vel.Y, 0, 1e-9);
	EXPECT_NEAR(m->Vel.Z, 10, 1e-9);
	// Moved onto its own place, it stays there.
	const DVector3 at = Launcher->pos;
	// Source and destination are the same actor, found by tid 80. The move reports success without
	// changing the position.
	EXPECT_TRUE(P_Thing_Move(80, nullptr, 80, false));
	EXPECT_EQ(Launcher->pos, at);
	// Its own damage source.
	AActor *self = Shootable(85, Grid->CenterX(1), Grid->CenterY(1), 100, "self");
	// With tid 85, the given actor is also the one hit, so it appears as both victim and source in
	// the damage call.
	EXPECT_EQ(P_Thing_Damage(85, self, 3, FName("Ice")), 1);
	EXPECT_EQ(StandInCalls().back(), ExpectCall("P_DamageMobj", self, nullptr, self, 3, FName("Ice"), 0, DAngle(0.)));
}

TEST_F(ThingProjectileTest, AProjectileStartingAtTheAimPointIsNotLedIntoNowhere)
{
	// The launcher floats at the target's middle: the aim is zero.
	AActor *targ = With(Class("ThingTestUnder"), 90, Launcher->pos.X, Launcher->pos.Y, 0);
	targ->Height = 40;
	targ->Vel = DVector3(3, 0, 0);
	// The return value is not checked here, only that one missile exists and that its velocity and
	// position are finite. The velocity comes out as zero.
	P_Thing_Projectile(80, nullptr, 60, nullptr, DAngle(0.), 10, 0, 90, nullptr, 0, 0, true);
	ASSERT_EQ(All(Missile).size(), 1u);
	AActor *m = All(Missile).back();
	EXPECT_FALSE(std::isnan(m->Vel.X) || std::isnan(m->Vel.Y) || std::isnan(m->Vel.Z));
	EXPECT_EQ(m->Vel, DVector3(0, 0, 0));
	EXPECT_FALSE(std::isnan(m->pos.X));
}

} // namespace

namespace
{

// Corpses of a class that can get up, 56 tall and 20 wide standing, lying
// 8 tall in their spawn state.
class ThingRaiseTest : public ThingSpecialsTest
{
protected:
	// Riser has a Spawn state and a Raise state. Its defaults (solid, shootable, health 50, 56
	// tall, radius 20) are what a raised corpse takes back.
	void SetUp() override
	{
		ThingSpecialsTest::SetUp();
		Riser = NewActorClass(RootActorClass(), "ThingTestRiser");
		DefineStates(Riser, {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR},
		                        {.Label = "Raise", .Frames = "TNT1 A 5", .UseFlags = SUF_ACTOR}});
		AActor *defaults = Defaults(Riser);
		defaults->flags = MF_SOLID | MF_SHOOTABLE;
		defaults->health = 50;
		defaults->Height = 56;
		defaults->radius = 20;
	}

	AActor *Corpse(double x, double y)
	{
		// Flags, health, size and velocity are overwritten after spawning so the corpse differs
		// from the defaults. Each field a raise should restore or clear can then be checked.
		AActor *corpse = Spawn(Riser, x, y);
		corpse->flags = MF_CORPSE;
		corpse->health = 0;
		corpse->Height = 8;
		corpse->radius = 10;
		corpse->Vel = DVector3(3, 4, 5);
		return corpse;
	}

	PClassActor *Riser = nullptr;
};

TEST_F(ThingRaiseTest, ACorpseGetsUpWhereItFitsOnTheRaisersSide)
{
	AActor *corpse = Corpse(Grid->CenterX(0), Grid->CenterY(0));
	EXPECT_TRUE(P_Thing_CanRaise(corpse));
	// The test leaves it lying as it was.
	EXPECT_EQ(corpse->flags, uint32_t(MF_CORPSE));
	EXPECT_EQ(corpse->Height, 8.);
	AActor *raiser = Spawn(Class("ThingTestRaiser"), Grid->CenterX(2), Grid->CenterY(1));
	raiser->flags |= MF_FRIENDLY;
	HeardLog().Clear();
	// Raising restores health 50 and the standing height from the defaults, clears MF_CORPSE, and
	// copies MF_FRIENDLY from the raiser. It also enters the Raise state, stops horizontal
	// movement, and makes exactly one S_Sound call on the corpse.
	ASSERT_TRUE(P_Thing_Raise(corpse, raiser, 0));
	EXPECT_EQ(corpse->health, 50);
	EXPECT_FALSE(corpse->flags & MF_CORPSE);
	EXPECT_TRUE(corpse->flags & MF_FRIENDLY);
	EXPECT_EQ(corpse->curstate, corpse->FindState(FName("Raise")));
	EXPECT_EQ(corpse->Height, 56.);
	EXPECT_EQ(corpse->Vel.X, 0.);
	EXPECT_EQ(corpse->Vel.Y, 0.);
	EXPECT_EQ(StandInCalls(), (std::vector<std::string>{
	                              ExpectCall("S_Sound", corpse, 4, FSoundID("vile/raise"), 1., double(1.001f))}));
	// A live actor has no raise state: success, and nothing happens.
	EXPECT_FALSE(P_Thing_CanRaise(corpse));
	HeardLog().Clear();
	// Once alive, the actor no longer passes CanRaise, yet Raise returns true and makes no calls.
	EXPECT_TRUE(P_Thing_Raise(corpse, nullptr, 0));
	EXPECT_EQ(StandInCalls().size(), 0u);
}

TEST_F(ThingRaiseTest, ABlockedCorpseStaysDownUnlessTheCheckIsSkipped)
{
	AActor *corpse = Corpse(Grid->CenterX(0), Grid->CenterY(0));
	// The blocker stands 15 east, inside the corpse's standing radius of 20, so the corpse cannot
	// get up there.
	AActor *blocker = Spawn(Class("ThingTestStander"), Grid->CenterX(0) + 15, Grid->CenterY(0));
	blocker->flags |= MF_SOLID;
	blocker->Height = 56;
	EXPECT_FALSE(P_Thing_CanRaise(corpse));
	// The failed raise restores the lying flags, height, radius and health, but horizontal
	// velocity is still zeroed while Z keeps 5.
	EXPECT_FALSE(P_Thing_Raise(corpse, nullptr, 0));
	EXPECT_EQ(corpse->flags, uint32_t(MF_CORPSE));
	EXPECT_EQ(corpse->Height, 8.);
	EXPECT_EQ(corpse->radius, 10.);
	EXPECT_EQ(corpse->health, 0);
	// Stopped all the same, but for its fall.
	EXPECT_EQ(corpse->Vel, DVector3(0, 0, 5));
	// The last argument 1 skips the fit check, so the same blocked corpse gets up.
	EXPECT_TRUE(P_Thing_Raise(corpse, nullptr, 1));
	EXPECT_EQ(corpse->health, 50);
}

TEST_F(ThingRaiseTest, RemovalSparesPlayersAndCarriedItems)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	// A player's actor is not destroyed.
	P_RemoveThing(mo);
	EXPECT_FALSE(mo->ObjFlags & ObjDestroyed);
	auto *item = static_cast<AInventory *>(FixedClass("ThingTestItem", RUNTIME_CLASS(AInventory))->CreateNew());
	mo->AddInventory(item);
	P_RemoveThing(item);
	EXPECT_FALSE(item->ObjFlags & ObjDestroyed);
	// The item is detached by hand so it is no longer carried. The final removal below then
	// destroys it.
	mo->Inv = nullptr;
	item->Owner = nullptr;
	// A counted monster goes with its count.
	AActor *monster = Spawn(Riser, Grid->CenterX(1), Grid->CenterY(0));
	monster->flags |= MF_COUNTKILL;
	monster->health = 10;
	// A live counted monster is destroyed and takes 1 off total_monsters, here from 1 to 0.
	level.total_monsters = 1;
	P_RemoveThing(monster);
	EXPECT_TRUE(monster->ObjFlags & ObjDestroyed);
	EXPECT_EQ(level.total_monsters, 0);
	P_RemoveThing(item);
	EXPECT_TRUE(item->ObjFlags & ObjDestroyed);
}

} // namespace

namespace
{

// Things of one class around a caller in the first cell, at distances 10,
// 20, 30 east of it.
class ThingProximityTest : public ThingSpecialsTest
{
protected:
	// Kind is the class searched for, and Caller is placed at the centre of the first cell, facing
	// east.
	void SetUp() override
	{
		ThingSpecialsTest::SetUp();
		Kind = Class("ThingTestNeighbour");
		Caller = Spawn(Class("ThingTestCaller"), Grid->CenterX(0), Grid->CenterY(0));
	}
	AActor *Near(double dx)
	{
		// Each neighbour stands dx east of the caller with radius 2.
		AActor *mo = Spawn(Kind, Caller->pos.X + dx, Caller->pos.Y);
		mo->radius = 2;
		return mo;
	}
	int Check(int count, int flags, double distance = 100, bool counting = false)
	{
		// Default distance 100. With counting false the result is 0 or 1 for the test. With
		// counting true it is the number found.
		return P_Thing_CheckProximity(Caller, Kind, distance, count, flags, AAPTR_DEFAULT, counting);
	}

	PClassActor *Kind = nullptr;
	AActor *Caller = nullptr;
};

TEST_F(ThingProximityTest, CountsAndComparisons)
{
	EXPECT_EQ(Check(1, 0), 0) << "count 1, no match";
	// Count 0 always passes, while counting with no neighbours returns 0.
	EXPECT_EQ(Check(0, 0), 1) << "count 0 always";
	EXPECT_EQ(Check(0, 0, 100, true), 0);
	AActor *a = Near(10);
	EXPECT_EQ(Check(1, 0), 1);
	Near(20);
	struct Case
	{
		int count, flags;
		double distance;
		int want;
	} cases[] = {
	    {1, 0, 100, 1},
	    {0, 0, 100, 1},
	    {1, NEAR_EXACTLY, 100, 0},
	    {2, NEAR_EXACTLY, 100, 1},
	    {3, NEAR_EXACTLY, 100, 0},
	    {3, NEAR_ATMOST, 100, 1},
	    {1, NEAR_ATMOST, 100, 0},
	    {3, 0, 100, 0},
	    {1, 0, 15, 1},
	    {2, 0, 15, 0},
	    {1, 0, 0, 0},
	    {1, 0, -5, 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Check(c.count, c.flags, c.distance), c.want) << c.count << " " << c.flags << " " << c.distance;
	EXPECT_EQ(Check(0, 0, 100, true), 2);
	// Heights count unless flat.
	a->SetOrigin(a->pos + DVector3(0, 0, 200), false);
	EXPECT_EQ(Check(0, 0, 100, true), 1);
	EXPECT_EQ(Check(0, NEAR_FLAT, 100, true), 2);
	// The dead only as asked.
	a->flags6 |= MF6_KILLED;
	EXPECT_EQ(Check(0, NEAR_FLAT, 100, true), 1);
	EXPECT_EQ(Check(0, NEAR_FLAT | NEAR_ALSODEAD, 100, true), 2);
	EXPECT_EQ(Check(0, NEAR_FLAT | NEAR_ONLYDEAD, 100, true), 1);
	// Missing pieces give 0.
	EXPECT_EQ(P_Thing_CheckProximity(Caller, nullptr, 100, 0, 0, AAPTR_DEFAULT, true), 0);
	EXPECT_EQ(P_Thing_CheckProximity(Caller, Kind, 100, 0, 0, AAPTR_MASTER, false), 0);
}

TEST_F(ThingProximityTest, TheChosenActorGoesIntoAPointer)
{
	AActor *first = Near(20);
	AActor *closest = Near(10);
	AActor *farthest = Near(30);
	// NEAR_PICKCLOSEST stores the neighbour at 10 in target, and NEAR_PICKFARTHEST stores the one
	// at 30 in tracer.
	Check(1, NEAR_TOTARGET | NEAR_PICKCLOSEST);
	EXPECT_EQ(Caller->target, closest);
	Check(1, NEAR_TOTRACER | NEAR_PICKFARTHEST);
	EXPECT_EQ(Caller->tracer, farthest);
	// Without a preference, the first found.
	Check(5, NEAR_TOMASTER);
	EXPECT_EQ(Caller->master, first);
	// Into the reference: here the caller's target.
	P_Thing_CheckProximity(Caller, Kind, 100, 5, NEAR_TOMASTER | NEAR_PICKFARTHEST | NEAR_ONREFERENCE, AAPTR_TARGET);
	EXPECT_EQ(closest->master, farthest);
}

TEST_F(ThingSpecialsTest, WarpPlacesTheCallerOffTheReference)
{
	// The reference uses tid 0 and faces 90, which is north.
	AActor *ref = With(Class("ThingTestRef"), 0, Grid->CenterX(1), Grid->CenterY(0), 0, 90);
	AActor *caller = Spawn(Class("ThingTestWarper"), Grid->CenterX(0), Grid->CenterY(0));
	caller->Prev = DVector3(1, 1, 1);
	const DVector3 home = caller->pos;

	// Trying only: put back, yet true.
	EXPECT_TRUE(P_Thing_Warp(caller, ref, 10, 0, 0, DAngle(0.), WARPTO_TRYONLY, 0, 0, DAngle(0.)));
	EXPECT_EQ(caller->pos, home);
	EXPECT_EQ(caller->Prev, DVector3(1, 1, 1));

	// 10 ahead of the reference, which faces north; the interpolation is
	// cleared.
	ASSERT_TRUE(P_Thing_Warp(caller, ref, 10, 0, 4, DAngle(0.), 0, 0, 0, DAngle(0.)));
	EXPECT_NEAR(caller->pos.X, ref->pos.X, 1e-9);
	EXPECT_NEAR(caller->pos.Y, ref->pos.Y + 10, 1e-9);
	EXPECT_EQ(caller->pos.Z, 4.);
	EXPECT_EQ(caller->angle, DAngle(90.));
	EXPECT_EQ(caller->Prev, caller->pos);

	// Map coordinates, a fixed angle, the velocity taken then halted, the
	// previous place shifted along.
	ref->Vel = DVector3(1, 2, 3);
	const DVector3 before = caller->pos;
	caller->Prev = before - DVector3(1, 0, 0);
	// Map coordinates place the caller at the cell-2 centre directly, and the fixed angle gives
	// 45. The reference's velocity (1, 2, 3) is copied, and WARPTO_SHIFTPREV keeps Prev the same
	// (-1, 0, 0) away from the new position.
	ASSERT_TRUE(P_Thing_Warp(caller, ref, Grid->CenterX(2), Grid->CenterY(1), 0, DAngle(45.),
	    WARPTO_MAPCOORDS | WARPTO_FIXEDANGLE | WARPTO_TAKEVELOCITY | WARPTO_SHIFTPREV, 0, 0, DAngle(0.)));
	EXPECT_EQ(caller->pos, DVector3(Grid->CenterX(2), Grid->CenterY(1), 0));
	EXPECT_EQ(caller->angle, DAngle(45.));
	EXPECT_EQ(caller->Vel, DVector3(1, 2, 3));
	EXPECT_EQ(caller->Prev, caller->pos - DVector3(1, 0, 0));
	// WARPTO_HALT wins over WARPTO_TAKEVELOCITY and leaves zero velocity. WARPTO_KEEPPREV leaves
	// Prev where the last warp left it.
	ASSERT_TRUE(P_Thing_Warp(caller, ref, 0, 0, 0, DAngle(0.), WARPTO_TAKEVELOCITY | WARPTO_HALT | WARPTO_KEEPPREV, 0,
	    0, DAngle(0.)));
	EXPECT_EQ(caller->Vel, DVector3(0, 0, 0));
	EXPECT_EQ(caller->Prev, DVector3(Grid->CenterX(2), Grid->CenterY(1), 0) - DVector3(1, 0, 0));

	// Taking over the reference's last move.
	ref->Prev = ref->pos - DVector3(3, 0, 0);
	// WARPTO_COPYPREV sets the caller's Prev to its position minus the reference's last move of
	// (3, 0, 0).
	ASSERT_TRUE(P_Thing_Warp(caller, ref, 0, 0, 0, DAngle(0.), WARPTO_COPYPREV, 0, 0, DAngle(0.)));
	EXPECT_EQ(caller->Prev, caller->pos - DVector3(3, 0, 0));

	// Through the ceiling the test fails and it stays; without the test it
	// goes.
	const DVector3 at = caller->pos;
	// Height 500 goes through the ceiling. The checked warp fails and leaves the caller in place,
	// while WARPTO_NOTEST lets it through.
	EXPECT_FALSE(P_Thing_Warp(caller, ref, 0, 0, 500, DAngle(0.), 0, 0, 0, DAngle(0.)));
	EXPECT_EQ(caller->pos, at);
	EXPECT_TRUE(P_Thing_Warp(caller, ref, 0, 0, 500, DAngle(0.), WARPTO_NOTEST, 0, 0, DAngle(0.)));
	EXPECT_EQ(caller->pos.Z, 500.);

	// Swapped: the reference goes to the caller.
	ASSERT_TRUE(P_Thing_Warp(caller, ref, 0, 0, 0, DAngle(0.), WARPTO_SWAPACTORS | WARPTO_NOTEST, 0, 0, DAngle(0.)));
	EXPECT_EQ(ref->pos, caller->pos);
	EXPECT_FALSE(P_Thing_Warp(nullptr, ref, 0, 0, 0, DAngle(0.), 0, 0, 0, DAngle(0.)));
}

} // namespace
