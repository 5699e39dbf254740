// The built-in functions for actors on a small grid level: velocity,
// activators and pointers, view height, classes, angles and roll, fog
// classes, flags, thing IDs, spawning, warping, damage and picking.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acs/acs_funcs_fixture.h"
#include "acs/p_acsfuncs.h"
#include "actors/actorptrselect.h"
#include "core/numconv.h"
#include "playsim/p_tidhash.h"
#include "combat/p_interaction.h"
#include "scripting/vm/thingdef.h"
#include "core/foundationimports.h"
#include "support/developer_level.h"
#include "support/print_capture.h"
#include "maploader/p_terrain.h"
#include "textures/textures.h"

namespace
{

struct DamageRecord
{
	AActor *Target, *Inflictor, *Source;
	int Amount;
	FName Type;
	int Flags;
	double Angle;
};
std::vector<DamageRecord> Damages;

int RecordDamage(AActor *target, AActor *inflictor, AActor *source, int damage, FName mod, int flags, DAngle angle)
{
	Damages.push_back({target, inflictor, source, damage, mod, flags, angle.Degrees});
	return 17;
}

class ACSActorFuncsTest : public ACSFuncsTest
{
protected:
	void SetUp() override
	{
		ACSFuncsTest::SetUp();
		Fog = NewActorClass(RootActorClass(), "Fog");
		One = At(Thing, 0, 1, 6);
		Two = At(Thing, 1, 1, 6);
		Who = At(Thing, 2, 1);
	}

	const char *Name(PClassActor *cls) { return cls->TypeIdent.GetChars(); }

