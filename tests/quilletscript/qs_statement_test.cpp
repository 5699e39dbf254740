// Statements of level scripts: control flow over brace sections,
// declarations, script definitions, and the errors each reports.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "quilletscript/qs_run_testing.h"

namespace
{

struct Case
{
	const char *text;
	const char *names;
	const char *values;
	const char *printed; // "" for nothing
};

class QsStatementTest : public QsRunTest
{
protected:
	// Each text in a fresh level: the variables it leaves and what it
	// prints.
	void RunCases(const Case *cases, size_t count)
	{
		for (size_t i = 0; i < count; i++)
		{
			const Case &c = cases[i];
			TearDown();
			SetUp();
			const std::string printed = Start(c.text, 0);
			EXPECT_EQ(Vars(c.names), c.values) << c.text;
			if (c.printed[0] == '\0')
				EXPECT_EQ(printed, "") << c.text;
			else
				EXPECT_NE(printed.find(c.printed), std::string::npos) << c.text << "\nprinted: " << printed;
		}
	}

	// The named level variables' values, "name=value" joined by spaces.
	std::string Vars(const char *names)
	{
		std::istringstream in(names);
		std::string out;
		for (std::string name; in >> name;)
			out += (out.empty() ? "" : " ") + name + "=" + Var(name.c_str());
		return out;
	}
};


TEST_F(QsStatementTest, ControlStatements)
{
	const Case cases[] = {
	    {"int a; if (0) { a = 1; } else { a = 2; }", "a", "a=2", ""},
	    {"int a; if (1) { a = 1; } else { a = 2; }", "a", "a=1", ""},
	    // The elseif's condition would assign x.
	    {"int x, a; if (1) { a = 1; } elseif (x = 5) { a = 3; }", "x a", "x=0 a=1", ""},
	    {"int x, a; if (0) { a = 1; } elseif (x = 5) { a = 3; }", "x a", "x=5 a=3", ""},
	    {"int a; if (0) { a = 1; } elseif (0) { a = 2; } else { a = 3; }", "a", "a=3", ""},
	    // A true outcome skips every later branch.
	    {"int a; if (1) { a = 1; } elseif (1) { a = 2; } else { a = 3; }", "a", "a=1", ""},
	    {"int a; if (0) { } else { a = 1; } else { a = 2; }", "a", "a=1",
	     "Script -1, line 0: else statement without if\n"},
	    {"int c = 1, a; if (c) a = 1;", "a", "a=1", ""},
	    {"int c = 0, a; if (c) a = 1;", "a", "a=0", ""},
	    {"int a; if (1) a = 1;\nelse a = 2;", "a", "a=1", "Script -1, line 1: else statement without if\n"},
	    {"int a; if (1) a = 1; elseif (1) { a = 2; }", "a", "a=1",
	     "Script -1, line 0: elseif statement without if\n"},
	    // A true outcome and no braces of its own: nothing to skip.
	    {"int a; if (1) { a = 1; } elseif (1) a = 5; a = a + 10;", "a", "a=11", ""},
	    {"int a; if (1) { a = 1; } else a = 5; a = a + 10;", "a", "a=11", ""},
	    {"int i, n; for (i = 0, i < 0, i++) { n = n + 1; }", "i n", "i=1 n=1", ""},
	    {"int i, n; for (i = 0, i < 4, i++) { n = n + 2; }", "i n", "i=4 n=8", ""},
	    {"int i; while (i < 3) { i++; }", "i", "i=3", ""},
	    {"int i; while (i > 3) { i++; }", "i", "i=0", ""},
	    {"int i, j, n; while (i < 3) { i++; j = 0; while (j < 2) { j++; n++; } }", "n", "n=6", ""},
	    // The statement before the brace runs only when true; the section is
	    // entered either way.
	    {"int x, y; if (x) y = 1 { x = 5; }", "x y", "x=5 y=0", ""},
	    {"int x = 1, y; if (x) y = 1 { x = 5; }", "x y", "x=5 y=1", ""},
	    {"int i, n; while (i < 10) { i++; if (i == 3) { continue(); } if (i == 5) { break(); } n++; }", "i n",
	     "i=5 n=3", ""},
	    {"int a = 1; return(); a = 2;", "a", "a=1", ""},
	    {"int a; break();", "a", "a=0", "Script -1, line 0: break() not in loop\n"},
	    {"int a; continue();", "a", "a=0", "Script -1, line 0: continue() not in loop\n"},
	    // The brace-less if statement's outcome does not carry over a loop.
	    {"int i, n; for (i = 0, i < 3, i++) { if (i == 1) { n = n + 10; } else { n++; } }", "n", "n=12", ""},
	};
	RunCases(cases, std::size(cases));
}

TEST_F(QsStatementTest, StatementErrors)
{
	const Case cases[] = {
	    {"if (1 { }", "", "", "Script -1, line 0: parse error in if statement\n"},
	    {"if (0) { } elseif (1 { }", "", "", "Script -1, line 0: parse error in elseif statement\n"},
	    {"while (1) x;", "", "", "Script -1, line 0: no {} section given for loop\n"},
	    {"while (1 { }", "", "", "Script -1, line 0: parse error in loop statement\n"},
	    {"int i; for (i = 0, i < 1, i++) i++;", "", "", "Script -1, line 0: need {} delimiters for for()\n"},
	    {"int i; for (i = 0, i < 1) { }", "", "", "Script -1, line 0: incorrect arguments to for()\n"},
	    {"int i; for (i = 0) { }", "", "", "Script -1, line 0: incorrect arguments to for()\n"},
	    {"int 5;", "", "", "Script -1, line 0: invalid name for variable: '5'\n"},
	    {"int a, , b;", "", "", "Script -1, line 0: invalid name for variable: ','\n"},
	    {"script 3;", "", "", "Script -1, line 0: need seperators for newscript\n"},
	    {"script { }", "", "", "Script -1, line 0: need newscript number\n"},
	    {"script 300 { }", "", "", "Script -1, line 0: invalid newscript number\n"},
	    {"script -1 { }", "", "", "Script -1, line 0: invalid newscript number\n"},
	    // The error stops the run: nothing after it runs.
	    {"int a;\n\nnosuch = 1; a = 1;", "a", "a=0", "Script -1, line 2: unknown variable 'nosuch'\n"},
	};
	RunCases(cases, std::size(cases));
}

TEST_F(QsStatementTest, Declarations)
{
	const Case cases[] = {
	    {"int a = 1, b, c = a + 1;", "a b c", "a=1 b=0 c=2", ""},
	    {"float f = 1.5;", "f", "f=fixed 98304", ""},
	    {"fixed f = 2;", "f", "f=fixed 131072", ""},
	    {"string s = 12;", "s", "s='12'", ""},
	    {"const k = 7;", "k", "k=7", ""},
	    {"const k = \"x\";", "k", "k='x'", ""},
	    {"hub int h = 4;", "h", "h=4", ""},
	    // The initialiser of a redefinition is not evaluated.
	    {"int a = 1, b; int a = b = 5;", "a b", "a=1 b=0", "QS: redefined symbol: 'a'\n"},
	    // Keywords are matched case-sensitively: "Int" is an unknown name.
	    {"Int a;", "a", "a=none", "Script -1, line 0: couldnt evaluate expression: Int a"},
	};
	RunCases(cases, std::size(cases));
}

TEST_F(QsStatementTest, ScriptDefinitionsMakeChildrenThatRunWhenStarted)
{
	ASSERT_EQ(Start("int r; script 3 { r = r + 7; } r = 1; script 4 {}"), "");
	// The body does not run at its definition.
	EXPECT_EQ(Var("r"), "1");
	DQsScript *three = Level()->children[3];
	ASSERT_NE(three, nullptr);
	EXPECT_EQ(three->scriptnum, 3);
	EXPECT_EQ(three->parent, Level());
	EXPECT_STREQ(three->data, " r = r + 7;");
	ASSERT_NE(Level()->children[4], nullptr);
	EXPECT_STREQ(Level()->children[4]->data, "");

	EXPECT_TRUE(T_RunScript(3, nullptr));
	EXPECT_TRUE(T_RunScript(4, nullptr));
	EXPECT_EQ(Ticks(1), "");
	EXPECT_EQ(Var("r"), "8");

}

TEST_F(QsStatementTest, ABodyEndingAtItsBraceLosesItsLastCharacter)
{
	// The child's own preparation reads it first, which ends the level
	// script's run there; started, it fails again.
	EXPECT_EQ(Start("int r; script 5 { r = 99;} r = 1;"), "Script 5, line 0: missing ';'\n\n");
	EXPECT_EQ(Var("r"), "0");
	ASSERT_NE(Level()->children[5], nullptr);
	EXPECT_STREQ(Level()->children[5]->data, " r = 99");
	EXPECT_TRUE(T_RunScript(5, nullptr));
	EXPECT_EQ(Ticks(1), "Script 5, line 0: missing ';'\n\n");
	EXPECT_EQ(Var("r"), "0");
}

TEST_F(QsStatementTest, ARedefinitionReplacesTheChild)
{
	ASSERT_EQ(Start("int r; script 1 { r = 1; } script 1 { r = 2; }"), "");
	EXPECT_TRUE(T_RunScript(1, nullptr));
	Tick(1);
	EXPECT_EQ(Var("r"), "2");
}

TEST_F(QsStatementTest, LocalsOfANumberedScriptEndWithItsRun)
{
	ASSERT_EQ(Start("int r; script 1 { int local = 5; r = local; }"), "");
	EXPECT_TRUE(T_RunScript(1, nullptr));
	Tick(1);
	EXPECT_EQ(Var("r"), "5");
	EXPECT_EQ(Level()->children[1]->VariableForName("local"), nullptr);
	// A second run declares it afresh, with no redefinition.
	EXPECT_TRUE(T_RunScript(1, nullptr));
	EXPECT_EQ(Ticks(1), "");
}

TEST_F(QsStatementTest, GotoJumpsToALabelOfTheScript)
{
	ASSERT_EQ(Start("int r, n; script 1 { again: n++; if (n < 3) { goto(again); } r = n; goto(1); }"), "");
	EXPECT_TRUE(T_RunScript(1, nullptr));
	EXPECT_EQ(Ticks(1), "Script 1, line 0: goto argument not a label\n\n");
	EXPECT_EQ(Var("r"), "3");
}

TEST_F(QsStatementTest, DebugOutputPrintsEachStatementsTokens)
{
	const std::string printed = [&] {
		FPrintCapture capture;
		Level()->SetText("int a = 1;");
		C_DoCommand("script_debug 1");
		T_PreprocessScripts();
		C_DoCommand("script_debug 0");
		return capture.Text();
	}();
	EXPECT_NE(printed.find("'int'"), std::string::npos) << printed;
	EXPECT_NE(printed.find("'a'"), std::string::npos) << printed;
	EXPECT_EQ(Var("a"), "1");
}

} // namespace
