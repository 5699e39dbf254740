/*
 * Checks that text queued with EnqueueConsoleText reaches the console buffer only when
 * DequeueConsoleText runs, keeps its arrival order, and that a drained queue takes new text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "support/console_state.h"

namespace
{

TEST(ConsoleQueue, DequeueKeepsArrivalOrder)
{
	FConsoleStateScope consolestate;
	C_InitConsole(640, 200, false);
	EnqueueConsoleText(false, MSG_HIGH, "first ");
	EnqueueConsoleText(true, MSG_HIGH, "for the notify lines\n");
	EnqueueConsoleText(false, MSG_LOW, "second\n");
	EnqueueConsoleText(false, MSG_BOLD, "third\n");
	// Queuing alone adds no line to the buffer.
	EXPECT_EQ(conbuffer->GetTextLineCount(), 0u);

	DequeueConsoleText();
	std::vector<std::string> lines;
	for (unsigned i = 0; i < conbuffer->GetTextLineCount(); i++)
		lines.push_back(conbuffer->GetTextLine(i).GetChars());
	// The notify-only piece shows up in no line, and "first " has no newline, so it joins "second"
	// as one line with a single leading prefix.
	EXPECT_EQ(lines, (std::vector<std::string>{"\034Bfirst second", "\034Dthird"}));

	// The queue is empty afterwards and takes new text.
	DequeueConsoleText();
	EXPECT_EQ(conbuffer->GetTextLineCount(), 2u);
	EnqueueConsoleText(false, MSG_HIGH, "later\n");
	DequeueConsoleText();
	EXPECT_EQ(conbuffer->GetTextLineCount(), 3u);
	C_DeinitConsole();
}

} // namespace
