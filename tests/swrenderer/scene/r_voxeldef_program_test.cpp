// A mod's VOXELDEF in the real program on the test game: the messages after
// which reading goes on are printed as warnings with the lump's line, and
// start-up goes on.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/archive_builder.h"
#include "support/program_runner.h"

namespace
{

TEST(VoxelDefProgram, MessagesThatLetReadingGoOnAreWarnings)
{
	ProgramSandbox sandbox;
	const std::string mod = sandbox.WorkDir() + "/voxels.wad";
	const Bytes wad = WadBuilder()
	                      .Lump("VOXELDEF", TextBytes("// voxels\nVXA = \"NOSUCHVOX\"\n= \"NOSUCHVOX\"\n"))
	                      .Build();
	FILE *file = fopen(mod.c_str(), "wb");
	ASSERT_NE(file, nullptr);
	fwrite(wad.data(), 1, wad.size(), file);
	fclose(file);
	ProgramResult result = sandbox.Run({"-file", mod, "-norun"}, {{"SDL_VIDEODRIVER", "dummy"}});
	const std::string all = result.out + result.err;
	for (const char *text : {"Script warning, \"voxels.wad:VOXELDEF\" line 2:\nSprite name \"VXA\" is wrong size.\n",
	         "Script warning, \"voxels.wad:VOXELDEF\" line 2:\nNo sprites specified for voxel.\n",
	         "Script warning, \"voxels.wad:VOXELDEF\" line 2:\nVoxel \"NOSUCHVOX\" not found.\n",
	         "Script warning, \"voxels.wad:VOXELDEF\" line 3:\nNo sprites specified for voxel.\n"})
		EXPECT_NE(all.find(text), std::string::npos) << text << "\n" << all;
	EXPECT_EQ(all.find("Script error"), std::string::npos) << all;
	EXPECT_NE(all.find("D_CheckNetGame: Checking network game status."), std::string::npos) << all;
	EXPECT_EQ(result.termsignal, 0) << all;
}

} // namespace
