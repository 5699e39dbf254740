// Saving and loading through the menus of the real program on the test
// game, as a person does it: in the first map the player walks away from
// the start and is hurt; escape, the main menu's "Save Game", the new-save
// line, a typed title and enter write a savegame into the save folder of
// the program's home, with the picture of the view the format keeps; the
// player walks on and is hurt again; the main menu's "Load Game" and the
// save's line put him back where he was, with the health he had, on the
// status bar too. The walks and the waits for the view to settle are timed
// in tics by console aliases bound to keys, so each run saves the same
// place.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/playable_window.h"
#include "support/program_runner.h"
#include "support/save_picture.h"
#include "support/temp_dir.h"

namespace
{

// The keys the script binds, and what each alias prints when its tics are
// done.
constexpr const char *SaveLoadWalkKey = "k";
constexpr const char *SaveLoadBackKey = "b";
constexpr const char *SaveLoadHurtKey = "h";
constexpr const char *SaveLoadSettleKey = "j";
constexpr const char *SaveLoadWalked = "SaveLoadWalked";
constexpr const char *SaveLoadHurt = "SaveLoadHurt";
constexpr const char *SaveLoadSettled = "SaveLoadSettled";

// Eight tics forward into the room, or sixteen back, then seventy for the
// walk's speed to die away; a hurt of thirty points, then a second for the
// flash and the bar's number to settle; a wait of two seconds. Each ends by
// printing the player's health.
std::string SaveLoadScript()
{
	const std::string info = "; myinfo; echo ";
	return std::string("alias saveload_walk \"+forward; wait 8; -forward; wait 70") + info + SaveLoadWalked + "\"\n" +
	       "alias saveload_back \"+back; wait 16; -back; wait 70" + info + SaveLoadWalked + "\"\n" +
	       "alias saveload_hurt \"special DamageThing 30; wait 35" + info + SaveLoadHurt + "\"\n" +
	       "alias saveload_settle \"wait 70" + info + SaveLoadSettled + "\"\n" + "bind " + SaveLoadWalkKey +
	       " saveload_walk\n" + "bind " + SaveLoadBackKey + " saveload_back\n" + "bind " + SaveLoadHurtKey +
	       " saveload_hurt\n" + "bind " + SaveLoadSettleKey + " saveload_settle\n";
}

// Presses the key and waits for its alias's text to be printed once more.
::testing::AssertionResult SaveLoadPress(FPlayableWindow &window, const char *key, const char *done)
{
	const size_t before = PlayableCount(window.Output(), done);
	std::string error;
	if (!window.Keys({std::string("key ") + key}, error))
		return ::testing::AssertionFailure() << error;
	if (!window.WaitForCount(done, before + 1, 20))
		return ::testing::AssertionFailure() << "no " << done << " after the key " << key << ":\n" << window.Output();
	return ::testing::AssertionSuccess();
}

// The health the last "myinfo" printed, or -1.
int SaveLoadHealth(const std::string &output)
{
	const size_t at = output.rfind(", Health=");
	if (at == std::string::npos)
		return -1;
	return std::stoi(output.substr(at + 9));
}

// The rows of the screen that the status bar takes: 32 of 200.
std::vector<uint8_t> SaveLoadBarRows(const FPlayableShot &shot)
{
	const int top = shot.Height - 32 * shot.Height / 200;
	return std::vector<uint8_t>(shot.Pixels.begin() + ptrdiff_t(top) * shot.Width, shot.Pixels.end());
}

// The savegames anywhere under the folder.
std::vector<std::string> SaveLoadSaves(const std::string &folder)
{
	std::vector<std::string> found;
	std::error_code failed;
	for (auto it = std::filesystem::recursive_directory_iterator(folder, failed);
	     !failed && it != std::filesystem::recursive_directory_iterator(); it.increment(failed))
	{
		if (it->path().extension() == ".qvs")
			found.push_back(it->path().string());
	}
	return found;
}

// Leaves a picture of the window beside the screenshots, as a portable
// pixmap any viewer opens.
void SaveLoadWritePpm(const FXwdImage &image, const std::string &path)
{
	std::ofstream out(path, std::ios::binary);
	out << "P6\n" << image.Width << " " << image.Height << "\n255\n";
	for (uint32_t rgb : image.Pixels)
		out << char(rgb >> 16) << char(rgb >> 8) << char(rgb);
}

// Leaves what the program printed beside the screenshots, for a person to
// read when the test fails.
struct FSaveLoadLog
{
	const FPlayableWindow &Window;
	std::string Path;
	~FSaveLoadLog()
	{
		std::ofstream log(Path);
		log << Window.Output();
	}
};

void SaveLoadExpectSamePlace(const FPlayablePosition &got, const FPlayablePosition &want)
{
	EXPECT_EQ(got.X, want.X);
	EXPECT_EQ(got.Y, want.Y);
	EXPECT_EQ(got.Z, want.Z);
	EXPECT_EQ(got.Angle, want.Angle);
}

TEST(SaveLoadMenuProgram, ASaveMadeThroughTheMenusRestoresThePlaceAndTheHealth)
{
	TempDir dir;
	dir.Write("saveload.cfg", SaveLoadScript());
	const std::string shots = PlayableArtefactFolder("save_load_menu");
	FPlayableWindow window({"-warp", "1", "+exec", dir.File("saveload.cfg")}, shots);
	FSaveLoadLog log{window, shots + "/program.log"};
	ASSERT_EQ(window.StartError(), "");
	const std::string home = window.Sandbox().Home();
	ASSERT_TRUE(SaveLoadSaves(home).empty()) << "a fresh home holds no savegame";
	std::string error;

	// Away from the start and hurt, so that neither a restart of the map
	// nor a new game could pass for the load.
	FPlayablePosition start;
	ASSERT_TRUE(window.Position(start, error)) << error;
	ASSERT_TRUE(SaveLoadPress(window, SaveLoadWalkKey, SaveLoadWalked));
	const int fullHealth = SaveLoadHealth(window.Output());
	ASSERT_TRUE(SaveLoadPress(window, SaveLoadHurtKey, SaveLoadHurt));
	const int savedHealth = SaveLoadHealth(window.Output());
	ASSERT_GT(fullHealth, 0) << window.Output();
	ASSERT_LT(savedHealth, fullHealth) << window.Output();
	ASSERT_GT(savedHealth, 0) << window.Output();
	FPlayablePosition saved;
	ASSERT_TRUE(window.Position(saved, error)) << error;
	ASSERT_GT(std::abs(saved.X - start.X) + std::abs(saved.Y - start.Y), 16.0) << window.Output();
	FPlayableShot savedShot;
	ASSERT_TRUE(window.Screenshot(savedShot, "1_hurt_before_the_save", error)) << error;

	// Escape, the main menu's hotkey of "Save Game" and enter; in the save
	// menu the new-save line is selected: enter starts its title, the typed
	// keys spell it and enter saves.
	const std::string title = "menu save one";
	ASSERT_TRUE(window.Keys({"key Escape", "sleep 0.4", "key s", "sleep 0.3", "key Return", "sleep 0.5", "key Return",
	                            "sleep 0.3", "key m e n u space s a v e space o n e", "sleep 0.3", "key Return"},
	    error))
	    << error;
	ASSERT_TRUE(window.WaitForCount("Game saved (", 1, 20)) << window.Output();
	const std::string out = window.Output();
	std::smatch found;
	const std::string said = out.substr(out.find("Game saved ("));
	ASSERT_TRUE(std::regex_search(said, found, std::regex(R"(Game saved \(([^)\n]*\.qvs)\))"))) << said;
	const std::string file = found[1].str();
	// The one file in the home's save folder is the one the message names.
	const std::vector<std::string> saves = SaveLoadSaves(home);
	ASSERT_EQ(saves.size(), 1u) << out;
	EXPECT_TRUE(std::filesystem::equivalent(saves[0], file)) << saves[0] << " " << file;
	EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(home) / ".config" / "thyrrel") << file;

