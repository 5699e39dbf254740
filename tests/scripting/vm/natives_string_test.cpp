// The string, string-table and object natives and the script formatter,
// called through the frame stack and from a script function.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/stringtable.h"
#include "objects/objects_testing.h"
#include "objects/types.h"
#include "scripting/vm/stringformat.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmexec_testing.h"
#include "scripting/vm/vmfunction.h"
#include "video/gi.h"

namespace
{

// The return flag of the last result.
constexpr int FINAL_NATIVES_STRING = 0x80;

// TearDown also frees GStrings, so strings set by one test do not remain for the next.
class StringNativesTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
		InitThingdef();
	}
	void TearDown() override
	{
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		VMFunction::DestroyAll();
		GStrings.FreeData();
		ObjectTest::TearDown();
	}

	// Returns the function in the record's VMPointer slot. When the struct has no such method, the
	// expectation fails and null is returned.
	static VMNativeFunction *Native(const char *type, const char *name)
	{
		const AFuncDesc *record = FindFunction(NewNativeStruct(FName(type), nullptr), name);
		EXPECT_NE(record, nullptr) << type << "." << name;
		return record != nullptr ? *record->VMPointer : nullptr;
	}
};

// The formatted text, or the abort message.
std::string Formatted(std::vector<VMValue> cells)
{
	// FStringFormat is called directly with no defaults and no return slot; cells[0] is the format
	// string.
	TArray<VMValue> defaults;
	try
	{
		return FStringFormat(cells.data(), defaults, int(cells.size()), nullptr, 0).GetChars();
	}
	catch (CVMAbortException &err)
	{
		// An abort message must begin with the prefix. The rest follows "abort: " so a case can
		// state it in full.
		std::string text = err.what();
		const std::string prefix = "VM execution aborted: string format failed. ";
		EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
		return "abort: " + text.substr(prefix.size());
	}
}

// %d truncates doubles toward zero (2.9 gives 2, -2.9 gives -2) and gives -2147483648 for NaN and
// for values outside int range. %f accepts an int. The argument total in abort messages counts
// every cell, the format string included: "%3$d" with two numbers reports 3 total. A lone trailing
// % or %5 is dropped, and an unknown letter such as %q is copied as written. One space flag works,
// but two spaces leave the spec as plain text.
TEST(StringFormatTest, FormatsAndAborts)
{
	const double nan = std::numeric_limits<double>::quiet_NaN();
	int object;
	struct Case
	{
		std::vector<VMValue> Cells;
		std::string Expect;
	} cases[] = {
		{{"plain text"}, "plain text"},
		{{"%d/%d %s %.1f", 3, 7, "hp", 2.25}, "3/7 hp 2.2"},
		{{"%d", 2.9}, "2"},
		{{"%d", -2.9}, "-2"},
		{{"%d", nan}, "-2147483648"},
		{{"%d", 1e12}, "-2147483648"},
		{{"%d", -1e12}, "-2147483648"},
		{{"%x", 255}, "ff"},
		{{"%c", 65}, "A"},
		{{"%f", 3}, "3.000000"},
		{{"%5.2f|%-4d|%+d", 1.5, 7, 3}, " 1.50|7   |+3"},
		{{"%2$d %1$d", 1, 2}, "2 1"},
		{{"%1$s and %1$s", "again"}, "again and again"},
		{{"%1$d %d", 1, 2}, "abort: Cannot mix explicit and implicit arguments."},
		{{"%d %1$d", 1, 2}, "abort: Cannot mix explicit and implicit arguments."},
		{{"%-$d", 1}, "abort: Expected a numeric value for argument number, got '-'."},
		// A conversion letter ends the conversion before the "$".
		{{"%x$d", 26}, "1a$d"},
		{{"%.$d", 1}, "abort: Expected a numeric value for argument number, got '.'."},
		{{"%3$d", 1, 2}, "abort: Not enough arguments for format (tried to access argument 3, 3 total)."},
		{{"%00$d", 1}, "abort: Not enough arguments for format (tried to access argument 0, 2 total)."},
		{{"%d %d", 1}, "abort: Not enough arguments for format."},
		{{"100%%"}, "100%"},
		{{"trailing %"}, "trailing "},
		{{"trailing %5"}, "trailing "},
		{{"%q and %d", 4}, "%q and 4"},
		{{"[% d]", 5}, "[ 5]"},
		{{"[%  d]", 5}, "[%  d]"},
		{{"%s", 5}, "abort: Expected a string for format %s."},
		{{"%-8s", 5}, "abort: Expected a string for format %-8s."},
		{{"%p", 5}, "abort: Expected a pointer for format %p."},
		{{"%d", "five"}, "abort: Expected a numeric value for format %d."},
		{{"%g", VMValue(static_cast<void *>(&object))}, "abort: Expected a numeric value for format %g."},
		{{"%s|%5s", "a", "b"}, "a|    b"},
	};
	// A failing case is reported with its format string.
	for (Case &c : cases)
		EXPECT_EQ(Formatted(c.Cells), c.Expect) << c.Cells[0].s().GetChars();
}

