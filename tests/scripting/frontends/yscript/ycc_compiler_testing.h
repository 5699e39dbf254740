#pragma once
// What the YScript compiler tests share: a type system restarted for every
// case, so that the classes one case creates never collide with the next
// case's, and cleared message counters.

#include <gmock/gmock.h>

#include "objects/namespaces.h"
#include "objects/objects_testing.h"
#include "scripting/vm/vm.h"
#include "support/ycc_compile_harness.h"

namespace
{

inline void RestartYCCTypeSystem()
{
	if (TypeSInt32 != nullptr)
	{
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		PClass::StaticShutdown();
		GC::FullGC();
		PClass::bShutdown = false;
		PClass::bVMOperational = false;
		PClass::StaticInit();
		RUNTIME_CLASS(DTestNode)->ArrayPointerOffsets = DTestNode::ArrayOffsets;
	}
	PType::StaticInit();
}

class YCCCompilerTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		RestartYCCTypeSystem();
		FScriptPosition::ErrorCounter = 0;
		FScriptPosition::WarnCounter = 0;
	}
	void TearDown() override
	{
		FScriptPosition::ErrorCounter = 0;
		FScriptPosition::WarnCounter = 0;
		ObjectTest::TearDown();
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
