// Monster melee, the combo attack, and damage to the calling actor.

#include <string>
#include <vector>

#include "support/attack_fixture.h"
#include "support/sound_harness.h"

namespace
{

using AMeleeattacksLog = std::vector<std::string>;

class MeleeAttackTest : public AttackTest
{
protected:
	void Melee(std::vector<VMValue> args) { Caller.CallMethod("AActor", "A_CustomMeleeAttack", Self, args, ZeroCells(5)); }
	void DamageSelf(std::vector<VMValue> args) { Caller.CallMethod("AActor", "A_DamageSelf", Self, args, ZeroCells(7)); }
};

TEST_F(MeleeAttackTest, InReachDamagesOutOfReachMisses)
{
	struct Case
	{
		bool InReach;
		const char *Type;
		bool Bleed;
		double Factor; // the victim's damage factor: a hit of 12 deals 12 times it
		AMeleeattacksLog Expected;
		int Bled; // the damage the victim bleeds by; 0 none
	};
	// Melee reach is 44 plus the victim's radius of 20: in reach at 50 to
	// the east, out of it at 70. Reach is the level's: distance, heights,
	// then sight.
	LoadLevel();
	UseLevelDamage();
	Self->meleerange = 44;
	// Code-built classes start with every factor at 0.
	Self->DamageMultiply = 1;
	Stand(Self, Grid->CenterX(0), Grid->CenterY(0));
	Victim->flags |= MF_SHOOTABLE;
	// Seen: a bare actor has no style, which counts as invisible.
	Victim->RenderStyle = FRenderStyle(STYLE_Normal);
	Victim->Alpha = 1;
	auto sight = ExpectCall("P_CheckSight", Self, Victim, 0);
	const Case cases[] = {
	    {false, "None", true, 1, {ExpectCall("S_Sound", Self, 1, FSoundID(3), 1., 1.)}, 0},
	    {true, "None", false, 1,
	        {sight, ExpectCall("S_Sound", Self, 1, FSoundID(2), 1., 1.),
	            ExpectCall("P_DamageMobj", Victim, Self, Self, 12, NAME_Melee, 0, DAngle(0.))},
	        0},
	    // The dealt damage bleeds: two decals for 24.
	    {true, "Claw", true, 2,
	        {sight, ExpectCall("S_Sound", Self, 1, FSoundID(2), 1., 1.),
	            ExpectCall("P_DamageMobj", Victim, Self, Self, 12, FName("Claw"), 0, DAngle(0.))},
	        24},
	    // Nothing dealt: the requested damage bleeds, one decal for 12.
	    {true, "None", true, 0,
	        {sight, ExpectCall("S_Sound", Self, 1, FSoundID(2), 1., 1.),
	            ExpectCall("P_DamageMobj", Victim, Self, Self, 12, NAME_Melee, 0, DAngle(0.))},
	        12},
	};
	for (const Case &c : cases)
	{
		Stand(Victim, Self->pos.X + (c.InReach ? 50 : 70), Self->pos.Y);
		Victim->health = 100;
		Victim->DamageFactor = c.Factor;
		HeardLog().Clear();
		const int decals = c.Bled != 0 ? BleedCount(c.Bled, 5) : 0;
		Melee({VMValue(12), VMValue(2), VMValue(3), NameCell(FName(c.Type)), VMValue(c.Bleed ? 1 : 0)});
		EXPECT_EQ(WithoutBleedTraces(StandInCalls(), Victim), c.Expected) << c.Type << c.InReach;
		EXPECT_EQ(BleedTraces(StandInCalls(), Victim), decals) << c.Type << c.InReach;
		EXPECT_EQ(Victim->health, c.InReach ? 100 - int(12 * c.Factor) : 100) << c.Type << c.InReach;
	}

	HeardLog().Clear();
	Self->target = nullptr;
	Melee({VMValue(12)});
	EXPECT_EQ(StandInCalls(), AMeleeattacksLog{});
}

TEST_F(MeleeAttackTest, ComboFiresItsMissileOutOfReach)
{
	LoadLevel();
	PClassActor *ballclass = NewActorClass(RootActorClass(), "Ball");
	auto *defaults = reinterpret_cast<AActor *>(ballclass->DefaultInstance);
	defaults->flags |= MF_MISSILE | MF_NOGRAVITY;
	defaults->flags2 |= MF2_SEEKERMISSILE;
	defaults->Speed = 10;
	defaults->radius = 4;
	defaults->Height = 8;
	const DVector3 start(Grid->CenterX(0), Grid->CenterY(0), 10.);
	Stand(Self, start.X, start.Y, start.Z);
	Stand(Victim, start.X + 60., start.Y + 20., 0.);
	Self->meleerange = 0;
	HeardLog().Clear();
	// A quarter of the way through the bob: its top, 8 up.
	Self->flags2 |= MF2_FLOATBOB;
	Self->FloatBobPhase = 16;
	Caller.CallMethod("AActor", "A_CustomComboAttack", Self, {ClassCell(ballclass), VMValue(40.), VMValue(8)},
	    ZeroCells(6));
	// Out of reach (its reach is the victim's radius of 20 alone): no
	// sight is asked.
	EXPECT_TRUE(StandInCalls().empty());
	// It turned to its target before it fired.
	EXPECT_NEAR((Self->angle - Self->AngleTo(Victim)).Normalized180().Degrees, 0., 1e-9);
	EXPECT_EQ(Self->pos, start);
	AActor *ball = NewestOf(ballclass);
	ASSERT_NE(ball, nullptr);
	// Raised by 8 + 40 - 32, fired from 32 above that at the victim, and
	// moved half a step ahead by the spawn check with the shooter's radius.
	const DVector3 from = start + DVector3(0., 0., 16.);
	const DVector3 aim = Victim->pos - from;
	const DVector3 vel = aim * (10. / aim.Length());
	EXPECT_NEAR(ball->Vel.X, vel.X, 1e-9);
	EXPECT_NEAR(ball->Vel.Y, vel.Y, 1e-9);
	EXPECT_NEAR(ball->Vel.Z, vel.Z, 1e-9);
	EXPECT_NEAR(ball->pos.X, from.X + vel.X / 2, 1e-9);
	EXPECT_NEAR(ball->pos.Y, from.Y + vel.Y / 2, 1e-9);
	EXPECT_NEAR(ball->pos.Z, from.Z + 32. + vel.Z / 2, 1e-9);
	EXPECT_EQ(ball->target.Get(), Self);
	EXPECT_EQ(ball->tracer, Victim);

	// In reach (44 + 20 beyond the 63.2 between them, the heights
	// overlapping, in sight), the melee and no missile.
	UseLevelDamage();
	Self->meleerange = 44;
	Self->DamageMultiply = 1;
	Victim->DamageFactor = 1;
	Victim->flags |= MF_SHOOTABLE;
	Victim->RenderStyle = FRenderStyle(STYLE_Normal);
	Victim->Alpha = 1;
	Victim->health = 100;
	HeardLog().Clear();
	Caller.CallMethod("AActor", "A_CustomComboAttack", Self, {ClassCell(ballclass), VMValue(40.), VMValue(8)},
	    ZeroCells(6));
	EXPECT_EQ(StandInCalls(),
	    (AMeleeattacksLog{ExpectCall("P_CheckSight", Self, Victim, 0),
	        // The melee sound is no sound: nothing is heard.
	        ExpectCall("P_DamageMobj", Victim, Self, Self, 8, NAME_Melee, 0, DAngle(0.))}));
	EXPECT_EQ(Victim->health, 92);
	EXPECT_EQ(NewestOf(ballclass), ball) << "no second missile";
}

TEST_F(MeleeAttackTest, DamageSelfFlagsAndAmounts)
{
	Self->health = 100;
	struct Case
	{
		int Amount;
		int Flags;
		const char *Expected;
	};
	const Case cases[] = {
	    {-20, 0, "heal 20"},
	    {-20, 0x4, "damage 80 flags 0x11"},
	    {0, 0, ""},
	    {15, 0, "damage 15 flags 0x1"},
	    {15, 0x2, "damage 15 flags 0x0"},
	    {15, 0x2 | 0x4, "damage 115 flags 0x11"},
	    {15, 0x1 | 0x2 | 0x8 | 0x10 | 0x20, "damage 15 flags 0x1d0"},
	};
	// Room to heal: up to 200.
	Self->StartHealth = 200;
	for (const Case &c : cases)
	{
		HeardLog().Clear();
		Self->health = 100;
		DamageSelf({VMValue(c.Amount), NameCell(FName("Acid")), VMValue(c.Flags)});
		AMeleeattacksLog expected;
		int amount = 0, flags = 0;
		if (sscanf(c.Expected, "heal %d", &amount) == 1)
			EXPECT_EQ(Self->health, 100 + amount);
		else if (sscanf(c.Expected, "damage %d flags %x", &amount, &flags) == 2)
			expected.push_back(ExpectCall("P_DamageMobj", Self, Self, Self, amount, FName("Acid"), flags, DAngle(0.)));
		EXPECT_EQ(StandInCalls(), expected) << c.Expected;
	}
}

TEST_F(MeleeAttackTest, DamageSelfFilters)
{
	Self->Species = FName("Imp");
	PClassActor *other = NewActorClass(RootActorClass(), "Other");
	struct Case
	{
		PClassActor *Filter;
		const char *Species;
		int Flags;
		bool Hit;
	};
	const Case cases[] = {
	    {nullptr, "None", 0, true},
	    {Thing, "None", 0, true},
	    {other, "None", 0, false},
	    {other, "None", 0x40, true},
	    {Thing, "None", 0x40, false},
	    {nullptr, "Imp", 0, true},
	    {nullptr, "Orc", 0, false},
	    {nullptr, "Orc", 0x80, true},
	    {Thing, "Orc", 0, false},
	    {Thing, "Orc", 0x100, true},
	    {other, "Orc", 0x100, false},
	};
	for (const Case &c : cases)
	{
		HeardLog().Clear();
		DamageSelf({VMValue(5), NameCell(NAME_None), VMValue(c.Flags), ClassCell(c.Filter), NameCell(FName(c.Species))});
		EXPECT_EQ(StandInCalls().size(), c.Hit ? 1u : 0u) << c.Species << " " << c.Flags;
	}
}

TEST_F(MeleeAttackTest, DamageSelfSourceInflictorAndTheirDamageType)
{
	Self->master = MakeActor(Thing, "boss");
	Victim->DamageType = FName("Ice");
	DamageSelf({VMValue(5), NameCell(FName("Fire")), VMValue(0x200 | 0x2), ClassCell(nullptr), NameCell(NAME_None),
	    VMValue(0x4), VMValue(0x2)});
	DamageSelf({VMValue(5), NameCell(FName("Fire")), VMValue(0x200 | 0x2), ClassCell(nullptr), NameCell(NAME_None),
	    VMValue(0x4), VMValue(0x1)});
	EXPECT_EQ(StandInCalls(), (AMeleeattacksLog{ExpectCall("P_DamageMobj", Self, Victim, Self->master.Get(), 5, FName("Ice"), 0, DAngle(0.)),
	                              ExpectCall("P_DamageMobj", Self, nullptr, Self->master.Get(), 5, FName("Fire"), 0, DAngle(0.))}));
}

} // namespace
