// The "secret" command: the hints of the SECRETS lump for a map, coloured by
// what has been found.

#include <cstdio>
#include <string>
#include <vector>

#include "core/stringtable.h"
#include "gamecmds_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"
#include "video/v_font.h"
#include "support/test_framebuffer.h"
#include "video/v_video.h"

namespace
{

// Every character 8 pixels wide.
class FFixedFont : public FFont
{
public:
	int GetCharWidth(int) const override { return 8; }
};

const char *const MainSecrets =
    "; hints for the first two maps\n"
    "[MAP01]\n"
    "$S0;Behind the red door\n"
    "$s1 A sector found\n"
    "$S2;Not a secret\n"
    "$S99;Out of range\n"
    "$T5;Switch in the hall\n"
    "$t6;Trigger gone\n"
    "$T0;No thing ID\n"
    "Plain hint   \t\n"
    "$X7;Other dollar\n"
    "[MAP02]\n"
    "$S0;Second map\n"
    "$T5;Second map's switch\n"
    "[map01]\n"
    "Listed again\n";

class SecretsTest : public GameCommandTest
{
protected:
	void SetUp() override
	{
		GameCommandTest::SetUp();
		C_InitConsole(640, 200, false);
		level.MapName = "MAP01";
		level.sectors.Resize(3);
		level.sectors[0].Flags = SECF_SECRET | SECF_WASSECRET;
		level.sectors[1].Flags = SECF_WASSECRET;
		level.sectors[2].Flags = 0x10;
		Spawn<ASecretTrigger>(0, 0, 0, 0, 5);
		Spawn<ATestMonster>(0, 0, 0, 0, 6);

		level_info_t info;
		info.MapName = "MAP01";
		info.LevelName = "LEVELNAME_TEST1";
		info.flags = LEVEL_LOOKUPLEVELNAME;
		wadlevelinfos.Push(info);
		info.MapName = "MAP02";
		info.LevelName = "Underhalls";
		info.flags = 0;
		wadlevelinfos.Push(info);
		GStrings.SetString("LEVELNAME_TEST1", "Cellar");
	}
	void TearDown() override
	{
		Wads.DeleteAll();
		if (screen != nullptr)
		{
			screen->Destroy();
			screen = nullptr;
		}
		ConFont = nullptr;
		C_DeinitConsole();
		GameCommandTest::TearDown();
	}

	void LoadSecrets(const std::string &text, const std::string &file = "secrets.wad")
	{
		Bytes wad = WadBuilder().Lump("SECRETS", TextBytes(text)).Build();
		std::string path = Dir.File(file);
		FILE *f = fopen(path.c_str(), "wb");
		fwrite(wad.data(), 1, wad.size(), f);
		fclose(f);
		TArray<FString> files;
		files.Push(FString(path.c_str()));
		testing::internal::CaptureStdout();
		Wads.InitMultipleFiles(files);
		testing::internal::GetCapturedStdout();
	}

	// The lines the command printed, colour escapes kept: the console's
	// store keeps them (standard output drops them). The store starts each
	// print with the colour of its message level, which is not the
	// command's.
	std::vector<std::string> Secret(const std::string &arguments = "")
	{
		unsigned before = conbuffer->GetTextLineCount();
		RunCmd("secret" + arguments);
		std::vector<std::string> lines;
		for (unsigned i = before; i < conbuffer->GetTextLineCount(); i++)
		{
			std::string text = conbuffer->GetTextLine(i).GetChars();
			if (text.rfind("\034B", 0) == 0)
				text.erase(0, 2);
			for (size_t at = 0, end; at <= text.size(); at = end + 1)
			{
				end = text.find('\n', at);
				if (end == std::string::npos)
					end = text.size();
				lines.push_back(text.substr(at, end - at));
			}
		}
		return lines;
	}

