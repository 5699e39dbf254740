// Syntax trees to the expression compiler's unresolved trees. Nothing here
// looks up a name or checks a type; resolution does that later.

#include "core/i_error.h"
#include "core/sc_man_tokens.h"
#include "objects/dobjtype.h"
#include "scripting/compiler/codegen_arithmetic.h"
#include "scripting/compiler/codegen_arrayelement.h"
#include "scripting/compiler/codegen_assign.h"
#include "scripting/compiler/codegen_bitops.h"
#include "scripting/compiler/codegen_calls.h"
#include "scripting/compiler/codegen_classes.h"
#include "scripting/compiler/codegen_compare.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_identifier.h"
#include "scripting/compiler/codegen_literals.h"
#include "scripting/compiler/codegen_locals.h"
#include "scripting/compiler/codegen_logical.h"
#include "scripting/compiler/codegen_namednode.h"
#include "scripting/compiler/codegen_self.h"
#include "scripting/compiler/codegen_statements.h"
#include "scripting/compiler/codegen_switch.h"
#include "scripting/compiler/codegen_unary.h"
#include "scripting/frontends/yscript/ycc_compiler.h"

// Records the class for the rest of the conversion, because DetermineType and ResolveArraySize
// read ConvertClass when they meet local declarations and static arrays. A body that is a single
// call is wrapped in a compound holding a return of that call, so the call's value becomes the
// action's result. Any other body must be a compound statement.
FxCompoundStatement *YCCCompiler::ConvertAST(PStruct *cls, YCC_TreeNode *ast)
{
	ConvertClass = cls;
	// A state action written as a bare call: its result is the action's.
	if (ast->Kind == AST_ExprFuncCall)
	{
		const FScriptPosition pos = YCCPositionOf(ast);
		auto *x = new FxCompoundStatement(pos);
		auto *ret = new FxReturnStatement(ConvertNode(ast), pos);
		// The return node does not need a result of its own; its child is what supplies the
		// action's value.
		ret->NeedResult = false;
		x->Add(ret);
		return x;
	}
	return ConvertCompound(static_cast<YCC_CompoundStmt *>(ast));
}

// Content is a circular list. The walk starts at the head and stops when it reaches the head
// again. A null head gives an empty compound.
FxCompoundStatement *YCCCompiler::ConvertCompound(YCC_CompoundStmt *compound)
{
	auto *x = new FxCompoundStatement(YCCPositionOf(compound));
	YCC_TreeNode *node = compound->Content;
	if (node == nullptr)
		return x;
	do
	{
		FxExpression *statement = ConvertNode(node);
		if (statement != nullptr)
		{
			// Each statement's value is discarded. Only returned values carry a result.
			statement->NeedResult = false;
			x->Add(statement);
		}
		node = node->Next;
	} while (node != compound->Content);
	return x;
}

// Appends one converted node per ring element, in ring order starting at head, to whatever args
// already holds. A null head appends nothing. A three-argument call therefore pushes exactly three
// entries.
void YCCCompiler::ConvertNodeList(TArray<FxExpression *> &args, YCC_TreeNode *head)
{
	if (head == nullptr)
		return;
	YCC_TreeNode *node = head;
	do
	{
		args.Push(ConvertNode(node));
		node = node->Next;
	} while (node != head);
}

