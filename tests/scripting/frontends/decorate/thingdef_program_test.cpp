// The program reads a mod's DECORATE at start-up through the compile
// driver, and a counted error ends the start-up after every lump is read.

#include <gtest/gtest.h>

#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/program_runner.h"

namespace
{

TEST(DecorateProgramTest, CountedErrorsOfAModsDecorateEndTheStartUp)
{
	ProgramSandbox sandbox;
	const std::string base = sandbox.WorkDir() + "/yelk2.wad";
	WriteBytes(base, BaseGameWad(BaseGameKind::MapNumbered));
	const std::string mod = sandbox.WorkDir() + "/mod.wad";
	WriteBytes(mod, WadBuilder()
	                    .Lump("DECORATE", TextBytes("actor ProgramDecoThing\n{\n  +NOSUCHFLAG\n  -ALSONOFLAG\n}\n"))
	                    .Build());
	const ProgramResult result = sandbox.Run({"-iwad", base, "-file", mod, "-norun"});
	EXPECT_EQ(result.exitcode, 255);
	EXPECT_NE(result.out.find("\"NOSUCHFLAG\" is an unknown flag"), std::string::npos) << result.out;
	EXPECT_NE(result.out.find("\"ALSONOFLAG\" is an unknown flag"), std::string::npos) << result.out;
	EXPECT_NE(result.err.find("2 errors while parsing DECORATE scripts"), std::string::npos) << result.err;
}

} // namespace
