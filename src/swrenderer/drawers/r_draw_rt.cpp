// The front ends of the four-column buffer: the span lists of a group of
// four screen columns, the commands that fill the buffer and empty it, and
// the procedure that compares the four lists and moves the rows common to all
// four columns with one four-column command.

#include "swrenderer/drawers/r_draw.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "swrenderer/drawers/r_draw_pal.h"

namespace swrenderer
{

using namespace drawerargs;

namespace
{

// Appends a post to a list; a full list takes no more (its last record stays
// free for the end marker), and the post is then not drawn.
bool AppendPost(int column, int y1, int y2)
{
	uint32_t *&write = dc_ctspan[column & 3];
	if (write - dc_tspans[column & 3] >= ptrdiff_t(SpanListPosts) * 2)
		return false;
	write[0] = uint32_t(y1);
	write[1] = uint32_t(y2);
	write += 2;
	return true;
}

} // namespace

void rt_initcols(uint8_t *buffer)
{
	for (int col = 0; col < 4; col++)
		horizspan[col] = dc_ctspan[col] = dc_tspans[col];
	DrawerCommandQueue::QueueCommand<RtInitColsPalCommand>(buffer);
}

void R_DrawColumnHoriz()
{
	if (dc_count < 1)
		return;
	if (AppendPost(dc_x, dc_yl, dc_yh))
		DrawerCommandQueue::QueueCommand<DrawColumnHorizPalCommand>();
}

void R_FillColumnHoriz()
{
	if (dc_count < 1)
		return;
	if (AppendPost(dc_x, dc_yl, dc_yh))
		DrawerCommandQueue::QueueCommand<FillColumnHorizPalCommand>();
}

void rt_span_coverage(int x, int y1, int y2)
{
	AppendPost(x, y1, y2);
}

void rt_flip_posts()
{
	uint32_t *list = dc_tspans[dc_x & 3];
	ptrdiff_t first = (horizspan[dc_x & 3] - list) / 2;
	ptrdiff_t last = (dc_ctspan[dc_x & 3] - list) / 2 - 1;
	for (; first < last; first++, last--)
	{
		std::swap(list[first * 2], list[last * 2]);
		std::swap(list[first * 2 + 1], list[last * 2 + 1]);
	}
}

void rt_draw4cols(int sx)
{
	// The end marker starts below every row of any render target, a canvas
	// taller than the screen included.
	constexpr uint32_t bottomRow = MAXHEIGHT;
	for (int col = 0; col < 4; col++)
	{
		dc_ctspan[col][0] = bottomRow + 1;
		dc_ctspan[col][1] = bottomRow;
	}

	for (;;)
	{
		bool finished[4];
		int unfinished = 0;
		uint32_t next = UINT32_MAX, top = 0, bottom = UINT32_MAX;
		for (int col = 0; col < 4; col++)
		{
			finished[col] = horizspan[col] >= dc_ctspan[col];
			if (!finished[col])
			{
				unfinished++;
				next = std::min(next, horizspan[col][2]);
			}
			top = std::max(top, horizspan[col][0]);
			bottom = std::min(bottom, horizspan[col][1]);
		}
		if (unfinished == 0)
			return;

		if (unfinished == 4 && top <= bottom)
		{
			for (int col = 0; col < 4; col++)
			{
				if (horizspan[col][0] < top)
					hcolfunc_post1(col, sx + col, int(horizspan[col][0]), int(top) - 1);
			}
			hcolfunc_post4(sx, int(top), int(bottom));
			for (int col = 0; col < 4; col++)
			{
				if (bottom < horizspan[col][1])
					horizspan[col][0] = bottom + 1;
				else
					horizspan[col] += 2;
			}
			continue;
		}

		bool drew = false;
		for (int col = 0; col < 4; col++)
		{
			if (finished[col])
				continue;
			uint32_t *span = horizspan[col];
			if (span[1] < next)
			{
				hcolfunc_post1(col, sx + col, int(span[0]), int(span[1]));
				horizspan[col] += 2;
				drew = true;
			}
			else if (span[0] < next)
			{
				hcolfunc_post1(col, sx + col, int(span[0]), int(next) - 1);
				span[0] = next;
				drew = true;
			}
		}
		// Spans out of order: no column can move on.
		if (!drew)
			return;
	}
}

void rt_copy1col(int hx, int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt1CopyPalCommand>(hx, sx, yl, yh);
}

void rt_copy4cols(int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt4CopyPalCommand>(0, sx, yl, yh);
}

void rt_map1col(int hx, int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt1PalCommand>(hx, sx, yl, yh);
}

void rt_map4cols(int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt4PalCommand>(0, sx, yl, yh);
}

void rt_shaded1col(int hx, int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt1ShadedPalCommand>(hx, sx, yl, yh);
}

void rt_shaded4cols(int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt4ShadedPalCommand>(0, sx, yl, yh);
}

void rt_add1col(int hx, int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt1AddPalCommand>(hx, sx, yl, yh);
}

void rt_add4cols(int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt4AddPalCommand>(0, sx, yl, yh);
}

void rt_addclamp1col(int hx, int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt1AddClampPalCommand>(hx, sx, yl, yh);
}

void rt_addclamp4cols(int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt4AddClampPalCommand>(0, sx, yl, yh);
}

void rt_subclamp1col(int hx, int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt1SubClampPalCommand>(hx, sx, yl, yh);
}

void rt_subclamp4cols(int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt4SubClampPalCommand>(0, sx, yl, yh);
}

void rt_revsubclamp1col(int hx, int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt1RevSubClampPalCommand>(hx, sx, yl, yh);
}

void rt_revsubclamp4cols(int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt4RevSubClampPalCommand>(0, sx, yl, yh);
}

// The translated pairs: the translation rewrites the buffer, then the style's
// command moves the translated bytes. Two submissions: a pool that cannot
// take one of them drops only that one.
void rt_tlate1col(int hx, int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt1TranslatedPalCommand>(hx, sx, yl, yh);
	rt_map1col(hx, sx, yl, yh);
}

void rt_tlate4cols(int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt4TranslatedPalCommand>(0, sx, yl, yh);
	rt_map4cols(sx, yl, yh);
}

void rt_tlateadd1col(int hx, int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt1TranslatedPalCommand>(hx, sx, yl, yh);
	rt_add1col(hx, sx, yl, yh);
}

void rt_tlateadd4cols(int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt4TranslatedPalCommand>(0, sx, yl, yh);
	rt_add4cols(sx, yl, yh);
}

void rt_tlateaddclamp1col(int hx, int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt1TranslatedPalCommand>(hx, sx, yl, yh);
	rt_addclamp1col(hx, sx, yl, yh);
}

void rt_tlateaddclamp4cols(int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt4TranslatedPalCommand>(0, sx, yl, yh);
	rt_addclamp4cols(sx, yl, yh);
}

void rt_tlatesubclamp1col(int hx, int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt1TranslatedPalCommand>(hx, sx, yl, yh);
	rt_subclamp1col(hx, sx, yl, yh);
}

void rt_tlatesubclamp4cols(int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt4TranslatedPalCommand>(0, sx, yl, yh);
	rt_subclamp4cols(sx, yl, yh);
}

void rt_tlaterevsubclamp1col(int hx, int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt1TranslatedPalCommand>(hx, sx, yl, yh);
	rt_revsubclamp1col(hx, sx, yl, yh);
}

void rt_tlaterevsubclamp4cols(int sx, int yl, int yh)
{
	DrawerCommandQueue::QueueCommand<DrawColumnRt4TranslatedPalCommand>(0, sx, yl, yh);
	rt_revsubclamp4cols(sx, yl, yh);
}

} // namespace swrenderer
