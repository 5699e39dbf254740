// Blood spawned into a small level: the blood of a hit with its state
// advance by damage and game, splatters, axe blood, ripper blood, their
// particles and draw orders, and the script natives.

#include <algorithm>
#include <string>
#include <vector>

#include "combat/p_effects.h"
#include "playsim/p_blood.h"
#include "support/attack_fixture.h"
#include "support/native_lookup.h"
#include "support/particle_redraw.h"

namespace
{

using Log = std::vector<std::string>;

class BloodTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		LoadLevel();
		cl_bloodtype = 0;
		gameinfo.gametype = GAME_Orsek;
		Blood = StatedBlood("Gore");
		Splatter = StatedBlood("Splat");
		Axe = StatedBlood("AxeGore");
		GiveBloodTypes(Thing, Blood, Splatter, Axe);
		Victim->BloodColor = PalEntry{.b = 0x20, .g = 0x10, .r = 0x80, .a = 0};
		Victim->BloodTranslation = 77;
	}

	// A blood class of four states, A B C D, that allows particles.
	static PClassActor *StatedBlood(const char *stem)
	{
		PClassActor *cls = NewActorClass(RootActorClass(), stem);
		DefineStates(cls, {{.Label = "Spawn", .Frames = "TNT1 ABCD 8", .Stop = true, .UseFlags = SUF_ACTOR}});
		GetDefaultByType(cls)->flags4 |= MF4_ALLOWPARTICLES;
		return cls;
	}

	// The newest actor of the class spawned since before; null when none.
	static AActor *Spawned(PClassActor *cls, AActor *before)
	{
		AActor *newest = NewestOf(cls);
		return newest != before ? newest : nullptr;
	}

	// What splashes of the victim's blood make from the pool's seed, to
	// compare with the particles a caller made (read first: this redraws
	// the pool).
	struct Spray
	{
		int Count;
		DVector3 Pos;
		DAngle Angle;
		int Updown;
	};
	Log Redrawn(std::initializer_list<Spray> sprays)
	{
		return Pool.Redrawn([&] {
			for (const Spray &spray : sprays)
				P_DrawSplash2(spray.Count, spray.Pos, spray.Angle, spray.Updown, Color);
		});
	}
	static Log Sprays() { return FParticleRedraw::Made(); }

	// The victim's blood colour as the spray takes it.
	static constexpr int Color = 0x00801020;
	const DVector3 At = DVector3(-100., -100., 40.);
	PClassActor *Blood = nullptr;
	PClassActor *Splatter = nullptr;
	PClassActor *Axe = nullptr;
	FParticleRedraw Pool;
};

TEST_F(BloodTest, BloodTakesItsSpeedAngleOwnerAndTranslation)
{
	FStreamTwin twin(pr_spawnblood, 3);
	P_SpawnBlood(At, DAngle(45.), 20, Victim);
	AActor *blood = NewestOf(Blood);
	ASSERT_NE(blood, nullptr);
	EXPECT_EQ(blood->pos, At + DVector3(0., 0., twin.Diff() / 64.));
	EXPECT_EQ(blood->Vel, DVector3(0., 0., 2.));
	EXPECT_EQ(blood->angle, DAngle(45.));
	EXPECT_EQ(blood->target.ForceGet(), nullptr);
	EXPECT_EQ(blood->Translation, 77u);
	// In the Orsek game neither the tics nor the state change.
	EXPECT_EQ(blood->curstate, blood->SpawnState);
	EXPECT_EQ(blood->tics, 8);
	EXPECT_EQ(pr_spawnblood(), twin.Byte());

	// An owner-taking, untranslated blood.
	GetDefaultByType(Blood)->flags5 |= MF5_PUFFGETSOWNER;
	GetDefaultByType(Blood)->flags2 |= MF2_DONTTRANSLATE;
	GetDefaultByType(Blood)->Translation = 5;
	P_SpawnBlood(At, DAngle(0.), 20, Victim);
	blood = NewestOf(Blood);
	EXPECT_EQ(blood->target.ForceGet(), Victim);
	EXPECT_EQ(blood->Translation, 5u);
}

