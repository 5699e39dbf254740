#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"

namespace
{

std::vector<std::string> Split(const char *text, bool noescapes = false)
{
	FCommandLine args(text, noescapes);
	std::vector<std::string> out;
	for (int i = 0; i < args.argc(); i++)
		out.push_back(args[i]);
	return out;
}

using Args = std::vector<std::string>;

TEST(CommandLineTest, Tokens)
{
	struct Case
	{
		const char *text;
		bool noescapes;
		Args args;
	};
	const Case cases[] = {
		{ "", false, {} },
		{ "  \t ", false, {} },
		{ "echo a b", false, { "echo", "a", "b" } },
		{ "  echo   \"a b\"  c ", false, { "echo", "a b", "c" } },
		// The closing quote ends the token; text after it starts a new one.
		{ "a\"b c\"d", false, { "a", "b c", "d" } },
		{ "say \"unclosed quote", false, { "say", "unclosed quote" } },
		{ "say \"\"", false, { "say", "" } },
		// Escapes inside quotes.
		{ "say \"x\\\"y\"", false, { "say", "x\"y" } },
		{ "say \"a\\\\b\"", false, { "say", "a\\b" } },
		{ "say \"\\cRed\"", false, { "say", "\x1c" "Red" } },
		{ "say \"a\\qb\"", false, { "say", "a\\qb" } },
		{ "say \"ends\\", false, { "say", "ends\\" } },
		// With escapes off a backslash is a plain character: the quote after
		// it closes the token, and the last quote opens an empty one.
		{ "say \"\\cRed\"", true, { "say", "\\cRed" } },
		{ "say \"x\\\"y\"", true, { "say", "x\\", "y", "" } },
		// Outside quotes, escapes mean nothing.
		{ "say a\\cb", false, { "say", "a\\cb" } },
		// Bytes of 0x80 and above split words outside quotes only.
		{ "a\x80" "b\xff" "c", false, { "a", "b", "c" } },
		{ "\"a\x80" "b\"", false, { "a\x80" "b" } },
	};
	for (const Case &c : cases)
		EXPECT_EQ(Split(c.text, c.noescapes), c.args) << '[' << c.text << ']';
}

TEST(CommandLineTest, VariableSubstitution)
{
	FStringCVar words("test_subst", "two words", 0);
	FIntCVar number("test_substnum", 42, 0);

	struct Case
	{
		const char *text;
		Args args;
	};
	const Case cases[] = {
		// A value with spaces stays one argument.
		{ "echo $test_subst", { "echo", "two words" } },
		{ "echo $TEST_SUBSTNUM!", { "echo", "$TEST_SUBSTNUM!" } },
		{ "echo $TEST_SUBSTNUM", { "echo", "42" } },
		{ "echo $test_no_such_var", { "echo", "$test_no_such_var" } },
		{ "echo \"$test_subst\"", { "echo", "$test_subst" } },
		{ "echo x$test_subst", { "echo", "x$test_subst" } },
		{ "echo $", { "echo", "$" } },
		{ "$test_substnum", { "42" } },
	};
	for (const Case &c : cases)
		EXPECT_EQ(Split(c.text), c.args) << c.text;
}

TEST(CommandLineTest, ShiftDropsTheFirstArgument)
{
	FCommandLine args("cmd one two");
	ASSERT_EQ(args.argc(), 3);
	args.Shift();
	EXPECT_EQ(args.argc(), 3);
	EXPECT_STREQ(args[0], "one");
	EXPECT_STREQ(args[1], "two");
	EXPECT_STREQ(args[2], "two");
}

TEST(CommandLineTest, SourceTextIsBorrowedUnchanged)
{
	const char *text = "cmd \"a b\"";
	FCommandLine args(text);
	EXPECT_EQ(args.argc(), 2);
	EXPECT_EQ(args.args(), text);
	EXPECT_STREQ(text, "cmd \"a b\"");
}

} // namespace
