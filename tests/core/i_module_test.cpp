// The dynamic library loader, with two small libraries built by the test
// build: the first lacks the symbol "fixture_required", the second has it.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "core/i_module.h"

namespace
{

FModule TestModule("Fixture");
TReqProc<TestModule, int (*)()> fixture_answer("fixture_answer");
TReqProc<TestModule, int (*)()> fixture_required("fixture_required");
TOptProc<TestModule, int (*)()> fixture_optional("fixture_optional");
TOptProc<TestModule, int (*)()> fixture_optional_answer("fixture_answer");

FModule BareModule("Bare");

// Whether the process has the library loaded at all.
bool IsResident(const char *path)
{
	void *handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
	if (handle == nullptr)
		return false;
	dlclose(handle);
	return true;
}

class ModuleTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		TestModule.Unload();
		BareModule.Unload();
	}
};

TEST_F(ModuleTest, LoadSkipsACandidateThatLacksARequiredSymbol)
{
	ASSERT_FALSE(IsResident(MODULE_FIXTURE_FIRST));
	EXPECT_TRUE(TestModule.Load({ "", "/nonexistent/libnothing.so", MODULE_FIXTURE_FIRST, MODULE_FIXTURE_SECOND }));
	EXPECT_TRUE(TestModule.IsLoaded());
	EXPECT_STREQ(TestModule.GetName(), "Fixture");

	EXPECT_EQ(fixture_answer(), 42); // the second library's
	EXPECT_EQ(fixture_required(), 7);
	EXPECT_FALSE(fixture_optional);
	ASSERT_TRUE(fixture_optional_answer);
	EXPECT_EQ(fixture_optional_answer(), 42);

	// The first candidate was closed again.
	EXPECT_FALSE(IsResident(MODULE_FIXTURE_FIRST));
	EXPECT_TRUE(IsResident(MODULE_FIXTURE_SECOND));
}

TEST_F(ModuleTest, LoadFailsWhenNoCandidateIsComplete)
{
	EXPECT_FALSE(TestModule.Load({ MODULE_FIXTURE_FIRST, "/nonexistent/libnothing.so", "" }));
	EXPECT_FALSE(TestModule.IsLoaded());
	EXPECT_FALSE(IsResident(MODULE_FIXTURE_FIRST));
	// Nothing points into the library that was closed.
	EXPECT_FALSE(fixture_optional_answer);
	EXPECT_EQ(static_cast<int (*)()>(fixture_answer), nullptr);

	EXPECT_FALSE(TestModule.Load({}));
}

TEST_F(ModuleTest, AModuleWithoutSymbolsTakesTheFirstLibraryThatLoads)
{
	EXPECT_TRUE(BareModule.Load({ "/nonexistent/libnothing.so", MODULE_FIXTURE_FIRST, MODULE_FIXTURE_SECOND }));
	auto answer = reinterpret_cast<int (*)()>(BareModule.GetSym("fixture_answer"));
	ASSERT_NE(answer, nullptr);
	EXPECT_EQ(answer(), 41);
	EXPECT_EQ(BareModule.GetSym("fixture_required"), nullptr);
}

TEST_F(ModuleTest, OpenAndUnload)
{
	EXPECT_EQ(BareModule.GetSym("fixture_answer"), nullptr); // nothing loaded
	EXPECT_FALSE(BareModule.Open("/nonexistent/libnothing.so"));
	EXPECT_FALSE(BareModule.IsLoaded());

	ASSERT_TRUE(BareModule.Open(MODULE_FIXTURE_SECOND));
	// An empty name fails and keeps the library.
	EXPECT_FALSE(BareModule.Open(""));
	EXPECT_TRUE(BareModule.IsLoaded());
	EXPECT_NE(BareModule.GetSym("fixture_required"), nullptr);
	EXPECT_EQ(BareModule.GetSym("no_such_symbol"), nullptr);

	// Opening another library closes the one before.
	ASSERT_TRUE(BareModule.Open(MODULE_FIXTURE_FIRST));
	EXPECT_FALSE(IsResident(MODULE_FIXTURE_SECOND));

	BareModule.Unload();
	EXPECT_FALSE(BareModule.IsLoaded());
	EXPECT_EQ(BareModule.GetSym("fixture_answer"), nullptr);
	EXPECT_FALSE(IsResident(MODULE_FIXTURE_FIRST));
	BareModule.Unload(); // twice is harmless
}

TEST_F(ModuleTest, DestructorClosesTheLibrary)
{
	{
		FModule scoped("Scoped");
		ASSERT_TRUE(scoped.Open(MODULE_FIXTURE_SECOND));
		EXPECT_TRUE(IsResident(MODULE_FIXTURE_SECOND));
	}
	EXPECT_FALSE(IsResident(MODULE_FIXTURE_SECOND));
}

} // namespace
