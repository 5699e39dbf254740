// The translator language: what small translator texts put into the tables,
// the messages of bad ones, the parser's error recovery, and loading.

#include <string>

#include "xlat_testing.h"

namespace
{

using XlatTest = XlatTestBase;

// The simple translation for one line type, read straight from the table that the last parsed
// translator filled.
const FLineTrans &Entry(unsigned linetype)
{
	return SimpleLineTranslations[linetype];
}

// Each argument's kind takes two flag bits from bit 20 up: argument 0 uses bits 20-21 and argument
// 2 uses bits 24-25, so flags 0x21 | 1 << 20 | 2 << 24 give kinds 1, 0 and 2.
int ArgKind(const FLineTrans &trans, int arg)
{
	return (trans.flags >> (20 + 2 * arg)) & 3;
}

TEST_F(XlatTest, EnumsCountOnFromTheLastValue)
{
	// A is 0, B is 10 and C counts on to 11, so type 1 gets special 10 with argument 11, and the
	// rule for type 2 is still stored after the error.
	EXPECT_EQ(Translator("enum { A, B = 10, C }\n"
	                     "1 = A, B (C);"
	                     "2 = 0, 1 ()"),
	    "XLAT, line 1: syntax error\n");
	// The ";" after a line type rule is itself the error.
	EXPECT_EQ(Entry(1).flags, 0);
	EXPECT_EQ(Entry(1).special, 10);
	EXPECT_EQ(Entry(1).args[0], 11);
	EXPECT_EQ(Entry(2).special, 1);
}

TEST_F(XlatTest, AnEnumMayNotEndInAComma)
{
	EXPECT_EQ(Translator("enum { A, }"), "XLAT, line 0: syntax error\n");
}

TEST_F(XlatTest, TheFirstDefinitionOfANameHolds)
{
	// The second definition reads as "define 5 (6)", which the parser drops
	// up to the next name.
	EXPECT_EQ(Translator("define X (5)\ndefine X (6)\ndefine Y (1)\n1 = 0, X (Y)"), "XLAT, line 1: syntax error\n");
	// The table runs up to the highest line type defined, so type 1 gives size 2.
	ASSERT_EQ(SimpleLineTranslations.Size(), 2u);
	EXPECT_EQ(Entry(1).special, 5);
	EXPECT_EQ(Entry(1).args[0], 1);
}

TEST_F(XlatTest, DefinesEvaluateWithPrecedenceAndWrap)
{
	// Each expression is folded while parsing: C precedence and left association hold, % truncates
	// toward zero so -7 % 3 is -1, and overflow wraps, as 2147483647 + 1 gives INT32_MIN.
	const struct Case
	{
		const char *expression;
		int32_t value;
		const char *output;
	} cases[] = {
		{"1 + 2 * 3", 7, ""},
		{"(1 + 2) * 3", 9, ""},
		{"1 | 6 & 3 ^ 1", 1 | ((6 & 3) ^ 1), ""},
		{"- 2 * 3", -6, ""},
		{"10 - 4 - 3", 3, ""},
		{"7 / 2", 3, ""},
		{"-7 % 3", -1, ""},
		{"2147483647 + 1", INT32_MIN, ""},
		{"1 / 0", 0, "XLAT, line 0: Division by zero\n"},
		{"1 % 0", 0, "XLAT, line 0: Division by zero\n"},
		// What 32-bit division would have meant, without the trap.
		{"(-2147483647 - 1) / -1", INT32_MIN, ""},
		{"(-2147483647 - 1) % -1", 0, ""},
	};
	for (const Case &c : cases)
	{
		// The define is read back through the first argument of type 1; after a division by zero
		// that argument is 0.
		std::string text = std::string("define V (") + c.expression + ") 1 = 0, 1 (V)";
		EXPECT_EQ(Translator(text), c.output) << c.expression;
		EXPECT_EQ(Entry(1).args[0], c.value) << c.expression;
	}
}

TEST_F(XlatTest, ArgumentsAreTagsExpressionsOrConstants)
{
	// Parentheses around tag still make a tag; lineid + 0 and -tag stay expressions, while 2 * 8
	// and -(3) fold to the constants 16 and -3.
	EXPECT_EQ(Translator("7 = 0, 1 ((tag), lineid + 0, 2 * 8, -tag, -(3))"), "");
	const FLineTrans &e = Entry(7);
	EXPECT_EQ(ArgKind(e, 0), ARGKIND_Tag);
	EXPECT_EQ(e.args[0], 0);
	EXPECT_EQ(ArgKind(e, 1), ARGKIND_Expression);
	EXPECT_EQ(ArgKind(e, 2), ARGKIND_Constant);
	EXPECT_EQ(e.args[2], 16);
	EXPECT_EQ(ArgKind(e, 3), ARGKIND_Expression);
	EXPECT_EQ(ArgKind(e, 4), ARGKIND_Constant);
	EXPECT_EQ(e.args[4], -3);
	// Only the two tag expressions stay, each named by its last element.
	ASSERT_EQ(XlatExpressions.Size(), 6u);
	// The two kept expressions end at elements 3 and 5 of the six.
	EXPECT_EQ(e.args[1], 3);
	EXPECT_EQ(XlatExpressions[3], XEXP_Add);
	EXPECT_EQ(e.args[3], 5);
	EXPECT_EQ(XlatExpressions[5], XEXP_Neg);
}

TEST_F(XlatTest, FlagsAddTheArgumentKinds)
{
	Translator("3 = 0x21, 5 (tag, 1, tag + 1)");
	// Argument 0 is a tag, kind 1 at bit 20; argument 1 is a constant, kind 0; argument 2, tag +
	// 1, is an expression, kind 2 at bit 24.
	EXPECT_EQ(Entry(3).flags, 0x21 | (1 << 20) | (2 << 24));
	EXPECT_EQ(Entry(3).special, 5);
}

TEST_F(XlatTest, TheSpecialKeepsSixteenBits)
{
	Translator("3 = 0, 0x12345 ()");
	// Only the low sixteen bits of 0x12345 stay, giving 0x2345.
	EXPECT_EQ(Entry(3).special, 0x2345);
}

TEST_F(XlatTest, ASixthArgumentIsDropped)
{
	// The first five arguments are kept, all of them constants, so the kinds in the flags stay 0;
	// the message carries an extra newline.
	EXPECT_EQ(Translator("3 = 0, 1 (1, 2, 3, 4, 5, 6)"), "XLAT, line 0: Line special has too many arguments\n\n");
	EXPECT_EQ(Entry(3).args[4], 5);
	EXPECT_EQ(Entry(3).flags, 0);
}

TEST_F(XlatTest, LineTypeTableSizes)
{
	// The size is the highest line type plus one, or maxlinespecial plus one in either order;
	// types outside 0 to 65535 store nothing, a negative maximum empties the table, and a larger
	// maximum stops at 65536.
	const struct Case
	{
		const char *text;
		unsigned size;
	} cases[] = {
		{"-1 = 0, 1 ()", 0},
		{"300 = 0, 1 ()", 301},
		{"300 = 0, 1 () maxlinespecial = 10;", 11},
		{"maxlinespecial = 10; 2 = 0, 1 ()", 11},
		{"300 = 0, 1 () maxlinespecial = -1;", 0},
		// Line types are 16-bit: nothing beyond can ever be read.
		{"300 = 0, 1 () maxlinespecial = -5;", 0},
		{"maxlinespecial = 2000000000;", 65536},
		{"70000 = 0, 1 ()", 0},
		{"65535 = 0, 1 ()", 65536},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Translator(c.text), "") << c.text;
		EXPECT_EQ(SimpleLineTranslations.Size(), c.size) << c.text;
	}
	Translator("300 = 0, 1 ()");
	for (unsigned i = 0; i < 300; i++)
		ASSERT_EQ(Entry(i).special, 0) << i;
	EXPECT_EQ(Entry(300).special, 1);
}