	// The picture comes first in the archive, stored; its text chunks follow
	// the image data and name the program, the typed title and the map.
	FSavePicture picture;
	ASSERT_TRUE(ReadSavePicture(file, picture, error)) << error;
	EXPECT_EQ(picture.FirstEntry, "savepic.png");
	EXPECT_EQ(picture.FirstMethod, 0);
	ASSERT_GE(picture.Chunks.size(), 6u);
	EXPECT_EQ(picture.Chunks.front(), "IHDR");
	const std::vector<std::string> tail(picture.Chunks.end() - 5, picture.Chunks.end());
	EXPECT_EQ(tail, (std::vector<std::string>{"IDAT", "tEXt", "tEXt", "tEXt", "IEND"}));
	ASSERT_EQ(picture.Texts.size(), 3u);
	EXPECT_EQ(picture.Texts[0].first, "Software");
	EXPECT_EQ(picture.Texts[0].second.rfind("Thyrrel ", 0), 0u) << picture.Texts[0].second;
	EXPECT_EQ(picture.Texts[1], (std::pair<std::string, std::string>{"Title", title}));
	EXPECT_EQ(picture.Texts[2], (std::pair<std::string, std::string>{"Current Map", "MAP01"}));
	// The view drawn at 216 x 162 in the game's palette, no placeholder of
	// one pixel or one colour: it is left beside the screenshots for a
	// person to look at.
	const std::string picturePath = shots + "/2_savepic.png";
	{
		std::ofstream copy(picturePath, std::ios::binary);
		copy << picture.Png;
	}
	FPlayableShot pic;
	ASSERT_TRUE(ReadPlayableShot(picturePath, pic, error)) << error;
	EXPECT_EQ(pic.Width, 216);
	EXPECT_EQ(pic.Height, 162);
	std::vector<bool> used(256);
	for (uint8_t index : pic.Pixels)
		used[index] = true;
	EXPECT_GE(std::count(used.begin(), used.end(), true), 3) << "a view of the room in " << picturePath;

