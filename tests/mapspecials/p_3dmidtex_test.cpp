// Solid middle textures: their extent, how they narrow a line opening, and
// the lines of them that follow a control sector's plane.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameflow/g_level.h"
#include "maploader/p_terrain.h"
#include "mapspecials/p_3dmidtex.h"
#include "mapspecials/p_tags.h"
#include "objects/serializer.h"
#include "playsim/p_lineopening.h"
#include "playsim/p_map.h"
#include "playsim/playsim_testing.h"
#include "support/compressed_text.h"
#include "support/texture_builder.h"
#include "swrenderer/view/r_interpolate.h"

namespace
{

// Line flag used by these tests; when set, the middle texture rests on the floor instead of
// hanging from the ceiling, as the cases in the first test show.
constexpr uint32_t MidtexTestDontPegBottom = 0x10;
// Line flag that lets a monster stand on the texture while missiles and bouncers go through it, as
// the impassable test checks.
constexpr uint32_t MidtexTestImpassible = 0x10000000;

// Fixture over a grid level whose line between cells (0,0) and (1,0) carries a two-sided solid
// middle texture. The terrain globals are saved here and restored in TearDown because tests
// replace them.
class MidtexTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		Load();
		// Three wall textures, each 8 by 64. One is plain. One has world panning, so the side's
		// scale does not divide its offset. One has its own vertical scale of 2, which halves its
		// height just as a side scale of 2 would.
		Bridge = TexMan.AddTexture(new FTestTexture("BRIDGE", TEXUSE_Wall, 8, 64));
		auto *panned = new FTestTexture("PANNED", TEXUSE_Wall, 8, 64);
		panned->WorldPanning = true;
		Panned = TexMan.AddTexture(panned);
		auto *halved = new FTestTexture("HALVED", TEXUSE_Wall, 8, 64);
		halved->ScaleY = 2;
		Halved = TexMan.AddTexture(halved);
		line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		line->flags |= ML_3DMIDTEX;
		// Both sides get the plain texture at scale 1, so each test starts from a bridge 64 tall.
		for (side_t *side : line->sidedef)
		{
			side->SetTexture(side_t::mid, Bridge);
			side->SetTextureYScale(side_t::mid, 1);
		}
		// Copied before any test touches them; TearDown writes them back.
		SavedTerrains = TerrainTypes;
		SavedDefaultTerrain = DefaultTerrainType;
	}

	void TearDown() override
	{
		TerrainTypes = SavedTerrains;
		DefaultTerrainType = SavedDefaultTerrain;
		// Tag tests hash their own IDs, and resetting keeps those IDs from reaching the next test.
		tagManager.Reset();
		GridLevelTest::TearDown();
	}

	// The opening of the line for an actor at z beside it.
	FLineOpening Opening(AActor *actor, bool restrict = false)
	{
		// The point lies on the line's first vertex at the centre of the first row, so the opening
		// is taken at the line itself. A restricted call passes FLOORCEIL_3DLIMIT.
		FLineOpening open;
		P_LineOpening(open, actor, line, DVector2(line->v1->x, Grid->CenterY(0)), nullptr,
		    restrict ? FLOORCEIL_3DLIMIT : 0);
		return open;
	}

	// A solid actor standing at the point, z its bottom.
	AActor *Solid(double x, double y, double radius, double z)
	{
		// A step height of 24 is what lets a walker whose bottom is a little under the texture
		// top, such as 60 under 64, be raised onto it.
		AActor *actor = Place(x, y, radius, z);
		actor->flags |= MF_SOLID;
		actor->MaxStepHeight = 24;
		actor->MaxDropOffHeight = 24;
		actor->pos.Z = z;
		return actor;
	}

	// Placed 30 units right of the line's first vertex, more than its radius of 16, in the first
	// row; z is its bottom.
	AActor *Walker(double z) { return Solid(line->v1->x + 30, Grid->CenterY(0), 16, z); }

	FTextureID Bridge, Panned, Halved;
	line_t *line = nullptr;
	FTerrainTypeArray SavedTerrains;
	int SavedDefaultTerrain = 0;
};

} // namespace