TEST_F(XlatTest, AnUndefinedSpecialNameStoresNothing)
{
	EXPECT_EQ(Translator("\n4 = 0, Nonesuch (1) lineflag 0 = 1;"), "XLAT, line 1: Nonesuch is undefined\n");
	EXPECT_EQ(SimpleLineTranslations.Size(), 0u);
	// Found at the end of the input, the message has no source.
	EXPECT_EQ(Translator("4 = 0, Nonesuch (1)"), "Nonesuch is undefined\n");
}

TEST_F(XlatTest, RangeRulesFillTheRangeTranslators)
{
	// 0x1CA is stored as 0xCA. flags |= becomes ArgNum 4 with bOrExisting, arg2 becomes ArgNum 0
	// and arg5 ArgNum 3. A bracketed list stores filter and result pairs after the AND mask, while
	// a plain constant sets bUseConstant with no list.
	EXPECT_EQ(Translator("[0x1CA] (0x3000, 0x33FF) { flags |= 0x18 [0x18: 1, 8: 2] arg2 = 3 arg5 |= 4 [4: 9] }"), "");
	ASSERT_EQ(NumBoomish, 1);
	const FBoomishTranslator &range = Boomish[0];
	EXPECT_EQ(range.NewSpecial, 0xCA);
	EXPECT_EQ(range.FirstLinetype, 0x3000);
	EXPECT_EQ(range.LastLinetype, 0x33FF);
	ASSERT_EQ(range.Args.Size(), 3u);
	const FBoomishArg &flags = range.Args[0];
	EXPECT_EQ(flags.ArgNum, 4);
	EXPECT_TRUE(flags.bOrExisting);
	EXPECT_FALSE(flags.bUseConstant);
	EXPECT_EQ(flags.AndValue, 0x18);
	ASSERT_EQ(flags.ListSize, 2);
	EXPECT_EQ(flags.ResultFilter[0], 0x18);
	EXPECT_EQ(flags.ResultValue[0], 1);
	EXPECT_EQ(flags.ResultFilter[1], 8);
	EXPECT_EQ(flags.ResultValue[1], 2);
	const FBoomishArg &arg2 = range.Args[1];
	EXPECT_EQ(arg2.ArgNum, 0);
	EXPECT_FALSE(arg2.bOrExisting);
	EXPECT_TRUE(arg2.bUseConstant);
	EXPECT_EQ(arg2.ListSize, 0);
	EXPECT_EQ(arg2.ConstantValue, 3);
	EXPECT_EQ(range.Args[2].ArgNum, 3);
}

