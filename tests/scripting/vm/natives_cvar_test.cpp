/*
 * Checks the script natives of the "_CVar" struct by calling their registered functions directly,
 * with a variable pointer as the receiver. NativesCvarFindNative finds a native in the
 * registration records, and CallGet and CallSet build the parameter array and the return target.
 * The cases check that every native is registered, that lookup finds hidden variables, how the
 * getters convert values, and when a setter takes effect: only when CurrentMenu is non-null or the
 * variable has CVF_MODDEFINED, while ResetToDefault always works. TearDown clears CurrentMenu.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/c_cvars.h"
#include "core/name.h"
#include "menu/menu.h"
#include "scripting/vm/vm.h"

namespace
{

// Returns the function of the first record that matches, or null.
VMNativeCall NativesCvarFindNative(const char *cls, const char *name)
{
	for (const AFuncDesc *const *reg = ARegHead; reg < ARegTail; reg++)
	{
		if (*reg != nullptr && strcmp((*reg)->ClassName, cls) == 0 && strcmp((*reg)->FuncName, name) == 0)
			return (*reg)->Function;
	}
	return nullptr;
}

// Calls a native of the variable struct with the variable as receiver.
template<class R>
R CallGet(const char *name, FBaseCVar *var)
{
	VMNativeCall call = NativesCvarFindNative("_CVar", name);
	EXPECT_NE(call, nullptr) << name;
	// The result is value-initialised and is the return target; the native must report exactly one
	// value.
	R result{};
	VMValue params[] = { VMValue(static_cast<void *>(var), ATAG_PLAIN) };
	TArray<VMValue> defaults;
	VMReturn ret;
	ret.Target = &result;
	EXPECT_EQ(call(params, defaults, 1, &ret, 1), 1);
	return result;
}

void CallSet(const char *name, FBaseCVar *var, const VMValue &arg)
{
	VMNativeCall call = NativesCvarFindNative("_CVar", name);
	ASSERT_NE(call, nullptr) << name;
	VMValue params[] = { VMValue(static_cast<void *>(var), ATAG_PLAIN), arg };
	TArray<VMValue> defaults;
	// A setter is passed the receiver and one argument and must report no return values.
	EXPECT_EQ(call(params, defaults, 2, nullptr, 0), 0);
}

class CVarNativeTest : public ::testing::Test
{
protected:
	void TearDown() override { CurrentMenu = nullptr; }
};

TEST_F(CVarNativeTest, AllNativesAreRegistered)
{
	for (const char *name : { "FindCVar", "GetInt", "GetFloat", "GetString", "GetRealType",
	         "SetInt", "SetFloat", "SetString", "ResetToDefault" })
		EXPECT_NE(NativesCvarFindNative("_CVar", name), nullptr) << name;
}

TEST_F(CVarNativeTest, FindCVarFindsHiddenVariablesToo)
{
	FIntCVar hidden("test_nativehidden", 1, CVF_HIDDEN);
	VMNativeCall find = NativesCvarFindNative("_CVar", "FindCVar");
	ASSERT_NE(find, nullptr);
	TArray<VMValue> defaults;

	struct Result
	{
		void *pointer;
		uint8_t tag; // a pointer's tag is one byte
	} result = { nullptr, 0xFF };
	VMReturn ret;
	ret.Target = &result.pointer;
	ret.TagOffset = int16_t(offsetof(Result, tag));
	// The name is given in upper case, so lookup ignores case, and the CVF_HIDDEN variable is
	// still found.
	VMValue params[] = { VMValue(int(FName("TEST_NATIVEHIDDEN"))) };
	EXPECT_EQ(find(params, defaults, 1, &ret, 1), 1);
	EXPECT_EQ(result.pointer, &hidden);
	EXPECT_EQ(result.tag, ATAG_PLAIN);

	VMValue missing[] = { VMValue(int(FName("test_native_nothing"))) };
	find(missing, defaults, 1, &ret, 1);
	EXPECT_EQ(result.pointer, nullptr);
}

TEST_F(CVarNativeTest, Getters)
{
	FFloatCVar var("test_nativefloat", 2.75f, 0);
	// 2.75 reads as 2 through GetInt, as "2.75" through GetString, and as CVT_Float for its type.
	EXPECT_EQ(CallGet<int>("GetInt", &var), 2);
	EXPECT_EQ(CallGet<double>("GetFloat", &var), 2.75);
	EXPECT_STREQ(CallGet<FString>("GetString", &var), "2.75");
	EXPECT_EQ(CallGet<int>("GetRealType", &var), CVT_Float);
}

// Scripts change an engine variable only from an open menu; a mod's own
// variables always; a reset always.
TEST_F(CVarNativeTest, SettersNeedAMenuOrAModVariable)
{
	FIntCVar engine("test_nativeengine", 1, 0);
	FStringCVar modvar("test_nativemod", "a", CVF_MODDEFINED);

	CallSet("SetInt", &engine, VMValue(5));
	CallSet("SetFloat", &engine, VMValue(6.0));
	CallSet("SetString", &engine, VMValue("7"));
	// With no menu open, none of the three setters changes the engine variable.
	EXPECT_EQ(*engine, 1);

	CallSet("SetString", &modvar, VMValue("b"));
	EXPECT_STREQ(*modvar, "b");

	engine = 9;
	CallSet("ResetToDefault", &engine, VMValue());
	EXPECT_EQ(*engine, 1);

	char menu;
	// Any non-null pointer serves as an open menu here; TearDown sets it back to null.
	CurrentMenu = reinterpret_cast<DMenu *>(&menu);
	CallSet("SetInt", &engine, VMValue(5));
	EXPECT_EQ(*engine, 5);
	CallSet("SetFloat", &engine, VMValue(6.9));
	// On an int variable, SetFloat with 6.9 stores 6.
	EXPECT_EQ(*engine, 6);
	CallSet("SetString", &engine, VMValue("7"));
	EXPECT_EQ(*engine, 7);
}

// What a script sets is not an unsafe change: it is saved.
TEST_F(CVarNativeTest, ScriptChangesAreNotMarkedUnsafe)
{
	FIntCVar var("test_nativesafe", 1, CVF_ARCHIVE | CVF_MODDEFINED);
	// The flag is raised only around the set, and CVF_UNSAFESET must still be clear afterwards.
	UnsafeExecutionContext = true;
	CallSet("SetInt", &var, VMValue(4));
	UnsafeExecutionContext = false;
	EXPECT_FALSE(var.GetFlags() & CVF_UNSAFESET);
}

} // namespace