TEST_F(MidtexTest, TheTextureSitsOnTheFloorOrHangsFromTheCeiling)
{
	struct Case
	{
		const char *what;
		bool unpegged;
		int texture; // 0 plain, 1 world panned, 2 drawn at half height
		double yscale, yoffset;
		double top, bottom;
	};
	// Traced with floor 0, ceiling 128 and a texture 64 tall. The height is 64 divided by the size
	// of the scale, and the offset is divided the same way unless world panning is on. So scale 2
	// with offset 16 gives 8 to 40, and world panning gives 16 to 48. Hung from the ceiling with
	// offset -16, it gives 128 - 8 = 120 down to 88.
	const Case cases[] = {
	    {"pegged to the ceiling", false, 0, 1, 0, 128, 64},
	    {"on the floor", true, 0, 1, 0, 64, 0},
	    {"raised on the floor", true, 0, 1, 10, 74, 10},
	    {"half as tall, offset halved", true, 0, 2, 16, 40, 8},
	    {"a negative scale counts as its size", true, 0, -2, 16, 40, 8},
	    {"world panning keeps the offset", true, 1, 2, 16, 48, 16},
	    {"a texture scaled on its own", true, 2, 1, 16, 40, 8},
	    {"from the ceiling, half as tall", false, 0, 2, -16, 120, 88},
	};
	const FTextureID textures[] = {Bridge, Panned, Halved};
	for (const Case &c : cases)
	{
		// Only the peg flag is replaced, so the ML_3DMIDTEX flag set in SetUp stays on.
		line->flags = (line->flags & ~MidtexTestDontPegBottom) | (c.unpegged ? MidtexTestDontPegBottom : 0);
		side_t *front = line->sidedef[0];
		front->SetTexture(side_t::mid, textures[c.texture]);
		front->SetTextureYScale(side_t::mid, c.yscale);
		front->SetTextureYOffset(side_t::mid, c.yoffset);
		double top = 0, bottom = 0;
		ASSERT_TRUE(P_GetMidTexturePosition(line, 0, &top, &bottom)) << c.what;
		EXPECT_DOUBLE_EQ(top, c.top) << c.what;
		EXPECT_DOUBLE_EQ(bottom, c.bottom) << c.what;
	}
}

TEST_F(MidtexTest, TheHigherFloorAndTheLowerCeilingCount)
{
	// The back cell gets floor 20 and ceiling 100 against the front's 0 and 128. A pegged texture
	// therefore hangs from 100, the lower ceiling, and an unpegged one sits on 20, the higher
	// floor.
	Grid->Cell(1, 0)->planes[sector_t::floor].TexZ = 20;
	Grid->Cell(1, 0)->planes[sector_t::ceiling].TexZ = 100;
	double top = 0, bottom = 0;
	ASSERT_TRUE(P_GetMidTexturePosition(line, 1, &top, &bottom));
	EXPECT_EQ(top, 100);
	line->flags |= MidtexTestDontPegBottom;
	ASSERT_TRUE(P_GetMidTexturePosition(line, 1, &top, &bottom));
	EXPECT_EQ(bottom, 20);
}

TEST_F(MidtexTest, NoPositionWithoutTwoSidesOrAUsableTexture)
{
	// The -1 values let each case check that a failed call leaves the outputs untouched.
	double top = -1, bottom = -1;
	// A line with only one side, against the grid's edge.
	line_t *wall = Grid->Between(Grid->Cell(0, 0), nullptr);
	ASSERT_NE(wall, nullptr);
	wall->sidedef[0]->SetTexture(side_t::mid, Bridge);
	EXPECT_FALSE(P_GetMidTexturePosition(wall, 0, &top, &bottom));

	struct Case
	{
		const char *what;
		int texture;
		double yscale;
	};
	// An empty ID, an index just past the last texture, one far beyond the table, and a good
	// texture whose scale is 0 all give no position.
	const Case cases[] = {
	    {"no texture", 0, 1},
	    {"no such texture", TexMan.NumTextures(), 1},
	    {"far past the table", 1 << 30, 1},
	    {"scaled to nothing", Bridge.GetIndex(), 0},
	};
	for (const Case &c : cases)
	{
		line->sidedef[0]->SetTexture(side_t::mid, FTextureID(c.texture));
		line->sidedef[0]->SetTextureYScale(side_t::mid, c.yscale);
		EXPECT_FALSE(P_GetMidTexturePosition(line, 0, &top, &bottom)) << c.what;
		EXPECT_EQ(top, -1) << c.what;
	}
}

