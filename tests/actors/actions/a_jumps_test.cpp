// Random and conditional jumps, reload counters and weapon selection.

#include <string>
#include <vector>

#include "support/sound_harness.h"
#include "support/world_standins.h"
#include "actors/actions/actionrandom.h"
#include "player/p_pspr.h"
#include "support/attack_fixture.h"

namespace
{

using AJumpsLog = std::vector<std::string>;

class JumpTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		for (FState &state : States)
			Labels.push_back(VMValue(StateLabels.AddPointer(&state)));
	}
	void TearDown() override
	{
		StateLabels.Clear();
		AttackTest::TearDown();
	}

	FState *Jump(std::vector<VMValue> args)
	{
		FState *state = &States[3]; // overwritten by every call
		VMReturn ret;
		ret.PointerAt(reinterpret_cast<void **>(&state));
		Caller.CallAction("AActor", "A_Jump", Self, Self, &OnActor, args, {}, &ret);
		return state;
	}
	FState *OnLayer(const char *name, std::vector<VMValue> args, FStateParamInfo *info)
	{
		FState *state = &States[3];
		VMReturn ret;
		ret.PointerAt(reinterpret_cast<void **>(&state));
		Caller.CallAction("AStateProvider", name, Player, Weapon, info, args, ZeroCells(3), &ret);
		return state;
	}
	FState *Refire(int chance)
	{
		FState *state = &States[3];
		VMReturn ret;
		ret.PointerAt(reinterpret_cast<void **>(&state));
		Caller.CallMethod("AActor", "A_MonsterRefire", Self, {VMValue(chance), Labels[0]}, {}, &ret);
		return state;
	}

	FState States[4] = {};
	std::vector<VMValue> Labels;
};

TEST_F(JumpTest, ChanceDecidesAndASecondDrawPicksTheLabel)
{
	pr_cajump.Init(5);
	const int first = pr_cajump();
	const int second = pr_cajump();
	struct Case
	{
		int Chance;
		int Labels;
		FState *Expected;
		int Draws;
	};
	const Case cases[] = {
	    {256, 1, &States[0], 0},
	    {1000, 1, &States[0], 0},
	    {0, 1, nullptr, 1},
	    {first + 1, 1, &States[0], 1},
	    {first, 1, nullptr, 1},
	    {256, 3, &States[first % 3], 1},
	    {first + 1, 3, &States[second % 3], 2},
	    {256, 0, nullptr, 0},
	};
	for (const Case &c : cases)
	{
		pr_cajump.Init(5);
		std::vector<VMValue> args = {VMValue(c.Chance)};
		args.insert(args.end(), Labels.begin(), Labels.begin() + c.Labels);
		EXPECT_EQ(Jump(args), c.Expected) << c.Chance << " " << c.Labels;
		// The stream moved by exactly the draws the case takes.
		const int next = pr_cajump();
		pr_cajump.Init(5);
		for (int i = 0; i < c.Draws; i++)
			pr_cajump();
		EXPECT_EQ(pr_cajump(), next) << c.Chance << " " << c.Labels;
	}
}

