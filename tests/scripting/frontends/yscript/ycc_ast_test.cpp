// Syntax-tree nodes: how they are made, linked into rings and laid out, and
// the codes they carry.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "core/sc_man_tokens.h"
#include "scripting/frontends/yscript/ycc_ast.h"
#include "support/ycc_tree_builder.h"

namespace
{

// Collects the nodes of a ring in Next order, starting at list. A null list gives an empty vector.
// Every forward link is checked against its back link along the way.
std::vector<YCC_TreeNode *> Walk(YCC_TreeNode *list)
{
	std::vector<YCC_TreeNode *> nodes;
	if (list == nullptr)
		return nodes;
	YCC_TreeNode *node = list;
	do
	{
		nodes.push_back(node);
		// A node whose Next does not point back to it is reported, but the walk goes on so that
		// the order can still be compared.
		EXPECT_EQ(node->Next->Prev, node);
		node = node->Next;
	} while (node != list && nodes.size() < 100);
	return nodes;
}

// InitNode on the parse state returns a node linked to itself in both directions. The node records
// its kind and the scanner's file and lump, and its line starts at 0.
TEST(YScriptTree, ParseStateMakesARingOfOneAtTheScannersFile)
{
	YCCTreeBuilder tree("yscript/actors/monsters.ys", 12);
	auto *node = static_cast<YCC_StateLabel *>(tree.State.InitNode(sizeof(YCC_StateLabel), AST_StateLabel));
	EXPECT_EQ(node->Next, node);
	EXPECT_EQ(node->Prev, node);
	EXPECT_EQ(node->Kind, AST_StateLabel);
	ASSERT_NE(node->SourceFile, nullptr);
	EXPECT_STREQ(node->SourceFile->GetChars(), "yscript/actors/monsters.ys");
	EXPECT_EQ(node->SourceLump, 12);
	EXPECT_EQ(node->Line, 0);
	EXPECT_EQ(node->Label, NAME_None);

	// The file name is interned once for all the nodes of the file.
	YCC_TreeNode *other = tree.State.InitNode(sizeof(YCC_StateStop), AST_StateStop);
	// The pointers are compared, not the text, so both nodes share one interned name.
	EXPECT_EQ(other->SourceFile, node->SourceFile);
}

// Given a basis node, InitNode copies the basis's file, lump and line. Given null, those stay zero
// or null, but the new node is still a ring of one.
TEST(YScriptTree, CompilerNodesTakeTheBasisPosition)
{
	YCCTreeBuilder tree("yscript/base.ys", 4);
	YCC_Identifier *basis = tree.Id("Basis");
	// The line is set after creation, so a copied 33 can only come from the basis.
	basis->Line = 33;

	YCC_AST &ast = tree.State;
	YCC_TreeNode *copy = ast.InitNode(sizeof(YCC_ExprConstant), AST_ExprConstant, basis);
	EXPECT_EQ(copy->SourceFile, basis->SourceFile);
	EXPECT_EQ(copy->SourceLump, 4);
	EXPECT_EQ(copy->Line, 33);
	EXPECT_EQ(copy->Kind, AST_ExprConstant);
	EXPECT_EQ(copy->Next, copy);

	YCC_TreeNode *bare = ast.InitNode(sizeof(YCC_Identifier), AST_Identifier, nullptr);
	EXPECT_EQ(bare->SourceFile, nullptr);
	EXPECT_EQ(bare->SourceLump, 0);
	EXPECT_EQ(bare->Line, 0);
	EXPECT_EQ(bare->Prev, bare);
}

TEST(YScriptTree, AppendSplicesTheOtherRingBehindTheLast)
{
	YCCTreeBuilder tree;
	YCC_Identifier *a = tree.Id("a");
	YCC_Identifier *b = tree.Id("b");
	YCC_Identifier *c = tree.Id("c");
	YCC_Identifier *d = tree.Id("d");
	YCC_Identifier *e = tree.Id("e");
	AppendTreeNodeSibling(a, b);
	AppendTreeNodeSibling(c, d);
	// Ring c already holds c, d and e before it is spliced, so the whole ring must follow b, not
	// just its head.
	AppendTreeNodeSibling(c, e);

	AppendTreeNodeSibling(a, c);
	std::vector<YCC_TreeNode *> nodes = Walk(a);
	EXPECT_EQ(nodes, (std::vector<YCC_TreeNode *>{ a, b, c, d, e }));
	// After the splice the head's Prev is e, the last node of the appended ring, which keeps the
	// ring closed.
	EXPECT_EQ(a->Prev, e);

	// Nothing to add leaves the ring alone.
	AppendTreeNodeSibling(a, nullptr);
	// A null second argument adds nothing: the ring still has 5 nodes.
	EXPECT_EQ(Walk(a).size(), 5u);
}

TEST(YScriptTreeDeathTest, AppendToNoRingIsFatal)
{
	YCCTreeBuilder tree;
	YCC_Identifier *a = tree.Id("a");
	// EXPECT_EXIT runs the call in a child process, which must end with code 255 and print this
	// message.
	EXPECT_EXIT(AppendTreeNodeSibling(nullptr, a), testing::ExitedWithCode(255),
	            "Internal script compiler error. Execution aborted.");
}

TEST(YScriptTree, HostLayout)
{
	// Eight-byte links and pointers; the constant's value is one cell.
	EXPECT_EQ(sizeof(YCC_TreeNode), 40u);
	// SourceLump sits after 24 bytes of eight-byte members, and Kind after 32. Adding a field
	// before either one shifts these offsets and fails the test.
	EXPECT_EQ(offsetof(YCC_TreeNode, SourceLump), 24u);
	EXPECT_EQ(offsetof(YCC_TreeNode, Kind), 32u);
	EXPECT_EQ(sizeof(YCC_ConstantValue), 8u);
}

TEST(YScriptTree, ManyNodesOutgrowOneArenaBlock)
{
	YCCTreeBuilder tree;
	YCC_TreeNode *list = nullptr;
	for (int i = 0; i < 2000; i++)
	{
		YCC_BasicType *type = tree.BasicType(TC_SInt32);
		type->Line = i;
		// The first node becomes the head. Every later node is appended at the tail, so ring order
		// equals creation order.
		if (list == nullptr)
			list = type;
		else
			AppendTreeNodeSibling(list, type);
	}
	int line = 0;
	YCC_TreeNode *node = list;
	do
	{
		EXPECT_EQ(node->Line, line++);
		node = node->Next;
	} while (node != list);
	EXPECT_EQ(line, 2000);
}

TEST(YScriptCodes, OperatorsAreTiedToTheirTokens)
{
	// Each sample checks both the enum value and its entry in YCCOperatorTokens. Compound
	// assignments share the token of their base operator: YOP_AddAssign maps to '+', and
	// YOP_ShiftRightUnsignedAssign uses TK_URShift like YOP_ShiftRightUnsigned.
	EXPECT_EQ(PEX_COUNT_OF, 62);
	struct Case
	{
		EYCCOperator Op;
		int Code;
		int Token;
	};
	const Case cases[] = {
		{ YOP_None, 0, TK_None },
		{ YOP_Identifier, 1, TK_Identifier },
		{ YOP_Constant, 4, TK_Const },
		{ YOP_Call, 5, '(' },
		{ YOP_Index, 6, TK_Array },
		{ YOP_TypeReference, 9, TK_Class },
		{ YOP_VectorLiteral, 10, TK_Vector2 },
		{ YOP_PreDecrement, 14, TK_Decr },
		{ YOP_AlignOf, 20, TK_AlignOf },
		{ YOP_Power, 26, TK_MulMul },
		{ YOP_ShiftRightUnsigned, 31, TK_URShift },
		{ YOP_ThreeWay, 37, TK_LtGtEq },
		{ YOP_ApproxEqual, 41, TK_ApproxEq },
		{ YOP_Or, 46, TK_OrOr },
		{ YOP_Assign, 47, '=' },
		{ YOP_AddAssign, 48, '+' },
		{ YOP_ModuloAssign, 52, '%' },
		{ YOP_ShiftRightUnsignedAssign, 55, TK_URShift },
		{ YOP_BitXorAssign, 58, '^' },
		{ YOP_Scope, 59, TK_ColonColon },
		{ YOP_Conditional, 60, '?' },
		{ YOP_Coerce, 61, TK_Coerce },
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(int(c.Op), c.Code);
		// Streaming the code names the failing case in the message.
		EXPECT_EQ(YCCOperatorTokens[c.Op], c.Token) << c.Code;
	}
}

TEST(YScriptCodes, TypeCodesAndQualifiers)
{
	EXPECT_EQ(TC_NumTypeCodes, 19);
	EXPECT_STREQ(YCCTypeCodeNames[TC_SInt8], "sint8");
	EXPECT_STREQ(YCCTypeCodeNames[TC_IntAuto], "intauto");
	EXPECT_STREQ(YCCTypeCodeNames[TC_UserType], "usertype");
	EXPECT_STREQ(YCCTypeCodeNames[TC_Auto], "auto");

	// One name per bit, lowest first; the version bit has none.
	uint32_t bit = 1;
	for (const YCCQualifierName &q : YCCQualifierNames)
	{
		EXPECT_EQ(q.Bit, bit);
		bit <<= 1;
	}
	// After N entries bit equals 1 << N. Matching 0x200000, which is 1 << 21, means exactly 21
	// names, for bits 0 to 20.
	EXPECT_EQ(bit, uint32_t(YCC_Version));
	EXPECT_EQ(YCC_Version, 0x200000u);
	EXPECT_STREQ(YCCQualifierNames[10].Name, "const");
	EXPECT_STREQ(YCCQualifierNames[12].Name, "extend");
	EXPECT_STREQ(YCCQualifierNames[20].Name, "virtualscope");
	// 0x1000 is bit 12, the same bit as the table's entry 12, "extend".
	EXPECT_EQ(YCC_Extension, 0x1000u);
}

} // namespace