	PClassActor *Fog = nullptr;
	AActor *One = nullptr, *Two = nullptr, *Who = nullptr;
};

TEST_F(ACSActorFuncsTest, VelocityViewHeightAndClass)
{
	// The first of the chain is the actor given the ID last.
	Two->Vel = DVector3(1.5, -2, 0.25);
	EXPECT_EQ(Call(9, {6}), FloatToFixed(1.5));
	EXPECT_EQ(Call(10, {6}), FloatToFixed(-2));
	EXPECT_EQ(Call(11, {6}), FloatToFixed(0.25));
	EXPECT_EQ(Call(9, {99}), 0);
	EXPECT_EQ(Call(9, {0}), 0) << "no activator";
	EXPECT_EQ(Call(14, {6}), FloatToFixed(Two->GetCameraHeight()));
	EXPECT_EQ(Call(14, {99}), 0);

	EXPECT_EQ(Call(23, {6, FloatToFixed(3), 0, FloatToFixed(-1), 0, 0}), 0);
	EXPECT_EQ(One->Vel, DVector3(3, 0, -1));
	EXPECT_EQ(Two->Vel, DVector3(3, 0, -1));
	EXPECT_EQ(Call(23, {6, FloatToFixed(1), 0, 0, 1, 0}), 0);
	EXPECT_EQ(One->Vel, DVector3(4, 0, -1));
	EXPECT_EQ(Who->Vel, DVector3(0, 0, 0));

	EXPECT_EQ(Call(27, {6, Handle(Name(Thing))}), 1);
	EXPECT_EQ(Call(27, {6, Handle(RootActorClass()->TypeIdent.GetChars())}), 0) << "a parent is no match";
	EXPECT_EQ(Call(27, {99, Handle(Name(Thing))}), 0);
	EXPECT_EQ(Call(27, {6, 0x7FFFF00}), 0);
	EXPECT_EQ(PoolText(Call(68, {6})), Name(Thing));
	EXPECT_EQ(PoolText(Call(68, {0})), "None");
	EXPECT_EQ(PoolText(RunCall(68, {0}, Who)), Name(Thing));

	EXPECT_EQ(Call(200, {Handle(Name(Thing))}), 1);
	EXPECT_EQ(Call(200, {Handle("acsfn_class_never_named")}), 0);
	EXPECT_EQ(FName("acsfn_class_never_named", true), NAME_None);
	EXPECT_EQ(Call(200, {0x7FFFF00}), 0);
}

TEST_F(ACSActorFuncsTest, ChangingTheActivator)
{
	DLevelScript *script = Start(Who);
	EXPECT_EQ(Call(12, {0}), 0);
	EXPECT_EQ(script->activator.Get(), nullptr);
	EXPECT_EQ(Call(12, {6}), 1);
	EXPECT_EQ(script->activator.Get(), Two);
	EXPECT_EQ(Call(12, {99}), 0);
	EXPECT_EQ(script->activator.Get(), nullptr);
	// Through a pointer of the first actor of the ID, or of the activator.
	Two->target = Who;
	EXPECT_EQ(Call(12, {6, AAPTR_TARGET}), 1);
	EXPECT_EQ(script->activator.Get(), Who);
	Who->target = One;
	EXPECT_EQ(Call(12, {0, AAPTR_TARGET}), 1);
	EXPECT_EQ(script->activator.Get(), One);
	EXPECT_EQ(Call(12, {0, AAPTR_NULL}), 0);
	EXPECT_EQ(script->activator.Get(), nullptr);

	// To the target: a living one only.
	Start(Who);
	Who->target = One;
	One->health = 10;
	EXPECT_EQ(Call(13, {0}), 1);
	EXPECT_EQ(Script->activator.Get(), One);
	Start(Who);
	One->health = 0;
	EXPECT_EQ(Call(13, {0}), 0);
	EXPECT_EQ(Script->activator.Get(), Who);
	EXPECT_EQ(Call(13, {99}), 0);

	// Pointers of the activator.
	Start(Who);
	Who->target = nullptr;
	EXPECT_EQ(Call(38, {AAPTR_TARGET, 6}), 1);
	EXPECT_EQ(Who->target.Get(), Two);
	EXPECT_EQ(Call(38, {AAPTR_TARGET, 0}), 0) << "the activator itself";
	Start();
	EXPECT_EQ(Call(38, {AAPTR_TARGET, 6}), 0) << "no activator";

	Start(Who);
	EXPECT_EQ(Call(84, {AAPTR_DEFAULT, AAPTR_DEFAULT}), 1);
	Who->target = Two;
	EXPECT_EQ(Call(84, {AAPTR_TARGET, AAPTR_DEFAULT, 0, 6}), 1);
	EXPECT_EQ(Call(84, {AAPTR_TARGET, AAPTR_DEFAULT, 0, 99}), 0);
	// A third argument counts only for three or four of them.
	EXPECT_EQ(Call(84, {AAPTR_DEFAULT, AAPTR_DEFAULT, 6, 0, 0}), 1);
}

TEST_F(ACSActorFuncsTest, AnglesAndRoll)
{
	EXPECT_EQ(Call(79, {6}), 0);
	EXPECT_EQ(One->angle.Degrees, 0);
	EXPECT_EQ(Call(79, {6, 16384}), 0);
	EXPECT_DOUBLE_EQ(One->angle.Degrees, 90);
	EXPECT_DOUBLE_EQ(Two->angle.Degrees, 90);
	EXPECT_DOUBLE_EQ(Who->angle.Degrees, 0);
	EXPECT_EQ(Call(89, {6, 8192, 1}), 0);
	EXPECT_DOUBLE_EQ(One->roll.Degrees, 45);
	EXPECT_EQ(Call(90, {6}), 8192);
	EXPECT_EQ(Call(90, {99}), 0);
	EXPECT_EQ(Call(89, {6}), 0);
	EXPECT_DOUBLE_EQ(One->roll.Degrees, 45);
	// 88 has no count test: with ID 0 and no activator it does nothing.
	EXPECT_EQ(Call(88, {0, 4096}), 0);
	EXPECT_DOUBLE_EQ(Who->roll.Degrees, 0);
	EXPECT_EQ(RunCall(88, {0, -16384}, Who), 0);
	EXPECT_EQ(Who->roll.BAMs() >> 16, 49152u);
	EXPECT_EQ(Call(80, {6}), 0);
	EXPECT_EQ(One->pitch.Degrees, 0);
}

TEST_F(ACSActorFuncsTest, TeleportFogClasses)
{
	const int fog = Handle(Name(Fog));
	One->TeleFogSourceType = One->TeleFogDestType = nullptr;
	Two->TeleFogSourceType = Two->TeleFogDestType = nullptr;
	EXPECT_EQ(Call(86, {6, Handle(""), fog}), 0);
	EXPECT_EQ(One->TeleFogSourceType, nullptr);
	EXPECT_EQ(One->TeleFogDestType, Fog);
	EXPECT_EQ(Two->TeleFogDestType, Fog);
	EXPECT_EQ(Call(86, {6, fog, Handle("acsfn_no_such_class")}), 0);
	EXPECT_EQ(One->TeleFogSourceType, Fog);
	EXPECT_EQ(One->TeleFogDestType, nullptr);
	EXPECT_EQ(Call(86, {6, Handle("")}), 0) << "too few arguments";
	EXPECT_EQ(One->TeleFogSourceType, Fog);

	Two->TeleFogSourceType = Two->TeleFogDestType = Fog;
	EXPECT_EQ(Call(87, {6}), 1) << "only the actor whose two differ";
	EXPECT_EQ(One->TeleFogSourceType, nullptr);
	EXPECT_EQ(One->TeleFogDestType, Fog);
	EXPECT_EQ(Call(87, {}), 0);
	Who->TeleFogSourceType = Who->TeleFogDestType = Fog;
	Start(Who);
	EXPECT_EQ(Call(87, {0}), 0);
	Who->TeleFogDestType = nullptr;
	EXPECT_EQ(Call(87, {0}), 1);
	EXPECT_EQ(Who->TeleFogDestType, Fog);
}

TEST_F(ACSActorFuncsTest, ThingIDsFlagsAndSpawns)
{
	InitThingdef();
	EXPECT_EQ(Call(47, {6}), 1);
	EXPECT_EQ(Call(47, {99}), 0);
	const int unique = Call(46, {});
	EXPECT_GT(unique, 0);
	EXPECT_FALSE(P_IsTIDUsed(unique));
	EXPECT_EQ(Call(46, {6, -1}), P_FindUniqueTID(6, 0));

	EXPECT_EQ(Call(202, {0, Handle("NOGRAVITY"), 1}), 0) << "no activator";
	EXPECT_EQ(Call(202, {6, Handle("NOGRAVITY"), 1}), 2);
	EXPECT_TRUE(One->flags & MF_NOGRAVITY);
	EXPECT_EQ(Call(75, {6, Handle("NOGRAVITY")}), 1);
	EXPECT_EQ(Call(202, {6, Handle("acsfn_no_such_flag"), 1}), 0);
	EXPECT_EQ(Call(75, {99, Handle("NOGRAVITY")}), 0);
	Start(Who);
	EXPECT_EQ(Call(202, {0, Handle("NOGRAVITY"), 1}), 1);
	EXPECT_TRUE(Who->flags & MF_NOGRAVITY);

	// Forced spawns at a point and at spots.
	EXPECT_GT(Call(36, {Handle(Name(Fog)), FloatToFixed(Grid->CenterX(1)), FloatToFixed(Grid->CenterY(0)), 0, 40, 0}),
	    0);
	EXPECT_TRUE(P_IsTIDUsed(40));
	EXPECT_EQ(Call(36, {Handle("acsfn_no_such_class"), 0, 0, 0, 41, 0}), 0);
	EXPECT_GT(Call(20, {Handle(Name(Fog)), 6, 42, 0}), 0);
	EXPECT_TRUE(P_IsTIDUsed(42));
	EXPECT_GT(Call(21, {Handle(Name(Fog)), 6, 43}), 0);
	EXPECT_TRUE(P_IsTIDUsed(43));

	// Floor texture and terrain names, or the empty text.
	One->floorpic.SetInvalid();
	One->floorterrain = -1;
	Two->floorpic.SetInvalid();
	Two->floorterrain = 100000;
	EXPECT_EQ(PoolText(Call(204, {6})), "");
	EXPECT_EQ(PoolText(Call(205, {6})), "");
	EXPECT_EQ(PoolText(Call(204, {99})), "");
}

TEST_F(ACSActorFuncsTest, SightDamageRaiseAndPicking)
{
	EXPECT_EQ(Call(35, {0, 0, 0}), 1) << "both 0: no test";
	EXPECT_EQ(Call(35, {0, 6, 0}), 0) << "no activator to look";
	EXPECT_EQ(Call(35, {99, 6, 3}), 0);
	EXPECT_EQ(Call(35, {6, 0, 0}), 0) << "no activator to be seen";

	// Damage: the target and the inflictor (also the source) through
	// pointers, the amount and the type, no flags, angle 0.
	Damages.clear();
	DamageTestHooks.Replacement = RecordDamage;
	Start(Who);
	Who->target = One;
	EXPECT_EQ(Call(201, {0, AAPTR_TARGET, 6, AAPTR_DEFAULT, 10, Handle("Fire")}), 17);
	EXPECT_EQ(Call(201, {6, AAPTR_DEFAULT, 0, AAPTR_NULL, -3, Handle("None")}), 17);
	DamageTestHooks.Replacement = nullptr;
	ASSERT_EQ(Damages.size(), 2u);
	EXPECT_EQ(Damages[0].Target, One);
	EXPECT_EQ(Damages[0].Inflictor, Two);
	EXPECT_EQ(Damages[0].Source, Two);
	EXPECT_EQ(Damages[0].Amount, 10);
	EXPECT_STREQ(Damages[0].Type.GetChars(), "Fire");
	EXPECT_EQ(Damages[0].Flags, 0);
	EXPECT_EQ(Damages[0].Angle, 0);
	EXPECT_EQ(Damages[1].Target, Two);
	EXPECT_EQ(Damages[1].Inflictor, nullptr);
	EXPECT_EQ(Damages[1].Amount, -3);

	EXPECT_EQ(Call(85, {}), 0);
	Start();
	EXPECT_EQ(Call(85, {0}), 1) << "no activator";
	EXPECT_EQ(Call(85, {99}), 1) << "nobody to raise";

	EXPECT_EQ(Call(83, {6, 0, 0, FloatToFixed(512)}), 0) << "four arguments";
	EXPECT_EQ(Call(83, {99, 0, 0, FloatToFixed(512), 7}), 0) << "no source";

	// Warping needs an activator.
	EXPECT_EQ(Call(92, {6, 0, 0, 0, 0, 0}), 0);
	Start(Who);
	EXPECT_EQ(Call(92, {99, 0, 0, 0, 0, 0}), 0) << "no destination";
	EXPECT_EQ(Call(99, {0, 0x7FFFF00}), 0);
	EXPECT_EQ(Call(99, {0, Handle("acsfn_no_such_state")}), 0);
}

TEST_F(ACSActorFuncsTest, FloorTextureAndTerrainNames)
{
	const FTextureID floor = TexMan.CheckForTexture("FLOOR", TEXUSE_Flat);
	ASSERT_TRUE(floor.isValid());
	// The first actor of the ID is the one given it last.
	One->floorpic.SetInvalid();
	Two->floorpic = floor;
	EXPECT_EQ(PoolText(Call(204, {6})), "FLOOR");
	Who->floorpic = floor;
	Start(Who);
	EXPECT_EQ(PoolText(Call(204, {0})), "FLOOR");
	Start();
	EXPECT_EQ(PoolText(Call(204, {0})), "") << "no activator";

	const unsigned saved = Terrains.Size();
	FTerrainDef sludge;
	sludge.TerrainName = FName("Sludge");
	Terrains.Push(sludge);
	Two->floorterrain = int(Terrains.Size()) - 1;
	One->floorterrain = -1;
	EXPECT_EQ(PoolText(Call(205, {6})), "Sludge");
	EXPECT_EQ(PoolText(Call(205, {99})), "");
	Two->floorterrain = int(Terrains.Size());
	EXPECT_EQ(PoolText(Call(205, {6})), "") << "one past the last terrain";
	Terrains.Resize(saved);
}

TEST_F(ACSActorFuncsTest, ForcedSpawnsAtEachSpot)
{
	// Solid spots and a solid class: only a forced spawn may overlap.
	for (AActor *spot : {One, Two})
	{
		spot->flags |= MF_SOLID;
		spot->radius = 16;
		spot->Height = 56;
	}
	auto *fog = reinterpret_cast<AActor *>(Fog->DefaultInstance);
	fog->flags |= MF_SOLID;
	fog->radius = 16;
	fog->Height = 56;
	One->angle = DAngle(90.);
	Two->angle = DAngle(180.);

	// 20: at each spot with the byte angle given.
	EXPECT_EQ(Call(20, {Handle(Name(Fog)), 6, 42, 64}), 2);
	int found = 0;
	FACSActorsOfTID spawned(42, nullptr);
	while (AActor *actor = spawned.Next())
	{
		EXPECT_EQ(actor->GetClass(), Fog);
		EXPECT_DOUBLE_EQ(actor->angle.Degrees, 90);
		EXPECT_TRUE(actor->pos == One->pos || actor->pos == Two->pos);
		found++;
	}
	EXPECT_EQ(found, 2);

	// 21: facing the way each spot faces.
	EXPECT_EQ(Call(21, {Handle(Name(Fog)), 6, 43}), 2);
	found = 0;
	FACSActorsOfTID facing(43, nullptr);
	while (AActor *actor = facing.Next())
	{
		const AActor *spot = actor->pos == One->pos ? One : Two;
		EXPECT_EQ(actor->pos, spot->pos);
		EXPECT_DOUBLE_EQ(actor->angle.Degrees, spot->angle.Degrees);
		found++;
	}
	EXPECT_EQ(found, 2);

	// Spot 0 is the activator; none spawns nothing.
	EXPECT_EQ(Call(21, {Handle(Name(Fog)), 0, 44}), 0);
	Who->angle = DAngle(45.);
	Start(Who);
	EXPECT_EQ(Call(21, {Handle(Name(Fog)), 0, 44}), 1);
	AActor *at = FirstActorByTID(44);
	ASSERT_NE(at, nullptr);
	EXPECT_EQ(at->pos, Who->pos);
	EXPECT_DOUBLE_EQ(at->angle.Degrees, 45);
	EXPECT_EQ(Call(20, {Handle("acsfn_no_such_class"), 6, 45, 0}), 0);
	EXPECT_FALSE(P_IsTIDUsed(45));
}

TEST_F(ACSActorFuncsTest, VelocityOfAPlayerAndItsBob)
{
	AActor *pawn = MakePlayer(1, Pawn, "one");
	pawn->tid = 9;
	pawn->AddToHash();
	player_t *player = pawn->player;
	player->Vel = DVector2(0, 0);
	// Set with the bob: the player's own momentum gets the same push.
	EXPECT_EQ(Call(23, {9, FloatToFixed(2), FloatToFixed(3), FloatToFixed(4), 0, 1}), 0);
	EXPECT_EQ(pawn->Vel, DVector3(2, 3, 4));
	EXPECT_EQ(player->Vel, DVector2(2, 3));
	// Added without the bob: the momentum stays.
	EXPECT_EQ(Call(23, {9, FloatToFixed(1), 0, 0, 1, 0}), 0);
	EXPECT_EQ(pawn->Vel, DVector3(3, 3, 4));
	EXPECT_EQ(player->Vel, DVector2(2, 3));
	// Added with the bob.
	EXPECT_EQ(Call(23, {9, FloatToFixed(1), FloatToFixed(-1), 0, 1, 1}), 0);
	EXPECT_EQ(pawn->Vel, DVector3(4, 2, 4));
	EXPECT_EQ(player->Vel, DVector2(3, 2));
	// Set without the bob clears the momentum.
	EXPECT_EQ(Call(23, {9, 0, 0, FloatToFixed(1), 0, 0}), 0);
	EXPECT_EQ(pawn->Vel, DVector3(0, 0, 1));
	EXPECT_EQ(player->Vel, DVector2(0, 0));
	pawn->RemoveFromHash();
}

TEST_F(ACSActorFuncsTest, AnUnknownFlagIsReportedOnlyForTheActivator)
{
	InitThingdef();
	DeveloperLevel level(1);
	const std::string expected =
	    std::string("ACS/DECORATE: 'acsfn_no_such_flag' is not a flag in '") + Name(Thing) + "'\n";
	{
		FPrintCapture capture;
		EXPECT_EQ(Call(202, {6, Handle("acsfn_no_such_flag"), 1}), 0);
		EXPECT_EQ(capture.Text(), "") << "other IDs are silent";
	}
	Start(Who);
	{
		FPrintCapture capture;
		EXPECT_EQ(Call(202, {0, Handle("acsfn_no_such_flag"), 1}), 0);
		EXPECT_EQ(capture.Text(), expected);
	}
	{
		FPrintCapture capture;
		EXPECT_EQ(Call(202, {0, Handle("NOGRAVITY"), 0}), 1);
		EXPECT_EQ(capture.Text(), "");
	}
}

TEST_F(ACSActorFuncsTest, PointerFlagsAndTheTargetsPointer)
{
	Start(Who);
	// A master chain that loops back to the activator is refused unless
	// the flags allow it.
	Two->master = Who;
	EXPECT_EQ(Call(38, {AAPTR_MASTER, 6}), 1);
	EXPECT_EQ(Who->master.Get(), nullptr);
	EXPECT_EQ(Call(38, {AAPTR_MASTER, 6, AAPTR_DEFAULT, PTROP_UNSAFEMASTER}), 1);
	EXPECT_EQ(Who->master.Get(), Two);
	Who->master = nullptr;
	Two->master = nullptr;

	// A missile's target chain likewise.
	Who->flags |= MF_MISSILE;
	Two->flags |= MF_MISSILE;
	Two->target = Who;
	EXPECT_EQ(Call(38, {AAPTR_TARGET, 6}), 1);
	EXPECT_EQ(Who->target.Get(), nullptr);
	EXPECT_EQ(Call(38, {AAPTR_TARGET, 6, AAPTR_DEFAULT, PTROP_UNSAFETARGET}), 1);
	EXPECT_EQ(Who->target.Get(), Two);
	Who->flags &= ~MF_MISSILE;
	Two->flags &= ~MF_MISSILE;

	// The third argument picks a pointer of the actor of the ID; one that
	// leads back to the activator stores null.
	Two->target = One;
	EXPECT_EQ(Call(38, {AAPTR_TRACER, 6, AAPTR_TARGET}), 1);
	EXPECT_EQ(Who->tracer.Get(), One);
	Two->target = Who;
	EXPECT_EQ(Call(38, {AAPTR_TRACER, 6, AAPTR_TARGET}), 0);
	EXPECT_EQ(Who->tracer.Get(), nullptr);
	Two->target = nullptr;
	Who->tracer = One;
	EXPECT_EQ(Call(38, {AAPTR_TRACER, 6, AAPTR_TARGET}), 0);
	EXPECT_EQ(Who->tracer.Get(), nullptr);
}

// Corpses of a class that can get up, 56 tall and 20 wide standing, lying
// 8 tall; the class also gives the warp a state to enter.
class ACSActorRaiseFuncsTest : public ACSActorFuncsTest
{
protected:
	void SetUp() override
	{
		ACSActorFuncsTest::SetUp();
		Riser = NewActorClass(RootActorClass(), "Riser");
		DefineStates(Riser, {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR},
		                        {.Label = "Raise", .Frames = "TNT1 A 5", .UseFlags = SUF_ACTOR}});
		auto *defaults = reinterpret_cast<AActor *>(Riser->DefaultInstance);
		defaults->flags = MF_SOLID | MF_SHOOTABLE;
		defaults->health = 50;
		defaults->Height = 56;
		defaults->radius = 20;
	}

