// Hitscans fired by classes written in YScript on the engine archive, on a
// generated level: the level's own trace finds the wall or the actor, and
// the level's damage hurts the actor.

#include <gtest/gtest.h>

#include <string>

#include "core/i_error.h"
#include "gameflow/g_skill.h"
#include "playsim/checkposition_testing.h"
#include "playsim/tick_testing.h"
#include "support/native_records.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"
#include "support/world_standins.h"

namespace
{

constexpr const char *TraceScript = "version \"2.4\"\n"
                                    // Shoots from a script and keeps what it left.
                                    "class Gunner : Actor\n"
                                    "{\n"
                                    "\tActor lastpuff;\n"
                                    "\tint lastdealt;\n"
                                    "\tvoid Shoot(double angle, int damage)\n"
                                    "\t{\n"
                                    "\t\t[lastpuff, lastdealt] = LineAttack(angle, 1024, 0, damage, 'Hitscan', 'MarkPuff');\n"
                                    "\t}\n"
                                    "\tvoid Burst(int damage)\n"
                                    "\t{\n"
                                    "\t\tA_CustomBulletAttack(0, 0, 1, damage, 'MarkPuff', 0, 3);\n"
                                    "\t}\n"
                                    "}\n"
                                    // Stays where a shot left it, hit or not.
                                    "class MarkPuff : Actor\n"
                                    "{\n"
                                    "\tdefault\n"
                                    "\t{\n"
                                    "\t\t+ALWAYSPUFF\n"
                                    "\t}\n"
                                    "\tstates\n"
                                    "\t{\n"
                                    "\tSpawn:\n"
                                    "\t\tPUFF A 10;\n"
                                    "\t\tStop;\n"
                                    "\t}\n"
                                    "}\n"
                                    "class Mark : Actor\n"
                                    "{\n"
                                    "\tstates\n"
                                    "\t{\n"
                                    "\tSpawn:\n"
                                    "\t\tMARK A -1;\n"
                                    "\t\tStop;\n"
                                    "\t}\n"
                                    "}\n";

class TraceScriptTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		ScriptedClasses.Compile(Dir, "gunners.wad", TraceScript, Error, Printed);
		// A row of three cells, x from -300 to 84.
		GridLevelDesc row;
		row.rows = 1;
		LoadLevel(row);
		AllSkills.Push(FSkillInfo());
		SetServerVar(gameskill, 0);
		UseLevelDamage();
	}
	void TearDown() override
	{
		ResetWorldStandIns();
		// The puffs and blood the shots spawned leave before the level.
		for (sector_t &sector : level.sectors)
		{
			while (sector.thinglist != nullptr)
				sector.thinglist->Destroy();
		}
		TickTest::TearDown();
	}

	template<class T> static T &Field(DObject *obj, const char *name)
	{
		auto *field = dyn_cast<PField>(obj->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(field, nullptr) << name;
		return *reinterpret_cast<T *>(reinterpret_cast<char *>(obj) + field->FieldOffset);
	}

	AActor *Make(const char *classname, double x)
	{
		auto *cls = static_cast<PClassActor *>(PClass::FindClass(FName(classname)));
		EXPECT_NE(cls, nullptr) << classname;
		AActor *actor = Spawn(cls, x, Grid->CenterY(0));
		actor->radius = 20;
		actor->Height = 56;
		return actor;
	}

	// Calls the gunner's script method with the arguments after self.
	void Call(AActor *gunner, const char *method, std::initializer_list<VMValue> args)
	{
		PFunction *func = dyn_cast<PFunction>(gunner->GetClass()->TypeSymbols.FindSymbol(FName(method), true));
		ASSERT_NE(func, nullptr) << method;
		std::vector<VMValue> params = {VMValue(static_cast<DObject *>(gunner))};
		params.insert(params.end(), args.begin(), args.end());
		try
		{
			GlobalVMStack.Call(func->VariantList[0].Impl, params.data(), int(params.size()), nullptr, 0);
		}
		catch (const CRecoverableError &err)
		{
			ADD_FAILURE() << err.GetMessage();
		}
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(TraceScriptTest, AScriptsHitscanHurtsTheActorInTheWayOrPuffsOnTheWall)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *gunner = Make("Gunner", Grid->CenterX(0));
	AActor *mark = Make("Mark", Grid->CenterX(2));
	mark->flags |= MF_SHOOTABLE;
	mark->health = 100;

	// East: the mark, 7 off its health.
	Call(gunner, "Shoot", {VMValue(0.), VMValue(7)});
	EXPECT_EQ(mark->health, 93);
	EXPECT_EQ(Field<int>(gunner, "lastdealt"), 7);

	// West: the level's west wall at -300, the puff 4 units short of it;
	// nothing hurt.
	Call(gunner, "Shoot", {VMValue(180.), VMValue(7)});
	EXPECT_EQ(mark->health, 93);
	EXPECT_EQ(Field<int>(gunner, "lastdealt"), 0);
	AActor *puff = Field<AActor *>(gunner, "lastpuff");
	ASSERT_NE(puff, nullptr);
	EXPECT_NEAR(puff->pos.X, -300 + 4, 1e-6);
	EXPECT_NEAR(puff->pos.Y, Grid->CenterY(0), 1e-6);

	// A bullet attack along the facing, without random damage.
	gunner->angle = DAngle(0.);
	Call(gunner, "Burst", {VMValue(5)});
	EXPECT_EQ(mark->health, 88);
	// A wall between them stops it.
	Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0))->flags |= ML_BLOCKEVERYTHING;
	Call(gunner, "Burst", {VMValue(5)});
	EXPECT_EQ(mark->health, 88);
}

} // namespace
