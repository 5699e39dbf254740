// Friendliness, size, tics, argument countdowns, console variables and
// player input as state code sets and reads them.

#include <climits>
#include <string>
#include <vector>

#include "combat/p_interaction.h"
#include "console/c_cvars.h"
#include "player/p_pspr.h"
#include "playsim/p_map.h"
#include "support/attack_fixture.h"
#include "support/full_damage.h"
#include "support/sound_harness.h"

namespace
{

using Log = std::vector<std::string>;

// Tests for actor settings calls, each made through the fixture's Caller on real actors.
class ActorSettingsTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		// Hits run the whole damage pipeline, on actors it hurts in full.
		UseLevelDamage();
		TakeFullDamage({Thing, Pawn}, {Self, Victim});
	}

	// Calls an AActor method with the given arguments, padded with ndefaults zero defaults, and
	// returns its int result, or -1 when none is written.
	int Call(const char *name, AActor *self, std::vector<VMValue> args, int ndefaults)
	{
		int result = -1;
		Caller.CallMethod("AActor", name, self, args, ZeroCells(ndefaults), &result);
		return result;
	}
	// Same call, but reads the result into a float slot.
	double CallFloat(const char *name, AActor *self, std::vector<VMValue> args, int ndefaults)
	{
		double result = -1;
		VMReturn ret;
		ret.FloatAt(&result);
		Caller.CallMethod("AActor", name, self, args, ZeroCells(ndefaults), &ret);
		return result;
	}
};

TEST_F(ActorSettingsTest, CopyFriendlinessFromTheSelectedActor)
{
	Victim->flags |= MF_FRIENDLY;
	Victim->FriendPlayer = 2;
	// Self copies both the friendly flag and the friend player number from the selected actor.
	Call("A_CopyFriendliness", Self, {VMValue(2)}, 1);
	EXPECT_NE(Self->flags & MF_FRIENDLY, 0u);
	EXPECT_EQ(Self->FriendPlayer, 2);
	// Never for a player's actor; nothing without a source.
	AActor *pawn = MakePlayer(0, Pawn, "pawn");
	pawn->target = Victim;
	// The pawn stays unfriendly although its target is friendly.
	Call("A_CopyFriendliness", pawn, {VMValue(2)}, 1);
	EXPECT_EQ(pawn->flags & MF_FRIENDLY, 0u);
	Victim->flags &= ~MF_FRIENDLY;
	// Self keeps the friendliness it copied earlier.
	Call("A_CopyFriendliness", Self, {VMValue(4)}, 1);
	EXPECT_NE(Self->flags & MF_FRIENDLY, 0u);
}

TEST_F(ActorSettingsTest, ConsoleVariablesAsScriptsSeeThem)
{
	FFloatCVar plain("test_action_plain", 2.5f, 0);
	FIntCVar hidden("test_action_hidden", 4, CVF_HIDDEN);
	FIntCVar user("test_action_user", 5, CVF_USERINFO);
	// An unnamed copy with its own value, set into player 0's userinfo under the user variable's
	// name.
	FIntCVar copy(nullptr, 9, CVF_USERINFO);
	AActor *pawn = MakePlayer(0, Pawn, "pawn");
	players[0].userinfo.Insert(FName("test_action_user"), &copy);
	EXPECT_EQ(CallFloat("GetCVar", Self, {VMValue("test_action_plain")}, 1), 2.5);
	EXPECT_EQ(CallFloat("GetCVar", Self, {VMValue("test_action_hidden")}, 1), 0.);
	// A user variable reads 0 for an actor with no player, not its global value 5.
	EXPECT_EQ(CallFloat("GetCVar", Self, {VMValue("test_action_user")}, 1), 0.); // no player
	// A player's actor reads that player's copy, 9, not the global 5.
	EXPECT_EQ(CallFloat("GetCVar", pawn, {VMValue("test_action_user")}, 1), 9.); // the player's copy
	EXPECT_EQ(CallFloat("GetCVar", pawn, {VMValue("test_action_unknown")}, 1), 0.);
	// The userinfo holds a pointer to the local copy, so it is cleared before the copy goes out of
	// scope.
	players[0].userinfo.Clear();
}

TEST_F(ActorSettingsTest, PlayerInputOfTheSelectedActorsPlayer)
{
	AActor *pawn = MakePlayer(0, Pawn, "pawn");
	// A distinctive yaw value, so only a read that reaches player 0's command returns it.
	players[0].original_cmd.yaw = -1234;
	Self->tracer = pawn;
	EXPECT_EQ(Call("GetPlayerInput", Self, {VMValue(3)}, 2), 0);  // no player
	EXPECT_EQ(Call("GetPlayerInput", Self, {VMValue(3), VMValue(8)}, 2), -1234);
	EXPECT_EQ(Call("GetPlayerInput", Self, {VMValue(3), VMValue(4)}, 2), 0); // nobody
	// Restores player 0's command for later tests.
	players[0].original_cmd = usercmd_t{};
}

