// Voxel models in the real program: a mod's voxel lump whose sizes would
// overflow the size of its offsets is refused at start-up with the loader's
// message, whether VOXELDEF names it or its name is that of a sprite of the
// test game.

#include <gtest/gtest.h>

#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/kvx_builder.h"
#include "support/program_runner.h"

namespace
{

// A level of a 1 x 1 x 1 model whose sizes then claim 2^31 - 1 each way.
Bytes HugeSizedVoxel()
{
	KvxGrid grid(1, 1, 1);
	grid.At(0, 0, 0) = 5;
	KvxLevel level = KvxLevelFromGrid(grid);
	level.SizeX = level.SizeY = 0x7FFFFFFF;
	return KvxFile({level});
}

TEST(VoxelProgram, AVoxelWhoseSizesOverflowIsRefusedAtStartUp)
{
	struct Case
	{
		const char *lump;     // the voxel lump's name
		const char *voxeldef; // the mod's VOXELDEF, or none
		const char *message;
	};
	const Case cases[] = {
		{"BOOM", "WAYF = \"BOOM\"\n", "\"BOOM\" is not a valid voxel file.\n"},
		// The test game's player sprite.
		{"WAYF", nullptr, "WAYF is not a valid voxel file\n"},
	};
	for (const Case &c : cases)
	{
		ProgramSandbox sandbox;
		WadBuilder wad;
		if (c.voxeldef != nullptr)
			wad.Lump("VOXELDEF", TextBytes(c.voxeldef));
		wad.Marker("VX_START");
		wad.Lump(c.lump, HugeSizedVoxel());
		wad.Marker("VX_END");
		const std::string mod = sandbox.WorkDir() + "/mod.wad";
		WriteBytes(mod, wad.Build());

		const ProgramResult result = sandbox.Run({"-file", mod, "-norun"});
		EXPECT_EQ(result.termsignal, 0) << c.lump << result.err;
		EXPECT_EQ(result.exitcode, 255) << c.lump << "-norun ends after start-up\n" << result.out << result.err;
		EXPECT_NE(result.out.find(c.message), std::string::npos) << c.lump << result.out;
		EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
		EXPECT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err;
	}
}

} // namespace