TEST_F(JumpTest, MonsterRefireJumpsWhenTheTargetIsLostOrBlocked)
{
	// Two walled columns: a victim in the other column is out of sight. A
	// friend of the shooter stands halfway to a victim in line of fire.
	GridLevelDesc desc;
	desc.walledColumns = true;
	LoadLevel(desc);
	Stand(Self, Grid->CenterX(0) - 40, Grid->CenterY(0));
	pr_monsterrefire.Init(9);
	const int r = pr_monsterrefire();
	struct Case
	{
		int Chance;
		int TargetHealth;
		bool Sight;
		bool Friend;
		bool Destroyed;
		bool Jumps;
	};
	const Case cases[] = {
	    {r + 1, 100, false, false, false, false}, // below the chance: keep firing
	    {r, 100, true, false, false, false},
	    {r, 100, false, false, false, true},
	    {r, 100, true, true, false, true},
	    {r, 0, true, false, false, true},
	    {r, 100, true, false, true, true},
	};
	for (const Case &c : cases)
	{
		pr_monsterrefire.Init(9);
		Victim = MakeActor(Thing, "victim");
		Victim->flags |= MF_SHOOTABLE;
		// Seen: a bare actor has no style, which counts as invisible.
		Victim->RenderStyle = FRenderStyle(STYLE_Normal);
		Victim->Alpha = 1;
		Stand(Victim, c.Sight ? Grid->CenterX(0) + 40 : Grid->CenterX(1), Grid->CenterY(0));
		Self->target = Victim;
		Victim->health = c.TargetHealth;
		AActor *friendly = nullptr;
		if (c.Friend)
		{
			Self->flags |= MF_FRIENDLY;
			friendly = MakeActor(Thing, "friend");
			friendly->flags |= MF_FRIENDLY | MF_SHOOTABLE;
			Stand(friendly, Grid->CenterX(0), Grid->CenterY(0));
		}
		if (c.Destroyed)
			Victim->Destroy();
		EXPECT_EQ(Refire(c.Chance), c.Jumps ? &States[0] : nullptr) << c.Chance << c.Sight << c.Friend;
		if (c.Destroyed)
		{
			EXPECT_EQ(Self->target.ForceGet(), nullptr);
		}
		Self->flags &= ~MF_FRIENDLY;
		if (friendly != nullptr)
			friendly->Destroy();
		if (!c.Destroyed)
			Victim->Destroy();
	}
	HeardLog().Clear();
	pr_monsterrefire.Init(9);
	Self->target = Victim = MakeActor(Thing, "victim");
	Victim->RenderStyle = FRenderStyle(STYLE_Normal);
	Victim->Alpha = 1;
	Stand(Victim, Grid->CenterX(0) + 40, Grid->CenterY(0));
	Victim->health = 5;
	Refire(r);
	// A shooter that is not friendly asks no aim for friends.
	EXPECT_EQ(StandInCalls(), (AJumpsLog{ExpectCall("P_CheckSight", Self, Victim, 6)}));
}

TEST_F(JumpTest, JumpIfNoAmmoOnlyOnAWeaponLayer)
{
	MakeShooterPlayer();
	// The last attack was the alternate one, whose ammunition is out; its
	// being optional does not count, as the jump requires ammunition.
	Weapon->bAltFire = true;
	LoadWeapon(1, 0);
	Weapon->WeaponFlags |= WIF_ALT_AMMO_OPTIONAL;
	EXPECT_EQ(OnLayer("A_JumpIfNoAmmo", {Labels[1]}, &OnActor), nullptr);
	EXPECT_EQ(StandInCalls(), AJumpsLog{});
	EXPECT_EQ(OnLayer("A_JumpIfNoAmmo", {Labels[1]}, &OnWeapon), &States[1]);
	// No switch to another weapon.
	EXPECT_EQ(StandInCalls(), AJumpsLog{});
	Weapon->Ammo2->Amount = 1;
	EXPECT_EQ(OnLayer("A_JumpIfNoAmmo", {Labels[1]}, &OnWeapon), nullptr);
}

