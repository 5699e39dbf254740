// Stopping, pushing and scaling velocities, and the stop check of pawns.

#include <string>
#include <vector>

#include "support/attack_fixture.h"
#include "support/sound_harness.h"

namespace
{

using AMovementLog = std::vector<std::string>;

class MovementTest : public AttackTest
{
protected:
	void Call(const char *name, AActor *self, std::vector<VMValue> args)
	{
		Caller.CallMethod("AActor", name, self, args, ZeroCells(5));
	}
	static void ExpectVel(AActor *actor, DVector3 vel)
	{
		EXPECT_NEAR(actor->Vel.X, vel.X, 1e-9);
		EXPECT_NEAR(actor->Vel.Y, vel.Y, 1e-9);
		EXPECT_NEAR(actor->Vel.Z, vel.Z, 1e-9);
	}
};

TEST_F(MovementTest, StopAlwaysRunsTheStopCheckOfItsPlayersPawn)
{
	AActor *pawn = MakePlayer(0, Pawn, "pawn");
	pawn->Vel = DVector3(1., 2., 3.);
	players[0].Vel = DVector2(4., 5.);
	Call("A_Stop", pawn, {});
	ExpectVel(pawn, DVector3(0., 0., 0.));
	EXPECT_EQ(players[0].Vel, DVector2(0., 0.));
	Call("A_Stop", pawn, {});
	EXPECT_EQ(StandInCalls(), (AMovementLog{ExpectCall("APlayerPawn::PlayIdle", pawn), ExpectCall("APlayerPawn::PlayIdle", pawn)}));

	// A prediction, a monster: no check.
	HeardLog().Clear();
	players[0].cheats = 0x2000;
	players[0].Vel = DVector2(4., 5.);
	Call("A_Stop", pawn, {});
	Call("A_Stop", Self, {});
	EXPECT_EQ(players[0].Vel, DVector2(4., 5.));
	EXPECT_EQ(StandInCalls(), AMovementLog{});
}

TEST_F(MovementTest, ChangeVelocityTurnsAddsOrReplaces)
{
	Self->angle = DAngle(90.);
	Self->Vel = DVector3(1., 1., 1.);
	Call("A_ChangeVelocity", Self, {VMValue(3.), VMValue(4.), VMValue(5.)});
	ExpectVel(Self, DVector3(4., 5., 6.));
	// Turned by 90: (3, 4) becomes (-4, 3).
	Call("A_ChangeVelocity", Self, {VMValue(3.), VMValue(4.), VMValue(5.), VMValue(1 | 2)});
	ExpectVel(Self, DVector3(-4., 3., 5.));
	// The selected actor's angle and velocity.
	Victim->angle = DAngle(180.);
	Victim->Vel = DVector3(0., 0., 0.);
	Call("A_ChangeVelocity", Self, {VMValue(3.), VMValue(4.), VMValue(0.), VMValue(1), VMValue(2)});
	ExpectVel(Victim, DVector3(-3., -4., 0.));
	ExpectVel(Self, DVector3(-4., 3., 5.));
}

TEST_F(MovementTest, TheStopCheckRunsOnlyWhenMovementEnds)
{
	AActor *pawn = MakePlayer(0, Pawn, "pawn");
	struct Case
	{
		const char *Name;
		DVector3 Before;
		std::vector<VMValue> Args;
		bool Checked;
	};
	const Case cases[] = {
	    {"A_ChangeVelocity", {0., 0., 0.}, {VMValue(1.), VMValue(0.), VMValue(0.)}, false},
	    {"A_ChangeVelocity", {0., 0., 0.}, {VMValue(0.), VMValue(0.), VMValue(0.)}, false},
	    {"A_ChangeVelocity", {2., 0., 1.}, {VMValue(-2.), VMValue(0.), VMValue(-1.)}, true},
	    {"A_ChangeVelocity", {2., 0., 1.}, {VMValue(-2.), VMValue(0.), VMValue(0.)}, false},
	    {"A_ChangeVelocity", {2., 0., 1.}, {VMValue(0.), VMValue(0.), VMValue(0.), VMValue(2)}, true},
	    {"A_ScaleVelocity", {2., 0., 1.}, {VMValue(0.)}, true},
	    {"A_ScaleVelocity", {2., 0., 1.}, {VMValue(0.5)}, false},
	    {"A_ScaleVelocity", {0., 0., 0.}, {VMValue(0.)}, false},
	};
	for (const Case &c : cases)
	{
		HeardLog().Clear();
		pawn->Vel = c.Before;
		Call(c.Name, pawn, c.Args);
		EXPECT_EQ(StandInCalls().size(), c.Checked ? 1u : 0u) << c.Name << " " << c.Before.X;
	}
	pawn->Vel = DVector3(2., 4., 6.);
	Call("A_ScaleVelocity", pawn, {VMValue(1.5)});
	ExpectVel(pawn, DVector3(3., 6., 9.));
}

TEST_F(MovementTest, RecoilPushesAwayFromTheFacing)
{
	Self->angle = DAngle(90.);
	Self->Vel = DVector3(1., 1., 7.);
	Call("A_Recoil", Self, {VMValue(10.)});
	ExpectVel(Self, DVector3(1., -9., 7.));
}

TEST_F(MovementTest, TurnsGoToTheSelectedActorWithTheirFlags)
{
	Call("A_SetAngle", Self, {VMValue(45.), VMValue(2)});
	EXPECT_EQ(Self->angle, DAngle(45.));
	// Pointer 2 selects the target; flag 1 clamps even a monster's pitch.
	Call("A_SetPitch", Self, {VMValue(120.), VMValue(1), VMValue(2)});
	EXPECT_EQ(Victim->pitch, DAngle(89.));
	Call("A_SetPitch", Self, {VMValue(-120.), VMValue(0), VMValue(2)});
	EXPECT_EQ(Victim->pitch, DAngle(-120.));
	Call("A_SetRoll", Self, {VMValue(-30.), VMValue(0), VMValue(4)}); // no master: nothing
	EXPECT_EQ(Self->roll, DAngle(0.));
	Call("A_SetRoll", Self, {VMValue(-30.)});
	EXPECT_EQ(Self->roll, DAngle(-30.));
	EXPECT_EQ(StandInCalls(), AMovementLog{});
}

// A player's pitch stays inside the player's view limits, and flag 2 asks
// for the change of view to be interpolated.
TEST_F(MovementTest, APlayersTurnsKeepItsViewLimitsAndInterpolateOnRequest)
{
	AActor *pawn = MakePlayer(0, Pawn, "pawn");
	players[0].MinPitch = -30.;
	players[0].MaxPitch = 40.;
	struct Case
	{
		const char *action;
		double value;
		int flags;
		double expected;
		bool interpolated;
	};
	const Case cases[] = {
		{"A_SetPitch", 60., 1, 40., false},
		{"A_SetPitch", -60., 3, -30., true},
		{"A_SetPitch", 10., 0, 10., false},
		{"A_SetAngle", 90., 2, 90., true},
		{"A_SetAngle", 100., 0, 100., false},
		{"A_SetRoll", 15., 2, 15., true},
		{"A_SetRoll", 20., 1, 20., false},
	};
	for (const Case &c : cases)
	{
		players[0].cheats = 0;
		Call(c.action, pawn, {VMValue(c.value), VMValue(c.flags)});
		const DAngle got = std::string(c.action) == "A_SetPitch" ? pawn->pitch
		    : std::string(c.action) == "A_SetAngle"               ? pawn->angle
		                                                          : pawn->roll;
		EXPECT_EQ(got, DAngle(c.expected)) << c.action << " " << c.value;
		EXPECT_EQ((players[0].cheats & CHEAT_INTERPVIEW) != 0, c.interpolated) << c.action << " " << c.value;
	}
	players[0].cheats = 0;
	players[0].MinPitch = -90.;
	players[0].MaxPitch = 90.;
}

} // namespace

