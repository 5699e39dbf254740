#include "core/printhook.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "console/c_cvars.h"
#include "core/foundationimports.h"
#include "core/sc_man.h"
#include "platform/i_system.h"
#include "support/developer_level.h"
#include "support/read_stream.h"

namespace
{

void SetInt(const char *name, int value)
{
	FBaseCVar *var = FindCVar(name);
	ASSERT_NE(var, nullptr) << name;
	var->SetGenericRep(FBaseCVar::FromInt(value, CVT_Int), CVT_Int);
}

// Everything one print produced: the count it returned, standard output,
// the scrollback lines and the log.
struct FOutputs
{
	int count;
	std::string out;
	std::vector<std::string> stored;
	std::string log;

	bool operator==(const FOutputs &other) const
	{
		return count == other.count && out == other.out && stored == other.stored && log == other.log;
	}
};

class CorePrintTest : public ::testing::Test
{
protected:
	void SetUp() override { Open(); }
	void TearDown() override
	{
		Close();
		SetInt("msg", 0);
		gameisdead = false;
	}

	void Open()
	{
		C_InitConsole(640, 200, false);
		Logfile = tmpfile();
	}
	void Close()
	{
		fclose(Logfile);
		Logfile = nullptr;
		C_DeinitConsole();
	}

	// Prints on a fresh console and log and collects what came out.
	template <class F> FOutputs Collect(F print)
	{
		Close();
		Open();
		testing::internal::CaptureStdout();
		int count = print();
		FOutputs result{count, testing::internal::GetCapturedStdout(), {}, ReadAll(Logfile)};
		for (unsigned i = 0; i < conbuffer->GetTextLineCount(); i++)
			result.stored.push_back(conbuffer->GetTextLine(i).GetChars());
		return result;
	}
};

// With the console's hook in place a core message takes Printf's way in
// every respect: count, standard output, scrollback, log and level filter.
TEST_F(CorePrintTest, CoreMessagesTakeTheConsolesWay)
{
	struct Case
	{
		int msg;
		int level;
		const char *text;
	};
	const Case cases[] = {
	    {0, MSG_HIGH, "\034Ghello 5\n"},
	    {0, MSG_LOGONLY, "\034Graw text\n"},
	    {0, MSG_LOW, "partial "},
	    {3, MSG_HIGH, "filtered\n"},
	    {3, MSG_CHAT, "chat\n"},
	};
	for (const Case &c : cases)
	{
		SetInt("msg", c.msg);
		FOutputs viaCore = Collect([&] { return CorePrintf(c.level, "%s", c.text); });
		FOutputs viaConsole = Collect([&] { return Printf(c.level, "%s", c.text); });
		EXPECT_TRUE(viaCore == viaConsole) << c.text;
		// Each case shows something: what passes the filter reaches the log.
		if (c.text[strlen(c.text) - 1] == '\n')
		{
			EXPECT_EQ(viaCore.log.empty(), c.msg > c.level) << c.text;
		}
	}

	SetInt("msg", 0);
	FOutputs plain = Collect([] { return CorePrintf("plain %d\n", 7); });
	EXPECT_EQ(plain.count, 8);
	EXPECT_EQ(plain.out, "plain 7\n");
	EXPECT_EQ(plain.stored, std::vector<std::string>{"\034Bplain 7"});
	EXPECT_EQ(plain.log, "plain 7\n");
}

TEST_F(CorePrintTest, NothingAfterAFatalError)
{
	gameisdead = true;
	FOutputs outputs = Collect([] { return CorePrintf("late\n"); });
	EXPECT_EQ(outputs.count, 0);
	EXPECT_EQ(outputs.out, "");
	EXPECT_TRUE(outputs.stored.empty());
}

// A message of a core subsystem, the scanner's, reaches the scrollback, and
// its developer gate follows the "developer" variable.
TEST_F(CorePrintTest, ScannerMessagesReachTheConsole)
{
	FOutputs warning = Collect([] {
		FScriptPosition("notes.txt", 4).Message(SEVERITY_WARNING, "odd %s", "thing");
		return 0;
	});
	EXPECT_EQ(warning.stored,
	    std::vector<std::string>{"\034B\034IScript warning, \"notes.txt\" line 4:\n\034Iodd thing"});

	EXPECT_EQ(FoundationImports.Print.DeveloperLevel(), 0);
	FOutputs quiet = Collect([] {
		FScriptPosition("notes.txt", 4).Message(SEVERITY_DEV1, "developer note");
		return 0;
	});
	EXPECT_TRUE(quiet.stored.empty());
	DeveloperLevel verbose(1);
	EXPECT_EQ(FoundationImports.Print.DeveloperLevel(), 1);
	FOutputs shown = Collect([] {
		FScriptPosition("notes.txt", 4).Message(SEVERITY_DEV1, "developer note");
		return 0;
	});
	EXPECT_EQ(shown.stored,
	    std::vector<std::string>{"\034B\034IScript warning, \"notes.txt\" line 4:\n\034Ideveloper note"});
}

// Core on its own prints to standard output without colour escapes, has no
// log for log-only text and no developer level.
TEST(CorePrintDefaults, StandardOutputWithoutEscapes)
{
	FPrintImports saved = FoundationImports.Print;
	FoundationImports.Print = FPrintImports{};

	testing::internal::CaptureStdout();
	int count = CorePrintf("\034Gred\034- plain %d\n", 3);
	int logonly = CorePrintf(MSG_LOGONLY, "log only\n");
	int devlevel = FoundationImports.Print.DeveloperLevel();
	std::string out = testing::internal::GetCapturedStdout();

	FoundationImports.Print = saved;
	EXPECT_EQ(count, 16);
	EXPECT_EQ(out, "red plain 3\n");
	EXPECT_EQ(logonly, 0);
	EXPECT_EQ(devlevel, 0);
}

} // namespace
