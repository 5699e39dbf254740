// The four-column buffer front ends: the span lists, the buffer-filling front
// ends, the merge of four columns' posts into one- and four-column calls, and
// sprites drawn through the buffer against the same sprites drawn one column
// at a time, for one to eight drawing threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <typeinfo>
#include <vector>

#include "swrenderer/drawers/drawer_reference.h"
#include "swrenderer/drawers/r_draw_pal.h"

using namespace swrenderer;
using namespace swrenderer::drawerargs;

namespace
{

// One call of a post drawer: the buffer column (-1 for the four-column
// drawer), the screen column and the rows.
struct RtCall
{
	int Hx, Sx, Yl, Yh;
	bool operator==(const RtCall &o) const { return Hx == o.Hx && Sx == o.Sx && Yl == o.Yl && Yh == o.Yh; }
};

std::vector<RtCall> RtCalls;

void RtRecordPost1(int hx, int sx, int yl, int yh)
{
	RtCalls.push_back({hx, sx, yl, yh});
}

void RtRecordPost4(int sx, int yl, int yh)
{
	RtCalls.push_back({-1, sx, yl, yh});
}

std::ostream &operator<<(std::ostream &out, const RtCall &c)
{
	return out << "(" << c.Hx << ", " << c.Sx << ", " << c.Yl << ", " << c.Yh << ")";
}

// Puts the selected drawers, the queue settings and the span lists' positions
// back at the end; light table 6 of NormalLight is unused here.
class RtFrontFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		SavedPre = hcolfunc_pre;
		SavedPost1 = hcolfunc_post1;
		SavedPost4 = hcolfunc_post4;
		SavedColumn = colfunc;
		SavedSetting = *r_multithreaded;
		SavedCount = DrawerCommandQueue::ThreadCount;
		// Bands of one row at least: the small test frames are split too.
		SavedBandRows = DrawerCommandQueue::MinBandRows;
		DrawerCommandQueue::MinBandRows = 1;
		RtCalls.clear();
	}

	void TearDown() override
	{
		while (DrawerCommandQueue::Instance()->PassDepth() > 0)
			DrawerCommandQueue::End();
		DrawerCommandQueue::Instance()->StopThreads();
		DrawerCommandQueue::ThreadCount = SavedCount;
		DrawerCommandQueue::MinBandRows = SavedBandRows;
		r_multithreaded = SavedSetting;
		hcolfunc_pre = SavedPre;
		hcolfunc_post1 = SavedPost1;
		hcolfunc_post4 = SavedPost4;
		colfunc = SavedColumn;
		RtCalls.clear();
		// No group left open for a later case.
		for (int col = 0; col < 4; col++)
			horizspan[col] = dc_ctspan[col] = dc_tspans[col];
	}

	void UseThreads(int count)
	{
		DrawerCommandQueue::Instance()->StopThreads();
		DrawerCommandQueue::ThreadCount = count;
		r_multithreaded = true;
	}

	// Starts a group with the recording drawers and the given posts; no
	// command runs (the lists only).
	void RecordGroup(const std::vector<std::vector<std::pair<int, int>>> &posts)
	{
		hcolfunc_post1 = RtRecordPost1;
		hcolfunc_post4 = RtRecordPost4;
		for (int col = 0; col < 4; col++)
			horizspan[col] = dc_ctspan[col] = dc_tspans[col];
		for (int col = 0; col < 4; col++)
			for (const auto &post : posts[col])
				rt_span_coverage(col, post.first, post.second);
	}

	DrawerRef::StateGuard Guard;
	void (*SavedPre)() = nullptr;
	void (*SavedPost1)(int, int, int, int) = nullptr;
	void (*SavedPost4)(int, int, int) = nullptr;
	void (*SavedColumn)() = nullptr;
	bool SavedSetting = true;
	int SavedCount = 0;
	int SavedBandRows = 0;
};

// A post of one sprite column: rows yl to yh, the texture position at yl.
struct RtPost
{
	int Yl, Yh;
	uint32_t Frac;
};

