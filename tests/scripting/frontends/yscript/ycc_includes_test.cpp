// The include list the parser fills while a lump is read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripting/frontends/yscript/ycc_includes.h"
#include "support/ycc_tree_builder.h"

namespace
{

TEST(YScriptIncludes, EachTextIsRecordedOnceWithItsFirstPosition)
{
	// Includes and IncludeLocs are global, so they are emptied before and after the case;
	// otherwise entries from other tests would shift the indices checked below.
	Includes.clear();
	IncludeLocs.clear();
	YCCTreeBuilder tree("yscript/main.ys", 2);

	const struct
	{
		const char *Name;
		int Line;
	} met[] = {
		{ "yscript/actors/base.ys", 3 },
		{ "yscript/ACTORS/BASE.ys", 4 }, // another spelling counts as another file
		{ "yscript/actors/base.ys", 9 },
		{ "yscript/items.ys", 10 },
		{ "yscript/items.ys ", 11 },
	};
	for (const auto &m : met)
	{
		YCC_ExprConstant *name = tree.StringConst(m.Name);
		// AddInclude takes its position from the constant, so each one gets the line listed beside
		// it.
		name->Line = m.Line;
		AddInclude(name);
	}

	const std::vector<std::pair<std::string, int>> expected = {
		{ "yscript/actors/base.ys", 3 },
		{ "yscript/ACTORS/BASE.ys", 4 },
		{ "yscript/items.ys", 10 },
		{ "yscript/items.ys ", 11 },
	};
	// The two lists run in parallel: entry i of IncludeLocs is the position of entry i of
	// Includes.
	ASSERT_EQ(Includes.size(), expected.size());
	ASSERT_EQ(IncludeLocs.size(), expected.size());
	for (unsigned i = 0; i < expected.size(); i++)
	{
		EXPECT_EQ(Includes[i].GetChars(), expected[i].first);
		EXPECT_STREQ(IncludeLocs[i].ScriptFile.GetChars(), "yscript/main.ys");
		EXPECT_EQ(IncludeLocs[i].Line, expected[i].second);
	}
	Includes.clear();
	IncludeLocs.clear();
}

} // namespace
