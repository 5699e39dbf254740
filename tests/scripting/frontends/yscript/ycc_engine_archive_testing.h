#pragma once
// What the tests of the engine archive's own scripts share: every case
// starts from the engine archive alone, compiled as every start compiles
// it, with what the compiler said kept for the failure messages.

#include <string>

#include "ycc_compiler_testing.h"

#include "resourcefiles/w_wad.h"
#include "support/engine_archive_load.h"
#include "support/native_records.h"
#include "support/state_table_driver.h"

namespace
{

class YCCEngineArchiveTest : public YCCCompilerTest
{
protected:
	void SetUp() override
	{
		YCCCompilerTest::SetUp();
		EnsureActorClasses();
		CompileEngineArchive(Error, Printed);
	}
	void TearDown() override
	{
		Wads.DeleteAll();
		PClass::bVMOperational = false;
		YCCCompilerTest::TearDown();
	}

	FScopedFunctions Natives;
	std::string Error;
	std::string Printed;
};

} // namespace