// A sprite of 32 columns: posts of different lengths with holes, a column
// without posts, and a column whose posts are single rows.
std::vector<std::vector<RtPost>> RtSprite(int height)
{
	std::vector<std::vector<RtPost>> sprite(32);
	for (int x = 0; x < 32; x++)
	{
		if (x == 13)
			continue;
		if (x == 22)
		{
			for (int y = 3; y < height - 3; y += 3)
				sprite[x].push_back({y, y, uint32_t(y) << 16});
			continue;
		}
		const int top = (x * 5) % 11;
		const int split = 12 + (x * 7) % 9;
		sprite[x].push_back({top, split, uint32_t(x) << 14});
		if (x % 3 != 0)
			sprite[x].push_back({split + 2 + x % 4, std::min(height - 1, 30 + (x * 3) % 17), 0x50000});
		if (x % 4 == 1)
			sprite[x].push_back({std::min(height - 2, 50 + x % 3), height - 2, 0x20000});
	}
	return sprite;
}

void RtSetPost(int x, const RtPost &post, const uint8_t *source)
{
	dc_x = x;
	dc_yl = post.Yl;
	dc_yh = post.Yh;
	dc_count = post.Yh - post.Yl + 1;
	dc_iscale = 0xC000;
	dc_texturefrac = int(post.Frac);
	dc_source = source;
	dc_dest = dc_destorg + ylookup[post.Yl] + x;
}

// Through the buffer, four columns a group starting at sx.
void RtDrawBuffered(const std::vector<std::vector<RtPost>> &sprite, int sx, const uint8_t *source,
                    uint8_t *buffer = nullptr)
{
	for (int group = 0; group < int(sprite.size()); group += 4)
	{
		rt_initcols(buffer);
		for (int col = 0; col < 4; col++)
			for (const RtPost &post : sprite[group + col])
			{
				RtSetPost(sx + group + col, post, source);
				hcolfunc_pre();
			}
		rt_draw4cols(sx + group);
	}
}

void RtDrawColumns(const std::vector<std::vector<RtPost>> &sprite, int sx, const uint8_t *source)
{
	for (int x = 0; x < int(sprite.size()); x++)
		for (const RtPost &post : sprite[x])
		{
			RtSetPost(sx + x, post, source);
			colfunc();
		}
}

} // namespace

// The Part's four cases and the out-of-order stop as one table of recorded
// calls.
TEST_F(RtFrontFixture, MergeCases)
{
	using Posts = std::vector<std::vector<std::pair<int, int>>>;
	const int sx = 40;
	struct Case
	{
		const char *Name;
		Posts Lists;
		std::vector<RtCall> Want;
	};
	const Case cases[] = {
	    {"four equal posts", {{{10, 20}}, {{10, 20}}, {{10, 20}}, {{10, 20}}}, {{-1, sx, 10, 20}}},
	    {"column 0 starts higher",
	     {{{5, 20}}, {{10, 20}}, {{10, 20}}, {{10, 20}}},
	     {{0, sx, 5, 9}, {-1, sx, 10, 20}}},
	    {"column 2 empty",
	     {{{5, 20}}, {{10, 20}}, {}, {{10, 22}}},
	     {{0, sx, 5, 20}, {1, sx + 1, 10, 20}, {3, sx + 3, 10, 22}}},
	    {"two posts in column 0",
	     {{{0, 3}, {8, 9}}, {{0, 9}}, {{0, 9}}, {{0, 9}}},
	     {{-1, sx, 0, 3}, {1, sx + 1, 4, 7}, {2, sx + 2, 4, 7}, {3, sx + 3, 4, 7}, {-1, sx, 8, 9}}},
	    {"no posts at all", {{}, {}, {}, {}}, {}},
	    // No column can move on before the out-of-order span: the merge stops
	    // at once instead of looping.
	    {"spans out of order", {{{10, 20}, {0, 5}}, {{30, 40}}, {{30, 40}}, {{30, 40}}}, {}},
	};
	for (const Case &c : cases)
	{
		RtCalls.clear();
		RecordGroup(c.Lists);
		rt_draw4cols(sx);
		EXPECT_EQ(RtCalls, c.Want) << c.Name;
	}
}

