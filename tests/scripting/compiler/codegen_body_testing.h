#pragma once
// What the statement tests share: small nodes that stand in for operators
// and assignments not built here, a function body compiled the way the
// build list compiles one, and a check of every jump and line entry of the
// emitted words.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "core/sc_man_tokens.h"
#include "objects/symbols.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_literals.h"
#include "scripting/compiler/codegen_statements.h"
#include "scripting/compiler/codegen_switch.h"
#include "codegen_testing.h"

namespace
{

FScriptPosition At(int line)
{
	return FScriptPosition("test.ys", line);
}

// A statement that emits one marker word: OP_NOP with the given a.
class FxMarker : public FxExpression
{
public:
	explicit FxMarker(int mark, int line = 3) : FxExpression(EFX_FunctionCall, At(line)), Mark(mark) {}
	FxExpression *Resolve(FCompileContext &ctx) override { return FxExpression::Resolve(ctx); }
	ExpEmit Emit(VMFunctionBuilder *build) override
	{
		build->Emit(OP_NOP, Mark, 0, 0);
		return ExpEmit();
	}
	int Mark;
};

// var += value, on an int local: stands in for an assignment. It has an
// effect, so it is never dropped.
class FxAddTo : public FxExpression
{
public:
	FxAddTo(FxLocalVariableDeclaration *var, FxExpression *value, int line = 3)
	    : FxExpression(EFX_AssignSelf, At(line)), Var(var), Value(value)
	{
	}
	~FxAddTo() override { delete Value; }
	FxExpression *Resolve(FCompileContext &ctx) override
	{
		Resolved = true;
		Value = Value->Resolve(ctx);
		if (Value == nullptr)
		{
			delete this;
			return nullptr;
		}
		ValueType = TypeSInt32;
		return this;
	}
	ExpEmit Emit(VMFunctionBuilder *build) override
	{
		ExpEmit v = Value->Emit(build);
		build->Emit(v.Constant ? OP_ADD_RK : OP_ADD_RR, Var->RegNumber, Var->RegNumber, v.RegNumber);
		v.Free(build);
		return ExpEmit(Var->RegNumber, REGT_INT, false, true);
	}
	FxLocalVariableDeclaration *Var;
	FxExpression *Value;
};

// A bool test of int values: x < y, or (x & y) != 0 for a constant y, with
// the compare shape every condition has.
class FxIntTest : public FxExpression
{
public:
	enum ETest
	{
		Less,
		BitSet
	};
	FxIntTest(FxExpression *x, ETest test, FxExpression *y) : FxExpression(EFX_Binary, At(3)), X(x), Y(y), Test(test) {}
	~FxIntTest() override
	{
		delete X;
		delete Y;
	}
	FxExpression *Resolve(FCompileContext &ctx) override
	{
		Resolved = true;
		X = X->Resolve(ctx);
		Y = Y->Resolve(ctx);
		ValueType = TypeBool;
		return this;
	}
	void EmitCompare(VMFunctionBuilder *build, bool invert, TArray<unsigned> &, TArray<unsigned> &no) override
	{
		ExpEmit x = X->Emit(build);
		ExpEmit y = Y->Emit(build);
		if (Test == Less)
		{
			build->Emit(y.Constant ? OP_BLT_RK : OP_BLT_RR, invert ? 1 : 0, x.RegNumber, y.RegNumber);
		}
		else
		{
			ExpEmit bits(build, REGT_INT);
			build->Emit(OP_AND_RK, bits.RegNumber, x.RegNumber, y.RegNumber);
			build->Emit(OP_BEQ_RK, invert ? 0 : 1, bits.RegNumber, int(build->GetConstantInt(0)));
			bits.Free(build);
		}
		no.Push(build->Emit(OP_JMP, 0));
		x.Free(build);
		y.Free(build);
	}
	FxExpression *X;
	FxExpression *Y;
	ETest Test;
};

// Builds lists of statements.
template<class T = FxCompoundStatement>
T *Block(std::initializer_list<FxExpression *> statements, int line = 2)
{
	auto *block = new T(At(line));
	for (FxExpression *stmt : statements)
		block->Add(stmt);
	return block;
}

inline TArray<FxExpression *> List(std::initializer_list<FxExpression *> items)
{
	TArray<FxExpression *> out;
	for (FxExpression *x : items)
		out.Push(x);
	return out;
}

inline FxExpression *Break(int line = 3)
{
	return new FxJumpStatement(TK_Break, At(line));
}

inline FxExpression *Continue(int line = 3)
{
	return new FxJumpStatement(TK_Continue, At(line));
}

inline FxExpression *Return(FxExpression *value = nullptr, int line = 3)
{
	return new FxReturnStatement(value, At(line));
}

inline FxExpression *Use(FxLocalVariableDeclaration *decl)
{
	return new FxLocalVariable(decl, Here);
}

inline FxConstant *Int(int v)
{
	return new FxConstant(v, Here);
}

// A script function in the making: a PFunction with a script
// implementation, the context its body resolves in and the builder it
// emits into. Arguments get their registers by hand, as the build list
// would give them.
class FBody
{
public:
	explicit FBody(std::vector<PType *> rets = {}, const char *name = "Body")
	    : Impl(new VMScriptFunction(FName(name))), Func(new PFunction(nullptr, FName(name))),
	      Ctx(nullptr, Func, nullptr, false, -1, 0, -1, Version())
	{
		TArray<PType *> r, args;
		for (PType *t : rets)
			r.Push(t);
		TArray<uint32_t> flags;
		TArray<FName> names;
		Func->AddVariant(NewPrototype(r, args), flags, names, Impl, 0, 0);
		if (!rets.empty())
			Ctx.ReturnPrototype = NewPrototype(r, args);
	}

