// A boss death in the real program on the test game: a mod gives the first
// room the boss level flag, a boss is summoned at the console and every
// monster is killed; the boss's death ends the level, and the next map
// starts and plays with the status bar ticking over the new pawn.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "support/archive_builder.h"
#include "support/program_runner.h"

namespace
{

bool BossDeathProgramHas(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

// Waits until the program has printed the text, or ended, or a minute has
// passed.
bool BossDeathProgramWaitFor(RunningProgram &program, const std::string &text)
{
	for (int attempt = 0; attempt < 600; attempt++)
	{
		if (BossDeathProgramHas(program.OutputSoFar(), text))
			return true;
		if (!program.Running())
			return BossDeathProgramHas(program.OutputSoFar(), text);
		usleep(100 * 1000);
	}
	return false;
}

constexpr const char *BossDeathProgramScript = R"(version "2.4"
class BaronOfHell : Actor
{
	default
	{
		+ISMONSTER
		+SHOOTABLE
		+SOLID
		Health 40;
		Radius 20;
		Height 56;
	}
	states
	{
	Spawn:
		TNT1 A -1;
	Death:
		TNT1 A 5 A_BossDeath;
		TNT1 A -1;
		Stop;
	}
}
)";

TEST(BossDeathProgram, TheLastBossEndsTheLevelAndTheNextMapPlays)
{
	ProgramSandbox sandbox;
	const std::string mod = sandbox.WorkDir() + "/boss.wad";
	{
		const Bytes wad =
		    WadBuilder()
		        .Lump("YSCRIPT", TextBytes(BossDeathProgramScript))
		        .Lump("MAPINFO", TextBytes("map MAP01 \"First Room\"\n{\n\tnext = \"MAP02\"\n\tbaronspecial\n\tnointermission\n}\n"))
		        .Build();
		FILE *file = fopen(mod.c_str(), "wb");
		ASSERT_NE(file, nullptr);
		fwrite(wad.data(), 1, wad.size(), file);
		fclose(file);
	}
	// The level-end screen waits for a button, which a program without a
	// window cannot press: the first map goes on without it.
	std::unique_ptr<RunningProgram> program = sandbox.Start(
	    {"-file", mod, "-warp", "1", "+summon", "BaronOfHell", "+kill", "monsters"},
	    {
	        {"SDL_VIDEODRIVER", "dummy"},
	        {"ASAN_OPTIONS", "detect_leaks=0"},
	    });
	EXPECT_TRUE(BossDeathProgramWaitFor(*program, "\nmap02 - Twelve Sectors\n")) << program->OutputSoFar();
	// The new map runs on with its status bar.
	sleep(2);
	EXPECT_TRUE(program->Running()) << program->OutputSoFar();

	ProgramResult result = program->Stop(SIGTERM);
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_TRUE(BossDeathProgramHas(result.out, "1 Monster Killed")) << result.out;
	EXPECT_FALSE(BossDeathProgramHas(result.err, "runtime error")) << result.err;
	EXPECT_FALSE(BossDeathProgramHas(result.err, "AddressSanitizer")) << result.err;
}

} // namespace
