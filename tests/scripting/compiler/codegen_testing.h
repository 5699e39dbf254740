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

// One compile message as printed: its kind ("error", "warning", ...), the
// script, the line and the text.
struct FCompileMessage
{
	std::string Kind;
	std::string File;
	int Line;
	std::string Text;
};

// Splits what FScriptPosition::Message printed into its messages.
inline std::vector<FCompileMessage> ParseMessages(const std::string &printed)
{
	std::vector<FCompileMessage> out;
	std::string plain;
	for (size_t i = 0; i < printed.size(); ++i)
	{
		if (printed[i] == '\034')
			++i; // a colour escape and its letter
		else
			plain += printed[i];
	}
	size_t pos = 0;
	while ((pos = plain.find("Script ", pos)) != std::string::npos)
	{
		FCompileMessage m;
		const size_t kindend = plain.find(", \"", pos);
		const size_t fileend = plain.find("\" line ", kindend);
		const size_t lineend = plain.find(":\n", fileend);
		const size_t textend = plain.find('\n', lineend + 2);
		if (kindend == std::string::npos || fileend == std::string::npos || lineend == std::string::npos ||
		    textend == std::string::npos)
			break;
		m.Kind = plain.substr(pos + 7, kindend - pos - 7);
		m.File = plain.substr(kindend + 3, fileend - kindend - 3);
		m.Line = std::stoi(plain.substr(fileend + 7, lineend - fileend - 7));
		m.Text = plain.substr(lineend + 2, textend - lineend - 2);
		out.push_back(m);
		pos = textend;
	}
	return out;
}

inline std::vector<std::tuple<int, int, int, int>> Decode(const VMFunctionBuilder &build)
{
	std::vector<std::tuple<int, int, int, int>> out;
	for (const VMOP &op : build.Code)
		out.emplace_back(op.op, op.a, op.b, op.c);
	return out;
}

} // namespace
