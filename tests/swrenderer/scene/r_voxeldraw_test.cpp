// Voxel drawing: the coverage lists, the off-screen buffers, and models
// drawn on a drawer canvas: outline against the projected cube, mirroring,
// translucency without double blending, the row limits, level of detail and
// malformed slab lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/drawer_canvas.h"
#include "support/kvx_builder.h"
#include "support/temp_dir.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/drawers/r_thread.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/r_voxel.h"
#include "swrenderer/scene/r_voxeldraw.h"
#include "video/v_video.h"

using namespace swrenderer;

namespace
{

// ------------------------------------------------------------ span lists

std::vector<std::pair<int, int>> CoverageList(const FCoverageBuffer &buffer, int list)
{
	std::vector<std::pair<int, int>> spans;
	for (const FCoverageBuffer::Span *s = buffer.Spans[size_t(list)]; s != nullptr; s = s->NextSpan)
		spans.emplace_back(s->Start, s->Stop);
	return spans;
}

TEST(CoverageBufferTest, InsertKeepsSortedMergedLists)
{
	using Spans = std::vector<std::pair<int, int>>;
	struct Case
	{
		const char *Name;
		Spans Inserts;
		Spans Expected;
	} cases[] = {
	    {"one span", {{5, 9}}, {{5, 9}}},
	    {"before the head", {{10, 12}, {2, 4}}, {{2, 4}, {10, 12}}},
	    {"after the last", {{2, 4}, {10, 12}}, {{2, 4}, {10, 12}}},
	    {"between two", {{2, 4}, {20, 22}, {10, 12}}, {{2, 4}, {10, 12}, {20, 22}}},
	    {"touching below joins", {{5, 9}, {9, 12}}, {{5, 12}}},
	    {"touching above joins", {{5, 9}, {2, 5}}, {{2, 9}}},
	    {"inside changes nothing", {{2, 20}, {5, 9}}, {{2, 20}}},
	    {"overlap extends the start", {{5, 9}, {3, 7}}, {{3, 9}}},
	    {"one span swallows three", {{2, 4}, {6, 8}, {10, 12}, {14, 16}, {3, 11}}, {{2, 12}, {14, 16}}},
	    {"bridging two touching", {{2, 4}, {8, 10}, {4, 8}}, {{2, 10}}},
	    {"covering everything", {{2, 4}, {6, 8}, {1, 30}}, {{1, 30}}},
	};
	for (const Case &c : cases)
	{
		FCoverageBuffer buffer(2);
		for (const auto &span : c.Inserts)
			buffer.InsertSpan(1, span.first, span.second);
		EXPECT_EQ(CoverageList(buffer, 1), c.Expected) << c.Name;
		EXPECT_TRUE(CoverageList(buffer, 0).empty()) << c.Name;
	}
}

TEST(CoverageBufferTest, AbsorbedSpansAndClearedArenaAreReused)
{
	FCoverageBuffer buffer(1);
	buffer.InsertSpan(0, 0, 2);
	buffer.InsertSpan(0, 4, 6);
	FCoverageBuffer::Span *absorbed = buffer.Spans[0]->NextSpan;
	buffer.InsertSpan(0, 1, 5);
	// The absorbed span is the next one handed out.
	EXPECT_EQ(buffer.AllocSpan(), absorbed);

	buffer.Clear();
	EXPECT_EQ(buffer.Spans[0], nullptr);
	FCoverageBuffer::Span *first = buffer.AllocSpan();
	buffer.Clear();
	EXPECT_EQ(buffer.AllocSpan(), first);

	// Far more spans than one arena block holds.
	buffer.Clear();
	for (int i = 0; i < 5000; i++)
		buffer.InsertSpan(0, i * 3, i * 3 + 1);
	EXPECT_EQ(CoverageList(buffer, 0).size(), 5000u);
}

class OffscreenBufferTest : public testing::Test
{
protected:
	void SetUp() override { R_DeinitSprites(); }
	void TearDown() override { R_DeinitSprites(); }
};

TEST_F(OffscreenBufferTest, BuffersFollowTheTargetSizeAndTheStyle)
{
	R_CheckOffscreenBuffer(320, 200, true);
	ASSERT_NE(OffscreenCoverageBuffer, nullptr);
	EXPECT_EQ(OffscreenCoverageBuffer->NumLists, 320);
	EXPECT_EQ(OffscreenColorBuffer, nullptr);

	// Same width: the lists are emptied, a colour buffer is added.
	FCoverageBuffer *coverage = OffscreenCoverageBuffer;
	coverage->InsertSpan(3, 1, 4);
	R_CheckOffscreenBuffer(320, 200, false);
	EXPECT_EQ(OffscreenCoverageBuffer, coverage);
	EXPECT_EQ(coverage->Spans[3], nullptr);
	ASSERT_NE(OffscreenColorBuffer, nullptr);
	EXPECT_EQ(OffscreenBufferWidth, 320);
	EXPECT_EQ(OffscreenBufferHeight, 200);

	// Another height keeps the lists and remakes the colours.
	R_CheckOffscreenBuffer(320, 240, false);
	EXPECT_EQ(OffscreenCoverageBuffer, coverage);
	EXPECT_EQ(OffscreenBufferHeight, 240);
	// The last group of a width that is not a multiple of four is whole.
	R_CheckOffscreenBuffer(318, 10, false);
	EXPECT_NE(OffscreenCoverageBuffer, nullptr);
	EXPECT_EQ(OffscreenCoverageBuffer->NumLists, 318);
	OffscreenColorBuffer[316 * 10 + 9 * 4 + 3] = 1;

	R_DeinitSprites();
	EXPECT_EQ(OffscreenCoverageBuffer, nullptr);
	EXPECT_EQ(OffscreenColorBuffer, nullptr);
	EXPECT_EQ(OffscreenBufferWidth, 0);
}

// ------------------------------------------------------- models in memory

// A model with the loader's layout, from levels as a file holds them;
// Overrides change offsets after the conversion (malformed lists).
std::unique_ptr<FVoxel> VoxelOf(const std::vector<KvxLevel> &levels)
{
	auto voxel = std::make_unique<FVoxel>();
	voxel->NumMips = int(levels.size());
	for (size_t i = 0; i < levels.size(); i++)
	{
		const KvxLevel &file = levels[i];
		FVoxelMipLevel &mip = voxel->Mips[i];
		mip.SizeX = file.SizeX;
		mip.SizeY = file.SizeY;
		mip.SizeZ = file.SizeZ;
		mip.Pivot = DVector3(file.PivotX / 256., file.PivotY / 256., file.PivotZ / 256.);
		if (file.Slabs.empty())
			continue;
		const size_t words = file.OffsetX.size() + (file.OffsetXY.size() * 2 + file.Slabs.size() + 3) / 4;
		mip.Block = std::make_unique<int32_t[]>(words);
		mip.OffsetX = mip.Block.get();
		mip.OffsetXY = reinterpret_cast<int16_t *>(mip.OffsetX + file.OffsetX.size());
		mip.SlabData = reinterpret_cast<uint8_t *>(mip.OffsetXY + file.OffsetXY.size());
		mip.SlabBytes = int32_t(file.Slabs.size());
		for (size_t x = 0; x < file.OffsetX.size(); x++)
			mip.OffsetX[x] = file.OffsetX[x] - file.OffsetX[0];
		std::copy(file.OffsetXY.begin(), file.OffsetXY.end(), mip.OffsetXY);
		std::copy(file.Slabs.begin(), file.Slabs.end(), mip.SlabData);
	}
	return voxel;
}

// A solid cube whose voxel colours name their height: 16 + z.
KvxLevel CubeLevel(int size)
{
	KvxGrid grid(size, size, size);
	for (int x = 0; x < size; x++)
		for (int y = 0; y < size; y++)
			for (int z = 0; z < size; z++)
				grid.At(x, y, z) = 16 + z;
	return KvxLevelFromGrid(grid);
}

constexpr uint8_t Background = 255;
constexpr int ViewW = 320, ViewH = 200;

// The drawer canvas as a 320 x 200 view at 4:3 with square pixels, a 90
// degree field of view, open clip arrays, the eye at (0, 0, 0) looking
// along +x.
class VoxelDrawTest : public testing::Test
{
protected:
	void SetUp() override
	{
		DrawerCanvas::UseFormulaPalette();
		Saved = {viewwidth, viewheight, centerx, centery, centerxwide, CenterX, CenterY, FocalLengthX, YaspectMul,
		         BaseYaspectMul, viewingrangerecip, r_multithreaded, RenderTarget};
		viewwidth = ViewW;
		viewheight = ViewH;
		centerx = ViewW / 2;
		centery = ViewH / 2;
		centerxwide = ViewW / 2;
		CenterX = centerx;
		CenterY = centery;
		FocalLengthX = CenterX;
		YaspectMul = 1.2;
		BaseYaspectMul = 1.2;
		viewingrangerecip = 65536;
		r_multithreaded = false;
		Target = new DSimpleCanvas(ViewW, ViewH); // an object: Destroy frees it
		RenderTarget = Target;
		std::fill(std::begin(Top), std::end(Top), int16_t(0));
		std::fill(std::begin(Bottom), std::end(Bottom), int16_t(ViewH));
		Canvas.Fill(Background);
		R_DeinitSprites();
	}
	void TearDown() override
	{
		R_DeinitSprites();
		viewwidth = Saved.vw;
		viewheight = Saved.vh;
		centerx = Saved.cx;
		centery = Saved.cy;
		centerxwide = Saved.cxw;
		CenterX = Saved.CX;
		CenterY = Saved.CY;
		FocalLengthX = Saved.focal;
		YaspectMul = Saved.yaspect;
		BaseYaspectMul = Saved.baseYaspect;
		viewingrangerecip = Saved.vrr;
		r_multithreaded = Saved.threaded;
		RenderTarget = Saved.target;
		Target->Destroy();
	}