// Random ascending posts: every recorded row of every column is handed over
// once, in ascending order per column, and the four-column drawer gets
// exactly the rows all four columns have.
TEST_F(RtFrontFixture, MergeHandsEveryRowOverOnce)
{
	std::mt19937 random(20261214);
	for (int round = 0; round < 400; round++)
	{
		std::vector<std::vector<std::pair<int, int>>> lists(4);
		std::set<int> rows[4];
		for (int col = 0; col < 4; col++)
		{
			int y = int(random() % 6);
			const int posts = int(random() % 6);
			for (int p = 0; p < posts; p++)
			{
				const int length = 1 + int(random() % 12);
				lists[col].push_back({y, y + length - 1});
				for (int r = y; r < y + length; r++)
					rows[col].insert(r);
				y += length + int(random() % 5);
			}
		}
		RtCalls.clear();
		RecordGroup(lists);
		rt_draw4cols(100);

		std::vector<int> handed[4];
		std::set<int> four;
		for (const RtCall &call : RtCalls)
		{
			ASSERT_LE(call.Yl, call.Yh) << "round " << round;
			for (int r = call.Yl; r <= call.Yh; r++)
			{
				if (call.Hx < 0)
				{
					ASSERT_EQ(call.Sx, 100);
					four.insert(r);
					for (int col = 0; col < 4; col++)
						handed[col].push_back(r);
				}
				else
				{
					ASSERT_EQ(call.Sx, 100 + call.Hx);
					handed[call.Hx].push_back(r);
				}
			}
		}
		std::set<int> common;
		for (int r : rows[0])
			if (rows[1].count(r) && rows[2].count(r) && rows[3].count(r))
				common.insert(r);
		EXPECT_EQ(four, common) << "round " << round;
		for (int col = 0; col < 4; col++)
		{
			EXPECT_TRUE(std::is_sorted(handed[col].begin(), handed[col].end())) << "round " << round;
			EXPECT_EQ(std::set<int>(handed[col].begin(), handed[col].end()), rows[col]) << "round " << round;
			EXPECT_EQ(handed[col].size(), rows[col].size()) << "round " << round;
		}
	}
}

// The lists: the group start empties them and submits its command; the
// buffer-filling front ends record and submit only posts with rows;
// coverage records without submitting; the flip reverses the column's
// records.
TEST_F(RtFrontFixture, SpanListsAndSubmissions)
{
	DrawerCanvas canvas(16, 64, 16);
	DrawerRef::Textures tex;
	UseThreads(2);
	DrawerCommandQueue *queue = DrawerCommandQueue::Instance();
	DrawerCommandQueue::Begin();

	rt_span_coverage(1, 3, 4);
	rt_initcols();
	for (int col = 0; col < 4; col++)
	{
		EXPECT_EQ(dc_ctspan[col], dc_tspans[col]);
		EXPECT_EQ(horizspan[col], dc_tspans[col]);
	}
	ASSERT_EQ(queue->NumQueued(), 1u);
	EXPECT_EQ(typeid(*queue->Queued(0)), typeid(RtInitColsPalCommand));

	RtSetPost(6, {5, 9, 0}, tex.Column.data());
	dc_count = 0;
	R_DrawColumnHoriz();
	R_FillColumnHoriz();
	EXPECT_EQ(queue->NumQueued(), 1u);
	EXPECT_EQ(dc_ctspan[2], dc_tspans[2]);

	RtSetPost(6, {5, 9, 0}, tex.Column.data());
	R_DrawColumnHoriz();
	RtSetPost(6, {12, 14, 0}, tex.Column.data());
	R_FillColumnHoriz();
	RtSetPost(6, {20, 30, 0}, tex.Column.data());
	R_DrawColumnHoriz();
	ASSERT_EQ(queue->NumQueued(), 4u);
	EXPECT_EQ(typeid(*queue->Queued(1)), typeid(DrawColumnHorizPalCommand));
	EXPECT_EQ(typeid(*queue->Queued(2)), typeid(FillColumnHorizPalCommand));
	EXPECT_EQ(typeid(*queue->Queued(3)), typeid(DrawColumnHorizPalCommand));
	ASSERT_EQ(dc_ctspan[2] - dc_tspans[2], 6);
	EXPECT_EQ(std::vector<uint32_t>(dc_tspans[2], dc_tspans[2] + 6), (std::vector<uint32_t>{5, 9, 12, 14, 20, 30}));

	rt_span_coverage(7, 40, 41);
	EXPECT_EQ(queue->NumQueued(), 4u);
	EXPECT_EQ(std::vector<uint32_t>(dc_tspans[3], dc_ctspan[3]), (std::vector<uint32_t>{40, 41}));

	// Flip from the read position: with the first record consumed, only
	// the last two trade places.
	dc_x = 2;
	horizspan[2] += 2;
	rt_flip_posts();
	EXPECT_EQ(std::vector<uint32_t>(dc_tspans[2], dc_tspans[2] + 6), (std::vector<uint32_t>{5, 9, 20, 30, 12, 14}));
	horizspan[2] -= 2;
	rt_flip_posts();
	EXPECT_EQ(std::vector<uint32_t>(dc_tspans[2], dc_tspans[2] + 6), (std::vector<uint32_t>{12, 14, 20, 30, 5, 9}));
	// An empty list stays empty.
	dc_x = 0;
	rt_flip_posts();
	EXPECT_EQ(dc_ctspan[0], dc_tspans[0]);
	DrawerCommandQueue::End();
}

