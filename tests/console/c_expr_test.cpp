#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/m_alloc.h"
#include "support/console_state.h"

CVAR(Int, tcx_counter, 0, 0)
CVAR(String, tcx_text, "", 0)
CVAR(Float, tcx_float, 0.f, 0)
CVAR(Int, tcx_skill, 3, 0)
CVAR(Bool, tcx_cheat, false, CVF_CHEAT)

namespace
{

struct CExprCase
{
	const char *command;
	const char *printed;
};

class ExpressionTest : public ::testing::Test
{
	// Taken before SetUp, put back after TearDown.
	FConsoleStateScope SavedConsoleState;

protected:
	void SetUp() override
	{
		SavedState = gamestate;
		gamestate = InLevel;
	}
	void TearDown() override { gamestate = SavedState; }

	// What a command printed; every value it made is freed again.
	static std::string Run(const char *text)
	{
		size_t before = GC::AllocBytes;
		testing::internal::CaptureStdout();
		C_DoCommand(text);
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(GC::AllocBytes, before) << text;
		return out;
	}

	static void RunTable(const CExprCase *cases, size_t count)
	{
		for (size_t i = 0; i < count; i++)
			EXPECT_EQ(Run(cases[i].command), cases[i].printed) << cases[i].command;
	}

	int SavedState = Startup;
};

TEST_F(ExpressionTest, Operators)
{
	const CExprCase cases[] = {
		{ "eval + 1 2", "3\n" },
		{ "eval + 1 x", "1x\n" },  // a number meeting a text is written with %g
		{ "eval + x 1.5", "x1.5\n" },
		{ "eval + x y", "xy\n" },
		{ "eval - 5 x", "5\n" },   // x reads as 0
		{ "eval - 5 2.5x", "2.5\n" },
		{ "eval * + 1 2 3", "9\n" },
		{ "eval + 1 * 2 3", "7\n" },
		{ "eval / 1 3", "0.333333\n" },
		{ "eval / 1 0", "inf\n" },
		{ "eval / -1 0", "-inf\n" },
		{ "eval % 7 3", "1\n" },
		{ "eval % -7 3", "-1\n" },
		{ "eval ^ 2 10", "1024\n" },
		{ "eval ^ 2 -1", "0.5\n" },
		{ "eval < 2 10", "1\n" },
		{ "eval < 2 10x", "0\n" }, // compared as texts
		{ "eval <= 3 3", "1\n" },
		{ "eval > 3 3", "0\n" },
		{ "eval >= 3 3", "1\n" },
		{ "eval = 2 2.0", "1\n" },
		{ "eval == abc ABC", "1\n" },
		{ "eval != abc ABC", "0\n" },
		{ "eval <> abc ABD", "1\n" },
		{ "eval < abc ABD", "1\n" },
		{ "eval <= b A", "0\n" },
		{ "eval > b A", "1\n" },
		{ "eval >= a A", "1\n" },
		{ "eval == 2 2.0x", "0\n" },
		{ "eval xor 6 3", "5\n" },
		{ "eval & 6 3", "2\n" },
		{ "eval | 6 3", "7\n" },
		{ "eval xor 6.9 x", "6\n" },
		{ "eval && 2 0.5", "0\n" }, // 0.5 truncates to 0
		{ "eval && 2 -1", "1\n" },
		{ "eval || 0.5 0", "0\n" },
		{ "eval || 0 3", "1\n" },
		{ "eval ! 0", "1\n" },
		{ "eval ! abc", "1\n" },   // abc reads as 0
		{ "eval ! 2", "0\n" },
		{ "eval ! ! 7", "1\n" },
		{ "eval TRUE", "1\n" },
		{ "eval + false 1", "1\n" },
		{ "eval XOR", "XOR\n" },   // operators compare with case
		{ "eval abc", "abc\n" },
	};
	RunTable(cases, std::size(cases));
}

TEST_F(ExpressionTest, NotANumber)
{
	const CExprCase cases[] = {
		// "/ 0 0" is a NaN: unequal to everything, and not 0.0.
		{ "eval == / 0 0 / 0 0", "0\n" },
		{ "eval != / 0 0 / 0 0", "1\n" },
		{ "eval < / 0 0 1", "0\n" },
		{ "eval ! / 0 0", "0\n" },
	};
	RunTable(cases, std::size(cases));
}

TEST_F(ExpressionTest, IntegerTruncationOutOfRange)
{
	// A NaN or a value beyond 64 bits truncates to the processor's
	// integer-indefinite value, 0x8000000000000000.
	const CExprCase cases[] = {
		{ "eval | 1e300 0", "-9.22337e+18\n" },
		{ "eval xor -1e19 0", "-9.22337e+18\n" },
		{ "eval | / 0 0 0", "-9.22337e+18\n" },
		{ "eval & 1e300 1", "0\n" },
		{ "eval && 1e300 1", "1\n" },
		{ "eval | 9.2e18 0", "9.2e+18\n" }, // still in range
		{ "eval | -9223372036854775808 0", "-9.22337e+18\n" },
	};
	RunTable(cases, std::size(cases));
}

TEST_F(ExpressionTest, NumberSyntax)
{
	// "== token token" is 1 both as numbers and as texts; "+ token 0" tells
	// them apart: a sum for a number, a concatenation for a text.
	const CExprCase cases[] = {
		{ "eval + .5 0", "0.5\n" },
		{ "eval + -2 0", "-2\n" },
		{ "eval + +7 0", "7\n" },
		{ "eval + 1.5e+3 0", "1500\n" },
		{ "eval + 2E2 0", "200\n" },
		{ "eval + -.25e-1 0", "-0.025\n" },
		{ "eval + 007 0", "7\n" },
		{ "eval + 1. 0", "1.0\n" },
		{ "eval + 1e 0", "1e0\n" },
		{ "eval + 1e+ 0", "1e+0\n" },
		{ "eval + . 0", ".0\n" },
		{ "eval + - 0", "Missing argument to -\nMissing argument to +\nUsage: eval <expression> [variable]\n" },
		{ "eval + +-1 0", "+-10\n" },
		{ "eval + 0x10 0", "0x100\n" },
		{ "eval + e5 0", "e50\n" },
		{ "eval + 1.5.3 0", "1.5.30\n" },
		{ "eval + inf 0", "inf0\n" },
		{ "eval == \"\" 0", "0\n" }, // the empty text is no number
	};
	RunTable(cases, std::size(cases));
}

TEST_F(ExpressionTest, MissingArguments)
{
	const CExprCase cases[] = {
		{ "eval", "Usage: eval <expression> [variable]\n" },
		{ "eval + 1", "Missing argument to +\nUsage: eval <expression> [variable]\n" },
		{ "eval !", "Missing argument to !\nUsage: eval <expression> [variable]\n" },
		{ "eval * + 1", "Missing argument to +\nMissing argument to *\nUsage: eval <expression> [variable]\n" },
		{ "eval + + 1 2", "Missing argument to +\nUsage: eval <expression> [variable]\n" },
		{ "test", "Usage: test <expr> <true cmd> [false cmd]\n" },
		{ "test 1", "Usage: test <expr> <true cmd> [false cmd]\n" },
		{ "test + 1", "Missing argument to +\nUsage: test <expr> <true cmd> [false cmd]\n" },
		{ "test + 1 2", "Usage: test <expr> <true cmd> [false cmd]\n" },
	};
	RunTable(cases, std::size(cases));
}

TEST_F(ExpressionTest, TestRunsOneOfTwoCommands)
{
	const CExprCase cases[] = {
		{ "test 1 \"echo yes\" \"echo no\"", "yes\n" },
		{ "test 0 \"echo yes\" \"echo no\"", "no\n" },
		{ "test 0 \"echo yes\"", "" }, // no false command: nothing runs
		// Unquoted, echo is the true command and yes the false one.
		{ "test 0 echo yes", "Unknown command \"yes\"\n" },
		{ "test 2 echo yes", "" }, // the true command is the one word echo
		{ "test abc \"echo t\" \"echo f\"", "f\n" },
		{ "test 5x \"echo t\" \"echo f\"", "t\n" }, // a text reads as strtod does
		{ "test / 0 0 \"echo nan\" \"echo zero\"", "nan\n" },
		{ "test - 2 2 \"echo t\" \"echo f\"", "f\n" },
		{ "test 1 \"echo a; echo b\"", "a\nb\n" }, // a whole command string
		{ "test == $tcx_skill 3 \"echo a\" \"echo b\"", "a\n" },
		{ "test == $tcx_skill 4 \"echo a\" \"echo b\"", "b\n" },
	};
	RunTable(cases, std::size(cases));

	tcx_skill = 2;
	EXPECT_EQ(Run("test == $tcx_skill 3 \"echo a\" \"echo b\""), "b\n");
	tcx_skill = 3;
}

TEST_F(ExpressionTest, TestCanNestExpressionsInItsCommands)
{
	tcx_counter = 0;
	EXPECT_EQ(Run("test 1 \"eval + 2 3 tcx_counter\""), "");
	EXPECT_EQ(*tcx_counter, 5);
	EXPECT_EQ(Run("test < $tcx_counter 10 \"eval * $tcx_counter 2\""), "10\n");
}

TEST_F(ExpressionTest, EvalIntoAVariable)
{
	tcx_counter = 0;
	tcx_text = "";
	EXPECT_EQ(Run("eval + 2 3 tcx_counter"), "");
	EXPECT_EQ(*tcx_counter, 5);
	EXPECT_EQ(Run("eval + 2 3 TCX_TEXT"), "");
	EXPECT_STREQ(*tcx_text, "5");
	EXPECT_EQ(Run("eval + a b tcx_text"), "");
	EXPECT_STREQ(*tcx_text, "ab");
	// A number is narrowed to a float first.
	EXPECT_EQ(Run("eval / 1 3 tcx_float"), "");
	EXPECT_EQ(*tcx_float, (float)(1.0 / 3));
	EXPECT_EQ(Run("eval / 1 3 tcx_text"), "");
	EXPECT_STREQ(*tcx_text, "0.3333333432674408");
	// A text into a number variable reads as that kind reads text.
	EXPECT_EQ(Run("eval + 0x 10 tcx_counter"), "");
	EXPECT_EQ(*tcx_counter, 16);

	// Extra words after the variable are ignored.
	EXPECT_EQ(Run("eval 7 tcx_counter more words"), "");
	EXPECT_EQ(*tcx_counter, 7);

	EXPECT_EQ(Run("eval + 2 3 tcx_nosuch"), "Unknown variable tcx_nosuch\n");
	EXPECT_EQ(FindCVar("tcx_nosuch"), nullptr);
}

// Each operator nests one level of the parser; a line of a million of them
// must fail like a missing operand, not run out of stack. A thousand still
// parse.
TEST_F(ExpressionTest, DeeplyNestedExpressions)
{
	struct DeepCase
	{
		const char *op;
		int depth;
		const char *printed;
	};
	const DeepCase cases[] = {
		{ "+", 1000, "1001\n" },
		{ "!", 1000, "1\n" },
		{ "+", 1001, "Usage: eval <expression> [variable]\n" },
		{ "!", 1001, "Usage: eval <expression> [variable]\n" },
		{ "+", 1000000, "Usage: eval <expression> [variable]\n" },
		{ "!", 1000000, "Usage: eval <expression> [variable]\n" },
	};
	for (const DeepCase &c : cases)
	{
		std::string line = "eval";
		for (int i = 0; i < c.depth; i++)
			(line += ' ') += c.op;
		for (int i = 0; i < (c.op[0] == '+' ? c.depth + 1 : 1); i++)
			line += " 1";
		EXPECT_EQ(Run(line.c_str()), c.printed) << c.op << " x" << c.depth;
	}
	// The next expression parses normally again.
	EXPECT_EQ(Run("eval + 1 2"), "3\n");
	EXPECT_EQ(Run("eval + 1"), "Missing argument to +\nUsage: eval <expression> [variable]\n");
}

// A variable can hold the very "test" that substitutes it; running it must
// stop, and leave later commands working.
TEST_F(ExpressionTest, TestThatRunsItselfStops)
{
	tcx_text = "test 1 $tcx_text";
	std::string out = Run("test 1 $tcx_text");
	EXPECT_EQ(out, "Too many nested test commands, \"test 1 $tcx_text\" skipped\n");

	// A chain that is not endless still runs to its end.
	EXPECT_EQ(Run("test 1 \"test 1 \\\"echo deep\\\"\""), "deep\n");
	tcx_text = "";
	EXPECT_EQ(Run("test 1 \"echo after\""), "after\n");
}

TEST_F(ExpressionTest, EvalSetsPastTheCheatCheck)
{
	tcx_cheat = false;
	EXPECT_EQ(Run("eval 1 tcx_cheat"), "");
	EXPECT_TRUE(*tcx_cheat);
	tcx_cheat = false;
}

} // namespace
