// Sector actions written in YScript on the engine archive's sector action
// class: the chain asks each action's TriggerAction, and the engine's own
// base class takes nothing.

#include <string>

#include "core/i_error.h"
#include "maploader/r_defs.h"
#include "playsim/actor_virtual.h"
#include "playsim/tick_testing.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/vmvirtual.h"
#include "scripting/vm/thingdef_compile.h"
#include "support/archive_builder.h"
#include "support/native_records.h"
#include "support/program_runner.h"
#include "support/script_archive.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"
#include "support/ycc_compile_harness.h"

namespace
{

// A bell that counts what rang it and takes only uses.
constexpr const char *ScriptedActionsScript = "version \"2.4\"\n"
                                              "class TestDoorbell : SectorAction\n"
                                              "{\n"
                                              "\tint rung;\n"
                                              "\tint lastkind;\n"
                                              "\tActor lastby;\n"
                                              "\toverride bool TriggerAction(Actor triggerer, int activationType)\n"
                                              "\t{\n"
                                              "\t\trung++;\n"
                                              "\t\tlastkind = activationType;\n"
                                              "\t\tlastby = triggerer;\n"
                                              "\t\treturn activationType == 16;\n"
                                              "\t}\n"
                                              "}\n";

class ScriptedSectorActionsTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		ScriptedClasses.Compile(Dir, "bells.wad", ScriptedActionsScript, Error, Printed);
		LoadLevel();
	}
	void TearDown() override
	{
		for (sector_t &sec : level.sectors)
			sec.SecActTarget = nullptr;
		TickTest::TearDown();
	}

	template<class T> static T &Field(DObject *obj, const char *name)
	{
		auto *field = dyn_cast<PField>(obj->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(field, nullptr) << name;
		return *reinterpret_cast<T *>(reinterpret_cast<char *>(obj) + field->FieldOffset);
	}

	// A new action of the class, unlinked, after the others of the chain.
	AActor *AddAction(sector_t *sec, const char *classname)
	{
		PClass *cls = PClass::FindClass(FName(classname));
		EXPECT_NE(cls, nullptr) << classname;
		auto *action = static_cast<AActor *>(cls->CreateNew());
		Made.push_back(action);
		AActor *last = sec->SecActTarget;
		if (last == nullptr)
			sec->SecActTarget = action;
		else
		{
			while (last->tracer != nullptr)
				last = last->tracer;
			last->tracer = action;
		}
		return action;
	}

	// Every test compiles the archive anew into a restarted class system.
	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

} // namespace

TEST_F(ScriptedSectorActionsTest, TheEngineArchiveDeclaresTheActionClass)
{
	ASSERT_EQ(Error, "") << Printed;
	PClass *base = PClass::FindClass("SectorAction");
	ASSERT_NE(base, nullptr);
	EXPECT_TRUE(base->InheritsFrom(RUNTIME_CLASS(AActor)));
	EXPECT_GE(GetVirtualIndex(base, "TriggerAction"), 0);

	// Its own answer is no, whatever the kind.
	sector_t *sec = Grid->Cell(0, 0);
	AddAction(sec, "SectorAction");
	AActor *user = Spawn(Class("Ringer"), Grid->CenterX(0), Grid->CenterY(0));
	for (int kind : {1, 2, 4, 16, 1024})
		EXPECT_FALSE(sec->TriggerSectorActions(user, kind)) << kind;
}

TEST_F(ScriptedSectorActionsTest, AScriptedActionTakesWhatItsOverrideSays)
{
	ASSERT_EQ(Error, "") << Printed;
	sector_t *sec = Grid->Cell(1, 0);
	AActor *base = AddAction(sec, "SectorAction");
	AActor *bell = AddAction(sec, "TestDoorbell");
	bell->flags4 |= MF4_STANDSTILL;
	AActor *user = Spawn(Class("Ringer"), Grid->CenterX(1), Grid->CenterY(0));

	// Walking in from the next room onto the floor rings it with entering
	// and hitting the floor (1 + 4), which it declines.
	ASSERT_EQ(user->pos.Z, 0);
	user->CheckSectorTransition(Grid->Cell(0, 0));
	EXPECT_EQ(Field<int>(bell, "rung"), 1);
	EXPECT_EQ(Field<int>(bell, "lastkind"), 1 + 4);
	EXPECT_EQ(Field<DObject *>(bell, "lastby"), user);

	// A use it takes: the chain answers yes, and the bell, standing still,
	// goes; the base action stays.
	EXPECT_TRUE(sec->TriggerSectorActions(user, 16));
	EXPECT_EQ(Field<int>(bell, "rung"), 2);
	EXPECT_TRUE(bell->ObjFlags & ObjDestroyed);
	EXPECT_FALSE(base->ObjFlags & ObjDestroyed);
	EXPECT_FALSE(sec->TriggerSectorActions(user, 16));
	EXPECT_EQ(base->tracer.ForceGet(), nullptr);
}