// The one- and four-column front ends submit their commands; the
// translated ones the translation first, then the drawing command.
TEST_F(RtFrontFixture, PostFrontEndsSubmitTheirCommands)
{
	DrawerCanvas canvas(16, 16, 16);
	DrawerRef::Colormaps maps;
	dc_colormap = maps.PlusOne.data();
	dc_translation = maps.Reverse.data();
	dc_srcblend = Col2RGB8_LessPrecision[20];
	dc_destblend = Col2RGB8_LessPrecision[40];
	struct Case
	{
		const char *Name;
		void (*One)(int, int, int, int);
		void (*Four)(int, int, int);
		std::vector<const std::type_info *> OneCommands, FourCommands;
	};
	const Case cases[] = {
	    {"copy", rt_copy1col, rt_copy4cols, {&typeid(DrawColumnRt1CopyPalCommand)}, {&typeid(DrawColumnRt4CopyPalCommand)}},
	    {"map", rt_map1col, rt_map4cols, {&typeid(DrawColumnRt1PalCommand)}, {&typeid(DrawColumnRt4PalCommand)}},
	    {"shaded", rt_shaded1col, rt_shaded4cols, {&typeid(DrawColumnRt1ShadedPalCommand)},
	     {&typeid(DrawColumnRt4ShadedPalCommand)}},
	    {"add", rt_add1col, rt_add4cols, {&typeid(DrawColumnRt1AddPalCommand)}, {&typeid(DrawColumnRt4AddPalCommand)}},
	    {"addclamp", rt_addclamp1col, rt_addclamp4cols, {&typeid(DrawColumnRt1AddClampPalCommand)},
	     {&typeid(DrawColumnRt4AddClampPalCommand)}},
	    {"subclamp", rt_subclamp1col, rt_subclamp4cols, {&typeid(DrawColumnRt1SubClampPalCommand)},
	     {&typeid(DrawColumnRt4SubClampPalCommand)}},
	    {"revsubclamp", rt_revsubclamp1col, rt_revsubclamp4cols, {&typeid(DrawColumnRt1RevSubClampPalCommand)},
	     {&typeid(DrawColumnRt4RevSubClampPalCommand)}},
	    {"tlate", rt_tlate1col, rt_tlate4cols,
	     {&typeid(DrawColumnRt1TranslatedPalCommand), &typeid(DrawColumnRt1PalCommand)},
	     {&typeid(DrawColumnRt4TranslatedPalCommand), &typeid(DrawColumnRt4PalCommand)}},
	    {"tlateadd", rt_tlateadd1col, rt_tlateadd4cols,
	     {&typeid(DrawColumnRt1TranslatedPalCommand), &typeid(DrawColumnRt1AddPalCommand)},
	     {&typeid(DrawColumnRt4TranslatedPalCommand), &typeid(DrawColumnRt4AddPalCommand)}},
	    {"tlateaddclamp", rt_tlateaddclamp1col, rt_tlateaddclamp4cols,
	     {&typeid(DrawColumnRt1TranslatedPalCommand), &typeid(DrawColumnRt1AddClampPalCommand)},
	     {&typeid(DrawColumnRt4TranslatedPalCommand), &typeid(DrawColumnRt4AddClampPalCommand)}},
	    {"tlatesubclamp", rt_tlatesubclamp1col, rt_tlatesubclamp4cols,
	     {&typeid(DrawColumnRt1TranslatedPalCommand), &typeid(DrawColumnRt1SubClampPalCommand)},
	     {&typeid(DrawColumnRt4TranslatedPalCommand), &typeid(DrawColumnRt4SubClampPalCommand)}},
	    {"tlaterevsubclamp", rt_tlaterevsubclamp1col, rt_tlaterevsubclamp4cols,
	     {&typeid(DrawColumnRt1TranslatedPalCommand), &typeid(DrawColumnRt1RevSubClampPalCommand)},
	     {&typeid(DrawColumnRt4TranslatedPalCommand), &typeid(DrawColumnRt4RevSubClampPalCommand)}},
	};
	UseThreads(2);
	DrawerCommandQueue *queue = DrawerCommandQueue::Instance();
	for (const Case &c : cases)
	{
		for (bool four : {false, true})
		{
			DrawerCommandQueue::Begin();
			if (four)
				c.Four(4, 2, 5);
			else
				c.One(1, 5, 2, 5);
			const auto &want = four ? c.FourCommands : c.OneCommands;
			ASSERT_EQ(queue->NumQueued(), want.size()) << c.Name;
			for (unsigned int i = 0; i < want.size(); i++)
				EXPECT_EQ(typeid(*queue->Queued(i)), *want[i]) << c.Name << " " << i;
			DrawerCommandQueue::End();
		}
	}
}

