// The sprite index: names to table positions, and the native that scripts
// look sprites up with.

#include <gtest/gtest.h>

#include <cstring>

#include "actors/info.h"
#include "actors/sprites.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"
#include "support/native_records.h"
#include "support/state_table_driver.h"

namespace
{

class SpriteIndexTest : public ::testing::Test
{
	// Taken before SetUp, taken down after TearDown.
	FActorClassesScope ActorClasses;

protected:
	void SetUp() override
	{
		EnsureActorClasses();
		Saved = sprites;
		sprites.Clear();
		for (const char *name : {"TNT1", "----", "####"})
		{
			spritedef_t def = {};
			memcpy(def.name, name, 4);
			sprites.Push(def);
		}
	}
	void TearDown() override { sprites = Saved; }

	TArray<spritedef_t> Saved;
};

TEST_F(SpriteIndexTest, KeysAreFourUpperCaseCharacters)
{
	EXPECT_EQ(GetSpriteIndex("TNT1", false), 0);
	EXPECT_EQ(GetSpriteIndex("----", false), 1);
	EXPECT_EQ(GetSpriteIndex("####", false), 2);

	EXPECT_EQ(GetSpriteIndex("trol", false), -1);
	EXPECT_EQ(GetSpriteIndex("trol"), 3);
	ASSERT_EQ(sprites.Size(), 4u);
	EXPECT_STREQ(sprites[3].name, "TROL");
	EXPECT_EQ(sprites[3].numFrames, 0);
	EXPECT_EQ(sprites[3].firstFrame, 0);
	EXPECT_EQ(GetSpriteIndex("TROL"), 3);
	EXPECT_EQ(GetSpriteIndex("TROLL", false), 3);
	EXPECT_EQ(GetSpriteIndex("Trolls"), 3);
	EXPECT_EQ(sprites.Size(), 4u);

	// A short name is its own key.
	EXPECT_EQ(GetSpriteIndex("ab"), 4);
	EXPECT_STREQ(sprites[4].name, "AB");
	EXPECT_EQ(GetSpriteIndex("ABC", false), -1);
}

TEST_F(SpriteIndexTest, TheRememberedLookupNeverChangesAResult)
{
	// A remembered miss is not the answer to a lookup that adds.
	EXPECT_EQ(GetSpriteIndex("MISS", false), -1);
	EXPECT_EQ(GetSpriteIndex("MISS", false), -1);
	EXPECT_EQ(GetSpriteIndex("MISS", true), 3);
	EXPECT_EQ(GetSpriteIndex("MISS", false), 3);

	// After the start-up empties and seeds the table again, the last key is
	// searched anew.
	EXPECT_EQ(GetSpriteIndex("LAST"), 4);
	testing::internal::CaptureStdout();
	RunActorStartUp();
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(GetSpriteIndex("LAST", false), -1);
	EXPECT_EQ(GetSpriteIndex("LAST"), 3);
	EXPECT_EQ(GetSpriteIndex("TNT1", false), 0);
}

TEST_F(SpriteIndexTest, TheNativeNeverAdds)
{
	GetSpriteIndex("PLAY");
	FScopedFunctions functions;
	VMNativeFunction *native = functions.Native("AActor", "GetSpriteIndex");
	ASSERT_NE(native, nullptr);
	for (auto [name, expected] : {std::pair{"play", 3}, std::pair{"NEWS", -1}, std::pair{"NEWS", -1}})
	{
		VMValue params[] = {VMValue(FName(name).GetIndex())};
		int result = 12345;
		VMReturn ret;
		ret.IntAt(&result);
		EXPECT_EQ(GlobalVMStack.Call(native, params, 1, &ret, 1), 1);
		EXPECT_EQ(result, expected) << name;
	}
	EXPECT_EQ(sprites.Size(), 4u);
}

} // namespace
