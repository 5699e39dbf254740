// Hitscans: puffs, damage, blood, decals, splashes and the victim report.
// They run on generated levels with the level's trace and damage: a room
// with a wall across the shots' way, walled columns joined by a line
// portal, and a pool under a height transfer and a liquid 3D floor.

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "actors/actions/a_attacks.h"
#include "combat/p_trace.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_players.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/portal.h"
#include "playsim/p_hitscan.h"
#include "support/attack_fixture.h"
#include "support/decal_probe.h"
#include "support/native_lookup.h"
#include "support/shifting_portal.h"
#include "support/solid_3dfloor.h"
#include "support/sound_harness.h"
#include "support/splash_table.h"

namespace
{

using PLineattackLog = std::vector<std::string>;

class LineAttackTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		// The shots' puffs and blood are spawned into a room around them.
		GridLevelDesc room;
		room.columns = room.rows = 1;
		room.cellsize = 2400;
		room.originx = room.originy = -1200;
		// A wall across the shots' way 200 east, facing them.
		room.diagonals.push_back({0, 0, 200, 100, 200, -100, true});
		LoadLevel(room);
		Puff = ShowsPuffs(NewActorClass(RootActorClass(), "Puff"));
		PuffDefaults()->ActiveSound = FSoundID(5);
		Self->Height = 56;
		Self->radius = 20;
		Stand(Self, 0., 0.);
		Victim->pos = DVector3(100., 0., 0.);
		Victim->Height = 56;
		Victim->radius = 20;
		// Decal generators told apart by number, in the walls' texture.
		const FTextureID pic = TexMan.CheckForTexture("WALL", TEXUSE_Wall);
		for (int i = 0; i < int(std::size(Numbered)); i++)
			Numbered[i] = NumberedDecal(i, pic);
		cl_bloodsplats = false;
		savedCompat = i_compatflags;
	}
	void TearDown() override
	{
		cl_bloodsplats = true;
		i_compatflags = savedCompat;
		linePortals.Clear();
		DestroyTestDecals();
		AttackTest::TearDown();
	}

	AActor *PuffDefaults() { return GetDefaultByType(Puff); }

	// A shot straight east from Self's hitscan height.
	AActor *Shoot(int damage = 10, int flags = 0, FName type = NAME_Hitscan, FTranslatedLineTarget *victim = nullptr,
	    int *actual = nullptr)
	{
		return P_LineAttack(Self, DAngle(0.), 1000., DAngle(0.), damage, type, Puff, flags, victim, actual);
	}

	// A spawned puff is written by its class name.
	const PClass *PuffText() const { return Puff; }

	// The recorded calls of one service.
	static PLineattackLog Calls(const char *service)
	{
		PLineattackLog found;
		const std::string prefix = std::string(service) + "(";
		for (const std::string &line : StandInCalls())
		{
			if (line.compare(0, prefix.size(), prefix) == 0)
				found.push_back(line);
		}
		return found;
	}

	// The level's trace and damage, and the victim in the way of a shot
	// east: the front of its box 100 along, a body that lives through
	// every shot.
	void VictimInTheWay()
	{
		ResetWorldStandIns();
		UseLevelDamage();
		Stand(Victim, 120., 0.);
		Victim->flags |= MF_SHOOTABLE;
		Victim->health = 1000;
		Victim->DamageFactor = 1;
		Self->DamageMultiply = 1;
		UseParticlePool();
	}

	// The level's trace and damage, for a shot east into the wall at 200.
	void WallAhead()
	{
		ResetWorldStandIns();
		DestroyTestDecals();
		UseLevelDamage();
		UseParticlePool();
	}
	// Swaps the room for another level, Self standing at (x, y) in it and
	// the victim out of both.
	void Relevel(const GridLevelDesc &desc, double x, double y)
	{
		DestroyTestDecals();
		Self->UnlinkFromWorld(nullptr);
		Victim->UnlinkFromWorld(nullptr);
		// What the shots spawned goes with the level it is linked into.
		for (sector_t &sector : level.sectors)
		{
			while (sector.thinglist != nullptr)
				sector.thinglist->Destroy();
		}
		Grid.reset();
		LoadLevel(desc);
		Stand(Self, x, y);
	}
	// What the level's trace meets on a shot from Self's hitscan height
	// along dir, with the masks of P_LineAttack (blocking everything and
	// hitscans), kept out of the log.
	FTraceResults LevelRay(const DVector3 &dir)
	{
		const TArray<FString> saved = HeardLog();
		FTraceResults res;
		Trace(DVector3(Self->pos.X, Self->pos.Y, ShootZ), Self->Sector, dir, 1000., MF_SHOOTABLE,
		    0x8008000, Self, res);
		HeardLog() = saved;
		return res;
	}
	// The generator of decals numbered n; null for 0.
	FDecalBase *Gen(int n) { return n == 0 ? nullptr : &Numbered[n]; }
	line_t *Wall() const { return &level.lines[unsigned(Grid->FirstDiagonal())]; }

	// Self's hitscan height: half its height and 8 more.
	const double ShootZ = 28. + 8.;
	const DVector3 East = DVector3(1., 0., -0.);
	PClassActor *Puff = nullptr;
	FDecalTemplate Numbered[12];
	int savedCompat = 0;
};

