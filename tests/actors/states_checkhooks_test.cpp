// The compile driver's class checks run on the labels and states that the
// state-definition builder makes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/i_error.h"
#include "scripting/vm/thingdef_compile.h"
#include "support/state_table_driver.h"

namespace
{

TEST(StateCheckHooksTest, LabelsAndLinksOfABuiltClassAreChecked)
{
	FActorClassesScope classes;
	PClassActor *cls = NewActorClass(RootActorClass(), "Checked");
	DefineStates(cls, {
	                      {.Label = "Spawn", .Frames = "TNT1 A 1", .Loop = true, .UseFlags = SUF_ACTOR},
	                      {.Label = "See", .Frames = "TNT1 B 1", .Stop = true, .UseFlags = SUF_WEAPON},
	                      // Reached through its parent label Death.
	                      {.Label = "Death.Fire", .Frames = "TNT1 C 1", .Goto = "Spawn",
	                          .UseFlags = SUF_WEAPON | SUF_OVERLAY},
	                  });

	// If start-up throws nothing, this text stays and the count check fails, printing the captured
	// output.
	std::string error = "no error";
	testing::internal::CaptureStdout();
	try
	{
		RunActorStartUp(LoadActors);
	}
	catch (const CRecoverableError &err)
	{
		error = err.GetMessage();
	}
	// The capture is read after the try block, so it ends whether or not start-up threw.
	const std::string printed = testing::internal::GetCapturedStdout();

	const std::string name = cls->TypeIdent.GetChars();
	EXPECT_EQ(error, "3 errors during actor postprocessing") << printed;
	for (const std::string &message : {
	         name + " references state " + name + ".1 as See state, but this state is not flagged for use as actor "
	                                               "sprites.\n",
	         name + " references state " + name + ".2 as Death state, but this state is not flagged for use as actor "
	                                               "sprites.\n",
	         "State " + name + ".2 links to a state with incompatible restrictions.\n",
	     })
		EXPECT_THAT(printed, testing::HasSubstr(message));
	// State 0 is flagged for actors, so no message may name it.
	EXPECT_EQ(printed.find(name + ".0"), std::string::npos) << printed;
}

} // namespace
