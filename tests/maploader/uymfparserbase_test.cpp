// The UYMF key reader: assignments and their values, the value checks with
// their messages, and the skipping of unknown keys and blocks.

#include <gtest/gtest.h>

#include <strings.h>

#include <cmath>
#include <string>

#include "core/i_error.h"
#include "maploader/uymfparserbase.h"
#include "support/developer_level.h"

namespace
{

class KeyReader : public UYMFParserBase
{
public:
	explicit KeyReader(const std::string &text)
	{
		sc.OpenMem("KEYS", text.data(), text.size());
		sc.SetCMode(true);
	}

	using UYMFParserBase::CheckAngle;
	using UYMFParserBase::CheckBool;
	using UYMFParserBase::CheckFloat;
	using UYMFParserBase::CheckInt;
	using UYMFParserBase::CheckString;
	using UYMFParserBase::ParseKey;
	using UYMFParserBase::Skip;

	FScanner &Scanner() { return sc; }
	const FString &ValueString() const { return valueString; }
	void SetValueString(const char *text) { valueString = text; }
};

template<class F> std::string OutputOf(F &&call)
{
	testing::internal::CaptureStdout();
	call();
	return testing::internal::GetCapturedStdout();
}

// A scanner message as it reaches standard output, colour codes removed.
std::string Message(int line, const std::string &text)
{
	return "Script error, \"KEYS\" line " + std::to_string(line) + ":\n" + text + "\n";
}

// Key names print as the name table holds them: letter case may differ.
bool SameText(const std::string &a, const std::string &b)
{
	return strcasecmp(a.c_str(), b.c_str()) == 0;
}

TEST(UYMFParserBaseTest, ParseKeyClassifiesTheValue)
{
	const struct Case
	{
		const char *text;
		const char *key;
		int kind;
		int intValue;
		double floatValue;
		const char *valueString; // what the string field holds afterwards
		const char *output;
	} cases[] = {
		{"offsetx = 12;", "offsetx", TK_IntConst, 12, 12.0, "before", ""},
		{"x = 0x10;", "x", TK_IntConst, 16, 16.0, "before", ""},
		// A float sets only the double; the integer was cleared.
		{"alpha = 2.5;", "alpha", TK_FloatConst, 0, 2.5, "before", ""},
		{"alpha = 1e2;", "alpha", TK_FloatConst, 0, 100.0, "before", ""},
		// A string sets neither number.
		{"texturetop = \"WALL\";", "texturetop", TK_StringConst, 0, 0.0, "WALL", ""},
		{"blocking = true;", "blocking", TK_True, 0, 0.0, "before", ""},
		{"blocking = FALSE;", "blocking", TK_False, 0, 0.0, "before", ""},
		{"renderstyle = add;", "renderstyle", TK_Identifier, 0, 0.0, "before", ""},
		{"id = 5u;", "id", TK_UIntConst, 5, 5.0, "before", ""},
		// Signs apply to both numbers.
		{"y = -64;", "y", TK_IntConst, -64, -64.0, "before", ""},
		{"y = -2.5;", "y", TK_FloatConst, 0, -2.5, "before", ""},
		{"y = +7;", "y", TK_IntConst, 7, 7.0, "before", ""},
		// 2147483648 does not fit: the scanner wraps the integer and copies
		// it to the double, and the sign flips both; the integer wraps back.
		{"y = -2147483648;", "y", TK_IntConst, INT32_MIN, 2147483648.0, "before", ""},
		// A sign before a non-number is reported, and the token is used.
		{"y = -\"text\";", "y", TK_StringConst, 0, 0.0, "text", "Numeric constant expected"},
		{"y = +true;", "y", TK_True, 0, 0.0, "before", "Numeric constant expected"},
	};
	for (const Case &c : cases)
	{
		KeyReader reader(c.text);
		reader.SetValueString("before");
		// Leftovers of an earlier read must not show through.
		reader.Scanner().IntValue = 99;
		reader.Scanner().FloatValue = 99;
		FName key;
		bool isblock = true;
		std::string output = OutputOf([&] { key = reader.ParseKey(false, &isblock); });
		EXPECT_EQ(key, FName(c.key)) << c.text;
		EXPECT_FALSE(isblock) << c.text;
		EXPECT_EQ(reader.Scanner().TokenKind, c.kind) << c.text;
		EXPECT_EQ(reader.Scanner().IntValue, c.intValue) << c.text;
		EXPECT_EQ(reader.Scanner().FloatValue, c.floatValue) << c.text;
		EXPECT_STREQ(reader.ValueString().GetChars(), c.valueString) << c.text;
		EXPECT_EQ(output, *c.output ? Message(1, c.output) : "") << c.text;
	}
}

TEST(UYMFParserBaseTest, ABlockAfterTheKeyIsLeftToTheCaller)
{
	KeyReader reader("thing { x = 1; }");
	bool isblock = false;
	EXPECT_EQ(reader.ParseKey(true, &isblock), FName("thing"));
	EXPECT_TRUE(isblock);
	// The block's first key is next.
	EXPECT_EQ(reader.ParseKey(), FName("x"));
	EXPECT_EQ(reader.Scanner().IntValue, 1);

	// Without the permission the brace is a missing "=".
	KeyReader strict("thing { x = 1; }");
	std::string error;
	try
	{
		strict.ParseKey(false);
	}
	catch (const CRecoverableError &e)
	{
		error = e.GetMessage();
	}
	EXPECT_NE(error.find("Script error, \"KEYS\" line 1"), std::string::npos) << error;
}

TEST(UYMFParserBaseTest, AMissingEqualsOrSemicolonIsTheScannersError)
{
	for (const char *text : {"x 5;", "x = 5", "x = 5 y = 6;", "x"})
	{
		KeyReader reader(text);
		std::string error;
		try
		{
			reader.ParseKey();
		}
		catch (const CRecoverableError &e)
		{
			error = e.GetMessage();
		}
		EXPECT_EQ(error.rfind("Script error, \"KEYS\" line 1:\n", 0), 0u) << text << ": " << error;
	}
}

TEST(UYMFParserBaseTest, ChecksGiveTheirValueOrAMessage)
{
	enum Check
	{
		Int,
		Float,
		Angle,
		Bool,
		String
	};
	const struct Case
	{
		Check check;
		const char *text;
		double expected; // the number, or 1/0 for a bool
		const char *expectedString;
		const char *message;
	} cases[] = {
		{Int, "k = 5;", 5, nullptr, ""},
		{Int, "k = -5;", -5, nullptr, ""},
		{Int, "k = 5.0;", 0, nullptr, "Integer value expected for key 'k'"},
		{Int, "k = \"5\";", 0, nullptr, "Integer value expected for key 'k'"},
		{Int, "k = 5u;", 5, nullptr, "Integer value expected for key 'k'"},
		{Float, "k = 5;", 5.0, nullptr, ""},
		{Float, "k = 0.25;", 0.25, nullptr, ""},
		{Float, "k = \"x\";", 0.0, nullptr, "Floating point value expected for key 'k'"},
		{Float, "k = true;", 0.0, nullptr, "Floating point value expected for key 'k'"},
		{Angle, "k = 450;", 90.0, nullptr, ""},
		{Angle, "k = -90;", 270.0, nullptr, ""},
		{Angle, "k = 360;", 0.0, nullptr, ""},
		{Angle, "k = 720.0;", 0.0, nullptr, ""},
		{Angle, "k = 45;", 45.0, nullptr, ""},
		{Angle, "k = \"x\";", 0.0, nullptr, "Floating point value expected for key 'k'"},
		{Bool, "k = true;", 1, nullptr, ""},
		{Bool, "k = false;", 0, nullptr, ""},
		{Bool, "k = 1;", 0, nullptr, "Boolean value expected for key 'k'"},
		{Bool, "k = \"true\";", 0, nullptr, "Boolean value expected for key 'k'"},
		{String, "k = \"abc\";", 0, "abc", ""},
		// The string read before stays.
		{String, "k = 3;", 0, "earlier", "String value expected for key 'k'"},
		{String, "k = abc;", 0, "earlier", "String value expected for key 'k'"},
	};
	for (const Case &c : cases)
	{
		KeyReader reader(c.text);
		reader.SetValueString("earlier");
		double number = 0;
		FString string;
		std::string output = OutputOf([&] {
			FName key = reader.ParseKey();
			switch (c.check)
			{
			case Int:
				number = reader.CheckInt(key);
				break;
			case Float:
				number = reader.CheckFloat(key);
				break;
			case Angle:
				number = reader.CheckAngle(key);
				break;
			case Bool:
				number = reader.CheckBool(key);
				break;
			case String:
				string = reader.CheckString(key);
				break;
			}
		});
		if (c.expectedString != nullptr)
			EXPECT_STREQ(string.GetChars(), c.expectedString) << c.text;
		else
			EXPECT_EQ(number, c.expected) << c.text;
		EXPECT_TRUE(SameText(output, *c.message ? Message(1, c.message) : "")) << c.text << ": " << output;
		// Parsing goes on after a message.
		EXPECT_FALSE(reader.Scanner().GetString()) << c.text;
	}
}

TEST(UYMFParserBaseTest, AnglesLandOnTheBinaryAngleGrid)
{
	// A value between two grid steps is rounded to the nearer one.
	const double step = 360.0 / 4294967296.0;
	KeyReader reader("k = 0.00000001;");
	FName key = reader.ParseKey();
	const double angle = reader.CheckAngle(key);
	EXPECT_EQ(std::fmod(angle, step), 0.0);
	EXPECT_NEAR(angle, 0.00000001, step / 2);

	// Values far outside a turn and values no number fits stay in range.
	for (const char *text : {"k = 1e300;", "k = -1e300;", "k = 4294967296000.5;"})
	{
		KeyReader far(text);
		FName farkey = far.ParseKey();
		const double value = far.CheckAngle(farkey);
		EXPECT_GE(value, 0.0) << text;
		EXPECT_LT(value, 360.0) << text;
	}
}

TEST(UYMFParserBaseTest, SkipPassesOverUnknownKeysAndBlocks)
{
	const struct Case
	{
		const char *text;
		const char *next; // the string read after the skip; "" at the end
	} cases[] = {
		{"unknown = 5; next", "next"},
		{"unknown = \"a ; b\"; next", "next"},
		{"unknown { a = 1; } next", "next"},
		{"unknown { a = 1; inner { b = 2; { } } c = 3; } next", "next"},
		// The end of the text ends the skip.
		{"unknown { a = 1; inner { ", ""},
		{"unknown = 5", ""},
	};
	for (const Case &c : cases)
	{
		KeyReader reader(c.text);
		reader.Scanner().MustGetString();
		std::string output = OutputOf([&] { reader.Skip(); });
		EXPECT_EQ(output, "") << c.text;
		const bool more = reader.Scanner().GetString();
		EXPECT_STREQ(more ? reader.Scanner().TokenText : "", c.next) << c.text;
	}
}

TEST(UYMFParserBaseTest, SkipReportsTheKeyFromDeveloperLevelTwo)
{
	for (int level : {0, 1, 2, 3})
	{
		DeveloperLevel developer(level);
		KeyReader reader("\n\nmystery = 1;");
		reader.Scanner().MustGetString();
		std::string output = OutputOf([&] { reader.Skip(); });
		EXPECT_EQ(output, level >= 2 ? Message(3, "Ignoring unknown UYMF key \"mystery\".") : "") << level;
	}
}

TEST(UYMFParserBaseTest, SkipNeedsAnAssignmentOrABlock)
{
	KeyReader reader("unknown 5;");
	reader.Scanner().MustGetString();
	std::string error;
	try
	{
		reader.Skip();
	}
	catch (const CRecoverableError &e)
	{
		error = e.GetMessage();
	}
	EXPECT_EQ(error.rfind("Script error, \"KEYS\" line 1:\n", 0), 0u) << error;
}

} // namespace