	~FBody() { delete Tree; }
	FBody(const FBody &) = delete;
	FBody &operator=(const FBody &) = delete;

	static VersionInfo Version()
	{
		VersionInfo ver;
		ver = "4.0.0";
		return ver;
	}

	FxLocalVariableDeclaration *Arg(PType *type, const char *name)
	{
		auto *decl = new FxLocalVariableDeclaration(type, FName(name), nullptr, 0, Here);
		decl->SetReg(ExpEmit(&Build, type->VmRegKind, type->VmRegCount));
		Ctx.FunctionArgs.Push(decl);
		ParamCells += type->VmRegCount;
		return decl;
	}

	// Resolves the body: false when it failed. What it printed is kept.
	bool Resolve(FxExpression *body)
	{
		testing::internal::CaptureStdout();
		Tree = body->Resolve(Ctx);
		Messages = testing::internal::GetCapturedStdout();
		return Tree != nullptr;
	}

	// Emits the resolved body as the build list does: the frame pointer
	// first when there are locals in the extra space, an implicit return
	// when the body can run past its end.
	void Emit()
	{
		ASSERT_NE(Tree, nullptr);
		if (Impl->ExtraSpace > 0)
		{
			Build.FramePointer = ExpEmit(&Build, REGT_POINTER);
			Build.FramePointer.Fixed = true;
			Build.Emit(OP_LF, Build.FramePointer.RegNumber, 0, 0);
		}
		// Asked before the code exists: a switch gives its body up when
		// it emits.
		const bool returns = Tree->CheckReturn();
		testing::internal::CaptureStdout();
		Tree->Emit(&Build).Free(&Build);
		Messages += testing::internal::GetCapturedStdout();
		if (!returns)
			Build.Emit(OP_RET, 0x80, REGT_NIL, 0);
		EmitEnd = Build.GetAddress();
	}

	// Resolves and emits; the function is ready to run.
	bool Compile(FxExpression *body)
	{
		if (!Resolve(body))
			return false;
		Emit();
		Build.MakeFunction(Impl);
		Impl->NumArgs = uint8_t(ParamCells);
		return true;
	}

	FOutcome Run(const std::vector<VMValue> &args, int regtype = REGT_INT)
	{
		return RunBoth(Impl, args, regtype);
	}

	std::vector<int> Ops() const
	{
		std::vector<int> out;
		for (const VMOP &op : Build.Code)
			out.push_back(op.op);
		return out;
	}

	VMScriptFunction *Impl;
	PFunction *Func;
	FCompileContext Ctx;
	VMFunctionBuilder Build;
	FxExpression *Tree = nullptr;
	std::string Messages;
	unsigned EmitEnd = 0;
	// A vector argument takes one parameter per component.
	int ParamCells = 0;
};

inline int JumpTarget(const VMFunctionBuilder &build, unsigned index)
{
	return int(index) + 1 + build.Code[index].i24();
}

// Every jump lands inside the code, every compare is followed by its jump,
// and the line table runs forward over existing instructions.
inline testing::AssertionResult WordsAreWellFormed(const VMFunctionBuilder &build)
{
	const int size = int(build.Code.Size());
	for (unsigned i = 0; i < build.Code.Size(); ++i)
	{
		const int op = build.Code[i].op;
		if (op == OP_JMP)
		{
			const int target = JumpTarget(build, i);
			if (target < 0 || target >= size)
				return testing::AssertionFailure() << "jump at " << i << " goes to " << target;
		}
		const bool compare = op == OP_TEST || op == OP_TESTN || op == OP_BEQ_RK || op == OP_BLT_RK;
		if (compare && (i + 1 >= build.Code.Size() || build.Code[i + 1].op != OP_JMP))
			return testing::AssertionFailure() << "compare at " << i << " has no jump";
	}
	int last = -1;
	for (const VMLineInfo &line : build.LineTable)
	{
		if (int(line.InstructionIndex) <= last || int(line.InstructionIndex) >= size)
			return testing::AssertionFailure() << "line entry at " << line.InstructionIndex;
		last = line.InstructionIndex;
	}
	return testing::AssertionSuccess();
}

// The lines of the instructions, by the line table.
inline std::vector<int> LinesOf(const VMFunctionBuilder &build)
{
	std::vector<int> out(build.Code.Size(), -1);
	for (unsigned e = 0; e < build.LineTable.Size(); ++e)
	{
		const unsigned end = e + 1 < build.LineTable.Size() ? build.LineTable[e + 1].InstructionIndex : build.Code.Size();
		for (unsigned i = build.LineTable[e].InstructionIndex; i < end; ++i)
			out[i] = build.LineTable[e].LineNumber;
	}
	return out;
}

} // namespace