namespace
{

class FaceMovementTest : public MovementTest
{
protected:
	int Face(AActor *self, std::vector<VMValue> args)
	{
		int result = -1;
		Caller.CallMethod("AActor", "A_FaceMovementDirection", self, args, ZeroCells(5), &result);
		return result;
	}
};

TEST_F(FaceMovementTest, TurnsTowardTheMovementWithinTheLimits)
{
	struct Case
	{
		double Angle, Pitch;
		DVector3 Vel;
		double Offset, AngleLimit, PitchLimit;
		int Flags;
		double NewAngle, NewPitch;
	};
	const Case cases[] = {
	    {0., 0., {0., 1., 0.}, 0, 0, 0, 0, 90., 0.},
	    {0., 0., {0., 1., 0.}, 10, 0, 0, 0, 100., 0.},       // plus the offset
	    {0., 0., {0., 1., 0.}, 0, 30, 0, 0, 30., 0.},        // at most the limit
	    {0., 0., {0., 1., 0.}, 5, 30, 0, 0, 35., 0.},        // the limit and the offset
	    {0., 0., {0., -1., 0.}, 0, 30, 0, 0, -30., 0.},
	    {0., 0., {0., 1., 0.}, 0, 120, 0, 0, 90., 0.},       // within the limit
	    {45., 0., {0., 0., 1.}, 0, 0, 0, 0, 45., -90.},      // no horizontal speed: the angle stays
	    {0., 0., {1., 0., -1.}, 0, 0, 0, 0, 0., 45.},        // moving down looks down
	    {0., 0., {1., 0., -1.}, 0, 0, 10, 0, 0., 10.},       // a pitch limit
	    {0., 20., {1., 0., -1.}, 0, 0, 10, 0, 0., 30.},
	    {0., 0., {0., 1., 1.}, 0, 0, 0, 1, 90., 0.},         // no pitch
	    {0., 0., {0., 1., 1.}, 0, 0, 0, 4, 0., -45.},        // no angle
	};
	for (const Case &c : cases)
	{
		Self->angle = DAngle(c.Angle);
		Self->pitch = DAngle(c.Pitch);
		Self->Vel = c.Vel;
		EXPECT_EQ(Face(Self, {VMValue(c.Offset), VMValue(c.AngleLimit), VMValue(c.PitchLimit), VMValue(c.Flags)}), 1);
		EXPECT_NEAR(Self->angle.Degrees, c.NewAngle, 1e-6) << c.Vel.X << " " << c.Vel.Y << " " << c.Flags;
		EXPECT_NEAR(Self->pitch.Degrees, c.NewPitch, 1e-6) << c.Vel.X << " " << c.Vel.Z << " " << c.Flags;
	}
}

TEST_F(FaceMovementTest, RefusesBothSkipsAndNobody)
{
	Self->Vel = DVector3(0., 1., 0.);
	EXPECT_EQ(Face(Self, {VMValue(0.), VMValue(0.), VMValue(0.), VMValue(1 | 4)}), 0);
	EXPECT_EQ(Face(Self, {VMValue(0.), VMValue(0.), VMValue(0.), VMValue(0), VMValue(4)}), 0); // no master
	EXPECT_EQ(Self->angle, DAngle(0.));
	// The selected actor turns.
	Victim->Vel = DVector3(-1., 0., 0.);
	EXPECT_EQ(Face(Self, {VMValue(0.), VMValue(0.), VMValue(0.), VMValue(1), VMValue(2)}), 1);
	EXPECT_NEAR(Victim->angle.Normalized360().Degrees, 180., 1e-9);
}

TEST_F(MovementTest, SeekerMissileLooksTurnsAndForgets)
{
	// A seeker missile fired by its owner, flying along 90 at half its
	// speed; a monster 40 ahead along 0, in the missile's own blockmap cell.
	LoadLevel();
	Self->target = MakeActor(Thing, "owner");
	Self->flags2 |= MF2_SEEKERMISSILE;
	Self->Speed = 10;
	Stand(Self, 0., 0.);
	Stand(Victim, 40., 0.);
	Victim->flags |= MF_SHOOTABLE;
	Victim->flags3 |= MF3_ISMONSTER;
	// Drawn, so that the search's sight check finds it (a bare actor has no
	// style at all).
	Victim->RenderStyle = FRenderStyle(STYLE_Normal);
	Victim->Alpha = 1;
	const auto fly = [this] {
		Self->angle = DAngle(90.);
		Self->Vel = DVector3(0., 5., 0.);
	};

	// Flag 1 with a chance of 256 always finds it; the turn is half the 90
	// off, precise and at the current speed.
	Self->tracer = nullptr;
	fly();
	Call("A_SeekerMissile", Self, {VMValue(-5), VMValue(200), VMValue(1 | 2 | 4), VMValue(256), VMValue(3)});
	EXPECT_EQ(Self->tracer.Get(), Victim);
	EXPECT_NEAR(Self->angle.Degrees, 45., 1e-9);
	ExpectVel(Self, DVector3(5. * DAngle(45.).Cos(), 5. * DAngle(45.).Sin(), 0.));
	// Without those flags the turn is by turnmax at the missile's speed.
	fly();
	Call("A_SeekerMissile", Self, {VMValue(10), VMValue(20), VMValue(0)});
	EXPECT_NEAR(Self->angle.Degrees, 70., 1e-9);
	ExpectVel(Self, DVector3(10. * DAngle(70.).Cos(), 10. * DAngle(70.).Sin(), 0.));

	// A chance of 0 never searches; with a tracer there is no search.
	Self->tracer = nullptr;
	Call("A_SeekerMissile", Self, {VMValue(10), VMValue(20), VMValue(1), VMValue(0)});
	EXPECT_EQ(Self->tracer.Get(), nullptr);
	AActor *other = MakeActor(Thing, "other");
	other->flags |= MF_SHOOTABLE;
	Stand(other, 0., 30.);
	Self->tracer = other;
	Call("A_SeekerMissile", Self, {VMValue(10), VMValue(20), VMValue(1), VMValue(256)});
	EXPECT_EQ(Self->tracer.Get(), other);

	// A failed seek forgets the tracer only with flag 1.
	Victim->flags5 |= MF5_CANTSEEK;
	Self->tracer = Victim;
	Call("A_SeekerMissile", Self, {VMValue(10), VMValue(20), VMValue(0)});
	EXPECT_EQ(Self->tracer.Get(), Victim);
	Call("A_SeekerMissile", Self, {VMValue(10), VMValue(20), VMValue(1)});
	EXPECT_EQ(Self->tracer.Get(), nullptr);
	Victim->flags5 &= ~MF5_CANTSEEK;

	// A destroyed tracer counts as none.
	AActor *gone = MakeActor(Thing, "gone");
	Self->tracer = gone;
	gone->Destroy();
	Call("A_SeekerMissile", Self, {VMValue(10), VMValue(20), VMValue(1), VMValue(256)});
	EXPECT_EQ(Self->tracer.Get(), Victim);
}

} // namespace
