#include "console/c_tabcomplete.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <string>

namespace
{

int UseCount(const char *name)
{
	for (const TabData &entry : C_TabCommands())
	{
		if (strcasecmp(entry.TabName.GetChars(), name) == 0)
			return entry.UseCount;
	}
	return 0;
}

TEST(TabComplete, SortedWithoutRegardToCase)
{
	C_AddTabCommand("tc_beta");
	C_AddTabCommand("TC_alpha");
	C_AddTabCommand("tc_Gamma");
	const TArray<TabData> &list = C_TabCommands();
	for (unsigned i = 1; i < list.Size(); i++)
		EXPECT_LT(strcasecmp(list[i - 1].TabName.GetChars(), list[i].TabName.GetChars()), 0);
	C_RemoveTabCommand("tc_beta");
	C_RemoveTabCommand("TC_alpha");
	C_RemoveTabCommand("tc_Gamma");
	EXPECT_EQ(UseCount("tc_beta"), 0);
}

TEST(TabComplete, NamesAreCounted)
{
	C_AddTabCommand("tc_twice");
	C_AddTabCommand("TC_TWICE");
	EXPECT_EQ(UseCount("tc_twice"), 2);
	C_RemoveTabCommand("tc_twice");
	EXPECT_EQ(UseCount("tc_twice"), 1);
	C_RemoveTabCommand("tc_twice");
	EXPECT_EQ(UseCount("tc_twice"), 0);

	// Names never added are ignored.
	size_t size = C_TabCommands().Size();
	C_RemoveTabCommand("tc_never_seen_anywhere");
	C_RemoveTabCommand("tc_twice");
	EXPECT_EQ(C_TabCommands().Size(), size);
}

TEST(TabComplete, ClearEmptiesTheList)
{
	C_AddTabCommand("tc_cleared");
	C_ClearTabCommands();
	EXPECT_EQ(C_TabCommands().Size(), 0u);
	C_RemoveTabCommand("tc_cleared");
	C_AddTabCommand("tc_cleared");
	EXPECT_EQ(UseCount("tc_cleared"), 1);
}

} // namespace