TEST_F(ActorSettingsTest, SetSizeRelinksAndUndoesWhatDoesNotFit)
{
	LoadLevel();
	Self->flags |= MF_SOLID;
	Self->radius = 16;
	Self->Height = 40;
	Self->SetOrigin(DVector3(Grid->CenterX(1), Grid->CenterY(0), 0.), false);
	// A solid neighbour 40 units east: in the way of a radius above 32.
	AActor *neighbour = MakeActor(Thing, "neighbour");
	neighbour->flags |= MF_SOLID;
	neighbour->radius = 8;
	neighbour->Height = 56;
	neighbour->SetOrigin(Self->pos + DVector3(40., 0., 0.), false);

	// With the fit test left at its zero default, the new size is taken as given.
	EXPECT_EQ(Call("A_SetSize", Self, {VMValue(20.), VMValue(50.)}, 3), 1);
	EXPECT_EQ(Self->radius, 20.);
	EXPECT_EQ(Self->Height, 50.);
	// Negative sizes keep the current ones.
	EXPECT_EQ(Call("A_SetSize", Self, {VMValue(-1.), VMValue(60.)}, 3), 1);
	EXPECT_EQ(Self->radius, 20.);
	EXPECT_EQ(Self->Height, 60.);
	EXPECT_EQ(Call("A_SetSize", Self, {VMValue(24.), VMValue(-1.)}, 3), 1);
	EXPECT_EQ(Self->radius, 24.);
	EXPECT_EQ(Self->Height, 60.);

	// Tested and not fitting, beside the neighbour or under the ceiling:
	// undone.
	struct Case
	{
		double Radius, Height;
	};
	// Radius 40 reaches the neighbour 40 units away, whose radius is 8; height 200 is past the
	// ceiling; the last case has both.
	const Case misfits[] = {{40., 60.}, {-1., 200.}, {40., 200.}};
	for (const Case &c : misfits)
	{
		// The third argument turns the fit test on; a failed test returns 0 and restores the
		// previous size.
		EXPECT_EQ(Call("A_SetSize", Self, {VMValue(c.Radius), VMValue(c.Height), VMValue(1)}, 3), 0)
		    << c.Radius << " " << c.Height;
		EXPECT_EQ(Self->radius, 24.);
		EXPECT_EQ(Self->Height, 60.);
	}
	// Still linked where it stands, and fitting with its old size.
	EXPECT_EQ(Self->Sector, Grid->Cell(1, 0));
	bool listed = false;
	for (AActor *mo = Self->Sector->thinglist; mo != nullptr; mo = mo->snext)
		listed |= mo == Self;
	EXPECT_TRUE(listed);
	// The restored size still fits where Self stands.
	EXPECT_TRUE(P_TestMobjLocation(Self));

	// What fits passes the test; without the test a misfit is kept.
	EXPECT_EQ(Call("A_SetSize", Self, {VMValue(30.), VMValue(100.), VMValue(1)}, 3), 1);
	EXPECT_EQ(Self->radius, 30.);
	EXPECT_EQ(Self->Height, 100.);
	// Untested, radius 40 is kept although it now overlaps the neighbour, as the failing location
	// test shows.
	EXPECT_EQ(Call("A_SetSize", Self, {VMValue(40.), VMValue(-1.)}, 3), 1);
	EXPECT_EQ(Self->radius, 40.);
	EXPECT_FALSE(P_TestMobjLocation(Self));

	// A pawn's full height follows.
	auto *pawn = static_cast<APlayerPawn *>(MakePlayer(0, Pawn, "pawn"));
	pawn->SetOrigin(DVector3(Grid->CenterX(2), Grid->CenterY(1), 0.), false);
	pawn->FullHeight = 56;
	EXPECT_EQ(Call("A_SetSize", pawn, {VMValue(16.), VMValue(30.), VMValue(1)}, 3), 1);
	// A pawn's full height takes the new height.
	EXPECT_EQ(pawn->FullHeight, 30.);
}