	AActor *Corpse(int column, int row, int tid)
	{
		AActor *corpse = At(Riser, column, row, tid);
		corpse->flags = (corpse->flags & ~(MF_SOLID | MF_SHOOTABLE)) | MF_CORPSE;
		corpse->health = 0;
		corpse->Height = 8;
		corpse->radius = 10;
		corpse->tics = -1;
		return corpse;
	}

	PClassActor *Riser = nullptr;
};

TEST_F(ACSActorRaiseFuncsTest, CorpsesThatCanGetUp)
{
	AActor *first = Corpse(0, 0, 9);
	Start(first);
	EXPECT_EQ(Call(85, {0}), 1);
	EXPECT_EQ(Call(85, {9}), 1);
	EXPECT_EQ(Call(85, {6}), 0) << "the living cannot be raised";

	// A second corpse under a solid actor does not fit standing.
	AActor *second = Corpse(1, 0, 9);
	AActor *blocker = At(Thing, 1, 0);
	blocker->flags |= MF_SOLID;
	blocker->radius = 16;
	blocker->Height = 56;
	EXPECT_EQ(Call(85, {9}), 0) << "every corpse must fit";
	Start(second);
	EXPECT_EQ(Call(85, {0}), 0);
	blocker->flags &= ~MF_SOLID;
	EXPECT_EQ(Call(85, {9}), 1);
	// Asking leaves the corpses lying.
	EXPECT_TRUE(second->flags & MF_CORPSE);
	EXPECT_EQ(second->Height, 8);
	EXPECT_EQ(second->radius, 10);
}

