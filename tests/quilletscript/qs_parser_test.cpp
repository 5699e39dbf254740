// Reading statements into tokens, evaluating expressions, calling built-ins,
// and reporting faults with their line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "core/standinlog.h"
#include "mapspecials/p_lnspec.h"
#include "quilletscript/qs_testing.h"
#include "support/print_capture.h"
#include "support/special_recorder.h"

// The debug switch is global, so TearDown turns it off again; otherwise one test that sets it
// would make every later PrintTokens call print.
EXTERN_CVAR(Bool, script_debug)

namespace
{

// Each test gets a fresh scope tree holding one script numbered 7, which is why every expected
// fault begins with "Script 7".
class QsParserTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		EnsureClassesRegistered();
		Scopes = std::make_unique<FTestScopes>();
		Script = new DQsScript;
		Script->scriptnum = 7;
		Script->parent = Scopes->Level;
		// Linking the script under the level scope lets statements run in script 7 find the
		// variables the tests create on Scopes->Level, such as i5, a and b.
		Scopes->Level->children[7] = Script;
	}
	void TearDown() override
	{
		script_debug = false;
		// The scopes go before the base teardown, the reverse of the order SetUp built them in.
		Scopes.reset();
		ObjectTest::TearDown();
	}

	// The first statement's tokens as "kind:text" words, or the reported
	// fault.
	std::string Tokens(const char *text)
	{
		// The walk for the terminator runs before tokenizing, so brace sections are recorded
		// first; a fault it throws comes back as text, like a tokenizer fault.
		Script->SetText(text);
		try
		{
			Script->ProcessFindChar(Script->data, '\0');
		}
		catch (const CQsError &error)
		{
			return error.GetMessage();
		}
		FParser parse(Script);
		std::string out;
		// Only the first statement of the text is tokenized, so "i++; j--;" yields just the i and
		// ++ tokens.
		const std::string error = ReportedError(parse, [&] {
			Next = parse.GetTokens(Script->data) - Script->data;
			for (int i = 0; i < parse.TokenCount; i++)
			{
				if (i > 0)
					out += ' ';
				// Kinds as the debug dump labels them: 1 number, 2 operator, 3 string, 5 function
				// name; 0 is a plain name.
				out += std::to_string(parse.TokenKind[i]) + ":" + parse.TokenText[i];
			}
		});
		// An empty fault means success, so one case table can hold both token lists and fault
		// texts.
		return error.empty() ? out : error;
	}

	// Returns the fault text, empty when the statement evaluated, with the value left in result.
	std::string Evaluate(const char *text, svalue_t &result) { return EvaluateStatement(Script, text, result); }

	std::unique_ptr<FTestScopes> Scopes;
	DQsScript *Script = nullptr;
	ptrdiff_t Next = 0;
};

