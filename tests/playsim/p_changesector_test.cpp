// Sector movement: lifts carrying, dropping and stacking actors, crushers,
// bridges, 3D floor control sectors and fake-floor control sectors.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "combat/p_effects.h"
#include "combat/p_trace.h"
#include "console/c_cvars.h"
#include "core/m_random.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/portal.h"
#include "support/sound_harness.h"
#include "support/world_standins.h"
#include "objects/symbols.h"
#include "playsim/checkposition_testing.h"
#include "playsim/p_changesector.h"
#include "playsim/p_traverse.h"
#include "scripting/vm/vmfunction.h"
#include "scripting/vm/vmvirtual.h"
#include "sound/s_sound.h"
#include "support/bleed_traces.h"
#include "support/decal_probe.h"
#include "support/fixed_class.h"
#include "support/particle_redraw.h"
#include "swrenderer/scene/r_utility.h"
#include "support/solid_3dfloor.h"

EXTERN_CVAR(Int, cl_bloodtype)

namespace
{

// An actor that can be crushed, and counts its water-level updates.
class ATestCrushable : public AActor
{
	DECLARE_CLASS(ATestCrushable, AActor)
public:
	bool Grind(bool items) override
	{
		EXPECT_TRUE(items);
		return true;
	}
	bool UpdateWaterLevel(bool splash) override
	{
		WaterUpdates++;
		return AActor::UpdateWaterLevel(splash);
	}
	int WaterUpdates = 0;
};

IMPLEMENT_CLASS(ATestCrushable, false, false)

// The blood that crushed bleeders shed.
PClassActor *CrushBlood()
{
	return FixedClass("CrushTestBlood", RUNTIME_CLASS(AActor));
}

int BloodTypeOverride(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	if (numrets > 0)
		rets[0].SetPointer(CrushBlood());
	return numrets > 0 ? 1 : 0;
}

class ChangeSectorTest : public CheckPositionTest
{
protected:
	void SetUp() override
	{
		CheckPositionTest::SetUp();
		Load();
		lift = Grid->Cell(1, 0);
		x = Grid->CenterX(1);
		y = Grid->CenterY(0);
		savedBloodType = cl_bloodtype;
		DeclareGetBloodType();
	}
	void TearDown() override
	{
		cl_bloodtype = savedBloodType;
		DestroyTestDecals();
		DecalLibrary.Clear();
		CheckPositionTest::TearDown();
	}

	// Planes are flat: the floor is at -D, the ceiling at D.
	static void MoveFloor(sector_t *sec, double dz) { sec->floorplane.D -= dz; }
	static void MoveCeiling(sector_t *sec, double dz) { sec->ceilingplane.D += dz; }

	AActor *Standing(AActor *actor)
	{
		P_FindFloorCeiling(actor);
		return actor;
	}
	AActor *Monster(double z = 0)
	{
		AActor *actor = Solid(x, y, 20, z);
		actor->flags3 |= MF3_ISMONSTER;
		actor->flags2 |= MF2_CANPASS;
		actor->Mass = 100;
		return Standing(actor);
	}
	ATestCrushable *Crushable(double z = 0)
	{
		auto *actor = static_cast<ATestCrushable *>(PlaceOf(RUNTIME_CLASS(ATestCrushable), x, y, 20, z));
		actor->health = 100;
		return static_cast<ATestCrushable *>(Standing(actor));
	}