TEST_F(LineAttackTest, TracesFromTheHitscanHeightWithTheMasksAndFlags)
{
	struct Case
	{
		int HitFlags;
		uint32_t PuffFlags6;
		int TraceFlags;
	} cases[] = {
	    {0, 0, 1 | 4},
	    {HIT_NO_INTERACT, 0, 1},
	    {0, MF6_NOTRIGGER, 1},
	};
	for (const Case &c : cases)
	{
		WallAhead();
		PuffDefaults()->flags6 = c.PuffFlags6;
		Shoot(10, c.HitFlags);
		ASSERT_EQ(Calls("Trace").size(), 1u);
		EXPECT_EQ(Calls("Trace")[0],
		    ExpectCall("Trace", DVector3(0., 0., ShootZ), East, 1000., 4, 0x8008000, Self, c.TraceFlags));
	}

	// A crouching player shoots from its attack offset scaled by the crouch.
	WallAhead();
	PuffDefaults()->flags6 = 0;
	MakeShooterPlayer();
	Player->Height = 40;
	Stand(Player, 0., 0., 10.);
	Player->Floorclip = 2;
	static_cast<APlayerPawn *>(Player)->AttackZOffset = 12;
	players[0].crouchfactor = 0.5;
	P_LineAttack(Player, DAngle(90.), 500., DAngle(0.), 1, NAME_Hitscan, Puff);
	const DVector3 north(DAngle(0.).Cos() * DAngle(90.).Cos(), DAngle(0.).Cos() * DAngle(90.).Sin(), -0.);
	EXPECT_EQ(Calls("Trace")[0], ExpectCall("Trace", DVector3(0., 0., 10. - 2. + 20. + 6.), north, 500., 4, 0x8008000,
	                                 Player, 5));
}

TEST_F(LineAttackTest, ShotIntoNothing)
{
	// North of the wall at 200, nothing within the shots' reach.
	WallAhead();
	Stand(Self, 0., 300.);
	// Not ALWAYSPUFF: only the puff's active sound, and no puff.
	EXPECT_EQ(Shoot(), nullptr);
	EXPECT_EQ(Calls("S_Sound"), (PLineattackLog{ExpectCall("S_Sound", Self, 1, FSoundID(5), 1., 1.)}));
	EXPECT_EQ(LiveParticleCount(), 0);
	EXPECT_EQ(NewestOf(Puff), nullptr);

	// ALWAYSPUFF: a puff at the end of the ray, along the ray, with the base flags.
	struct Case
	{
		int HitFlags;
		int PuffFlags;
	} cases[] = {{0, 0}, {HIT_MELEE, 2}, {HIT_NO_RANDOM_PUFF_Z, 16}, {HIT_MELEE | HIT_NO_RANDOM_PUFF_Z, 18}};
	PuffDefaults()->flags3 |= MF3_ALWAYSPUFF;
	for (const Case &c : cases)
	{
		WallAhead();
		AActor *puff = Shoot(10, c.HitFlags);
		ASSERT_NE(puff, nullptr);
		EXPECT_EQ(puff, NewestOf(Puff));
		EXPECT_EQ(puff->angle, DAngle(180.));
		ExpectPuff(DVector3(1000., 300., ShootZ), DAngle(0.), 2, c.PuffFlags);
		ExpectSprays("puff flags " + std::to_string(c.PuffFlags));
		EXPECT_EQ(puff->pos.XY(), DVector2(1000., 300.));
		EXPECT_EQ(Calls("S_Sound").size(), 1u);
	}

	// Without interaction the sound is not played, and the puff is made.
	PuffDefaults()->flags3 &= ~MF3_ALWAYSPUFF;
	WallAhead();
	AActor *before = NewestOf(Puff);
	Shoot(10, HIT_NO_INTERACT);
	EXPECT_TRUE(Calls("S_Sound").empty());
	EXPECT_EQ(LiveParticleCount(), 32);
	EXPECT_NE(NewestOf(Puff), before);
}

TEST_F(LineAttackTest, WallHitsPuffAndDecal)
{
	Self->DecalGenerator = Gen(7);
	const DVector3 puffpos(200. - 4., 0., ShootZ);
	// The puff 4 units back from the wall, its particles to the right of
	// the ray, in the up-down mode 0; each shot's puff draws its height.
	const std::string decal = ExpectDecal(7, DVector3(200., 0., ShootZ), Wall()->sidedef[0]->Index, false, 0);

	WallAhead();
	Shoot();
	ExpectPuff(puffpos, DAngle(-90.), 0, 0);
	ExpectSprays();
	EXPECT_EQ(ImpactDecals(), PLineattackLog{decal});
	EXPECT_TRUE(Calls("P_DamageMobj").empty());
	ASSERT_NE(NewestOf(Puff), nullptr);
	EXPECT_EQ(NewestOf(Puff)->pos.XY(), puffpos.XY());

	// Without interaction: the puff only, returned, with no sound.
	WallAhead();
	AActor *marker = Shoot(10, HIT_NO_INTERACT);
	ASSERT_NE(marker, nullptr);
	EXPECT_EQ(marker, NewestOf(Puff));
	// The trace and its callback's answer for the wall; the puff's spray.
	EXPECT_EQ(StandInCalls().size(), 2u);
	ExpectPuff(puffpos, DAngle(-90.), 0, 0);
	ExpectSprays();
	EXPECT_EQ(marker->radius, 1 / 65536.);

	// Decals refused: by flag, by the puff, on a visual portal line.
	struct Case
	{
		const char *Name;
		int HitFlags;
		uint32_t PuffFlags7;
		bool Portal;
	} cases[] = {{"flag", HIT_NO_DECAL, 0, false}, {"puff", 0, MF7_NODECAL, false}, {"portal", 0, 0, true}};
	for (const Case &c : cases)
	{
		WallAhead();
		PuffDefaults()->flags7 = c.PuffFlags7;
		linePortals.Clear();
		Wall()->portalindex = 0;
		if (c.Portal)
			linePortals.Push(FLinePortal{Wall(), nullptr, DVector2(0., 0.), LinePortalVisual, PortalFlagVisible});
		else
			Wall()->portalindex = ~0u;
		Shoot(10, c.HitFlags);
		EXPECT_EQ(LiveParticleCount(), 32) << c.Name;
		EXPECT_TRUE(ImpactDecals().empty()) << c.Name;
	}
}