TEST_F(ACSActorRaiseFuncsTest, AWarpEntersTheNamedState)
{
	AActor *mover = At(Riser, 2, 0);
	mover->flags &= ~MF_SOLID;
	mover->SetState(mover->FindState(FName("Spawn")));
	FState *spawn = mover->curstate;
	FState *raise = mover->FindState(FName("Raise"));
	ASSERT_NE(spawn, nullptr);
	ASSERT_NE(raise, nullptr);
	Start(mover);
	EXPECT_EQ(Call(92, {6, 0, 0, 0, 0, 0, Handle("acsfn_no_such_state")}), 1);
	EXPECT_EQ(mover->curstate, spawn);
	EXPECT_EQ(Call(92, {99, 0, 0, 0, 0, 0, Handle("Raise")}), 0) << "no warp, no state";
	EXPECT_EQ(mover->curstate, spawn);
	EXPECT_EQ(Call(92, {6, 0, 0, 0, 0, 0, Handle("Raise")}), 1);
	EXPECT_EQ(mover->curstate, raise);
	EXPECT_EQ(mover->pos.XY(), Two->pos.XY());
	mover->SetState(spawn);
	EXPECT_EQ(Call(92, {6, 0, 0, 0, 0, 0, Handle("Raise"), 1}), 1) << "exact";
	EXPECT_EQ(mover->curstate, raise);
}

} // namespace