TEST_F(MidtexTest, AnActorAboveStandsOnItAndOneBelowBumpsItsHead)
{
	line->flags |= MidtexTestDontPegBottom;
	// Unpegged at offset 8, the bridge spans 8 to 72.
	line->sidedef[0]->SetTextureYOffset(side_t::mid, 8); // 8 to 72
	// The terrain table is sized to hold every texture, and the bridge is given terrain 3, which
	// the opening reports as its floor terrain.
	TerrainTypes.Reset(unsigned(TexMan.NumTextures()));
	TerrainTypes.Set(Bridge.GetIndex(), 3);

	// A bottom at 70 is 2 under the top of 72, so the opening's floor is raised to 72 and the
	// actor counts as touching the texture.
	AActor *above = Walker(70);
	above->MaxStepHeight = 24;
	FLineOpening open = Opening(above);
	EXPECT_EQ(open.bottom, 72);
	EXPECT_EQ(open.top, 128);
	EXPECT_TRUE(open.abovemidtex);
	EXPECT_TRUE(open.touchmidtex);
	EXPECT_EQ(open.floorpic, Bridge);
	EXPECT_EQ(open.floorterrain, 3);
	// Both floor planes become flat at 72, so any point, near or far, reads 72.
	EXPECT_EQ(open.frontfloorplane.ZatPoint(0, 0), 72);
	EXPECT_EQ(open.backfloorplane.ZatPoint(500, -90), 72);
	EXPECT_EQ(open.backfloorplane.negiC, -1);

	// Higher than a step above it: on it, not touching it.
	above->pos.Z = 100;
	// At 100 the actor is 28 above the top, more than its step of 24.
	open = Opening(above);
	EXPECT_TRUE(open.abovemidtex);
	EXPECT_FALSE(open.touchmidtex);

	// An actor under the bridge sees it as a ceiling at 8 while the floor stays at 0.
	AActor *below = Walker(0);
	open = Opening(below);
	EXPECT_EQ(open.top, 8);
	EXPECT_EQ(open.ceilingpic, Bridge);
	EXPECT_EQ(open.bottom, 0);
	EXPECT_FALSE(open.abovemidtex);
	EXPECT_FALSE(open.touchmidtex);
}

TEST_F(MidtexTest, ATextureWithoutATerrainGivesTheDefaultOne)
{
	line->flags |= MidtexTestDontPegBottom;
	// The table is cut to two entries and the default set to 5, and the opening must then report 5
	// for the bridge.
	TerrainTypes.Reset(2);
	DefaultTerrainType = 5;
	// At 64 the actor stands exactly on top of the 0 to 64 bridge.
	const FLineOpening open = Opening(Walker(64));
	EXPECT_TRUE(open.abovemidtex);
	EXPECT_EQ(open.floorterrain, 5);
}

TEST_F(MidtexTest, RestrictedOnlyAnActorAlreadyOnTopStandsOnIt)
{
	line->flags |= MidtexTestDontPegBottom; // 0 to 64
	struct Case
	{
		double z;
		bool restrict, raised;
	};
	// Unrestricted, a bottom at 60 is close enough under 64 to be lifted onto the bridge. With
	// FLOORCEIL_3DLIMIT, only a bottom already at 64 is lifted. The actor touches the texture in
	// every case.
	const Case cases[] = {
	    {60, false, true},
	    {60, true, false},
	    {64, true, true},
	};
	for (const Case &c : cases)
	{
		const FLineOpening open = Opening(Walker(c.z), c.restrict);
		EXPECT_EQ(open.bottom, c.raised ? 64 : 0) << c.z << " " << c.restrict;
		EXPECT_EQ(open.abovemidtex, c.raised) << c.z << " " << c.restrict;
		EXPECT_TRUE(open.touchmidtex) << c.z << " " << c.restrict;
	}
}