TEST_F(LineAttackTest, HorizonLineTakesNoPuffAndNoDecal)
{
	Self->DecalGenerator = Gen(7);
	WallAhead();
	Wall()->special = 9;
	EXPECT_EQ(Shoot(), nullptr);
	EXPECT_EQ(LiveParticleCount(), 0);
	EXPECT_EQ(NewestOf(Puff), nullptr);
	EXPECT_TRUE(ImpactDecals().empty());

	// A sky-exploding puff still bursts there, without a decal.
	WallAhead();
	PuffDefaults()->flags3 |= MF3_SKYEXPLODE;
	EXPECT_NE(Shoot(), nullptr);
	EXPECT_EQ(LiveParticleCount(), 32);
	EXPECT_TRUE(ImpactDecals().empty());
}

TEST_F(LineAttackTest, DecalComesFromTheRightActor)
{
	const auto gen = [this](int n) { return Gen(n); };
	// Puffs with their own decal; one of them is gone as soon as it
	// enters its wall-hit state, so that no puff comes back.
	PuffDefaults()->DecalGenerator = gen(4);
	PClassActor *vanishing = ShowsPuffs(NewActorClass(RootActorClass(), "Vanishing"));
	DefineStates(vanishing, {{.Label = "Spawn", .Frames = "TNT1 A 5", .UseFlags = SUF_ACTOR},
	                            {.Label = "Crash", .Frames = "TNT1 A 0", .Stop = true, .UseFlags = SUF_ACTOR}});
	GetDefaultByType(vanishing)->DecalGenerator = gen(4);
	struct Case
	{
		const char *Name;
		int Shooter;     // the shooter's own generator
		int WeaponOwn;   // the ready weapon's
		int WeaponClass; // the ready weapon class's default
		bool PuffSpawned;
		bool ForceDecal;
		int Expected;    // 0: none
	} cases[] = {
	    {"shooter's own", 7, -1, 0, true, false, 7},
	    {"forced puff", 7, -1, 0, true, true, 4},
	    {"forced, no puff", 7, -1, 0, false, true, 7},
	    {"puff when the shooter has none", 0, -1, 0, true, false, 4},
	    {"nobody", 0, -1, 0, false, false, 0},
	    {"weapon class default", 0, 9, 11, true, false, 11},
	    {"weapon class default even forced", 0, 9, 11, true, true, 4},
	};
	for (const Case &c : cases)
	{
		WallAhead();
		AActor *shooter = Self;
		if (c.WeaponOwn >= 0)
		{
			MakeShooterPlayer();
			shooter = Player;
			Stand(Player, 0., 0.);
			Weapon->DecalGenerator = gen(c.WeaponOwn);
			GetDefaultByType(WeaponClass)->DecalGenerator = gen(c.WeaponClass);
		}
		shooter->DecalGenerator = gen(c.Shooter);
		PClassActor *puffclass = c.PuffSpawned ? Puff : vanishing;
		GetDefaultByType(puffclass)->flags7 = c.ForceDecal ? uint32_t(MF7_FORCEDECAL) : 0u;
		EXPECT_EQ(P_LineAttack(shooter, DAngle(0.), 1000., DAngle(0.), 10, NAME_Hitscan, puffclass) != nullptr,
		    c.PuffSpawned)
		    << c.Name;
		const PLineattackLog decals = ImpactDecals();
		if (c.Expected == 0)
		{
			EXPECT_TRUE(decals.empty()) << c.Name;
			continue;
		}
		ASSERT_EQ(decals.size(), 1u) << c.Name;
		EXPECT_EQ(decals[0].substr(0, decals[0].find(',')), "Decal(" + std::to_string(c.Expected))
		    << c.Name;
	}
}

