// Saving and loading in the real program on the test game, as a person
// does it: "save" typed at the console writes a file; walking on and then
// pressing a key bound to "load" puts the player back where the save was
// made; a new run of the program started with "-loadgame" resumes there
// too; a damaged file is refused by name and the game goes on.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "support/basegame_builder.h"
#include "support/playable_window.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace
{

// Holds a key for the seconds, then waits for the player to come to rest.
std::vector<std::string> SaveTestHold(const char *key, double seconds)
{
	return {std::string("keydown ") + key, "sleep " + std::to_string(seconds), std::string("keyup ") + key,
	    "sleep 1.5"};
}

void ExpectSamePlace(const FPlayablePosition &got, const FPlayablePosition &want, const char *what)
{
	EXPECT_EQ(got.X, want.X) << what;
	EXPECT_EQ(got.Y, want.Y) << what;
	EXPECT_EQ(got.Z, want.Z) << what;
	EXPECT_EQ(got.Angle, want.Angle) << what;
}

void QuitCleanly(FPlayableWindow &window)
{
	std::string error;
	ASSERT_TRUE(window.ConsoleCommand("quit", error)) << error;
	ProgramResult result;
	EXPECT_TRUE(window.WaitForEnd(20, result)) << "the program did not end:\n" << result.out;
	EXPECT_EQ(result.exitcode, 0) << result.out << result.err;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	EXPECT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err;
}

// A savegame of the test game's first map, as new as a level start, whose
// first player has the class of that name.
std::string WritePlayerClassSave(const TempDir &dir, const std::string &cls)
{
	const std::string file = dir.Path() + "/" + cls + ".qvs";
	const std::string info = "{\"Engine\": \"THYRREL\", \"Save Version\": 4550, \"Current Map\": \"MAP01\"}";
	const std::string globals = "{\"visited\": [], \"playerclasses\": {\"0\": \"" + cls + "\"}}";
	WriteBytes(file, ZipBuilder().Deflated("info.json", TextBytes(info)).Deflated("globals.json", TextBytes(globals)).Build());
	return file;
}

} // namespace

TEST(SaveGameProgram, ASaveTypedAtTheConsoleLoadsInTheSameRunAndInTheNext)
{
	TempDir saves;
	const std::string file = saves.Path() + "/room.qvs";
	FPlayablePosition saved;
	{
		FPlayableWindow window(
		    {"-warp", "1", "+bind l \"load " + file + "\""}, PlayableArtefactFolder("savegame_first_run"));
		ASSERT_EQ(window.StartError(), "");
		std::string error;
		// Away from the start, so that neither a restart nor a new game
		// could pass for the load.
		ASSERT_TRUE(window.Keys(SaveTestHold("s", 1.0), error)) << error;
		ASSERT_TRUE(window.Keys(SaveTestHold("Left", 0.3), error)) << error;
		ASSERT_TRUE(window.Position(saved, error)) << error;

		ASSERT_TRUE(window.ConsoleCommand("save " + file, error)) << error;
		ASSERT_TRUE(window.WaitForCount("(" + file + ")", 1, 20)) << window.Output();
		// The engine's own text, not its string id.
		EXPECT_EQ(PlayableCount(window.Output(), "Game saved (" + file + ")\n"), 1u) << window.Output();
		struct stat info;
		ASSERT_EQ(stat(file.c_str(), &info), 0) << "no file at " << file;
		EXPECT_GT(info.st_size, 0);

		ASSERT_TRUE(window.Keys(SaveTestHold("w", 0.6), error)) << error;
		FPlayablePosition walked;
		ASSERT_TRUE(window.Position(walked, error)) << error;
		ASSERT_NE(walked.Y, saved.Y) << "the walk must leave the saved place";

		// A key bound to "load", as a player binds one, so that no console
		// is left open across the change of level.
		ASSERT_TRUE(window.Keys({"key l"}, error)) << error;
		ASSERT_TRUE(window.WaitForCount("map01 - First Room", 2, 20)) << window.Output();
		ASSERT_TRUE(window.Keys({"sleep 1"}, error)) << error;
		FPlayablePosition loaded;
		ASSERT_TRUE(window.Position(loaded, error)) << error;
		ExpectSamePlace(loaded, saved, "after \"load\" in the same run");
		QuitCleanly(window);
	}
	{
		FPlayableWindow window({"-loadgame", file}, PlayableArtefactFolder("savegame_second_run"));
		ASSERT_EQ(window.StartError(), "");
		std::string error;
		FPlayablePosition resumed;
		ASSERT_TRUE(window.Position(resumed, error)) << error;
		ExpectSamePlace(resumed, saved, "after \"-loadgame\" in a new run");
		QuitCleanly(window);
	}
}

