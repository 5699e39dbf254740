// The "sidedef" block: offsets, scales, light and flags by namespace, and
// the texture names.

#include "uymf_testing.h"

namespace
{

// Fixture for sidedef keys. Each call reparses the room with extra keys in sidedef 0 and returns a
// copy of the first level side.
class SideBlockTest : public UYMFTest
{
protected:
	// The room's first side after these keys were added to sidedef 0.
	side_t SideWith(const std::string &ns, const std::vector<std::string> &lines)
	{
		// Frees the previous level so level.sides holds only this parse's sides.
		P_FreeLevelData();
		Output = ParseRoomWith(ns, "sidedef", lines);
		EXPECT_EQ(Error, "") << ns;
		// Falls back to a default-constructed side when the parse built no side.
		return level.sides.Size() > 0 ? level.sides[0] : side_t();
	}

	// Messages printed by the most recent SideWith parse.
	std::string Output;
};

// The common offsets add to each part's own offset. The middle part's x becomes 8 + 2.5 = 10.5 and
// the bottom part's y becomes -4 + 1 = -3. Top and bottom x, and top y, get only the common value.
TEST_F(SideBlockTest, CommonOffsetsAddToEachPartsOwn)
{
	side_t sd = SideWith("Quorvane", {"offsetx = 8;", "offsetx_mid = 2.5;", "offsety = -4;", "offsety_bottom = 1;"});
	EXPECT_EQ(sd.textures[side_t::mid].xOffset, 10.5);
	EXPECT_EQ(sd.textures[side_t::top].xOffset, 8.0);
	EXPECT_EQ(sd.textures[side_t::bottom].xOffset, 8.0);
	EXPECT_EQ(sd.textures[side_t::bottom].yOffset, -3.0);
	EXPECT_EQ(sd.textures[side_t::top].yOffset, -4.0);
	// The parts' own offsets are ext keys.
	sd = SideWith("Yelk", {"offsetx = 8;", "offsetx_mid = 2.5;"});
	EXPECT_EQ(sd.textures[side_t::mid].xOffset, 8.0);
}

// offsetx must be an integer. 1.5 is reported and not applied, so the middle part's x stays 0,
// while the top part's own key of 2 still applies.
TEST_F(SideBlockTest, ACommonOffsetMustBeAnInteger)
{
	side_t sd = SideWith("Quorvane", {"offsetx = 1.5;", "offsetx_top = 2;"});
	EXPECT_TRUE(Contains(Output, "Integer value expected for key 'offsetx'")) << Output;
	EXPECT_EQ(sd.textures[side_t::top].xOffset, 2.0);
	EXPECT_EQ(sd.textures[side_t::mid].xOffset, 0.0);
}

// Each part-scale key in Vavoom sets only its own axis. The values 2 and -1 are kept, while 0
// becomes 1. In Orsek the scale keys are ignored.
TEST_F(SideBlockTest, PartScalesAndZero)
{
	const struct Case
	{
		const char *key;
		int part;
		bool y;
	} cases[] = {
		{"scalex_top", side_t::top, false}, {"scaley_top", side_t::top, true},
		{"scalex_mid", side_t::mid, false}, {"scaley_mid", side_t::mid, true},
		{"scalex_bottom", side_t::bottom, false}, {"scaley_bottom", side_t::bottom, true},
	};
	for (const Case &c : cases)
	{
		for (double value : {2.0, -1.0, 0.0})
		{
			// std::to_string writes the value with six decimals, for example "2.000000", and the
			// key still parses it as a float.
			side_t sd = SideWith("Vavoom", {std::string(c.key) + " = " + std::to_string(value) + ";"});
			const side_t::part &part = sd.textures[c.part];
			EXPECT_EQ(c.y ? part.yScale : part.xScale, value == 0 ? 1.0 : value) << c.key << " " << value;
			// The other axis of the same part must stay at 1.
			EXPECT_EQ(c.y ? part.xScale : part.yScale, 1.0) << c.key;
		}
		side_t sd = SideWith("Orsek", {std::string(c.key) + " = 2.0;"});
		EXPECT_EQ(c.y ? sd.textures[c.part].yScale : sd.textures[c.part].xScale, 1.0) << c.key;
	}
}

TEST_F(SideBlockTest, LightAndFlagsAreExtKeys)
{
	const struct Case
	{
		const char *key;
		uint8_t flag;
	} flags[] = {
		{"lightabsolute", 0x1}, {"nodecals", 0x2}, {"nofakecontrast", 0x4}, {"smoothlighting", 0x8},
		{"clipmidtex", 0x10},   {"wrapmidtex", 0x20}, {"lightfog", 0x80},
	};
	// For each namespace, light and each side flag must apply only in ext namespaces. "light =
	// 65552" is read back as 16, the value of its low 16 bits.
	for (int bit = 0; bit < 7; bit++)
	{
		const char *ns = AllNamespaces[bit];
		const bool ext = (NS_EXT & (1u << bit)) != 0;
		side_t sd = SideWith(ns, {"light = 65552;"});
		EXPECT_EQ(sd.Light, ext ? 16 : 0) << ns;
		for (const auto &f : flags)
		{
			sd = SideWith(ns, {std::string(f.key) + " = true;"});
			// The whole Flags byte is compared, so each key must set exactly its one bit and no
			// other.
			EXPECT_EQ(sd.Flags, ext ? f.flag : 0) << f.key << " in " << ns;
			EXPECT_EQ(Output, "") << f.key << " in " << ns;
		}
	}
	// A second smoothlighting key with the integer 1 is reported as not a boolean. Flags ends at
	// 0, so the bad value also undoes the earlier true.
	side_t sd = SideWith("Vavoom", {"smoothlighting = true;", "smoothlighting = 1;"});
	EXPECT_EQ(sd.Flags, 0);
	EXPECT_TRUE(Contains(Output, "Boolean value expected for key 'smoothlighting'")) << Output;
}

// A hand-written Yelk map with three sidedefs. Sidedef 0 names no textures, and each of its three
// parts reads back as the "-" texture.
TEST_F(SideBlockTest, TextureNamesDefaultToNone)
{
	const std::string text = "namespace = \"Yelk\";\n"
	                         "vertex { x = 0; y = 0; } vertex { x = 64; y = 0; } sector { }\n"
	                         "sidedef { sector = 0; }\n"
	                         "sidedef { sector = 0; texturetop = \"UPPER\"; texturebottom = \"LOWER\"; "
	                         "texturemiddle = \"WALL\"; }\n"
	                         "sidedef { sector = 0; texturemiddle = \"NOSUCH\"; }\n"
	                         "linedef { v1 = 0; v2 = 1; sidefront = 0; sideback = 1; }\n"
	                         "linedef { v1 = 1; v2 = 0; sidefront = 2; }\n";
	// The text is parsed as written; no room is generated.
	std::string output = ParseText(text);
	ASSERT_EQ(Error, "");
	const FTextureID none = Texture("-");
	// Parts 0 to 2 cover top, middle and bottom.
	for (int part = 0; part < 3; part++)
		EXPECT_EQ(level.sides[0].GetTexture(part), none) << part;
	EXPECT_EQ(level.sides[1].GetTexture(side_t::top), Texture("UPPER"));
	EXPECT_EQ(level.sides[1].GetTexture(side_t::bottom), Texture("LOWER"));
	EXPECT_EQ(level.sides[1].GetTexture(side_t::mid), Texture("WALL"));
	// An unknown name is reported by the side-texture step.
	EXPECT_EQ(output, "Unknown middle texture 'NOSUCH' on first side of linedef 1\n");
	EXPECT_EQ(level.sides[2].GetTexture(side_t::mid), TexMan.DefaultTexture);
	// The unknown name is recorded once in the Missing table.
	EXPECT_EQ(Missing.CheckKey("NOSUCH")->Count, 1);
}

TEST_F(SideBlockTest, TheIndexIsTheSidedefsNumber)
{
	// Line 1 names sidedef 3 as its back: the level side made from it keeps
	// that number.
	ParseRoomWith("Yelk", "linedef", {"sideback = 3;"}, 1);
	ASSERT_EQ(Error, "");
	EXPECT_EQ(level.lines[1].sidedef[1]->Index, 3);
	EXPECT_EQ(level.lines[3].sidedef[0]->Index, 3);
}

} // namespace
