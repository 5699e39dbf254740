// The game folders of the store client's libraries.

#include "platform/i_steam.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace
{

// Fixture that points HOME at a temporary folder, so the search sees only the configuration files
// and game folders each test writes. LibA and LibB are two library roots that a test names in its
// configuration.
class SteamPaths : public testing::Test
{
protected:
	void SetUp() override
	{
		const char *home = getenv("HOME");
		// HOME is saved before it is replaced, and saved as an empty string when it was unset, so
		// TearDown can put a value back.
		savedHome = home != nullptr ? home : "";
		setenv("HOME", Home.Path().c_str(), 1);
	}
	void TearDown() override { setenv("HOME", savedHome.c_str(), 1); }

	// Asks for two install folder names and turns each returned FString into std::string, keeping
	// the order, so a whole result compares with EXPECT_EQ.
	std::vector<std::string> Find()
	{
		// A fixture list of install folder names in place of the real one.
		static const char *const folders[] = {"GameOne", "GameTwo"};
		std::vector<std::string> found;
		for (const FString &path : I_GetSteamPath(folders, 2))
			found.push_back(path.GetChars());
		return found;
	}
	// Creates the folder under the temporary home by writing an empty file inside it.
	void MakeGame(const std::string &folder) { Home.Write(folder + "/keep", ""); }

	TempDir Home, LibA, LibB;
	std::string savedHome;
};

// The library keys and the blocks above them are spelled in mixed case ("software", "VALVE",
// "baseinstallfolder_2"), and both libraries are still expected, so matching must ignore case.
// "Other" and "Skipped" come before the wanted block and must be stepped over, nested braces
// included. The %A and %B markers are replaced with real paths.
const char *const NestedConfig = R"("InstallConfigStore"
{
	"Other" "value"
	"Skipped" { "inner" { "deep" "x" } "b" "c" }
	"software"
	{
		"VALVE"
		{
			"Steam"
			{
				"BaseInstallFolder_1"		"%A"
				"Nested" { "BaseInstallFolder_9" "/nowhere" }
				"AutoUpdateWindowEnabled"		"0"
				"baseinstallfolder_2"		"%B"
			}
		}
	}
}
)";

// Each marker must be present: find would return npos and replace would then throw
// std::out_of_range.
std::string WithLibraries(std::string text, const std::string &a, const std::string &b)
{
	text.replace(text.find("%A"), 2, a);
	text.replace(text.find("%B"), 2, b);
	return text;
}

// Expected order: libraries in configuration order, and within each library the folder names in
// the order asked. A name found as a file rather than a folder is left out, as is a folder that
// was not asked for. The client's own SteamApps folder under the home comes last.
TEST_F(SteamPaths, LibrariesFromTheNestedConfigurationThenTheClientsOwn)
{
	Home.Write(".steam/config/config.vdf", WithLibraries(NestedConfig, LibA.Path(), LibB.Path()));
	LibA.Write("steamapps/common/GameOne/x", "");
	LibA.Write("steamapps/common/GameTwo/x", "");
	LibB.Write("steamapps/common/GameTwo/x", "");
	LibB.Write("steamapps/common/GameThree/x", "");
	LibB.Write("steamapps/common/GameOne", "a file, not a folder");
	MakeGame(".local/share/Steam/SteamApps/common/GameOne");

	std::vector<std::string> expected = {LibA.Path() + "/steamapps/common/GameOne",
	    LibA.Path() + "/steamapps/common/GameTwo", LibB.Path() + "/steamapps/common/GameTwo",
	    Home.Path() + "/.local/share/Steam/SteamApps/common/GameOne"};
	EXPECT_EQ(Find(), expected);
}

// Only the second configuration place exists here, yet its libraries are still found.
TEST_F(SteamPaths, TheSecondConfigurationPlaceIsReadWhenTheFirstIsMissing)
{
	Home.Write(".local/share/Steam/config/config.vdf", WithLibraries(NestedConfig, LibA.Path(), LibB.Path()));
	LibB.Write("steamapps/common/GameOne/x", "");
	EXPECT_EQ(Find(), std::vector<std::string>{LibB.Path() + "/steamapps/common/GameOne"});
}

// The Software block holds no Valve block, so no library is listed, but the client's own folder is
// still searched.
TEST_F(SteamPaths, ABlockThatEndsBeforeTheWantedKeyGivesOnlyTheClientsFolder)
{
	Home.Write(".steam/config/config.vdf", "\"InstallConfigStore\" { \"Software\" { \"Other\" { } } }");
	MakeGame(".local/share/Steam/SteamApps/common/GameTwo");
	EXPECT_EQ(Find(), std::vector<std::string>{Home.Path() + "/.local/share/Steam/SteamApps/common/GameTwo"});
}

// Without a usable configuration, even the existing GameOne folder in the client's own folder is
// not listed.
TEST_F(SteamPaths, MissingOrMalformedConfigurationGivesNothing)
{
	MakeGame(".local/share/Steam/SteamApps/common/GameOne");
	EXPECT_TRUE(Find().empty()) << "no configuration file";
	Home.Write(".steam/config/config.vdf", "\"InstallConfigStore\" { \"Software\" \"Valve\"");
	EXPECT_TRUE(Find().empty()) << "a malformed file";
}

// With HOME empty, both overloads return nothing.
TEST_F(SteamPaths, WithoutAHomeNothingIsSearched)
{
	setenv("HOME", "", 1);
	EXPECT_TRUE(Find().empty());
	EXPECT_EQ(I_GetSteamPath().Size(), 0u);
}

} // namespace