namespace
{

// The world's own sight, picking, hitscan, proximity and warp on the open
// top row of the grid: Who at the right, One and Two to its left.
class ACSActorWorldFuncsTest : public ACSActorFuncsTest
{
protected:
	void SetUp() override
	{
		ACSActorFuncsTest::SetUp();
		for (AActor *actor : {One, Two, Who})
		{
			actor->Height = 56;
			actor->radius = 16;
			actor->flags |= MF_SHOOTABLE | MF_SOLID;
			actor->health = 100;
		}
	}
};

TEST_F(ACSActorWorldFuncsTest, SightProximityAndPicking)
{
	Start(Who);
	EXPECT_EQ(Call(35, {0, 6, 0}), 1);
	EXPECT_EQ(Call(35, {6, 0, 3}), 1);
	EXPECT_EQ(Call(35, {6, 6, 1}), 1);

	EXPECT_EQ(Call(98, {0, Handle(Name(Thing)), FloatToFixed(512)}), 1);
	EXPECT_EQ(Call(98, {0, Handle(Name(Thing)), FloatToFixed(512), 3}), 0) << "fewer than three others near";
	EXPECT_EQ(Call(98, {0, Handle(Name(Fog)), FloatToFixed(512)}), 0);

	// Looking west from Who the first shootable actor is Two (ID 6).
	const int west = 32768;
	EXPECT_EQ(Call(83, {0, west, 0, FloatToFixed(1024), 7}), 1);
	EXPECT_EQ(Two->tid, 6) << "a tagged actor keeps its ID";
	EXPECT_EQ(Call(83, {0, west, 0, FloatToFixed(1024), 7, 4, 0x8008000, 2}), 6);
	EXPECT_EQ(Call(83, {0, west, 0, FloatToFixed(1024), 7, 4, 0x8008000, 3}), 7);
	EXPECT_EQ(Two->tid, 7);
	EXPECT_EQ(FirstActorByTID(7), Two);
	EXPECT_EQ(Call(83, {0, 0, 0, FloatToFixed(1024), 7}), 0) << "nothing to the east";
	// An untagged pick gets the new ID; with none it is 0.
	Two->RemoveFromHash();
	EXPECT_EQ(Call(83, {0, west, 0, FloatToFixed(1024), 0}), 0);
	EXPECT_EQ(Call(83, {0, west, 0, FloatToFixed(1024), 9, 4, 0x8008000, 2}), 9);
	EXPECT_EQ(Two->tid, 9);
}

TEST_F(ACSActorWorldFuncsTest, HitscansFromEachActorOfTheID)
{
	Damages.clear();
	DamageTestHooks.Replacement = RecordDamage;
	Start(Who);
	EXPECT_EQ(Call(60, {0, 32768, 0, 10, Handle(Name(Fog)), Handle("Ice")}), 0);
	DamageTestHooks.Replacement = nullptr;
	ASSERT_EQ(Damages.size(), 1u);
	EXPECT_EQ(Damages[0].Target, Two);
	EXPECT_EQ(Damages[0].Source, Who);
	EXPECT_STREQ(Damages[0].Type.GetChars(), "Ice");

	// A shot into the wall leaves the named puff with the puff's ID; a
	// range shorter than the way to the wall leaves nothing.
	EXPECT_EQ(Call(60, {0, 16384, 0, 10, Handle(Name(Fog)), 0, 0, 0, 50}), 0);
	EXPECT_TRUE(P_IsTIDUsed(50));
	EXPECT_EQ(Call(60, {0, 16384, 0, 10, Handle(Name(Fog)), 0, FloatToFixed(8), 0, 51}), 0);
	EXPECT_FALSE(P_IsTIDUsed(51));
	// No activator: no shooter.
	Start();
	EXPECT_EQ(Call(60, {0, 16384, 0, 10, Handle(Name(Fog)), 0, 0, 0, 52}), 0);
	EXPECT_FALSE(P_IsTIDUsed(52));
}

TEST_F(ACSActorWorldFuncsTest, WarpingTheActivator)
{
	Who->flags &= ~MF_SOLID;
	Start(Who);
	EXPECT_EQ(Call(92, {6, 0, FloatToFixed(40), 0, 0, 0}), 1);
	EXPECT_DOUBLE_EQ(Who->pos.X, Two->pos.X);
	// The warp's side offset goes to the right of the reference's facing.
	EXPECT_DOUBLE_EQ(Who->pos.Y, Two->pos.Y - 40);
	// The ID as a selector of the activator's pointers.
	Who->target = One;
	EXPECT_EQ(Call(92, {AAPTR_TARGET, 0, FloatToFixed(-40), 0, 0, 0x2000}), 1);
	EXPECT_DOUBLE_EQ(Who->pos.X, One->pos.X);
	EXPECT_DOUBLE_EQ(Who->pos.Y, One->pos.Y + 40);
	Start();
	EXPECT_EQ(Call(92, {6, 0, 0, 0, 0, 0}), 0) << "no activator";
}

} // namespace
