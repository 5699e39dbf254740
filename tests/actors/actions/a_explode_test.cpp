// Explosions, thrust and damage by distance.

#include <cstddef>
#include <string>
#include <vector>

#include "actors/actions/actionrandom.h"
#include "objects/types.h"
#include "support/attack_fixture.h"
#include "support/self_destroyer.h"

namespace
{

using Log = std::vector<std::string>;

class ExplodeTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		Self->DamageType = FName("Fire");
		Self->pos = DVector3(0., 0., 0.);
	}

	int Explode(AActor *self, std::vector<VMValue> args)
	{
		int result = -1;
		Caller.CallMethod("AActor", "A_Explode", self, args, ZeroCells(9), &result);
		return result;
	}

	// A class whose actors carry the three explosion settings as script fields.
	PClassActor *ClassWithSettings()
	{
		PClassActor *cls = NewActorClass(RootActorClass(), "Bomb");
		_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"");
		cls->AddNativeField(NAME_ExplosionDamage, TypeSInt32, offsetof(AActor, ExplosionDamage));
		cls->AddNativeField(NAME_ExplosionRadius, TypeSInt32, offsetof(AActor, ExplosionRadius));
		cls->AddNativeField(NAME_DontHurtShooter, TypeBool, offsetof(AActor, DontHurtShooter));
		_Pragma("GCC diagnostic pop");
		return cls;
	}
};

TEST_F(ExplodeTest, ExplodeFlagsReachTheBlastAndTheResultIsItsCount)
{
	AActor *pawn = MakePlayer(0, Pawn, "pawn");
	Self->target = pawn;
	AttackStandIn.RadiusCount = 4;
	struct Case
	{
		int Flags;
		bool Alert;
		int BlastFlags;
		const char *Type;
		bool Splash;
	} cases[] = {
	    {0, false, 0, "Fire", true},
	    {0x1, true, 0x1, "Fire", true},
	    {0x4, false, 0x4, "Fire", true},
	    {0x8, false, 0, "None", true},
	    {0x10, false, 0, "Fire", false},
	    {0x1 | 0x4 | 0x8 | 0x10 | 0x2, true, 0x5, "None", false},
	};
	for (const auto &c : cases)
	{
		StandInLog.Calls.Clear();
		int count = Explode(Self, {VMValue(100), VMValue(0), VMValue(c.Flags), VMValue(c.Alert ? 1 : 0), VMValue(30)});
		EXPECT_EQ(count, 4);
		Log expected = {ExpectCall("P_RadiusAttack", Self, pawn, 100, 100, FName(c.Type), c.BlastFlags, 30)};
		if (c.Splash)
			expected.push_back(ExpectCall("P_CheckSplash", Self, 100.));
		if (c.Alert)
			expected.push_back(ExpectCall("P_NoiseAlert", pawn, Self, false, 0.));
		EXPECT_EQ(StandInCalls(), expected) << c.Flags;
	}

	// No alert when the target is no player's.
	StandInLog.Calls.Clear();
	Self->target = Victim;
	Explode(Self, {VMValue(10), VMValue(20), VMValue(0x10), VMValue(1)});
	EXPECT_EQ(StandInCalls(), (Log{ExpectCall("P_RadiusAttack", Self, Victim, 10, 20, FName("Fire"), 0, 0)}));
}

TEST_F(ExplodeTest, NailsGoOutAtAbsoluteAnglesInDoubles)
{
	Self->angle = DAngle(45.);
	PClassActor *nailpuff = NewActorClass(RootActorClass(), "NailPuff");
	for (uint32_t missile : {0u, uint32_t(MF_MISSILE)})
	{
		StandInLog.Calls.Clear();
		Self->flags = missile;
		Explode(Self, {VMValue(0), VMValue(0), VMValue(0x10), VMValue(0), VMValue(0), VMValue(7), VMValue(9),
		                  ClassCell(nailpuff), NameCell(FName("Nail"))});
		Log expected;
		for (int i = 0; i < 7; i++)
		{
			expected.push_back(ExpectCall("P_LineAttack", Self, DAngle(i * 360.0 / 7), 2048., DAngle(0.), 9,
			    NAME_Hitscan, nailpuff, missile ? 0x10 : 0));
		}
		expected.push_back(ExpectCall("P_RadiusAttack", Self, Victim, 0, 0, FName("Nail"), 0, 0));
		EXPECT_EQ(StandInCalls(), expected);
	}
}

