// How each kind of node prints in the dump.

#include <cstdio>

#include "objects/types.h"
#include "scripting/frontends/yscript/ycc_dump.h"

namespace
{

// Unchecked downcast. The caller must pass a node that really is a T, because nothing here checks
// its kind.
template<class T>
const T *As(const YCC_TreeNode *node)
{
	return static_cast<const T *>(node);
}

// Codes from 0 up to TC_NumTypeCodes - 1 index the name table directly. Any other value is printed
// as text instead of read out of range, so -1 gives "bad-type--1". The 32-byte buffer holds the
// longest int with its prefix.
void PutTypeCode(YCC_DumpWriter &out, int code)
{
	if (code >= 0 && code < TC_NumTypeCodes)
	{
		out.PutText(YCCTypeCodeNames[code]);
		return;
	}
	char text[32];
	snprintf(text, sizeof(text), "bad-type-%d", code);
	out.PutText(text);
}

// The kinds whose label is made from the operator code.
void BeginExpression(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	// Operator 5 gives the label "expr 5". A code at or past PEX_COUNT_OF, or below zero, gives
	// "bad-pex-<n>". The list stays open, so every caller writes its operands and then calls
	// EndList itself.
	int op = As<YCC_Expression>(node)->Operation;
	char label[32];
	if (op >= 0 && op < PEX_COUNT_OF)
		snprintf(label, sizeof(label), "expr %d", op);
	else
		snprintf(label, sizeof(label), "bad-pex-%d", op);
	// Opened here but closed by the caller, so each use must be paired with exactly one EndList.
	out.BeginList(label);
}

void PrintIdentifier(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	out.BeginList("identifier");
	out.PutName(As<YCC_Identifier>(node)->Name);
	out.EndList();
}

// Starts on a fresh line, then writes the name, parent, replaced class, flags in hex, and the
// members, in that order.
void PrintClass(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *cls = As<YCC_Class>(node);
	out.NewLine();
	out.BeginList("class");
	out.PutName(cls->Name);
	out.WriteNodeList(cls->Parent);
	out.WriteNodeList(cls->Replaced);
	out.PutHex(cls->Flags);
	out.WriteSiblings(cls->Members, true);
	out.EndList();
}

void PrintStruct(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *snode = As<YCC_Struct>(node);
	out.NewLine();
	out.BeginList("struct");
	out.PutName(snode->Name);
	out.WriteSiblings(snode->Members, true);
	out.EndList();
}

// The enum's items are not printed inside this list. Only "..." or "nil" marks whether it has any,
// because YCC_BuildEnum links the items, and a closing enum-term node, as siblings after the enum
// node itself.
void PrintEnum(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *enode = As<YCC_Enum>(node);
	out.NewLine();
	out.BeginList("enum");
	out.PutName(enode->Name);
	PutTypeCode(out, enode->BaseType);
	out.PutText(enode->Values != nullptr ? "..." : "nil");
	out.EndList();
}

// Prints an empty list labelled only by its kind. The label is a template argument, so each label
// makes its own instantiation that fits the common printer signature.
template<const char *Label>
void PrintBare(YCC_DumpWriter &out, const YCC_TreeNode *)
{
	out.BeginList(Label);
	out.EndList();
}

// Same as PrintBare but starts a new line first; the table uses it for the continue and break
// statements.
template<const char *Label>
void PrintBareOnNewLine(YCC_DumpWriter &out, const YCC_TreeNode *)
{
	out.NewLine();
	out.BeginList(Label);
	out.EndList();
}

// Named arrays rather than literals, because a string literal cannot be a non-type template
// argument; each array gives PrintBare or PrintBareOnNewLine a distinct label.
constexpr char EnumTermLabel[] = "enum-term";
constexpr char StatePartLabel[] = "state-part";
constexpr char StateStopLabel[] = "state-stop";
constexpr char StateWaitLabel[] = "state-wait";
constexpr char StateFailLabel[] = "state-fail";
constexpr char StateLoopLabel[] = "state-loop";
constexpr char StatementLabel[] = "statement";
constexpr char ContinueLabel[] = "continue-stmt";
constexpr char BreakLabel[] = "break-stmt";

// Writes the usage names before the state parts.
void PrintStates(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *snode = As<YCC_States>(node);
	out.NewLine();
	out.BeginList("states");
	out.WriteSiblings(snode->Usage, true);
	out.WriteSiblings(snode->Parts, true);
	out.EndList();
}

void PrintStateLabel(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	out.BeginList("state-label");
	out.PutName(As<YCC_StateLabel>(node)->Label);
	out.EndList();
}

void PrintStateGoto(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *snode = As<YCC_StateGoto>(node);
	out.BeginList("state-goto");
	out.WriteNodeList(snode->Qualifier);
	out.WriteNodeList(snode->Target);
	out.WriteNodeList(snode->Offset);
	out.EndList();
}

void PrintStateLine(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	// Bit is a uint8_t, so only option flags that fit in the low eight bits can be listed. Options
	// print in this table's order, not in source order.
	static const struct
	{
		uint8_t Bit;
		const char *Text;
	} options[] = {
		{ YCC_StateNoDelay, "nodelay" }, { YCC_StateBright, "bright" }, { YCC_StateFast, "fast" },
		{ YCC_StateSlow, "slow" },       { YCC_StateCanRaise, "canraise" },
	};

	// Sprite and Frames are dereferenced without a null check, so every state-line node must carry
	// both strings.
	auto *snode = As<YCC_StateLine>(node);
	out.BeginList("state-line");
	out.PutText(snode->Sprite->GetChars(), snode->Sprite->Len());
	out.WriteNodeList(snode->Duration);
	// Each set bit prints its word. A line with both the bright and fast bits set prints "bright
	// fast" whatever order they were written in.
	for (const auto &option : options)
	{
		if (snode->Options & option.Bit)
			out.PutText(option.Text);
	}
	out.PutText(snode->Frames->GetChars(), snode->Frames->Len());
	out.WriteNodeList(snode->Offset);
	out.WriteSiblings(snode->Action, false);
	out.EndList();
}

void PrintVarName(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *vnode = As<YCC_VarName>(node);
	out.BeginList("var-name");
	out.WriteNodeList(vnode->ArraySize);
	out.PutName(vnode->Name);
	out.EndList();
}

// The "array" marker is printed only when InitIsList is set, between the initializer and the name.
void PrintVarInit(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *vnode = As<YCC_VarInit>(node);
	out.BeginList("var-init");
	out.WriteNodeList(vnode->ArraySize);
	out.WriteNodeList(vnode->Init);
	if (vnode->InitIsList)
		out.PutText("array");
	out.PutName(vnode->Name);
	out.EndList();
}

// A node of the plain base type kind has no concrete type to show, so it prints as "bad-type"
// followed by its array size.
void PrintType(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	out.BeginList("bad-type");
	out.WriteNodeList(As<YCC_Type>(node)->ArraySize);
	out.EndList();
}

void PrintBasicType(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *tnode = As<YCC_BasicType>(node);
	out.BeginList("basic-type");
	out.WriteNodeList(tnode->ArraySize);
	PutTypeCode(out, tnode->Code);
	// The user type name is printed only for TC_UserType, which is the code YCC_NewUserType sets
	// together with UserType.
	if (tnode->Code == TC_UserType)
		out.WriteSiblings(tnode->UserType, false);
	out.EndList();
}

void PrintMapType(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *tnode = As<YCC_MapType>(node);
	out.BeginList("map-type");
	out.WriteNodeList(tnode->ArraySize);
	out.WriteNodeList(tnode->KeyType);
	out.WriteNodeList(tnode->ValueType);
	out.EndList();
}

void PrintDynArrayType(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *tnode = As<YCC_DynArrayType>(node);
	out.BeginList("dyn-array-type");
	out.WriteNodeList(tnode->ArraySize);
	out.WriteNodeList(tnode->ElementType);
	out.EndList();
}

void PrintClassType(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *tnode = As<YCC_ClassType>(node);
	out.BeginList("class-type");
	out.WriteNodeList(tnode->ArraySize);
	out.WriteNodeList(tnode->BaseClass);
	out.EndList();
}

void PrintExpression(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	BeginExpression(out, node);
	out.EndList();
}

void PrintExprID(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	out.BeginList("expr-id");
	out.PutName(As<YCC_ExprID>(node)->Identifier);
	out.EndList();
}

// Finds the name by comparing pointers against the type globals. The table is not static, so it is
// rebuilt on each call from the globals' current values. A type not listed here prints "other".
const char *TypeRefName(const PType *type)
{
	const struct
	{
		const PType *Type;
		const char *Name;
	} names[] = {
		{ TypeSInt8, "sint8" },     { TypeUInt8, "uint8" },   { TypeSInt16, "sint16" },
		{ TypeSInt32, "sint32" },   { TypeFloat32, "float32" }, { TypeFloat64, "float64" },
		{ TypeString, "string" },   { TypeName, "name" },     { TypeColor, "color" },
		{ TypeSound, "sound" },
	};
	for (const auto &entry : names)
	{
		// Tests for null first, so a null type is never matched against an entry whose global is
		// still null; it falls through to "other".
		if (type != nullptr && type == entry.Type)
			return entry.Name;
	}
	return "other";
}

void PrintExprTypeRef(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	out.BeginList("expr-type-ref");
	out.PutText(TypeRefName(As<YCC_ExprTypeRef>(node)->ReferencedType));
	out.EndList();
}

// Quoted, with every byte outside the printable ASCII range escaped, so that
// the dump reads the same in every locale.
FString QuoteString(const FString &text)
{
	// For the bytes a, ", b and 0x0A, the result is the text "a\"b\x0A" including its outer
	// quotes.
	FString quoted = "\"";
	for (size_t i = 0; i < text.Len(); i++)
	{
		unsigned char c = static_cast<unsigned char>(text[i]);
		if (c == '"')
			quoted += "\\\"";
		else if (c == '\\')
			quoted += "\\\\";
		else if (c >= 0x20 && c <= 0x7F)
			quoted += char(c);
		else
			quoted.AppendFormat("\\x%02X", c);
	}
	quoted += '"';
	return quoted;
}

// Exact type pointers are tested before the PInt kind test, so string, float and name constants
// never reach the integer branch. A bool constant is an integer by derivation and prints as an
// int. Any type that matches nothing, such as a vector, prints an empty list.
void PrintExprConstant(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *cnode = As<YCC_ExprConstant>(node);
	const PType *type = cnode->ValueType;
	char text[64];
	out.BeginList("expr-const");
	if (type == nullptr)
	{
		// Nothing to show: a null pointer or a value not yet typed.
	}
	else if (type == TypeString)
	{
		FString quoted = QuoteString(*cnode->Value.String);
		out.PutText(quoted.GetChars(), quoted.Len());
	}
	else if (type == TypeFloat64)
	{
		// Both float kinds read Value.Float; 1.5 prints as "1.5000" for float64 and "1.5000f" for
		// float32.
		snprintf(text, sizeof(text), "%.4f", cnode->Value.Float);
		out.PutText(text);
	}
	else if (type == TypeFloat32)
	{
		snprintf(text, sizeof(text), "%.4ff", cnode->Value.Float);
		out.PutText(text);
	}
	else if (type == TypeName)
	{
		out.PutName(FName(cnode->Value.Name));
	}
	else if (type->IsKindOf(RUNTIME_CLASS(PInt)))
	{
		// Unsigned values get a "u" suffix, so 7 prints as "7u"; signed values are read through
		// Value.Int.
		if (static_cast<const PInt *>(type)->IsUnsigned)
			snprintf(text, sizeof(text), "%uu", cnode->Value.UInt);
		else
			snprintf(text, sizeof(text), "%d", cnode->Value.Int);
		out.PutText(text);
	}
	out.EndList();
}

void PrintExprFuncCall(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *enode = As<YCC_ExprFuncCall>(node);
	out.BeginList("expr-func-call");
	out.WriteNodeList(enode->Function);
	out.WriteSiblings(enode->Arguments, false);
	out.EndList();
}

void PrintExprMemberAccess(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *enode = As<YCC_ExprMemberAccess>(node);
	out.BeginList("expr-member-access");
	out.WriteNodeList(enode->Left);
	out.PutName(enode->Member);
	out.EndList();
}

void PrintExprUnary(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	BeginExpression(out, node);
	// The operator code comes from the shared label, and the operand follows it.
	out.WriteSiblings(As<YCC_ExprUnary>(node)->Operand, false);
	out.EndList();
}

void PrintExprBinary(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *enode = As<YCC_ExprBinary>(node);
	BeginExpression(out, node);
	out.WriteNodeList(enode->Left);
	out.WriteNodeList(enode->Right);
	out.EndList();
}

void PrintExprTernary(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *enode = As<YCC_ExprTernary>(node);
	BeginExpression(out, node);
	out.WriteNodeList(enode->Test);
	out.WriteNodeList(enode->IfTrue);
	out.WriteNodeList(enode->IfFalse);
	out.EndList();
}

void PrintFuncParm(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *pnode = As<YCC_FuncParm>(node);
	out.NewLine();
	out.BeginList("func-parm");
	out.PutName(pnode->Label);
	out.WriteSiblings(pnode->Value, false);
	out.EndList();
}

void PrintCompoundStmt(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	out.NewLine();
	out.BeginList("compound-stmt");
	out.WriteSiblings(As<YCC_CompoundStmt>(node)->Content, true);
	out.EndList();
}

void PrintReturnStmt(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	out.NewLine();
	out.BeginList("return-stmt");
	out.WriteSiblings(As<YCC_ReturnStmt>(node)->Values, false);
	out.EndList();
}

void PrintExpressionStmt(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	out.NewLine();
	out.BeginList("expression-stmt");
	out.WriteSiblings(As<YCC_ExpressionStmt>(node)->Expression, false);
	out.EndList();
}

// A TestPosition of 1 prints "end" and any other value prints "start". The condition, step and
// body each go on their own line.
void PrintIterationStmt(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *snode = As<YCC_IterationStmt>(node);
	out.NewLine();
	out.BeginList("iteration-stmt");
	out.PutText(snode->TestPosition == 1 ? "end" : "start");
	out.NewLine();
	out.WriteNodeList(snode->Condition);
	out.NewLine();
	out.WriteNodeList(snode->StepList);
	out.NewLine();
	out.WriteNodeList(snode->Body);
	out.EndList();
}

// The condition, the then branch and the else branch each start a new line inside the list.
void PrintIfStmt(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *snode = As<YCC_IfStmt>(node);
	out.NewLine();
	out.BeginList("if-stmt");
	out.WriteNodeList(snode->Condition);
	out.NewLine();
	out.WriteNodeList(snode->ThenBranch);
	out.NewLine();
	out.WriteNodeList(snode->ElseBranch);
	out.EndList();
}

void PrintSwitchStmt(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *snode = As<YCC_SwitchStmt>(node);
	out.NewLine();
	out.BeginList("switch-stmt");
	out.WriteNodeList(snode->Condition);
	out.WriteSiblings(snode->Content, false);
	out.EndList();
}

void PrintCaseStmt(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	out.NewLine();
	out.BeginList("case-stmt");
	out.WriteSiblings(As<YCC_CaseStmt>(node)->Condition, false);
	out.EndList();
}

// Unlike most statements, this one does not start a new line, so it continues whatever line is
// current.
void PrintAssignStmt(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *snode = As<YCC_AssignStmt>(node);
	out.BeginList("assign-stmt");
	out.WriteNodeList(snode->Targets);
	out.WriteNodeList(snode->AssignedValues);
	out.EndList();
}

// Also continues the current line; the declared type comes before the variable list.
void PrintLocalVarStmt(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *snode = As<YCC_LocalVarStmt>(node);
	out.BeginList("local-var-stmt");
	out.WriteNodeList(snode->VarType);
	out.WriteNodeList(snode->Vars);
	out.EndList();
}

void PrintFuncParamDecl(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *pnode = As<YCC_FuncParamDecl>(node);
	out.NewLine();
	out.BeginList("func-param-decl");
	out.WriteNodeList(pnode->ParamType);
	out.PutName(pnode->Name);
	out.PutHex(pnode->Flags);
	out.WriteNodeList(pnode->Default);
	out.EndList();
}

void PrintConstantDef(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *cnode = As<YCC_ConstantDef>(node);
	out.NewLine();
	out.BeginList("constant-def");
	out.PutName(cnode->Name);
	out.WriteSiblings(cnode->Value, false);
	out.EndList();
}

void PrintDeclarator(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *dnode = As<YCC_Declarator>(node);
	out.NewLine();
	out.BeginList("declarator");
	out.PutHex(dnode->Flags);
	out.WriteNodeList(dnode->DeclType);
	out.EndList();
}

void PrintVarDeclarator(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *dnode = As<YCC_VarDeclarator>(node);
	out.NewLine();
	out.BeginList("var-declarator");
	out.PutHex(dnode->Flags);
	out.WriteNodeList(dnode->DeclType);
	out.WriteNodeList(dnode->Names);
	out.EndList();
}

// Fields are written in this order: flags in hex, usage names, return types, name, parameters,
// body.
void PrintFuncDeclarator(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *dnode = As<YCC_FuncDeclarator>(node);
	out.NewLine();
	out.BeginList("func-declarator");
	out.PutHex(dnode->Flags);
	out.WriteNodeList(dnode->UsageNames);
	out.WriteNodeList(dnode->DeclType);
	out.PutName(dnode->Name);
	out.WriteNodeList(dnode->Params);
	out.WriteSiblings(dnode->Body, false);
	out.EndList();
}

void PrintDefault(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	out.NewLine();
	out.BeginList("default");
	out.WriteSiblings(As<YCC_Default>(node)->Content, true);
	out.EndList();
}

void PrintFlagStmt(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *snode = As<YCC_FlagStmt>(node);
	out.NewLine();
	out.BeginList("flag-stmt");
	out.WriteSiblings(snode->FlagName, false);
	// Set prints as 1 or 0 rather than as a word.
	out.PutDecimal(snode->Set ? 1 : 0);
	out.EndList();
}

void PrintPropertyStmt(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *snode = As<YCC_PropertyStmt>(node);
	out.NewLine();
	out.BeginList("property-stmt");
	out.WriteSiblings(snode->Property, false);
	out.WriteSiblings(snode->Values, false);
	out.EndList();
}

// Z is null for a two-component vector, which YCC_NewVector builds when it is given no z.
void PrintExprVector(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *enode = As<YCC_ExprVector>(node);
	BeginExpression(out, node);
	out.WriteNodeList(enode->X);
	out.WriteNodeList(enode->Y);
	out.WriteNodeList(enode->Z);
	out.EndList();
}

void PrintDeclFlags(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *dnode = As<YCC_DeclFlags>(node);
	out.NewLine();
	out.BeginList("decl-flags");
	out.PutHex(dnode->Flags);
	out.WriteNodeList(dnode->ScopeNames);
	out.EndList();
}

void PrintExprClassCast(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *enode = As<YCC_ExprClassCast>(node);
	out.BeginList("expr-class-cast");
	out.PutName(enode->ClassName);
	out.WriteSiblings(enode->Arguments, false);
	out.EndList();
}

void PrintStaticArray(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *snode = As<YCC_StaticArray>(node);
	out.NewLine();
	out.BeginList("static-array");
	out.PutName(snode->Name);
	out.WriteSiblings(snode->Values, true);
	out.EndList();
}

void PrintProperty(YCC_DumpWriter &out, const YCC_TreeNode *node)
{
	auto *pnode = As<YCC_Property>(node);
	out.NewLine();
	out.BeginList("property");
	out.PutName(pnode->Name);
	out.WriteSiblings(pnode->Body, true);
	out.EndList();
}

} // namespace

