// The views' table of calls up into the program: complete in a program of
// the whole engine, a fatal error naming any entry a program lacks.

#include <gtest/gtest.h>

#include <string>

#include "program/d_display.h"
#include "program/d_viewimports.h"
#include "swrenderer/scene/viewimports.h"

namespace
{

TEST(ViewImportsTest, TheEntriesReachTheProgramsOwnState)
{
	D_FillViewImports();
	EXPECT_EQ(ViewImports.FrameCycles, &FrameCycles);
	EXPECT_EQ(ViewImports.DrawFSHUD, &DrawFSHUD);
	EXPECT_EQ(ViewImports.NoWipe, &NoWipe);
	EXPECT_EQ(ViewImports.wipegamestate, &wipegamestate);
}

TEST(ViewImportsTest, AnEmptyEntryEndsTheProgramByName)
{
	D_FillViewImports();
	D_CheckViewImports();
	struct Case
	{
		const char *entry;
		void (*clear)();
	};
	const Case cases[] = {
	    {"ViewImports.FrameCycles", [] { ViewImports.FrameCycles = nullptr; }},
	    {"ViewImports.DrawFSHUD", [] { ViewImports.DrawFSHUD = nullptr; }},
	    {"ViewImports.D_StartTitle", [] { ViewImports.D_StartTitle = nullptr; }},
	    {"ViewImports.NoWipe", [] { ViewImports.NoWipe = nullptr; }},
	    {"ViewImports.wipegamestate", [] { ViewImports.wipegamestate = nullptr; }},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.entry);
		EXPECT_EXIT({ c.clear(); D_CheckViewImports(); }, testing::ExitedWithCode(255),
		    std::string("^") + c.entry + " is not set");
	}
}

} // namespace