TEST_F(BloodTest, BloodClassesAreSpawnedAsGivenNotReplaced)
{
	// The class that GetBloodType gives already follows replacements.
	PClassActor *better = StatedBlood("BetterGore");
	Blood->Replacement = better;
	Splatter->Replacement = better;
	Axe->Replacement = better;
	AActor *missile = MakeActor(Thing, "missile");
	Stand(missile, At.X, At.Y, At.Z);
	P_SpawnBlood(At, DAngle(0.), 20, Victim);
	P_BloodSplatter(At, Victim, DAngle(0.));
	P_BloodSplatter2(At, Victim, DAngle(0.));
	P_RipperBlood(missile, Victim);
	Blood->Replacement = Splatter->Replacement = Axe->Replacement = nullptr;
	EXPECT_EQ(NewestOf(better), nullptr);
	EXPECT_NE(NewestOf(Blood), nullptr);
	EXPECT_NE(NewestOf(Splatter), nullptr);
	EXPECT_NE(NewestOf(Axe), nullptr);
}

TEST_F(BloodTest, ParticlesByTheSettingAndTheClass)
{
	struct Case
	{
		const char *Name;
		int BloodType;
		bool Allows;
		bool HasClass;
		bool Sprays, Invisible;
	} cases[] = {
	    {"actors only", 0, true, true, false, false},
	    {"actors and particles", 1, true, true, true, false},
	    {"particles only", 2, true, true, true, true},
	    {"more than 2 is particles only", 3, true, true, true, true},
	    {"the class allows none", 2, false, true, false, false},
	    {"no blood class: particles all the same", 1, true, false, true, false},
	    {"no blood class, setting off", 0, true, false, false, false},
	};
	for (const Case &c : cases)
	{
		ResetWorldStandIns();
		cl_bloodtype = c.BloodType;
		GetDefaultByType(Blood)->flags4 = c.Allows ? uint32_t(MF4_ALLOWPARTICLES) : 0u;
		GiveBloodTypes(Thing, c.HasClass ? Blood : nullptr);
		FStreamTwin twin(pr_spawnblood, 6);
		AActor *before = NewestOf(Blood);
		Pool.Restart();
		P_SpawnBlood(At, DAngle(45.), 20, Victim);
		const DVector3 pos = At + DVector3(0., 0., twin.Diff() / 64.);
		// 40 particles above the moved point along the direction, in the
		// victim's blood colour.
		const Log made = Sprays();
		EXPECT_EQ(made.size(), c.Sprays ? 40u : 0u) << c.Name;
		EXPECT_EQ(made, c.Sprays ? Redrawn({{40, pos, DAngle(45.), 2}}) : Log{}) << c.Name;
		AActor *blood = Spawned(Blood, before);
		EXPECT_EQ(blood != nullptr, c.HasClass) << c.Name;
		if (blood != nullptr)
		{
			EXPECT_EQ(bool(blood->renderflags & RF_INVISIBLE), c.Invisible) << c.Name;
		}
	}
}

TEST_F(BloodTest, TheYelkAndQuonGamesShortenTheFirstState)
{
	struct Case
	{
		int Game;
		bool Draws;
	} cases[] = {{GAME_Yelk, true}, {GAME_Quon, true}, {GAME_Calvur, false}, {GAME_Valtrin, false},
	    {GAME_Orsek, false}};
	for (const Case &c : cases)
	{
		gameinfo.gametype = c.Game;
		for (uint32_t seed = 1; seed <= 6; seed++)
		{
			FStreamTwin twin(pr_spawnblood, seed);
			// Damage 13 leaves the state alone in every game.
			P_SpawnBlood(At, DAngle(0.), 13, Victim);
			AActor *blood = NewestOf(Blood);
			twin.Diff();
			const int tics = c.Draws ? std::max(1, 8 - (twin.Byte() & 3)) : 8;
			EXPECT_EQ(blood->curstate, blood->SpawnState) << c.Game;
			EXPECT_EQ(blood->tics, tics) << c.Game << " " << seed;
			EXPECT_EQ(pr_spawnblood(), twin.Byte()) << c.Game << " " << seed;
		}
	}
}

