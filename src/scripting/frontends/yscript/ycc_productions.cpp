// The node builders of the grammar's actions.

#include "scripting/frontends/yscript/ycc_productions.h"

#include <algorithm>
#include <cstring>

#include "core/i_error.h"
#include "objects/dobjtype.h"
#include "objects/types.h"
#include "scripting/compiler/codegen.h"

// Goes through YCC_RequireNode, so every builder that takes its line from an operand stops with a
// fatal error on a missing operand instead of reading through null.
int YCC_LineOf(const YCC_TreeNode *node)
{
	YCC_RequireNode(node);
	return node->Line;
}

void YCC_RequireNode(const YCC_TreeNode *node)
{
	if (node == nullptr)
		I_Error("Fatal parse error");
}

YCC_Identifier *YCC_NewIdentifier(YCCParseState *state, FName name, int line)
{
	auto *id = YCC_NewNode<YCC_Identifier>(state, AST_Identifier, line);
	id->Name = name;
	return id;
}

// The new part takes its line from the list's first node, and the first node is returned. A dotted
// name a.b.c therefore grows as one sibling list a, b, c headed by a.
YCC_Identifier *YCC_AppendDotted(YCCParseState *state, YCC_Identifier *list, FName name)
{
	AppendTreeNodeSibling(list, YCC_NewIdentifier(state, name, YCC_LineOf(list)));
	return list;
}

// Stores the string pointer itself in the constant; AddInclude later reads the text through the
// same pointer.
YCC_ExprConstant *YCC_NewStringConstant(YCCParseState *state, FString *text, int line)
{
	auto *expr = YCC_NewNode<YCC_ExprConstant>(state, AST_ExprConstant, line);
	expr->Operation = YOP_Constant;
	expr->ValueType = TypeString;
	expr->Value.String = text;
	return expr;
}

YCC_ExprConstant *YCC_NewConstant(YCCParseState *state, PType *type, const YCCToken &token)
{
	auto *expr = YCC_NewNode<YCC_ExprConstant>(state, AST_ExprConstant, token.SourceLoc);
	expr->Operation = YOP_Constant;
	expr->ValueType = type;
	// Both cells are eight bytes read by the type; the token's is already
	// in the constant's form.
	static_assert(sizeof(expr->Value) == sizeof(token.Bits));
	memcpy(&expr->Value, &token.Bits, sizeof(expr->Value));
	return expr;
}

// Only Value.Int is set. The caller picks the type, and YCC_BuildEnum relies on that to give an
// enum item its predecessor's integer type.
YCC_ExprConstant *YCC_NewIntConstant(YCCParseState *state, PType *type, int32_t value, int line)
{
	auto *expr = YCC_NewNode<YCC_ExprConstant>(state, AST_ExprConstant, line);
	expr->Operation = YOP_Constant;
	expr->ValueType = type;
	expr->Value.Int = value;
	return expr;
}

YCC_ExprID *YCC_NewExprID(YCCParseState *state, FName name, int line)
{
	auto *expr = YCC_NewNode<YCC_ExprID>(state, AST_ExprID, line);
	expr->Operation = YOP_Identifier;
	expr->Identifier = name;
	return expr;
}

YCC_ExprUnary *YCC_NewUnary(YCCParseState *state, EYCCOperator op, YCC_Expression *operand, int line)
{
	auto *expr = YCC_NewNode<YCC_ExprUnary>(state, AST_ExprUnary, line);
	expr->Operation = op;
	expr->Operand = operand;
	return expr;
}

namespace
{

// Only binary nodes carry a depth. Any other operand, including a unary, counts as 0, so a unary
// between two binaries starts the count again.
int32_t ChainDepthOf(const YCC_Expression *expr)
{
	return expr != nullptr && expr->Kind == AST_ExprBinary ? static_cast<const YCC_ExprBinary *>(expr)->ChainDepth : 0;
}

} // namespace

YCC_ExprBinary *YCC_NewBinary(YCCParseState *state, EYCCOperator op, YCC_Expression *left, YCC_Expression *right)
{
	// The node takes its line from the left operand, which must therefore be non-null.
	auto *expr = YCC_NewNode<YCC_ExprBinary>(state, AST_ExprBinary, YCC_LineOf(left));
	expr->Operation = op;
	expr->Left = left;
	expr->Right = right;
	YCC_CountChainDepth(expr);
	return expr;
}