TEST_F(MidtexTest, MissilesAndBouncersPassAnImpassibleTexture)
{
	line->flags |= MidtexTestDontPegBottom | MidtexTestImpassible;
	struct Case
	{
		const char *what;
		uint32_t flags;
		uint16_t bounce;
		bool stands;
	};
	// With the impassable flag, a monster stands on the bridge at 64, while a missile or an MBF
	// bouncer gets the sector floor of 0 as if the texture were not there.
	const Case cases[] = {
	    {"a monster", 0, 0, true},
	    {"a missile", MF_MISSILE, 0, false},
	    {"a bouncer", 0, BOUNCE_MBFBOUNCER, false},
	};
	for (const Case &c : cases)
	{
		// A new walker per case keeps one case's flags from carrying into the next.
		AActor *actor = Walker(64);
		actor->flags |= c.flags;
		actor->bounceflags = c.bounce;
		const FLineOpening open = Opening(actor);
		EXPECT_EQ(open.bottom, c.stands ? 64 : 0) << c.what;
		EXPECT_EQ(open.abovemidtex, c.stands) << c.what;
	}
}

TEST_F(MidtexTest, AMiddleTextureScaledToNothingLeavesTheOpening)
{
	line->flags |= MidtexTestDontPegBottom;
	// Scale 0 makes the texture unusable, so below, inside and above it the opening stays the
	// sectors' 0 to 128.
	line->sidedef[0]->SetTextureYScale(side_t::mid, 0);
	for (double z : {0., 40., 100.})
	{
		const FLineOpening open = Opening(Walker(z));
		EXPECT_EQ(open.bottom, 0) << z;
		EXPECT_EQ(open.top, 128) << z;
		EXPECT_FALSE(open.abovemidtex) << z;
	}
}

TEST_F(MidtexTest, AttachingAddsToEarlierAttachmentsInIndexOrder)
{
	// Line ID 7 goes on the bridge, on the second bridge, on a line without ML_3DMIDTEX and on a
	// one-sided wall. ID 9 goes on the upper bridge, and sector tag 4 goes on the cell behind it.
	sector_t *control = Grid->Cell(2, 1);
	line_t *second = Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0));
	line_t *upper = Grid->Between(Grid->Cell(0, 1), Grid->Cell(1, 1));
	line_t *plain = Grid->Between(Grid->Cell(0, 0), Grid->Cell(0, 1));
	line_t *wall = Grid->Between(Grid->Cell(1, 0), nullptr);
	for (line_t *l : {second, upper, wall})
		l->flags |= ML_3DMIDTEX;
	tagManager.Reset();
	// Tags are kept by line index, which is the line's offset into level.lines.
	auto index = [](const line_t *l) { return int(l - &level.lines[0]); };
	for (line_t *l : {line, second, plain, wall})
		tagManager.AddLineID(index(l), 7);
	tagManager.AddLineID(index(upper), 9);
	tagManager.AddSectorTag(Grid->Cell(1, 1)->sectornum, 4);
	tagManager.HashTags();

	// Line ID 0 with sector tag 0 attaches nothing.
	P_Attach3dMidtexLinesToSector(control, 0, 0, false);
	EXPECT_EQ(control->e->Midtex.Floor.AttachedLines.Size(), 0u);

	P_Attach3dMidtexLinesToSector(control, 9, 4, false);
	// Attaching tag 7 a second time adds nothing. Of the tagged lines, only the two-sided ones
	// with ML_3DMIDTEX are taken, so the floor ends with line, second and upper, each once.
	P_Attach3dMidtexLinesToSector(control, 7, 0, false);
	P_Attach3dMidtexLinesToSector(control, 7, 0, false);
	std::vector<line_t *> expectedLines = {line, second, upper};
	// The arrays are compared after sorting by address, which matches index order because lines
	// and sectors each sit in one array.
	std::sort(expectedLines.begin(), expectedLines.end());
	const auto &floor = control->e->Midtex.Floor;
	EXPECT_EQ(std::vector<line_t *>(floor.AttachedLines.begin(), floor.AttachedLines.end()), expectedLines);
	// The attached sectors are those on both sides of the three lines, each listed once: (0,0) and
	// (1,0), (1,0) and (2,0), (0,1) and (1,1).
	std::vector<sector_t *> expectedSectors = {Grid->Cell(0, 0), Grid->Cell(1, 0), Grid->Cell(2, 0),
	    Grid->Cell(0, 1), Grid->Cell(1, 1)};
	std::sort(expectedSectors.begin(), expectedSectors.end());
	EXPECT_EQ(std::vector<sector_t *>(floor.AttachedSectors.begin(), floor.AttachedSectors.end()), expectedSectors);
	// Attaching with false fills only the floor's lists.
	EXPECT_EQ(control->e->Midtex.Ceiling.AttachedLines.Size(), 0u);

	// A tag with ID 0 marks nothing.
	P_Attach3dMidtexLinesToSector(control, 0, 4, true);
	EXPECT_EQ(control->e->Midtex.Ceiling.AttachedLines.Size(), 0u);
}

