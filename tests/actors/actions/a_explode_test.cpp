// Explosions, thrust and damage by distance.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "actors/actions/actionrandom.h"
#include "maploader/p_terrain.h"
#include "objects/types.h"
#include "support/attack_fixture.h"
#include "support/full_damage.h"
#include "support/self_destroyer.h"
#include "support/sound_harness.h"

namespace
{

using AExplodeLog = std::vector<std::string>;

class ExplodeTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		// Hits run the whole damage pipeline, on actors it hurts in full.
		UseLevelDamage();
		TakeFullDamage({Thing, Pawn}, {Self, Victim});
		Self->DamageType = FName("Fire");
		// Blasts walk the blockmap: the spot stands in a level, with a
		// bloodless witness east of it that shows what the blast did.
		LoadLevel();
		// Sight passes between the cells.
		Grid->MarkTwoSided();
		Link(Self, 0.);
		Witness = MakeActor(Thing, "witness");
		Witness->flags |= MF_SHOOTABLE | MF_NOBLOOD;
		Witness->radius = 10;
		Witness->Height = 56;
		Witness->Mass = 100;
		Witness->health = 1000;
		Witness->RadiusDamageFactor = 1;
		Link(Witness, 65. + 10.);
		MakePool();
	}
	void TearDown() override
	{
		AttackTest::TearDown();
		Terrains = SavedTerrains;
		Splashes = SavedSplashes;
	}

	// The floor under the spot is a liquid whose splash leaves a ripple
	// that sounds.
	void MakePool()
	{
		SavedTerrains = Terrains;
		SavedSplashes = Splashes;
		Ripple = NewActorClass(RootActorClass(), "Ripple");
		reinterpret_cast<AActor *>(Ripple->DefaultInstance)->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		FSplashDef splash;
		splash.BaseClass = Ripple;
		splash.SmallSound = splash.Sound = RippleSound;
		Splashes.Clear();
		Splashes.Push(splash);
		FTerrainDef water;
		water.IsLiquid = true;
		water.Splash = 0;
		Terrains.Clear();
		Terrains.Push(FTerrainDef());
		Terrains.Push(water);
		Self->Sector->terrainnum[sector_t::floor] = 1;
	}

	// Puts the spot's floor height units under it: an explosion reaching
	// that far down splashes on it.
	static void Hover(AActor *spot, double height)
	{
		const double floor = spot->pos.Z - height;
		spot->Sector->floorplane.set(0, 0, 1, -floor);
		spot->floorz = floor;
		spot->floorsector = spot->Sector;
	}

	// Takes the ripples out of the level: the splash the spot left on its
	// floor as the call of its sound, or nothing when there was no splash.
	// Fails the test for a ripple elsewhere or more than one.
	AExplodeLog TakeSplash(const AActor *spot)
	{
		std::vector<AActor *> ripples;
		for (sector_t &sector : level.sectors)
		{
			for (AActor *actor = sector.thinglist; actor != nullptr; actor = actor->snext)
			{
				if (actor->GetClass() == Ripple)
					ripples.push_back(actor);
			}
		}
		EXPECT_LE(ripples.size(), 1u);
		AExplodeLog splash;
		for (AActor *ripple : ripples)
		{
			EXPECT_EQ(ripple->pos, DVector3(spot->pos.X, spot->pos.Y, spot->floorz));
			splash.push_back(ExpectCall("S_Sound", ripple, 3, RippleSound, 1., double(1.001f)));
			ripple->Destroy();
		}
		return splash;
	}

	static constexpr FSoundID RippleSound{9};
	PClassActor *Ripple = nullptr;
	TArray<FTerrainDef> SavedTerrains;
	TArray<FSplashDef> SavedSplashes;

	static void Link(AActor *actor, double x, double y = 0.)
	{
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->SetOrigin(x, y, 0., false);
	}

	// The calls of one blast target: its sight check and its damage.
	std::vector<std::string> ExpectHurt(AActor *target, AActor *spot, AActor *source, int damage, FName type) const
	{
		return {ExpectCall("P_CheckSight", target, spot, 9),
		    ExpectCall("P_DamageMobj", target, spot, source, damage, type, 0, DAngle(0.))};
	}

	static std::vector<std::string> Sorted(std::vector<std::string> log)
	{
		std::sort(log.begin(), log.end());
		return log;
	}

	AActor *Witness = nullptr;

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
	// The spot can be hurt by its own blast when the flags let it.
	Self->flags |= MF_SHOOTABLE | MF_NOBLOOD;
	Self->RadiusDamageFactor = 1;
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
		HeardLog().Clear();
		Self->health = Witness->health = 1000;
		// The splash reaches as far down as the blast reaches out.
		Hover(Self, 100.);
		int count = Explode(Self, {VMValue(100), VMValue(0), VMValue(c.Flags), VMValue(c.Alert ? 1 : 0), VMValue(30)});
		// Damage 100 over 100, full within 30: the witness 65 out takes half.
		AActor *source = (c.BlastFlags & 0x4) ? Self : pawn;
		AExplodeLog blast = ExpectHurt(Witness, Self, source, 50, FName(c.Type));
		if (c.BlastFlags & 0x1)
		{
			const AExplodeLog self = ExpectHurt(Self, Self, source, 100, FName(c.Type));
			blast.insert(blast.end(), self.begin(), self.end());
		}
		EXPECT_EQ(count, (c.BlastFlags & 0x1) ? 2 : 1) << c.Flags;
		AExplodeLog calls = StandInCalls();
		ASSERT_GE(calls.size(), blast.size()) << c.Flags;
		const AExplodeLog head(calls.begin(), calls.begin() + blast.size());
		EXPECT_EQ(Sorted(head), Sorted(blast)) << c.Flags;
		AExplodeLog expected;
		if (c.Splash)
			expected = TakeSplash(Self);
		EXPECT_EQ(expected.size(), c.Splash ? 1u : 0u) << c.Flags;
		if (c.Alert)
			expected.push_back(ExpectCall("P_NoiseAlert", pawn, Self, false, 0.));
		EXPECT_EQ(AExplodeLog(calls.begin() + blast.size(), calls.end()), expected) << c.Flags;

		// Not a unit farther down.
		if (c.Splash)
		{
			HeardLog().Clear();
			Self->health = Witness->health = 1000;
			Hover(Self, 100.5);
			Explode(Self, {VMValue(100), VMValue(0), VMValue(c.Flags), VMValue(c.Alert ? 1 : 0), VMValue(30)});
			EXPECT_TRUE(TakeSplash(Self).empty()) << c.Flags;
		}
	}
	Hover(Self, 0.);

	// No alert when the target is no player's. Damage 10 over 20: the
	// witness, moved 10 out, takes half.
	HeardLog().Clear();
	Self->target = Victim;
	Self->flags &= ~MF_SHOOTABLE;
	Witness->SetOrigin(10. + 10., 0., 0., false);
	Explode(Self, {VMValue(10), VMValue(20), VMValue(0x10), VMValue(1)});
	EXPECT_EQ(StandInCalls(), ExpectHurt(Witness, Self, Victim, 5, FName("Fire")));
}