// A null node converts to null. This lets optional children, such as a missing else branch,
// initializer or loop condition, pass straight through. Expression kinds are handled here. Any
// other kind is tried as a statement, and a kind neither path knows ends in I_Error.
FxExpression *YCCCompiler::ConvertNode(YCC_TreeNode *ast)
{
	if (ast == nullptr)
		return nullptr;
	const FScriptPosition pos = YCCPositionOf(ast);

	switch (ast->Kind)
	{
	case AST_Expression:
		// The only plain expression converted is super. Any other operation breaks out to the
		// unsupported-node error.
		if (static_cast<YCC_Expression *>(ast)->Operation == YOP_Super)
			return new FxSuper(pos);
		break;

	case AST_ExprID:
		return new FxIdentifier(static_cast<YCC_ExprID *>(ast)->Identifier, pos);

	case AST_ExprConstant:
		return ConvertConstant(static_cast<YCC_ExprConstant *>(ast));

	case AST_ExprFuncCall:
		return ConvertFunctionCall(static_cast<YCC_ExprFuncCall *>(ast));

	case AST_ExprMemberAccess:
	{
		auto *memberaccess = static_cast<YCC_ExprMemberAccess *>(ast);
		// Only the left side is converted. The member stays a bare name for resolution to look up.
		return new FxMemberIdentifier(ConvertNode(memberaccess->Left), memberaccess->Member, pos);
	}

	case AST_ExprUnary:
		return ConvertUnary(static_cast<YCC_ExprUnary *>(ast));

	case AST_ExprBinary:
		return ConvertBinary(static_cast<YCC_ExprBinary *>(ast));

	case AST_ExprTernary:
	{
		auto *ternary = static_cast<YCC_ExprTernary *>(ast);
		FxExpression *test = ConvertNode(ternary->Test);
		FxExpression *iftrue = ConvertNode(ternary->IfTrue);
		FxExpression *iffalse = ConvertNode(ternary->IfFalse);
		return new FxConditional(test, iftrue, iffalse);
	}

	case AST_FuncParm:
	{
		auto *parm = static_cast<YCC_FuncParm *>(ast);
		FxExpression *value = ConvertNode(parm->Value);
		// A labelled argument is wrapped so that resolution can match it to a parameter by name.
		// An unlabelled one is the bare value.
		if (parm->Label != NAME_None)
			return new FxNamedNode(parm->Label, value, pos);
		return value;
	}

	case AST_ExprClassCast:
		return ConvertClassCast(static_cast<YCC_ExprClassCast *>(ast));

	case AST_ExprVector:
	{
		auto *vec = static_cast<YCC_ExprVector *>(ast);
		FxExpression *x = ConvertNode(vec->X);
		FxExpression *y = ConvertNode(vec->Y);
		FxExpression *z = ConvertNode(vec->Z);
		return new FxVectorValue(x, y, z, pos);
	}

	default:
		if (FxExpression *statement = ConvertStatement(ast))
			return statement;
		break;
	}
	I_Error("ConvertNode encountered unsupported node of type %d", int(ast->Kind));
}

FxExpression *YCCCompiler::ConvertConstant(YCC_ExprConstant *cnst)
{
	const FScriptPosition pos = YCCPositionOf(cnst);
	PType *type = cnst->ValueType;
	PClass *kind = type->GetClass();
	// Picks the constant's form from the class of the literal's type, not from the type itself.
	// Any integer type, signed or not, therefore takes the Int path.
	if (kind == RUNTIME_CLASS(PName))
		return new FxConstant(FName(cnst->Value.Name), pos);
	// Unsigned literals too: the language has no unsigned constant.
	if (kind == RUNTIME_CLASS(PInt))
		return new FxConstant(cnst->Value.Int, pos);
	// A boolean literal is stored in the Int slot. Any nonzero value becomes true.
	if (kind == RUNTIME_CLASS(PBool))
		return new FxConstant(cnst->Value.Int != 0, pos);
	if (kind == RUNTIME_CLASS(PFloat))
		return new FxConstant(cnst->Value.Float, pos);
	if (kind == RUNTIME_CLASS(PString))
		return new FxConstant(*cnst->Value.String, pos);
	// The null pointer type is matched by identity, since it has no class test above.
	if (type == TypeNullPtr)
		return new FxConstant(pos);
	Error(cnst, "Unknown constant type %s", type->DescriptiveName());
	// After the error, a zero constant is returned so the caller still gets a node and conversion
	// goes on.
	return new FxConstant(0, pos);
}

// Three callee shapes are accepted: a member access (obj.f()), a plain name (f()), and
// name[generator]. Arguments are converted only once the shape is known. An invalid callee
// therefore leaves args empty.
FxExpression *YCCCompiler::ConvertFunctionCall(YCC_ExprFuncCall *fcall)
{
	const FScriptPosition pos = YCCPositionOf(fcall);
	YCC_Expression *function = fcall->Function;
	TDeletingArray<FxExpression *> args;

	if (function->Kind == AST_ExprMemberAccess)
	{
		auto *ema = static_cast<YCC_ExprMemberAccess *>(function);
		FxExpression *self = ConvertNode(ema->Left);
		ConvertNodeList(args, fcall->Arguments);
		return new FxMemberFunctionCall(self, ema->Member, args, pos);
	}
	if (function->Kind == AST_ExprID)
	{
		ConvertNodeList(args, fcall->Arguments);
		return new FxFunctionCall(static_cast<YCC_ExprID *>(function)->Identifier, NAME_None, args, pos);
	}
	// For an index expression, only two plain names qualify. Anything else on either side falls to
	// the invalid-identifier error.
	if (function->Kind == AST_ExprBinary && function->Operation == YOP_Index)
	{
		// name[generator](...): the second name picks a random generator.
		auto *binary = static_cast<YCC_ExprBinary *>(function);
		if (binary->Left->Kind == AST_ExprID && binary->Right->Kind == AST_ExprID)
		{
			ConvertNodeList(args, fcall->Arguments);
			return new FxFunctionCall(static_cast<YCC_ExprID *>(binary->Left)->Identifier,
			    static_cast<YCC_ExprID *>(binary->Right)->Identifier, args, pos);
		}
	}
	// The FxNop keeps the tree intact after the error.
	Error(fcall, "Invalid function identifier");
	return new FxNop(pos);
}

