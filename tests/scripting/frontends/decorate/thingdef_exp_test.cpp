// DECORATE expressions: the text read into expression trees.

#include <gtest/gtest.h>

#include <string>

#include "core/m_random.h"
#include "objects/namespaces.h"
#include "scripting/frontends/decorate/thingdef_decorate.h"
#include "scripting/frontends/decorate/decorate_testing.h"
#include "support/state_table_driver.h"

namespace
{

// Checks the DECORATE expression parser by parsing short texts and comparing a printed dump of
// each tree with an expected string. SetUp makes sure the actor classes exist before any parse.
// Parse opens a scanner over the text, calls ParseExpression without a namespace, dumps and frees
// the tree, and can report the first token left unread. The tests cover precedence and grouping,
// the built-in function forms, tokens that end an expression, fatal syntax errors, named random
// streams, the nesting limit, and resolving at once inside a namespace.
class DecorateExpressionTest : public ::testing::Test
{
protected:
	void SetUp() override { EnsureActorClasses(); }

	// The tree of the text, unresolved, and what follows it.
	static std::string Parse(const char *text, std::string *rest = nullptr)
	{
		FScanner sc;
		OpenTestScript(sc, text);
		// Without the namespace argument the tree comes back unresolved, so the dump shows the
		// grammar's shape rather than folded values; the last test passes one and gets 14.
		FxExpression *x = ParseExpression(sc, nullptr);
		std::string dump = DumpExpression(x);
		// The caller owns the returned tree, so it is freed once it has been dumped.
		delete x;
		if (rest != nullptr)
			*rest = sc.GetToken() ? sc.TokenText : "";
		return dump;
	}
};

TEST_F(DecorateExpressionTest, GrammarGivesTheTreeShapes)
{
	struct Case
	{
		const char *text;
		const char *tree;
	};
	// Each binary node is dumped in its own parentheses, so the nesting shows what bound first: 10
	// - 4 - 3 groups from the left, while assignment and ?: group from the right. A compound
	// assignment becomes an op= node whose right side applies the operator to self.
	const Case cases[] = {
		{"2 + 3 * 4", "(2 + (3 * 4))"},
		{"1 << 2 + 1", "(1 << (2 + 1))"},
		{"10 - 4 - 3", "((10 - 4) - 3)"},
		// Equality binds tighter than the bit operators.
		{"a == b & c", "((a == b) & c)"},
		{"a & b == c", "(a & (b == c))"},
		{"a | b ^ c & d", "(a | (b ^ (c & d)))"},
		{"a || b && c", "(a || (b && c))"},
		{"a < b == c >= d", "((a < b) == (c >= d))"},
		{"a ? b : c ? d : e", "(a ? b : (c ? d : e))"},
		{"a = b = 3", "(a = (b = 3))"},
		{"a += 2", "(a op= (self + 2))"},
		{"a >>>= 1", "(a op= (self >>> 1))"},
		{"-v", "-v"},
		{"--v", "--v"},
		{"!(!v)", "!!v"},
		{"~v[2]", "~v[2]"},
		{"m[1][2]++", "m[1][2]++"},
		{"true && false", "(true && false)"},
		{"1.5", "1.5f"},
		{"\"words\" == 'ident'", "('words' == 'ident')"},
		{"bool(1) + int(2.5) + float(3)", "((bool(1) + int(2.5f)) + float(3))"},
		{"state(\"\")", "nullstate"},
		{"state(\"None\")", "nullstate"},
		{"state(\"See\")", "call ResolveState([label None See])"},
		{"state(v + 1)", "call ResolveState(stateindex((v + 1)))"},
		{"random(1, 6)", "random(int(1), int(6))"},
		{"FRANDOM(0.5, 1)", "frandom(float(0.5f), float(1))"},
		{"random2()", "random2(-1)"},
		{"random2(255)", "random2(int(255))"},
		{"randompick(1, 2, 3)", "pick(int(1), int(2), int(3))"},
		{"frandompick(1.5, 2)", "pick(float(1.5f), float(2))"},
		{"atan2(dy, dx)", "atan2(dy, dx)"},
		{"VectorAngle(a, b)", "atan2(b, a)"},
		{"abs(-3)", "abs(-3)"},
		{"clamp(v, 0, 10)", "min(max(v, 0), 10)"},
		{"min(a, b, c)", "min(a, b, c)"},
		{"Max(a)", "max(a)"},
		{"somefunc(1, v)", "call somefunc(1, v)"},
		{"nothing()", "call nothing()"},
		{"plain", "plain"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Parse(c.text), c.tree) << c.text;
}

TEST_F(DecorateExpressionTest, OperatorsTheGrammarLacksEndTheExpression)
{
	struct Case
	{
		const char *text;
		const char *tree;
		const char *rest;
	};
	// None of these tokens is a DECORATE operator, so parsing stops after the left operand and
	// leaves the token unread; the semicolon case shows the same thing for an ordinary end.
	const Case cases[] = {
		{"a ** b", "a", "**"},
		{"a ~== b", "a", "~=="},
		{"a <>= b", "a", "<>="},
		{"a :: b", "a", "::"},
		{"a -> b", "a", "->"},
		{"a . b", "a", "."},
		{"1 + 2; 3", "(1 + 2)", ";"},
	};
	for (const Case &c : cases)
	{
		std::string rest;
		EXPECT_EQ(Parse(c.text, &rest), c.tree) << c.text;
		EXPECT_EQ(rest, c.rest) << c.text;
	}
}

TEST_F(DecorateExpressionTest, BadPrimariesAndPunctuationAreFatal)
{
	struct Case
	{
		const char *text;
		const char *message;
	};
	const Case cases[] = {
		// A prefix operator takes only a primary.
		{"- -x", "Unexpected token '-'"},
		{"1 + )", "Unexpected token ')'"},
		{"random 1", "Expected '(' but got integer constant '1' instead."},
		{"random[] (1, 2)", "Expected identifier but got ']' instead."},
		{"(1 + 2", "Missing token (unexpected end of file)."},
	};
	for (const Case &c : cases)
		EXPECT_EQ(FatalErrorOf([&] { Parse(c.text); }), ScriptErrorText(1, c.message)) << c.text;
}

TEST_F(DecorateExpressionTest, RandomStreamsAreFoundByNameAndCreatedOnFirstUse)
{
	FScanner sc;
	// The first two calls both read the same bracketed name; the third call meets the '(' with no
	// bracket in front of it.
	OpenTestScript(sc, "[decoratetestrng] [decoratetestrng] (");
	FRandom *first = ParseRandomStream(sc);
	FRandom *second = ParseRandomStream(sc);
	ASSERT_NE(first, nullptr);
	// Looking up the same name a second time returns the stream made by the first lookup, not a
	// new one.
	EXPECT_EQ(first, second);
	EXPECT_NE(first, &pr_exrandom);
	// With no bracket the shared default stream is returned and nothing is consumed.
	EXPECT_EQ(ParseRandomStream(sc), &pr_exrandom);
	// The "(" is left for the function's arguments.
	EXPECT_TRUE(sc.CheckToken('('));
}

TEST_F(DecorateExpressionTest, NestingPastTheLimitIsFatalAndTheLimitItselfIsRead)
{
	auto nested = [](int depth) {
		// Wraps 1 in depth pairs of parentheses; depth 2 gives ((1)).
		return std::string(size_t(depth), '(') + "1" + std::string(size_t(depth), ')');
	};
	// 998 levels parse, and the redundant parentheses vanish from the dump.
	EXPECT_EQ(Parse(nested(998).c_str()), "1");
	EXPECT_EQ(FatalErrorOf([&] { Parse(nested(5000).c_str()); }), ScriptErrorText(1, "Expression nested too deeply"));
	// The count starts again after the error.
	EXPECT_EQ(Parse(nested(998).c_str()), "1");
}

TEST_F(DecorateExpressionTest, ANamespaceResolvesAtOnceAndAFailureGivesNull)
{
	PNamespace *ns = Namespaces.NewNamespace(0);
	FScanner sc;
	OpenTestScript(sc, "2 + 3 * 4 ; 1 / 0");
	// With a namespace the tree is resolved at once, so 2 + 3 * 4 folds to the constant 14.
	FxExpression *folded = ParseExpression(sc, nullptr, ns);
	ASSERT_NE(folded, nullptr);
	EXPECT_EQ(DumpExpression(folded), "14");
	delete folded;
	// The caller, not the parser, has to consume the semicolon between the two expressions.
	sc.MustGetToken(';');
	// The error counter is global, so it is saved here and restored at the end to keep this
	// expected failure out of other tests' counts.
	const int errors = FScriptPosition::ErrorCounter;
	// Capturing stdout keeps the printed resolve error for 1 / 0 out of the test log.
	testing::internal::CaptureStdout();
	EXPECT_EQ(ParseExpression(sc, nullptr, ns), nullptr);
	testing::internal::GetCapturedStdout();
	EXPECT_GT(FScriptPosition::ErrorCounter, errors);
	FScriptPosition::ErrorCounter = errors;
}

} // namespace