TEST_F(XlatTest, TheSeventeenthRangeIsDropped)
{
	std::string text;
	// There are seventeen ranges: the i-th gives special i + 1 over types i * 10 to i * 10 + 9.
	for (int i = 0; i < 17; i++)
		text += "[" + std::to_string(i + 1) + "] (" + std::to_string(i * 10) + ", " + std::to_string(i * 10 + 9) +
		        ") { arg2 = 1 }\n";
	EXPECT_EQ(Translator(text + "lineflag 0 = 1;"), "XLAT, line 17: Too many BOOM translators\n");
	// Sixteen ranges are kept, and the last kept one is the sixteenth, with special 16.
	EXPECT_EQ(NumBoomish, 16);
	EXPECT_EQ(Boomish[15].NewSpecial, 16);
}

TEST_F(XlatTest, AFilterListKeepsFifteenElements)
{
	std::string list;
	// The pairs run from 0: 100 to 16: 116; the first fifteen are kept, ending at 14: 114.
	for (int i = 0; i < 17; i++)
		list += (i ? ", " : "") + std::to_string(i) + ": " + std::to_string(i + 100);
	EXPECT_EQ(Translator("[1] (10, 20) { arg3 = 0xFF [" + list + "] }"),
	    "XLAT, line 0: Lists can only have 15 elements\n");
	ASSERT_EQ(NumBoomish, 1);
	const FBoomishArg &arg = Boomish[0].Args[0];
	EXPECT_EQ(arg.ListSize, 15);
	EXPECT_EQ(arg.ResultFilter[14], 14);
	EXPECT_EQ(arg.ResultValue[14], 114);
}

TEST_F(XlatTest, SectorRulesAndMasks)
{
	// Types -1 and 70000 store nothing, and the unknown name stores nothing for type 6 and prints
	// a message without a line. A plain mask is op 0 shift 0, clear gives shift 1, <<= 2 gives op
	// 1 shift 2, and >>= 3 gives op -1 shift 3.
	EXPECT_EQ(Translator("sector 3 = 0x42;\n"
	                     "sector 5 = 9 nobitmask;\n"
	                     "sector -1 = 7;\n"
	                     "sector 70000 = 7;\n"
	                     "sector 6 = Nonesuch;\n"
	                     "sector bitmask 0x60;\n"
	                     "sector bitmask 0x80 clear;\n"
	                     "sector bitmask 0x300 <<= 2;\n"
	                     "sector bitmask 0xC00 >>= 3;\n"),
	    "Unknown constant 'Nonesuch'\n");
	// Size 6 comes from type 5; type 4, never defined, reads as 0.
	ASSERT_EQ(SectorTranslations.Size(), 6u);
	EXPECT_EQ(SectorTranslations[3].newtype, 0x42);
	EXPECT_TRUE(SectorTranslations[3].bitmask_allowed);
	EXPECT_EQ(SectorTranslations[5].newtype, 9);
	EXPECT_FALSE(SectorTranslations[5].bitmask_allowed);
	EXPECT_EQ(SectorTranslations[4].newtype, 0);
	ASSERT_EQ(SectorMasks.Size(), 4u);
	const FSectorMask expected[] = {{0x60, 0, 0}, {0x80, 0, 1}, {0x300, 1, 2}, {0xC00, -1, 3}};
	for (int i = 0; i < 4; i++)
	{
		EXPECT_EQ(SectorMasks[i].mask, expected[i].mask) << i;
		EXPECT_EQ(SectorMasks[i].op, expected[i].op) << i;
		EXPECT_EQ(SectorMasks[i].shift, expected[i].shift) << i;
	}
}

