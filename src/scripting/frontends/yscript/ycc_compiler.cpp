/*
 * Sorts one parsed file's declarations into work records and reports messages at tree positions.
 * The constructor walks the file's circular list of top nodes once. It registers each named
 * declaration in the file-level symbol table and hands classes and structs to the processing
 * methods, which sort their members into the lists of a struct or class work. A running current
 * enum decides enum membership: each constant after an enum node belongs to it until an enum
 * terminator node. Warnings and errors print file and line and raise the shared counters that
 * Compile returns.
 */
#include "scripting/frontends/yscript/ycc_compiler.h"

#include "console/c_console.h"
#include "objects/dobjtype.h"
#include "objects/namespaces.h"

PClass *YCC_ClassWork::ClassType() const
{
	// Assumes the class node's resolved type has been set and is a class; the static cast checks
	// neither.
	return static_cast<PClass *>(ClassNode->ResolvedType);
}

FScriptPosition YCCPositionOf(const YCC_TreeNode *node)
{
	// The node must carry a source file, since it is dereferenced unchecked.
	return FScriptPosition(*node->SourceFile, node->Line);
}

YCCCompiler::YCCCompiler(YCC_AST &ast, DObject *outer, PSymbolTable &symbols, PNamespace *outnamespace,
    int lumpnum, const VersionInfo &ver)
    : CompilerVersion(ver), OuterObject(outer), FileLevelNodeSymbols(&symbols), TargetNamespace(outnamespace),
      AST(&ast), Lump(lumpnum)
{
	// The counters are shared, so resetting them here makes Compile's result count only this
	// file's errors, including those raised by this constructor.
	FScriptPosition::WarnCounter = 0;
	FScriptPosition::ErrorCounter = 0;

	YCC_TreeNode *node = ast.TopNode;
	if (node == nullptr)
		return;
	YCC_Enum *currentEnum = nullptr;
	// The top nodes form a circular list, so the walk stops on coming back to the first node
	// rather than on null.
	do
	{
		switch (node->Kind)
		{
		case AST_Class:
			// An extension carries no other qualifier and declares no name.
			if (static_cast<YCC_Class *>(node)->Flags == YCC_Extension)
			{
				// An extension gets no symbol and is matched by name only against class works
				// already made, so it must come after its class in the list.
				ProcessClass(static_cast<YCC_Class *>(node), nullptr);
				break;
			}
			[[fallthrough]];
		case AST_Struct:
		case AST_ConstantDef:
		case AST_Enum:
		{
			auto *named = static_cast<YCC_NamedNode *>(node);
			// A name already in the file-level table is reported and the whole declaration is
			// dropped, so a duplicate class or struct gets no work record.
			if (PSymbol *existing = symbols.FindSymbol(named->Name, false))
			{
				ReportRedefinition(node, named->Name, existing);
				break;
			}
			auto *tnode = new PSymbolTreeNode(named->Name, node);
			symbols.AddSymbol(tnode);
			switch (node->Kind)
			{
			case AST_Enum:
			{
				// Set before the constants that follow, which this enum claims until an enum
				// terminator clears it.
				currentEnum = static_cast<YCC_Enum *>(node);
				PEnum *etype = NewEnum(currentEnum->Name, TargetNamespace);
				currentEnum->Symbol = new PSymbolType(currentEnum->Name, etype);
				TargetNamespace->NamespaceSymbols.AddSymbol(currentEnum->Symbol);
				break;
			}
			case AST_Class:
				ProcessClass(static_cast<YCC_Class *>(node), tnode);
				break;
			case AST_Struct:
				ProcessStruct(static_cast<YCC_Struct *>(node), tnode, nullptr);
				break;
			case AST_ConstantDef:
				static_cast<YCC_ConstantDef *>(node)->Enum = currentEnum;
				TopConstants.Push(static_cast<YCC_ConstantDef *>(node));
				break;
			default:
				break;
			}
			break;
		}
		case AST_EnumTerm:
			currentEnum = nullptr;
			break;
		default:
			break;
		}
		node = node->Next;
	} while (node != ast.TopNode);
}