	TempDir Dir;
	FFixedFont Font;
};

using CSecretsLines = std::vector<std::string>;

TEST_F(SecretsTest, CurrentMapColoursWhatIsFound)
{
	LoadSecrets(MainSecrets);
	EXPECT_EQ(Secret(), (CSecretsLines{
	                        "\034KMAP01 - Cellar",
	                        std::string(14, '-'),
	                        "\034GBehind the red door",
	                        "\034D A sector found",
	                        "\034INot a secret",
	                        "\034KOut of range",
	                        "\034GSwitch in the hall",
	                        "\034DTrigger gone",
	                        "\034DNo thing ID",
	                        "\034KPlain hint",
	                        "\034K$X7;Other dollar",
	                        "\034KListed again",
	                    }));
	// The map name compares without case.
	EXPECT_EQ(Secret(" map01").size(), 12u);
}

TEST_F(SecretsTest, OtherMapsUseTheirDefaultColour)
{
	LoadSecrets(MainSecrets);
	EXPECT_EQ(Secret(" MAP02"), (CSecretsLines{
	                                "\034KMAP02 - Underhalls",
	                                std::string(18, '-'),
	                                "\034VSecond map",
	                                "\034DSecond map's switch",
	                            }));
}

TEST_F(SecretsTest, HeadingWithoutASection)
{
	LoadSecrets(MainSecrets);
	EXPECT_EQ(Secret(" MAP05"), (CSecretsLines{ "\034KMAP05 - Unnamed", std::string(15, '-') }));
	// A lump without sections prints nothing at all.
	Wads.DeleteAll();
	LoadSecrets("just text\n$S0;no section\n");
	EXPECT_TRUE(Secret().empty());
}

TEST_F(SecretsTest, WithoutTheLumpNothingHappens)
{
	EXPECT_TRUE(Secret().empty());
	EXPECT_TRUE(Secret(" MAP02").empty());
}

TEST_F(SecretsTest, CarriageReturnsAreDropped)
{
	LoadSecrets("[MAP01]\r\n$S0;Red door\r\nPlain\t \r\n");
	EXPECT_EQ(Secret(), (CSecretsLines{ "\034KMAP01 - Cellar", std::string(14, '-'), "\034GRed door", "\034KPlain" }));
}

TEST_F(SecretsTest, LastLineWithoutLineFeed)
{
	LoadSecrets("[MAP01]\n$S1;Found");
	EXPECT_EQ(Secret(), (CSecretsLines{ "\034KMAP01 - Cellar", std::string(14, '-'), "\034DFound" }));
}

TEST_F(SecretsTest, LongLinesStayOneHintAndAreBrokenToTheScreen)
{
	// Words of 8 characters: with 8-pixel characters a 640-pixel screen
	// gives rows of at most 608 pixels, 76 characters.
	std::string hint;
	while (hint.size() < 1500)
		hint += "abcdefg ";
	hint.pop_back();
	// The read that ends at byte 1023 leaves the rest, beginning with "[",
	// for the next read: it continues the line, no section starts there.
	std::string tricky = std::string(1023, 'x').replace(0, 3, "$S0") + "[MAP02] still the same hint";
	LoadSecrets("[MAP01]\n" + hint + "\n" + tricky + "\nAfter\n");
	screen = new TestFrameBuffer(640, 480);
	ConFont = &Font;

	CSecretsLines lines = Secret();
	ASSERT_GE(lines.size(), 5u);
	EXPECT_EQ(lines[0], "\034KMAP01 - Cellar");
	std::string joined;
	size_t row = 2;
	for (; row < lines.size() && lines[row].rfind("\034Kabcdefg", 0) == 0; row++)
	{
		EXPECT_LE(lines[row].size() - 2, 76u) << lines[row];
		joined += (joined.empty() ? "" : " ") + lines[row].substr(2);
	}
	EXPECT_EQ(joined, hint);
	EXPECT_GT(row, 3u);

	// The second long line: its reference colours every row.
	std::string rest;
	for (; row < lines.size() && lines[row].rfind("\034G", 0) == 0; row++)
		rest += lines[row].substr(2);
	EXPECT_EQ(rest, tricky.substr(3));
	ASSERT_EQ(row + 1, lines.size());
	EXPECT_EQ(lines[row], "\034KAfter");
}

} // namespace
