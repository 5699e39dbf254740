// Named constants and enum members, and integer constants from syntax trees.

#include "ycc_compiler_testing.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace
{

using YCCConstantsTest = YCCCompilerTest;

PSymbolConst *ConstIn(PSymbolTable &table, const char *name)
{
	return dyn_cast<PSymbolConst>(table.FindSymbol(FName(name), false));
}

TEST_F(YCCConstantsTest, ValuesByType)
{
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

	auto *wide = dyn_cast<PSymbolConstNumeric>(ConstIn(table, "Wide"));
	ASSERT_NE(wide, nullptr);
	EXPECT_EQ(wide->ConstType, TypeSInt32);
	EXPECT_EQ(wide->Value, -1);
	EXPECT_FALSE(FScriptPosition::errorout);
}

TEST_F(YCCConstantsTest, RefusedValues)
{
	auto run = YCCCompile("const Yes = true;\n"
	                      "enum Ratio { Half = 1.5 }\n"
	                      "const Named = 'nm';\n",
	    YCCStep::Constants);
	EXPECT_THAT(run->Messages, ElementsAre(Err(1, "Bad type for constant definiton"),
	                               Err(2, "Enum members must be integer values"),
	                               Err(3, "Bad type for constant definiton")));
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
	EXPECT_EQ(ConstIn(run->Namespace->NamespaceSymbols, "AtTop"), nullptr);
	PStruct *owner = ClassOf(*run, "Owner");
	auto *fine = dyn_cast<PSymbolConstNumeric>(ConstIn(owner->TypeSymbols, "Fine"));
	ASSERT_NE(fine, nullptr);
	EXPECT_EQ(fine->Value, 4);
	EXPECT_EQ(ConstIn(owner->TypeSymbols, "InClass"), nullptr);
}

TEST_F(YCCConstantsTest, IntConstFromNode)
{
	auto run = YCCCompile("const C1 = 7 * 3;\nconst C2 = 2.9;\nconst C3 = -2.9;\nconst C4 = 1e20;\nconst C5 = nothing;\n",
	    YCCStep::StructTypes);
	const int expected[] = {21, 2, -2, int(0x80000000u), 0};
	YCCMessageSink sink;
	for (unsigned i = 0; i < 5; ++i)
	{
		YCC_ConstantDef *def = run->Compiler->TopConstants[i];
		EXPECT_EQ(run->Compiler->IntConstFromNode(def->Value, nullptr), expected[i]) << i;
	}
}

} // namespace
