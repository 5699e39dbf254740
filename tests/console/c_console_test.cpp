#include "console/c_console.h"

#include <gtest/gtest.h>

#include "console/c_consolebuffer.h"
#include "console/c_cvars.h"

namespace
{

TEST(Console, LifeCycle)
{
	ASSERT_EQ(conbuffer, nullptr);
	C_InitConsole(640, 200, true);
	ASSERT_NE(conbuffer, nullptr);
	EXPECT_TRUE(vidactive);
	EXPECT_EQ(ConWidth, 624);
	EXPECT_EQ(ConCols, 78);

	// A second call keeps the store.
	FConsoleBuffer *buffer = conbuffer;
	AddToConsole(MSG_HIGH, "kept\n");
	C_InitConsole(800, 600, false);
	EXPECT_EQ(conbuffer, buffer);
	EXPECT_FALSE(vidactive);
	EXPECT_EQ(conbuffer->GetTextLineCount(), 1u);

	// Variables made by "set" are removed; the others stay.
	C_CreateCVar("test_unsettable", CVT_Int, CVF_UNSETTABLE);
	FBaseCVar *kept = C_CreateCVar("test_settled", CVT_Int, 0);
	C_DeinitConsole();
	EXPECT_EQ(conbuffer, nullptr);
	EXPECT_EQ(FindCVar("test_unsettable"), nullptr);
	EXPECT_EQ(FindCVar("test_settled"), kept);
	delete kept;
}

} // namespace