TEST_F(XlatTest, LineFlagRules)
{
	// The & form sets ismask and keeps its value as the mask; flags 16 and -1 print nothing.
	EXPECT_EQ(Translator("lineflag 0 = 1; lineflag 5 & 0x1FF; lineflag 15 = -1; lineflag 16 = 4; lineflag -1 = 4;"),
	    "");
	EXPECT_EQ(LineFlagTranslations[0].newvalue, 1);
	EXPECT_FALSE(LineFlagTranslations[0].ismask);
	EXPECT_EQ(LineFlagTranslations[5].newvalue, 0x1FF);
	EXPECT_TRUE(LineFlagTranslations[5].ismask);
	EXPECT_EQ(LineFlagTranslations[15].newvalue, -1);
	for (int i : {1, 2, 3, 4, 6, 14})
		EXPECT_EQ(LineFlagTranslations[i].newvalue, 0) << i;
}

TEST_F(XlatTest, SyntaxErrorsDropTheTokenAndGoOn)
{
	// After each bad token the parser resumes where it stood, so rules 1 and 4 are stored in every
	// case.
	const struct Case
	{
		const char *text;
		const char *output;
	} cases[] = {
		// The dropped ";" leaves the parser where it was.
		{"1 = 0, ; 2 (3) 4 = 0, 5 ()", "XLAT, line 0: syntax error\n"},
		// Silent until three tokens were accepted.
		{"; ; ; 1 = 0, 2 (3) 4 = 0, 5 ()", "XLAT, line 0: syntax error\n"},
		{";\n1 = 0, 2 (3) ;\n4 = 0, 5 ()", "XLAT, line 0: syntax error\nXLAT, line 1: syntax error\n"},
		{"1 = 0, 2 (3) 1.5 4 = 0, 5 ()", "XLAT, line 0: syntax error\n"},
		{"1 = 0, 2 (3) \"text\" 4 = 0, 5 ()", "XLAT, line 0: syntax error\n"},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Translator(c.text), c.output) << c.text;
		EXPECT_EQ(Entry(1).special, 2) << c.text;
		EXPECT_EQ(Entry(1).args[0], 3) << c.text;
		EXPECT_EQ(Entry(4).special, 5) << c.text;
	}
}

TEST_F(XlatTest, AnUnexpectedEndLosesTheOpenStatement)
{
	// At the end of the input the source name is gone.
	EXPECT_EQ(Translator("1 = 0, 2 (3)\n4 = 0, 5 ("), "syntax error\n");
	// Type 1 survives, and size 2 shows that type 4 was never stored.
	EXPECT_EQ(Entry(1).special, 2);
	EXPECT_EQ(SimpleLineTranslations.Size(), 2u);
}

TEST_F(XlatTest, NestingBeyondTheStackStartsOver)
{
	// 120 opening parentheses inside the define's own, closed by 121, nest deeper than the
	// parser's stack.
	const std::string deep = "define X (" + std::string(120, '(') + "1" + std::string(121, ')');
	Translator(deep + "\n1 = 0, 2 (3)\n4 = 0, 5 (6)\n7 = 0, 8 (9)");
	// The rest of the cut define takes up the next statement; the ones after
	// it are read as written.
	EXPECT_EQ(Entry(4).special, 5);
	EXPECT_EQ(Entry(7).special, 8);
	EXPECT_EQ(Entry(7).args[0], 9);
}

