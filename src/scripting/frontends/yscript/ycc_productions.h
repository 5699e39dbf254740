#pragma once
// What the grammar's productions build: the semantic values that are not
// nodes, and the node builders that the actions share. Every node comes from
// the parse state's arena and takes the line its production names.

#include <cstdint>

#include "scripting/frontends/yscript/ycc_ast.h"
#include "scripting/frontends/yscript/ycc_tokens.h"

class PType;

// These records live in the parser's value stack, so they must stay plain
// data: no constructors, no owned memory.

// The qualifiers of a class or struct head.
struct YCCTypeQualifiers
{
	uint32_t Flags; // EYCCQualifiers
	YCC_Identifier *Replaced;
	FString *VersionText; // the last version("...") given, or null
};

// A basic-type keyword and where it stood.
struct YCCTypeWord
{
	EYCCTypeCode Code;
	int32_t Line;
};

// The options of a state line; a later offset or light list replaces an
// earlier one.
struct YCCStateOptions
{
	YCC_Expression *Offset;
	YCC_ExprConstant *Lights;
	uint8_t Options; // YCC_State* bits
};

// One qualifier keyword, or the flags of a parameter with the line of its
// first flag keyword (0 while there is none).
struct YCCQualifierWord
{
	uint32_t Flag;
	int32_t Line;
};

// What follows a member's types: a function's name, parameters and body, or
// the names of its variables. Neither after a syntax error.
struct YCCDeclTail
{
	YCC_VarName *Vars;
	YCC_FuncParamDecl *Params;
	YCC_Statement *Body;
	int32_t FuncName; // a name index; None for variables
	uint32_t ConstFlag;
	int32_t Line;
};

struct YCCLoopWord
{
	bool IsUntil;
	int32_t Line;
};

template<class T>
T *YCC_NewNode(YCCParseState *state, EYCCTreeNodeType kind, int line)
{
	auto *node = static_cast<T *>(state->InitNode(sizeof(T), kind));
	node->Line = line;
	return node;
}

// The line of a node that a new node copies; a part lost to a syntax error
// cannot give one and ends the parse with "Fatal parse error".
int YCC_LineOf(const YCC_TreeNode *node);
void YCC_RequireNode(const YCC_TreeNode *node);

// Appends to a list that may still be empty, and skips an item that built
// nothing.
template<class T>
T *YCC_AppendToList(T *list, YCC_TreeNode *item)
{
	if (list == nullptr)
		return static_cast<T *>(item);
	AppendTreeNodeSibling(list, item);
	return list;
}

YCC_Identifier *YCC_NewIdentifier(YCCParseState *state, FName name, int line);
// The next part of a dotted name, with the line of the name's first part.
YCC_Identifier *YCC_AppendDotted(YCCParseState *state, YCC_Identifier *list, FName name);

YCC_ExprConstant *YCC_NewStringConstant(YCCParseState *state, FString *text, int line);
YCC_ExprConstant *YCC_NewConstant(YCCParseState *state, PType *type, const YCCToken &token);
YCC_ExprConstant *YCC_NewIntConstant(YCCParseState *state, PType *type, int32_t value, int line);
YCC_ExprID *YCC_NewExprID(YCCParseState *state, FName name, int line);
YCC_ExprUnary *YCC_NewUnary(YCCParseState *state, EYCCOperator op, YCC_Expression *operand, int line);
YCC_ExprBinary *YCC_NewBinary(YCCParseState *state, EYCCOperator op, YCC_Expression *left, YCC_Expression *right);
// Sets the node's ChainDepth from its operands; one past the bound counts
// "Expression nested too deeply" at the node.
void YCC_CountChainDepth(YCC_ExprBinary *expr);
YCC_ExprVector *YCC_NewVector(YCCParseState *state, YCC_Expression *x, YCC_Expression *y, YCC_Expression *z);
// Prefix minus and plus: a number constant is folded in place, anything
// else gets its unary node.
YCC_Expression *YCC_NegateOrMinus(YCCParseState *state, YCC_Expression *operand);
YCC_Expression *YCC_KeepOrPlus(YCCParseState *state, YCC_Expression *operand);
// A call of a plain function name, as state lines make them.
YCC_ExprFuncCall *YCC_NewCallByName(YCCParseState *state, FName name, YCC_FuncParm *args, int line);
// Adds one argument slot; an empty slot, and an empty list before it, stand
// as arguments without a value at the comma's line.
YCC_FuncParm *YCC_AppendArgument(YCCParseState *state, YCC_FuncParm *list, YCC_FuncParm *item, int commaLine);

YCC_BasicType *YCC_NewBasicType(YCCParseState *state, EYCCTypeCode code, int line);
YCC_BasicType *YCC_NewUserType(YCCParseState *state, YCC_Identifier *name, int line, bool isConst);

YCC_StateGoto *YCC_NewGoto(YCCParseState *state, YCC_Identifier *qualifier, YCC_Identifier *target,
                           YCC_Expression *offset, int line);
YCC_FlagStmt *YCC_NewFlagStmt(YCCParseState *state, YCC_Identifier *flag, bool set);
YCC_PropertyStmt *YCC_NewPropertyStmt(YCCParseState *state, YCC_Identifier *property, YCC_Expression *values);

// The enum node followed by its numbered elements and the terminator.
YCC_TreeNode *YCC_BuildEnum(YCCParseState *state, FName name, EYCCTypeCode base, YCC_ConstantDef *items,
                            int enumLine, int closeLine);

// The qualifier node of a member, made by its first qualifier.
YCC_DeclFlags *YCC_DeclFlagsFor(YCCParseState *state, YCC_DeclFlags *flags, int line);
YCCQualifierWord YCC_AddParamFlag(YCCQualifierWord flags, uint32_t flag, int line);
YCC_FuncParamDecl *YCC_NewParam(YCCParseState *state, YCCQualifierWord flags, YCC_Type *type, FName name,
                                YCC_Expression *defaultValue);
// A function or variable declarator, or nothing for a tail lost to an error
// or a variable the messages reject.
YCC_TreeNode *YCC_BuildDeclarator(YCCParseState *state, YCC_DeclFlags *flags, YCC_Type *types,
                                  const YCCDeclTail &tail);

YCC_Statement *YCC_NewIf(YCCParseState *state, YCC_Expression *cond, YCC_Statement *then, YCC_Statement *otherwise,
                         int line);
YCC_Expression *YCC_LoopCondition(YCCParseState *state, YCCLoopWord word, YCC_Expression *cond);
YCC_Statement *YCC_NewLoop(YCCParseState *state, YCC_Expression *cond, YCC_Statement *body, YCC_Statement *step,
                           int testPosition, int line);
YCC_VarInit *YCC_NewVarInit(YCCParseState *state, const YCCToken &name, YCC_Expression *dims, YCC_Expression *init,
                            bool isList);
YCC_Statement *YCC_NewStaticArray(YCCParseState *state, YCC_Type *type, FName name, YCC_Expression *values);