FxExpression *YCCCompiler::ConvertClassCast(YCC_ExprClassCast *cc)
{
	const FScriptPosition pos = YCCPositionOf(cc);
	// Arguments is a ring. It holds exactly one node only when it is non-null and its Next points
	// back to itself.
	if (cc->Arguments == nullptr || cc->Arguments->Next != cc->Arguments)
	{
		Error(cc, "Class type cast requires exactly one parameter");
		return new FxNop(pos);
	}
	// Unlike other names, the target class is looked up here at conversion time. An unknown class
	// is therefore reported before resolution.
	PClass *cls = PClass::FindClass(cc->ClassName);
	if (cls == nullptr)
	{
		Error(cc, "Unknown class %s", cc->ClassName.GetChars());
		return new FxNop(pos);
	}
	// Converts the single argument, which is the ring head.
	return new FxClassPtrCast(cls, ConvertNode(cc->Arguments));
}

// Operations that share a node class are told apart by the token that YCCOperatorTokens gives for
// the operation id.
FxExpression *YCCCompiler::ConvertUnary(YCC_ExprUnary *unary)
{
	const int op = unary->Operation;
	switch (op)
	{
	case YOP_PostIncrement:
	case YOP_PostDecrement:
		return new FxPostIncrDecr(ConvertNode(unary->Operand), YCCOperatorTokens[op]);
	case YOP_PreIncrement:
	case YOP_PreDecrement:
		return new FxPreIncrDecr(ConvertNode(unary->Operand), YCCOperatorTokens[op]);
	case YOP_Minus:
		return new FxMinusSign(ConvertNode(unary->Operand));
	case YOP_Plus:
		return new FxPlusSign(ConvertNode(unary->Operand));
	case YOP_Complement:
		return new FxUnaryNotBitwise(ConvertNode(unary->Operand));
	case YOP_Not:
		return new FxUnaryNotBoolean(ConvertNode(unary->Operand));
	case YOP_SizeOf:
	case YOP_AlignOf:
		return new FxSizeAlign(ConvertNode(unary->Operand), YCCOperatorTokens[op]);
	default:
		Error(unary, "Unknown unary operator ID #%d", op);
		return new FxNop(YCCPositionOf(unary));
	}
}

