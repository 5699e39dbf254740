#pragma once
// The text form of a syntax tree, as the "-dumpast" option writes it: nested
// parenthesised lists, wrapped at 200 columns and indented by depth.

#include <cstddef>

#include "core/fstring.h"
#include "core/name.h"
#include "scripting/frontends/yscript/ycc_ast.h"

class YCC_DumpWriter
{
public:
	void NewLine();
	void WrapIfNeeded(size_t width);
	void BeginList(const char *label);
	void EndList();
	void PutText(const char *text);
	void PutText(const char *text, size_t length);
	void PutName(FName name);
	void PutHex(unsigned value);
	void PutDecimal(int value);
	void WriteNodeList(const YCC_TreeNode *list);
	void WriteSiblings(const YCC_TreeNode *list, bool breakBefore);

	FString outputText;
	size_t openCount = 0;
	size_t lineColumn = 0;
	size_t lineLimit = 200;
	size_t trailingOpens = 0;
	bool spaceDue = false;
};

using YCC_NodePrinter = void (*)(YCC_DumpWriter &out, const YCC_TreeNode *node);
// One printer per node kind.
extern const YCC_NodePrinter TreeNodePrinter[NUM_AST_NODE_TYPES];

// The dump of a node list, without a final newline.
FString YCC_PrintAST(const YCC_TreeNode *list);
