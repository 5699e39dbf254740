// Syntax trees to unresolved expression trees.

#include "ycc_compiler_testing.h"

#include "../../compiler/codegen_body_testing.h"
#include "core/i_error.h"
#include "core/m_random.h"
#include "core/sc_man_tokens.h"
#include "scripting/compiler/codegen_arithmetic.h"
#include "scripting/compiler/codegen_assign.h"
#include "scripting/compiler/codegen_calls.h"
#include "scripting/compiler/codegen_classes.h"
#include "scripting/compiler/codegen_compare.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_identifier.h"
#include "scripting/compiler/codegen_locals.h"
#include "scripting/compiler/codegen_namednode.h"
#include "scripting/compiler/codegen_statements.h"
#include "scripting/compiler/codegen_switch.h"
#include "scripting/compiler/codegen_unary.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace
{

// One function body converted.
struct FConverted
{
	// The run is kept alive beside the tree, because the converted nodes point at its types.
	std::unique_ptr<YCCCompileRun> Run;
	// The converted function body. A test that hands it to FBody releases it first.
	std::unique_ptr<FxCompoundStatement> Body;
	// The sink's lines with their two-character prefix removed, so that they compare equal to
	// Err(...).
	std::vector<std::string> Messages;

	// Null when the body converted to no statements.
	FxExpression *First() const { return Body->Statements.Size() > 0 ? Body->Statements[0] : nullptr; }
};

class YCCConvertTest : public YCCCompilerTest
{
protected:
	// The source holds one class with one function, so the first entry of each list is Holder's F.
	static YCC_FuncDeclarator *Function(YCCCompileRun &run)
	{
		return run.Compiler->ClassWorks[0]->FunctionList[0];
	}

	FConverted Convert(const std::string &body)
	{
		// Every conversion's holder is a class of its own: the type system
		// stays up while converted trees still point at its types.
		FConverted out;
		// The counter is increased before use, so each call in a test gets a new name, Holder1,
		// Holder2 and so on.
		out.Run = YCCCompile("class Holder" + std::to_string(++Holders) + " { int x; void F() {\n" + body + "\n} }\n",
		    YCCStep::Fields);
		// A parse or field error would fail the test here, before the conversion's own messages
		// get looked at.
		EXPECT_EQ(out.Run->Errors, 0) << body;
		YCCMessageSink sink;
		// Only conversion is captured by the sink. The compile's own output goes into the run's
		// messages instead.
		out.Body.reset(out.Run->Compiler->ConvertAST(out.Run->Compiler->ClassWorks[0]->Type(), Function(*out.Run)->Body));
		for (const std::string &line : sink.Lines())
			out.Messages.push_back(line.substr(2));
		return out;
	}

	// Counts the Convert calls made in one test, so that no two holders share a name.
	int Holders = 0;
};

template<class T>
T *As(FxExpression *x)
{
	// Null when the node is of another class, so a wrong kind fails an ASSERT_NE rather than a
	// cast.
	return dynamic_cast<T *>(x);
}

struct KindCase
{
	const char *Code;
	EFxType Kind;
	// When null, only the node's Kind is checked.
	bool (*Check)(FxExpression *);
};

TEST_F(YCCConvertTest, ExpressionKindTable)
{
	const KindCase cases[] = {
	    {"x;", EFX_Identifier, [](FxExpression *x) { return As<FxIdentifier>(x)->Identifier == FName("x"); }},
	    {"super;", EFX_Super, nullptr},
	    {"a.b;", EFX_MemberIdentifier,
	        [](FxExpression *x) {
		        auto *m = As<FxMemberIdentifier>(x);
		        return m->Identifier == FName("b") && m->Object->Kind == EFX_Identifier;
	        }},
	    {"7;", EFX_Constant, [](FxExpression *x) { return x->ValueType == TypeSInt32 && ConstantValue(x).GetInt() == 7; }},
	    // Unsigned literals are signed constants.
	    {"7u;", EFX_Constant, [](FxExpression *x) { return x->ValueType == TypeSInt32 && ConstantValue(x).GetInt() == 7; }},
	    {"true;", EFX_Constant, [](FxExpression *x) { return x->ValueType == TypeBool && ConstantValue(x).GetInt() == 1; }},
	    {"1.5;", EFX_Constant,
	        [](FxExpression *x) { return x->ValueType == TypeFloat64 && ConstantValue(x).GetFloat() == 1.5; }},
	    {"'nom';", EFX_Constant,
	        [](FxExpression *x) { return x->ValueType == TypeName && ConstantValue(x).GetName() == FName("nom"); }},
	    {"\"txt\";", EFX_Constant,
	        [](FxExpression *x) { return x->ValueType == TypeString && ConstantValue(x).GetString().Compare("txt") == 0; }},
	    {"null;", EFX_Constant, [](FxExpression *x) { return x->ValueType == TypeNullPtr; }},
	    {"f(1, 2);", EFX_FunctionCall,
	        [](FxExpression *x) {
		        auto *call = As<FxFunctionCall>(x);
		        // A call with no generator name gets pr_exrandom.
		        return call->MethodName == FName("f") && call->RNG == &pr_exrandom && call->ArgList.Size() == 2;
	        }},
	    // The second name picks the generator; the call is by the first.
	    {"Random[luck](1, 2);", EFX_FunctionCall,
	        [](FxExpression *x) {
		        auto *call = As<FxFunctionCall>(x);
		        // The bracketed name is looked up with StaticFindRNG, and the test makes sure this
		        // gives a generator other than the default one.
		        return call->MethodName == FName("Random") && call->ArgList.Size() == 2 &&
		               call->RNG == FRandom::StaticFindRNG("luck") && call->RNG != &pr_exrandom;
	        }},
	    {"a.f();", EFX_MemberFunctionCall,
	        [](FxExpression *x) {
		        auto *call = As<FxMemberFunctionCall>(x);
		        return call->MethodName == FName("f") && call->Self->Kind == EFX_Identifier && call->ArgList.Size() == 0;
	        }},
	    {"f(1, lbl: 2);", EFX_FunctionCall,
	        [](FxExpression *x) {
		        auto *call = As<FxFunctionCall>(x);
		        auto *named = As<FxNamedNode>(call->ArgList[1]);
		        // A labelled argument is wrapped in a named node that keeps its label and its
		        // converted value, while the unlabelled argument stays a bare constant.
		        return call->ArgList[0]->Kind == EFX_Constant && named != nullptr && named->name == FName("lbl") &&
		               named->value->Kind == EFX_Constant;
	        }},
	    {"-x;", EFX_MinusSign, nullptr},
	    {"+x;", EFX_PlusSign, nullptr},
	    {"~x;", EFX_UnaryNotBitwise, nullptr},
	    {"!x;", EFX_UnaryNotBoolean, nullptr},
	    {"x++;", EFX_PostIncrDecr, [](FxExpression *x) { return As<FxPostIncrDecr>(x)->Operator == TK_Incr; }},
	    {"--x;", EFX_PreIncrDecr, [](FxExpression *x) { return As<FxPreIncrDecr>(x)->Operator == TK_Decr; }},
	    {"a[1];", EFX_ArrayElement, nullptr},
	    {"a - b;", EFX_Binary, [](FxExpression *x) { return As<FxAddSub>(x) != nullptr && As<FxBinary>(x)->Operator == '-'; }},
	    {"a % b;", EFX_Binary, [](FxExpression *x) { return As<FxMulDiv>(x) != nullptr && As<FxBinary>(x)->Operator == '%'; }},
	    {"a >>> b;", EFX_Binary, [](FxExpression *x) { return As<FxBinary>(x)->Operator == TK_URShift; }},
	    {"a <= b;", EFX_Binary, [](FxExpression *x) { return As<FxCompareRel>(x) != nullptr && As<FxBinary>(x)->Operator == TK_Leq; }},
	    {"a ~== b;", EFX_Binary, [](FxExpression *x) { return As<FxCompareEq>(x) != nullptr && As<FxBinary>(x)->Operator == TK_ApproxEq; }},
	    {"a ^ b;", EFX_Binary, [](FxExpression *x) { return As<FxBinary>(x)->Operator == '^'; }},
	    {"a .. b;", EFX_Binary, nullptr},
	    {"a <>= b;", EFX_Binary, nullptr},
	    {"a || b;", EFX_BinaryLogical, nullptr},
	    {"a cross b;", EFX_DotCross, nullptr},
	    {"a is 'Holder';", EFX_TypeCheck, nullptr},
	    {"a = 1;", EFX_Assign, [](FxExpression *x) { return !As<FxAssign>(x)->IsCompound; }},
	    {"a ? 1 : 2;", EFX_Conditional, nullptr},
	    {"(1, 2, 3);", EFX_VectorValue, nullptr},
	    {"(class<Object>)(a);", EFX_ClassPtrCast,
	        [](FxExpression *x) { return As<FxClassPtrCast>(x)->DestType == RUNTIME_CLASS(DObject); }},
	};
	// Every case goes through Convert on its own, so each one gets a fresh holder class.
	for (const KindCase &c : cases)
	{
		FConverted conv = Convert(c.Code);
		EXPECT_THAT(conv.Messages, IsEmpty()) << c.Code;
		ASSERT_NE(conv.First(), nullptr) << c.Code;
		EXPECT_EQ(conv.First()->Kind, c.Kind) << c.Code;
		if (c.Check != nullptr)
		{
			EXPECT_TRUE(c.Check(conv.First())) << c.Code;
		}
		// Positions come from the node or the operands, all on line 2.
		EXPECT_EQ(conv.First()->Position.Line, 2) << c.Code;
		// All of these conversions report the file name yscript/test.ys.
		EXPECT_STREQ(conv.First()->Position.ScriptFile.GetChars(), "yscript/test.ys");
		// A statement's value is never wanted.
		EXPECT_FALSE(conv.First()->NeedResult) << c.Code;
	}
}

// Each compound assignment turns into an assignment whose source is the binary operation. Its left
// operand is a self node that points back at the assignment, instead of a second copy of the
// target.
TEST_F(YCCConvertTest, CompoundAssignmentsReadTheirTargetThroughSelf)
{
	const struct
	{
		const char *Code;
		int Token;
	} cases[] = {
	    {"x += 2;", '+'}, {"x -= 2;", '-'}, {"x *= 2;", '*'}, {"x /= 2;", '/'}, {"x %= 2;", '%'},
	    {"x <<= 2;", TK_LShift}, {"x >>= 2;", TK_RShift}, {"x >>>= 2;", TK_URShift},
	    {"x &= 2;", '&'}, {"x |= 2;", '|'}, {"x ^= 2;", '^'},
	};
	for (const auto &c : cases)
	{
		FConverted conv = Convert(c.Code);
		auto *assign = As<FxAssign>(conv.First());
		ASSERT_NE(assign, nullptr) << c.Code;
		EXPECT_TRUE(assign->IsCompound);
		EXPECT_EQ(assign->Destination->Kind, EFX_Identifier);
		auto *op = As<FxBinary>(assign->Source);
		ASSERT_NE(op, nullptr) << c.Code;
		EXPECT_EQ(op->Operator, c.Token) << c.Code;
		auto *self = As<FxAssignSelf>(op->Left);
		ASSERT_NE(self, nullptr) << c.Code;
		// The back pointer leads to this very assignment node.
		EXPECT_EQ(self->Assignment, assign);
		EXPECT_EQ(op->Right->Kind, EFX_Constant);
	}
}

TEST_F(YCCConvertTest, StatementTable)
{
	// A nested block converts to a compound statement whose statements do not want a value either.
	FConverted block = Convert("{ x; y; }");
	auto *inner = As<FxCompoundStatement>(block.First());
	ASSERT_NE(inner, nullptr);
	ASSERT_EQ(inner->Statements.Size(), 2u);
	EXPECT_FALSE(inner->Statements[1]->NeedResult);

	FConverted ret = Convert("return;");
	EXPECT_EQ(As<FxReturnStatement>(ret.First())->Values.Size(), 0u);
	FConverted ret2 = Convert("return 1, 2;");
	EXPECT_EQ(As<FxReturnStatement>(ret2.First())->Values.Size(), 2u);

	FConverted loops = Convert("do { break; } while (x); while (x) { continue; } until (x) {}");
	ASSERT_EQ(loops.Body->Statements.Size(), 3u);
	EXPECT_EQ(loops.Body->Statements[0]->Kind, EFX_DoWhileLoop);
	EXPECT_EQ(loops.Body->Statements[1]->Kind, EFX_WhileLoop);
	// until becomes a while loop over the negated condition.
	EXPECT_EQ(As<FxWhileLoop>(loops.Body->Statements[2])->Condition->Kind, EFX_UnaryNotBoolean);
	// A for loop is a block holding its initialiser and the loop.
	FConverted forloop = Convert("for (int i = 0; i < 3; i++) {}");
	auto *forblock = As<FxCompoundStatement>(forloop.First());
	ASSERT_NE(forblock, nullptr);
	ASSERT_EQ(forblock->Statements.Size(), 2u);
	EXPECT_EQ(forblock->Statements[0]->Kind, EFX_Sequence);
	auto *loop = As<FxForLoop>(forblock->Statements[1]);
	ASSERT_NE(loop, nullptr);
	EXPECT_EQ(loop->Initializer, nullptr);
	EXPECT_EQ(loop->Step->Kind, EFX_PostIncrDecr);

	FConverted iff = Convert("if (x) y; else z;");
	EXPECT_EQ(iff.First()->Kind, EFX_IfStatement);

	FConverted sw = Convert("switch (x) { case 1: break; default: break; }");
	auto *swtch = As<FxSwitchStatement>(sw.First());
	ASSERT_NE(swtch, nullptr);
	// The four entries are case 1, break, default and break. The default label is the case with a
	// null condition.
	ASSERT_EQ(swtch->Statements.Size(), 4u); // labels and statements in one list
	EXPECT_EQ(swtch->Statements[0]->Kind, EFX_CaseStatement);
	EXPECT_EQ(As<FxCaseStatement>(swtch->Statements[2])->Condition, nullptr);

	FConverted multi = Convert("[a, b] = f();");
	EXPECT_EQ(multi.First()->Kind, EFX_MultiAssign);

	// One declaration statement becomes a sequence with one local per declarator, each getting the
	// shared base type. The array declarator's size gives it the type int[3].
	FConverted locals = Convert("int a, b[3], c = 1;");
	auto *seq = As<FxSequence>(locals.First());
	ASSERT_NE(seq, nullptr);
	ASSERT_EQ(seq->Statements.Size(), 3u);
	auto *a = As<FxLocalVariableDeclaration>(seq->Statements[0]);
	auto *b = As<FxLocalVariableDeclaration>(seq->Statements[1]);
	EXPECT_EQ(a->ValueType, TypeSInt32);
	EXPECT_EQ(a->InitialValue, nullptr);
	EXPECT_EQ(b->Name, FName("b"));
	EXPECT_EQ(b->ValueType, NewArray(TypeSInt32, 3));
	EXPECT_FALSE(b->NeedResult);
	auto *c = As<FxLocalVariableDeclaration>(seq->Statements[2]);
	EXPECT_EQ(c->ValueType, TypeSInt32);
	ASSERT_NE(c->InitialValue, nullptr);
	EXPECT_EQ(c->InitialValue->Kind, EFX_Constant);

	FConverted array = Convert("static const int table[] = { 1, 2, 3 };");
	EXPECT_EQ(array.First()->Kind, EFX_StaticArray);
}

TEST_F(YCCConvertTest, ACompoundAssignmentCompilesAndRuns)
{
	// Traced: x = 5, x += 2 gives 7, and x <<= 1 gives 14.
	FConverted conv = Convert("int x = 5; x += 2; x <<= 1; return x;");
	// The FBody takes an int return type to fit the body's return x.
	FBody body({TypeSInt32});
	// The body owns the tree from here on.
	ASSERT_TRUE(body.Compile(conv.Body.release())) << body.Messages;
	EXPECT_EQ(body.Run({}).D, 14);
}

TEST_F(YCCConvertTest, ConversionErrorsReplaceTheNode)
{
	const struct
	{
		const char *Code;
		const char *Message;
	} cases[] = {
	    {"switch (x) break;", "Expecting { after 'switch'"},
	    {"[a, b] = 1;", "Right side of multi-assignment must be a function call"},
	    {"f(1)(2);", "Invalid function identifier"},
	    {"(class<Object>)(a, b);", "Class type cast requires exactly one parameter"},
	    {"(class<Object>)();", "Class type cast requires exactly one parameter"},
	    {"(class<Nowhere>)(a);", "Unknown class Nowhere"},
	};
	for (const auto &c : cases)
	{
		FConverted conv = Convert(c.Code);
		EXPECT_THAT(conv.Messages, ElementsAre(Err(2, c.Message))) << c.Code;
		EXPECT_EQ(conv.First()->Kind, EFX_Nop) << c.Code;
	}

	// A braced initialiser list is reported, but the declaration stays, just without an initial
	// value.
	FConverted list = Convert("int a[2] = { 1, 2 };");
	EXPECT_THAT(list.Messages, ElementsAre(Err(2, "Compound initializer not implemented yet")));
	EXPECT_EQ(As<FxLocalVariableDeclaration>(As<FxSequence>(list.First())->Statements[0])->InitialValue, nullptr);
}

TEST_F(YCCConvertTest, AUnaryOperatorOverAnInvalidCallReportsAndTheBodyFails)
{
	// The call leaves an operand without a value type; each operator says
	// what it cannot take instead of reading the missing type.
	const struct
	{
		const char *Operator;
		const char *Message;
	} cases[] = {
	    {"-", "Numeric type expected"},
	    {"+", "Numeric type expected"},
	    {"~", "Integer type expected"},
	    {"!", "Numeric type expected"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.Operator);
		// 6(1) calls something that is not a name, so the operand of the unary operator turns into
		// whatever conversion leaves behind for an invalid call.
		FConverted conv = Convert(std::string("return ") + c.Operator + "(6(1));");
		EXPECT_THAT(conv.Messages, ElementsAre(Err(2, "Invalid function identifier")));
		// The counter is reset after conversion, so the check below counts only what Resolve
		// reports.
		FScriptPosition::ErrorCounter = 0;
		FBody body({TypeSInt32});
		EXPECT_FALSE(body.Resolve(conv.Body.release()));
		EXPECT_NE(body.Messages.find(c.Message), std::string::npos) << body.Messages;
		// Exactly one error, from the operator, and nothing more caused by the missing type.
		EXPECT_EQ(FScriptPosition::ErrorCounter, 1) << body.Messages;
	}
}

TEST_F(YCCConvertTest, UnknownOperatorsAndNodes)
{
	// The compile stops at StructTypes, so the syntax nodes still exist and can be changed before
	// they are converted.
	auto run = YCCCompile("class Holder { void F() {\n-x;\na::b;\n} }\n", YCCStep::StructTypes);
	YCCCompiler &c = *run->Compiler;
	auto *body = static_cast<YCC_CompoundStmt *>(c.ClassWorks[0]->FunctionList[0]->Body);
	auto *unary = static_cast<YCC_ExprUnary *>(static_cast<YCC_ExpressionStmt *>(body->Content)->Expression);
	// A unary node is given a binary operation code, so the unary conversion meets an operator it
	// does not know.
	unary->Operation = YOP_Add;
	{
		YCCMessageSink sink;
		std::unique_ptr<FxExpression> x(c.ConvertNode(unary));
		EXPECT_EQ(x->Kind, EFX_Nop);
		// The error is reported through the sink with the operation's ID number, and a no-op node
		// takes the place of the expression.
		EXPECT_THAT(sink.Lines(), ElementsAre("\034B" + Err(2, "Unknown unary operator ID #21")));
	}
	// The scope operator has no expression.
	auto *scope = static_cast<YCC_ExpressionStmt *>(body->Content->Next)->Expression;
	ASSERT_EQ(scope->Operation, YOP_Scope);
	// The scope operator throws a recoverable error instead of reporting and going on.
	try
	{
		c.ConvertNode(scope);
		ADD_FAILURE() << "no error";
	}
	catch (const CRecoverableError &err)
	{
		EXPECT_STREQ(err.GetMessage(), "Binary operator 59 not implemented yet");
	}
	// No syntax node but expressions and statements converts.
	try
	{
		// A function declarator is neither an expression nor a statement, so ConvertNode throws
		// and names the node's type number.
		c.ConvertNode(c.ClassWorks[0]->FunctionList[0]);
		ADD_FAILURE() << "no error";
	}
	catch (const CRecoverableError &err)
	{
		EXPECT_STREQ(err.GetMessage(), "ConvertNode encountered unsupported node of type 47");
	}
}

TEST_F(YCCConvertTest, UnknownConstantTypes)
{
	auto run = YCCCompile("class Holder { void F() {\n7;\n} }\n", YCCStep::StructTypes);
	auto *body = static_cast<YCC_CompoundStmt *>(run->Compiler->ClassWorks[0]->FunctionList[0]->Body);
	auto *cnst = static_cast<YCC_ExprConstant *>(static_cast<YCC_ExpressionStmt *>(body->Content)->Expression);
	// The constant's type is swapped for one the converter has no case for.
	cnst->ValueType = TypeSound;
	YCCMessageSink sink;
	std::unique_ptr<FxExpression> x(run->Compiler->ConvertNode(cnst));
	EXPECT_THAT(sink.Lines(), ElementsAre("\034B" + Err(2, "Unknown constant type Sound")));
	ASSERT_EQ(x->Kind, EFX_Constant);
	EXPECT_EQ(x->ValueType, TypeSInt32);
	// In its place comes an int constant 0, so whatever uses it still has a typed value.
	EXPECT_EQ(ConstantValue(x.get()).GetInt(), 0);
}

TEST_F(YCCConvertTest, ABareCallBecomesAReturnedCall)
{
	auto run = YCCCompile("class Holder { void F() {\nA_Look(1);\n} }\n", YCCStep::StructTypes);
	auto *body = static_cast<YCC_CompoundStmt *>(run->Compiler->ClassWorks[0]->FunctionList[0]->Body);
	YCC_TreeNode *call = static_cast<YCC_ExpressionStmt *>(body->Content)->Expression;
	// The call expression is passed on its own, not inside a compound statement, and conversion
	// wraps it in a single return statement.
	std::unique_ptr<FxCompoundStatement> action(run->Compiler->ConvertAST(run->Compiler->ClassWorks[0]->Type(), call));
	ASSERT_EQ(action->Statements.Size(), 1u);
	auto *ret = As<FxReturnStatement>(action->Statements[0]);
	ASSERT_NE(ret, nullptr);
	// The returned call's value is not wanted, even though the call is returned.
	EXPECT_FALSE(ret->NeedResult);
	ASSERT_EQ(ret->Values.Size(), 1u);
	EXPECT_EQ(ret->Values[0]->Kind, EFX_FunctionCall);
}

} // namespace