// The expected text comes from FString::Format with the same pointer, so the test holds whatever
// form %p takes.
TEST(StringFormatTest, PointersFormatAsTheEngineStringsDo)
{
	int object;
	FString expect;
	expect.Format("<%p>", static_cast<void *>(&object));
	EXPECT_EQ(Formatted({"<%p>", VMValue(static_cast<void *>(&object))}), expect.GetChars());
}

// One call of a native through the frame stack with hand-made cells; a
// string result comes back as text, an int as its decimal text.
std::string CallNative(VMNativeFunction *func, std::vector<VMValue> cells, int regtype)
{
	// Execute reports an abort instead of a value; any other run must store exactly one result.
	FOutcome out = Execute(func, std::move(cells), regtype);
	if (out.Aborted)
		return "aborted";
	EXPECT_EQ(out.NumRet, 1);
	return regtype == REGT_STRING ? out.S : std::to_string(out.D);
}

// Mid with a negative length takes the rest of the text, while a negative start or one past the
// end gives an empty string. Left with a negative count keeps the whole text. An out-of-range
// CharAt gives an empty string, and an out-of-range CharCodeAt gives 0.
TEST_F(StringNativesTest, StringMethods)
{
	FString text = "Hello, world";
	// CharCodeAt reads a signed char: 0xE9 is 233, returned as 233 - 256 = -23.
	FString high = "caf\xE9";
	struct Case
	{
		const char *Name;
		FString *Self;
		std::vector<VMValue> Args;
		int RegType;
		std::string Expect;
	} cases[] = {
		{"Mid", &text, {7, 5}, REGT_STRING, "world"},
		{"Mid", &text, {7, -1}, REGT_STRING, "world"},
		{"Mid", &text, {-1, 3}, REGT_STRING, ""},
		{"Mid", &text, {40, 3}, REGT_STRING, ""},
		{"Left", &text, {5}, REGT_STRING, "Hello"},
		{"Left", &text, {-3}, REGT_STRING, "Hello, world"},
		{"Left", &text, {0}, REGT_STRING, ""},
		{"CharAt", &text, {4}, REGT_STRING, "o"},
		{"CharAt", &text, {-1}, REGT_STRING, ""},
		{"CharAt", &text, {12}, REGT_STRING, ""},
		{"CharCodeAt", &text, {0}, REGT_INT, "72"},
		{"CharCodeAt", &high, {3}, REGT_INT, "-23"},
		{"CharCodeAt", &high, {-1}, REGT_INT, "0"},
		{"CharCodeAt", &high, {4}, REGT_INT, "0"},
	};
	for (Case &c : cases)
	{
		// Self goes in cell 0, with the arguments after it.
		std::vector<VMValue> cells = {VMValue(static_cast<void *>(c.Self))};
		cells.insert(cells.end(), c.Args.begin(), c.Args.end());
		EXPECT_EQ(CallNative(Native("StringStruct", c.Name), cells, c.RegType), c.Expect) << c.Name;
	}
	// None of these methods changes the string they read.
	EXPECT_STREQ(text.GetChars(), "Hello, world");
}