TEST_F(LineAttackTest, ActorHitsPuffDamageAndBlood)
{
	const DVector3 hitpos(100., 0., ShootZ);
	// A puff on a bleeding victim enters its "Death.Extreme" state.
	DefineStates(Puff, {{.Label = "Spawn", .Frames = "TNT1 A 5", .UseFlags = SUF_ACTOR},
	                       {.Label = "Death.Extreme", .Frames = "TNT1 B 5", .UseFlags = SUF_ACTOR}});
	struct Case
	{
		const char *Name;
		uint32_t VictimFlags;
		uint32_t PuffFlags3;
		uint32_t PuffFlags6;
		int Damage;
		int PuffFlags;  // of the puff on the victim; 0 none
		bool Temporary; // a temporary puff carries the damage
		bool Damaged;
		bool Bleeds;
	} cases[] = {
	    {"plain", 0, 0, 0, 10, 0, true, true, true},
	    // The puff on the victim carries the damage.
	    {"noblood", MF_NOBLOOD, 0, 0, 10, 1, false, true, false},
	    {"puff on actors", 0, MF3_PUFFONACTORS, 0, 10, 1 | 8, false, true, true},
	    {"damage 0", 0, 0, 0, 0, 0, false, false, true},
	    {"damage 0 forcepain", 0, 0, MF6_FORCEPAIN, 0, 0, true, true, true},
	    {"bloodless", 0, MF3_BLOODLESSIMPACT, 0, 10, 0, true, true, false},
	};
	for (const Case &c : cases)
	{
		VictimInTheWay();
		PuffDraws.Seed(pr_spawnpuff, 1);
		BloodDraws.Seed(pr_spawnblood, 1);
		Victim->flags = MF_SHOOTABLE | c.VictimFlags;
		PuffDefaults()->flags3 = c.PuffFlags3;
		PuffDefaults()->flags6 = c.PuffFlags6;
		AActor *before = NewestOf(Puff);
		AActor *returned = Shoot(c.Damage);

		PLineattackLog expected;
		if (c.PuffFlags != 0)
			ExpectPuff(hitpos, DAngle(-90.), 2, c.PuffFlags);
		if (c.Temporary)
			ExpectPuff(hitpos, DAngle(0.), 2, 1 | 4);
		if (c.Damaged)
		{
			ExpectDamageAfterSprays();
			expected.push_back(ExpectCall("P_DamageMobj", Victim, PuffText(), Self, c.Damage, NAME_Hitscan, 0x202,
			    DAngle(0.)));
		}
		if (c.Bleeds)
			ExpectBlood(hitpos, DAngle(0.), Victim);
		PLineattackLog calls = StandInCalls();
		calls.erase(calls.begin(), calls.begin() + 2); // the trace and its callback
		EXPECT_EQ(calls, expected) << c.Name;
		// The puff's spray, then the damage, then the blood's spray.
		ExpectSprays(c.Name);
		EXPECT_EQ(Victim->health, 1000 - c.Damage) << c.Name;

		AActor *puff = NewestOf(Puff);
		if (c.PuffFlags == 0 && !c.Temporary)
		{
			EXPECT_EQ(puff, before) << c.Name;
			continue;
		}
		ASSERT_NE(puff, before) << c.Name;
		// A temporary puff is gone again and not returned.
		EXPECT_EQ(bool(puff->ObjFlags & ObjDestroyed), c.Temporary) << c.Name;
		EXPECT_EQ(returned, c.Temporary ? nullptr : puff) << c.Name;
		if (c.PuffFlags != 0)
		{
			EXPECT_EQ(puff->curstate,
			    (c.PuffFlags & 8) ? puff->FindState(NAME_Death, NAME_Extreme, true) : puff->SpawnState)
			    << c.Name;
			EXPECT_EQ(puff->angle, DAngle(180.)) << c.Name;
		}
	}
}

TEST_F(LineAttackTest, TemporaryPuffIsDestroyedAndNotReturned)
{
	PClassActor *blood = BloodWithSteps();
	VictimInTheWay();
	int actual = -1;
	// Takes 6 of the 10.
	Victim->DamageFactor = 0.6;
	EXPECT_EQ(Shoot(10, 0, NAME_Hitscan, nullptr, &actual), nullptr);
	AActor *temp = NewestOf(Puff);
	ASSERT_NE(temp, nullptr);
	EXPECT_TRUE(temp->ObjFlags & ObjDestroyed);
	EXPECT_EQ(actual, 6);
	// The puff carried the damage; the blood shows what was dealt: 6, two
	// states on in the Calvur game, where 10 would be one.
	EXPECT_EQ(Calls("P_DamageMobj"),
	    (PLineattackLog{ExpectCall("P_DamageMobj", Victim, temp, Self, 10, NAME_Hitscan, 0x202, DAngle(0.))}));
	EXPECT_EQ(BloodStep(blood), 2);
	AActor *shed = NewestOf(blood);
	EXPECT_EQ(shed->pos, DVector3(100., 0., ShootZ + BloodDraws.Diff() / 64.));
	EXPECT_EQ(shed->angle, DAngle(0.));
	EXPECT_EQ(shed->Vel.Z, 2.);
}