// Entries are positional: the index is the node kind, so this list must follow the node kind order
// exactly. A list that is too long fails to compile. A list that is too short still compiles, and
// its missing trailing entries are left as null pointers.
const YCC_NodePrinter TreeNodePrinter[NUM_AST_NODE_TYPES] = {
	PrintIdentifier,
	PrintClass,
	PrintStruct,
	PrintEnum,
	PrintBare<EnumTermLabel>,
	PrintStates,
	PrintBare<StatePartLabel>,
	PrintStateLabel,
	PrintBare<StateStopLabel>,
	PrintBare<StateWaitLabel>,
	PrintBare<StateFailLabel>,
	PrintBare<StateLoopLabel>,
	PrintStateGoto,
	PrintStateLine,
	PrintVarName,
	PrintVarInit,
	PrintType,
	PrintBasicType,
	PrintMapType,
	PrintDynArrayType,
	PrintClassType,
	PrintExpression,
	PrintExprID,
	PrintExprTypeRef,
	PrintExprConstant,
	PrintExprFuncCall,
	PrintExprMemberAccess,
	PrintExprUnary,
	PrintExprBinary,
	PrintExprTernary,
	PrintFuncParm,
	PrintBare<StatementLabel>,
	PrintCompoundStmt,
	PrintBareOnNewLine<ContinueLabel>,
	PrintBareOnNewLine<BreakLabel>,
	PrintReturnStmt,
	PrintExpressionStmt,
	PrintIterationStmt,
	PrintIfStmt,
	PrintSwitchStmt,
	PrintCaseStmt,
	PrintAssignStmt,
	PrintLocalVarStmt,
	PrintFuncParamDecl,
	PrintConstantDef,
	PrintDeclarator,
	PrintVarDeclarator,
	PrintFuncDeclarator,
	PrintDefault,
	PrintFlagStmt,
	PrintPropertyStmt,
	PrintExprVector,
	PrintDeclFlags,
	PrintExprClassCast,
	PrintStaticArray,
	PrintProperty,
};
