// The script native that finds a text colour range by name, called as the
// script machine calls it.

#include <gtest/gtest.h>

#include <cstring>

#include "core/name.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/vm.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"
#include "video/v_textcolors.h"

namespace
{

// Walks the registered native records from ARegHead up to ARegTail, skips empty slots, and returns
// the first whose class name and function name both match exactly; null when none does.
const AFuncDesc *NativesFontsFindNative(const char *classname, const char *funcname)
{
	for (const AFuncDesc *const *record = ARegHead; record < ARegTail; record++)
	{
		if (*record != nullptr && strcmp((*record)->ClassName, classname) == 0 && strcmp((*record)->FuncName, funcname) == 0)
			return *record;
	}
	return nullptr;
}

class FontNativesTest : public ::testing::Test
{
protected:
	// Loads a WAD whose TEXTCOLO lump defines two named ranges and rebuilds the colour tables so
	// the names resolve; TearDown drops the WADs and rebuilds again so no range leaks into later
	// tests.
	void SetUp() override
	{
		Dir.Write("colors.wad", ToString(WadBuilder()
		                                     .Lump("TEXTCOLO", TextBytes("Ember { \"#300000\" \"#ff6020\" }\n"
		                                                                 "Glacier { \"#001020\" \"#c0f0ff\" }\n"))
		                                     .Build()));
		TArray<FString> files;
		files.Push(FString(Dir.File("colors.wad").c_str()));
		Wads.InitMultipleFiles(files);
		V_InitFontColors();
	}
	void TearDown() override
	{
		Wads.DeleteAll();
		V_InitFontColors();
	}

	static std::string ToString(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

	// Calls the native as the script machine would: one argument holding the name's index, no
	// defaults, one return slot bound to result. The -12345 sentinel shows when nothing was
	// stored, and the call's result counts the values written.
	int Call(const char *name)
	{
		const AFuncDesc *native = NativesFontsFindNative("FFont", "FindFontColor");
		EXPECT_NE(native, nullptr);
		if (native == nullptr)
			return -1;
		VMValue arg(FName(name).GetIndex());
		TArray<VMValue> defaults;
		int result = -12345;
		VMReturn ret;
		ret.IntAt(&result);
		int stored = native->Function(&arg, defaults, 1, &ret, 1);
		EXPECT_EQ(stored, 1);
		return result;
	}

	TempDir Dir;
};

TEST_F(FontNativesTest, ANamedRangeIsFoundAsTheEngineFindsIt)
{
	const int ember = Call("Ember");
	const int glacier = Call("Glacier");
	EXPECT_EQ(ember, V_FindFontColor(FName("Ember")));
	EXPECT_EQ(glacier, V_FindFontColor(FName("Glacier")));
	EXPECT_NE(ember, glacier);
	// 11 is what an unknown name yields, as the next test checks, so a found name must differ from
	// it.
	EXPECT_NE(ember, 11);
}

TEST_F(FontNativesTest, AnUndefinedNameGivesUntranslatedText)
{
	EXPECT_EQ(Call("NoSuchColour"), 11);
}

} // namespace