YCCCompiler::~YCCCompiler()
{
	// Classes are pushed only into ClassWorks and structs only into StructWorks, so each work is
	// deleted once.
	for (YCC_StructWork *work : StructWorks)
		delete work;
	for (YCC_ClassWork *work : ClassWorks)
		delete work;
}

void YCCCompiler::ReportRedefinition(YCC_TreeNode *node, FName name, PSymbol *existing)
{
	// A redefinition counts as two errors: the attempt and the place of the original.
	Error(node, "Attempt to redefine '%s'", name.GetChars());
	auto *previous = dyn_cast<PSymbolTreeNode>(existing);
	// Symbols other than declarations of this file have no place to show.
	Error(previous != nullptr ? previous->TreeNode : node, " Original definition is here");
}

PSymbolTreeNode *YCCCompiler::AddTreeNode(FName name, YCC_TreeNode *node, PSymbolTable *treenodes,
    bool searchparents)
{
	if (PSymbol *existing = treenodes->FindSymbol(name, searchparents))
	{
		ReportRedefinition(node, name, existing);
		return nullptr;
	}
	auto *sym = new PSymbolTreeNode(name, node);
	treenodes->AddSymbol(sym);
	return sym;
}

// The members every struct body and class body may hold; false for any
// other kind.
bool YCCCompiler::ProcessStructMember(YCC_StructWork *work, YCC_TreeNode *node, YCC_Enum *&currentEnum)
{
	switch (node->Kind)
	{
	case AST_ConstantDef:
	case AST_Enum:
		// A duplicate is reported but still returns true, so the caller does not treat it as an
		// unknown kind.
		if (AddTreeNode(static_cast<YCC_NamedNode *>(node)->Name, node, &work->MemberSymbols) == nullptr)
			return true;
		if (node->Kind == AST_Enum)
		{
			currentEnum = static_cast<YCC_Enum *>(node);
			work->EnumList.Push(currentEnum);
		}
		else
		{
			static_cast<YCC_ConstantDef *>(node)->Enum = currentEnum;
			work->ConstantList.Push(static_cast<YCC_ConstantDef *>(node));
		}
		return true;
	case AST_EnumTerm:
		currentEnum = nullptr;
		return true;
	case AST_VarDeclarator:
		work->FieldList.Push(static_cast<YCC_VarDeclarator *>(node));
		return true;
	case AST_FuncDeclarator:
		work->FunctionList.Push(static_cast<YCC_FuncDeclarator *>(node));
		return true;
	default:
		return false;
	}
}

void YCCCompiler::ProcessStruct(YCC_Struct *snode, PSymbolTreeNode *treenode, YCC_Class *outer)
{
	auto *work = new YCC_StructWork(snode, treenode, outer);
	StructWorks.Push(work);

	YCC_TreeNode *node = snode->Members;
	if (node == nullptr)
		return;
	YCC_Enum *currentEnum = nullptr;
	do
	{
		// Other kinds, a struct nested in a struct among them, are passed
		// over.
		ProcessStructMember(work, node, currentEnum);
		node = node->Next;
	} while (node != snode->Members);
}

void YCCCompiler::ProcessClass(YCC_Class *cnode, PSymbolTreeNode *treenode)
{
	if (cnode->Flags == YCC_Extension)
	{
		for (YCC_ClassWork *work : ClassWorks)
		{
			// The first class work with that name takes the members, which land in the same lists
			// as the class's own.
			if (work->ClassNode->Name == cnode->Name)
			{
				ProcessClassMembers(work, cnode->Members);
				return;
			}
		}
		Error(cnode, "Class %s cannot be found in the current translation unit.", cnode->Name.GetChars());
		return;
	}
	auto *cls = new YCC_ClassWork(cnode, treenode);
	ClassWorks.Push(cls);
	ProcessClassMembers(cls, cnode->Members);
}

