#pragma once
// Hand-made YScript syntax trees: nodes made the way the parser makes them,
// from a parse state whose scanner is named like a lump path.

#include <initializer_list>

#include "core/sc_man.h"
#include "scripting/frontends/yscript/ycc_ast.h"

class YCCTreeBuilder
{
public:
	explicit YCCTreeBuilder(const char *lumpPath = "yscript/actors/test.ys", int lump = 7);

	// A node of the given type, a ring of one, at the given line.
	template<class T>
	T *Make(EYCCTreeNodeType kind, int line = 1)
	{
		auto *node = static_cast<T *>(State.InitNode(sizeof(T), kind));
		node->Line = line;
		return node;
	}

	YCC_Identifier *Id(const char *name);
	// One ring of the given nodes, in order; null for none.
	YCC_TreeNode *Ring(std::initializer_list<YCC_TreeNode *> nodes);

	YCC_ExprConstant *IntConst(int value);
	YCC_ExprConstant *StringConst(const char *text);
	YCC_BasicType *BasicType(EYCCTypeCode code);

	FScanner Scanner;
	YCCParseState State;
};