TEST_F(LineAttackTest, DamageTypeAndDamageFlags)
{
	struct Case
	{
		const char *Name;
		bool Player;
		bool PierceArmor;
		FName Given;
		FName PuffType;
		FName Dealt;
		int Flags;
	} cases[] = {
	    {"monster hitscan", false, false, NAME_Hitscan, NAME_None, NAME_Hitscan, 0x202},
	    {"puff type replaces hitscan", false, false, NAME_Hitscan, FName("Fire"), FName("Fire"), 0x202},
	    {"puff type replaces none", false, false, NAME_None, FName("Fire"), FName("Fire"), 0x202},
	    {"puff type replaces melee", true, false, NAME_Melee, FName("Fire"), FName("Fire"), 0x202},
	    {"other types stay", false, false, FName("Ice"), FName("Fire"), FName("Ice"), 0x202},
	    {"player hitscan", true, false, NAME_Hitscan, NAME_None, NAME_Hitscan, 0x222},
	    {"player melee", true, false, NAME_Melee, NAME_None, NAME_Melee, 0x222},
	    {"player pierces armor", true, true, NAME_Hitscan, NAME_None, NAME_Hitscan, 0x223},
	    {"player other type", true, true, FName("Ice"), NAME_None, FName("Ice"), 0x202},
	};
	for (const Case &c : cases)
	{
		VictimInTheWay();
		AActor *shooter = Self;
		if (c.Player)
		{
			MakeShooterPlayer();
			shooter = Player;
			Player->Height = 56;
			Player->DamageMultiply = 1;
			Stand(Player, 0., 0.);
			Weapon->flags5 = c.PierceArmor ? uint32_t(MF5_PIERCEARMOR) : 0u;
		}
		PuffDefaults()->DamageType = c.PuffType;
		P_LineAttack(shooter, DAngle(0.), 1000., DAngle(0.), 10, c.Given, Puff);
		// A temporary puff carries the damage.
		EXPECT_EQ(Calls("P_DamageMobj"),
		    (PLineattackLog{ExpectCall("P_DamageMobj", Victim, PuffText(), shooter, 10, c.Dealt, c.Flags, DAngle(0.))}))
		    << c.Name;
	}
}

TEST_F(LineAttackTest, FilterPassesGhostsSpeciesAndActors)
{
	// The puff's species is found by spawning one into the level.
	AActor *ghost = MakeActor(Thing, "ghost");
	ghost->flags3 = MF3_GHOST;
	AActor *spectre = MakeActor(Thing, "spectre");
	spectre->flags4 = MF4_SPECTRAL;
	AActor *kin = MakeActor(Thing, "kin");
	Self->Species = FName("Imp");
	kin->Species = FName("Imp");
	Victim->Species = FName("Other");
	struct Case
	{
		const char *Name;
		AActor *First;
		uint32_t Flags2, Flags6, Flags7;
		bool Passed;
	} cases[] = {
	    {"ghost stops a plain shot", ghost, 0, 0, 0, false},
	    {"ghost passed by a ghost puff", ghost, MF2_THRUGHOST, 0, 0, true},
	    {"spectral always passed", spectre, 0, 0, 0, true},
	    {"own species stops", kin, 0, 0, 0, false},
	    {"own species passed", kin, 0, MF6_MTHRUSPECIES, 0, true},
	    {"thruactors without allowthruflags", Victim, MF2_THRUACTORS, 0, 0, false},
	    {"thruactors with allowthruflags", Victim, MF2_THRUACTORS, 0, MF7_ALLOWTHRUFLAGS, true},
	};
	// Each case's first actor in the way, the front of its box 50 along;
	// the others aside, off the ray.
	AActor *const crowd[] = {ghost, spectre, kin, Victim};
	auto inTheWay = [&](AActor *first) {
		VictimInTheWay();
		for (int i = 0; i < 4; i++)
		{
			Stand(crowd[i], 500., 200. + 100. * i);
			crowd[i]->flags |= MF_SHOOTABLE;
			crowd[i]->health = 1000;
			crowd[i]->DamageFactor = 1;
		}
		Stand(first, 70., 0.);
	};
	for (const Case &c : cases)
	{
		inTheWay(c.First);
		PuffDefaults()->flags2 = c.Flags2;
		PuffDefaults()->flags6 = c.Flags6;
		PuffDefaults()->flags7 = c.Flags7;
		Shoot();
		// A shot that passes goes on to the wall at 200.
		PLineattackLog answers = {ExpectCall("TraceCallback", c.First, c.Passed ? 2 : 0)};
		if (c.Passed)
			answers.push_back(ExpectCall("TraceCallback", static_cast<AActor *>(nullptr), 0));
		EXPECT_EQ(Calls("TraceCallback"), answers) << c.Name;
	}

	// A player whose weapon passes ghosts.
	inTheWay(ghost);
	PuffDefaults()->flags2 = 0;
	MakeShooterPlayer();
	Player->Height = 56;
	Stand(Player, 0., 0.);
	Weapon->flags2 = MF2_THRUGHOST;
	P_LineAttack(Player, DAngle(0.), 1000., DAngle(0.), 10, NAME_Hitscan, Puff);
	EXPECT_EQ(Calls("TraceCallback"), (PLineattackLog{ExpectCall("TraceCallback", ghost, 2),
	                                      ExpectCall("TraceCallback", static_cast<AActor *>(nullptr), 0)}));
}

