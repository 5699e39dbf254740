/*
 * Tests the console history, a list linked both ways from HistHead (newest) to HistTail (oldest):
 * it keeps fifty entries, drops a line that equals the newest ignoring case, and the history
 * command prints oldest first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console_testing.h"

namespace
{

// Follows the Newer links from the oldest entry.
std::vector<std::string> OldestFirst()
{
	std::vector<std::string> lines;
	for (FHistoryEntry *entry = HistTail; entry != nullptr; entry = entry->Newer)
		lines.push_back(entry->String.GetChars());
	return lines;
}

using HistoryTest = ConsoleTest;

TEST_F(HistoryTest, KeepsTheLastFifty)
{
	for (int i = 0; i <= 50; i++)
		C_AddToHistory(("line " + std::to_string(i)).c_str());
	EXPECT_EQ(HistSize, 50);
	std::vector<std::string> lines = OldestFirst();
	ASSERT_EQ(lines.size(), 50u);
	EXPECT_EQ(lines.front(), "line 1");
	EXPECT_EQ(lines.back(), "line 50");
	EXPECT_EQ(HistHead->String, "line 50");
	EXPECT_EQ(HistTail->Older, nullptr);
	EXPECT_EQ(HistHead->Newer, nullptr);

	C_ClearHistory();
	EXPECT_EQ(HistHead, nullptr);
	EXPECT_EQ(HistTail, nullptr);
	EXPECT_EQ(HistSize, 0);
}

TEST_F(HistoryTest, RepeatsAreStoredOnce)
{
	Lower();
	testing::internal::CaptureStdout();
	for (const char *line : {"echo Same", "ECHO same", "echo other", "echo same"})
	{
		Type(line);
		Send(KeyDown(GK_RETURN));
	}
	testing::internal::GetCapturedStdout();
	// "ECHO same" equals the newest entry ignoring case and is skipped; the last "echo same"
	// follows a different line and is kept.
	EXPECT_EQ(OldestFirst(), (std::vector<std::string>{"echo Same", "echo other", "echo same"}));
}

TEST_F(HistoryTest, HistoryCommandListsOldestFirst)
{
	gamestate = FullConsole;
	for (const char *line : {"first", "second", "third"})
		C_AddToHistory(line);
	testing::internal::CaptureStdout();
	C_DoCommand("history");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "   first\n   second\n   third\n");
}

} // namespace