TEST_F(ExplodeTest, NailsGoOutAtAbsoluteAnglesInDoubles)
{
	Self->angle = DAngle(45.);
	PClassActor *nailpuff = ShowsPuffs(NewActorClass(RootActorClass(), "NailPuff"));
	// A bloodless body 30 out on every nail's angle, so that the body a nail
	// meets tells the angle it flew at.
	UseLevelShots();
	AActor *nailed[7];
	for (int i = 0; i < 7; i++)
	{
		nailed[i] = MakeActor(Thing, ("nailed" + std::to_string(i)).c_str());
		nailed[i]->flags |= MF_SHOOTABLE | MF_NOBLOOD;
		nailed[i]->health = 1000;
		nailed[i]->radius = 8;
		nailed[i]->Height = 56;
		const DAngle at(i * 360.0 / 7);
		Link(nailed[i], 30. * at.Cos(), 30. * at.Sin());
	}
	for (uint32_t missile : {0u, uint32_t(MF_MISSILE)})
	{
		HeardLog().Clear();
		UseParticlePool();
		Self->flags = missile;
		Explode(Self, {VMValue(0), VMValue(0), VMValue(0x10), VMValue(0), VMValue(0), VMValue(7), VMValue(9),
		                  ClassCell(nailpuff), NameCell(FName("Nail"))});
		AExplodeLog expected;
		for (int i = 0; i < 7; i++)
		{
			const AExplodeLog shot = ExpectShot(Self, DAngle(i * 360.0 / 7), 2048., DAngle(0.), 9, NAME_Hitscan, nailpuff,
			    missile ? 0x10 : 0, nailed[i]);
			expected.insert(expected.end(), shot.begin(), shot.end());
		}
		// Then a blast of no damage over no distance, which does nothing.
		EXPECT_EQ(StandInCalls(), expected);
		ExpectSprays(missile ? "missile" : "not a missile");
	}
}

