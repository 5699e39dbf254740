#pragma once
// What the compiler tests share: a register leaf that stands in for
// variables, a fixture with the type system and cleared message counters,
// and a decoder of emitted words.

#include <gmock/gmock.h>

#include <string>
#include <tuple>
#include <vector>

#include "objects/objects_testing.h"
#include "scripting/compiler/codegen.h"
#include "scripting/compiler/codegen_constant.h"
#include "../vm/vmexec_testing.h"

namespace
{

const FScriptPosition Here("test.ys", 3);

// A value already in a register of the builder: stands in for variables.
class FxRegisterLeaf : public FxExpression
{
public:
	FxRegisterLeaf(PType *type, int reg, bool fixed = true) : FxExpression(EFX_LocalVariable, Here), Reg(reg), Fixed(fixed)
	{
		ValueType = type;
	}
	~FxRegisterLeaf() override { Destroyed++; }
	FxExpression *Resolve(FCompileContext &ctx) override
	{
		Resolves++;
		return FxExpression::Resolve(ctx);
	}
	// A variable has an address; a computed value has none.
	bool RequestAddress(FCompileContext &, bool *writable) override
	{
		if (writable != nullptr)
			*writable = Addressable;
		return Addressable;
	}
	ExpEmit Emit(VMFunctionBuilder *) override
	{
		ExpEmit out(Reg, ValueType->VmRegKind, false, Fixed);
		out.RegCount = ValueType->VmRegCount;
		return out;
	}

	int Reg;
	bool Fixed;
	bool Addressable = true;
	int Resolves = 0;
	static int Destroyed;
};
int FxRegisterLeaf::Destroyed;

// A node class that has no code of its own.
class FxUnemitted : public FxExpression
{
public:
	FxUnemitted() : FxExpression(EFX_Identifier, Here) {}
};

class CodegenTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
		FScriptPosition::ErrorCounter = 0;
		FScriptPosition::WarnCounter = 0;
	}
	void TearDown() override
	{
		FScriptPosition::ErrorCounter = 0;
		FScriptPosition::WarnCounter = 0;
		ObjectTest::TearDown();
	}

	// What the calls printed.
	template<class F>
	std::string Printed(F &&f)
	{
		testing::internal::CaptureStdout();
		f();
		return testing::internal::GetCapturedStdout();
	}
};

inline std::vector<std::tuple<int, int, int, int>> Decode(const VMFunctionBuilder &build)
{
	std::vector<std::tuple<int, int, int, int>> out;
	for (const VMOP &op : build.Code)
		out.emplace_back(op.op, op.a, op.b, op.c);
	return out;
}

} // namespace