TEST_F(StringNativesTest, InPlaceMethods)
{
	FString text = "one two one";
	TArray<VMValue> defaults;
	std::vector<VMValue> replace = {VMValue(static_cast<void *>(&text)), "one", "three"};
	// Replace replaces every occurrence in place and returns no value.
	EXPECT_EQ(Execute(Native("StringStruct", "Replace"), replace, REGT_INT).NumRet, 0);
	EXPECT_STREQ(text.GetChars(), "three two three");

	struct Case
	{
		int Length;
		const char *Expect;
	} truncates[] = {{-1, "three two three"}, {40, "three two three"}, {9, "three two"}, {0, ""}};
	// Truncate leaves the string as it is for a negative length or one past its end. Otherwise it
	// cuts the string to that length: 9 keeps "three two".
	for (const Case &c : truncates)
	{
		EXPECT_EQ(Execute(Native("StringStruct", "Truncate"), {VMValue(static_cast<void *>(&text)), c.Length}, REGT_INT)
		              .NumRet,
		    0);
		EXPECT_STREQ(text.GetChars(), c.Expect) << c.Length;
	}

	FString log = "tic ";
	// AppendFormat appends the formatted text to what the string already holds.
	Execute(Native("StringStruct", "AppendFormat"), {VMValue(static_cast<void *>(&log)), "%d of %s", 3, "five"},
	    REGT_INT);
	EXPECT_STREQ(log.GetChars(), "tic 3 of five");
}

TEST_F(StringNativesTest, FormatAndFilterReturnNewStrings)
{
	// Format has no self cell: the format string is cell 0.
	EXPECT_EQ(CallNative(Native("StringStruct", "Format"), {"%s=%d", "hp", 40}, REGT_STRING), "hp=40");
	FString escaped = "a\\tb\\x41\\\\";
	EXPECT_EQ(CallNative(Native("StringStruct", "Filter"), {VMValue(static_cast<void *>(&escaped))}, REGT_STRING),
	    "a\tbA\\");
	// A format failure aborts the call and prints the formatter's message.
	FOutcome bad = Execute(Native("StringStruct", "Format"), {"%s", 3}, REGT_STRING);
	EXPECT_TRUE(bad.Aborted);
	EXPECT_NE(bad.Printed.find("Expected a string for format %s."), std::string::npos) << bad.Printed;
}

TEST_F(StringNativesTest, NoResultIsWrittenWhenNoneIsAsked)
{
	FString text = "abc";
	VMValue cells[] = {VMValue(static_cast<void *>(&text)), 1, 1};
	// With no return slot, each of these natives stores nothing and reports 0.
	EXPECT_EQ(GlobalVMStack.Call(Native("StringStruct", "Mid"), cells, 3, nullptr, 0), 0);
	VMValue format[] = {"%d", 1};
	EXPECT_EQ(GlobalVMStack.Call(Native("StringStruct", "Format"), format, 2, nullptr, 0), 0);
	VMValue bam[] = {90.0};
	EXPECT_EQ(GlobalVMStack.Call(Native("Object", "BAM"), bam, 1, nullptr, 0), 0);
}

// One turn is 2^32 units, so 90 degrees gives 2^30 = 1073741824 and 45 gives 2^29. 360 wraps to 0,
// and 450 gives the value of 90. 180 gives 2^31, which reads as 0x80000000 in an int.
TEST_F(StringNativesTest, BinaryAngles)
{
	struct Case
	{
		double Degrees;
		int Expect;
	} cases[] = {
		{90, 1073741824}, {0, 0}, {360, 0}, {-90, -1073741824}, {180, int(0x80000000u)}, {450, 1073741824},
		{45, 536870912},
	};
	for (const Case &c : cases)
		EXPECT_EQ(CallNative(Native("Object", "BAM"), {c.Degrees}, REGT_INT), std::to_string(c.Expect)) << c.Degrees;
}

TEST_F(StringNativesTest, GameTypeIsTheRunningGamesBits)
{
	// gameinfo is global, so its gametype is saved here and restored for later tests.
	const int saved = gameinfo.gametype;
	for (int bits : {0, 1, 16})
	{
		gameinfo.gametype = bits;
		// The native returns gameinfo.gametype unchanged.
		EXPECT_EQ(CallNative(Native("Object", "GameType"), {}, REGT_INT), std::to_string(bits));
	}
	gameinfo.gametype = saved;
}