	void Draw(FVoxel *voxel, float x, float y, float z, double scale, int flags = 0, double angle = 0,
	          int minz = 0, int maxz = INT32_MAX)
	{
		const float eye[3] = {0, 0, 0};
		const float pos[3] = {x, y, z};
		const int32_t fixedScale = int32_t(scale * 65536);
		R_DrawVoxel(eye, 0, pos, angle, fixedScale, fixedScale, voxel, identitymap, Top, Bottom, minz, maxz, flags);
	}

	// The voxel record of a model in front of the eye.
	vissprite_t Record(FVoxel *voxel, float x, float z, double scale)
	{
		vissprite_t spr = {};
		spr.voxel = voxel;
		spr.isVoxel = true;
		spr.worldPos[0] = x;
		spr.worldPos[1] = 0;
		spr.worldPos[2] = z;
		spr.viewPos[0] = spr.viewPos[1] = spr.viewPos[2] = 0;
		spr.viewAngle = 0;
		spr.angle = 30;
		spr.xScale = int32_t(scale * 65536);
		spr.yScale = float(scale);
		spr.colormap = identitymap;
		spr.renderStyle = LegacyRenderStyles[STYLE_Normal];
		spr.style.alpha = 1;
		return spr;
	}

	std::vector<uint8_t> Pixels()
	{
		std::vector<uint8_t> out;
		for (int y = 0; y < ViewH; y++)
			for (int x = 0; x < ViewW; x++)
				out.push_back(Canvas.At(x, y));
		return out;
	}