TEST_F(LineAttackTest, VictimReport)
{
	// A shot that meets no actor, only the wall, clears the report.
	WallAhead();
	{
		FTranslatedLineTarget t;
		t.linetarget = Self;
		int actual = 5;
		Shoot(10, 0, NAME_Hitscan, &t, &actual);
		EXPECT_EQ(t.linetarget, nullptr);
		EXPECT_EQ(actual, 0);
	}

	// A victim whose middle is off the ray's line, its box met all the
	// same: the attack goes along the ray, the source lies in the victim's
	// own bearing.
	VictimInTheWay();
	Stand(Victim, 100., 15.);
	{
		FTranslatedLineTarget t;
		t.linetarget = Self;
		Shoot(10, 0, NAME_Hitscan, &t);
		EXPECT_EQ(t.linetarget, Victim);
		EXPECT_EQ(t.attackAngle, DAngle(0.));
		EXPECT_EQ(t.sourceAngle, DAngle::FromRadians(c_atan2(15., 100.)));
		EXPECT_FALSE(t.unlinkedPortal);
	}

	// Three walled columns: the west wall of the shooter's cell shows the
	// space 128 east and 128 north of it, where the victim stands straight
	// north of the shooter, met by a shot west. Through a linked portal the
	// source lies in the victim's bearing; through a teleporting one, along
	// the ray.
	GridLevelDesc columns;
	columns.walledColumns = true;
	Relevel(columns, -108., -136.);
	line_t *portalLine = nullptr;
	for (line_t &l : level.lines)
	{
		if (l.frontsector == Self->Sector && l.backsector == nullptr && l.v1->x == -172 && l.v2->x == -172)
			portalLine = &l;
	}
	ASSERT_NE(portalLine, nullptr);
	linePortals.Resize(1);
	linePortals[0] = FLinePortal();
	linePortals[0].mOrigin = portalLine;
	linePortals[0].mFlags = PortalFlagPassable;
	MakeShiftingPortal(linePortals[0], DVector2(128., 128.));
	portalLine->portalindex = 0;
	struct Case
	{
		int Type;
		bool Unlinked;
		DAngle Source;
	} cases[] = {{LinePortalLinked, false, DAngle(90.)}, {LinePortalTeleport, true, DAngle(-180.)}};
	for (const Case &c : cases)
	{
		linePortals[0].mType = uint8_t(c.Type);
		VictimInTheWay();
		Stand(Victim, -108., -8.);
		FTranslatedLineTarget t;
		t.linetarget = Self;
		P_LineAttack(Self, DAngle(180.), 1000., DAngle(0.), 10, NAME_Hitscan, Puff, 0, &t);
		EXPECT_EQ(t.linetarget, Victim) << c.Type;
		// Due west, as the arc tangent gives it.
		EXPECT_EQ(t.attackAngle, DAngle(-180.)) << c.Type;
		EXPECT_EQ(t.sourceAngle, c.Source) << c.Type;
		EXPECT_EQ(t.unlinkedPortal, c.Unlinked) << c.Type;
	}
}

TEST_F(LineAttackTest, CompatHitscanBleedsTenUnitsBack)
{
	// A shot 10 degrees down meets the victim's box, at its near face, or
	// with the old option where it crosses the box's diagonal, at the
	// middle; the old option also moves the blood 10 back along the ray.
	const DAngle pitch(10.);
	const DVector3 dir(pitch.Cos(), 0., -pitch.Sin());
	for (const bool compat : {false, true})
	{
		VictimInTheWay();
		Stand(Victim, 70., 0.);
		i_compatflags = compat ? (savedCompat | COMPATF_HITSCAN) : (savedCompat & ~COMPATF_HITSCAN);
		const FTraceResults ray = LevelRay(dir);
		EXPECT_EQ(ray.Actor, Victim) << compat;
		const DVector3 hit = ray.HitPos;
		const double along = compat ? 70. : 50.;
		EXPECT_NEAR(hit.X, along, 1e-9) << compat;
		EXPECT_NEAR(hit.Z, ShootZ - along * (pitch.Sin() / pitch.Cos()), 1e-9) << compat;
		P_LineAttack(Self, DAngle(0.), 1000., pitch, 10, NAME_Hitscan, Puff);
		const DVector3 back(hit.X - 10 * dir.X, hit.Y - 10 * dir.Y, hit.Z - 10 * dir.Z);
		// The puff on a bleeder draws nothing: the blood's spray only.
		ExpectBlood(compat ? back : hit, DAngle(0.), Victim);
		ExpectSprays(compat ? "compat" : "plain");
	}
}

TEST_F(LineAttackTest, TargetIsSource)
{
	AActor *boss = MakeActor(Thing, "boss");
	Self->target = boss;
	VictimInTheWay();
	Shoot(10, HIT_TARGET_IS_SOURCE);
	EXPECT_EQ(Calls("P_DamageMobj"),
	    (PLineattackLog{ExpectCall("P_DamageMobj", Victim, PuffText(), boss, 10, NAME_Hitscan, 0x202, DAngle(0.))}));

	// A target on its way out is dropped, and no one is credited.
	VictimInTheWay();
	boss->Destroy();
	Shoot(10, HIT_TARGET_IS_SOURCE);
	EXPECT_EQ(Calls("P_DamageMobj"),
	    (PLineattackLog{ExpectCall("P_DamageMobj", Victim, PuffText(), nullptr, 10, NAME_Hitscan, 0x202, DAngle(0.))}));
	EXPECT_EQ(Self->target.ForceGet(), nullptr);
}