// A sprite through the buffer gives the picture of its columns drawn one at
// a time, plain, translated and additive, at once and through the queue with
// one to eight drawing threads.
TEST_F(RtFrontFixture, SpriteThroughTheBufferEqualsColumnByColumn)
{
	DrawerRef::Textures tex;
	DrawerRef::Colormaps maps;
	DrawerCanvas canvas(48, 64, 52);
	const auto sprite = RtSprite(64);
	struct Style
	{
		const char *Name;
		void (*Column)();
		void (*Post1)(int, int, int, int);
		void (*Post4)(int, int, int);
	};
	const Style styles[] = {
	    {"plain", R_DrawColumn, rt_map1col, rt_map4cols},
	    {"translated", R_DrawTranslatedColumn, rt_tlate1col, rt_tlate4cols},
	    {"additive", R_DrawAddColumn, rt_add1col, rt_add4cols},
	};
	for (const Style &style : styles)
	{
		auto setStyle = [&] {
			dc_colormap = maps.PlusOne.data();
			dc_translation = maps.Reverse.data();
			dc_srcblend = Col2RGB8[24];
			dc_destblend = Col2RGB8[40];
			colfunc = style.Column;
			hcolfunc_pre = R_DrawColumnHoriz;
			hcolfunc_post1 = style.Post1;
			hcolfunc_post4 = style.Post4;
		};
		setStyle();
		r_multithreaded = false;
		DrawerRef::Gradient(canvas);
		RtDrawColumns(sprite, 8, tex.Column.data());
		const std::vector<uint8_t> columns = DrawerRef::Copy(canvas);

		DrawerRef::Gradient(canvas);
		setStyle();
		RtDrawBuffered(sprite, 8, tex.Column.data());
		EXPECT_EQ(DrawerRef::Copy(canvas), columns) << style.Name << ", at once";

		for (int n = 1; n <= 8; n++)
		{
			UseThreads(n);
			DrawerRef::Gradient(canvas);
			setStyle();
			DrawerCommandQueue::Begin();
			RtDrawBuffered(sprite, 8, tex.Column.data());
			DrawerCommandQueue::End();
			EXPECT_EQ(DrawerRef::Copy(canvas), columns) << style.Name << ", " << n << " threads";
		}
		if (style.Column == R_DrawTranslatedColumn)
			canvas.SavePng("sprite");
	}
}