TEST_F(ExplodeTest, NegativeDamageTakesTheClassSettings)
{
	AActor *pawn = MakePlayer(0, Pawn, "pawn");
	for (bool donthurt : {false, true})
	{
		HeardLog().Clear();
		AActor *bomb = MakeActor(ClassWithSettings(), "bomb");
		bomb->DamageType = FName("Fire");
		bomb->target = pawn;
		bomb->ExplosionDamage = 64;
		bomb->ExplosionRadius = 0;
		bomb->DontHurtShooter = donthurt;
		// A bomb that its own blast can hurt, unless it spares its shooter.
		bomb->flags |= MF_SHOOTABLE | MF_NOBLOOD;
		bomb->health = 1000;
		bomb->RadiusDamageFactor = 1;
		Link(bomb, 0.);
		Hover(bomb, 64.);
		Witness->SetOrigin(32. + 10., 0., 0., false);
		// The arguments' flags and alert are replaced: 64 over 64, half for
		// the witness 32 out.
		Explode(bomb, {VMValue(-1), VMValue(500), VMValue(0x1 | 0x4), VMValue(1)});
		AExplodeLog blast = ExpectHurt(Witness, bomb, pawn, 32, FName("Fire"));
		if (!donthurt)
		{
			const AExplodeLog self = ExpectHurt(bomb, bomb, pawn, 64, FName("Fire"));
			blast.insert(blast.end(), self.begin(), self.end());
		}
		AExplodeLog calls = StandInCalls();
		ASSERT_EQ(calls.size(), blast.size() + 1) << donthurt;
		EXPECT_EQ(Sorted(AExplodeLog(calls.begin(), calls.end() - 1)), Sorted(blast)) << donthurt;
		EXPECT_EQ(AExplodeLog{calls.back()}, TakeSplash(bomb));
		bomb->Destroy();
	}
}

// The class's own explosion values are fields its script declares; a class
// without them ends the action with the recoverable error, not the game.
TEST_F(ExplodeTest, NegativeDamageOnAClassWithoutTheFieldsFails)
{
	TArray<VMValue> defaults;
	defaults.Resize(10);
	VMValue cells[2] = {VMValue(static_cast<DObject *>(Self)), VMValue(-1)};
	const AFuncDesc *record = FindNative("AActor", "A_Explode");
	ASSERT_NE(record, nullptr);
	std::string message;
	try
	{
		record->Function(cells, defaults, 2, nullptr, 0);
	}
	catch (const CRecoverableError &err)
	{
		message = err.GetMessage();
	}
	EXPECT_EQ(message,
	    std::string("Variable ExplosionDamage not found in ") + Self->GetClass()->TypeIdent.GetChars() + "\n");
	EXPECT_TRUE(StandInCalls().empty());
}