TEST_F(LineAttackTest, SplatterAndAxeBlood)
{
	const DVector3 hitpos(100., 0., ShootZ);
	Self->flags5 = MF5_BLOODSPLATTER;
	for (int seed = 0; seed < 6; seed++)
	{
		VictimInTheWay();
		pr_lineattack.Init(seed);
		const bool splat = pr_lineattack() < 192;
		pr_lineattack.Init(seed);
		Shoot();
		// Only the splatter's spray, away from the shooter, at the hit; no
		// blood.
		if (splat)
			ExpectSplash(40, hitpos, DAngle(-180.), 2, 0);
		ExpectSprays("seed " + std::to_string(seed));
	}

	// An axe-blood weapon splatters axe blood first.
	Self->flags5 = 0;
	VictimInTheWay();
	MakeShooterPlayer();
	Player->Height = 56;
	Player->DamageMultiply = 1;
	Stand(Player, 0., 0.);
	static_cast<APlayerPawn *>(Player)->AttackZOffset = 8;
	Weapon->WeaponFlags = WIF_AXEBLOOD;
	FStreamTwin axe(pr_splat, 9);
	FStreamTwin chance(pr_lineattack, 9);
	P_LineAttack(Player, DAngle(0.), 1000., DAngle(0.), 10, NAME_Hitscan, Puff);
	const double z = 28. + 8.;
	// Axe blood lands off the hit by its two draws, x first; then the
	// splatter by its chance; no blood.
	const double dx = (axe.Byte() - 128) / 32.;
	const double dy = (axe.Byte() - 128) / 32.;
	ExpectSplash(40, DVector3(100. + dx, dy, z), DAngle(-180.), 2, 0);
	if (chance.Byte() < 192)
		ExpectSplash(40, DVector3(100., 0., z), DAngle(-180.), 2, 0);
	ExpectSprays();
}

TEST_F(LineAttackTest, PoisonFromThePuff)
{
	PuffDefaults()->PoisonDamage = 3;
	PuffDefaults()->PoisonDuration = 20;
	PuffDefaults()->PoisonPeriod = 4;
	PuffDefaults()->PoisonDamageType = FName("Venom");
	VictimInTheWay();
	Shoot();
	EXPECT_EQ(Calls("P_PoisonMobj"), (PLineattackLog{ExpectCall("P_PoisonMobj", Victim, Self, Self, 3, 20, 4, FName("Venom"))}));

	// The lowest int as the duration selects no poisoning here.
	VictimInTheWay();
	PuffDefaults()->PoisonDuration = INT_MIN;
	Shoot();
	EXPECT_TRUE(Calls("P_PoisonMobj").empty());
}

TEST_F(LineAttackTest, WaterSplashes)
{
	PClassActor *drop = NewActorClass(RootActorClass(), "Drop");
	FTestSplashTable splashes(drop, FSoundID(6));
	// Two cells 128 square, the shooter in the middle of the west one; the
	// east one, 64 to 192, lies under water from a height transfer at 20.
	GridLevelDesc pool;
	pool.columns = 2;
	pool.rows = 1;
	pool.originx = pool.originy = -64;
	pool.extraSectors = 2;
	Relevel(pool, 0., 0.);
	Grid->MarkTwoSided();
	sector_t *east = Grid->Cell(1, 0);
	sector_t *water = &level.sectors[2];
	sector_t *control = &level.sectors[3];
	water->floorplane.set(0, 0, 1, -20);
	east->heightsec = water;
	FTestSplashTable::OnlyLiquid(east);
	// Where a shot east at that pitch goes down through height z.
	const DVector3 start(0., 0., ShootZ);
	const auto down = [&](DAngle pitch, double z) {
		return start + DVector3(pitch.Cos(), 0., -pitch.Sin()) * ((ShootZ - z) / pitch.Sin());
	};
	// Splashes on the surfaces the shot crossed, each met in the sector at
	// its point, thrown by a puff (the given one, or any of the shot's puff
	// class).
	const auto expectSplash = [&](const DVector3 &pos, AActor *puff) {
		const std::vector<FTestSplashTable::FChunk> chunks = splashes.TakeChunks();
		ASSERT_EQ(chunks.size(), 1u);
		EXPECT_NEAR(chunks[0].pos.X, pos.X, 1e-9);
		EXPECT_NEAR(chunks[0].pos.Y, pos.Y, 1e-9);
		EXPECT_NEAR(chunks[0].pos.Z, pos.Z, 1e-9);
		ASSERT_NE(chunks[0].thrower, nullptr);
		if (puff != nullptr)
			EXPECT_EQ(chunks[0].thrower, puff);
		else
			EXPECT_EQ(chunks[0].thrower->GetClass(), Puff);
	};
	// A slope of 5 in 32 goes under the water at x 102.4 and meets the east
	// wall at height 6.
	const DAngle gentle = DAngle::FromRadians(std::atan2(5., 32.));

	// With a liquid 3D floor up to 10 in the east cell as well, which shots
	// pass, the 3D water crossing splashes rather than the plain one; the
	// wall's puff throws it.
	{
		FSolid3DFloor liquid(east, control, 0, 10);
		liquid.Floor.flags = F3D_EXISTS | F3D_LIQUID | F3D_SHOTPASS;
		control->terrainnum[sector_t::ceiling] = FTestSplashTable::LIQUID;
		WallAhead();
		P_LineAttack(Self, DAngle(0.), 1000., gentle, 10, NAME_Hitscan, Puff);
		expectSplash(down(gentle, 10.), nullptr);
	}

	// A shot that goes under the water and meets an actor leaves no puff of
	// its own: a temporary one at the hit throws the splash and goes.
	VictimInTheWay();
	Stand(Victim, 150., 0.);
	BloodDraws.Seed(pr_spawnblood, 1);
	P_LineAttack(Self, DAngle(0.), 1000., gentle, 0, NAME_Hitscan, Puff, HIT_MELEE);
	// The temporary puff, at the hit, draws nothing: the one spray is the
	// victim's blood there.
	const FTraceResults under = LevelRay(DVector3(gentle.Cos(), 0., -gentle.Sin()));
	EXPECT_EQ(under.Actor, Victim);
	ExpectBlood(under.HitPos, DAngle(0.), Victim);
	ExpectSprays();
	AActor *temp = NewestOf(Puff);
	ASSERT_NE(temp, nullptr);
	EXPECT_NEAR(temp->pos.X, 130., 1e-9);
	EXPECT_NEAR(temp->pos.Y, 0., 1e-9);
	expectSplash(down(gentle, 20.), temp);
	EXPECT_TRUE(temp->ObjFlags & ObjDestroyed);

	// A floor without a height transfer splashes where it is hit, in the
	// sector the trace hit: a slope of 1 in 4 meets the east floor at x 144.
	Victim->SetOrigin(-40., 40., 0., false);
	east->heightsec = nullptr;
	WallAhead();
	const DAngle steep = DAngle::FromRadians(std::atan2(1., 4.));
	P_LineAttack(Self, DAngle(0.), 1000., steep, 10, NAME_Hitscan, Puff);
	expectSplash(down(steep, 0.), nullptr);
}