// The depth is one more than the deeper operand. For a+b it is 1, and for (a+b)+c it is 2. Any
// code that replaces Left or Right after the node is built must call this again to keep the depth
// true.
void YCC_CountChainDepth(YCC_ExprBinary *expr)
{
	expr->ChainDepth = std::max(ChainDepthOf(expr->Left), ChainDepthOf(expr->Right)) + 1;
	// Converting, resolving and dumping walk the chain by recursion; a
	// counted parse error keeps the tree from reaching any of them. Once per
	// chain: every longer one grows from the node that crossed the bound.
	if (expr->ChainDepth == MaxOperatorDepth + 1)
		FScriptPosition(*expr->SourceFile, expr->Line).Message(MSGSEV_Error, "Expression nested too deeply");
}

YCC_ExprVector *YCC_NewVector(YCCParseState *state, YCC_Expression *x, YCC_Expression *y, YCC_Expression *z)
{
	auto *expr = YCC_NewNode<YCC_ExprVector>(state, AST_ExprVector, YCC_LineOf(x));
	expr->Operation = YOP_VectorLiteral;
	// A null z selects the two-component vector type, and the node's line comes from x.
	expr->ValueType = z != nullptr ? TypeVector3 : TypeVector2;
	expr->X = x;
	expr->Y = y;
	expr->Z = z;
	return expr;
}

namespace
{

// Only the exact integer and float type classes fold: a bool constant is an
// integer by derivation and keeps its sign operator.
YCC_ExprConstant *FoldableNumber(YCC_Expression *expr, bool &isFloat)
{
	if (expr == nullptr || expr->Kind != AST_ExprConstant)
		return nullptr;
	auto *constant = static_cast<YCC_ExprConstant *>(expr);
	// isFloat is written whenever the expression is a constant, even one that is then refused as
	// non-numeric.
	isFloat = exact_cast<PFloat>(constant->ValueType) != nullptr;
	if (isFloat || exact_cast<PInt>(constant->ValueType) != nullptr)
		return constant;
	return nullptr;
}

} // namespace

// A numeric literal is negated in place and the same node is returned, so -3.5 becomes the
// constant -3.5 with no unary node. Any other operand is wrapped in a minus operation at its own
// line.
YCC_Expression *YCC_NegateOrMinus(YCCParseState *state, YCC_Expression *operand)
{
	bool isFloat = false;
	if (YCC_ExprConstant *constant = FoldableNumber(operand, isFloat))
	{
		if (isFloat)
			constant->Value.Float = -constant->Value.Float;
		else // wraps: the literal 2147483648 is already -2147483648 in 32 bits
			constant->Value.UInt = 0u - constant->Value.UInt;
		return constant;
	}
	return YCC_NewUnary(state, YOP_Minus, operand, YCC_LineOf(operand));
}

YCC_Expression *YCC_KeepOrPlus(YCCParseState *state, YCC_Expression *operand)
{
	bool isFloat = false;
	// A unary plus on a numeric literal is dropped and the literal is returned unchanged.
	if (FoldableNumber(operand, isFloat) != nullptr)
		return operand;
	return YCC_NewUnary(state, YOP_Plus, operand, YCC_LineOf(operand));
}

YCC_ExprFuncCall *YCC_NewCallByName(YCCParseState *state, FName name, YCC_FuncParm *args, int line)
{
	auto *call = YCC_NewNode<YCC_ExprFuncCall>(state, AST_ExprFuncCall, line);
	call->Operation = YOP_Call;
	call->Function = YCC_NewExprID(state, name, line);
	call->Arguments = args;
	return call;
}

// A missing list or a missing item is replaced by an empty argument node at the comma's line.
// Appending x to a null list gives two entries, an empty one followed by x, so the empty one
// stands for the argument before the comma.
YCC_FuncParm *YCC_AppendArgument(YCCParseState *state, YCC_FuncParm *list, YCC_FuncParm *item, int commaLine)
{
	if (list == nullptr)
		list = YCC_NewNode<YCC_FuncParm>(state, AST_FuncParm, commaLine);
	if (item == nullptr)
		item = YCC_NewNode<YCC_FuncParm>(state, AST_FuncParm, commaLine);
	AppendTreeNodeSibling(list, item);
	return list;
}

YCC_BasicType *YCC_NewBasicType(YCCParseState *state, EYCCTypeCode code, int line)
{
	auto *type = YCC_NewNode<YCC_BasicType>(state, AST_BasicType, line);
	type->Code = code;
	return type;
}