TEST_F(ExplodeTest, NegativeDamageTakesTheClassSettings)
{
	AActor *pawn = MakePlayer(0, Pawn, "pawn");
	for (bool donthurt : {false, true})
	{
		StandInLog.Calls.Clear();
		AActor *bomb = MakeActor(ClassWithSettings(), "bomb");
		bomb->DamageType = FName("Fire");
		bomb->target = pawn;
		bomb->ExplosionDamage = 64;
		bomb->ExplosionRadius = 0;
		bomb->DontHurtShooter = donthurt;
		// The arguments' flags and alert are replaced.
		Explode(bomb, {VMValue(-1), VMValue(500), VMValue(0x1 | 0x4), VMValue(1)});
		EXPECT_EQ(StandInCalls(), (Log{ExpectCall("P_RadiusAttack", bomb, pawn, 64, 64, FName("Fire"), donthurt ? 0 : 1, 0),
		                              ExpectCall("P_CheckSplash", bomb, 64.)}));
	}
}

TEST_F(ExplodeTest, NegativeDamageOnAClassWithoutTheFieldsFails)
{
	// Called straight through its record, with nothing on the heap that the
	// exit would leave behind.
	static TArray<VMValue> defaults;
	defaults.Resize(10);
	VMValue cells[2] = {VMValue(static_cast<DObject *>(Self)), VMValue(-1)};
	const AFuncDesc *record = FindNative("AActor", "A_Explode");
	ASSERT_NE(record, nullptr);
	EXPECT_EXIT(record->Function(cells, defaults, 2, nullptr, 0), testing::ExitedWithCode(255),
	    "Variable ExplosionDamage not found in Thing");
}

TEST_F(ExplodeTest, RadiusThrustDefaultsAndTheShootersThrust)
{
	struct Case
	{
		int Force, Distance, Flags;
		int BlastForce, BlastDistance;
	} cases[] = {{0, 0, 0, 128, 128}, {-50, 0, 0, -50, 50}, {70, -5, 0x10, 70, 70}, {20, 35, 0x4, 20, 35}};
	for (const Case &c : cases)
	{
		StandInLog.Calls.Clear();
		Caller.CallMethod("AActor", "A_RadiusThrust", Self, {VMValue(c.Force), VMValue(c.Distance), VMValue(c.Flags)},
		    ZeroCells(4));
		EXPECT_EQ(StandInCalls(),
		    (Log{ExpectCall("P_RadiusAttack", Self, Victim, c.BlastForce, c.BlastDistance, FName("Fire"), c.Flags | 0x8, 0),
		        ExpectCall("P_CheckSplash", Self, double(c.BlastDistance))}));
	}
}

TEST_F(ExplodeTest, RadiusThrustLiftsNoDamageThrustOnlyForTheBlast)
{
	Victim->flags2 = MF2_NODAMAGETHRUST;
	Caller.CallMethod("AActor", "A_RadiusThrust", Self, {VMValue(10)}, ZeroCells(4));
	EXPECT_TRUE(Victim->flags2 & MF2_NODAMAGETHRUST);
	// Kept set with 0x4; not added to a shooter that lacked it.
	Victim->flags2 = 0;
	Caller.CallMethod("AActor", "A_RadiusThrust", Self, {VMValue(10)}, ZeroCells(4));
	EXPECT_FALSE(Victim->flags2 & MF2_NODAMAGETHRUST);
}

