// The teleport and secret natives of Actor, called from a script compiled
// with the engine archive.

#include <string>
#include <vector>

#include "gameflow/g_level.h"
#include "mapspecials/teleport_testing.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vm.h"
#include "support/native_records.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"

namespace
{

// The three methods each wrap one native of Actor. Jump teleports with facing 90 and the caller's
// flag word, and the test expects its Z argument to land the actor on the floor at Z 0. Fog spawns
// one destination fog with the caller as its target. Found gives one secret.
constexpr const char *TeleportScript = "version \"2.4\"\n"
                                       "class TeleScriptUser : Actor\n"
                                       "{\n"
                                       "\tbool Jump(double x, double y, int flags)\n"
                                       "\t{\n"
                                       "\t\treturn Teleport((x, y, -2147483648.), 90, flags);\n"
                                       "\t}\n"
                                       "\tvoid Fog(double x, double y)\n"
                                       "\t{\n"
                                       "\t\tSpawnTeleportFog((x, y, 5), false, true);\n"
                                       "\t}\n"
                                       "\tvoid Found()\n"
                                       "\t{\n"
                                       "\t\tGiveSecret(false, false);\n"
                                       "\t}\n"
                                       "}\n";

class TeleportScriptTest : public TeleportTest
{
protected:
	void SetUp() override
	{
		// The base set-up runs first so that the level and the fixture exist before the script is
		// compiled. A failed compile shows in Error and Printed, which the test checks together
		// with User before it uses either.
		TeleportTest::SetUp();
		FreshClasses.Compile(Dir, "teleports.wad", TeleportScript, Error, Printed);
		User = PClass::FindClass("TeleScriptUser");
	}

	// Runs the script function on self with the arguments; its int result,
	// or -1 for none.
	int Run(AActor *self, const char *name, std::vector<VMValue> args)
	{
		// The function is looked up by name on User at each call. A missing one fails the
		// expectation and returns -1 without calling anything.
		VMFunction *func = FindVMFunction(User, name);
		EXPECT_NE(func, nullptr) << name;
		if (func == nullptr)
			return -1;
		// The actor goes in front of the other arguments as the method's self.
		args.insert(args.begin(), VMValue(static_cast<DObject *>(self)));
		int result = -1;
		VMReturn ret;
		// Only Jump returns a value, so only Jump asks the call for one result; for Fog and Found
		// the result stays at -1.
		ret.IntAt(&result);
		GlobalVMStack.Call(func, args.data(), int(args.size()), &ret, name == std::string("Jump") ? 1 : 0);
		return result;
	}

	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
	PClass *User = nullptr;
};

TEST_F(TeleportScriptTest, AScriptTeleportsAndLeavesFog)
{
	ASSERT_EQ(Error, "") << Printed;
	ASSERT_NE(User, nullptr);
	AActor *self = Spawn(static_cast<PClassActor *>(User), Grid->CenterX(0), Grid->CenterY(0));
	// The fog classes are set on the actor so that the fogs it leaves can be counted by class with
	// All.
	self->TeleFogSourceType = SourceFog;
	self->TeleFogDestType = DestFog;

	// Flag word 3 moves the actor to cell (2, 1) on the floor, facing the script's 90, and leaves
	// one fog of each class.
	EXPECT_EQ(Run(self, "Jump", {VMValue(Grid->CenterX(2)), VMValue(Grid->CenterY(1)), VMValue(3)}), 1);
	EXPECT_EQ(self->pos, DVector3(Grid->CenterX(2), Grid->CenterY(1), 0));
	EXPECT_EQ(self->angle, DAngle(90.));
	EXPECT_EQ(All(SourceFog).size(), 1u);
	EXPECT_EQ(All(DestFog).size(), 1u);

	// A blocked destination answers false.
	AActor *blocker = Spawn(Class("TeleScriptBlocker"), Grid->CenterX(1), Grid->CenterY(0));
	// The solid, shootable blocker stands in cell (1, 0), so a jump there answers 0 and the actor
	// stays where the last jump put it.
	blocker->flags |= MF_SOLID | MF_SHOOTABLE;
	EXPECT_EQ(Run(self, "Jump", {VMValue(Grid->CenterX(1)), VMValue(Grid->CenterY(0)), VMValue(0)}), 0);
	EXPECT_EQ(self->pos, DVector3(Grid->CenterX(2), Grid->CenterY(1), 0));

	Run(self, "Fog", {VMValue(1.), VMValue(2.)});
	ASSERT_EQ(All(DestFog).size(), 2u);
	// The new fog is the last of the two destination fogs; it sits at exactly (1, 2, 5) and
	// targets the caller.
	EXPECT_EQ(All(DestFog).back()->pos, DVector3(1, 2, 5));
	EXPECT_EQ(All(DestFog).back()->target, self);

	// The secret count is zeroed first so the one secret shows as 1, and zeroed again afterwards
	// so the global level does not carry it into other tests.
	level.found_secrets = 0;
	Run(self, "Found", {});
	EXPECT_EQ(level.found_secrets, 1);
	level.found_secrets = 0;
}

} // namespace