	// The base actor declares GetBloodType, as the engine's scripts would,
	// before the first crush looks it up.
	static void DeclareGetBloodType()
	{
		if (RUNTIME_CLASS(AActor)->TypeSymbols.FindSymbol(FName("GetBloodType"), false) != nullptr)
			return;
		auto *impl = new VMNativeFunction(
		    [](VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets) {
			    if (numrets > 0)
				    rets[0].SetPointer(nullptr);
			    return numrets > 0 ? 1 : 0;
		    },
		    FName("GetBloodType"));
		impl->VirtualIndex = 0;
		auto *symbol = new PFunction(RUNTIME_CLASS(AActor), FName("GetBloodType"));
		TArray<uint32_t> flags;
		TArray<FName> argnames;
		symbol->AddVariant(nullptr, flags, argnames, impl, 0, 0);
		RUNTIME_CLASS(AActor)->TypeSymbols.AddSymbol(symbol);
	}
	// A crushable script class whose blood is CrushBlood.
	static PClass *BleederClass()
	{
		if (PClass *cls = PClass::FindClass("CrushTestBleeder"))
			return cls;
		PClass *base = RUNTIME_CLASS(ATestCrushable);
		PClass *cls = base->CreateDerivedClass(FName("CrushTestBleeder"), base->Size);
		const int slot = GetVirtualIndex(RUNTIME_CLASS(AActor), "GetBloodType");
		EXPECT_GE(slot, 0);
		cls->VirtualTable.Resize(unsigned(slot) + 1);
		cls->VirtualTable[unsigned(slot)] = new VMNativeFunction(BloodTypeOverride, FName("GetBloodType"));
		return cls;
	}
	ATestCrushable *Bleeder()
	{
		auto *actor = static_cast<ATestCrushable *>(PlaceOf(BleederClass(), x, y, 20, 0));
		actor->health = 1000;
		return static_cast<ATestCrushable *>(Standing(actor));
	}
	// The blood actors spawned so far; they go with the fixture's actors.
	std::vector<AActor *> SpilledBlood()
	{
		std::vector<AActor *> found;
		FThinkerIterator it(CrushBlood());
		while (DThinker *blood = it.Next())
			found.push_back(static_cast<AActor *>(blood));
		for (AActor *blood : found)
		{
			if (std::find(Made.begin(), Made.end(), blood) == Made.end())
				Made.push_back(blood);
		}
		return found;
	}
	// One crushing bite of the lowered ceiling at a biting tic.
	bool Bite(int crush)
	{
		level.maptime = 4;
		HeardLog().Clear();
		return P_ChangeSector(lift, crush, -1, sector_t::ceiling, false);
	}
	static std::vector<std::string> Log()
	{
		std::vector<std::string> calls;
		for (const FString &line : HeardLog())
			calls.push_back(line.GetChars());
		return calls;
	}

	// Moves the lift's floor and tells the actors.
	bool Floor(double dz, int crush = 0, bool instant = false)
	{
		MoveFloor(lift, dz);
		return P_ChangeSector(lift, crush, dz, sector_t::floor, false, instant);
	}
	bool Ceiling(double dz, int crush = 0)
	{
		MoveCeiling(lift, dz);
		return P_ChangeSector(lift, crush, dz, sector_t::ceiling, false);
	}