namespace
{

// The operator node of a binary operation, or of the arithmetic a compound
// assignment combines with its store; null for any other operation.
FxExpression *MakeOperator(int op, FxExpression *left, FxExpression *right)
{
	// The token is looked up once for every operation, including ones whose node takes no token.
	const int tok = YCCOperatorTokens[op];
	switch (op)
	{
	case YOP_Add:
	case YOP_Subtract:
	// A compound assignment builds the same node as its plain operator. ConvertBinary then wraps
	// it in the store.
	case YOP_AddAssign:
	case YOP_SubtractAssign:
		return new FxAddSub(tok, left, right);
	case YOP_Multiply:
	case YOP_Divide:
	case YOP_Modulo:
	case YOP_MultiplyAssign:
	case YOP_DivideAssign:
	case YOP_ModuloAssign:
		return new FxMulDiv(tok, left, right);
	case YOP_ShiftLeft:
	case YOP_ShiftRight:
	case YOP_ShiftRightUnsigned:
	case YOP_ShiftLeftAssign:
	case YOP_ShiftRightAssign:
	case YOP_ShiftRightUnsignedAssign:
		return new FxShift(tok, left, right);
	case YOP_BitAnd:
	case YOP_BitOr:
	case YOP_BitXor:
	case YOP_BitAndAssign:
	case YOP_BitOrAssign:
	case YOP_BitXorAssign:
		return new FxBitOp(tok, left, right);
	case YOP_Power:
		return new FxPow(left, right);
	case YOP_Cross:
	case YOP_Dot:
		return new FxDotCross(tok, left, right);
	case YOP_Concat:
		return new FxConcat(left, right);
	case YOP_Less:
	case YOP_LessEqual:
	case YOP_Greater:
	case YOP_GreaterEqual:
		return new FxCompareRel(tok, left, right);
	case YOP_ThreeWay:
		return new FxLtGtEq(left, right);
	case YOP_Equal:
	case YOP_NotEqual:
	case YOP_ApproxEqual:
		return new FxCompareEq(tok, left, right);
	case YOP_And:
	case YOP_Or:
		return new FxBinaryLogical(tok, left, right);
	case YOP_Index:
		return new FxArrayElement(left, right);
	case YOP_Is:
		return new FxTypeCheck(left, right);
	default:
		return nullptr;
	}
}

// Relies on the compound-assignment ids running contiguously from YOP_AddAssign to
// YOP_BitXorAssign. A new id added outside that range would be treated as a plain operator.
bool IsCompoundAssignment(int op)
{
	return op >= YOP_AddAssign && op <= YOP_BitXorAssign;
}

} // namespace

// Both operands are converted before the operation is examined, so every path below owns left and
// right.
FxExpression *YCCCompiler::ConvertBinary(YCC_ExprBinary *binary)
{
	const int op = binary->Operation;
	FxExpression *left = ConvertNode(binary->Left);
	FxExpression *right = ConvertNode(binary->Right);

	if (op == YOP_Assign)
		return new FxAssign(left, right);
	if (IsCompoundAssignment(op))
	{
		// The target is evaluated once: the operator reads it back through
		// the self node, which the assignment feeds.
		auto *self = new FxAssignSelf(YCCPositionOf(binary));
		// The operator's left operand is the self node, not the target. For a += 2, the add/sub
		// node reads a through the self node, which reads back the value the assignment loaded.
		// The target is therefore not evaluated twice.
		FxExpression *operation = MakeOperator(op, self, right);
		auto *assign = new FxAssign(left, operation, true);
		// The back link is set after the assignment exists, since the self node and the assignment
		// refer to each other.
		self->Assignment = assign;
		return assign;
	}
	if (FxExpression *operation = MakeOperator(op, left, right))
		return operation;
	// Both children are freed before the fatal error, since no node took them.
	delete left;
	delete right;
	I_Error("Binary operator %d not implemented yet", op);
}