TEST_F(BloodTest, DamageAdvancesTheStateByGame)
{
	PClassActor *sprayer = NewActorClass(RootActorClass(), "Sprayer");
	DefineStates(sprayer, {{.Label = "Spawn", .Frames = "TNT1 ABCD 8", .Stop = true, .UseFlags = SUF_ACTOR},
	                          {.Label = "Spray", .Frames = "TNT1 E 8", .Stop = true, .UseFlags = SUF_ACTOR}});
	struct Case
	{
		const char *Name;
		int Game;
		int Damage;
		bool Spray;   // the blood has a "Spray" state
		int Step;     // states past the spawn state; -1 the spray state
	} cases[] = {
	    {"Yelk, light", GAME_Yelk, 5, false, 2},
	    {"Yelk, 8", GAME_Yelk, 8, false, 2},
	    {"Yelk, 9", GAME_Yelk, 9, false, 1},
	    {"Yelk, 12", GAME_Yelk, 12, false, 1},
	    {"Yelk, 13", GAME_Yelk, 13, false, 0},
	    {"Yelk, 0", GAME_Yelk, 0, false, 2},
	    {"Quon, 10", GAME_Quon, 10, false, 1},
	    {"Calvur, 14 sprays", GAME_Calvur, 14, true, -1},
	    {"Calvur, 14 without a spray state", GAME_Calvur, 14, false, 0},
	    {"Calvur, 13 counts as 15", GAME_Calvur, 13, true, 0},
	    {"Calvur, 10 counts as 12", GAME_Calvur, 10, true, 1},
	    {"Calvur, 7 counts as 9", GAME_Calvur, 7, true, 1},
	    {"Calvur, 6 counts as 8", GAME_Calvur, 6, true, 2},
	    {"Yelk ignores a spray state", GAME_Yelk, 20, true, 0},
	    {"Valtrin keeps the state", GAME_Valtrin, 5, false, 0},
	    {"Orsek keeps the state", GAME_Orsek, 5, false, 0},
	};
	for (const Case &c : cases)
	{
		gameinfo.gametype = c.Game;
		PClassActor *cls = c.Spray ? sprayer : Blood;
		GiveBloodTypes(Thing, cls);
		AActor *before = NewestOf(cls);
		P_SpawnBlood(At, DAngle(0.), c.Damage, Victim);
		AActor *blood = Spawned(cls, before);
		ASSERT_NE(blood, nullptr) << c.Name;
		FState *expected = c.Step < 0 ? blood->FindState(NAME_Spray) : blood->SpawnState + c.Step;
		EXPECT_EQ(blood->curstate, expected) << c.Name;
	}
}

TEST_F(BloodTest, TheAdvanceStaysInsideTheClassThatOwnsTheSpawnState)
{
	// A short parent blood of two states, and a child that inherits its
	// spawn state and adds states of its own after them.
	PClassActor *parent = NewActorClass(RootActorClass(), "ShortBlood");
	DefineStates(parent, {{.Label = "Spawn", .Frames = "TNT1 AB 8", .Stop = true, .UseFlags = SUF_ACTOR}});
	PClassActor *child = NewActorClass(parent, "ShortChild");
	DefineStates(child, {{.Label = "Other", .Frames = "TNT1 CD 8", .Stop = true, .UseFlags = SUF_ACTOR}});
	ASSERT_FALSE(child->OwnsState(GetDefaultByType(child)->SpawnState));
	gameinfo.gametype = GAME_Yelk;
	for (PClassActor *cls : {parent, child})
	{
		GiveBloodTypes(Thing, cls);
		P_SpawnBlood(At, DAngle(0.), 5, Victim);
		AActor *blood = NewestOf(cls);
		ASSERT_NE(blood, nullptr);
		// Two states on is past the parent's own; one on is its last.
		EXPECT_EQ(blood->curstate, blood->SpawnState + 1) << cls->TypeIdent.GetChars();
	}
}