TEST_F(MidtexTest, ScrollingMovesTheOffsetsAndChecksTheSectorsAround)
{
	sector_t *control = Grid->Cell(2, 1);
	// The scroll reports success even with nothing attached.
	EXPECT_TRUE(P_Scroll3dMidtex(control, 10, 8, true)) << "nothing attached";
	tagManager.Reset();
	tagManager.AddLineID(int(line - &level.lines[0]), 3);
	tagManager.HashTags();
	// From here on, the bridge follows the control sector's ceiling.
	P_Attach3dMidtexLinesToSector(control, 3, 0, true);
	line->flags |= MidtexTestDontPegBottom; // 0 to 64

	// A move of 8 adds 8 to the middle offset on both sides, lifting the 0 to 64 bridge to 8 to
	// 72.
	EXPECT_TRUE(P_Scroll3dMidtex(control, -1, 8, true));
	EXPECT_EQ(line->sidedef[0]->textures[side_t::mid].yOffset, 8);
	EXPECT_EQ(line->sidedef[1]->textures[side_t::mid].yOffset, 8);

	// An actor standing on the bridge rides up with it.
	AActor *rider = Solid(line->v1->x + 4, Grid->CenterY(0), 16, 72);
	// The rider's bottom sits on the new top of 72. The next move of 8 carries it to 80 with the
	// texture, whose offset reaches 16.
	rider->pos.Z = 72;
	EXPECT_TRUE(P_Scroll3dMidtex(control, -1, 8, true));
	EXPECT_EQ(rider->pos.Z, 80);
	EXPECT_EQ(line->sidedef[1]->textures[side_t::mid].yOffset, 16);
}

TEST_F(MidtexTest, InterpolationsFollowTheFrontThenTheBackSide)
{
	sector_t *control = Grid->Cell(2, 1);
	tagManager.Reset();
	tagManager.AddLineID(int(line - &level.lines[0]), 3);
	tagManager.HashTags();
	// The line is attached to the floor only, so asking for ceiling interpolations adds nothing.
	P_Attach3dMidtexLinesToSector(control, 3, 0, false);
	TArray<DInterpolation *> list;
	P_Start3dMidtexInterpolations(list, control, true);
	EXPECT_EQ(list.Size(), 0u);
	// One interpolation is appended for each side of each attached line, front side first.
	P_Start3dMidtexInterpolations(list, control, false);
	ASSERT_EQ(list.Size(), 2u);
	EXPECT_EQ(list[0], line->sidedef[0]->textures[side_t::mid].interpolation.Get());
	EXPECT_EQ(list[1], line->sidedef[1]->textures[side_t::mid].interpolation.Get());
	EXPECT_NE(list[0], list[1]);
	// A second start reuses them.
	P_Start3dMidtexInterpolations(list, control, false);
	EXPECT_EQ(list[2], list[0]);
}