TEST_F(ActorSettingsTest, SetTicsOfTheStateOrTheLayer)
{
	auto settics = [this](AActor *self, FStateParamInfo *info, int tics) {
		// Calls A_SetTics as a state action, with Self as both self and invoker, and the given
		// info.
		Caller.CallAction("AActor", "A_SetTics", self, self, info, {VMValue(tics)}, ZeroCells(1));
	};
	settics(Self, &OnActor, 7);
	EXPECT_EQ(Self->tics, 7);
	// With no info the actor's own tics change too.
	settics(Self, nullptr, 9);
	EXPECT_EQ(Self->tics, 9);

	MakeShooterPlayer();
	auto &weapon = *new DPSprite(&players[0], Weapon, 1);
	auto &flash = *new DPSprite(&players[0], Weapon, 1000);
	// Layer 1 comes first and layer 1000 second in player 0's list.
	ASSERT_EQ(players[0].psprites, &weapon);
	ASSERT_EQ(weapon.Next, &flash);
	Player->tics = 3;
	settics(Player, &OnWeapon, 12); // layer 1000
	EXPECT_EQ(flash.Tics, 12);
	EXPECT_EQ(weapon.Tics, 0);
	// A psprite info changes only the layer with its id, not the other layer or the actor.
	EXPECT_EQ(Player->tics, 3);
	// No layer 5 exists, so nothing changes.
	FStateParamInfo nolayer = {nullptr, STATE_Psprite, 5};
	settics(Player, &nolayer, 20);
	EXPECT_EQ(flash.Tics, 12);
	EXPECT_EQ(weapon.Tics, 0);
	// Other kinds change nothing.
	FStateParamInfo item = {nullptr, STATE_StateChain, 1};
	settics(Player, &item, 30);
	EXPECT_EQ(Player->tics, 3);
	// Frees the layers made above.
	players[0].DestroyPSprites();
}

// Counter's three states have no end; Ready is registered as a label so its cell can be passed as
// a jump target, and the labels are cleared in TearDown.
class CountdownTest : public ActorSettingsTest
{
protected:
	void SetUp() override
	{
		ActorSettingsTest::SetUp();
		Counter = NewActorClass(RootActorClass(), "Counter");
		DefineStates(Counter, {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR},
		                          {.Label = "Death", .Frames = "TNT1 B -1", .UseFlags = SUF_ACTOR},
		                          {.Label = "Ready", .Frames = "TNT1 C -1", .UseFlags = SUF_ACTOR}});
		Ready = VMValue(StateLabels.AddPointer(Counter->FindStateByString("Ready", true)));
	}
	void TearDown() override
	{
		StateLabels.Clear();
		ActorSettingsTest::TearDown();
	}
	void Countdown(AActor *self, int argnum, VMValue label = VMValue(0))
	{
		// A label of 0 means none, so the actor goes to its death state instead.
		Caller.CallMethod("AActor", "A_CountdownArg", self, {VMValue(argnum), label}, ZeroCells(2));
	}
	PClassActor *Counter = nullptr;
	VMValue Ready;
};

TEST_F(CountdownTest, ActsWhenTheArgumentWasZero)
{
	AActor *mo = MakeActor(Counter, "counter");
	mo->args[1] = 2;
	FState *const before = mo->curstate;
	Countdown(mo, 1, Ready);
	// Two countdowns take 2 to 0 without acting.
	Countdown(mo, 1, Ready);
	EXPECT_EQ(mo->curstate, before);
	EXPECT_EQ(mo->args[1], 0);
	// The argument was 0, so this call both drops it to -1 and jumps to Ready.
	Countdown(mo, 1, Ready);
	EXPECT_EQ(mo->args[1], -1);
	EXPECT_EQ(mo->curstate, Counter->FindStateByString("Ready", true));
	// Without a label: its death state.
	mo->args[0] = 0;
	Countdown(mo, 0);
	EXPECT_EQ(mo->curstate, Counter->FindStateByString("Death", true));
	// Out of range: nothing.
	Countdown(mo, 5);
	Countdown(mo, -1);
	// args[0] stays at the -1 left by the previous countdown.
	EXPECT_EQ(mo->args[0], -1);

	// A missile explodes; a shootable actor takes its health.
	HeardLog().Clear();
	AActor *shot = MakeActor(Counter, "shot");
	shot->flags |= MF_MISSILE;
	// Unset arguments start at 0, so both of these act on their first countdown.
	Countdown(shot, 4);
	AActor *body = MakeActor(Counter, "body");
	body->flags |= MF_SHOOTABLE;
	body->health = 35;
	Countdown(body, 2);
	EXPECT_EQ(shot->curstate, Counter->FindStateByString("Death", true));
	EXPECT_FALSE(shot->flags & MF_MISSILE);
	// The shootable actor is hurt by its whole health, 35, with no inflictor or source.
	EXPECT_EQ(StandInCalls(), Log{ExpectCall("P_DamageMobj", body, nullptr, nullptr, 35, NAME_None, 8, DAngle(0.))});
	// The lowest value wraps instead of overflowing.
	body->args[2] = INT_MIN;
	Countdown(body, 2);
	// The value wraps to INT_MAX rather than overflowing.
	EXPECT_EQ(body->args[2], INT_MAX);
}

} // namespace