TEST_F(QsParserTest, StatementsSplitIntoTokens)
{
	struct Case
	{
		const char *text;
		const char *tokens;
	};
	// A name followed by "(" is a function even across a space; "0x10" splits into the number 0
	// and the name x10; adjacent strings join into one; a label and its colon are dropped.
	const Case cases[] = {
		{"a = 1;", "0:a 2:= 1:1"},
		{"x==y<=z!=w&&v||u;", "0:x 2:== 0:y 2:<= 0:z 2:!= 0:w 2:&& 0:v 2:|| 0:u"},
		{"i++; j--;", "0:i 2:++"},
		{"a += 1;", "0:a 2:+= 1:1"},
		{"a === b;", "0:a 2:=== 0:b"},
		{"((a));", "2:( 2:( 0:a 2:) 2:)"},
		{"f(x, 2.5);", "5:f 2:( 0:x 2:, 1:2.5 2:)"},
		{"f (x);", "5:f 2:( 0:x 2:)"},
		{"0x10;", "1:0 0:x10"},
		{"1.2.3 .5;", "1:1.2.3 2:. 1:5"},
		{"under_score9 = _x;", "0:under_score9 2:= 0:_x"},
		{"s = \"a;b\";", "0:s 2:= 3:a;b"},
		{"\"ab\" \"cd\" \"\";", "3:abcd"},
		{"\"\";", "3:"},
		{"p(\"\", 1);", "5:p 2:( 3: 2:, 1:1 2:)"},
		{"\"\\1x\\n\\a\\t\\\\\\\"\\?\\q\";", "3:\x1c" "Bx\n\a\t\\\"?q"},
		{"a\x01\x1f\xc8\xff=\x80 2;", "0:a 2:= 1:2"},
		{"lbl: x = 1;", "0:x 2:= 1:1"},
		{"a b: c;", "0:c"},
		{";", ""},
		{"   ", ""},
		{"a.b(c);", "0:a 2:. 5:b 2:( 0:c 2:)"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST_F(QsParserTest, BracesEndAStatementAtTheirSection)
{
	Script->SetText("if(x) { y; }");
	// Preprocess records the brace sections that GetTokens looks up by position.
	Script->Preprocess();
	FParser parse(Script);
	// In "if(x) { y; }" the opening brace sits at index 6, so the statement holds the four tokens
	// before it and the next read starts at index 7.
	const char *next = parse.GetTokens(Script->data);
	EXPECT_EQ(parse.TokenCount, 4);
	ASSERT_NE(parse.CurrentSection, nullptr);
	EXPECT_EQ(parse.CurrentSection->start_index, 6);
	EXPECT_EQ(parse.BraceKind, BRACE_OPEN);
	EXPECT_EQ(next, Script->data + 7);
	EXPECT_EQ(parse.StatementStart, Script->data);
	next = parse.GetTokens(next);
	EXPECT_EQ(parse.TokenCount, 1);
	EXPECT_EQ(parse.CurrentSection, nullptr);
	next = parse.GetTokens(next);
	EXPECT_EQ(parse.TokenCount, 0);
	ASSERT_NE(parse.CurrentSection, nullptr);
	EXPECT_EQ(parse.BraceKind, BRACE_CLOSE);
	// The closing brace is at index 11 of the 12-character text, so the read after it starts at
	// 12, the terminator, and the following one lands at 13.
	EXPECT_EQ(parse.CurrentSection->end_index, 11);
	EXPECT_EQ(next, Script->data + 12);
	// At the end of the text: no tokens, and the position is past it.
	next = parse.GetTokens(next);
	EXPECT_EQ(parse.TokenCount, 0);
	EXPECT_EQ(next, Script->data + 13);
}

TEST_F(QsParserTest, TokenizerFaults)
{
	struct Case
	{
		const char *text;
		const char *error;
	};
	// A statement that runs to the end of the text without ";" is reported on the line it started,
	// counted by the newlines before it; a lone quote yields neither tokens nor a fault.
	const Case cases[] = {
		{"a = 1", "Script 7, line 0: missing ';'\n"},
		{"\n\nx = \"open", "Script 7, line 2: missing ';'\n"},
		{"s = \"\\", "Script 7, line 0: missing ';'\n"},
		{"\"", ""},
		{"}", "Script 7, line 0: section not found!\n"},
		{"\nb }", "Script 7, line 1: section not found!\n"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Tokens(c.text), c.error) << c.text;
	// A brace the walk did not record (here, one written into the text
	// after it) has no section either.
	Script->SetText("x ;");
	// SetText alone is used here and the walk never runs, so GetTokens reaches this brace with no
	// recorded section.
	Script->data[2] = '{';
	FParser parse(Script);
	EXPECT_EQ(ReportedError(parse, [&] { parse.GetTokens(Script->data); }), "Script 7, line 0: section not found!\n");
}

TEST_F(QsParserTest, LongStatementsAreRefused)
{
	// 256 tokens fit; the 257th does not, nor a statement of 300.
	auto statement = [](int tokens) {
		std::string text = "x";
		for (int i = 1; i < tokens; i += 2)
			text += i + 1 < tokens ? "+1" : "+";
		return text + ";";
	};
	std::string text = statement(256);
	std::string tokens = Tokens(text.c_str());
	EXPECT_EQ(std::count(tokens.begin(), tokens.end(), ' ') + 1, 256);
	for (int count : {257, 300, 5000})
	{
		text = statement(count);
		EXPECT_EQ(Tokens(text.c_str()), "Script 7, line 0: statement too long\n") << count;
	}
	// One-character tokens without spaces need twice the text's length.
	text.assign(255, '(');
	// Each of the 255 one-character tokens must survive, which the count of parentheses checks.
	text += ';';
	tokens = Tokens(text.c_str());
	EXPECT_EQ(std::count(tokens.begin(), tokens.end(), '('), 255);
}

TEST_F(QsParserTest, ExpressionsEvaluateByTheOperatorTable)
{
	// fx holds 98304, which is 1.5 in 16.16 fixed point.
	Scopes->Level->NewVariable("i5", SV_INT)->value = 5;
	Scopes->Level->NewVariable("least", SV_INT)->value = INT32_MIN;
	Scopes->Level->NewVariable("minusone", SV_INT)->value = -1;
	Scopes->Level->NewVariable("fx", SV_FIXED)->value = 98304;
	DQsVariable *s = Scopes->Level->NewVariable("s", SV_STRING);
	s->string = "a";
	struct Case
	{
		const char *text;
		const char *result;
	};
	// Mixing a fixed operand makes the result fixed: 1.5 + 1 is 2.5, or 163840 in 16.16; a string
	// on the left concatenates, writing fixed values with four decimals; a string compared to a
	// number compares its leading digits; integer division and remainder truncate toward zero; a
	// literal too large for 32 bits becomes 2147483647.
	const Case cases[] = {
		{"2 + 3 * 4;", "int 14"},
		{"10 - 4 - 3;", "int 3"},
		{"3 * 4 / 8;", "int 0"},
		{"(1 + 2) * 3;", "int 9"},
		{"((7));", "int 7"},
		{"(1 + 2) * (3 + 4);", "int 21"},
		{"1 == 1.0;", "int 1"},
		{"\"ab\" == \"ab\";", "int 1"},
		{"\"ab\" == \"aB\";", "int 0"},
		{"\"12x\" == 12;", "int 1"},
		{"2 != 3;", "int 1"},
		{"1 < 2;", "int 1"},
		{"2 > 3;", "int 0"},
		{"2 <= 2;", "int 1"},
		{"3 >= 4;", "int 0"},
		{"1.5 > 1;", "int 1"},
		{"s + 1.5;", "string 'a1.5000'"},
		{"s + 2;", "string 'a2'"},
		{"s + \"b\";", "string 'ab'"},
		{"\"x\" + i5 + 1;", "string 'x51'"},
		{"7 / 2;", "int 3"},
		{"-7 / 2;", "int -3"},
		{"7 % 3;", "int 1"},
		{"-7 % 3;", "int -1"},
		{"1.5 + 1;", "fixed 163840"},
		{"fx * 2;", "fixed 196608"},
		{"fx / 2;", "fixed 49152"},
		{"1 - 0.5;", "fixed 32768"},
		{"6 | 3;", "int 7"},
		{"6 & 3;", "int 2"},
		{"~0;", "int -1"},
		{"!0;", "int 1"},
		{"!5;", "int 0"},
		{"0 || 2;", "int 1"},
		{"2 && 0;", "int 0"},
		{"2 && 3;", "int 1"},
		{"99999999999;", "int 2147483647"},
		{"\"text\";", "string 'text'"},
		// 32-bit integers wrap, never overflow.
		{"2147483647 + 1;", "int -2147483648"},
		{"-2147483647 - 2;", "int 2147483647"},
		{"65536 * 65536;", "int 0"},
		{"least / minusone;", "int -2147483648"},
		{"least % minusone;", "int 0"},
		{"least / 2;", "int -1073741824"},
		// Fixed products out of range are the indefinite integer.
		{"30000.0 * 30000.0;", "fixed -2147483648"},
	};
	for (const Case &c : cases)
	{
		svalue_t result;
		ASSERT_EQ(Evaluate(c.text, result), "") << c.text;
		EXPECT_EQ(Describe(result), c.result) << c.text;
	}
}

TEST_F(QsParserTest, LogicSkipsTheSideItDoesNotNeed)
{
	// The unevaluated side would fail.
	for (const char *text : {"1 || fail();", "0 && fail();", "1 || nosuchname;"})
	{
		svalue_t result;
		EXPECT_EQ(Evaluate(text, result), "") << text;
	}
	// "~" and "!" ignore whatever stands on their left.
	svalue_t result;
	// The name on the left is never looked up, or this would report an unknown variable; ~1 is -2
	// in two's complement.
	ASSERT_EQ(Evaluate("nosuchname ! 0;", result), "");
	EXPECT_EQ(Describe(result), "int 1");
	ASSERT_EQ(Evaluate("nosuchname ~ 1;", result), "");
	EXPECT_EQ(Describe(result), "int -2");
}

TEST_F(QsParserTest, AssignmentsAndSteps)
{
	// a and b live on the level scope and x and f on the script, so assignment reaches both.
	DQsVariable *a = Scopes->Level->NewVariable("a", SV_INT);
	DQsVariable *b = Scopes->Level->NewVariable("b", SV_INT);
	DQsVariable *x = Script->NewVariable("x", SV_INT);
	DQsVariable *f = Script->NewVariable("f", SV_FIXED);
	svalue_t result;
	// Assignment groups from the right and yields the stored value, so a chain sets every name.
	ASSERT_EQ(Evaluate("a = b = 3;", result), "");
	EXPECT_EQ(a->value, 3);
	EXPECT_EQ(b->value, 3);
	EXPECT_EQ(Describe(result), "int 3");

	x->value = 5;
	// The postfix form yields the value before the step and the prefix form the value after it.
	ASSERT_EQ(Evaluate("x++;", result), "");
	EXPECT_EQ(Describe(result), "int 5");
	EXPECT_EQ(x->value, 6);
	ASSERT_EQ(Evaluate("++x;", result), "");
	EXPECT_EQ(Describe(result), "int 7");
	ASSERT_EQ(Evaluate("--x;", result), "");
	EXPECT_EQ(Describe(result), "int 6");
	ASSERT_EQ(Evaluate("x--;", result), "");
	EXPECT_EQ(Describe(result), "int 6");
	EXPECT_EQ(x->value, 5);
	x->value = INT32_MAX;
	ASSERT_EQ(Evaluate("x++;", result), "");
	EXPECT_EQ(x->value, INT32_MIN);

	// A fixed variable steps by 1.0: 0.5 is 32768, and adding 65536 makes 98304.
	f->value = 32768;
	ASSERT_EQ(Evaluate("f++;", result), "");
	EXPECT_EQ(Describe(result), "fixed 32768");
	EXPECT_EQ(f->value, 98304);
	ASSERT_EQ(Evaluate("--f;", result), "");
	EXPECT_EQ(Describe(result), "fixed 32768");

	x->value = 5;
	// The expression's value stays fixed, 5.5 or 360448, but the int variable a stores only the
	// whole part, 5.
	ASSERT_EQ(Evaluate("a = x + 0.5;", result), "");
	EXPECT_EQ(Describe(result), "fixed 360448");
	EXPECT_EQ(a->value, 5);
}

TEST_F(QsParserTest, NamesThatAreNoIdentifiersStillHashSafely)
{
	// A string token names a variable for "=" and "++"; its bytes above 127
	// must not index before the chains.
	Script->NewVariable("\xE9\xE9", SV_INT)->value = 1;
	svalue_t result;
	EXPECT_EQ(Evaluate("\"\xE9\xE9\" = 4;", result), "");
	EXPECT_EQ(Script->VariableForName("\xE9\xE9")->value, 4);
	EXPECT_EQ(Evaluate("\"\xE9\xE9\"++;", result), "");
	EXPECT_EQ(Script->VariableForName("\xE9\xE9")->value, 5);
	// A name whose first byte matches a declared one but whose whole text does not is still
	// unknown.
	EXPECT_EQ(Evaluate("\"\xE9z\" = 4;", result), "Script 7, line 0: unknown variable '\xE9z'\n");
	EXPECT_EQ(Evaluate("\"\xFF\xFF\xFF\xFF\"++;", result), "Script 7, line 0: unknown variable '\xFF\xFF\xFF\xFF'\n");
}

TEST_F(QsParserTest, EvaluationFaults)
{
	Script->NewVariable("x", SV_INT);
	Script->NewVariable("y", SV_INT);
	struct Case
	{
		const char *text;
		const char *error;
	};
	// A minus right after another operator is not taken as a sign, so "2 * -3" cannot be
	// evaluated.
	const Case cases[] = {
		{"2 * -3;", "couldnt evaluate expression: \n"},
		{"1 2 3;", "couldnt evaluate expression: 1 2 3 \n"},
		{"\n7 % 0;", "Script 7, line 1: divide by zero\n"},
		{"1.0 / 0;", "divide by zero\n"},
		{"7 / 0;", "divide by zero\n"},
		{"7 / 0.0;", "divide by zero\n"},
		{"x ++ y;", "incorrect arguments to ++ operator\n"},
		{"x -- y;", "incorrect arguments to ++ operator\n"},
		{"nosuch;", "unknown variable 'nosuch'\n"},
		{"nosuch = 1;", "unknown variable 'nosuch'\n"},
		{"nosuch++;", "unknown variable 'nosuch'\n"},
		{"();", "couldnt evaluate expression: \n"},
		{"x + ;", "couldnt evaluate expression: \n"},
		{"sum = 1;", "attempt to set function to a value\n"},
		{"x.;", "misplaced closing paren\n"},
	};
	for (const Case &c : cases)
	{
		svalue_t result;
		const std::string error = Evaluate(c.text, result);
		const std::string expected =
		    strncmp(c.error, "Script ", 7) == 0 ? c.error : std::string("Script 7, line 0: ") + c.error;
		EXPECT_EQ(error, expected) << c.text;
	}
}

TEST_F(QsParserTest, CallsOfBuiltIns)
{
	Script->NewVariable("x", SV_INT)->value = 10;
	struct Case
	{
		const char *text;
		const char *result;
	};
	// An empty argument ends the list: count(1, , 3) is 1 and count(, 3) is 0. The dotted form
	// passes the left operand as the first argument, with or without parentheses, so x.count(2, 3)
	// counts three.
	const Case cases[] = {
		{"sum(1, 2, 3);", "int 6"},
		{"sum();", "int 0"},
		{"count();", "int 0"},
		{"count(1, , 3);", "int 1"},
		{"count(, 3);", "int 0"},
		{"count(1,);", "int 1"},
		{"count(sum(1, 2), (3 + 4));", "int 2"},
		{"sum(sum(1, 2), (3 + 4));", "int 10"},
		{"sum(x, sum(x, 1)) * 2;", "int 42"},
		{"join(\"a\" \"b\");", "string 'join:ab'"},
		{"join(1, 1.5, \"t\");", "string 'join:1|1.5|t'"},
		{"x.join();", "string 'join:10'"},
		{"x.join;", "string 'join:10'"},
		{"x.join(2, 3);", "string 'join:10|2|3'"},
		{"x.count(2, 3) + 1;", "int 4"},
		{"(x + 1).sum(1);", "int 12"},
	};
	for (const Case &c : cases)
	{
		svalue_t result;
		ASSERT_EQ(Evaluate(c.text, result), "") << c.text;
		EXPECT_EQ(Describe(result), c.result) << c.text;
	}
}

TEST_F(QsParserTest, CallFaults)
{
	// A script variable does not hide a built-in from calls.
	Script->NewVariable("sum", SV_INT);
	Script->NewVariable("x", SV_INT);
	struct Case
	{
		const char *text;
		const char *error;
	};
	const Case cases[] = {
		{"nosuch(1);", "no such function: 'nosuch'\n"},
		{"notfunc(1);", "'notfunc' not a function\n"},
		{"x.notfunc();", "'notfunc' not a function\n"},
		{"x.nosuch();", "no such function: 'nosuch'\n"},
		{"sum(1) 2;", "misplaced closing paren\n"},
		{"sum(x));", "couldnt evaluate expression: x ) \n"},
		{"fail(1);", "test built-in failed\n"},
		{"sum(1, nosuch);", "unknown variable 'nosuch'\n"},
	};
	for (const Case &c : cases)
	{
		svalue_t result;
		EXPECT_EQ(Evaluate(c.text, result), std::string("Script 7, line 0: ") + c.error) << c.text;
	}
	svalue_t result;
	// After all those faults, sum is still reached as a built-in despite the script variable of
	// that name.
	ASSERT_EQ(Evaluate("sum(2, 3);", result), "");
	EXPECT_EQ(Describe(result), "int 5");
}

TEST_F(QsParserTest, CallsWithManyArguments)
{
	// 127 arguments fill a statement's 256 tokens; a call of more can only
	// be refused.
	auto call = [](int count) {
		// count(1 with 126 more ",1" and the closing ");" is 1+1+127+126+1 = 256 tokens; 128
		// arguments need 258.
		std::string text = "count(1";
		for (int i = 1; i < count; i++)
			text += ",1";
		return text + ");";
	};
	svalue_t result;
	ASSERT_EQ(Evaluate(call(127).c_str(), result), "");
	EXPECT_EQ(Describe(result), "int 127");
	for (int count : {128, 200})
		EXPECT_EQ(Evaluate(call(count).c_str(), result), "Script 7, line 0: statement too long\n") << count;
}

TEST_F(QsParserTest, LineSpecialsAreCalledWithTheArguments)
{
	// Calling with one argument is refused as too few, and the call count stays at 1, so the
	// special is not run then.
	const FLineSpecial special = {"Test_Special", 80, 2, 5, 5};
	DQsVariable *line = global_script->NewVariable("Test_Special", SV_LINESPECIAL);
	line->special = &special;
	FSpecialRecorder recorder({80});
	SpecialResult = 4;
	SpecialCallCount = 0;
	svalue_t result;
	ASSERT_EQ(Evaluate("Test_Special(1, 2, 3);", result), "");
	ASSERT_EQ(SpecialCallCount, 1);
	EXPECT_EQ(LastSpecialCall.Special, 80);
	// Arguments not given are passed as zero up to five, and the special's return value, 4,
	// becomes the expression's value.
	EXPECT_EQ(std::vector<int>(LastSpecialCall.Args, LastSpecialCall.Args + 5), (std::vector<int>{1, 2, 3, 0, 0}));
	EXPECT_EQ(Describe(result), "int 4");
	EXPECT_EQ(Evaluate("Test_Special(1);", result), "Script 7, line 0: Insufficient parameters for 'Test_Special'\n");
	EXPECT_EQ(SpecialCallCount, 1);
}

TEST_F(QsParserTest, ErrorsCountTheLinesBeforeTheStatement)
{
	const char text[] = "a;\nb;\n\nc = nosuch;";
	Script->SetText(text);
	Script->Preprocess();
	Script->NewVariable("a");
	Script->NewVariable("b");
	Script->NewVariable("c");
	FParser parse(Script);
	std::vector<std::string> errors;
	const char *rover = Script->data;
	// Each statement's fault is caught on its own, so one failing statement does not stop the loop
	// from reaching the next.
	while (rover < Script->data + Script->len)
	{
		errors.push_back(ReportedError(parse, [&] {
			rover = parse.GetTokens(rover);
			svalue_t result;
			parse.EvaluateExpression(result, 0, parse.TokenCount - 1);
		}));
	}
	EXPECT_EQ(errors, (std::vector<std::string>{"", "", "Script 7, line 3: unknown variable 'nosuch'\n"}));
	// With the cursor outside the text, the line is 0.
	parse.Cursor = Script->data + Script->len + 5;
	EXPECT_EQ(ReportedError(parse, [] { script_error("late\n"); }), "Script 7, line 0: late\n");
}

TEST_F(QsParserTest, ReportedTextsAreBounded)
{
	const std::string longtext(5000, 'x');
	try
	{
		script_error("%s", longtext.c_str());
		FAIL();
	}
	catch (const CQsError &error)
	{
		// A message longer than the limit is cut, keeping 2047 characters here and 1023 for
		// QS_Error below.
		EXPECT_EQ(strlen(error.GetMessage()), 2047u);
	}
	try
	{
		QS_Error("%s", longtext.c_str());
		FAIL();
	}
	catch (const CQuilletScriptError &error)
	{
		EXPECT_EQ(strlen(error.GetMessage()), 1023u);
	}
	// The reported error is of the engine's family.
	try
	{
		QS_Error("Script %d, line %d: %s", 1, 2, "x\n");
	}
	catch (const CYelkError &error)
	{
		EXPECT_STREQ(error.GetMessage(), "Script 1, line 2: x\n");
	}
}

TEST_F(QsParserTest, TheDebugDumpListsTokensWhenAsked)
{
	Script->SetText("if(\"s\" + 1) { }");
	Script->Preprocess();
	FParser parse(Script);
	parse.GetTokens(Script->data);
	{
		FPrintCapture capture;
		parse.PrintTokens();
		// The first dump ran with the switch still off and printed nothing; turning it on inside
		// the block makes the second dump print.
		script_debug = true;
		EXPECT_EQ(capture.Text(), "");
	}
	FPrintCapture capture;
	parse.PrintTokens();
	// The opening brace is at offset 12 of "if(\"s\" + 1) { }", counting the quotes and spaces
	// before it.
	EXPECT_EQ(capture.Text(), "\n'if' \t\t --function name\n'(' \t\t --operator\n's' \t\t --string"
	                          "\n'+' \t\t --operator\n'1' \t\t --number\n')' \t\t --operator\n"
	                          "current section: offset 12\n");
}

} // namespace