	// On: back past the start and hurt again, on the bar too.
	ASSERT_TRUE(SaveLoadPress(window, SaveLoadBackKey, SaveLoadWalked));
	ASSERT_TRUE(SaveLoadPress(window, SaveLoadHurtKey, SaveLoadHurt));
	const int laterHealth = SaveLoadHealth(window.Output());
	ASSERT_LT(laterHealth, savedHealth) << window.Output();
	FPlayablePosition later;
	ASSERT_TRUE(window.Position(later, error)) << error;
	ASSERT_GT(std::abs(later.X - saved.X) + std::abs(later.Y - saved.Y), 16.0) << window.Output();
	FPlayableShot laterShot;
	ASSERT_TRUE(window.Screenshot(laterShot, "3_hurt_again_after_the_save", error)) << error;
	ASSERT_NE(SaveLoadBarRows(laterShot), SaveLoadBarRows(savedShot)) << "the bar shows the new health in "
	                                                                  << laterShot.Path;

	// Escape, the main menu's hotkey of "Load Game" and enter; the only save
	// is selected, and enter loads it.
	const size_t entered = PlayableCount(window.Output(), "map01 - First Room");
	// The menus keep the screenshot keys to themselves, so the load menu is
	// read from the window.
	ASSERT_TRUE(window.Keys({"key Escape", "sleep 0.4", "key l", "sleep 0.3", "key Return", "sleep 1.0"}, error))
	    << error;
	FXwdImage menuShot;
	ASSERT_TRUE(window.WindowDump(menuShot, error)) << error;
	SaveLoadWritePpm(menuShot, shots + "/4_load_menu.ppm");
	// The menu shows the save's picture, scaled from 216 x 162 into its
	// frame of 144 x 90 of a 320 x 200 screen at the whole-number scale,
	// centred.
	const int scale = std::min(menuShot.Width / 320, menuShot.Height / 200);
	const int frameX = (menuShot.Width - 320 * scale) / 2 + 10 * scale;
	const int frameY = (menuShot.Height - 200 * scale) / 2 + 20 * scale;
	int same = 0, total = 0;
	for (int y = frameY + 1; y < frameY + 90 * scale - 1; y += 3)
	{
		for (int x = frameX + 1; x < frameX + 144 * scale - 1; x += 3)
		{
			const uint8_t *rgb =
			    pic.Palette[pic.At((x - frameX) * 216 / (144 * scale), (y - frameY) * 162 / (90 * scale))];
			same += menuShot.At(x, y) == (uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]);
			total++;
		}
	}
	EXPECT_GT(same, total * 9 / 10) << "the save's picture in the load menu, " << same << " of " << total;
	ASSERT_TRUE(window.Keys({"key Return"}, error)) << error;
	ASSERT_TRUE(window.WaitForCount("map01 - First Room", entered + 1, 20)) << window.Output();
	ASSERT_TRUE(SaveLoadPress(window, SaveLoadSettleKey, SaveLoadSettled));
	EXPECT_EQ(SaveLoadHealth(window.Output()), savedHealth) << window.Output();
	FPlayablePosition loaded;
	ASSERT_TRUE(window.Position(loaded, error)) << error;
	SaveLoadExpectSamePlace(loaded, saved);
	FPlayableShot loadedShot;
	ASSERT_TRUE(window.Screenshot(loadedShot, "5_after_the_load", error)) << error;
	EXPECT_EQ(SaveLoadBarRows(loadedShot), SaveLoadBarRows(savedShot))
	    << "the bar shows the saved health again: " << savedShot.Path << " " << loadedShot.Path;

	ASSERT_TRUE(window.ConsoleCommand("quit", error)) << error;
	ProgramResult result;
	EXPECT_TRUE(window.WaitForEnd(20, result)) << "the program did not end:\n" << result.out;
	EXPECT_EQ(result.exitcode, 0) << result.out << result.err;
	for (const char *fault : {"VM execution aborted", "Attempting to open menu", "Unknown command", "Save failed",
	         "runtime error", "AddressSanitizer"})
		EXPECT_EQ((result.out + result.err).find(fault), std::string::npos) << fault << "\n" << result.out << result.err;
}

} // namespace
