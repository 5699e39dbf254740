// Dialogue lumps in the real program: a mod's text dialogue for the test
// game's first map is read when the map loads, its problems reported on
// the console, and the game plays on.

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

bool DialogueProgramHas(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

// Waits until the program has printed the text, or ended, or a minute has
// passed.
bool DialogueProgramWaitFor(RunningProgram &program, const std::string &text)
{
	for (int attempt = 0; attempt < 600; attempt++)
	{
		if (DialogueProgramHas(program.OutputSoFar(), text))
			return true;
		if (!program.Running())
			return DialogueProgramHas(program.OutputSoFar(), text);
		usleep(100 * 1000);
	}
	return false;
}

TEST(DialogueProgram, AModsDialogueForTheFirstMapIsReadWhenItLoads)
{
	ProgramSandbox sandbox;
	// A speaker class no game defines, a lump that includes itself and a
	// block nested far deeper than any dialogue needs.
	std::string text = "namespace = \"Quorvane\";\n"
	                   "include = \"DIALOG01\";\n"
	                   "conversation { actor = \"NoSuchTalker\"; id = 7; page { dialog = \"Hello.\"; } }\n"
	                   "extra ";
	text += std::string(5000, '{') + std::string(5000, '}') + "\n";
	const Bytes wad = WadBuilder().Lump("DIALOG01", TextBytes(text)).Build();
	const std::string path = sandbox.WorkDir() + "/talk.wad";
	FILE *file = fopen(path.c_str(), "wb");
	ASSERT_NE(file, nullptr);
	fwrite(wad.data(), 1, wad.size(), file);
	fclose(file);

	std::unique_ptr<RunningProgram> program = sandbox.Start({"-file", path, "-warp", "1"},
	    {
	        {"SDL_VIDEODRIVER", "dummy"},
	        {"ASAN_OPTIONS", "detect_leaks=0"},
	    });
	EXPECT_TRUE(DialogueProgramWaitFor(*program, "\nmap01 - First Room\n")) << program->OutputSoFar();
	sleep(1);
	EXPECT_TRUE(program->Running()) << program->OutputSoFar();

	ProgramResult result = program->Stop(SIGTERM);
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_FALSE(DialogueProgramHas(result.err, "runtime error")) << result.err;
	EXPECT_TRUE(DialogueProgramHas(result.out, "Unknown actor class 'NoSuchTalker'")) << result.out;
	EXPECT_TRUE(DialogueProgramHas(result.out, "Recursive include of DIALOG01 ignored")) << result.out;
	EXPECT_TRUE(DialogueProgramHas(result.out, "\"DIALOG01\"")) << result.out;
}

} // namespace