	sector_t *lift = nullptr;
	double x = 0, y = 0;
	int savedBloodType = 0;
};

TEST_F(ChangeSectorTest, APlaneMoveReallyMovesThePlane)
{
	MoveFloor(lift, 8);
	MoveCeiling(lift, -8);
	EXPECT_EQ(lift->floorplane.ZatPoint(x, y), 8);
	EXPECT_EQ(lift->ceilingplane.ZatPoint(x, y), 120);
}

TEST_F(ChangeSectorTest, DroppingFloorsCarryWhatStoodCloseEnough)
{
	struct Case
	{
		const char *what;
		double z;          // above the floor
		double drop;
		bool dropactors;
		double expected;   // the actor's z after the move
	};
	const Case cases[] = {
	    {"a monster on a lift dropping 8", 0, 8, false, -8},
	    {"10 above a floor dropping 9", 10, 9, false, 10},
	    {"on a fast floor", 0, 24, false, 0},
	    {"on a fast Dropactors floor", 0, 24, true, -24},
	    {"above a fast Dropactors floor", 20, 24, true, 20},
	    {"on a Dropactors floor dropping 100", 0, 100, true, -100},
	};
	for (const Case &c : cases)
	{
		lift->Flags = c.dropactors ? uint32_t(SECF_FLOORDROP) : 0u;
		AActor *monster = Monster(c.z);
		EXPECT_FALSE(Floor(-c.drop)) << c.what;
		EXPECT_EQ(monster->pos.Z, c.expected) << c.what;
		EXPECT_EQ(monster->floorz, -c.drop) << c.what;
		MoveFloor(lift, c.drop);
		monster->Destroy();
	}
}

TEST_F(ChangeSectorTest, FlyersStayUnlessTheyMoveWithTheSector)
{
	AActor *flyer = Monster(40);
	flyer->flags |= MF_NOGRAVITY;
	Floor(-8);
	EXPECT_EQ(flyer->pos.Z, 40);
	Floor(16);
	EXPECT_EQ(flyer->pos.Z, 40);
	flyer->flags5 |= MF5_MOVEWITHSECTOR;
	Floor(8);
	EXPECT_EQ(flyer->pos.Z, 48);
	// Relative to the floor it follows a drop too.
	flyer->flags5 &= ~MF5_MOVEWITHSECTOR;
	flyer->flags6 |= MF6_RELATIVETOFLOOR;
	Floor(-8);
	EXPECT_EQ(flyer->pos.Z, 40);
}

TEST_F(ChangeSectorTest, ARisingFloorLiftsActorsAndThePlayersView)
{
	AActor *body = Standing(PlacePlayer(x, y));
	players[0].viewz = 41;
	EXPECT_FALSE(Floor(8));
	EXPECT_EQ(body->pos.Z, 8);
	EXPECT_EQ(players[0].viewz, 49);
	EXPECT_EQ(body->Prev.Z, 0) << "an ordinary move is interpolated";
	EXPECT_FALSE(Floor(-8));
	EXPECT_EQ(body->pos.Z, 0);
	EXPECT_EQ(players[0].viewz, 41);
}

TEST_F(ChangeSectorTest, AnInstantMoveIsNotInterpolated)
{
	AActor *monster = Monster();
	monster->Prev = monster->pos;
	Floor(16, 0, true);
	EXPECT_EQ(monster->pos.Z, 16);
	EXPECT_EQ(monster->Prev.Z, 16);
	Floor(-8, 0, true);
	EXPECT_EQ(monster->Prev.Z, 8);
}

TEST_F(ChangeSectorTest, AnInstantMoveOfTheLocalViewResetsItsInterpolation)
{
	AActor *monster = Monster();
	AActor *body = Standing(PlacePlayer(x - 45, y));
	players[0].camera = body;
	NoInterpolateView = false;
	Floor(8);
	EXPECT_EQ(body->pos.Z, 8);
	EXPECT_FALSE(R_GetViewInterpolationStatus()) << "an ordinary move is drawn smoothly";
	Floor(8, 0, true);
	EXPECT_EQ(body->pos.Z, 16);
	EXPECT_TRUE(R_GetViewInterpolationStatus());

	// Looking through someone else, the body's jump does not touch the view;
	// the monster being watched jumps too.
	players[0].camera = monster;
	NoInterpolateView = false;
	Floor(8, 0, true);
	EXPECT_EQ(body->pos.Z, 24);
	EXPECT_TRUE(R_GetViewInterpolationStatus()) << "for the monster being watched";
	NoInterpolateView = false;
	players[0].camera = nullptr;
}

TEST_F(ChangeSectorTest, StackedCanPassMonstersRiseTogether)
{
	AActor *bottom = Monster();
	AActor *top = Monster(56);
	EXPECT_FALSE(Floor(8));
	EXPECT_EQ(bottom->pos.Z, 8);
	EXPECT_EQ(top->pos.Z, 64 + EQUAL_EPSILON);
	EXPECT_EQ(intersectors.Size(), 1u) << "the push handled the one actor it found";
}

TEST_F(ChangeSectorTest, AHeavierNonMonsterOnTopBlocksTheLift)
{
	ATestCrushable *bottom = Crushable();
	bottom->flags |= MF_SOLID;
	bottom->flags2 |= MF2_CANPASS;
	bottom->Mass = 100;
	AActor *load = Solid(x, y, 20, 56);
	load->flags2 |= MF2_CANPASS;
	load->Mass = 1000;
	load->Height = 40;
	Standing(load);
	EXPECT_TRUE(Floor(8));
	EXPECT_EQ(bottom->pos.Z, 0) << "put back where it stood";
	EXPECT_EQ(load->pos.Z, 56);

	// A lighter one is carried.
	load->Mass = 50;
	EXPECT_FALSE(Floor(8));
	EXPECT_EQ(bottom->pos.Z, 16);
	EXPECT_EQ(load->pos.Z, 72 + EQUAL_EPSILON);
}

TEST_F(ChangeSectorTest, BridgesNeverMoveAndOnlyBlock)
{
	AActor *bridge = Solid(x, y, 20, 0);
	bridge->flags4 |= MF4_ACTLIKEBRIDGE;
	Standing(bridge);
	EXPECT_TRUE(Floor(8));
	EXPECT_EQ(bridge->pos.Z, 0);
	EXPECT_FALSE(Floor(-16));
	EXPECT_EQ(bridge->pos.Z, 0);
	bridge->pos.Z = 60;
	EXPECT_TRUE(Ceiling(-80));
	EXPECT_EQ(bridge->pos.Z, 60);
}

TEST_F(ChangeSectorTest, ACrusherBitesEveryFourthTic)
{
	ATestCrushable *victim = Crushable();
	victim->CrushPainSound = FSoundID(5);
	cl_bloodtype = 1;
	FParticleRedraw pool;
	MoveCeiling(lift, -80);
	// A "TraceBleed" seed for which a bite of 10 sprays one decal, so that
	// every bite shows its bleed.
	uint32_t seed = 1;
	while (BleedCount(10, seed, 2) != 1)
		seed++;
	int damaged = 0;
	for (int tic = 0; tic < 8; tic++)
	{
		level.maptime = tic;
		pr_tracebleed.Init(seed);
		HeardLog().Clear();
		pool.Restart();
		EXPECT_TRUE(P_ChangeSector(lift, 10, -1, sector_t::ceiling, false)) << tic;
		EXPECT_EQ(victim->pos.Z, 0);
		if (CountCalls("P_DamageMobj") == 0)
		{
			EXPECT_EQ(BleedTraces(Log(), victim), 0) << tic;
			EXPECT_TRUE(FParticleRedraw::Made().empty()) << tic;
			continue;
		}
		damaged++;
		EXPECT_TRUE(Recorded(StandInCall("P_DamageMobj", victim, nullptr, nullptr, 10, FName("Crush"), 0, DAngle(0.))));
		EXPECT_EQ(BleedTraces(Log(), victim), 1) << tic;
		// One splash of 32 blood particles.
		EXPECT_EQ(FParticleRedraw::Made().size(), 32u) << tic;
		EXPECT_TRUE(Recorded(StandInCall("S_Sound", victim, 2, FSoundID(5), 1., 1.)));
	}
	EXPECT_EQ(damaged, 2);

	// No blood from the bloodless, no splash without particles, and no
	// sound over the same sound.
	victim->flags |= MF_NOBLOOD;
	// Looping, so that reading the log does not end it.
	S_Sound(victim, 2 | 0x100, FSoundID(5), 1, 1);
	level.maptime = 8;
	pr_tracebleed.Init(seed);
	HeardLog().Clear();
	pool.Restart();
	P_ChangeSector(lift, 10, -1, sector_t::ceiling, false);
	EXPECT_EQ(CountCalls("P_DamageMobj"), 1);
	EXPECT_EQ(BleedTraces(Log(), victim), 0);
	EXPECT_TRUE(FParticleRedraw::Made().empty());
	EXPECT_EQ(CountCalls("S_Sound"), 0);
	victim->flags &= ~MF_NOBLOOD;
	cl_bloodtype = 0;
	pr_tracebleed.Init(seed);
	HeardLog().Clear();
	pool.Restart();
	P_ChangeSector(lift, 10, -1, sector_t::ceiling, false);
	EXPECT_EQ(CountCalls("P_DamageMobj"), 1);
	EXPECT_EQ(BleedTraces(Log(), victim), 1) << "decals do not need particles";
	EXPECT_TRUE(FParticleRedraw::Made().empty());

	// Without crush damage the move is only blocked.
	HeardLog().Clear();
	EXPECT_TRUE(P_ChangeSector(lift, 0, -1, sector_t::ceiling, false));
	EXPECT_EQ(CountCalls("P_DamageMobj"), 0);
}

TEST_F(ChangeSectorTest, CrushingBleedsByTheDamageDone)
{
	UseLevelDamage();
	MoveCeiling(lift, -80);
	// The lift's lines to its neighbours block bleeding rays like its outer
	// wall does, so every bleed ray meets a wall within reach and leaves a
	// decal.
	// The neighbours' floors stand above the lowered ceiling, so a decal
	// meets the lower part of those lines, textured like the walls.
	const FTextureID pic = TexMan.CheckForTexture("WALL", TEXUSE_Wall);
	std::vector<const side_t *> liftSides;
	for (sector_t *next : {Grid->Cell(0, 0), Grid->Cell(2, 0), Grid->Cell(1, 1), (sector_t *)nullptr})
	{
		line_t *line = Grid->Between(lift, next);
		if (next != nullptr)
		{
			line->flags |= ML_BLOCKEVERYTHING;
			MoveFloor(next, 64);
		}
		for (side_t *side : line->sidedef)
		{
			if (side != nullptr && side->sector == lift)
			{
				side->SetTexture(side_t::bottom, pic);
				liftSides.push_back(side);
			}
		}
	}
	DefineNumberedDecal("BloodSplat", 1, pic);
	DefineNumberedDecal("BloodSmear", 2, pic);
	struct Case
	{
		const char *what;
		int crush;
		double factor; // the victim's damage factor
		int dealt;     // the health it loses
		int bled;      // the damage the blood is spilled for
		uint32_t flags;
		uint32_t flags2;
		bool bleeds;
	};
	const Case cases[] = {
	    {"by the crush", 20, 1, 20, 20, 0, 0, true},
	    {"no damage done: by the crush", 20, 0, 0, 20, 0, 0, true},
	    {"by the damage done", 20, 0.6, 12, 12, 0, 0, true},
	    {"a hard bite", 10, 4, 40, 40, 0, 0, true},
	    {"a light bite", 5, 1, 5, 5, 0, 0, true},
	    {"bloodless", 20, 1, 20, 0, MF_NOBLOOD, 0, false},
	    {"invulnerable", 20, 1, 0, 0, 0, MF2_INVULNERABLE, false},
	    {"dormant", 20, 1, 0, 0, 0, MF2_DORMANT, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		ATestCrushable *victim = Bleeder();
		// A body the damage can reach.
		victim->flags |= MF_SHOOTABLE | c.flags;
		victim->flags2 |= c.flags2;
		victim->DamageFactor = c.factor;
		const size_t spilled = SpilledBlood().size();
		const int decals = c.bleeds ? BleedCount(c.bled, 3, 2) : 0;
		DestroyTestDecals();

		EXPECT_TRUE(Bite(c.crush));
		EXPECT_TRUE(Recorded(StandInCall("P_DamageMobj", victim, nullptr, nullptr, c.crush, FName("Crush"), 0, DAngle(0.))));
		EXPECT_EQ(victim->health, 1000 - c.dealt);
		EXPECT_EQ(BleedTraces(Log(), victim), decals);
		EXPECT_EQ(ImpactDecals().size(), size_t(decals));
		// Each one on a wall of the lift: a splat, or the single smear a
		// heavy bite may draw.
		const std::string kind = c.bled >= 25 && decals == 1 ? "Decal(2, " : "Decal(1, ";
		size_t onLift = 0;
		for (const side_t *side : liftSides)
			for (const std::string &decal : DecalsOnSide(side))
			{
				EXPECT_EQ(decal.rfind(kind, 0), 0u) << decal;
				onLift++;
			}
		EXPECT_EQ(onLift, size_t(decals));
		EXPECT_EQ(SpilledBlood().size(), spilled + (c.bleeds ? 1 : 0));
		victim->Destroy();
	}
	// Between bites nothing bleeds.
	ATestCrushable *victim = Bleeder();
	level.maptime = 5;
	HeardLog().Clear();
	EXPECT_TRUE(P_ChangeSector(lift, 20, -1, sector_t::ceiling, false));
	EXPECT_EQ(BleedTraces(Log(), victim), 0);
}

TEST_F(ChangeSectorTest, CrushedBloodDrawsAPairPerAxisXFirstThenTheSplashAngle)
{
	MoveCeiling(lift, -80);
	cl_bloodtype = 1;
	ATestCrushable *victim = Bleeder();
	victim->BloodColor.r = 0x20;
	victim->BloodColor.g = 0x80;
	victim->BloodColor.b = 0x10;
	victim->BloodColor.a = 0x01;

	// A seed whose two pairs differ, so that swapped axes or one shared
	// pair would show.
	FRandom *crunch = FRandom::StaticFindRNG("DoCrunch");
	uint32_t seed = 0;
	int dx = 0, dy = 0;
	do
	{
		crunch->Init(++seed);
		dx = crunch->Random2();
		dy = crunch->Random2();
	} while (dx == dy);
	const int crunchAfter = crunch->GetIndex();
	crunch->Init(seed);
	M_Random.Init(seed);
	const int splashByte = M_Random();
	// The pool seeds the stream with the same seed again.
	FParticleRedraw pool(seed);

	EXPECT_TRUE(Bite(10));
	const std::vector<std::string> made = FParticleRedraw::Made();
	const int randomAfter = M_Random.GetIndex();
	const std::vector<AActor *> blood = SpilledBlood();
	ASSERT_EQ(blood.size(), 1u);
	const DVector3 center = victim->pos + DVector3(0, 0, victim->Height / 2);
	EXPECT_EQ(blood[0]->pos, center);
	EXPECT_EQ(blood[0]->Vel, DVector3(dx / 16., dy / 16., 0));
	EXPECT_EQ(crunch->GetIndex(), crunchAfter) << "four draws and no more";
	// The splash's angle is the first draw; its particles draw the rest.
	EXPECT_EQ(made, pool.Redrawn([&] {
		EXPECT_EQ(M_Random(), splashByte);
		P_DrawSplash2(32, center, DAngle((splashByte - 128) * 1.40625), 2, int(0x01208010u));
	})) << "the colour packed as alpha, red, green, blue";
	EXPECT_EQ(M_Random.GetIndex(), randomAfter) << "one draw for the splash's angle";
}

TEST_F(ChangeSectorTest, CrushedBloodTakesTheVictimsLook)
{
	MoveCeiling(lift, -80);
	AActor *defaults = reinterpret_cast<AActor *>(CrushBlood()->DefaultInstance);
	const uint32_t savedFlags2 = defaults->flags2;
	const uint32_t savedFlags5 = defaults->flags5;
	struct Case
	{
		const char *what;
		uint32_t flags2;   // of the blood class
		uint32_t flags5;
		int bloodtype;
		bool translated, owned, invisible;
	};
	const Case cases[] = {
	    {"plain", 0, 0, 0, true, false, false},
	    {"untranslated", MF2_DONTTRANSLATE, 0, 0, false, false, false},
	    {"owned", 0, MF5_PUFFGETSOWNER, 1, true, true, false},
	    {"particles only", 0, 0, 2, true, false, true},
	};
	FParticleRedraw pool;
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		pool.Restart();
		defaults->flags2 = savedFlags2 | c.flags2;
		defaults->flags5 = savedFlags5 | c.flags5;
		cl_bloodtype = c.bloodtype;
		ATestCrushable *victim = Bleeder();
		victim->BloodTranslation = 0x30007;
		const std::vector<AActor *> before = SpilledBlood();

		EXPECT_TRUE(Bite(10));
		std::vector<AActor *> after = SpilledBlood();
		std::erase_if(after, [&](AActor *b) { return std::find(before.begin(), before.end(), b) != before.end(); });
		ASSERT_EQ(after.size(), 1u);
		AActor *blood = after[0];
		EXPECT_EQ(blood->Translation == victim->BloodTranslation, c.translated);
		EXPECT_EQ(blood->target == victim, c.owned);
		EXPECT_EQ((blood->renderflags & RF_INVISIBLE) != 0, c.invisible);
		EXPECT_EQ(FParticleRedraw::Made().size(), c.bloodtype > 0 ? 32u : 0u);
		victim->Destroy();
	}
	defaults->flags2 = savedFlags2;
	defaults->flags5 = savedFlags5;
}

TEST_F(ChangeSectorTest, ALoweringCeilingPushesDownWhatFits)
{
	AActor *monster = Monster(40);
	monster->flags |= MF_NOGRAVITY;
	EXPECT_FALSE(Ceiling(-48));
	EXPECT_EQ(monster->pos.Z, 80 - 56);
	// One that does not fit and cannot be crushed stays squeezed.
	EXPECT_FALSE(Ceiling(-40));
	EXPECT_EQ(monster->pos.Z, 0);
}

TEST_F(ChangeSectorTest, ARisingCeilingFreesWhatItHeldInTheFloor)
{
	AActor *monster = Monster();
	MoveCeiling(lift, -80);
	monster->pos.Z = -8; // pressed into the floor
	P_FindFloorCeiling(monster);
	Ceiling(40);
	EXPECT_EQ(monster->pos.Z, 0);
}

TEST_F(ChangeSectorTest, UnlinkedActorsStayUnlessTheyMoveWithTheSector)
{
	AActor *monster = Monster();
	AActor *mover = Monster();
	mover->flags2 &= ~MF2_CANPASS;
	mover->flags3 &= ~MF3_ISMONSTER;
	mover->flags |= MF_NOBLOCKMAP;
	mover->flags5 |= MF5_MOVEWITHSECTOR;
	monster->flags |= MF_NOBLOCKMAP;
	Floor(8);
	EXPECT_EQ(monster->pos.Z, 0);
	EXPECT_EQ(mover->pos.Z, 8);
	// Both are still in the blockmap, and must leave it when destroyed.
	monster->flags &= ~MF_NOBLOCKMAP;
	mover->flags &= ~MF_NOBLOCKMAP;
}

namespace
{

// Gives the plane a linked portal that lies behind it, so that checking the
// plane marks it obstructed (plane flag 0x80); the mark shows the check ran.
void ChangeSectorObstructedPortal(sector_t *sector, int plane)
{
	const unsigned index = P_GetPortal(SectorPortalLinked, plane, sector, sector, DVector2());
	level.sectorPortals[index].mPlaneZ = sector->planes[plane].TexZ + (plane == sector_t::floor ? -1000 : 1000);
	sector->Portals[plane] = int(index);
	sector->planes[plane].Flags &= ~PLANEF_OBSTRUCTED;
}

bool ChangeSectorChecked(const sector_t *sector, int plane)
{
	return (sector->planes[plane].Flags & PLANEF_OBSTRUCTED) != 0;
}

void ChangeSectorForgetPortals(std::initializer_list<sector_t *> sectors)
{
	for (sector_t *sector : sectors)
	{
		for (int plane : {sector_t::floor, sector_t::ceiling})
		{
			sector->Portals[plane] = 0;
			sector->planes[plane].Flags &= ~PLANEF_OBSTRUCTED;
		}
	}
	P_ClearPortals();
}

} // namespace

TEST_F(ChangeSectorTest, OnlyFloorsCeilingsAndMiddleTexturesMove)
{
	AActor *monster = Monster();
	MoveFloor(lift, 8);
	EXPECT_FALSE(P_ChangeSector(lift, 0, 8, 3, false));
	EXPECT_EQ(monster->pos.Z, 0);
	HeardLog().Clear();
	P_ClearPortals();
	ChangeSectorObstructedPortal(lift, sector_t::floor);
	ChangeSectorObstructedPortal(lift, sector_t::ceiling);
	const uint32_t flags2 = monster->flags2 &= ~MF2_CANPASS;
	EXPECT_FALSE(P_ChangeSector(lift, 0, 8, 2, false));
	EXPECT_EQ(monster->pos.Z, 8);
	EXPECT_EQ(monster->flags2, flags2) << "a middle texture lends CANPASS only for the refit";
	EXPECT_FALSE(ChangeSectorChecked(lift, sector_t::floor)) << "a middle texture has no portal plane";
	EXPECT_FALSE(ChangeSectorChecked(lift, sector_t::ceiling)) << "a middle texture has no portal plane";
	ChangeSectorForgetPortals({lift});
}

TEST_F(ChangeSectorTest, ThreeDFloorSectorsGetTheOppositePlane)
{
	sector_t *control = Grid->Cell(0, 1);
	control->e->XFloor.attached.Push(lift);
	// The lift holds a 3D floor of the control sector, and the control
	// sector one of the lift: each gets its light bands refitted.
	FSolid3DFloor held(lift, control);
	FSolid3DFloor holding(control, lift);
	held.Floor.flags = holding.Floor.flags = F3D_EXISTS;
	ATestCrushable *victim = Crushable();
	// The 3D floor's bottom comes down on the actor, a ceiling to it.
	MoveCeiling(lift, -88);
	P_ClearPortals();
	for (sector_t *sector : {lift, control})
	{
		for (int plane : {sector_t::floor, sector_t::ceiling})
			ChangeSectorObstructedPortal(sector, plane);
	}
	HeardLog().Clear();
	EXPECT_TRUE(P_ChangeSector(control, 0, -8, sector_t::floor, false));
	EXPECT_EQ(victim->pos.Z, 0);
	ASSERT_GE(lift->e->XFloor.lightlist.Size(), 1u);
	EXPECT_EQ(lift->e->XFloor.lightlist[0].plane, lift->ceilingplane);
	ASSERT_GE(control->e->XFloor.lightlist.Size(), 1u);
	EXPECT_EQ(control->e->XFloor.lightlist[0].plane, control->ceilingplane);
	// The attached sector's opposite plane and the moved plane were checked,
	// no other.
	EXPECT_TRUE(ChangeSectorChecked(lift, sector_t::ceiling));
	EXPECT_FALSE(ChangeSectorChecked(lift, sector_t::floor));
	EXPECT_TRUE(ChangeSectorChecked(control, sector_t::floor));
	EXPECT_FALSE(ChangeSectorChecked(control, sector_t::ceiling));
	ChangeSectorForgetPortals({lift, control});

	// Raising it runs the ceiling-raise pass, which leaves the actor alone.
	EXPECT_FALSE(P_ChangeSector(control, 0, 8, sector_t::floor, false));

	// A sector that is its own height sector's 3D floor is skipped.
	lift->heightsec = control;
	EXPECT_FALSE(P_ChangeSector(control, 0, -8, sector_t::floor, false));
	lift->heightsec = nullptr;
	control->e->XFloor.attached.Clear();
}

TEST_F(ChangeSectorTest, FakeFloorUsersAreUpdatedUnlessBlockedOrReset)
{
	sector_t *control = Grid->Cell(0, 1);
	control->e->FakeFloor.Sectors.Push(lift);
	ATestCrushable *swimmer = Crushable();
	const int before = swimmer->WaterUpdates;
	P_ChangeSector(control, 0, 8, sector_t::floor, false);
	EXPECT_EQ(swimmer->WaterUpdates, before + 1);
	P_ChangeSector(control, 0, 8, sector_t::floor, true);
	EXPECT_EQ(swimmer->WaterUpdates, before + 1);
	// A blocked move leaves them for the move that follows.
	control->e->XFloor.attached.Push(lift);
	MoveCeiling(lift, -88);
	EXPECT_TRUE(P_ChangeSector(control, 0, -8, sector_t::floor, false));
	EXPECT_EQ(swimmer->WaterUpdates, before + 1);
	control->e->XFloor.attached.Clear();
	control->e->FakeFloor.Sectors.Clear();
}

} // namespace
