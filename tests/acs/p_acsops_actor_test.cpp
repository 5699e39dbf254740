// The actor opcodes run from scripts on a grid level: counting, spawning,
// querying and changing actors by thing ID, with their operands in the
// order scripts push them, and IDs that name nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "acs/acs_opcode_level.h"
#include "core/numconv.h"

namespace
{

class ACSActorOpsTest : public ACSOpcodeLevelTest
{
protected:
	static int Fixed(double value) { return int(value * 65536); }
	int CellX(int column) const { return Fixed(Grid->CenterX(column)); }
	int CellY(int row) const { return Fixed(Grid->CenterY(row)); }
};

TEST_F(ACSActorOpsTest, CountsByTypeNameIDAndTag)
{
	At(Monster, 0, 0, 4);
	At(Monster, 1, 0, 4);
	At(Monster, 2, 0);
	AActor *dead = At(Monster, 1, 1, 4);
	dead->health = 0;
	At(Thing, 0, 1, 4);
	SpawnableThings.Insert(33, Monster);
	tagManager.AddSectorTag(Grid->Cell(0, 0)->sectornum, 5);
	tagManager.HashTags();

	struct Case
	{
		const char *Name;
		std::function<void(AcsAssembler &)> Code;
		int32_t Expected;
	};
	const int monster = Handle(Monster);
	const Case cases[] = {
	    {"59 type and ID", Call(59, {33, 4}), 2},
	    {"59 type, any ID", Call(59, {33, 0}), 3},
	    {"59 unknown type", Call(59, {99, 0}), 0},
	    {"59 any type of the ID", Call(59, {0, 4}), 3},
	    {"60 code operands", [](AcsAssembler &acs) { acs.Op(60).Int(33).Int(4); }, 2},
	    {"288 by name", Call(288, {monster, 0}), 3},
	    {"288 by name and ID", Call(288, {monster, 4}), 2},
	    {"288 a handle naming no text", Call(288, {0x7FFFFFF0, 0}), 0},
	    {"288 no such class", Call(288, {Handle("NoSuchClass"), 0}), 0},
	    {"342 type, ID and tag", Call(342, {33, 4, 5}), 1},
	    {"342 tag naming no sector", Call(342, {33, 0, 77}), 0},
	    {"343 name, ID and tag", Call(343, {monster, 0, 5}), 1},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Answer(c.Code), c.Expected) << c.Name;
}

TEST_F(ACSActorOpsTest, SpawnsTakeFixedPositionsAndByteAngles)
{
	// 149: class, x, y, z, new ID, byte angle; 64 is a quarter turn.
	EXPECT_EQ(Answer(Call(149, {Handle(Thing), CellX(1), CellY(0), Fixed(8), 70, 64})), 1);
	AActor *spawned = FirstActorByTID(70);
	ASSERT_NE(spawned, nullptr);
	EXPECT_EQ(spawned->GetClass(), Thing);
	EXPECT_DOUBLE_EQ(spawned->pos.X, Grid->CenterX(1));
	EXPECT_DOUBLE_EQ(spawned->pos.Y, Grid->CenterY(0));
	EXPECT_DOUBLE_EQ(spawned->pos.Z, 8.);
	EXPECT_DOUBLE_EQ(spawned->angle.Degrees, 90.);

	// 150: the same from the code stream, the class a module string.
	EXPECT_EQ(Answer([&](AcsAssembler &acs) { acs.Op(150).Int(0).Int(CellX(0)).Int(CellY(1)).Int(0).Int(71).Int(128); },
	              nullptr, {Name(Thing)}),
	    1);
	ASSERT_NE(FirstActorByTID(71), nullptr);
	EXPECT_DOUBLE_EQ(FirstActorByTID(71)->angle.Degrees, 180.);

	// 151 and 152: at every spot of an ID; 289 faces the spot's way.
	AActor *spotA = At(Thing, 0, 0, 72);
	AActor *spotB = At(Thing, 2, 0, 72);
	spotA->angle = spotB->angle = DAngle(45.);
	EXPECT_EQ(Answer(Call(151, {Handle(Thing), 72, 73, 192})), 2);
	EXPECT_EQ(WithTID(73).size(), 2u);
	EXPECT_DOUBLE_EQ(FirstActorByTID(73)->angle.Degrees, 270.);
	EXPECT_EQ(Answer([](AcsAssembler &acs) { acs.Op(152).Int(0).Int(72).Int(74).Int(0); }, nullptr, {Name(Thing)}), 2);
	EXPECT_EQ(WithTID(74).size(), 2u);
	EXPECT_EQ(Answer(Call(289, {Handle(Thing), 72, 75})), 2);
	for (AActor *actor : WithTID(75))
		EXPECT_DOUBLE_EQ(actor->angle.Degrees, 45.);

	// Nothing to spawn, nowhere to spawn it, no activator for spot 0.
	EXPECT_EQ(Answer(Call(149, {Handle("NoSuchClass"), CellX(1), CellY(1), 0, 76, 0})), 0);
	EXPECT_EQ(Answer(Call(149, {0x7FFFFFF0, CellX(1), CellY(1), 0, 76, 0})), 0);
	EXPECT_EQ(Answer(Call(151, {Handle(Thing), 999, 76, 0})), 0);
	EXPECT_EQ(Answer(Call(151, {Handle(Thing), 0, 76, 0})), 0);
	EXPECT_EQ(Answer(Call(289, {Handle(Thing), 999, 76})), 0);
	EXPECT_EQ(FirstActorByTID(76), nullptr);
}

TEST_F(ACSActorOpsTest, QueriesOfPlacesAndLights)
{
	AActor *low = At(Thing, 0, 0, 80);
	AActor *high = At(Thing, 2, 1, 81);
	EXPECT_EQ(Answer(Call(259, {81})), 16 * 65536); // floor
	EXPECT_EQ(Answer(Call(282, {81})), 100 * 65536); // ceiling
	EXPECT_EQ(Answer(Call(259, {80})), 0);
	EXPECT_EQ(Answer(Call(282, {80})), 128 * 65536);
	EXPECT_EQ(Answer(Call(198, {81})), 16 * 65536);
	EXPECT_EQ(Answer(Call(259, {0})), 0); // ID 0, no activator
	EXPECT_EQ(Answer(Call(259, {0}), high), 16 * 65536);
	EXPECT_EQ(Answer(Call(196, {0})), 0);
	AActor *self = At(Thing, 1, 1);
	self->pos.X = 1.5;
	EXPECT_EQ(Answer(Call(196, {0}), self), 98304);

	// A bobbing actor's height includes the bob.
	low->flags2 |= MF2_FLOATBOB;
	low->FloatBobPhase = 16;
	low->pos.Z = 20;
	ASSERT_NE(low->GetBobOffset(0), 0.);
	EXPECT_EQ(Answer(Call(198, {80})), FloatToFixed(20 + low->GetBobOffset(0)));

	// The sector's own light without a light list.
	Grid->Cell(0, 0)->lightlevel = 144;
	EXPECT_EQ(Answer(Call(340, {80})), 144);

	// Two bands: the sector's own light above a 3D floor's top at 64, the
	// floor's light of 200 below it.
	sector_t *sector = Grid->Cell(0, 0);
	ASSERT_NE(sector->e, nullptr);
	int16_t above = 160, below = 200;
	TArray<lightentry_t> &lights = sector->e->XFloor.lightlist;
	lights.Resize(2);
	lights[0].plane.set(0, 0, -1, 128);
	lights[0].lightLevel = &above;
	lights[1].plane.set(0, 0, 1, -64);
	lights[1].lightLevel = &below;
	low->flags2 &= ~MF2_FLOATBOB;
	low->pos.Z = 10;
	EXPECT_EQ(Answer(Call(340, {80})), 200);
	low->pos.Z = 64; // at the plane: the band above
	EXPECT_EQ(Answer(Call(340, {80})), 160);
	low->pos.Z = 90;
	EXPECT_EQ(Answer(Call(340, {80})), 160);
	lights.Clear();

	// Classifying: a living monster, nobody.
	At(Monster, 1, 0, 82);
	EXPECT_EQ(Answer(Call(348, {82})), 0x30);
	EXPECT_EQ(Answer(Call(348, {999})), 0);

	// A destroyed actor is no longer found by its ID.
	high->Destroy();
	EXPECT_EQ(Answer(Call(196, {81})), 0);
	EXPECT_EQ(Answer(Call(340, {81})), 0);
}

TEST_F(ACSActorOpsTest, TurningMovingAndJumping)
{
	AActor *a = At(Thing, 0, 0, 90);
	AActor *b = At(Thing, 1, 0, 90);
	AActor *self = At(Thing, 2, 0);

	// 276: ID and yaw in 65,536ths of a turn, every actor of the ID.
	Run(Call(276, {90, 16384}));
	EXPECT_DOUBLE_EQ(a->angle.Degrees, 90.);
	EXPECT_DOUBLE_EQ(b->angle.Degrees, 90.);
	EXPECT_DOUBLE_EQ(self->angle.Degrees, 0.);
	Run(Call(276, {0, 49152}), self);
	EXPECT_DOUBLE_EQ(self->angle.Degrees, 270.);
	Run(Call(276, {0, 16384})); // ID 0, nobody
	Run(Call(276, {999, 16384}));

	// 332: the pitch, the same way.
	Run(Call(332, {90, -8192}));
	EXPECT_DOUBLE_EQ(a->pitch.Degrees, -45.);
	EXPECT_DOUBLE_EQ(b->pitch.Degrees, -45.);
	EXPECT_EQ(Answer(Call(331, {90})), -8192);

	// 283: ID, x, y, z, fog; the first actor of the ID moves, where it fits.
	AActor *first = FirstActorByTID(90);
	AActor *other = first == a ? b : a;
	const DVector3 otherAt = other->pos;
	EXPECT_EQ(Answer(Call(283, {90, CellX(1), CellY(1), Fixed(4), 0})), 1);
	EXPECT_DOUBLE_EQ(first->pos.X, Grid->CenterX(1));
	EXPECT_DOUBLE_EQ(first->pos.Y, Grid->CenterY(1));
	EXPECT_DOUBLE_EQ(first->pos.Z, 4.);
	EXPECT_EQ(other->pos, otherAt);
	EXPECT_EQ(Answer(Call(283, {999, CellX(1), CellY(1), 0, 0})), 0);
	EXPECT_EQ(Answer(Call(283, {0, CellX(1), CellY(1), 0, 0})), 0); // no activator
	// A solid actor does not move onto a solid monster.
	AActor *blocker = At(Monster, 0, 1);
	AActor *mover = At(Thing, 2, 1, 91);
	mover->flags |= MF_SOLID;
	const DVector3 before = mover->pos;
	EXPECT_EQ(Answer(Call(283, {91, Fixed(blocker->pos.X), Fixed(blocker->pos.Y), 0, 0})), 0);
	EXPECT_EQ(mover->pos, before);
}

TEST_F(ACSActorOpsTest, StateJumpsCountTheActorsSet)
{
	PClassActor *jumper = NewActorClass(RootActorClass(), "Jumper");
	DefineStates(jumper, {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR},
	                         {.Label = "Wave", .Frames = "TNT1 B -1", .UseFlags = SUF_ACTOR}});
	AActor *first = At(jumper, 0, 0, 95);
	At(Thing, 1, 0, 95); // no such state
	AActor *second = At(jumper, 2, 0, 95);
	FState *wave = jumper->FindStateByString("Wave", true);
	ASSERT_NE(wave, nullptr);

