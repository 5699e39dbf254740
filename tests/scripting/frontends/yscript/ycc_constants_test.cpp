// Named constants and enum members, and integer constants from syntax trees.

#include "ycc_compiler_testing.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace
{

using YCCConstantsTest = YCCCompilerTest;

// Yields null both for a name the table lacks and for a symbol that is not a constant, which is
// what lets the tests below expect a constant to be absent.
PSymbolConst *ConstIn(PSymbolTable &table, const char *name)
{
	return dyn_cast<PSymbolConst>(table.FindSymbol(FName(name), false));
}

TEST_F(YCCConstantsTest, ValuesByType)
{
	// Each constant exercises one way a value gets its type: 7 / 2 stays integer and truncates to
	// 3, 2.5 * 2 turns into a Float64 5.0, the string concatenation folds to "abcd", and
	// 0xFFFFFFFF is kept in 32 signed bits.
	auto run = YCCCompile("const Lit = 5;\n"
	                      "const Halved = 7 / 2;\n"
	                      "const Scaled = 2.5 * 2;\n"
	                      "const Joined = \"ab\" .. \"cd\";\n"
	                      "const Text = \"plain\";\n"
	                      "const Wide = 0xFFFFFFFF;\n",
	    YCCStep::Constants);
	EXPECT_THAT(run->Messages, IsEmpty());
	PSymbolTable &table = run->Namespace->NamespaceSymbols;

	auto *lit = dyn_cast<PSymbolConstNumeric>(ConstIn(table, "Lit"));
	ASSERT_NE(lit, nullptr);
	EXPECT_EQ(lit->ConstType, TypeSInt32);
	EXPECT_EQ(lit->Value, 5);
	// The definition keeps the symbol made for it.
	EXPECT_EQ(run->Compiler->TopConstants[0]->ConstSymbol, lit);

	auto *halved = dyn_cast<PSymbolConstNumeric>(ConstIn(table, "Halved"));
	ASSERT_NE(halved, nullptr);
	EXPECT_EQ(halved->ConstType, TypeSInt32);
	EXPECT_EQ(halved->Value, 3);

	auto *scaled = dyn_cast<PSymbolConstNumeric>(ConstIn(table, "Scaled"));
	ASSERT_NE(scaled, nullptr);
	EXPECT_EQ(scaled->ConstType, TypeFloat64);
	EXPECT_EQ(scaled->Float, 5.0);

	auto *joined = dyn_cast<PSymbolConstString>(ConstIn(table, "Joined"));
	ASSERT_NE(joined, nullptr);
	EXPECT_STREQ(joined->Text.GetChars(), "abcd");
	auto *text = dyn_cast<PSymbolConstString>(ConstIn(table, "Text"));
	ASSERT_NE(text, nullptr);
	EXPECT_STREQ(text->Text.GetChars(), "plain");

	// 0xFFFFFFFF does not widen to a larger type; it keeps the SInt32 type, and its bit pattern
	// reads back as -1.
	auto *wide = dyn_cast<PSymbolConstNumeric>(ConstIn(table, "Wide"));
	ASSERT_NE(wide, nullptr);
	EXPECT_EQ(wide->ConstType, TypeSInt32);
	EXPECT_EQ(wide->Value, -1);
	// The errorout flag stays false, so none of these folds went down that path.
	EXPECT_FALSE(FScriptPosition::errorout);
}

TEST_F(YCCConstantsTest, RefusedValues)
{
	// A bool and a name are both refused as constant values, and an enum member that is not an
	// integer gets its own message.
	auto run = YCCCompile("const Yes = true;\n"
	                      "enum Ratio { Half = 1.5 }\n"
	                      "const Named = 'nm';\n",
	    YCCStep::Constants);
	// The refusals come out in script-line order, one per bad value.
	EXPECT_THAT(run->Messages, ElementsAre(Err(1, "Bad type for constant definiton"),
	                               Err(2, "Enum members must be integer values"),
	                               Err(3, "Bad type for constant definiton")));
	// The error count matches the three messages one for one.
	EXPECT_EQ(run->Errors, 3);
	PSymbolTable &table = run->Namespace->NamespaceSymbols;
	// A refused value still names an error-typed 0, so that uses of it say
	// nothing more.
	auto *yes = dyn_cast<PSymbolConstNumeric>(ConstIn(table, "Yes"));
	ASSERT_NE(yes, nullptr);
	EXPECT_EQ(yes->ConstType, TypeError);
	EXPECT_EQ(yes->Value, 0);
	// An enum member of a float value is defined all the same.
	auto *half = dyn_cast<PSymbolConstNumeric>(ConstIn(table, "Half"));
	ASSERT_NE(half, nullptr);
	EXPECT_EQ(half->ConstType, TypeFloat64);
	EXPECT_EQ(half->Float, 1.5);
}

// Each failing constant names something that never resolves: Missing1 to Missing3, and A::B, which
// cannot even be converted.
TEST_F(YCCConstantsTest, ConstantsThatNeverResolveAreReportedInListOrder)
{
	auto run = YCCCompile("struct Holder { const InStruct = Missing1 + 1; }\n"
	                      "class Owner { const InClass = Missing2; const Fine = 2 + 2; }\n"
	                      "const AtTop = Missing3 * 2;\n"
	                      "const Scoped = A::B;\n",
	    YCCStep::Constants);
	// The failed attempts print nothing; only the final report does, for
	// file-level constants first, then classes', then structs'.
	// A value that cannot even be converted fails the same way.
	EXPECT_THAT(run->Messages, ElementsAre(Err(3, "AtTop is not a constant"), Err(4, "Scoped is not a constant"),
	                               Err(2, "InClass is not a constant"), Err(1, "InStruct is not a constant")));
	EXPECT_EQ(run->Errors, 4);
	EXPECT_FALSE(FScriptPosition::errorout);
	// A constant that never resolves gets no symbol at all, unlike a refused literal, which still
	// gets an error-typed one.
	EXPECT_EQ(ConstIn(run->Namespace->NamespaceSymbols, "AtTop"), nullptr);
	PStruct *owner = ClassOf(*run, "Owner");
	auto *fine = dyn_cast<PSymbolConstNumeric>(ConstIn(owner->TypeSymbols, "Fine"));
	ASSERT_NE(fine, nullptr);
	// Fine resolves to 2 + 2 = 4 even though InClass, beside it in the same class, fails.
	EXPECT_EQ(fine->Value, 4);
	EXPECT_EQ(ConstIn(owner->TypeSymbols, "InClass"), nullptr);
}

TEST_F(YCCConstantsTest, ConstantsUseEachOtherInAnyOrder)
{
	// Everything is used before it is defined, so resolving must retry until nothing changes:
	// Third = 3, Second = 3 * 2 = 6 and First = 6 + 1 = 7. The enum counts on from its last
	// explicit value, so S3 = 10 + 1 = 11. Lent = S3 + First = 18, Borrowed = Lent * 2 = 36, and
	// Greeting joins a string constant declared after it.
	auto run = YCCCompile("const First = Second + 1;\n"
	                      "const Second = Third * 2;\n"
	                      "const Third = 3;\n"
	                      "enum Seq { S0, S1, S2 = 10, S3 }\n"
	                      "class User { const Borrowed = Lender.Lent * 2; }\n"
	                      "class Lender { const Lent = S3 + First; }\n"
	                      "const Greeting = Hello .. \" world\";\n"
	                      "const Hello = \"hello\";\n",
	    YCCStep::Constants);
	EXPECT_THAT(run->Messages, IsEmpty());
	PSymbolTable &table = run->Namespace->NamespaceSymbols;
	// Each row names the table to search, because Lent and Borrowed live in their classes'
	// symbols, not the namespace's.
	const struct
	{
		PSymbolTable *Table;
		const char *Name;
		int Value;
	} cases[] = {
	    {&table, "First", 7}, {&table, "Second", 6}, {&table, "Third", 3},
	    {&table, "S0", 0}, {&table, "S1", 1}, {&table, "S2", 10}, {&table, "S3", 11},
	    {&ClassOf(*run, "Lender")->TypeSymbols, "Lent", 18},
	    {&ClassOf(*run, "User")->TypeSymbols, "Borrowed", 36},
	};
	for (const auto &c : cases)
	{
		auto *sym = dyn_cast<PSymbolConstNumeric>(ConstIn(*c.Table, c.Name));
		// The constant's name is streamed into each failure message, so a broken row can be told
		// apart from the others inside the loop.
		ASSERT_NE(sym, nullptr) << c.Name;
		EXPECT_EQ(sym->Value, c.Value) << c.Name;
	}
	auto *greeting = dyn_cast<PSymbolConstString>(ConstIn(table, "Greeting"));
	ASSERT_NE(greeting, nullptr);
	EXPECT_STREQ(greeting->Text.GetChars(), "hello world");
}

TEST_F(YCCConstantsTest, CircularConstantsAndTheirDependantsAreNoConstants)
{
	// Ping and Pong need each other, so neither resolves. Leaning fails through Pong even though
	// Fine resolves.
	auto run = YCCCompile("const Ping = Pong;\n"
	                      "const Pong = Ping + 1;\n"
	                      "const Fine = 1;\n"
	                      "const Leaning = Pong * Fine;\n"
	                      "const Yes = true;\n"
	                      "const UsesYes = Yes + 1;\n",
	    YCCStep::Constants);
	// The refused literal names an error-typed 0 and its user says nothing
	// of it.
	EXPECT_THAT(run->Messages,
	    ElementsAre(Err(5, "Bad type for constant definiton"), Err(1, "Ping is not a constant"),
	        Err(2, "Pong is not a constant"), Err(4, "Leaning is not a constant"),
	        Err(6, "UsesYes is not a constant")));
	// Five errors in all: the refused literal, then the four constants in the final report.
	EXPECT_EQ(run->Errors, 5);
	EXPECT_FALSE(FScriptPosition::errorout);
}

TEST_F(YCCConstantsTest, ArraySizesMayNameConstants)
{
	// Count = 2 * Half = 4, even with Half declared after it. The step runs through Fields so that
	// the array sizes get resolved as well.
	auto run = YCCCompile("const Count = 2 * Half;\nconst Half = 2;\nclass Holder { int a[Count]; int b[Missing]; }\n",
	    YCCStep::Fields);
	// Only the unknown array size is reported.
	ASSERT_EQ(run->Messages.size(), 1u);
	EXPECT_NE(run->Messages[0].find("Missing"), std::string::npos) << run->Messages[0];
	PClass *holder = ClassOf(*run, "Holder");
	// The resolved constant becomes the array's length.
	EXPECT_EQ(holder->FieldList[0]->FieldType, NewArray(TypeSInt32, 4));
	// The field whose size cannot be resolved gets the error type instead of an array.
	EXPECT_EQ(holder->FieldList[1]->FieldType, TypeError);
}

TEST_F(YCCConstantsTest, IntConstFromNode)
{
	// Only StructTypes runs, so the constants stay as raw syntax trees that IntConstFromNode folds
	// by itself.
	auto run = YCCCompile("const C1 = 7 * 3;\nconst C2 = 2.9;\nconst C3 = -2.9;\nconst C4 = 1e20;\nconst C5 = nothing;\n"
	                      "const C6 = random(1, 2);\n",
	    YCCStep::StructTypes);
	// Floats truncate toward zero, so 2.9 gives 2 and -2.9 gives -2. 1e20 does not fit and comes
	// out as the most negative int. A non-integer constant and a call both give 0.
	const int expected[] = {21, 2, -2, int(0x80000000u), 0, 0};
	// The sink gathers what is printed while the loop runs, so the call's error can be read back
	// afterwards.
	YCCMessageSink sink;
	for (unsigned i = 0; i < 6; ++i)
	{
		// TopConstants is in declaration order, so index i lines up with expected[i].
		YCC_ConstantDef *def = run->Compiler->TopConstants[i];
		EXPECT_EQ(run->Compiler->IntConstFromNode(def->Value, nullptr), expected[i]) << i;
	}
	const std::vector<std::string> lines = sink.Lines();
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines.back(), "\034B" + Err(6, "Expression is not constant"));
}

} // namespace