TEST_F(StringNativesTest, LocalizeByPrefix)
{
	GStrings.SetString("GREETING", "hello");
	// The "$GREETING" entry checks that a leading "$" is removed before lookup rather than looked
	// up as written.
	GStrings.SetString("$GREETING", "never");
	VMNativeFunction *localize = Native("StringTable", "Localize");
	ASSERT_NE(localize, nullptr);
	// The defaults stand for cells 0 and 1. The prefix flag in cell 1 defaults to 0.
	localize->DefaultArgs.Clear();
	localize->DefaultArgs.Push(VMValue());
	localize->DefaultArgs.Push(VMValue(0));
	// With flag 0 the key is looked up as written, and a missing key returns itself. With flag 1
	// only text starting with "$" is looked up, after dropping the "$". So "$GREETING" gives
	// "hello", "GREETING" comes back unchanged and "$MISSING" returns "MISSING".
	struct Case
	{
		std::vector<VMValue> Args;
		const char *Expect;
	} cases[] = {
		{{"GREETING"}, "hello"},
		{{"GREETING", 0}, "hello"},
		{{"MISSING", 0}, "MISSING"},
		{{"$GREETING", 1}, "hello"},
		{{"GREETING", 1}, "GREETING"},
		{{"$MISSING", 1}, "MISSING"},
	};
	for (Case &c : cases)
		EXPECT_EQ(CallNative(localize, c.Args, REGT_STRING), c.Expect) << c.Args[0].s().GetChars();
}

// A script function that calls the native with only its first argument,
// so the second comes from the declaration's defaults.
TEST_F(StringNativesTest, ScriptCallsTakeDefaultsFromTheDeclaration)
{
	GStrings.SetString("TITLE", "The Title");
	VMNativeFunction *localize = Native("StringTable", "Localize");
	ASSERT_NE(localize, nullptr);
	// Here the flag defaults to 1, which only the script call below relies on.
	localize->DefaultArgs.Clear();
	localize->DefaultArgs.Push(VMValue());
	localize->DefaultArgs.Push(VMValue(1));

	FAsmFunction src;
	src.NumArgs = 1;
	src.KonstA = {{localize, ATAG_OBJECT}};
	// Passes the script's string argument as the native's only parameter, calls the native and
	// returns its string result.
	src.Code = {AsmOp(OP_PARAM, 0, REGT_STRING, 0), AsmOp(OP_CALL_K, 0, 1, 1), AsmOp(OP_RESULT, 0, REGT_STRING, 1),
	    AsmOp(OP_RET, FINAL_NATIVES_STRING, REGT_STRING, 1)};
	VMScriptFunction *func = Assemble(src);
	// With the default flag of 1, "$TITLE" is localized and "TITLE" comes back as written.
	EXPECT_EQ(RunBoth(func, {VMValue("$TITLE")}, REGT_STRING).S, "The Title");
	EXPECT_EQ(RunBoth(func, {VMValue("TITLE")}, REGT_STRING).S, "TITLE");
}

TEST_F(StringNativesTest, AScriptFormatAbortNamesTheNative)
{
	VMNativeFunction *format = Native("StringStruct", "Format");
	FAsmFunction src;
	src.KonstA = {{format, ATAG_OBJECT}};
	src.KonstS = {"%d %d"};
	// The two %d need two arguments, but only the integer 1 follows the format, so the native
	// aborts.
	src.Code = {AsmOp(OP_PARAM, 0, REGT_STRING | REGT_KONST, 0), AsmABC(OP_PARAMI, 1), AsmOp(OP_CALL_K, 0, 2, 1),
	    AsmOp(OP_RESULT, 0, REGT_STRING, 0), AsmOp(OP_RET, FINAL_NATIVES_STRING, REGT_STRING, 0)};
	FOutcome out = RunBoth(Assemble(src), {}, REGT_STRING);
	EXPECT_TRUE(out.Aborted);
	EXPECT_NE(out.Printed.find("Not enough arguments for format."), std::string::npos) << out.Printed;
	// The trace names the native where the abort happened.
	EXPECT_NE(out.Trace.find("StringStruct.Format [Native]"), std::string::npos) << out.Trace;
}

} // namespace