	// 334: ID, state name, exact.
	EXPECT_EQ(Answer(Call(334, {95, Handle("Wave"), 1})), 2);
	EXPECT_EQ(first->curstate, wave);
	EXPECT_EQ(second->curstate, wave);
	// ID 0: the activator, whose class lacks the state, is left alone.
	AActor *self = At(Thing, 1, 1);
	FState *before = self->curstate;
	EXPECT_EQ(Answer(Call(334, {0, Handle("Wave"), 1}), self), 0);
	EXPECT_EQ(self->curstate, before);
	EXPECT_EQ(Answer(Call(334, {0, Handle("Wave"), 1})), 0);
	EXPECT_EQ(Answer(Call(334, {95, Handle("NoSuchState"), 0})), 0);
	EXPECT_EQ(Answer(Call(334, {95, 0x7FFFFFF0, 0})), 0);
	EXPECT_EQ(Answer(Call(334, {0, Handle("Wave"), 1}), first), 1);
}

TEST_F(ACSActorOpsTest, DamageComesFromTheActivatorWithANamedType)
{
	UseOneSkill();
	UseLevelDamage();
	AActor *victim = At(Monster, 0, 0, 96);
	At(Thing, 1, 0, 96); // not shootable: not counted
	AActor *self = At(Monster, 2, 1);
	self->SetTag("shooter");
	// Classes made here start their factors at 0, which no hit passes.
	victim->DamageFactor = 1;
	self->DamageMultiply = 1;
	victim->SetTag("victim");
	// 335: ID, amount, damage type.
	EXPECT_EQ(Answer(Call(335, {96, 30, Handle("Acid")}), self), 1);
	EXPECT_EQ(victim->health, 70);
	bool logged = false;
	for (const std::string &call : StandInCalls())
		logged |= call.rfind("P_DamageMobj(victim", 0) == 0 && call.find("shooter") != std::string::npos &&
		          call.find("Acid") != std::string::npos;
	EXPECT_TRUE(logged) << [] {
		std::string all;
		for (const std::string &call : StandInCalls())
			all += call + "\n";
		return all;
	}();
	// A negative amount heals up to the spawn health.
	EXPECT_EQ(Answer(Call(335, {96, -500, Handle("")})), 1);
	EXPECT_EQ(victim->health, 100);
	EXPECT_EQ(Answer(Call(335, {999, 10, Handle("Acid")})), 0);
	EXPECT_EQ(Answer(Call(335, {0, 10, 0x7FFFFFF0})), 0); // nobody, a type naming no text
}