TEST_F(JumpTest, CheckForReloadCountsThenChecksAmmo)
{
	MakeShooterPlayer();
	const std::vector<VMValue> three = {VMValue(3), Labels[2]};
	EXPECT_EQ(OnLayer("A_CheckForReload", three, &OnWeapon), &States[2]);
	EXPECT_EQ(Weapon->ReloadCounter, 1);
	EXPECT_EQ(OnLayer("A_CheckForReload", three, &OnWeapon), &States[2]);
	EXPECT_EQ(Weapon->ReloadCounter, 2);
	EXPECT_EQ(StandInCalls(), AJumpsLog{});
	// The wrap checks the ammunition without switching away from an empty
	// weapon.
	LoadWeapon(0, 0);
	AWeapon *pending = players[0].PendingWeapon.ForceGet();
	EXPECT_EQ(OnLayer("A_CheckForReload", three, &OnWeapon), nullptr);
	EXPECT_EQ(Weapon->ReloadCounter, 0);
	EXPECT_EQ(StandInCalls(), AJumpsLog{});
	EXPECT_EQ(players[0].PendingWeapon.ForceGet(), pending);

	// Without incrementing, a counter of 0 still jumps and stays.
	HeardLog().Clear();
	EXPECT_EQ(OnLayer("A_CheckForReload", {VMValue(3), Labels[2], VMValue(1)}, &OnWeapon), &States[2]);
	EXPECT_EQ(Weapon->ReloadCounter, 0);
	Weapon->ReloadCounter = 2;
	EXPECT_EQ(OnLayer("A_CheckForReload", {VMValue(3), Labels[2], VMValue(1)}, &OnWeapon), nullptr);
	EXPECT_EQ(Weapon->ReloadCounter, 2);

	// A negative count keeps the sign of the counter's remainder.
	Weapon->ReloadCounter = 0;
	EXPECT_EQ(OnLayer("A_CheckForReload", {VMValue(-2), Labels[2]}, &OnWeapon), &States[2]);
	EXPECT_EQ(Weapon->ReloadCounter, 1);

	// A count of 0 does nothing at all rather than divide by zero.
	HeardLog().Clear();
	Weapon->ReloadCounter = 4;
	EXPECT_EQ(OnLayer("A_CheckForReload", {VMValue(0), Labels[2]}, &OnWeapon), nullptr);
	EXPECT_EQ(Weapon->ReloadCounter, 4);
	EXPECT_EQ(StandInCalls(), AJumpsLog{});

	OnLayer("A_ResetReloadCounter", {}, &OnWeapon);
	EXPECT_EQ(Weapon->ReloadCounter, 0);
}

TEST_F(JumpTest, SelectWeaponPendsACarriedWeaponOrPicksAnother)
{
	MakeShooterPlayer();
	PClassActor *otherclass = NamedClass("Launcher", WeaponClass);
	AWeapon *other = static_cast<AWeapon *>(MakeActor(otherclass, "launcher"));
	Player->Inv = other;
	auto select = [&](PClassActor *cls, int flags) {
		int result = -1;
		Caller.CallMethod("AActor", "A_SelectWeapon", Player, {ClassCell(cls), VMValue(flags)}, ZeroCells(2), &result);
		return result;
	};
	EXPECT_EQ(select(otherclass, 0), 1);
	EXPECT_EQ(players[0].PendingWeapon, other);

	// Already in hand: true, no change pending.
	players[0].PendingWeapon = nullptr;
	players[0].ReadyWeapon = other;
	EXPECT_EQ(select(otherclass, 0), 1);
	EXPECT_EQ(players[0].PendingWeapon, nullptr);
	EXPECT_EQ(StandInCalls(), AJumpsLog{});

	// A weapon the pawn would rather have, but without the ammunition to
	// fire.
	AWeapon *empty = static_cast<AWeapon *>(
	    MakeActor(NamedClass("Sparker", static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon))), "sparker"));
	empty->SelectionOrder = other->SelectionOrder - 1;
	empty->AmmoUse1 = 1;
	empty->Owner = Player;
	empty->Inv = Player->Inv;
	Player->Inv = empty;
	// With the fallback the pawn picks the best weapon it carries that can
	// fire, the one in hand, and lowers the one in hand for it: lowering
	// allows the switch again.
	struct Case
	{
		PClassActor *Class;
		int Flags;
		int Result;
		bool Lowered;
	} cases[] = {{nullptr, 0, 0, false}, {WeaponClass, 0, 0, false}, {WeaponClass, 1, 1, true}, {nullptr, 1, 1, true}};
	for (const Case &c : cases)
	{
		players[0].WeaponState = WSF_SWITCH_DISABLED;
		EXPECT_EQ(select(c.Class, c.Flags), c.Result) << c.Flags;
		EXPECT_EQ(players[0].WeaponState, c.Lowered ? 0 : WSF_SWITCH_DISABLED) << c.Flags;
	}
	players[0].WeaponState = 0;
	EXPECT_EQ(players[0].PendingWeapon, other);
	// Not a player's pawn.
	int result = -1;
	Caller.CallMethod("AActor", "A_SelectWeapon", Self, {ClassCell(otherclass), VMValue(1)}, ZeroCells(2), &result);
	EXPECT_EQ(result, 0);
}

} // namespace
