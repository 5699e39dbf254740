// The small system services: language ids, the random seed, the clipboard
// without video, the configuration notice and the empty tic command.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "console/c_cvars.h"
#include "core/stringtable.h"
#include "platform/i_language.h"
#include "platform/i_steam.h"
#include "platform/i_system.h"
#include "platform/m_config.h"

namespace
{

// Letters are packed with the first letter in the low byte: "en" gives 'e' (0x65) low and 'n'
// (0x6E) above, which is 0x00006E65. "auto", one letter, more than three letters and the empty
// string all give the same fallback id.
TEST(SystemServices, LanguageIdsPackUpToThreeLetters)
{
	struct Case
	{
		const char *language;
		uint32_t id;
	};
	for (Case c : {Case{"en", 0x00006E65}, Case{"fra", 0x00617266}, Case{"auto", 0x00756E65}, Case{"e", 0x00756E65},
	         Case{"english", 0x00756E65}, Case{"", 0x00756E65}})
	{
		language = c.language;
		SetLanguageIDs();
		// Every entry of LanguageIDs is expected to hold the same id.
		for (uint32_t id : LanguageIDs)
			EXPECT_EQ(id, c.id) << c.language;
	}
	// Restores the default so later tests see the usual language.
	language = "auto";
}

TEST(SystemServices, RandomSeedsDiffer)
{
	// Four random bytes match by chance once in four billion runs.
	EXPECT_NE(I_MakeRNGSeed(), I_MakeRNGSeed());
}

TEST(SystemServices, EmptyTicCommandIsAllZero)
{
	// The base command is the global emptycmd itself, not a copy, and all its fields read zero.
	const ticcmd_t *cmd = I_BaseTiccmd();
	EXPECT_EQ(cmd, &emptycmd);
	EXPECT_EQ(cmd->ucmd.buttons, 0u);
	for (int16_t field : {cmd->ucmd.pitch, cmd->ucmd.yaw, cmd->ucmd.roll, cmd->ucmd.forwardmove, cmd->ucmd.sidemove,
	         cmd->ucmd.upmove, cmd->consistancy})
		EXPECT_EQ(field, 0);
}

TEST(SystemServices, NoGameStoreFoldersOfTheSecondKind)
{
	EXPECT_EQ(I_GetGogPaths().Size(), 0u);
}

TEST(SystemServices, FailedConfigurationSaveIsReportedAndNotRetried)
{
	// errno is set first because the notice ends with strerror of the current error. The false
	// result tells the caller not to retry, and the text must start with "The config file ".
	errno = EACCES;
	testing::internal::CaptureStdout();
	bool retry = I_WriteIniFailed();
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_FALSE(retry);
	EXPECT_NE(out.find(std::string(" could not be saved:\n") + strerror(EACCES) + "\n"), std::string::npos) << out;
	EXPECT_EQ(out.rfind("The config file ", 0), 0u) << out;
}

// Without video, the clipboard is a string kept in the program: UTF-8 bytes come back unchanged,
// the boolean argument gives the same text, and putting an empty string clears it.
TEST(SystemServices, ClipboardWithoutVideoStaysInTheProgram)
{
	EXPECT_EQ(I_GetFromClipboard(false), "");
	I_PutInClipboard("h\xc3\xa9llo");
	EXPECT_EQ(I_GetFromClipboard(false), "h\xc3\xa9llo");
	EXPECT_EQ(I_GetFromClipboard(true), "h\xc3\xa9llo");
	I_PutInClipboard("");
	EXPECT_EQ(I_GetFromClipboard(false), "");
}

} // namespace