TEST_F(ACSActorOpsTest, ProjectilesInByteAnglesAndEighths)
{
	At(Thing, 1, 0, 97);
	SpawnableThings.Insert(34, Thing);
	// 252: spot ID, spawn number, byte angle, speed and vertical speed in
	// eighths, gravity, new ID.
	Run(Call(252, {97, 34, 64, 80, 16, 0, 98}));
	AActor *shot = FirstActorByTID(98);
	ASSERT_NE(shot, nullptr);
	EXPECT_NEAR(shot->angle.Degrees, 90., 1e-9);
	EXPECT_NEAR(shot->Vel.X, 0., 1e-9);
	EXPECT_NEAR(shot->Vel.Y, 10., 1e-9);
	EXPECT_NEAR(shot->Vel.Z, 2., 1e-9);
	// 280: the class by name; a quarter turn the other way.
	Run(Call(280, {97, Handle(Thing), 192, 8, 0, 0, 99}));
	shot = FirstActorByTID(99);
	ASSERT_NE(shot, nullptr);
	EXPECT_NEAR(shot->Vel.Y, -1., 1e-9);
	// Nothing spawned for an unknown class or an empty spot ID.
	Run(Call(280, {97, Handle("NoSuchClass"), 0, 8, 0, 0, 100}));
	Run(Call(252, {97, 999, 0, 8, 0, 0, 100}));
	Run(Call(252, {555, 34, 0, 8, 0, 0, 100}));
	EXPECT_EQ(FirstActorByTID(100), nullptr);
}