void YCCCompiler::ProcessClassMembers(YCC_ClassWork *cls, YCC_TreeNode *members)
{
	YCC_TreeNode *node = members;
	if (node == nullptr)
		return;
	YCC_Enum *currentEnum = nullptr;
	do
	{
		switch (node->Kind)
		{
		case AST_Struct:
		{
			auto *snode = static_cast<YCC_Struct *>(node);
			PSymbolTreeNode *sym = AddTreeNode(snode->Name, node, &cls->MemberSymbols);
			if (sym == nullptr)
				break;
			// The native flag is cleared after the error so the struct is still processed, just
			// without it.
			if (snode->Flags & YCC_Native)
			{
				Error(node, "Cannot define native structs inside classes");
				snode->Flags &= ~YCC_Native;
			}
			// The struct's symbol lives in the class's member table, and its work records this
			// class as its outer node.
			ProcessStruct(snode, sym, cls->ClassNode);
			break;
		}
		case AST_States:
			cls->StatesList.Push(static_cast<YCC_States *>(node));
			break;
		case AST_Default:
			cls->DefaultList.Push(static_cast<YCC_Default *>(node));
			break;
		case AST_Property:
			cls->PropertyList.Push(static_cast<YCC_Property *>(node));
			break;
		default:
			// Every other kind goes to the shared member sorting with this class's own running
			// enum; kinds it does not know are skipped.
			ProcessStructMember(cls, node, currentEnum);
			break;
		}
		node = node->Next;
	} while (node != members);
}

FString YCCCompiler::FlagsToString(uint32_t flags)
{
	FString build;
	// Names follow table order, lowest bit first, so YCC_Static|YCC_Final gives "static, final".
	// The version bit and any bit outside the table add nothing, and zero gives an empty string.
	for (const YCCQualifierName &qual : YCCQualifierNames)
	{
		if (flags & qual.Bit)
		{
			if (build.Len() > 0)
				build += ", ";
			build += qual.Name;
		}
	}
	return build;
}

namespace
{

void PrintMessageAt(const char *file, int line, const char *txtcolor, const char *msg, va_list argptr)
{
	FString composed;
	// Format replaces the buffer, and then the caller's formatted text is appended after the
	// file-and-line prefix.
	composed.Format("%s%s, line %d: ", txtcolor, file, line);
	composed.VAppendFormat(msg, argptr);
	composed += '\n';
	PrintString(MSG_HIGH, composed.GetChars());
}

} // namespace

void YCCCompiler::MessageV(YCC_TreeNode *node, const char *txtcolor, const char *msg, va_list argptr)
{
	PrintMessageAt(node->SourceFile->GetChars(), node->Line, txtcolor, msg, argptr);
}

void YCCCompiler::Warn(YCC_TreeNode *node, const char *msg, ...)
{
	va_list argptr;
	va_start(argptr, msg);
	// Warnings and errors differ only in the prefix passed and the counter raised.
	MessageV(node, "\034I", msg, argptr);
	va_end(argptr);
	FScriptPosition::WarnCounter++;
}

void YCCCompiler::Error(YCC_TreeNode *node, const char *msg, ...)
{
	va_list argptr;
	va_start(argptr, msg);
	MessageV(node, "\034G", msg, argptr);
	va_end(argptr);
	FScriptPosition::ErrorCounter++;
}

void YCCCompiler::ErrorAt(const FScriptPosition &where, const char *msg, ...)
{
	va_list argptr;
	va_start(argptr, msg);
	// Same output as Error, but the file and line come from the given position instead of a node.
	PrintMessageAt(where.ScriptFile.GetChars(), where.Line, "\034G", msg, argptr);
	va_end(argptr);
	FScriptPosition::ErrorCounter++;
}
