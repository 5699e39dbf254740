#pragma once
// The fixture of the attack action tests: code-built classes, a shooter and
// a victim, a player with a pawn and a ready weapon, the world's recording
// stand-ins reset, and the natives called through the virtual machine.
// Puffs and blood show in the particle pool as the sprays they draw where
// they are spawned: puff particles are on, the tests' puff classes allow
// them, and blood draws its particles too.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actors/actions/a_attacks.h"
#include "actors/info.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "objects/dobjgc.h"
#include "combat/p_effects.h"
#include "combat/p_trace.h"
#include "core/cmath.h"
#include "gameflow/g_players.h"
#include "support/sound_harness.h"
#include "video/gi.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/actor_random.h"
#include "playsim/p_attacks.h"
#include "playsim/p_hitscan.h"
#include "support/action_caller.h"
#include "support/bleed_traces.h"
#include "support/blood_types.h"
#include "support/grid_level.h"
#include "support/particle_redraw.h"
#include "support/particles_at_damage.h"
#include "support/pawn_virtuals.h"
#include "support/state_table_driver.h"
#include "support/stream_twin.h"
#include "support/world_standins.h"

EXTERN_CVAR(Int, cl_pufftype)
EXTERN_CVAR(Int, cl_bloodtype)

class AttackTest : public ::testing::Test
{
	// The classes a test makes, some under the names the engine looks up
	// (the default puff), go with the class system after TearDown.
	FActorClassesScope ActorClasses;

protected:
	// Every sound the game starts is heard, and noted in StandInLog.
	FSoundHarness HeardSounds{FSoundHarness::HearGame};
	void SetUp() override
	{
		DeclareBloodTypes();
		ResetWorldStandIns();
		Thing = NewActorClass(RootActorClass(), "Thing");
		Pawn = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "Pawn");
		// The pawn's animations report their calls.
		SetRecordingPawnVirtuals(Pawn);
		WeaponClass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "Blaster");
		Self = MakeActor(Thing, "self");
		Victim = MakeActor(Thing, "victim");
		Self->target = Victim;
		savedPuffType = cl_pufftype;
		savedBloodType = cl_bloodtype;
		cl_pufftype = 2;
		cl_bloodtype = 1;
		PuffDraws.Seed(pr_spawnpuff, 1);
		BloodDraws.Seed(pr_spawnblood, 1);
		savedGameType = gameinfo.gametype;
	}
	void TearDown() override
	{
		DamageNotes.reset();
		SprayPool.reset();
		cl_pufftype = savedPuffType;
		cl_bloodtype = savedBloodType;
		gameinfo.gametype = savedGameType;
		if (Grid != nullptr)
		{
			// Whatever was spawned into the level leaves before it.
			for (sector_t &sector : level.sectors)
			{
				while (sector.thinglist != nullptr)
					sector.thinglist->Destroy();
			}
			Grid.reset();
		}
		ResetWorldStandIns();
	}

	// A small level for actions that spawn actors; they are linked into it.
	void LoadLevel(const GridLevelDesc &desc = GridLevelDesc()) { Grid = std::make_unique<GridLevel>(desc); }

	// Links the actor into the level at the point, with a body of radius 20
	// and height 56 unless it has one, so that aims find it and aim from it.
	static void Stand(AActor *actor, double x, double y, double z = 0.)
	{
		if (actor->radius == 0)
			actor->radius = 20;
		if (actor->Height == 0)
			actor->Height = 56;
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->SetOrigin(x, y, z, false);
	}

	// The newest object of exactly that class, destroyed or not; null when
	// there is none.
	static AActor *NewestOf(PClass *cls)
	{
		for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
		{
			if (obj->GetClass() == cls)
				return static_cast<AActor *>(obj);
		}
		return nullptr;
	}

	// An actor class with exactly that name, made once per program.
	static PClassActor *NamedClass(const char *name, PClassActor *parent = nullptr)
	{
		if (PClass *cls = PClass::FindClass(name))
			return static_cast<PClassActor *>(cls);
		if (parent == nullptr)
			parent = RootActorClass();
		return static_cast<PClassActor *>(parent->CreateDerivedClass(FName(name), parent->Size));
	}

	// A puff class whose puffs draw their spray, so that the log shows them.
	static PClassActor *ShowsPuffs(PClassActor *puff)
	{
		GetDefaultByType(puff)->flags4 |= MF4_ALLOWPARTICLES;
		return puff;
	}

	// A particle pool for the shots' sprays, empty, with the unnamed stream
	// seeded and no spray expected yet; again to start the next case.
	void UseParticlePool()
	{
		if (SprayPool.has_value())
			SprayPool->Restart();
		else
		{
			SprayPool.emplace();
			DamageNotes.emplace();
		}
		ExpectedEffects.clear();
		ExpectedParticlesAtDamage.clear();
		DamageNotes->Clear();
	}
	// A damage expected after the sprays expected so far and before the
	// next: the pool then holds their particles.
	void ExpectDamageAfterSprays()
	{
		int count = 0;
		for (const FExpectedEffect &effect : ExpectedEffects)
			count += effect.Count;
		ExpectedParticlesAtDamage.push_back(count);
	}

	// The spray of a puff of a class that ShowsPuffs spawned at pos with
	// those puff flags, when it draws one: its height moved by the
	// "SpawnPuff" draw unless flag 16 asks for none (drawn here from the
	// twin of the stream, so call this in the order the puffs are spawned).
	void ExpectPuff(DVector3 pos, DAngle particledir, int updown, int flags)
	{
		if (!(flags & PF_NORANDOMZ))
			pos.Z += PuffDraws.Diff() / 64.;
		if (!(flags & PF_TEMPORARY))
			ExpectSplash(32, pos, particledir, updown, 1);
	}

	// The spray of the blood of a hit on the bleeder at pos along dir, its
	// height moved by the "SpawnBlood" draw (from the twin: call this in the
	// order of the hits). A bleeder without blood classes sheds particles
	// only.
	void ExpectBlood(DVector3 pos, DAngle dir, AActor *bleeder)
	{
		pos.Z += BloodDraws.Diff() / 64.;
		const PalEntry c = bleeder->BloodColor;
		const int kind = int(uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b);
		ExpectSplash(40, pos, dir, 2, kind);
	}

	// A splash of count particles expected next, as P_DrawSplash2 draws it.
	void ExpectSplash(int count, const DVector3 &pos, DAngle angle, int updown, int kind)
	{
		ExpectedEffects.push_back({[=] { P_DrawSplash2(count, pos, angle, updown, kind); }, count});
	}
	// A trail expected next, drawn by draw; its particles are not counted.
	void ExpectTrailParticles(std::function<void()> draw) { ExpectedEffects.push_back({std::move(draw), 0}); }

	// The pool holds exactly the particles of the sprays (and trails)
	// expected since the pool was last started, in their order, and nothing
	// else; when damage was expected between them, each came after the
	// sprays before it. Then the pool starts over for the next case.
	void ExpectSprays(const std::string &context = std::string())
	{
		ASSERT_TRUE(SprayPool.has_value()) << "UseParticlePool first";
		if (!ExpectedParticlesAtDamage.empty())
		{
			EXPECT_EQ(DamageNotes->Counts(), ExpectedParticlesAtDamage) << context << ": particles at each damage";
		}
		const std::vector<std::string> made = FParticleRedraw::Made();
		// A trail drawn again may play its sound again; the log is the
		// shots' own.
		const TArray<FString> saved = HeardLog();
		const std::vector<std::string> expected = SprayPool->Redrawn([this] {
			for (const FExpectedEffect &effect : ExpectedEffects)
				effect.Draw();
		});
		HeardLog() = saved;
		EXPECT_EQ(made, expected) << context;
		UseParticlePool();
	}

	// Blood of three states, A B C, that the test's actors bleed, in the
	// Calvur game: there a hit enters its spawn state and moves on by the
	// damage (up to 6: 2 states, 7 to 10: 1, 11 to 13: none), so the state
	// of the newest blood tells the damage it was spawned for. Its
	// particles are off, so that only the actor shows.
	PClassActor *BloodWithSteps()
	{
		PClassActor *blood = NewActorClass(RootActorClass(), "StepBlood");
		DefineStates(blood, {{.Label = "Spawn", .Frames = "TNT1 ABC 8", .Stop = true, .UseFlags = SUF_ACTOR}});
		GiveBloodTypes(Thing, blood);
		gameinfo.gametype = GAME_Calvur;
		return blood;
	}
	// How many states past its spawn state the newest blood of the class
	// is; -1 when there is none.
	static int BloodStep(PClassActor *blood)
	{
		AActor *newest = NewestOf(blood);
		if (newest == nullptr)
			return -1;
		return int(newest->curstate - newest->SpawnState);
	}

	// How far ahead of the shooter VictimInTheWay puts the near face of the
	// victim's box.
	static constexpr double ShotReach = 64;

	// The height a hitscan of the shooter starts from.
	static double ShotZ(AActor *shooter)
	{
		double z = shooter->pos.Z + shooter->Height / 2 - shooter->Floorclip;
		if (shooter->player != nullptr)
			z += static_cast<APlayerPawn *>(shooter)->AttackZOffset * shooter->player->crouchfactor;
		else
			z += 8;
		return z;
	}

	// Shots on the loaded level: its own trace and damage, the victim a
	// shootable body that lives through every shot of a test and bleeds no
	// blood decals (they would draw from a random stream). Call again after
	// ResetWorldStandIns, which puts the scripted world back.
	void UseLevelShots()
	{
		UseLevelDamage();
		LevelShots = true;
		Victim->flags |= MF_SHOOTABLE | MF_NOBLOOD;
		Victim->health = 1000;
		// The factors a script class starts with; the code-built classes
		// start at 0, which would turn every hit into none.
		Victim->DamageFactor = 1;
		for (AActor *shooter : {Self, Player})
		{
			if (shooter != nullptr)
				shooter->DamageMultiply = 1;
		}
	}
	// The victim in the way of the shooter's shots along angle: the near
	// face of its box ShotReach ahead on the axis nearest the angle, its
	// middle on the angle's line, so that shots a few degrees off still
	// meet that face. Hidden from autoaim unless aimable, so that a
	// player's shots keep the view pitch.
	void VictimInTheWay(AActor *shooter, DAngle angle, bool aimable = false)
	{
		const double c = angle.Cos(), s = angle.Sin();
		const double r = Victim->radius != 0 ? Victim->radius : 20;
		const double h = Victim->Height != 0 ? Victim->Height : 56;
		double along = ShotReach + r;
		if (std::abs(c) >= std::abs(s))
			along /= std::abs(c);
		else
			along /= std::abs(s);
		// Its middle at the height the shots start from.
		Stand(Victim, shooter->pos.X + c * along, shooter->pos.Y + s * along, ShotZ(shooter) - h / 2);
		if (aimable)
			Victim->flags6 &= ~MF6_NOTAUTOAIMED;
		else
			Victim->flags6 |= MF6_NOTAUTOAIMED;
	}
	// Where a shot along dir meets the victim, the level's own answer, which
	// must be that victim; ShotReach along the ray when the test reads only
	// the rays' lines (LevelShots off).
	DVector3 ShotHit(AActor *shooter, const DVector3 &start, const DVector3 &dir, double distance, uint32_t flags,
	    AActor *victim)
	{
		if (!LevelShots)
			return start + dir * ShotReach;
		const TArray<FString> saved = HeardLog();
		FTraceResults hit;
		Trace(start, shooter->Sector, dir, distance, MF_SHOOTABLE, 0x8008000, shooter, hit, flags);
		HeardLog() = saved;
		EXPECT_EQ(hit.HitType, TRACE_HitActor);
		EXPECT_EQ(hit.Actor, victim);
		return hit.HitPos;
	}

	// The calls of a hitscan with those arguments that meets a bloodless
	// victim (Victim unless another is given): the trace from the shooter's
	// hitscan height, the stop on the victim and the damage; the spray of
	// the puff on it joins the expected sprays.
	std::vector<std::string> ExpectShot(AActor *shooter, DAngle angle, double distance, DAngle pitch, int damage,
	    FName type, PClassActor *puff, int flags, AActor *victim = nullptr)
	{
		if (victim == nullptr)
			victim = Victim;
		const DVector3 start(shooter->pos.X, shooter->pos.Y, ShotZ(shooter));
		const DVector3 dir(pitch.Cos() * angle.Cos(), pitch.Cos() * angle.Sin(), -pitch.Sin());
		const DAngle rayangle = DAngle::FromRadians(c_atan2(dir.Y, dir.X));
		const int base = ((flags & 1) ? 2 : 0) | ((flags & 2) ? 16 : 0);
		const uint32_t traceflags = (flags & 8) ? 1 : 5;
		std::vector<std::string> calls = {
		    ExpectCall("Trace", start, dir, distance, 4, 0x8008000, shooter, int(traceflags)),
		    ExpectCall("TraceCallback", victim, 0)};
		// The puff on the victim; without a puff class there is none, and
		// none to carry the damage either.
		if (puff != nullptr)
			ExpectPuff(ShotHit(shooter, start, dir, distance, traceflags, victim), rayangle - DAngle(90.), 2, base | 1);
		if (flags & 8)
			return calls;
		if (damage != 0)
		{
			ExpectDamageAfterSprays();
			int dmgflags = 0x202;
			if (shooter->player != nullptr && (type == NAME_Melee || type == NAME_Hitscan))
				dmgflags |= 0x20;
			AActor *source = (flags & 16) ? shooter->target.Get() : shooter;
			// A spawned puff is written by its class name.
			calls.push_back(puff != nullptr
			        ? ExpectCall("P_DamageMobj", victim, static_cast<const PClass *>(puff), source, damage, type,
			              dmgflags, rayangle)
			        : ExpectCall("P_DamageMobj", victim, shooter, source, damage, type, dmgflags, rayangle));
		}
		return calls;
	}

	// Player 1 in the game with a pawn and a ready weapon.
	void MakeShooterPlayer()
	{
		Player = MakePlayer(0, Pawn, "pawn");
		Weapon = static_cast<AWeapon *>(MakeActor(WeaponClass, "weapon"));
		players[0].ReadyWeapon = Weapon;
	}

	// Gives the weapon in hand two ammunition items that the player holds,
	// amount1 and amount2 of them, one of each spent per shot of its fire
	// mode. The weapon class gains an alternate attack, without which its
	// alternate fire would count no ammunition of its own.
	void LoadWeapon(int amount1, int amount2)
	{
		if (GetDefaultByType(WeaponClass)->FindState(NAME_AltFire) == nullptr)
			DefineStates(WeaponClass, {{.Label = "AltFire", .Frames = "TNT1 A 1", .Stop = true, .UseFlags = SUF_WEAPON}});
		PClassActor *ammoclass = NamedClass("BlasterAmmo", static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)));
		AInventory *ammo[2] = {static_cast<AInventory *>(MakeActor(ammoclass, "ammo1")),
		    static_cast<AInventory *>(MakeActor(ammoclass, "ammo2"))};
		for (AInventory *item : ammo)
		{
			item->Owner = Player;
			item->Inv = Player->Inv;
			Player->Inv = item;
		}
		ammo[0]->Amount = amount1;
		ammo[1]->Amount = amount2;
		Weapon->Ammo1 = ammo[0];
		Weapon->Ammo2 = ammo[1];
		Weapon->AmmoUse1 = Weapon->AmmoUse2 = 1;
	}

	std::unique_ptr<GridLevel> Grid;
	// The pool the sprays go to, once a test asks for one.
	std::optional<FParticleRedraw> SprayPool;
	// An effect the particles in the pool should come from, and how many
	// it draws (a trail's are not counted ahead: 0).
	struct FExpectedEffect
	{
		std::function<void()> Draw;
		int Count;
	};
	// The effects, in order.
	std::vector<FExpectedEffect> ExpectedEffects;
	// How many particles the pool held at each damage, and should have.
	std::optional<FParticlesAtDamage> DamageNotes;
	std::vector<int> ExpectedParticlesAtDamage;
	// Whether UseLevelShots put the shots on the level.
	bool LevelShots = false;
	PClassActor *Thing = nullptr;
	PClassActor *Pawn = nullptr;
	PClassActor *WeaponClass = nullptr;
	AActor *Self = nullptr;
	AActor *Victim = nullptr;
	AActor *Player = nullptr;
	AWeapon *Weapon = nullptr;
	FActionCaller Caller;
	// Seeds "SpawnPuff" and draws what the puffs draw.
	FStreamTwin PuffDraws{pr_spawnpuff, 1};
	// Seeds "SpawnBlood" and draws what the blood draws.
	FStreamTwin BloodDraws{pr_spawnblood, 1};
	int savedPuffType = 0;
	int savedBloodType = 0;
	int savedGameType = 0;
	// Kind 1: a weapon layer; kind 0: an actor state.
	FStateParamInfo OnWeapon = {nullptr, STATE_Psprite, 1000};
	FStateParamInfo OnActor = {nullptr, STATE_Actor, 1};
};
