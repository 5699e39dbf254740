#pragma once
// What the YScript compiler tests share: a type system restarted for every
// case, so that the classes one case creates never collide with the next
// case's, and cleared message counters.

#include <gmock/gmock.h>

#include "../../compiler/codegen_testing.h"
#include "objects/namespaces.h"
#include "scripting/vm/vm.h"
#include "support/ycc_compile_harness.h"

namespace
{

inline void RestartYCCTypeSystem()
{
	if (TypeSInt32 != nullptr)
	{
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		RestartClasses();
	}
	PType::StaticInit();
}

class YCCCompilerTest : public CodegenTest
{
protected:
	void SetUp() override
	{
		CodegenTest::SetUp();
		RestartYCCTypeSystem();
	}

	static PClass *ClassOf(const YCCCompileRun &run, const char *name)
	{
		auto *sym = dyn_cast<PSymbolType>(run.Find(name));
		return sym != nullptr ? dyn_cast<PClass>(sym->NamedType) : nullptr;
	}
	static PStruct *StructOf(const YCCCompileRun &run, const char *name)
	{
		auto *sym = dyn_cast<PSymbolType>(run.Find(name));
		return sym != nullptr ? dyn_cast<PStruct>(sym->NamedType) : nullptr;
	}
};

inline std::string Err(int line, const std::string &text)
{
	return YCCReport(true, line, text);
}

inline std::string Warning(int line, const std::string &text)
{
	return YCCReport(false, line, text);
}

} // namespace