TEST_F(BloodTest, SplatterDrawsItsSpeedAndSpraysAwayFromTheHit)
{
	cl_bloodtype = 1;
	FStreamTwin twin(pr_splatter, 8);
	FStreamTwin blood(pr_spawnblood, 8);
	Pool.Restart();
	P_BloodSplatter(At, Victim, DAngle(30.));
	AActor *splat = NewestOf(Splatter);
	ASSERT_NE(splat, nullptr);
	// At the point itself, x speed first.
	EXPECT_EQ(splat->pos, At);
	const double vx = twin.Diff() / 64.;
	const double vy = twin.Diff() / 64.;
	EXPECT_EQ(splat->Vel, DVector3(vx, vy, 3.));
	EXPECT_EQ(splat->target.ForceGet(), Victim);
	EXPECT_EQ(splat->Translation, 77u);
	const Log made = Sprays();
	EXPECT_EQ(made, Redrawn({{40, At, DAngle(30.) - DAngle(180.), 2}}));
	// Nothing else was drawn.
	EXPECT_EQ(pr_splatter(), twin.Byte());
	EXPECT_EQ(pr_spawnblood(), blood.Byte());

	// Particles only: the splatter is invisible; a class without particles
	// makes none.
	ResetWorldStandIns();
	cl_bloodtype = 2;
	Pool.Restart();
	P_BloodSplatter(At, Victim, DAngle(30.));
	EXPECT_TRUE(NewestOf(Splatter)->renderflags & RF_INVISIBLE);
	EXPECT_EQ(Sprays().size(), 40u);
	ResetWorldStandIns();
	GetDefaultByType(Splatter)->flags4 = 0;
	Pool.Restart();
	P_BloodSplatter(At, Victim, DAngle(30.));
	EXPECT_FALSE(NewestOf(Splatter)->renderflags & RF_INVISIBLE);
	EXPECT_TRUE(Sprays().empty());
}

TEST_F(BloodTest, AxeBloodLandsOffTheHitByTwoDraws)
{
	cl_bloodtype = 1;
	for (uint32_t seed = 1; seed <= 4; seed++)
	{
		ResetWorldStandIns();
		FStreamTwin twin(pr_splat, seed);
		Pool.Restart();
		P_BloodSplatter2(At, Victim, DAngle(-90.));
		const double dx = (twin.Byte() - 128) / 32.;
		const double dy = (twin.Byte() - 128) / 32.;
		const DVector3 pos(At.X + dx, At.Y + dy, At.Z);
		AActor *axe = NewestOf(Axe);
		ASSERT_NE(axe, nullptr);
		EXPECT_EQ(axe->pos, pos) << seed;
		EXPECT_EQ(axe->target.ForceGet(), Victim);
		EXPECT_EQ(axe->Vel, DVector3(0., 0., 0.));
		const Log made = Sprays();
		EXPECT_EQ(made, Redrawn({{40, pos, DAngle(-270.), 2}})) << seed;
		EXPECT_EQ(pr_splat(), twin.Byte()) << seed;
	}
}

TEST_F(BloodTest, RipperBloodFollowsTheMissile)
{
	cl_bloodtype = 1;
	// Blood that falls unless the game says otherwise.
	GetDefaultByType(Blood)->flags &= ~MF_NOGRAVITY;
	GetDefaultByType(Blood)->Gravity = 1;
	Stand(Victim, -100., -100.);
	AActor *missile = MakeActor(Thing, "missile");
	Stand(missile, -120., -90., 30.);
	missile->Vel = DVector3(12., -6., 3.);
	struct Case
	{
		int Game;
		bool NoGravity;
	} cases[] = {{GAME_Valtrin, true}, {GAME_Yelk, false}, {GAME_Calvur, false}};
	for (const Case &c : cases)
	{
		ResetWorldStandIns();
		gameinfo.gametype = c.Game;
		FStreamTwin twin(pr_ripperblood, 20 + c.Game);
		Pool.Restart();
		P_RipperBlood(missile, Victim);
		// Three offsets, x, y and z, then the tics.
		const double dx = twin.Diff() / 16., dy = twin.Diff() / 16., dz = twin.Diff() / 16.;
		const DVector3 pos(missile->pos.X + dx, missile->pos.Y + dy, missile->pos.Z + dz);
		AActor *blood = NewestOf(Blood);
		ASSERT_NE(blood, nullptr);
		EXPECT_EQ(blood->pos, pos) << c.Game;
		EXPECT_EQ(blood->Vel.X, 6.) << c.Game;
		EXPECT_EQ(blood->Vel.Y, -3.) << c.Game;
		EXPECT_EQ(blood->Vel.Z, 0.) << c.Game;
		EXPECT_EQ(blood->tics, 8 + (twin.Byte() & 3)) << c.Game;
		EXPECT_EQ(bool(blood->flags & MF_NOGRAVITY), c.NoGravity) << c.Game;
		EXPECT_EQ(blood->Translation, 77u) << c.Game;
		// 28 particles spread around the point, facing from the missile
		// back past the victim.
		const Log made = Sprays();
		EXPECT_EQ(made, Redrawn({{28, pos, Victim->AngleTo(missile) + DAngle(180.), 0}})) << c.Game;
		EXPECT_EQ(pr_ripperblood(), twin.Byte()) << c.Game;
	}
}

