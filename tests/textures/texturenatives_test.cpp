/*
 * Tests the script-facing _TexMan natives by calling their function records directly with VM
 * argument arrays and return slots. SetUp re-initialises the registry and adds a 128x128 flat
 * scaled by 2 and a 16x8 patch. TearDown re-initialises again to drop them. Call points return k
 * at out[2k], and Int reads an int stored in a double slot's bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scripting/vm/vm.h"
#include "support/native_lookup.h"
#include "support/texture_builder.h"
#include "textures/textures.h"

namespace
{

const AFuncDesc *FindNative(const char *func)
{
	return FindNativeRecord("_TexMan", func);
}

class TexManNativesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		TexMan.Init();
		auto *flat = new FTestTexture("BIGFLAT", TEXUSE_Flat, 128, 128);
		flat->ScaleX = flat->ScaleY = 2;
		Flat = TexMan.AddTexture(flat).GetIndex();
		Patch = TexMan.AddTexture(new FTestTexture("PATCH", TEXUSE_MiscPatch, 16, 8)).GetIndex();
	}
	void TearDown() override { TexMan.Init(); }

	// Runs a native with room for two results of 16 bytes.
	int Call(const char *func, std::vector<VMValue> args, int numrets, double out[4], TArray<VMValue> defaults = {})
	{
		const AFuncDesc *desc = FindNative(func);
		EXPECT_NE(desc, nullptr) << func;
		VMReturn rets[2];
		for (int i = 0; i < 2; i++)
			rets[i].Target = &out[2 * i];
		// Each result has two doubles, so a vector result such as GetScaledSize fills out[0] and
		// out[1].
		return desc->Function(args.data(), defaults, int(args.size()), rets, numrets);
	}
	int Id(std::vector<VMValue> args, TArray<VMValue> defaults = {})
	{
		double out[4] = {};
		Call("CheckForTexture", std::move(args), 1, out, defaults);
		int id;
		// Integer results sit in the slot's first bytes, so they are copied out rather than
		// converted from a double.
		memcpy(&id, &out[0], sizeof(id));
		return id;
	}
	static int Int(const double &slot)
	{
		int value;
		memcpy(&value, &slot, sizeof(value));
		return value;
	}

	int Flat = 0, Patch = 0;
};

TEST_F(TexManNativesTest, CheckForTexture)
{
	EXPECT_EQ(Id({VMValue("PATCH"), VMValue(TEXUSE_MiscPatch), VMValue(1)}), Patch);
	EXPECT_EQ(Id({VMValue(""), VMValue(TEXUSE_MiscPatch), VMValue(1)}), -1);
	EXPECT_EQ(Id({VMValue(), VMValue(TEXUSE_MiscPatch), VMValue(1)}), -1);
	EXPECT_EQ(Id({VMValue("-"), VMValue(TEXUSE_MiscPatch), VMValue(1)}), 0);
	// The flags come from the declaration: without "try any" a flat is not
	// found as a patch.
	TArray<VMValue> defaults;
	defaults.Push(VMValue());
	defaults.Push(VMValue(0));
	defaults.Push(VMValue(0));
	EXPECT_EQ(Id({VMValue("BIGFLAT"), VMValue(TEXUSE_MiscPatch)}, defaults), -1);
	// The third default supplies the flags, and 1 lets the flat answer a patch lookup.
	defaults[2] = VMValue(1);
	EXPECT_EQ(Id({VMValue("BIGFLAT"), VMValue(TEXUSE_MiscPatch)}, defaults), Flat);
}

TEST_F(TexManNativesTest, Sizes)
{
	double out[4] = {};
	EXPECT_EQ(Call("GetSize", {VMValue(Patch)}, 2, out), 2);
	EXPECT_EQ(Int(out[0]), 16);
	EXPECT_EQ(Int(out[2]), 8);
	EXPECT_EQ(Call("GetSize", {VMValue(-1)}, 2, out), 2);
	// An invalid id gives -1 for both width and height.
	EXPECT_EQ(Int(out[0]), -1);
	EXPECT_EQ(Int(out[2]), -1);
	out[2] = 0;
	EXPECT_EQ(Call("GetSize", {VMValue(Patch)}, 1, out), 1);
	EXPECT_EQ(Int(out[0]), 16);
	// With numrets 1 only the width is written, and out[2] keeps its 0.
	EXPECT_EQ(Int(out[2]), 0);

	EXPECT_EQ(Call("GetScaledSize", {VMValue(Flat)}, 1, out), 1);
	// 128 / scale 2 gives 64 on each axis.
	EXPECT_EQ(out[0], 64);
	EXPECT_EQ(out[1], 64);
	EXPECT_EQ(Call("GetScaledSize", {VMValue(TexMan.NumTextures())}, 1, out), 1);
	EXPECT_EQ(out[0], -1);
	// With no results asked for, nothing is written and 0 comes back.
	EXPECT_EQ(Call("GetScaledSize", {VMValue(Flat)}, 0, out), 0);
}

} // namespace
