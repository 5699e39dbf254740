// Making and linking syntax-tree nodes.

#include "scripting/frontends/yscript/ycc_ast.h"

#include <cstring>

#include "core/i_error.h"

namespace
{

// Every node starts as a ring of one, its Next and Prev pointing at itself, so a lone node is
// already a complete sibling list that AppendTreeNodeSibling can splice.
YCC_TreeNode *NewRingOfOne(FMemArena &arena, size_t size, EYCCTreeNodeType type)
{
	auto *node = static_cast<YCC_TreeNode *>(arena.Alloc(size));
	// Every field starts empty: null lists, the name None, no flags.
	memset(static_cast<void *>(node), 0, size);
	node->Next = node;
	node->Prev = node;
	node->Kind = type;
	return node;
}

} // namespace

void AppendTreeNodeSibling(YCC_TreeNode *first, YCC_TreeNode *other)
{
	if (first == nullptr)
	{
		I_FatalError("Internal script compiler error. Execution aborted.");
		return;
	}
	if (other == nullptr)
		return;

	// Each ring's last node is its first node's Prev; splicing the rings A-B and C-D links B to C
	// and D back to A, giving A-B-C-D with A's Prev at D.
	YCC_TreeNode *firstLast = first->Prev;
	YCC_TreeNode *otherLast = other->Prev;
	firstLast->Next = other;
	other->Prev = firstLast;
	otherLast->Next = first;
	first->Prev = otherLast;
}

YCC_TreeNode *YCC_AST::InitNode(size_t size, EYCCTreeNodeType type, YCC_TreeNode *basis)
{
	YCC_TreeNode *node = NewRingOfOne(SyntaxArena, size, type);
	if (basis != nullptr)
	{
		node->SourceFile = basis->SourceFile;
		node->SourceLump = basis->SourceLump;
		node->Line = basis->Line;
	}
	return node;
}

YCC_TreeNode *YCCParseState::InitNode(size_t size, EYCCTreeNodeType type)
{
	YCC_TreeNode *node = NewRingOfOne(SyntaxArena, size, type);
	NodeCount++;
	// A 40-byte node counts as 48.
	NodeBytes += (size + 15) & ~size_t(15);
	node->SourceFile = Strings.Alloc(sc->ScriptName);
	node->SourceLump = sc->TextLump;
	return node;
}