TEST_F(LineAttackTest, PuffByName)
{
	WallAhead();
	testing::internal::CaptureStdout();
	FTranslatedLineTarget t;
	t.linetarget = Victim;
	EXPECT_EQ(P_LineAttack(Self, DAngle(0.), 100., DAngle(0.), 5, NAME_Hitscan, FName("NoSuchPuffAnywhere"), 0, &t),
	    nullptr);
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find("Attempt to spawn unknown actor type 'NoSuchPuffAnywhere'\n"), std::string::npos);
	EXPECT_EQ(t.linetarget, nullptr);
	EXPECT_TRUE(Calls("Trace").empty());

	// A known name fires with that class.
	P_LineAttack(Self, DAngle(0.), 100., DAngle(0.), 5, NAME_Hitscan, Puff->TypeIdent, 0);
	EXPECT_EQ(Calls("Trace").size(), 1u);
}

TEST_F(LineAttackTest, LinePickActor)
{
	AActor *ghost = MakeActor(Thing, "ghost");
	ghost->flags3 = MF3_GHOST;
	// The ghost's box from 50 along, the victim's from 80; both solid, as
	// the pick's mask asks.
	VictimInTheWay();
	Stand(ghost, 70., 0.);
	Stand(Victim, 100., 0.);
	ghost->flags |= MF_SOLID;
	Victim->flags |= MF_SOLID;
	EXPECT_EQ(P_LinePickActor(Self, DAngle(0.), 500., DAngle(0.), MF_SOLID, 0x8000), Victim);
	EXPECT_EQ(Calls("Trace"), (PLineattackLog{ExpectCall("Trace", DVector3(0., 0., ShootZ), East, 500., int(MF_SOLID), 0x8000,
	                               Self, 9)}));

	// The wall at 200 before the victim, whose box starts at 220.
	WallAhead();
	Stand(Victim, 240., 0.);
	EXPECT_EQ(P_LinePickActor(Self, DAngle(0.), 500., DAngle(0.), MF_SOLID, 0x8000), nullptr);
	EXPECT_EQ(Calls("Trace").size(), 1u);
}

TEST_F(LineAttackTest, ScriptLineAttackUsesBulletPuffForNull)
{
	PClassActor *bullet = NamedClass("BulletPuff");
	const AFuncDesc *rec = FindNativeRecord("AActor", "LineAttack");
	ASSERT_NE(rec, nullptr);
	VictimInTheWay();
	// Takes 4 of the 10.
	Victim->DamageFactor = 0.4;
	VMValue params[] = {VMValue(Self), VMValue(0.), VMValue(1000.), VMValue(0.), VMValue(10),
	    VMValue(int(NAME_Hitscan)), VMValue(static_cast<DObject *>(nullptr)), VMValue(0),
	    VMValue(static_cast<DObject *>(nullptr))};
	TArray<VMValue> defaults;
	AActor *puff = Self;
	int actual = 0;
	VMReturn rets[2];
	rets[0].PointerAt(reinterpret_cast<void **>(&puff));
	rets[1].IntAt(&actual);
	rec->Function(params, defaults, 9, rets, 2);
	EXPECT_EQ(puff, nullptr);
	EXPECT_EQ(actual, 4);
	// The temporary puff that carried the damage was of that class.
	AActor *temp = NewestOf(bullet);
	ASSERT_NE(temp, nullptr);
	EXPECT_TRUE(temp->ObjFlags & ObjDestroyed);
	ASSERT_FALSE(Calls("P_DamageMobj").empty());
	EXPECT_NE(Calls("P_DamageMobj")[0].find(bullet->TypeIdent.GetChars()), std::string::npos);
}

} // namespace
