// The text dump of syntax trees: the writer's wrapping, every kind's
// printer and the constant values.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "objects/dobjtype.h"
#include "objects/types.h"
#include "scripting/frontends/yscript/ycc_dump.h"
#include "support/ycc_tree_builder.h"
#include "support/name_spellings.h"

namespace
{

// Spellings the dumps below print.
const FNameSpellings DumpSpellings{"A_Look", "Actor", "Bar", "Foo", "K", "See", "Spawn", "Tick", "X", "a", "l", "p", "v"};

// Each test gets a fresh fixture, so Tree starts empty and the nodes and strings a test builds are
// not shared with other tests.
class YScriptDump : public testing::Test
{
protected:
	// Runs once before the suite's first test. Other suites in the same binary may already have
	// set up the class and type systems, so each initialiser runs only while its marker is still
	// null. The type globals used by the constant and type-reference tests need this.
	static void SetUpTestSuite()
	{
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
	}

	// The std::string is copied from the temporary FString before that temporary is destroyed at
	// the end of the full expression. The node passed in is dumped as a list, so a single node
	// still prints inside an extra pair of parentheses.
	std::string Print(YCC_TreeNode *list) { return YCC_PrintAST(list).GetChars(); }

	YCCTreeBuilder Tree;
};

TEST_F(YScriptDump, ClassWithOneField)
{
	auto *cls = Tree.Make<YCC_Class>(AST_Class);
	cls->Name = FName("Foo");
	cls->Parent = Tree.Id("Bar");
	// Flags print as eight hex digits, so this flag prints as 00000001 after the nil of the unset
	// replaced-class field.
	cls->Flags = YCC_Native;

	auto *field = Tree.Make<YCC_VarDeclarator>(AST_VarDeclarator);
	field->DeclType = Tree.BasicType(TC_SInt32);
	auto *name = Tree.Make<YCC_VarName>(AST_VarName);
	// The dump shows 'X', not 'x', because an FName keeps the spelling it was first created with.
	name->Name = FName("x");
	field->Names = name;
	cls->Members = field;

	// Names keep the spelling they were first made with, and X is one of
	// the engine's predefined names.
	EXPECT_EQ(Print(cls), "((class 'Foo' ((identifier 'Bar')) nil 00000001\n"
	                      "  (var-declarator 00000000 ((basic-type nil sint32)) ((var-name nil 'X')))))");
}

TEST_F(YScriptDump, EmptyListsAndUnknownKinds)
{
	// A null list prints as bare nil, with no parentheses around it.
	EXPECT_EQ(Print(nullptr), "nil");

	// An empty list in sibling position prints the same.
	auto *call = Tree.Make<YCC_ExprFuncCall>(AST_ExprFuncCall);
	// Neither Function nor Arguments is set, so both print as nil.
	call->Operation = YOP_Call;
	EXPECT_EQ(Print(call), "((expr-func-call nil nil))");

	YCC_Identifier *strange = Tree.Id("a");
	// Forcing a kind the printer has no case for shows that it prints the raw number and then goes
	// on with the later siblings.
	strange->Kind = EYCCTreeNodeType(56);
	// Ring links the three nodes as one sibling ring with First1 at its head.
	EXPECT_EQ(Print(Tree.Ring({ Tree.Id("First1"), strange, Tree.Id("Last1") })),
	          "((identifier 'First1') (unknown-node-type 56) (identifier 'Last1'))");
}

TEST_F(YScriptDump, LinesWrapAtTwoHundredColumns)
{
	YCC_TreeNode *list = nullptr;
	std::string expected = "(";
	for (int i = 1; i <= 8; i++)
	{
		// Each name is 16 characters, so every item "(identifier '...')" takes 31 columns: 13
		// before the name and 2 after it.
		std::string name = "name_of_sixteen" + std::to_string(i);
		YCC_Identifier *id = Tree.Id(name.c_str());
		// The first identifier becomes the head. Each later one is appended to the head's ring
		// through the comma expression, which keeps list pointing at the head.
		list = list == nullptr ? id : (AppendTreeNodeSibling(list, id), list);
		// Six items of 31 columns and their separators fill 192 columns;
		// the seventh would pass 200.
		expected += i == 1 ? "" : i == 7 ? "\n " : " ";
		expected += "(identifier '" + name + "')";
	}
	expected += ")";
	std::string text = Print(list);
	EXPECT_EQ(text, expected);
	// 192 is the opening parenthesis, plus 6 × 31 columns of items, plus 5 separating spaces.
	// Adding a seventh item would take the line to 224 columns.
	EXPECT_EQ(text.find('\n'), 192u);
}

TEST_F(YScriptDump, AnItemWiderThanTheLineStandsAlone)
{
	std::string wide(250, 'a');
	YCC_TreeNode *list = Tree.Ring({ Tree.StringConst(wide.c_str()), Tree.IntConst(1) });
	// The 250-character string is wider than a line, so the printer breaks before it and indents
	// it by two. The next sibling then starts its own line.
	EXPECT_EQ(Print(list), "((expr-const\n  \"" + wide + "\")\n (expr-const 1))");
}

TEST_F(YScriptDump, HangingParenthesesMoveToTheNextLine)
{
	auto *parm = Tree.Make<YCC_FuncParm>(AST_FuncParm);
	parm->Value = Tree.IntConst(5);
	auto *call = Tree.Make<YCC_ExprFuncCall>(AST_ExprFuncCall);
	call->Operation = YOP_Call;
	// A parameter list stands in the callee's place. Because a func-parm begins with a break, the
	// printer ends the call's line after "expr-func-call " and leaves the trailing space there.
	call->Function = reinterpret_cast<YCC_Expression *>(parm);
	EXPECT_EQ(Print(call), "((expr-func-call \n  ((func-parm '' (expr-const 5))) nil))");
}

// A deep tree's lines stop indenting at a hundred columns, so that the dump
// grows with the number of nodes, not with the square of the depth.
TEST_F(YScriptDump, IndentationOfADeepTreeStopsGrowing)
{
	// Each pass wraps the previous expression as the left operand of a new addition, giving 3000
	// nested binary nodes.
	const int depth = 3000;
	YCC_Expression *expr = Tree.IntConst(1);
	for (int i = 0; i < depth; i++)
	{
		auto *binary = Tree.Make<YCC_ExprBinary>(AST_ExprBinary);
		binary->Operation = YOP_Add;
		binary->Left = expr;
		binary->Right = Tree.IntConst(1);
		expr = binary;
	}
	const std::string text = Print(expr);
	size_t widest = 0, lines = 0;
	for (size_t start = 0; start < text.size(); lines++)
	{
		size_t end = text.find('\n', start);
		if (end == std::string::npos)
			end = text.size();
		// The position of the first non-space character, measured from the line start, is that
		// line's indentation.
		widest = std::max(widest, text.find_first_not_of(' ', start) - start);
		start = end + 1;
	}
	// The deepest lines reach the 100-column cap exactly, and none go past it.
	EXPECT_EQ(widest, 100u);
	EXPECT_GT(lines, size_t(depth / 10));
	// A bound on the total size that is linear in depth, at under 250 characters per level.
	// Indentation that kept growing with depth would go far beyond this at 3000 levels.
	EXPECT_LT(text.size(), size_t(depth) * 250);
	// Every list that opens closes.
	EXPECT_EQ(std::count(text.begin(), text.end(), '('), std::count(text.begin(), text.end(), ')'));
}

TEST_F(YScriptDump, EveryKindsPrinter)
{
	// Size is the node size passed to InitNode. Breaks says whether the printed node starts on a
	// new line when it follows a sibling. Fill sets the fields that Text expects.
	struct Case
	{
		EYCCTreeNodeType Kind;
		size_t Size;
		bool Breaks;
		const char *Text;
		std::function<void(YCC_TreeNode *)> Fill;
	};
	YCCTreeBuilder &t = Tree;
	// Builds a Fill that only sets the operator. The generic expression printers show the
	// operator's numeric code, which is why the expected texts contain bare numbers.
	auto op = [](int code) { return [code](YCC_TreeNode *n) { static_cast<YCC_Expression *>(n)->Operation = EYCCOperator(code); }; };
	auto none = [](YCC_TreeNode *) {};
	// The entries must stay in enum order with one per kind. The size assertion and the per-entry
	// Kind check make any new node kind fail this test until its case is added at its position.
	const Case cases[] = {
		{ AST_Identifier, sizeof(YCC_Identifier), false, "(identifier 'Ident1')",
		  [](YCC_TreeNode *n) { static_cast<YCC_Identifier *>(n)->Name = FName("Ident1"); } },
		{ AST_Class, sizeof(YCC_Class), true, "(class 'Class1' nil ((identifier 'Repl1')) 00001000\n  (identifier 'Members1'))",
		  [&](YCC_TreeNode *n) {
			  auto *c = static_cast<YCC_Class *>(n);
			  c->Name = FName("Class1");
			  c->Replaced = t.Id("Repl1");
			  // This flag prints as 00001000. Parent stays unset and prints as nil before the
			  // replaced-class list, and Members goes on its own line, indented by two.
			  c->Flags = YCC_Extension;
			  c->Members = t.Id("Members1");
		  } },
		{ AST_Struct, sizeof(YCC_Struct), true, "(struct '' nil)", none },
		{ AST_Enum, sizeof(YCC_Enum), true, "(enum 'Enum1' uint8 ...)",
		  [&](YCC_TreeNode *n) {
			  auto *e = static_cast<YCC_Enum *>(n);
			  e->Name = FName("Enum1");
			  e->BaseType = TC_UInt8;
			  // When the value list is not null, the enum printer shows only "..." rather than the
			  // list. A null list prints as nil, as BadCodes shows.
			  e->Values = t.Make<YCC_ConstantDef>(AST_ConstantDef);
		  } },
		{ AST_EnumTerm, sizeof(YCC_EnumTerm), false, "(enum-term)", none },
		{ AST_States, sizeof(YCC_States), true, "(states nil nil)", none },
		{ AST_StatePart, sizeof(YCC_StatePart), false, "(state-part)", none },
		{ AST_StateLabel, sizeof(YCC_StateLabel), false, "(state-label 'Spawn')",
		  [](YCC_TreeNode *n) { static_cast<YCC_StateLabel *>(n)->Label = FName("Spawn"); } },
		{ AST_StateStop, sizeof(YCC_StateStop), false, "(state-stop)", none },
		{ AST_StateWait, sizeof(YCC_StateWait), false, "(state-wait)", none },
		{ AST_StateFail, sizeof(YCC_StateFail), false, "(state-fail)", none },
		{ AST_StateLoop, sizeof(YCC_StateLoop), false, "(state-loop)", none },
		{ AST_StateGoto, sizeof(YCC_StateGoto), false, "(state-goto nil ((identifier 'See')) nil)",
		  [&](YCC_TreeNode *n) { static_cast<YCC_StateGoto *>(n)->Target = t.Id("See"); } },
		{ AST_StateLine, sizeof(YCC_StateLine), false,
		  "(state-line TNT1 ((expr-const 3)) nodelay bright fast slow canraise AB nil (identifier 'Action1'))",
		  [&](YCC_TreeNode *n) {
			  auto *s = static_cast<YCC_StateLine *>(n);
			  // The sprite and frame texts are stored in the builder's string pool and printed
			  // without quotes.
			  s->Sprite = t.State.Strings.Alloc("TNT1");
			  s->Frames = t.State.Strings.Alloc("AB");
			  s->Duration = t.IntConst(3);
			  // 31 sets the five low option bits, so all five option words appear, in the order
			  // shown in Text.
			  s->Options = 31;
			  s->Action = t.Id("Action1");
		  } },
		{ AST_VarName, sizeof(YCC_VarName), false, "(var-name nil 'v')",
		  [](YCC_TreeNode *n) { static_cast<YCC_VarName *>(n)->Name = FName("v"); } },
		{ AST_VarInit, sizeof(YCC_VarInit), false, "(var-init nil ((expr-const 2)) array '')",
		  [&](YCC_TreeNode *n) {
			  auto *v = static_cast<YCC_VarInit *>(n);
			  v->Init = t.IntConst(2);
			  // InitIsList prints as "array"; the unset name prints as ''.
			  v->InitIsList = true;
		  } },
		{ AST_Type, sizeof(YCC_Type), false, "(bad-type nil)", none },
		{ AST_BasicType, sizeof(YCC_BasicType), false, "(basic-type nil usertype (identifier 'Foo'))",
		  [&](YCC_TreeNode *n) {
			  auto *b = static_cast<YCC_BasicType *>(n);
			  // Only the user-type code prints its name list after the code word.
			  b->Code = TC_UserType;
			  b->UserType = t.Id("Foo");
		  } },
		{ AST_MapType, sizeof(YCC_MapType), false, "(map-type nil nil nil)", none },
		{ AST_DynArrayType, sizeof(YCC_DynArrayType), false, "(dyn-array-type nil nil)", none },
		{ AST_ClassType, sizeof(YCC_ClassType), false, "(class-type nil nil)", none },
		{ AST_Expression, sizeof(YCC_Expression), false, "(expr 2)", op(YOP_Super) },
		{ AST_ExprID, sizeof(YCC_ExprID), false, "(expr-id 'Ident2')",
		  [](YCC_TreeNode *n) { static_cast<YCC_ExprID *>(n)->Identifier = FName("Ident2"); } },
		{ AST_ExprTypeRef, sizeof(YCC_ExprTypeRef), false, "(expr-type-ref other)", none },
		{ AST_ExprConstant, sizeof(YCC_ExprConstant), false, "(expr-const)", none },
		{ AST_ExprFuncCall, sizeof(YCC_ExprFuncCall), false, "(expr-func-call nil nil)", none },
		{ AST_ExprMemberAccess, sizeof(YCC_ExprMemberAccess), false, "(expr-member-access nil 'Memb1')",
		  [](YCC_TreeNode *n) { static_cast<YCC_ExprMemberAccess *>(n)->Member = FName("Memb1"); } },
		{ AST_ExprUnary, sizeof(YCC_ExprUnary), false, "(expr 18 nil)", op(YOP_Not) },
		{ AST_ExprBinary, sizeof(YCC_ExprBinary), false, "(expr 21 nil nil)", op(YOP_Add) },
		{ AST_ExprTernary, sizeof(YCC_ExprTernary), false, "(expr 60 nil nil nil)", op(YOP_Conditional) },
		{ AST_FuncParm, sizeof(YCC_FuncParm), true, "(func-parm 'l' nil)",
		  [](YCC_TreeNode *n) { static_cast<YCC_FuncParm *>(n)->Label = FName("l"); } },
		{ AST_Statement, sizeof(YCC_Statement), false, "(statement)", none },
		{ AST_CompoundStmt, sizeof(YCC_CompoundStmt), true, "(compound-stmt nil)", none },
		{ AST_ContinueStmt, sizeof(YCC_ContinueStmt), true, "(continue-stmt)", none },
		{ AST_BreakStmt, sizeof(YCC_BreakStmt), true, "(break-stmt)", none },
		{ AST_ReturnStmt, sizeof(YCC_ReturnStmt), true, "(return-stmt nil)", none },
		{ AST_ExpressionStmt, sizeof(YCC_ExpressionStmt), true, "(expression-stmt nil)", none },
		{ AST_IterationStmt, sizeof(YCC_IterationStmt), true, "(iteration-stmt end\n  nil\n  nil\n  nil)",
		  [](YCC_TreeNode *n) { static_cast<YCC_IterationStmt *>(n)->TestPosition = 1; } },
		{ AST_IfStmt, sizeof(YCC_IfStmt), true, "(if-stmt nil\n  nil\n  nil)", none },
		{ AST_SwitchStmt, sizeof(YCC_SwitchStmt), true, "(switch-stmt nil nil)", none },
		{ AST_CaseStmt, sizeof(YCC_CaseStmt), true, "(case-stmt nil)", none },
		{ AST_AssignStmt, sizeof(YCC_AssignStmt), false, "(assign-stmt nil nil)", none },
		{ AST_LocalVarStmt, sizeof(YCC_LocalVarStmt), false, "(local-var-stmt nil nil)", none },
		{ AST_FuncParamDecl, sizeof(YCC_FuncParamDecl), true, "(func-param-decl nil 'p' 00000001 nil)",
		  [](YCC_TreeNode *n) {
			  auto *p = static_cast<YCC_FuncParamDecl *>(n);
			  p->Name = FName("p");
			  p->Flags = 1;
		  } },
		{ AST_ConstantDef, sizeof(YCC_ConstantDef), true, "(constant-def 'K' (expr-const 9))",
		  [&](YCC_TreeNode *n) {
			  auto *c = static_cast<YCC_ConstantDef *>(n);
			  c->Name = FName("K");
			  c->Value = t.IntConst(9);
		  } },
		{ AST_Declarator, sizeof(YCC_Declarator), true, "(declarator 00000400 nil)",
		  [](YCC_TreeNode *n) { static_cast<YCC_Declarator *>(n)->Flags = YCC_FuncConst; } },
		{ AST_VarDeclarator, sizeof(YCC_VarDeclarator), true, "(var-declarator 00000000 nil nil)", none },
		{ AST_FuncDeclarator, sizeof(YCC_FuncDeclarator), true,
		  "(func-declarator 00002000 ((identifier 'Actor')) nil 'Tick' nil nil)",
		  [&](YCC_TreeNode *n) {
			  auto *f = static_cast<YCC_FuncDeclarator *>(n);
			  f->Flags = YCC_Virtual;
			  f->UsageNames = t.Id("Actor");
			  f->Name = FName("Tick");
		  } },
		{ AST_Default, sizeof(YCC_Default), true, "(default nil)", none },
		{ AST_FlagStmt, sizeof(YCC_FlagStmt), true, "(flag-stmt (identifier 'SOLID') 1)",
		  [&](YCC_TreeNode *n) {
			  auto *f = static_cast<YCC_FlagStmt *>(n);
			  f->FlagName = t.Id("SOLID");
			  f->Set = true;
		  } },
		{ AST_PropertyStmt, sizeof(YCC_PropertyStmt), true, "(property-stmt nil nil)", none },
		{ AST_ExprVector, sizeof(YCC_ExprVector), false, "(expr 10 nil nil nil)", op(YOP_VectorLiteral) },
		{ AST_DeclFlags, sizeof(YCC_DeclFlags), true, "(decl-flags 00000000 nil)", none },
		{ AST_ExprClassCast, sizeof(YCC_ExprClassCast), false, "(expr-class-cast 'Actor' nil)",
		  [](YCC_TreeNode *n) { static_cast<YCC_ExprClassCast *>(n)->ClassName = FName("Actor"); } },
		{ AST_StaticArray, sizeof(YCC_StaticArray), true, "(static-array '' nil)", none },
		{ AST_Property, sizeof(YCC_Property), true, "(property 'Prop1' nil)",
		  [](YCC_TreeNode *n) { static_cast<YCC_Property *>(n)->Name = FName("Prop1"); } },
	};
	ASSERT_EQ(std::size(cases), size_t(NUM_AST_NODE_TYPES));
	for (size_t i = 0; i < std::size(cases); i++)
	{
		const Case &c = cases[i];
		SCOPED_TRACE(c.Text);
		EXPECT_EQ(int(c.Kind), int(i));
		// The node is created through InitNode with the case's own size, so every kind is
		// allocated at the size of its own struct.
		YCC_TreeNode *node = t.State.InitNode(c.Size, c.Kind);
		c.Fill(node);
		// Behind another item, a node that starts with a break begins a new line.
		std::string expected = std::string("((identifier 'Before1')") + (c.Breaks ? "\n " : " ") + c.Text + ")";
		// Putting the node behind another identifier shows whether the printer starts it on a new
		// line, indented by one space.
		EXPECT_EQ(Print(t.Ring({ t.Id("Before1"), node })), expected);
	}
}

TEST_F(YScriptDump, BadCodes)
{
	auto *binary = Tree.Make<YCC_ExprBinary>(AST_ExprBinary);
	// An operator code the printer does not know appears as bad-pex followed by the number.
	binary->Operation = EYCCOperator(99);
	EXPECT_EQ(Print(binary), "((bad-pex-99 nil nil))");
	// 62 is already reported as bad, while YOP_Coerce, printed as 61, still prints as an
	// expression.
	binary->Operation = EYCCOperator(62);
	EXPECT_EQ(Print(binary), "((bad-pex-62 nil nil))");
	binary->Operation = YOP_Coerce;
	EXPECT_EQ(Print(binary), "((expr 61 nil nil))");

	YCC_BasicType *type = Tree.BasicType(EYCCTypeCode(19));
	// With an unknown code, the user-type list is not printed even when it is set.
	type->UserType = Tree.Id("Ignored");
	EXPECT_EQ(Print(type), "((basic-type nil bad-type-19))");
	// Only the user type code shows its name list.
	type->Code = TC_Auto;
	EXPECT_EQ(Print(type), "((basic-type nil auto))");

	auto *enode = Tree.Make<YCC_Enum>(AST_Enum);
	// An unknown base type prints as bad-type-N. A null value list prints as nil rather than
	// "...".
	enode->BaseType = EYCCTypeCode(25);
	EXPECT_EQ(Print(enode), "((enum '' bad-type-25 nil))");
}

TEST_F(YScriptDump, StateLineOptions)
{
	auto *line = Tree.Make<YCC_StateLine>(AST_StateLine);
	line->Sprite = Tree.State.Strings.Alloc("POSS");
	line->Frames = Tree.State.Strings.Alloc("A");
	// Only the set option bits print, between the duration and the frames.
	line->Options = YCC_StateFast | YCC_StateCanRaise;
	EXPECT_EQ(Print(line), "((state-line POSS nil fast canraise A nil nil))");
	line->Options = 0;
	EXPECT_EQ(Print(line), "((state-line POSS nil A nil nil))");
}

TEST_F(YScriptDump, IterationStartAndFlagClear)
{
	// TestPosition is left at zero, which prints "start"; the value 1 prints "end". The condition
	// and the two nils each go on their own line.
	auto *loop = Tree.Make<YCC_IterationStmt>(AST_IterationStmt);
	loop->Condition = Tree.IntConst(1);
	EXPECT_EQ(Print(loop), "((iteration-stmt start\n  ((expr-const 1))\n  nil\n  nil))");

	auto *flag = Tree.Make<YCC_FlagStmt>(AST_FlagStmt);
	// A flag name made of two identifiers prints both inline, without parentheses of their own.
	// Set left false prints as 0.
	flag->FlagName = static_cast<YCC_Identifier *>(Tree.Ring({ Tree.Id("NOGRAVITY"), Tree.Id("X") }));
	EXPECT_EQ(Print(flag), "((flag-stmt (identifier 'NOGRAVITY') (identifier 'X') 0))");
}

TEST_F(YScriptDump, ConstantValues)
{
	struct Case
	{
		PType *Type;
		YCC_ConstantValue Value;
		const char *Text;
	};
	// The null-pointer case has no value to print, so a zeroed value is enough.
	YCC_ConstantValue v;
	auto num = [](int32_t i) { YCC_ConstantValue c; c.Int = i; return c; };
	auto unum = [](uint32_t u) { YCC_ConstantValue c; c.UInt = u; return c; };
	auto flt = [](double d) { YCC_ConstantValue c; c.Float = d; return c; };
	// A name constant stores the FName index, and the None name prints as ''.
	auto name = [](const char *n) { YCC_ConstantValue c; c.Name = FName(n).GetIndex(); return c; };
	auto str = [&](const char *s) { YCC_ConstantValue c; c.String = Tree.State.Strings.Alloc(s); return c; };
	v.Int = 0;
	// Strings escape quotes and backslashes with a backslash, and show control bytes and bytes of
	// 0x80 and up as \xNN. DEL and '~' print as they are. Floats print with four decimals and keep
	// the minus sign of a value that rounds to zero, and float32 adds an f. Unsigned types, bool
	// among them, add u.
	const Case cases[] = {
		{ TypeString, str("plain"), "\"plain\"" },
		{ TypeString, str("q\"b\\s\t\x1F\x7F~"), "\"q\\\"b\\\\s\\x09\\x1F\x7F~\"" },
		{ TypeString, str("\x80\xC3\xA9\xFF"), "\"\\x80\\xC3\\xA9\\xFF\"" },
		{ TypeFloat64, flt(1.5), "1.5000" },
		{ TypeFloat64, flt(-0.00004), "-0.0000" },
		{ TypeFloat32, flt(2.25), "2.2500f" },
		{ TypeName, name("Spawn"), "'Spawn'" },
		{ TypeName, name("None"), "''" },
		{ TypeSInt32, num(-7), "-7" },
		{ TypeSInt8, num(-1), "-1" },
		// The type system keeps bool as an unsigned integer type.
		{ TypeBool, num(1), "1u" },
		{ TypeUInt32, unum(4000000000u), "4000000000u" },
		{ TypeUInt8, unum(200), "200u" },
		{ TypeNullPtr, v, "" },
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.Text);
		auto *expr = Tree.Make<YCC_ExprConstant>(AST_ExprConstant);
		expr->Operation = YOP_Constant;
		expr->ValueType = c.Type;
		expr->Value = c.Value;
		// A constant whose text is empty prints no space after "expr-const".
		std::string body = *c.Text ? std::string(" ") + c.Text : "";
		EXPECT_EQ(Print(expr), "((expr-const" + body + "))");
	}
}

