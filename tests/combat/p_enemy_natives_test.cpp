// The monster-movement natives reached from a class written in YScript on
// the engine archive: a step, the choice of a chase direction and a random
// walk, called by the class's own functions on a grid level.

#include <gtest/gtest.h>

#include <string>

#include "combat/p_enemy.h"
#include "playsim/checkposition_testing.h"
#include "playsim/tick_testing.h"
#include "support/native_records.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"

namespace
{

constexpr const char *StalkerScript = "version \"2.4\"\n"
                               "class Stalker : Actor\n"
                               "{\n"
                               "\tbool Step(int dir)\n"
                               "\t{\n"
                               "\t\tmovedir = dir;\n"
                               "\t\treturn MonsterMove();\n"
                               "\t}\n"
                               "\tint Chase(Actor prey)\n"
                               "\t{\n"
                               "\t\ttarget = prey;\n"
                               "\t\tmovedir = 8;\n"
                               "\t\tNewChaseDir();\n"
                               "\t\treturn movedir;\n"
                               "\t}\n"
                               "\tint Wander()\n"
                               "\t{\n"
                               "\t\tmovedir = 8;\n"
                               "\t\tRandomChaseDir();\n"
                               "\t\treturn movedir;\n"
                               "\t}\n"
                               "}\n";

class MonsterMoveScriptTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// A native class of the test programs that the archive's script
		// classes are checked against.
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		ScriptedClasses.Compile(Dir, "stalkers.wad", StalkerScript, Error, Printed);
		GridLevelDesc desc;
		desc.columns = desc.rows = 4;
		LoadLevel(desc);
		Grid->MarkTwoSided();
	}

	AActor *Make(double x, double y)
	{
		auto *cls = static_cast<PClassActor *>(PClass::FindClass(FName("Stalker")));
		EXPECT_NE(cls, nullptr);
		AActor *actor = Spawn(cls, x, y);
		actor->Speed = 8;
		actor->radius = 16;
		return actor;
	}

	// Calls the script function of self with one optional argument; its
	// int (or bool) result.
	int Call(AActor *self, const char *name, VMValue arg, bool witharg)
	{
		PFunction *func = dyn_cast<PFunction>(self->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(func, nullptr) << name;
		if (func == nullptr)
			return -1;
		VMValue params[] = {VMValue(static_cast<DObject *>(self)), arg};
		int result = -1;
		VMReturn ret;
		ret.IntAt(&result);
		GlobalVMStack.Call(func->VariantList[0].Impl, params, witharg ? 2 : 1, &ret, 1);
		return result;
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(MonsterMoveScriptTest, AScriptStepsChasesAndWandersThroughTheNatives)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *stalker = Make(Grid->CenterX(1), Grid->CenterY(1));
	const DVector3 start = stalker->pos;

	EXPECT_EQ(Call(stalker, "Step", VMValue(DI_NORTHEAST), true), 1);
	EXPECT_DOUBLE_EQ(stalker->pos.X - start.X, 8 * xspeed[DI_NORTHEAST]);
	EXPECT_DOUBLE_EQ(stalker->pos.Y - start.Y, 8 * yspeed[DI_NORTHEAST]);
	// An impossible direction is no step.
	EXPECT_EQ(Call(stalker, "Step", VMValue(42), true), 0);
	EXPECT_EQ(stalker->movedir, DI_NODIR);

	AActor *prey = Make(stalker->pos.X, stalker->pos.Y - 200);
	EXPECT_EQ(Call(stalker, "Chase", VMValue(static_cast<DObject *>(prey)), true), DI_SOUTH);

	const int wandered = Call(stalker, "Wander", VMValue(0), false);
	EXPECT_GE(wandered, DI_EAST);
	EXPECT_LE(wandered, DI_SOUTHEAST);
}

} // namespace