TEST_F(BloodTest, WithoutBloodClassesOnlyParticles)
{
	cl_bloodtype = 1;
	GiveBloodTypes(Thing, nullptr);
	AActor *before[3] = {NewestOf(Blood), NewestOf(Splatter), NewestOf(Axe)};
	FStreamTwin splatter(pr_splatter, 2);
	FStreamTwin axe(pr_splat, 2);
	FStreamTwin ripper(pr_ripperblood, 2);
	AActor *missile = MakeActor(Thing, "missile");
	Stand(missile, At.X, At.Y, At.Z);
	Pool.Restart();
	P_BloodSplatter(At, Victim, DAngle(0.));
	P_BloodSplatter2(At, Victim, DAngle(0.));
	P_RipperBlood(missile, Victim);
	EXPECT_EQ(NewestOf(Blood), before[0]);
	EXPECT_EQ(NewestOf(Splatter), before[1]);
	EXPECT_EQ(NewestOf(Axe), before[2]);
	// The splatter draws no speed; axe blood still lands off the hit.
	EXPECT_EQ(pr_splatter(), splatter.Byte());
	const double dx = (axe.Byte() - 128) / 32., dy = (axe.Byte() - 128) / 32.;
	// The ripper's blood would have stood off the missile by its draws.
	const double rx = ripper.Diff() / 16., ry = ripper.Diff() / 16., rz = ripper.Diff() / 16.;
	const Log sprays = Sprays();
	ASSERT_EQ(sprays.size(), 40u + 40u + 28u);
	EXPECT_EQ(sprays, Redrawn({{40, At, DAngle(-180.), 2}, {40, DVector3(At.X + dx, At.Y + dy, At.Z), DAngle(-180.), 2},
	                      {28, At + DVector3(rx, ry, rz), Victim->AngleTo(missile) + DAngle(180.), 0}}));
}

TEST_F(BloodTest, TheScriptNativesBleedTheirCaller)
{
	const AFuncDesc *spawn = FindNativeRecord("AActor", "SpawnBlood");
	const AFuncDesc *splatter = FindNativeRecord("AActor", "BloodSplatter");
	ASSERT_NE(spawn, nullptr);
	ASSERT_NE(splatter, nullptr);
	TArray<VMValue> defaults;

	FStreamTwin twin(pr_spawnblood, 9);
	VMValue blood[] = {VMValue(Victim), VMValue(At.X), VMValue(At.Y), VMValue(At.Z), VMValue(60.), VMValue(20)};
	spawn->Function(blood, defaults, 6, nullptr, 0);
	ASSERT_NE(NewestOf(Blood), nullptr);
	EXPECT_EQ(NewestOf(Blood)->pos, At + DVector3(0., 0., twin.Diff() / 64.));
	EXPECT_EQ(NewestOf(Blood)->angle, DAngle(60.));

	// "axe" false: a splatter; true: axe blood.
	VMValue plain[] = {VMValue(Victim), VMValue(At.X), VMValue(At.Y), VMValue(At.Z), VMValue(0.), VMValue(0)};
	splatter->Function(plain, defaults, 6, nullptr, 0);
	ASSERT_NE(NewestOf(Splatter), nullptr);
	EXPECT_EQ(NewestOf(Splatter)->target.ForceGet(), Victim);
	EXPECT_EQ(NewestOf(Axe), nullptr);
	VMValue axe[] = {VMValue(Victim), VMValue(At.X), VMValue(At.Y), VMValue(At.Z), VMValue(0.), VMValue(1)};
	splatter->Function(axe, defaults, 6, nullptr, 0);
	ASSERT_NE(NewestOf(Axe), nullptr);
	EXPECT_EQ(NewestOf(Axe)->target.ForceGet(), Victim);
}

} // namespace