// A group with a buffer of the caller's, 64 rows for a 64-row target, gives
// the one-thread picture with every thread count.
TEST_F(RtFrontFixture, CallersBufferWithSeveralThreads)
{
	DrawerRef::Textures tex;
	DrawerRef::Colormaps maps;
	DrawerCanvas canvas(40, 64, 40);
	const auto sprite = RtSprite(64);
	std::vector<uint8_t> buffer(4 * 64);
	auto draw = [&] {
		DrawerRef::Gradient(canvas);
		dc_colormap = maps.Reverse.data();
		hcolfunc_pre = R_DrawColumnHoriz;
		hcolfunc_post1 = rt_map1col;
		hcolfunc_post4 = rt_map4cols;
		DrawerCommandQueue::Begin();
		RtDrawBuffered(sprite, 4, tex.Column.data(), buffer.data());
		DrawerCommandQueue::End();
		return DrawerRef::Copy(canvas);
	};
	UseThreads(1);
	const std::vector<uint8_t> one = draw();
	EXPECT_NE(one[10 * 40 + 4], uint8_t(4 * 7 + 10 * 13 + 5));
	for (int n = 2; n <= 8; n++)
	{
		UseThreads(n);
		EXPECT_EQ(draw(), one) << n << " threads";
	}
}

// A column with more posts than a list holds: the first 1,799 are drawn, the
// rest neither recorded nor drawn, and the next list is untouched.
TEST_F(RtFrontFixture, AFullListTakesNoMorePosts)
{
	DrawerRef::Textures tex;
	DrawerRef::Colormaps maps;
	DrawerCanvas canvas(8, 1805, 8);
	canvas.Fill(0);
	r_multithreaded = false;
	hcolfunc_pre = R_DrawColumnHoriz;
	hcolfunc_post1 = rt_map1col;
	hcolfunc_post4 = rt_map4cols;
	dc_colormap = maps.Identity.data();
	rt_initcols();
	// Past the end marker rt_draw4cols writes at the empty list's start.
	const std::vector<uint32_t> nextList(dc_tspans[1] + 2, dc_tspans[1] + 16);
	for (int y = 0; y < 1805; y++)
	{
		RtSetPost(0, {y, y, 0}, tex.Column.data());
		hcolfunc_pre();
	}
	EXPECT_EQ(dc_ctspan[0] - dc_tspans[0], 1799 * 2);
	rt_draw4cols(0);
	EXPECT_EQ(std::vector<uint32_t>(dc_tspans[1] + 2, dc_tspans[1] + 16), nextList);
	for (int y = 0; y < 1805; y++)
		ASSERT_EQ(canvas.At(0, y), y < 1799 ? tex.Column[0] : 0) << "row " << y;
}

// A canvas taller than the screen: posts down to row 250 of a 256-row
// canvas are all drawn, also those that start below row 200 in columns
// without a common run.
TEST_F(RtFrontFixture, CanvasTallerThanTheScreen)
{
	DrawerRef::Textures tex;
	DrawerRef::Colormaps maps;
	DrawerCanvas canvas(8, 256, 8);
	canvas.Fill(0);
	r_multithreaded = false;
	hcolfunc_pre = R_DrawColumnHoriz;
	hcolfunc_post1 = rt_map1col;
	hcolfunc_post4 = rt_map4cols;
	dc_colormap = maps.PlusOne.data();
	const int first[4] = {210, 150, -1, 230}, last[4] = {250, 250, -1, 240};
	rt_initcols();
	for (int col = 0; col < 4; col++)
	{
		if (first[col] < 0)
			continue;
		RtSetPost(4 + col, {first[col], last[col], 0}, tex.Column.data());
		dc_iscale = 0;
		hcolfunc_pre();
	}
	rt_draw4cols(4);
	for (int col = 0; col < 4; col++)
		for (int y = 0; y < 256; y++)
			ASSERT_EQ(canvas.At(4 + col, y), y >= first[col] && y <= last[col] ? maps.PlusOne[tex.Column[0]] : 0)
			    << "column " << col << " row " << y;
}