TEST_F(XlatTest, HostileArgumentsAreHarmless)
{
	// Arguments are folded at parse time: INT32_MIN / -1 gives INT32_MIN, INT32_MIN % -1 gives 0,
	// and division by zero gives 0 with a message naming the line type.
	EXPECT_EQ(Translator("1 = 0, 2 ((-2147483647 - 1) / -1, (-2147483647 - 1) % -1, 2 / 0)"),
	    "Xlat: Division by 0 for line type 1\n");
	EXPECT_EQ(Entry(1).args[0], INT32_MIN);
	EXPECT_EQ(Entry(1).args[1], 0);
	EXPECT_EQ(Entry(1).args[2], 0);
}

TEST_F(XlatTest, IncludedSymbolsStayDefined)
{
	// Both include and #include work, nested two deep; Inner is 1 from the enum, and Middle is 4
	// from the define.
	LoadLumps({
	    {"XLAT", "include \"MIDDLE\"\n1 = 0, Inner (Middle)"},
	    {"MIDDLE", "define Middle (4)\n#include \"INNER\""},
	    {"INNER", "enum { Zero, Inner }"},
	});
	EXPECT_EQ(OutputOf([] { P_LoadTranslator("XLAT"); }), "");
	EXPECT_EQ(Entry(1).special, 1);
	EXPECT_EQ(Entry(1).args[0], 4);
}

TEST_F(XlatTest, ATranslatorIsParsedOncePerName)
{
	LoadLumps({
	    {"FIRST", "1 = 0, 2 (3) [4] (10, 20) { arg2 = 1 } sector bitmask 3; lineflag 1 = 8; 5 = 0, 1 (tag + 1)"},
	    {"SECOND", "2 = 0, 3 (4) [5] (30, 40) { arg3 = 1 } [6] (50, 60) { arg4 = 2 } sector bitmask 1; sector bitmask 4;"
	               "lineflag 2 = 8; 6 = 0, 1 (tag * 2, tag - 1)"},
	});
	P_LoadTranslator("FIRST");
	// The expression count after FIRST, which shows that parsing FIRST again does not pile new
	// elements on top of the old ones.
	const unsigned expressions = XlatExpressions.Size();
	ASSERT_GT(expressions, 0u);

	// The same name in another case is not parsed again.
	SimpleLineTranslations[1].special = 77;
	P_LoadTranslator("first");
	EXPECT_EQ(Entry(1).special, 77);

	// Another name replaces everything, and the first name parses again.
	P_LoadTranslator("SECOND");
	EXPECT_EQ(NumBoomish, 2);
	P_LoadTranslator("FIRST");
	EXPECT_EQ(Entry(1).special, 2);
	EXPECT_EQ(SimpleLineTranslations.Size(), 6u);
	EXPECT_EQ(NumBoomish, 1);
	EXPECT_EQ(Boomish[0].NewSpecial, 4);
	// The second range slot that SECOND filled is left empty, and so is lineflag 2.
	EXPECT_EQ(Boomish[1].Args.Size(), 0u);
	EXPECT_EQ(SectorMasks.Size(), 1u);
	EXPECT_EQ(LineFlagTranslations[1].newvalue, 8);
	EXPECT_EQ(LineFlagTranslations[2].newvalue, 0);
	EXPECT_EQ(XlatExpressions.Size(), expressions);
}

TEST_F(XlatTest, ANameIsRecordedDespiteErrorsAndForgottenByClearing)
{
	LoadLumps({{"XLAT", "1 = 0, 2 (3) ;"}});
	// The name is kept despite the error, so the second load is silent.
	EXPECT_EQ(OutputOf([] { P_LoadTranslator("XLAT"); }), "XLAT, line 0: syntax error\n");
	EXPECT_EQ(OutputOf([] { P_LoadTranslator("XLAT"); }), "");
	EXPECT_EQ(LastTranslator, "XLAT");

	P_ClearTranslator();
	EXPECT_EQ(SimpleLineTranslations.Size(), 0u);
	EXPECT_TRUE(LastTranslator.IsEmpty());
	// With the name forgotten, the same lump parses and reports its error again.
	EXPECT_EQ(OutputOf([] { P_LoadTranslator("XLAT"); }), "XLAT, line 0: syntax error\n");
	EXPECT_EQ(Entry(1).special, 2);
}

TEST_F(XlatTest, AMissingTranslatorIsReportedAndRemembered)
{
	LoadLumps({{"OTHER", ""}});
	// The name is recorded even though no lump was read.
	EXPECT_EQ(OutputOf([] { P_LoadTranslator("ABSENT"); }), "Lump 'ABSENT' not found\n");
	EXPECT_EQ(LastTranslator, "ABSENT");
}

} // namespace