TEST_F(ACSActorOpsTest, MarineSettingsWithoutTheClass)
{
	At(Thing, 0, 0, 101);
	At(Thing, 1, 0, 101);
	// 249 with an unknown class says so once, however many actors share the
	// ID; without the marine class nothing else happens.
	const ACSRunOutcome unknown = Run(Call(249, {101, Handle("NoSuchMarine")}));
	const std::string line = "Unknown actor type: NoSuchMarine\n";
	const size_t first = unknown.Printed.find(line);
	ASSERT_NE(first, std::string::npos) << unknown.Printed;
	EXPECT_EQ(unknown.Printed.find(line, first + 1), std::string::npos);
	const ACSRunOutcome known = Run(Call(249, {101, Handle(Thing)}));
	EXPECT_EQ(known.Printed.find("Unknown actor type"), std::string::npos);
	Run(Call(244, {101, 3}));
	Run(Call(244, {0, 3}));
	// The stack stays balanced: the value below the operands is the answer.
	EXPECT_EQ(Answer([](AcsAssembler &acs) {
		acs.Op(3).Int(4321);
		acs.Op(3).Int(101).Op(3).Int(2).Op(244);
		acs.Op(3).Int(101).Op(3).Int(0x7FFFFFF0).Op(249);
	}),
	    4321);
}

} // namespace

namespace
{

TEST_F(ACSActorOpsTest, TexturesUnderAndAboveAnActorThroughTheirOpcodes)
{
	AActor *self = At(Thing, 1, 1, 60);
	// 338 ceiling, 339 floor: ID and texture name pushed in that order.
	EXPECT_EQ(Answer(Call(338, {60, Handle("CEILING")})), 1);
	EXPECT_EQ(Answer(Call(339, {60, Handle("FLOOR")})), 1);
	EXPECT_EQ(Answer(Call(338, {60, Handle("FLOOR")})), 0);
	EXPECT_EQ(Answer(Call(339, {60, Handle("CEILING")})), 0);
	EXPECT_EQ(Answer(Call(339, {0, Handle("FLOOR")}), self), 1); // the activator
	EXPECT_EQ(Answer(Call(339, {0, Handle("FLOOR")})), 0);       // no activator
	EXPECT_EQ(Answer(Call(339, {61, Handle("FLOOR")})), 0);      // an ID of nothing
	EXPECT_EQ(Answer(Call(338, {60, 0x7FFFFFF0})), 0);           // a name without text
}

TEST_F(ACSActorOpsTest, DamageCreatesTheNameOfItsType)
{
	UseOneSkill();
	UseLevelDamage();
	AActor *victim = At(Monster, 0, 0, 97);
	victim->DamageFactor = 1;
	const char *type = "ScriptMadeDamageKind";
	ASSERT_EQ(FName(type, true), NAME_None);
	EXPECT_EQ(Answer(Call(335, {97, 5, Handle(type)})), 1);
	EXPECT_NE(FName(type, true), NAME_None);
	EXPECT_EQ(victim->health, 95);
}

} // namespace
