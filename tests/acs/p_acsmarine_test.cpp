// The scripted marine's weapon and sprite go through its class's own script
// functions, compiled here on the engine archive.

#include <gtest/gtest.h>

#include <string>

#include "acs/p_acs.h"
#include "actors/info.h"
#include "objects/types.h"
#include "playsim/actor.h"
#include "support/native_records.h"
#include "support/scripted_classes.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"

namespace
{

// The class stores each argument in its own field, so a test can read back what SetWeapon and
// SetSprite received through the actor's script variables.
constexpr const char *MarineScript = "version \"2.4\"\n"
                                     "class ScriptedMarine : Actor\n"
                                     "{\n"
                                     "\tint weaponSet;\n"
                                     "\tclass<Actor> spriteFrom;\n"
                                     "\tvoid SetWeapon(int weapon) { weaponSet = weapon; }\n"
                                     "\tvoid SetSprite(class<Actor> source) { spriteFrom = source; }\n"
                                     "}\n";

class ScriptedMarineTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Compiles the script as marine.wad under Dir; Printed carries the compiler's output,
		// shown only when Error is not empty.
		ScriptedClasses.Compile(Dir, "marine.wad", MarineScript, Error, Printed);
		ASSERT_EQ(Error, "") << Printed;
	}

	// The class system is up before the scope restarts it.
	struct FClassesUp
	{
		// Members are constructed in declaration order, so this runs before ScriptedClasses is
		// built; moving ClassesUp below that member would reverse the order.
		FClassesUp() { EnsureActorClasses(); }
	} ClassesUp;
	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(ScriptedMarineTest, WeaponAndSpriteReachTheClasssFunctions)
{
	PClassActor *marineClass = PClass::FindActor("ScriptedMarine");
	ASSERT_NE(marineClass, nullptr);
	auto *marine = static_cast<AActor *>(marineClass->CreateNew());
	SetMarineWeapon(marine, 7);
	// ScriptVar yields the field's address, so the same pointer already shows the second
	// SetMarineWeapon call without another lookup.
	auto *weapon = static_cast<int *>(marine->ScriptVar(FName("weaponSet"), nullptr));
	ASSERT_NE(weapon, nullptr);
	EXPECT_EQ(*weapon, 7);
	SetMarineWeapon(marine, 2);
	EXPECT_EQ(*weapon, 2);

	SetMarineSprite(marine, marineClass);
	auto *sprite = static_cast<PClass **>(marine->ScriptVar(FName("spriteFrom"), nullptr));
	ASSERT_NE(sprite, nullptr);
	EXPECT_EQ(*sprite, marineClass);
	marine->Destroy();
}

} // namespace