YCC_BasicType *YCC_NewUserType(YCCParseState *state, YCC_Identifier *name, int line, bool isConst)
{
	YCC_BasicType *type = YCC_NewBasicType(state, TC_UserType, line);
	type->UserType = name;
	type->IsConst = isConst;
	return type;
}

YCC_StateGoto *YCC_NewGoto(YCCParseState *state, YCC_Identifier *qualifier, YCC_Identifier *target,
                           YCC_Expression *offset, int line)
{
	auto *jump = YCC_NewNode<YCC_StateGoto>(state, AST_StateGoto, line);
	jump->Qualifier = qualifier;
	jump->Target = target;
	jump->Offset = offset;
	return jump;
}

YCC_FlagStmt *YCC_NewFlagStmt(YCCParseState *state, YCC_Identifier *flag, bool set)
{
	auto *stmt = YCC_NewNode<YCC_FlagStmt>(state, AST_FlagStmt, YCC_LineOf(flag));
	stmt->FlagName = flag;
	stmt->Set = set;
	return stmt;
}

YCC_PropertyStmt *YCC_NewPropertyStmt(YCCParseState *state, YCC_Identifier *property, YCC_Expression *values)
{
	auto *stmt = YCC_NewNode<YCC_PropertyStmt>(state, AST_PropertyStmt, YCC_LineOf(property));
	stmt->Property = property;
	stmt->Values = values;
	return stmt;
}

// Items walk a circular sibling list until they come back to the head. An item with no value takes
// its predecessor's integer constant plus one, keeping that constant's type. If the predecessor's
// value is not a plain integer constant, the item gets the expression "predecessor's name + 1".
// For A, B = 5, C this gives 0, 5, 6.
YCC_TreeNode *YCC_BuildEnum(YCCParseState *state, FName name, EYCCTypeCode base, YCC_ConstantDef *items,
                            int enumLine, int closeLine)
{
	auto *node = YCC_NewNode<YCC_Enum>(state, AST_Enum, enumLine);
	node->Name = name;
	node->BaseType = base;
	node->Values = items;

	if (items != nullptr)
	{
		// Only the first item can default to zero. After this fill, every predecessor the loop
		// reads already has a value.
		if (items->Value == nullptr)
			items->Value = YCC_NewIntConstant(state, TypeSInt32, 0, items->Line);

		YCC_ConstantDef *prev = items;
		for (auto *item = static_cast<YCC_ConstantDef *>(items->Next); item != items;
		     prev = item, item = static_cast<YCC_ConstantDef *>(item->Next))
		{
			if (item->Value != nullptr)
				continue;
			YCC_Expression *prevValue = prev->Value;
			if (prevValue->Kind == AST_ExprConstant && exact_cast<PInt>(prevValue->ValueType) != nullptr)
			{
				auto *prevConst = static_cast<YCC_ExprConstant *>(prevValue);
				YCC_ExprConstant *next =
					YCC_NewIntConstant(state, prevConst->ValueType, 0, item->Line);
				// Computed in unsigned arithmetic, so a predecessor of 0xFFFFFFFF wraps to 0.
				next->Value.UInt = prevConst->Value.UInt + 1u; // wraps in 32 bits
				item->Value = next;
			}
			else
			{
				YCC_ExprID *left = YCC_NewExprID(state, prev->Name, item->Line);
				item->Value = YCC_NewBinary(state, YOP_Add, left,
				                            YCC_NewIntConstant(state, TypeSInt32, 1, enumLine));
			}
		}
		AppendTreeNodeSibling(node, items);
	}
	// The enum-term node at the closing line is appended after the items, or straight after the
	// enum when there are none.
	AppendTreeNodeSibling(node, YCC_NewNode<YCC_EnumTerm>(state, AST_EnumTerm, closeLine));
	return node;
}

YCC_DeclFlags *YCC_DeclFlagsFor(YCCParseState *state, YCC_DeclFlags *flags, int line)
{
	if (flags != nullptr)
		return flags;
	return YCC_NewNode<YCC_DeclFlags>(state, AST_DeclFlags, line);
}

// A Line of 0 means no qualifier has been seen yet, so the first qualifier's line is kept.
// Repeated flags simply OR in again.
YCCQualifierWord YCC_AddParamFlag(YCCQualifierWord flags, uint32_t flag, int line)
{
	if (flags.Line == 0)
		flags.Line = line;
	flags.Flag |= flag;
	return flags;
}

