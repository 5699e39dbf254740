// The script natives of the lump directory, called as the script machine
// calls them.

#include <gtest/gtest.h>

#include <cstring>

#include "resourcefiles/w_wad.h"
#include "scripting/vm/vm.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"

namespace
{

// Walks the registration table from ARegHead up to ARegTail, skipping empty slots, and returns the
// first record that has both names.
const AFuncDesc *NativesWadsFindNative(const char *classname, const char *funcname)
{
	for (const AFuncDesc *const *record = ARegHead; record < ARegTail; record++)
	{
		if (*record != nullptr && strcmp((*record)->ClassName, classname) == 0 && strcmp((*record)->FuncName, funcname) == 0)
			return *record;
	}
	return nullptr;
}

class WadsNativesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Loaded in this order, the lumps are numbered 0 PLAYPAL and 1 DSBARREL from base.wad,
		// then 2 PLAYPAL from mod.wad.
		std::string base = Write("base.wad", WadBuilder().Lump("PLAYPAL", 768).Lump("DSBARREL", 10).Build());
		std::string mod = Write("mod.wad", WadBuilder().Lump("PLAYPAL", 768).Build());
		TArray<FString> files;
		files.Push(FString(base.c_str()));
		files.Push(FString(mod.c_str()));
		Wads.InitMultipleFiles(files);
	}
	// Each test starts from a freshly loaded directory.
	void TearDown() override { Wads.DeleteAll(); }

	// Returns the file's full path in the temporary directory.
	std::string Write(const std::string &name, const Bytes &bytes)
	{
		Dir.Write(name, std::string(bytes.begin(), bytes.end()));
		return Dir.File(name);
	}

	// Calls the native with the leading arguments given and the rest from
	// the script declaration's defaults (file -1, exact false).
	int Call(std::vector<VMValue> args)
	{
		const AFuncDesc *native = NativesWadsFindNative("_Wads", "CheckNumForName");
		EXPECT_NE(native, nullptr);
		// Defaults sit at the index of the cell they stand for; cell 0, the name, has none.
		TArray<VMValue> defaults;
		defaults.Push(VMValue());
		defaults.Push(VMValue(0));
		defaults.Push(VMValue(-1));
		defaults.Push(VMValue(0));
		// The sentinel shows whether the native stored a result, and it must store exactly one.
		int result = -12345;
		VMReturn ret;
		ret.IntAt(&result);
		int stored = native->Function(args.data(), defaults, int(args.size()), &ret, 1);
		EXPECT_EQ(stored, 1);
		return result;
	}

	TempDir Dir;
};

TEST_F(WadsNativesTest, CheckNumForNameIsRegisteredWithASlotForItsFunction)
{
	const AFuncDesc *native = NativesWadsFindNative("_Wads", "CheckNumForName");
	ASSERT_NE(native, nullptr);
	EXPECT_NE(native->Function, nullptr);
	EXPECT_NE(native->VMPointer, nullptr);
}

TEST_F(WadsNativesTest, CheckNumForNameCallsTheFileLimitedLookup)
{
	// Without a file, the later PLAYPAL (lump 2) wins, and names match regardless of case. File 0
	// gives its own PLAYPAL, lump 0. With file 1, exact 1 confines the search to that file, so
	// DSBARREL is not found, while exact 0 still finds it as lump 1. A nonzero second cell also
	// misses DSBARREL.
	struct Case
	{
		std::vector<VMValue> args;
		int lump;
	} cases[] = {
		{ { VMValue("PLAYPAL") }, 2 },
		{ { VMValue("playpal"), VMValue(0) }, 2 },
		{ { VMValue("PLAYPAL"), VMValue(0), VMValue(0) }, 0 },
		{ { VMValue("PLAYPAL"), VMValue(0), VMValue(1), VMValue(1) }, 2 },
		{ { VMValue("PLAYPAL"), VMValue(0), VMValue(1), VMValue(0) }, 2 },
		{ { VMValue("DSBARREL"), VMValue(0), VMValue(1), VMValue(0) }, 1 },
		{ { VMValue("DSBARREL"), VMValue(0), VMValue(1), VMValue(1) }, -1 },
		{ { VMValue("DSBARREL"), VMValue(1) }, -1 },
		{ { VMValue("NOTHERE") }, -1 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(Call(c.args), c.lump) << c.args[0].s().GetChars() << " with " << c.args.size() << " arguments";
}

TEST_F(WadsNativesTest, NoResultIsStoredWhenNoneIsAsked)
{
	const AFuncDesc *native = NativesWadsFindNative("_Wads", "CheckNumForName");
	ASSERT_NE(native, nullptr);
	VMValue args[] = { VMValue("PLAYPAL"), VMValue(0), VMValue(-1), VMValue(0) };
	TArray<VMValue> defaults;
	// With no return slot the native stores nothing and reports 0.
	EXPECT_EQ(native->Function(args, defaults, 4, nullptr, 0), 0);
}

} // namespace
