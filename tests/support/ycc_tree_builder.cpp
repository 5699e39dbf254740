/*
 * Builds syntax tree nodes by hand through the builder's own parse state, whose scanner is opened
 * on an empty in-memory text under the given lump path and lump number.
 */
#include "support/ycc_tree_builder.h"

#include "objects/types.h"

YCCTreeBuilder::YCCTreeBuilder(const char *lumpPath, int lump)
{
	Scanner.OpenMem(lumpPath, "", 0);
	Scanner.TextLump = lump;
	// State keeps a pointer to this object's own Scanner member.
	State.sc = &Scanner;
}

YCC_Identifier *YCCTreeBuilder::Id(const char *name)
{
	auto *id = Make<YCC_Identifier>(AST_Identifier);
	id->Name = FName(name);
	return id;
}

YCC_TreeNode *YCCTreeBuilder::Ring(std::initializer_list<YCC_TreeNode *> nodes)
{
	YCC_TreeNode *first = nullptr;
	for (YCC_TreeNode *node : nodes)
	{
		// The first node heads the ring and each later node is appended to its ring; an empty list
		// gives null.
		if (first == nullptr)
			first = node;
		else
			AppendTreeNodeSibling(first, node);
	}
	return first;
}

YCC_ExprConstant *YCCTreeBuilder::IntConst(int value)
{
	auto *expr = Make<YCC_ExprConstant>(AST_ExprConstant);
	expr->Operation = YOP_Constant;
	expr->ValueType = TypeSInt32;
	expr->Value.Int = value;
	return expr;
}

YCC_ExprConstant *YCCTreeBuilder::StringConst(const char *text)
{
	auto *expr = Make<YCC_ExprConstant>(AST_ExprConstant);
	expr->Operation = YOP_Constant;
	expr->ValueType = TypeString;
	// The text is allocated in the builder's parse state, so it lives as long as the builder.
	expr->Value.String = State.Strings.Alloc(text);
	return expr;
}

YCC_BasicType *YCCTreeBuilder::BasicType(EYCCTypeCode code)
{
	auto *type = Make<YCC_BasicType>(AST_BasicType);
	type->Code = code;
	return type;
}