YCC_FuncParamDecl *YCC_NewParam(YCCParseState *state, YCCQualifierWord flags, YCC_Type *type, FName name,
                                YCC_Expression *defaultValue)
{
	// The parameter's line is its first qualifier's if it has one, otherwise its type's; the
	// latter aborts if the type is null.
	auto *param = YCC_NewNode<YCC_FuncParamDecl>(state, AST_FuncParamDecl,
	                                             flags.Line != 0 ? flags.Line : YCC_LineOf(type));
	param->ParamType = type;
	param->Name = name;
	param->Default = defaultValue;
	param->Flags = flags.Flag;
	return param;
}

YCC_TreeNode *YCC_BuildDeclarator(YCCParseState *state, YCC_DeclFlags *flags, YCC_Type *types,
                                  const YCCDeclTail &tail)
{
	// A function name makes this a function declarator. Its flags combine the const flag with any
	// declaration flags, and only functions take the usage names.
	if (tail.FuncName != NAME_None)
	{
		auto *func = YCC_NewNode<YCC_FuncDeclarator>(state, AST_FuncDeclarator,
		                                             flags != nullptr ? flags->Line : tail.Line);
		func->DeclType = types;
		func->Params = tail.Params;
		func->Name = FName(tail.FuncName);
		func->Body = tail.Body;
		func->Flags = tail.ConstFlag;
		if (flags != nullptr)
		{
			func->Flags |= flags->Flags;
			func->Version = flags->Version;
			func->UsageNames = flags->ScopeNames;
		}
		return func;
	}
	// With neither a function name nor variables there is nothing to declare, and null is returned
	// without a message.
	if (tail.Vars == nullptr)
		return nullptr;
	if (types == nullptr)
	{
		state->sc->ScriptMessage("Variables may not be of type void.\n");
		return nullptr;
	}
	// Types form a circular sibling list, so a head that does not point back to itself holds more
	// than one type.
	if (types->Next != types)
	{
		state->sc->ScriptMessage("Variables may be of only one type.\n");
		return nullptr;
	}

	// The line comes from the declaration flags when present, otherwise from the single type.
	auto *var = YCC_NewNode<YCC_VarDeclarator>(state, AST_VarDeclarator, flags != nullptr ? flags->Line : types->Line);
	var->DeclType = types;
	var->Names = tail.Vars;
	if (flags != nullptr)
	{
		var->Flags = flags->Flags;
		var->Version = flags->Version;
	}
	return var;
}

YCC_Statement *YCC_NewIf(YCCParseState *state, YCC_Expression *cond, YCC_Statement *then, YCC_Statement *otherwise,
                         int line)
{
	auto *stmt = YCC_NewNode<YCC_IfStmt>(state, AST_IfStmt, line);
	stmt->Condition = cond;
	stmt->ThenBranch = then;
	stmt->ElseBranch = otherwise;
	return stmt;
}

YCC_Expression *YCC_LoopCondition(YCCParseState *state, YCCLoopWord word, YCC_Expression *cond)
{
	// "until c" becomes a loop on "not c"; a while condition passes through unchanged.
	if (!word.IsUntil)
		return cond;
	return YCC_NewUnary(state, YOP_Not, cond, YCC_LineOf(cond));
}

YCC_Statement *YCC_NewLoop(YCCParseState *state, YCC_Expression *cond, YCC_Statement *body, YCC_Statement *step,
                           int testPosition, int line)
{
	auto *loop = YCC_NewNode<YCC_IterationStmt>(state, AST_IterationStmt, line);
	loop->Condition = cond;
	loop->Body = body;
	loop->StepList = step;
	// The dump prints a TestPosition of 1 as "end" and any other value as "start".
	loop->TestPosition = testPosition;
	return loop;
}

YCC_VarInit *YCC_NewVarInit(YCCParseState *state, const YCCToken &name, YCC_Expression *dims, YCC_Expression *init,
                            bool isList)
{
	auto *var = YCC_NewNode<YCC_VarInit>(state, AST_VarInit, name.SourceLoc);
	var->Name = name.NameValue();
	var->ArraySize = dims;
	var->Init = init;
	var->InitIsList = isList;
	return var;
}

YCC_Statement *YCC_NewStaticArray(YCCParseState *state, YCC_Type *type, FName name, YCC_Expression *values)
{
	// The line comes from the element type, so a null type ends in a fatal parse error.
	auto *array = YCC_NewNode<YCC_StaticArray>(state, AST_StaticArray, YCC_LineOf(type));
	array->ElementType = type;
	array->Name = name;
	array->Values = values;
	return array;
}