	struct Box
	{
		int x1 = ViewW, x2 = -1, y1 = ViewH, y2 = -1;
		int count = 0;
	};
	Box Covered()
	{
		Box box;
		for (int y = 0; y < ViewH; y++)
			for (int x = 0; x < ViewW; x++)
				if (Canvas.At(x, y) != Background)
				{
					box.x1 = std::min(box.x1, x);
					box.x2 = std::max(box.x2, x);
					box.y1 = std::min(box.y1, y);
					box.y2 = std::max(box.y2, y);
					box.count++;
				}
		return box;
	}

	DrawerCanvas Canvas{ViewW, ViewH, ViewW};
	DSimpleCanvas *Target = nullptr;
	int16_t Top[ViewW], Bottom[ViewW];
	struct
	{
		int vw, vh, cx, cy, cxw;
		double CX, CY, focal, yaspect, baseYaspect;
		int vrr;
		bool threaded;
		DCanvas *target;
	} Saved;
};

// The fixed-point scales of the slab walk make one voxel 16/15 of the
// model scale across and high on the screen.
constexpr double VoxelSpan = 16. / 15;

TEST_F(VoxelDrawTest, ACubeStraightAheadCoversItsNearFacesProjection)
{
	const std::unique_ptr<FVoxel> cube = VoxelOf({CubeLevel(4)});
	struct Case
	{
		double Distance, Scale, Side; // Side: y of the centre
	} cases[] = {{100, 4, 0}, {60, 2, 0}, {150, 6, 0}, {120, 4, 30}};
	for (const Case &c : cases)
	{
		Canvas.Fill(Background);
		Draw(cube.get(), float(c.Distance), float(c.Side), 0, c.Scale);
		const Box box = Covered();
		// The footprint's corners bound the columns; the near face bounds
		// the rows, the pivot (the cube's centre) being at eye height.
		const double half = 2 * c.Scale * VoxelSpan;
		const double nearDepth = c.Distance - half;
		double left = ViewW, right = 0;
		for (double depth : {c.Distance - half, c.Distance + half})
			for (double lateral : {-c.Side - half, -c.Side + half})
			{
				left = std::min(left, centerx + FocalLengthX * lateral / depth);
				right = std::max(right, centerx + FocalLengthX * lateral / depth);
			}
		const double top = centery - FocalLengthX * YaspectMul * half / nearDepth;
		const double bottom = centery + FocalLengthX * YaspectMul * half / nearDepth;
		SCOPED_TRACE(testing::Message() << "distance " << c.Distance << " scale " << c.Scale << " side " << c.Side);
		EXPECT_NEAR(box.x1, left, 1.5);
		EXPECT_NEAR(box.x2 + 1, right, 1.5);
		EXPECT_NEAR(box.y1, top, 1.5);
		EXPECT_NEAR(box.y2 + 1, bottom, 1.5);
		// Straight ahead only the near face shows: every pixel of the box.
		if (c.Side == 0)
		{
			EXPECT_EQ(box.count, (box.x2 - box.x1 + 1) * (box.y2 - box.y1 + 1));
		}
	}
	// The voxel colours read from the top down.
	Canvas.Fill(Background);
	Draw(cube.get(), 100, 0, 0, 4);
	EXPECT_EQ(Canvas.At(160, 100 - 15), 16);
	EXPECT_EQ(Canvas.At(160, 100 - 5), 17);
	EXPECT_EQ(Canvas.At(160, 100 + 5), 18);
	EXPECT_EQ(Canvas.At(160, 100 + 15), 19);
	Canvas.SavePng("cube");
}

TEST_F(VoxelDrawTest, AMirroredDrawIsTheDrawTurnedAboutTheCentreLine)
{
	const std::unique_ptr<FVoxel> cube = VoxelOf({CubeLevel(4)});
	Draw(cube.get(), 90, 25, 6, 3, 0, 20);
	const std::vector<uint8_t> plain = Pixels();
	Canvas.Fill(Background);
	Draw(cube.get(), 90, 25, 6, 3, DVF_MIRRORED, 20);
	const std::vector<uint8_t> mirrored = Pixels();
	ASSERT_GT(Covered().count, 100);
	for (int y = 0; y < ViewH; y++)
		for (int x = 0; x < ViewW; x++)
			ASSERT_EQ(mirrored[size_t(y * ViewW + x)], plain[size_t(y * ViewW + ViewW - 1 - x)]) << x << ", " << y;
}

TEST_F(VoxelDrawTest, RowLimitsCutSlabsAndSkipThoseCutAway)
{
	const std::unique_ptr<FVoxel> cube = VoxelOf({CubeLevel(4)});
	Draw(cube.get(), 100, 0, 0, 4);
	const Box whole = Covered();

	struct Case
	{
		int MinZ, MaxZ;
		bool Drawn;
		std::vector<uint8_t> Colours; // the colours that may show
	} cases[] = {
	    {0, 2, true, {16, 17}},
	    {2, INT32_MAX, true, {18, 19}},
	    {1, 3, true, {17, 18}},
	    {4, INT32_MAX, false, {}},
	    {0, 0, false, {}},
	    {3, 1, false, {}},
	};
	for (const Case &c : cases)
	{
		Canvas.Fill(Background);
		Draw(cube.get(), 100, 0, 0, 4, 0, 0, c.MinZ, c.MaxZ);
		const Box box = Covered();
		SCOPED_TRACE(testing::Message() << c.MinZ << " to " << c.MaxZ);
		EXPECT_EQ(box.count > 0, c.Drawn);
		for (uint8_t pixel : Pixels())
		{
			if (pixel != Background)
			{
				ASSERT_NE(std::find(c.Colours.begin(), c.Colours.end(), pixel), c.Colours.end()) << int(pixel);
			}
		}
		if (c.Drawn)
		{
			EXPECT_GE(box.y1, whole.y1);
			EXPECT_LE(box.y2, whole.y2);
			EXPECT_LT(box.count, whole.count);
		}
	}
}

TEST_F(VoxelDrawTest, TheLevelOfDetailFollowsTheDistance)
{
	// Level 0 is one voxel of colour 50, level 1 a wide slab of colour 60.
	KvxGrid one(1, 1, 1, 50);
	KvxGrid wide(64, 64, 2, 60);
	KvxLevel far = KvxLevelFromGrid(wide);
	const std::unique_ptr<FVoxel> model = VoxelOf({KvxLevelFromGrid(one), far});
	const std::unique_ptr<FVoxel> hollow = VoxelOf({KvxLevelFromGrid(one), KvxEmptyLevel(64, 64, 2)});

	// Near: level 0.
	Draw(model.get(), 20, 0, 0, 4);
	EXPECT_EQ(Canvas.At(160, 100), 50);
	// So far that every level would be chosen: the last one.
	Canvas.Fill(Background);
	Draw(model.get(), 3000, 0, 0, 1);
	const Box box = Covered();
	EXPECT_GT(box.count, 0);
	for (uint8_t pixel : Pixels())
	{
		if (pixel != Background)
		{
			ASSERT_EQ(pixel, 60);
		}
	}
	// A chosen level without slabs draws nothing.
	Canvas.Fill(Background);
	Draw(hollow.get(), 3000, 0, 0, 1);
	EXPECT_EQ(Covered().count, 0);
}

TEST_F(VoxelDrawTest, ModelsOffTheViewOrOfNoSizeDrawNothingAndEdgesClip)
{
	const std::unique_ptr<FVoxel> cube = VoxelOf({CubeLevel(4)});
	struct Case
	{
		const char *Name;
		float X, Y, Z;
		double Scale;
		bool Drawn;
	} cases[] = {
	    {"behind the eye", -100, 0, 0, 4, false},
	    {"beside the eye", 0, 50, 0, 4, false},
	    {"scale 0", 100, 0, 0, 0, false},
	    {"negative scale", 100, 0, 0, -4, false},
	    {"scale below one step", 100, 0, 0, 1. / 65536, false},
	    {"too far", 1e6f, 0, 0, 1, false},
	    {"far above", 100, 0, 1e5f, 4, false},
	    {"at the left edge", 100, 105, 0, 4, true},
	    {"at the right edge", 100, -105, 0, 4, true},
	    {"filling the view", 500, 0, 0, 60, true},
	    // Columns nearer than about a voxel and a third are not drawn.
	    {"eye inside it", 0, 0, 0, 200, false},
	};
	for (const Case &c : cases)
	{
		Canvas.Fill(Background);
		Draw(cube.get(), c.X, c.Y, c.Z, c.Scale);
		EXPECT_EQ(Covered().count > 0, c.Drawn) << c.Name;
	}
}

// Malformed models the loader lets through: lists that start inside a
// slab, run backwards, or end past their column. Under the sanitizers a
// read past the slab data fails the test.
TEST_F(VoxelDrawTest, SlabListsAreReadOnlyWithinTheirData)
{
	struct Case
	{
		const char *Name;
		void (*Break)(FVoxelMipLevel &);
	} cases[] = {
	    {"list starting inside a slab", [](FVoxelMipLevel &m) { m.OffsetXY[0] = 1; }},
	    {"list starting at the last colour", [](FVoxelMipLevel &m) { m.OffsetXY[0] = int16_t(m.OffsetXY[1] - 1); }},
	    {"list running backwards", [](FVoxelMipLevel &m) { std::swap(m.OffsetXY[0], m.OffsetXY[1]); }},
	    {"list ending past the column", [](FVoxelMipLevel &m) { m.OffsetXY[m.SizeY] = 30000; }},
	    {"column past the slabs", [](FVoxelMipLevel &m) { m.OffsetX[1] = m.SlabBytes + 500; }},
	    {"negative list start", [](FVoxelMipLevel &m) { m.OffsetXY[2] = -40; }},
	    {"slab longer than the data", [](FVoxelMipLevel &m) { m.SlabData[m.OffsetXY[3] + 1] = 250; }},
	};
	for (const Case &c : cases)
	{
		std::unique_ptr<FVoxel> cube = VoxelOf({CubeLevel(4)});
		// The slab data as its own allocation of exactly its size, so
		// the sanitizers see any read past it.
		FVoxelMipLevel &mip = cube->Mips[0];
		auto exact = std::make_unique<uint8_t[]>(size_t(mip.SlabBytes));
		std::copy(mip.SlabData, mip.SlabData + mip.SlabBytes, exact.get());
		mip.SlabData = exact.get();
		c.Break(mip);
		Canvas.Fill(Background);
		Draw(cube.get(), 40, 0, 0, 4, 0, 45);
		R_CheckOffscreenBuffer(ViewW, ViewH, true);
		Draw(cube.get(), 40, 0, 0, 4, DVF_OFFSCREEN | DVF_SPANSONLY, 45);
		SUCCEED() << c.Name;
	}
}

// The same through the file reader: a KVX whose list offsets point inside
// slabs is accepted by the reader (every offset lies within the slabs) and
// must still be drawn without reading past them.
TEST_F(VoxelDrawTest, AModelReadFromAFileWithListsInsideSlabsDrawsSafely)
{
	KvxLevel level = CubeLevel(4);
	level.OffsetXY[0] = 1;
	level.OffsetXY[1] = int16_t(level.OffsetXY[1] + 2);
	level.OffsetXY[5 + 2] = int16_t(level.OffsetXY[5 + 3] - 1);
	TempDir dir;
	WadBuilder wad;
	wad.Marker("VX_START");
	wad.Lump("TCUBA0", KvxFile({level}));
	wad.Marker("VX_END");
	TArray<FString> names;
	names.Push(FString(WriteArchive(dir, "cube.wad", wad.Build()).c_str()));
	Wads.InitMultipleFiles(names);
	std::unique_ptr<FVoxel> cube(R_LoadKVX(Wads.CheckNumForName("TCUBA0", NAMESPACE_VOXELS)));
	Wads.DeleteAll();
	ASSERT_NE(cube, nullptr);
	cube->RemovePalette();
	Draw(cube.get(), 40, 0, 0, 4, 0, 45);
	EXPECT_GT(Covered().count, 0);
	R_CheckOffscreenBuffer(ViewW, ViewH, true);
	Draw(cube.get(), 40, 0, 0, 4, DVF_OFFSCREEN | DVF_SPANSONLY, 45);
}

// The translucent path: coverage first, then each covered pixel blended
// exactly once with the colour the opaque draw would leave there.
TEST_F(VoxelDrawTest, ATranslucentVoxelBlendsEveryCoveredPixelOnce)
{
	const std::unique_ptr<FVoxel> cube = VoxelOf({CubeLevel(4)});
	vissprite_t spr = Record(cube.get(), 70, -3, 4);
	R_DrawVisVoxel(&spr, 0, INT32_MAX, Top, Bottom);
	const std::vector<uint8_t> opaque = Pixels();
	ASSERT_GT(Covered().count, 500);

	for (int threads : {0, 1, 4})
	{
		Canvas.Fill(Background);
		spr.renderStyle = LegacyRenderStyles[STYLE_Add];
		spr.style.alpha = 0.5f;
		r_multithreaded = threads != 0;
		if (threads != 0)
			DrawerCommandQueue::Begin();
		R_DrawVisVoxel(&spr, 0, INT32_MAX, Top, Bottom);
		if (threads != 0)
			DrawerCommandQueue::End();
		const std::vector<uint8_t> blended = Pixels();
		std::map<uint8_t, uint8_t> blendOf;
		for (size_t i = 0; i < blended.size(); i++)
		{
			if (opaque[i] == Background)
			{
				ASSERT_EQ(blended[i], Background) << i;
				continue;
			}
			ASSERT_NE(blended[i], opaque[i]) << i;
			// One blend per colour: a pixel blended twice would differ.
			const auto known = blendOf.emplace(opaque[i], blended[i]);
			ASSERT_EQ(known.first->second, blended[i]) << "pixel " << i << ", " << threads << " threads";
		}
	}
	Canvas.SavePng("translucent");
}

TEST_F(VoxelDrawTest, FuzzAndFillStylesDrawTheCoveredSpans)
{
	const std::unique_ptr<FVoxel> cube = VoxelOf({CubeLevel(4)});
	vissprite_t spr = Record(cube.get(), 70, 4, 4);
	R_DrawVisVoxel(&spr, 0, INT32_MAX, Top, Bottom);
	const std::vector<uint8_t> opaque = Pixels();

	Canvas.Fill(Background);
	spr.renderStyle = LegacyRenderStyles[STYLE_Stencil];
	spr.fillColor = 0x00406080;
	R_DrawVisVoxel(&spr, 0, INT32_MAX, Top, Bottom);
	const std::vector<uint8_t> filled = Pixels();
	for (size_t i = 0; i < filled.size(); i++)
		ASSERT_EQ(filled[i] != Background, opaque[i] != Background) << i;
	EXPECT_EQ(OffscreenColorBuffer, nullptr);
}

} // namespace
