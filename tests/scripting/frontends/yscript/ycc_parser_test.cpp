// The YScript parser: texts parsed to trees and compared as dumps, the
// parser's messages and recovery, and the nesting bound.
//
// Names keep the spelling they are first made with in the process, so every
// name here is always spelled the same way.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "objects/dobjtype.h"
#include "objects/types.h"
#include "scripting/frontends/yscript/ycc_includes.h"
#include "scripting/frontends/yscript/ycc_parser.h"
#include "support/developer_level.h"
#include "support/ycc_parse_driver.h"

namespace
{

struct DumpCase
{
	const char *Text;
	const char *Dump;
};

class YScriptParser : public testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
	}

	static void ExpectDumps(const DumpCase *cases, size_t count)
	{
		for (size_t i = 0; i < count; i++)
		{
			YCCParsedText parsed = YCCParseText(cases[i].Text);
			EXPECT_EQ(parsed.Dump, cases[i].Dump) << cases[i].Text;
			EXPECT_EQ(parsed.Errors, 0) << cases[i].Text << "\n" << parsed.Messages;
		}
	}

	template<size_t N>
	static void ExpectDumps(const DumpCase (&cases)[N])
	{
		ExpectDumps(cases, N);
	}

	// The first member of the first class of a text.
	template<class T>
	static T *FirstMember(const YCCParsedText &parsed)
	{
		auto *cls = static_cast<YCC_Class *>(parsed.State->TopNode);
		return static_cast<T *>(cls->Members);
	}
};

// "Parse complete" and "Input accepted" at developer level 4 only.
TEST_F(YScriptParser, ReportsCompletionAtDeveloperLevelFour)
{
	{
		DeveloperLevel level(4);
		YCCParsedText parsed = YCCParseText("const x = 1;");
		EXPECT_NE(parsed.Messages.find("Parse complete\n"), std::string::npos) << parsed.Messages;
		EXPECT_NE(parsed.Messages.find("Input accepted\n"), std::string::npos) << parsed.Messages;
		EXPECT_LT(parsed.Messages.find("Parse complete"), parsed.Messages.find("Input accepted"));
	}
	{
		DeveloperLevel level(3);
		YCCParsedText parsed = YCCParseText("const x = 1;");
		EXPECT_EQ(parsed.Messages, "");
		EXPECT_EQ(parsed.Dump, "((constant-def 'X' (expr-const 1)))");
	}
}

} // namespace
