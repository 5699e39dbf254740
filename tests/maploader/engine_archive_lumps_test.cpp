// The TERRAIN and compatibility lumps of the engine's own archive, which
// every start reads.

#include <gtest/gtest.h>

#include "maploader/compatibility.h"
#include "maploader/p_terrain.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/program_runner.h"

namespace
{

class EngineArchiveLumpsTest : public ::testing::Test
{
protected:
	// Only the engine's own archive is loaded, so the lumps read are its own.
	void SetUp() override
	{
		TArray<FString> files;
		files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
		Wads.InitMultipleFiles(files);
	}

	// The tables the reads fill are globals, so they are emptied before the next test.
	void TearDown() override
	{
		Splashes.Clear();
		Terrains.Clear();
		BCompatMap.Clear();
		CompatParams.Clear();
		Wads.DeleteAll();
	}
};

TEST_F(EngineArchiveLumpsTest, TheTerrainsReadCleanly)
{
	PrintCapture capture;
	P_InitTerrainTypes();
	// Empty output means the reading printed no warnings.
	EXPECT_EQ(capture.Text(), "");
	EXPECT_EQ(P_FindTerrain("Solid"), 0);
	for (const char *liquid : {"Water", "Sludge", "Lava"})
	{
		int terrain = P_FindTerrain(liquid);
		ASSERT_GT(terrain, 0) << liquid;
		EXPECT_TRUE(Terrains[terrain].IsLiquid) << liquid;
	}
	// Water uses splash 0, and lava's damage type is Fire.
	EXPECT_EQ(Terrains[P_FindTerrain("Water")].Splash, 0);
	EXPECT_EQ(Terrains[P_FindTerrain("Lava")].DamageMOD, FName("Fire"));
}

TEST_F(EngineArchiveLumpsTest, TheCompatibilityTableReadsAndNamesNoMap)
{
	ParseCompatibility();
	// The archive's table holds no digests, so the map and the command stream stay empty.
	EXPECT_EQ(BCompatMap.CountUsed(), 0u);
	EXPECT_EQ(CompatParams.Size(), 0u);
}

} // namespace