TEST_F(ExplodeTest, RadiusThrustDefaultsAndTheShootersThrust)
{
	struct Case
	{
		int Force, Distance, Flags;
		int BlastForce, BlastDistance;
	} cases[] = {{0, 0, 0, 128, 128}, {-50, 0, 0, -50, 50}, {70, -5, 0x10, 70, 70}, {20, 35, 0x4, 20, 35}};
	// The witness's edge 20 out.
	Witness->SetOrigin(20. + 10., 0., 0., false);
	for (const Case &c : cases)
	{
		HeardLog().Clear();
		Witness->Vel = DVector3(0., 0., 0.);
		Witness->flags2 &= ~MF2_BLASTED;
		Hover(Self, c.BlastDistance);
		Caller.CallMethod("AActor", "A_RadiusThrust", Self, {VMValue(c.Force), VMValue(c.Distance), VMValue(c.Flags)},
		    ZeroCells(4));
		const AExplodeLog splash = TakeSplash(Self);
		ASSERT_EQ(splash.size(), 1u) << c.Force;
		// A thrust only: seen, never damaged, marked and pushed away by
		// points / 2 / mass; upward only with the vertical thrust flag.
		EXPECT_EQ(StandInCalls(), (AExplodeLog{ExpectCall("P_CheckSight", Witness, Self, 9), splash[0]}));
		const double points = c.BlastForce * (1. - 20. / c.BlastDistance);
		const double thrust = points * 0.5 / 100;
		EXPECT_DOUBLE_EQ(Witness->Vel.X, thrust) << c.Force;
		EXPECT_DOUBLE_EQ(Witness->Vel.Y, 0.) << c.Force;
		EXPECT_DOUBLE_EQ(Witness->Vel.Z, (c.Flags & 0x10) ? 28. * thrust * 0.5 : 0.) << c.Force;
		EXPECT_EQ((Witness->flags2 & MF2_BLASTED) != 0, !(c.Flags & 0x2)) << c.Force;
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
	// Not shootable, the victim takes nothing: the bleed goes by the damage.
	Victim->flags &= ~MF_SHOOTABLE;
	int decals = BleedCount(60, 3);
	Caller.CallMethod("AActor", "A_RadiusDamageSelf", Self, {VMValue(90), VMValue(150.), VMValue(0)}, ZeroCells(4));
	EXPECT_EQ(WithoutBleedTraces(StandInCalls(), Victim),
	    (AExplodeLog{ExpectCall("P_DamageMobj", Victim, Self, Victim, 60, NAME_BFGSplash, 0, DAngle(0.))}));
	EXPECT_EQ(BleedTraces(StandInCalls(), Victim), decals);

	// Rolls of the small dice, and the dealt damage to the bleed.
	HeardLog().Clear();
	pr_bfgselfdamage.Init(2);
	int total = 0;
	for (int i = 0; i < 3; i++)
		total += (pr_bfgselfdamage() & 7) + 1;
	pr_bfgselfdamage.Init(2);
	// A victim whose damage factor lets 7 of the total through.
	ASSERT_GT(total, 7);
	Victim->flags |= MF_SHOOTABLE;
	Victim->health = 1000;
	Victim->DamageFactor = 7.5 / total;
	// The dealt 7 bleeds, not the rolled total: seeded so that 7 makes a decal.
	uint32_t seed = 1;
	while (BleedCount(7, seed) == 0)
		seed++;
	decals = BleedCount(7, seed);
	Caller.CallMethod("AActor", "A_RadiusDamageSelf", Self, {VMValue(5), VMValue(100.), VMValue(1)}, ZeroCells(4));
	EXPECT_EQ(WithoutBleedTraces(StandInCalls(), Victim),
	    (AExplodeLog{ExpectCall("P_DamageMobj", Victim, Self, Victim, total, NAME_BFGSplash, 0, DAngle(0.))}));
	EXPECT_EQ(BleedTraces(StandInCalls(), Victim), decals);
	EXPECT_EQ(Victim->health, 1000 - 7);

	// Out of range: nothing.
	HeardLog().Clear();
	Caller.CallMethod("AActor", "A_RadiusDamageSelf", Self, {VMValue(5), VMValue(50.)}, ZeroCells(4));
	EXPECT_EQ(StandInCalls(), AExplodeLog{});
}

TEST_F(ExplodeTest, RadiusDamageSelfFlashGivesTypeAndFlags)
{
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
	AExplodeLog calls = WithoutBleedTraces(StandInCalls(), Victim);
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0], ExpectCall("P_DamageMobj", Victim, Self, Victim, 18, FName("Plasma"), 0x80 | 0x40, DAngle(0.)));
	// 18 bleeds two decals.
	EXPECT_EQ(BleedTraces(StandInCalls(), Victim), 2);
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
	HeardLog().Clear();
	PClassActor *vanishing = static_cast<PClassActor *>(RUNTIME_CLASS(ASelfDestroyer));
	if (vanishing->DefaultInstance == nullptr)
		vanishing->InitializeDefaults();
	Caller.CallMethod("AActor", "A_RadiusDamageSelf", Self, {VMValue(20), VMValue(100.), VMValue(0), ClassCell(vanishing)},
	    ZeroCells(4));
	EXPECT_EQ(StandInCalls()[0], ExpectCall("P_DamageMobj", Victim, Self, Victim, 18, NAME_BFGSplash, 0, DAngle(0.)));
}

} // namespace