TEST_F(YScriptDump, TypeReferences)
{
	// Types the printer has no word for, including uint16, bool and null, print as "other".
	const std::pair<PType *, const char *> cases[] = {
		{ TypeSInt8, "sint8" },     { TypeUInt8, "uint8" },     { TypeSInt16, "sint16" },
		{ TypeSInt32, "sint32" },   { TypeFloat32, "float32" }, { TypeFloat64, "float64" },
		{ TypeString, "string" },   { TypeName, "name" },       { TypeColor, "color" },
		{ TypeSound, "sound" },     { TypeUInt16, "other" },    { TypeBool, "other" },
		{ nullptr, "other" },
	};
	for (auto [type, text] : cases)
	{
		auto *ref = Tree.Make<YCC_ExprTypeRef>(AST_ExprTypeRef);
		ref->Operation = YOP_TypeReference;
		ref->ReferencedType = type;
		EXPECT_EQ(Print(ref), std::string("((expr-type-ref ") + text + "))");
	}
}

TEST_F(YScriptDump, NamedArgumentWithoutALabel)
{
	auto *parm = Tree.Make<YCC_FuncParm>(AST_FuncParm);
	parm->Value = Tree.IntConst(4);
	auto *call = Tree.Make<YCC_ExprFuncCall>(AST_ExprFuncCall);
	call->Operation = YOP_Call;
	auto *callee = Tree.Make<YCC_ExprID>(AST_ExprID);
	callee->Operation = YOP_Identifier;
	callee->Identifier = FName("A_Look");
	call->Function = callee;
	call->Arguments = parm;
	// An argument without a label prints ''. Because func-parm starts with a break, the arguments
	// move to a line of their own after the callee.
	EXPECT_EQ(Print(call), "((expr-func-call ((expr-id 'A_Look'))\n  (func-parm '' (expr-const 4))))");
}

} // namespace
