// Polyobjects in the real program: a mod's generated map with a polyobject
// loads and is drawn, and a broken one is reported while the level still
// loads.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "support/archive_builder.h"
#include "support/basegame_builder.h"
#include "support/map_generator.h"
#include "support/program_runner.h"

namespace
{

const std::map<std::string, std::string> PolyProgramEnv = {
    {"SDL_VIDEODRIVER", "dummy"},
    {"ASAN_OPTIONS", "detect_leaks=0"},
};

bool PolyProgramWaitFor(RunningProgram &program, const std::string &text)
{
	for (int attempt = 0; attempt < 600; attempt++)
	{
		if (program.OutputSoFar().find(text) != std::string::npos)
			return true;
		if (!program.Running())
			return program.OutputSoFar().find(text) != std::string::npos;
		usleep(100 * 1000);
	}
	return false;
}

// A mod of the generated map as MAP01, with the editor numbers of its
// polyobject things.
std::string WritePolyMod(const ProgramSandbox &sandbox, const MapDesc &map)
{
	const std::string path = sandbox.WorkDir() + "/polymod.wad";
	WadBuilder wad;
	wad.Lump("MAPINFO", TextBytes("yelkednums\n{\n\t9300 = \"$PolyAnchor\"\n\t9301 = \"$PolySpawn\"\n}\n"));
	map.AddTo(wad, "MAP01");
	WriteBytes(path, wad.Build());
	return path;
}

// Runs the map for a while, so that frames with the polyobject are drawn;
// the output.
std::string RunPolyMap(const MapDesc &map)
{
	ProgramSandbox sandbox;
	const std::string mod = WritePolyMod(sandbox, map);
	std::unique_ptr<RunningProgram> program = sandbox.Start({"-file", mod, "-warp", "1"}, PolyProgramEnv);
	EXPECT_TRUE(PolyProgramWaitFor(*program, "map01 - ")) << program->OutputSoFar();
	usleep(1500 * 1000);
	EXPECT_TRUE(program->Running()) << program->OutputSoFar();
	ProgramResult result = program->Stop(SIGTERM);
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	EXPECT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err;
	return result.out;
}

TEST(PolyobjectProgram, AGeneratedMapWithAPolyobjectLoadsAndIsDrawn)
{
	MapGeneratorOptions options;
	options.roomsAcross = options.roomsDown = 2;
	const std::string out = RunPolyMap(GenerateMap(options));
	for (const char *message : {"PO_Init:", "SpawnPolyobj:", "TranslateToStartSpot:"})
		EXPECT_EQ(out.find(message), std::string::npos) << message << " in " << out;
}

TEST(PolyobjectProgram, APolyobjectWithoutItsAnchorIsReportedAndTheLevelStillRuns)
{
	MapGeneratorOptions options;
	options.roomsAcross = options.roomsDown = 2;
	MapDesc map = GenerateMap(options);
	map.things.erase(std::remove_if(map.things.begin(), map.things.end(),
	                     [](const MapThing &t) { return t.type == GEN_POLY_ANCHOR; }),
	    map.things.end());
	const std::string out = RunPolyMap(map);
	EXPECT_NE(out.find("PO_Init: StartSpot located without an Anchor point: 1\n"), std::string::npos) << out;
}

} // namespace