// Returns null for any kind that is not a statement. ConvertNode then reports that kind as
// unsupported.
FxExpression *YCCCompiler::ConvertStatement(YCC_TreeNode *ast)
{
	const FScriptPosition pos = YCCPositionOf(ast);
	switch (ast->Kind)
	{
	case AST_CompoundStmt:
		return ConvertCompound(static_cast<YCC_CompoundStmt *>(ast));

	case AST_ExpressionStmt:
		// An expression statement is replaced by its expression. ConvertCompound then marks that
		// expression as not needing a result.
		return ConvertNode(static_cast<YCC_ExpressionStmt *>(ast)->Expression);

	case AST_ContinueStmt:
		return new FxJumpStatement(TK_Continue, pos);

	case AST_BreakStmt:
		return new FxJumpStatement(TK_Break, pos);

	case AST_ReturnStmt:
	{
		TDeletingArray<FxExpression *> values;
		ConvertNodeList(values, static_cast<YCC_ReturnStmt *>(ast)->Values);
		// An empty value list becomes a return with a null value.
		if (values.Size() == 0)
			return new FxReturnStatement(static_cast<FxExpression *>(nullptr), pos);
		return new FxReturnStatement(values, pos);
	}

	case AST_IterationStmt:
		return ConvertLoop(static_cast<YCC_IterationStmt *>(ast));

	case AST_IfStmt:
	{
		auto *iff = static_cast<YCC_IfStmt *>(ast);
		FxExpression *cond = ConvertNode(iff->Condition);
		FxExpression *then = ConvertNode(iff->ThenBranch);
		FxExpression *otherwise = ConvertNode(iff->ElseBranch);
		return new FxIfStatement(cond, then, otherwise, pos);
	}

	case AST_SwitchStmt:
	{
		auto *swtch = static_cast<YCC_SwitchStmt *>(ast);
		// The body must be a compound. Its ring is flattened into one list that holds both case
		// labels and statements, in source order.
		if (swtch->Content->Kind != AST_CompoundStmt)
		{
			Error(ast, "Expecting { after 'switch'");
			return new FxNop(pos);
		}
		FxExpression *cond = ConvertNode(swtch->Condition);
		TDeletingArray<FxExpression *> content;
		ConvertNodeList(content, static_cast<YCC_CompoundStmt *>(swtch->Content)->Content);
		return new FxSwitchStatement(cond, content, pos);
	}

	case AST_CaseStmt:
		// A case label becomes a marker node inside the switch's flat list, holding only its
		// condition.
		return new FxCaseStatement(ConvertNode(static_cast<YCC_CaseStmt *>(ast)->Condition), pos);

	case AST_AssignStmt:
	{
		auto *assign = static_cast<YCC_AssignStmt *>(ast);
		// Several targets can only be filled from a call, so any other right side is rejected
		// before the targets are converted.
		if (assign->AssignedValues->Kind != AST_ExprFuncCall)
		{
			Error(ast, "Right side of multi-assignment must be a function call");
			return new FxNop(pos);
		}
		TDeletingArray<FxExpression *> targets;
		ConvertNodeList(targets, assign->Targets);
		return new FxMultiAssign(targets, ConvertNode(assign->AssignedValues), pos);
	}

	case AST_LocalVarStmt:
		return ConvertLocalVars(static_cast<YCC_LocalVarStmt *>(ast));

	case AST_StaticArray:
	{
		auto *arr = static_cast<YCC_StaticArray *>(ast);
		// Uses the class recorded by ConvertAST to resolve the element type.
		PType *type = DetermineType(ConvertClass, ast, arr->Name, arr->ElementType, false, false);
		TDeletingArray<FxExpression *> values;
		ConvertNodeList(values, arr->Values);
		return new FxStaticArray(type, arr->Name, values, pos);
	}

	default:
		return nullptr;
	}
}

// TestPosition 1 means the test comes after the body, which makes a do-while loop. A step list
// makes a for loop. Anything else is a while loop. A missing condition converts to null.
FxExpression *YCCCompiler::ConvertLoop(YCC_IterationStmt *iter)
{
	const FScriptPosition pos = YCCPositionOf(iter);
	FxExpression *cond = ConvertNode(iter->Condition);
	FxExpression *body = ConvertNode(iter->Body);
	if (iter->TestPosition == 1)
		return new FxDoWhileLoop(cond, body, pos);
	if (iter->StepList != nullptr)
		return new FxForLoop(nullptr, cond, ConvertNode(iter->StepList), body, pos);
	return new FxWhileLoop(cond, body, pos);
}

// One declaration statement becomes a sequence of declarations. All of them share the base type,
// and each applies its own array size on top. For int x[2], y, both get the statement's type with
// size 2.
FxExpression *YCCCompiler::ConvertLocalVars(YCC_LocalVarStmt *loc)
{
	YCC_VarInit *first = loc->Vars;
	// The first variable supplies the position and name for any type error.
	PType *type = DetermineType(ConvertClass, first, first->Name, loc->VarType, true, false);
	if (loc->VarType->ArraySize != nullptr)
		type = ResolveArraySize(type, loc->VarType->ArraySize, ConvertClass);

	auto *list = new FxSequence(YCCPositionOf(loc));
	YCC_VarInit *var = first;
	do
	{
		PType *vartype = type;
		if (var->ArraySize != nullptr)
			vartype = ResolveArraySize(vartype, var->ArraySize, ConvertClass);
		FxExpression *init = nullptr;
		// A list initializer is reported and the variable is still declared, without an
		// initializer.
		if (var->InitIsList)
			Error(var, "Compound initializer not implemented yet");
		else
			init = ConvertNode(var->Init);
		auto *decl = new FxLocalVariableDeclaration(vartype, var->Name, init, 0, YCCPositionOf(var));
		decl->NeedResult = false;
		list->Add(decl);
		// Vars is a ring of variable initializers. The walk ends back at the first one.
		var = static_cast<YCC_VarInit *>(var->Next);
	} while (var != first);
	return list;
}