TEST_F(MidtexTest, TheAttachmentsGoIntoTheSectorsSavegameObjectAndBack)
{
	sector_t *control = Grid->Cell(2, 1);
	sector_t *left = Grid->Cell(0, 0), *right = Grid->Cell(1, 0);
	extsector_t::midtex &midtex = control->e->Midtex;
	// The floor's lists hold one line and two sectors; the ceiling's lists stay empty.
	midtex.Floor.AttachedLines.Push(line);
	midtex.Floor.AttachedSectors.Push(left);
	midtex.Floor.AttachedSectors.Push(right);

	FSerializer writer;
	ASSERT_TRUE(writer.OpenWriter(false));
	ASSERT_TRUE(writer.BeginObject("sector"));
	P_Serialize3dMidtexAttachments(writer, *control);
	writer.EndObject();
	// The payload is freed here after being unpacked into the text string.
	FCompressedBuffer buffer = writer.GetCompressedOutput();
	const std::string text = Unpack(buffer);
	delete[] buffer.Payload;
	// Lines are written as their index into level.lines, and sectors as their sector numbers.
	const std::string lineref = std::to_string(line - &level.lines[0]);
	const std::string expected = "{\"midtexf_lines\":[" + lineref + "],\"midtexf_sectors\":[" +
	                             std::to_string(left->sectornum) + "," + std::to_string(right->sectornum) + "]}";
	// The ceiling's empty arrays are left out.
	EXPECT_NE(text.find("\"sector\":" + expected), std::string::npos) << text;

	// Reading fills the floor's arrays and empties the ceiling's, whose
	// keys are absent.
	midtex.Floor.AttachedLines.Clear();
	midtex.Floor.AttachedSectors.Clear();
	// Filling the ceiling's lists before reading shows that reading clears them when their keys
	// are missing.
	midtex.Ceiling.AttachedLines.Push(line);
	midtex.Ceiling.AttachedSectors.Push(left);
	FSerializer reader;
	ASSERT_TRUE(reader.OpenReader(text.data(), text.size())) << text;
	ASSERT_TRUE(reader.BeginObject("sector"));
	P_Serialize3dMidtexAttachments(reader, *control);
	reader.EndObject();
	reader.Close();
	ASSERT_EQ(midtex.Floor.AttachedLines.Size(), 1u);
	EXPECT_EQ(midtex.Floor.AttachedLines[0], line);
	ASSERT_EQ(midtex.Floor.AttachedSectors.Size(), 2u);
	EXPECT_EQ(midtex.Floor.AttachedSectors[0], left);
	EXPECT_EQ(midtex.Floor.AttachedSectors[1], right);
	EXPECT_EQ(midtex.Ceiling.AttachedLines.Size(), 0u);
	EXPECT_EQ(midtex.Ceiling.AttachedSectors.Size(), 0u);
}

// References the level cannot resolve are reported and dropped, so that
// moving the plane never meets an empty slot.
TEST_F(MidtexTest, ASavedAttachmentOutsideTheLevelIsDropped)
{
	sector_t *control = Grid->Cell(2, 1);
	const std::string lineref = std::to_string(line - &level.lines[0]);
	// The line references 2147483647 and -1 and the sector references -5 and 99999999999 all fall
	// outside the level. Only the bridge's index and sector 0 resolve.
	const std::string text = "{\"sector\":{\"midtexc_lines\":[2147483647," + lineref +
	                         ",-1],\"midtexc_sectors\":[-5,0,99999999999]}}";
	FSerializer reader;
	ASSERT_TRUE(reader.OpenReader(text.data(), text.size()));
	ASSERT_TRUE(reader.BeginObject("sector"));
	P_Serialize3dMidtexAttachments(reader, *control);
	reader.EndObject();
	// At least two errors are counted for the dropped references.
	EXPECT_GE(reader.ErrorCount, 2);
	extsector_t::midtex &midtex = control->e->Midtex;
	ASSERT_EQ(midtex.Ceiling.AttachedLines.Size(), 1u);
	EXPECT_EQ(midtex.Ceiling.AttachedLines[0], line);
	ASSERT_EQ(midtex.Ceiling.AttachedSectors.Size(), 1u);
	EXPECT_EQ(midtex.Ceiling.AttachedSectors[0], &level.sectors[0]);
	// Moving the ceiling carries the one line that is left.
	const double offset = line->sidedef[0]->textures[side_t::mid].yOffset;
	// The move of 4 must add exactly 4 to the offset read just before it.
	EXPECT_TRUE(P_Scroll3dMidtex(control, -1, 4, true));
	EXPECT_EQ(line->sidedef[0]->textures[side_t::mid].yOffset, offset + 4);
}
