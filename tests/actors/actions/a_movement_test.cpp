// Stopping, pushing and scaling velocities, and the stop check of pawns.

#include <string>
#include <vector>

#include "support/attack_fixture.h"

namespace
{

using Log = std::vector<std::string>;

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
	EXPECT_EQ(StandInCalls(), (Log{ExpectCall("APlayerPawn::PlayIdle", pawn), ExpectCall("APlayerPawn::PlayIdle", pawn)}));

	// A prediction, a monster: no check.
	StandInLog.Calls.Clear();
	players[0].cheats = 0x2000;
	players[0].Vel = DVector2(4., 5.);
	Call("A_Stop", pawn, {});
	Call("A_Stop", Self, {});
	EXPECT_EQ(players[0].Vel, DVector2(4., 5.));
	EXPECT_EQ(StandInCalls(), Log{});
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
		StandInLog.Calls.Clear();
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
	Call("A_SetPitch", Self, {VMValue(120.), VMValue(1), VMValue(2)});
	Call("A_SetRoll", Self, {VMValue(-30.), VMValue(0), VMValue(4)}); // no master: nothing
	Call("A_SetRoll", Self, {VMValue(-30.)});
	EXPECT_EQ(StandInCalls(), (Log{ExpectCall("AActor::SetAngle", Self, DAngle(45.), 2),
	                              ExpectCall("AActor::SetPitch", Victim, DAngle(120.), 1),
	                              ExpectCall("AActor::SetRoll", Self, DAngle(-30.), 0)}));
	EXPECT_EQ(Self->angle, DAngle(45.));
	EXPECT_EQ(Victim->pitch, DAngle(120.));
}

} // namespace
