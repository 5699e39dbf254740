/*
 * Calls the "_Screen" script natives directly through their descriptors against a locked 320 by
 * 200 test frame buffer, then checks their int results and the pixels they write. The fixture
 * zeroes ticdup, resets the texture manager and registers a 2 by 2 texture of index 7, and it
 * restores all of these after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "network/d_net.h"
#include "scripting/vm/vm.h"
#include "support/test_framebuffer.h"
#include "support/native_lookup.h"
#include "support/texture_builder.h"
#include "textures/textures.h"
#include "video/v_palette.h"
#include "video/v_video.h"

namespace
{

const AFuncDesc *FindNative(const char *func)
{
	return FindNativeRecord("_Screen", func);
}

// Calls a "_Screen" native; the int result, or -12345 when none.
int Call(const char *func, std::vector<VMValue> args, TArray<VMValue> defaults = {})
{
	const AFuncDesc *desc = FindNative(func);
	EXPECT_NE(desc, nullptr) << func;
	if (desc == nullptr)
		return -12345;
	int result = -12345;
	VMReturn ret;
	// The return slot points at result before the call, so -12345 remains when the native returns
	// nothing.
	ret.IntAt(&result);
	// The last argument asks for one return value, and defaults supplies any parameters that args
	// leaves out.
	desc->Function(args.data(), defaults, int(args.size()), &ret, 1);
	return result;
}

class ScreenNativesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedTicdup = ticdup;
		ticdup = 0;
		TexMan.Init();
		screen = new TestFrameBuffer(320, 200);
		screen->Lock();
		Id = TexMan.AddTexture(new FTestTexture("PIC", TEXUSE_MiscPatch, 2, 2, std::vector<uint8_t>(4, 7)));
	}
	void TearDown() override
	{
		screen->Unlock();
		screen->Destroy();
		screen = nullptr;
		TexMan.Init();
		ticdup = SavedTicdup;
	}

	uint8_t At(int x, int y) { return screen->GetBuffer()[y * screen->GetPitch() + x]; }

	int SavedTicdup = 0;
	FTextureID Id;
};

TEST_F(ScreenNativesTest, SizeAndPalette)
{
	EXPECT_EQ(Call("GetWidth", {}), 320);
	EXPECT_EQ(Call("GetHeight", {}), 200);
	// PalEntry braces take blue, green, red, so this entry reads back as 0x010203; indices outside
	// 0 to 255 give 0.
	GPalette.Colors[0] = PalEntry{3, 2, 1, 0};
	EXPECT_EQ(Call("PaletteColor", {VMValue(0)}), 0x010203);
	EXPECT_EQ(Call("PaletteColor", {VMValue(-1)}), 0);
	EXPECT_EQ(Call("PaletteColor", {VMValue(256)}), 0);
	GPalette.Colors[0] = PalEntry{};
}

TEST_F(ScreenNativesTest, ClearTakesTheDeclaredPaletteIndex)
{
	TArray<VMValue> defaults;
	for (int i = 0; i < 5; i++)
		defaults.Push(VMValue(0));
	// Only five arguments are passed, so the sixth parameter, the palette index, comes from the
	// defaults as 42.
	defaults.Push(VMValue(42));
	Call("Clear", {VMValue(0), VMValue(0), VMValue(4), VMValue(4), VMValue(0)}, defaults);
	EXPECT_EQ(At(3, 3), 42);
	// Inverted rectangles from scripts draw nothing.
	Call("Clear", {VMValue(10), VMValue(0), VMValue(5), VMValue(4), VMValue(0), VMValue(9)});
	EXPECT_EQ(At(7, 1), 0);
}

TEST_F(ScreenNativesTest, DrawTexture)
{
	const int id = Id.GetIndex();
	Call("DrawTexture", {VMValue(id), VMValue(0), VMValue(10.0), VMValue(20.0)});
	EXPECT_EQ(At(10, 20), 7);
	EXPECT_EQ(At(11, 21), 7);
	// The tag pairs stretch the 2 by 2 texture to 4 by 4, so pixel (33, 23) is painted.
	Call("DrawTexture", {VMValue(id), VMValue(1), VMValue(30.0), VMValue(20.0), VMValue(int(DTA_DestWidth)),
	                        VMValue(4), VMValue(int(DTA_DestHeight)), VMValue(4)});
	EXPECT_EQ(At(33, 23), 7);
	// Ids outside the registry draw nothing.
	Call("DrawTexture", {VMValue(-1), VMValue(0), VMValue(50.0), VMValue(20.0)});
	Call("DrawTexture", {VMValue(TexMan.NumTextures()), VMValue(0), VMValue(50.0), VMValue(20.0)});
	EXPECT_EQ(At(50, 20), 0);
	// A double where a tag is expected aborts the call with CVMAbortException.
	EXPECT_THROW(Call("DrawTexture", {VMValue(id), VMValue(0), VMValue(50.0), VMValue(20.0), VMValue(1.0)}),
	    CVMAbortException);

	// Negative HUD coordinates count from the right and bottom edges, so -10 lands at 310, 190.
	Call("DrawHUDTexture", {VMValue(id), VMValue(-10.0), VMValue(-10.0)});
	EXPECT_EQ(At(310, 190), 7);
}

} // namespace