TEST_F(ExplodeTest, RadiusDamageSelfByDistance)
{
	Victim->pos = DVector3(30., 40., 0.); // 50 away
	Victim->Height = 56;
	CombatStandIn.DamageDealt = 0;
	Caller.CallMethod("AActor", "A_RadiusDamageSelf", Self, {VMValue(90), VMValue(150.), VMValue(0)}, ZeroCells(4));
	EXPECT_EQ(StandInCalls(), (Log{ExpectCall("P_DamageMobj", Victim, Self, Victim, 60, NAME_BFGSplash, 0, DAngle(0.)),
	                              ExpectCall("P_TraceBleed", 60, Victim, Self)}));

	// Rolls of the small dice, and the dealt damage to the bleed.
	StandInLog.Calls.Clear();
	CombatStandIn.DamageDealt = 7;
	pr_bfgselfdamage.Init(2);
	int total = 0;
	for (int i = 0; i < 3; i++)
		total += (pr_bfgselfdamage() & 7) + 1;
	pr_bfgselfdamage.Init(2);
	Caller.CallMethod("AActor", "A_RadiusDamageSelf", Self, {VMValue(5), VMValue(100.), VMValue(1)}, ZeroCells(4));
	EXPECT_EQ(StandInCalls(), (Log{ExpectCall("P_DamageMobj", Victim, Self, Victim, total, NAME_BFGSplash, 0, DAngle(0.)),
	                              ExpectCall("P_TraceBleed", 7, Victim, Self)}));

	// Out of range: nothing.
	StandInLog.Calls.Clear();
	Caller.CallMethod("AActor", "A_RadiusDamageSelf", Self, {VMValue(5), VMValue(50.)}, ZeroCells(4));
	EXPECT_EQ(StandInCalls(), Log{});
}

TEST_F(ExplodeTest, RadiusDamageSelfFlashGivesTypeAndFlags)
{
	LoadLevel();
	Victim->pos = DVector3(10., 0., 8.);
	Victim->Height = 40;
	PClassActor *flashclass = NewActorClass(RootActorClass(), "Flash");
	auto *flashdefaults = reinterpret_cast<AActor *>(flashclass->DefaultInstance);
	flashdefaults->DamageType = FName("Plasma");
	flashdefaults->flags3 = MF3_FOILINVUL;
	flashdefaults->flags5 = MF5_PUFFGETSOWNER;
	flashdefaults->flags7 = MF7_FOILBUDDHA;
	Caller.CallMethod("AActor", "A_RadiusDamageSelf", Self, {VMValue(20), VMValue(100.), VMValue(0), ClassCell(flashclass)},
	    ZeroCells(4));
	Log calls = StandInCalls();
	ASSERT_EQ(calls.size(), 2u);
	EXPECT_EQ(calls[0], ExpectCall("P_DamageMobj", Victim, Self, Victim, 18, FName("Plasma"), 0x80 | 0x40, DAngle(0.)));
	// The flash spawns at the victim's middle, replaced when its class is.
	AActor *flash = NewestOf(flashclass);
	ASSERT_NE(flash, nullptr);
	EXPECT_EQ(flash->pos, DVector3(10., 0., 18.));
	// A flash that takes its owner's side gets the damaged actor as target.
	EXPECT_EQ(flash->target, Victim);

	PClassActor *brighter = NewActorClass(RootActorClass(), "Flash");
	flashclass->Replacement = brighter;
	Caller.CallMethod("AActor", "A_RadiusDamageSelf", Self, {VMValue(20), VMValue(100.), VMValue(0), ClassCell(flashclass)},
	    ZeroCells(4));
	ASSERT_NE(NewestOf(brighter), nullptr);
	EXPECT_EQ(NewestOf(brighter)->pos, DVector3(10., 0., 18.));
	flashclass->Replacement = nullptr;

	// A flash that does not spawn leaves the plain splash.
	StandInLog.Calls.Clear();
	PClassActor *vanishing = static_cast<PClassActor *>(RUNTIME_CLASS(ASelfDestroyer));
	if (vanishing->DefaultInstance == nullptr)
		vanishing->InitializeDefaults();
	Caller.CallMethod("AActor", "A_RadiusDamageSelf", Self, {VMValue(20), VMValue(100.), VMValue(0), ClassCell(vanishing)},
	    ZeroCells(4));
	EXPECT_EQ(StandInCalls()[0], ExpectCall("P_DamageMobj", Victim, Self, Victim, 18, NAME_BFGSplash, 0, DAngle(0.)));
}

} // namespace
