// The dump writer: lists in parentheses, wrapped so that each line stays
// within the limit by the writer's own count.

#include "scripting/frontends/yscript/ycc_dump.h"

#include <cstdio>
#include <cstring>

namespace
{

// Indentation stops growing at this depth: padding every line by its full
// depth would make the dump of a deep tree grow with the square of it.
constexpr size_t MaxIndent = 100;

size_t IndentFor(size_t opens)
{
	return opens < MaxIndent ? opens : MaxIndent;
}

} // namespace

void YCC_DumpWriter::NewLine()
{
	// A line of nothing but indentation gains nothing from a break.
	if (lineColumn == IndentFor(openCount))
		return;
	if (spaceDue)
	{
		trailingOpens = 0;
	}
	else
	{
		// Opening parentheses that hang at the end of the line move to the
		// next one with the item that follows them.
		outputText.Truncate(outputText.Len() - trailingOpens);
		openCount -= trailingOpens;
	}
	outputText += '\n';
	lineColumn = IndentFor(openCount);
	spaceDue = false;
	outputText.AppendFormat("%*s", int(lineColumn), "");
	for (size_t i = 0; i < trailingOpens; i++)
		outputText += '(';
	openCount += trailingOpens;
}

void YCC_DumpWriter::WrapIfNeeded(size_t width)
{
	if (lineColumn + width > lineLimit)
		NewLine();
}

void YCC_DumpWriter::BeginList(const char *label)
{
	size_t len = label != nullptr ? strlen(label) : 0;
	size_t space = spaceDue ? 1 : 0;
	WrapIfNeeded(len + 1 + space);
	// The wrap may have cleared spaceDue.
	space = spaceDue ? 1 : 0;
	if (spaceDue)
	{
		outputText += ' ';
		trailingOpens = 0;
	}
	outputText += '(';
	trailingOpens++;
	if (label != nullptr)
		outputText += label;
	lineColumn += len + 1 + space;
	openCount++;
	spaceDue = label != nullptr;
}

void YCC_DumpWriter::EndList()
{
	outputText += ')';
	lineColumn++;
	openCount--;
	spaceDue = true;
}

void YCC_DumpWriter::PutText(const char *text, size_t length)
{
	WrapIfNeeded(length + (spaceDue ? 1 : 0));
	size_t space = spaceDue ? 1 : 0;
	if (spaceDue)
		outputText += ' ';
	outputText.AppendCStrPart(text, length);
	lineColumn += length + space;
	spaceDue = true;
}

void YCC_DumpWriter::PutText(const char *text)
{
	PutText(text, strlen(text));
}

void YCC_DumpWriter::PutName(FName name)
{
	const char *text = name == NAME_None ? "" : name.GetChars();
	size_t len = strlen(text);
	WrapIfNeeded(len + 2 + (spaceDue ? 1 : 0));
	size_t space = spaceDue ? 1 : 0;
	if (spaceDue)
		outputText += ' ';
	outputText += '\'';
	outputText += text;
	outputText += '\'';
	lineColumn += len + 2 + space;
	spaceDue = true;
}

void YCC_DumpWriter::PutHex(unsigned value)
{
	char text[16];
	snprintf(text, sizeof(text), "%08x", value);
	PutText(text);
}

void YCC_DumpWriter::PutDecimal(int value)
{
	char text[16];
	snprintf(text, sizeof(text), "%d", value);
	PutText(text);
}

namespace
{

void PrintNode(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	if (unsigned(node->Kind) >= NUM_AST_NODE_TYPES)
	{
		out.BeginList("unknown-node-type");
		out.PutDecimal(node->Kind);
		out.EndList();
		return;
	}
	TreeNodePrinter[node->Kind](out, node);
}

} // namespace

void YCC_DumpWriter::WriteNodeList(const YCC_TreeNode *list)
{
	if (list == nullptr)
	{
		PutText("nil");
		return;
	}
	BeginList(nullptr);
	const YCC_TreeNode *node = list;
	do
	{
		PrintNode(*this, node);
		node = node->Next;
	} while (node != list);
	EndList();
}

void YCC_DumpWriter::WriteSiblings(const YCC_TreeNode *list, bool breakBefore)
{
	if (list == nullptr)
	{
		PutText("nil");
		return;
	}
	const YCC_TreeNode *node = list;
	do
	{
		if (breakBefore)
			NewLine();
		PrintNode(*this, node);
		node = node->Next;
	} while (node != list);
}

FString YCC_PrintAST(const YCC_TreeNode *list)
{
	YCC_DumpWriter out;
	out.WriteNodeList(list);
	return out.outputText;
}