TEST(SaveGameProgram, ADamagedSaveIsRefusedByNameAndTheGameGoesOn)
{
	TempDir saves;
	const std::string file = saves.Path() + "/broken.qvs";
	// A file that starts like an archive and ends at once.
	WriteBytes(file, Bytes{'P', 'K', 3, 4, 20, 0});
	FPlayableWindow window(
	    {"-warp", "1", "+bind l \"load " + file + "\""}, PlayableArtefactFolder("savegame_damaged"));
	ASSERT_EQ(window.StartError(), "");
	std::string error;
	FPlayablePosition before;
	ASSERT_TRUE(window.Position(before, error)) << error;
	ASSERT_TRUE(window.Keys({"key l"}, error)) << error;
	ASSERT_TRUE(window.WaitForCount("Could not read savegame '" + file + "'", 1, 20)) << window.Output();
	FPlayablePosition after;
	ASSERT_TRUE(window.Position(after, error)) << error;
	ExpectSamePlace(after, before, "after a refused load");
	QuitCleanly(window);
}

// The object class, an item and a name no class has cannot be a player's
// class: each load is refused by name and the player stays where he was.
// A save of the game's own pawn class loads in the test above.
TEST(SaveGameProgram, ASaveWhosePlayerClassIsNoPawnIsRefused)
{
	TempDir saves;
	FPlayableWindow window({"-warp", "1"}, PlayableArtefactFolder("savegame_player_class"));
	ASSERT_EQ(window.StartError(), "");
	std::string error;
	FPlayablePosition before;
	ASSERT_TRUE(window.Position(before, error)) << error;
	const std::string refusal = "which is no player class\n";
	for (const char *cls : {"Object", "Inventory", "NoSuchPawn"})
	{
		const std::string file = WritePlayerClassSave(saves, cls);
		ASSERT_TRUE(window.ConsoleCommand("load " + file, error)) << error;
		EXPECT_TRUE(window.WaitForCount(
		    "Savegame names '" + std::string(cls) + "' as the class of player 1, " + refusal, 1, 20))
		    << window.Output();
		FPlayablePosition after;
		ASSERT_TRUE(window.Position(after, error)) << error;
		ExpectSamePlace(after, before, cls);
	}
	EXPECT_EQ(PlayableCount(window.Output(), "map01 - First Room"), 1u) << window.Output();
	QuitCleanly(window);
}

// At start-up the same refusal leaves the program running, not ended by a
// pawn that is no actor.
TEST(SaveGameProgram, AStartUpLoadOfAnObjectAsPlayerClassIsRefused)
{
	TempDir saves;
	const std::string object = WritePlayerClassSave(saves, "Object");
	ProgramSandbox sandbox;
	std::unique_ptr<RunningProgram> program = sandbox.Start({"-iwad", ProgramSandbox::TestGamePath(), "-loadgame", object},
	    {{"SDL_VIDEODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}});
	const std::string refused = "Savegame names 'Object' as the class of player 1, which is no player class\n";
	for (int i = 0; i < 600 && program->Running() && program->OutputSoFar().find(refused) == std::string::npos; i++)
		usleep(100 * 1000);
	EXPECT_NE(program->OutputSoFar().find(refused), std::string::npos) << program->OutputSoFar();
	sleep(1);
	EXPECT_TRUE(program->Running()) << program->OutputSoFar();
	ProgramResult result = program->Stop(SIGTERM);
	EXPECT_EQ(result.termsignal, 0) << result.err;
	EXPECT_EQ(result.exitcode, 0) << result.err;
	EXPECT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err;
}
