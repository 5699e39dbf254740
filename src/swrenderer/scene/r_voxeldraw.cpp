// Voxel models drawn slab by slab: level of detail by distance, columns of
// slabs visited far to near about the point of the model nearest the eye,
// each slab a screen-aligned box of identical columns. Styles that cannot
// draw a slab at once collect coverage first and draw column by column.
//
// The model is walked in integer fixed point: x and y with 4 fractional
// bits, z with 8, both with the y and z axes pointing the other way, trig
// with 14 fractional bits. Products that the 32-bit walk shifted down from
// 64 bits are 64-bit here (128-bit where two large factors meet), so no
// intermediate wraps.

#include "swrenderer/scene/r_voxeldraw.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include "core/fasttrig.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/scene/r_fixedconv.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/r_voxel.h"
#include "swrenderer/scene/viewimports.h"
#include "video/v_video.h"

using namespace swrenderer::drawerargs;

// FCoverageBuffer

FCoverageBuffer::FCoverageBuffer(int numLists) : Spans(size_t(std::max(numLists, 0)), nullptr), NumLists(numLists)
{
}

void FCoverageBuffer::Clear()
{
	std::fill(Spans.begin(), Spans.end(), nullptr);
	FreeSpans = nullptr;
	UsedBlocks = 0;
	UsedInBlock = SpansPerBlock;
}

FCoverageBuffer::Span *FCoverageBuffer::AllocSpan()
{
	if (FreeSpans != nullptr)
	{
		Span *span = FreeSpans;
		FreeSpans = span->NextSpan;
		return span;
	}
	if (UsedInBlock == SpansPerBlock)
	{
		if (UsedBlocks == Blocks.size())
			Blocks.push_back(std::make_unique<Span[]>(SpansPerBlock));
		UsedBlocks++;
		UsedInBlock = 0;
	}
	return &Blocks[UsedBlocks - 1][UsedInBlock++];
}

void FCoverageBuffer::InsertSpan(int listnum, int start, int stop)
{
	assert(listnum >= 0 && listnum < NumLists);
	assert(start < stop);
	Span **link = &Spans[size_t(listnum)];
	while (*link != nullptr && (*link)->Stop < start)
		link = &(*link)->NextSpan;

	Span *span = *link;
	if (span == nullptr || span->Start > stop)
	{
		Span *fresh = AllocSpan();
		fresh->NextSpan = span;
		fresh->Start = int16_t(start);
		fresh->Stop = int16_t(stop);
		*link = fresh;
		return;
	}

	// The span overlaps or touches the new rows.
	span->Start = int16_t(std::min<int>(span->Start, start));
	if (span->Stop >= stop)
		return;
	span->Stop = int16_t(stop);
	while (span->NextSpan != nullptr && span->NextSpan->Start <= stop)
	{
		Span *absorbed = span->NextSpan;
		span->Stop = std::max(span->Stop, absorbed->Stop);
		span->NextSpan = absorbed->NextSpan;
		absorbed->NextSpan = FreeSpans;
		FreeSpans = absorbed;
	}
}

// Off-screen buffers

void R_CheckOffscreenBuffer(int width, int height, bool spansOnly)
{
	// A group of four columns fills four bytes per row from the first
	// column's offset, so a width that is not a multiple of four still
	// needs the whole last group.
	const auto colorBytes = [&] { return size_t((width + 3) & ~3) * size_t(height); };

	if (OffscreenCoverageBuffer == nullptr || OffscreenCoverageBuffer->NumLists != width)
	{
		delete OffscreenCoverageBuffer;
		OffscreenCoverageBuffer = new FCoverageBuffer(width); // owned through the global, freed by R_DeinitSprites
		delete[] OffscreenColorBuffer;
		OffscreenColorBuffer = nullptr;
		if (!spansOnly)
			OffscreenColorBuffer = new uint8_t[colorBytes()];
	}
	else
	{
		OffscreenCoverageBuffer->Clear();
		if (!spansOnly && (OffscreenColorBuffer == nullptr || width != OffscreenBufferWidth || height != OffscreenBufferHeight))
		{
			delete[] OffscreenColorBuffer;
			OffscreenColorBuffer = new uint8_t[colorBytes()];
		}
	}
	OffscreenBufferWidth = width;
	OffscreenBufferHeight = height;
}

namespace
{

// The binary angle of degrees, wrapping as a 32-bit angle does.
uint32_t VoxelBinaryAngle(double degrees)
{
	return uint32_t(R_FixedRound(std::fmod(degrees, 360.) * (4294967296.0 / 360)));
}

// Cosine and sine (the sine negated for the mirrored y axis) with 14
// fractional bits, from their 16.16 values.
void VoxelTrig(double degrees, int64_t &c, int64_t &s)
{
	const uint32_t a = VoxelBinaryAngle(degrees);
	c = int64_t(R_FixedRound(fasttrig.cos(a) * 65536)) >> 2;
	s = int64_t(-R_FixedRound(fasttrig.sin(a) * 65536)) >> 2;
}

// (a * b) >> 32 without overflow, clamped far outside any screen.
int64_t VoxelMulShift32(int64_t a, int64_t b)
{
	const __int128 product = (__int128(a) * b) >> 32;
	constexpr int64_t farRow = int64_t(1) << 40;
	return int64_t(std::clamp<__int128>(product, -farRow, farRow));
}

// Nearest integer of num / den, den > 0.
int64_t VoxelRoundDiv(__int128 num, int64_t den)
{
	__int128 q = (2 * num + den) / (2 * __int128(den));
	if (2 * num + den < 0 && (2 * num + den) % (2 * __int128(den)) != 0)
		q -= 1;
	return int64_t(std::clamp<__int128>(q, -(int64_t(1) << 40), int64_t(1) << 40));
}

struct VoxelPass
{
	int xs, ys, xi, yi; // start and step; step 0: fixed at the back point
	bool throughBack;   // runs through the back point instead of up to it
};

// What a slab draws into: the canvas at once, or the coverage lists.
void VoxelDrawRun(int x, int width, int top, int bottom, int texstart, int step, const uint8_t *colors, int flags)
{
	if (!(flags & DVF_OFFSCREEN))
	{
		swrenderer::R_DrawSlab(width, texstart, bottom - top, step, colors,
		                       dc_destorg + swrenderer::ylookup[top] + x);
		return;
	}
	dc_yl = top;
	dc_yh = bottom - 1;
	dc_count = bottom - top;
	dc_iscale = step;
	for (int col = x; col < x + width; col++)
	{
		OffscreenCoverageBuffer->InsertSpan(col, top, bottom);
		if (!(flags & DVF_SPANSONLY))
		{
			dc_x = col;
			swrenderer::rt_initcols(OffscreenColorBuffer + size_t(col & ~3) * size_t(OffscreenBufferHeight));
			dc_source = colors;
			dc_texturefrac = texstart;
			swrenderer::hcolfunc_pre();
		}
	}
}

// One slab over screen columns [lx, rx): strips of at most 64 columns, runs
// of columns with the same clipped extent drawn together.
void VoxelDrawSlabColumns(int lx, int rx, int64_t z1, int64_t z2, int zleng, const uint8_t *colors,
                          const int16_t *daumost, const int16_t *dadmost, int flags)
{
	int step;
	if (zleng == 1)
		step = 0;
	else if (z2 - z1 >= 1024)
		step = int((int64_t(zleng) << 16) / (z2 - z1));
	else
		step = int((((1 << 24) - 1) / (z2 - z1)) * zleng >> 8);

	for (int strip = lx; strip < rx; strip += 64)
	{
		const int stripEnd = std::min(rx, strip + 64);
		int runX = strip, runTop = 0, runBottom = 0, runTex = 0;
		bool open = false;
		for (int x = strip; x <= stripEnd; x++)
		{
			int top = 0, bottom = 0, tex = 0;
			bool visible = false;
			if (x < stripEnd)
			{
				const int64_t top64 = std::max<int64_t>(z1, daumost[x]);
				const int64_t bottom64 = std::min<int64_t>(z2, dadmost[x]);
				visible = top64 < bottom64;
				if (visible)
				{
					// Both lie within the clip rows; the start stays inside
					// the slab because top < z2.
					top = int(top64);
					bottom = int(bottom64);
					tex = (z1 < top64 && zleng != 1) ? int(int64_t(step) * (top64 - z1)) : 0;
				}
			}
			if (open && (!visible || top != runTop || bottom != runBottom))
			{
				VoxelDrawRun(runX, x - runX, runTop, runBottom, runTex, step, colors, flags);
				open = false;
			}
			if (visible && !open)
			{
				open = true;
				runX = x;
				runTop = top;
				runBottom = bottom;
				runTex = tex;
			}
		}
	}
}

} // namespace

void R_DrawVoxel(const float viewpos[3], float viewangle, const float sprpos[3], double sprangle, int32_t xscale,
                 int32_t yscale, FVoxel *voxobj, uint8_t *colormap, const int16_t *daumost, const int16_t *dadmost,
                 int minslabz, int maxslabz, int flags)
{
	if (voxobj == nullptr || voxobj->NumMips < 1 || viewwidth < 1 || centerxwide < 1)
		return;
	// Coverage goes to lists R_CheckOffscreenBuffer made for the view.
	if ((flags & DVF_OFFSCREEN) && (OffscreenCoverageBuffer == nullptr || OffscreenCoverageBuffer->NumLists < viewwidth))
		return;

	const int64_t globalposx = R_FixedRound(double(viewpos[0]) * 16);
	const int64_t globalposy = -int64_t(R_FixedRound(double(viewpos[1]) * 16));
	const int64_t globalposz = -int64_t(R_FixedRound(double(viewpos[2]) * 256));
	const int64_t dasprx = R_FixedRound(double(sprpos[0]) * 16);
	const int64_t daspry = -int64_t(R_FixedRound(double(sprpos[1]) * 16));
	const int64_t dasprz = -int64_t(R_FixedRound(double(sprpos[2]) * 256));

	int64_t daxscale = xscale / (0xC000 >> 6);
	int64_t dayscale = yscale / (0xC000 >> 6);
	if (daxscale <= 0 || dayscale <= 0)
		return;

	int64_t cosang, sinang, sprcosang, sprsinang;
	VoxelTrig(viewangle, cosang, sinang);
	VoxelTrig(sprangle, sprcosang, sprsinang);
	swrenderer::R_SetupDrawSlab(colormap);

	// Level of detail: the first level whose voxels are not too small.
	int64_t dist = std::llabs(((dasprx - globalposx) * cosang + (daspry - globalposy) * sinang) >> 6);
	dist = (dist << 6) / std::min(daxscale, dayscale);
	const int64_t focal = int64_t(FocalLengthX * 8192);
	int level = 0;
	while (dist >= focal && level < voxobj->NumMips)
	{
		dist >>= 1;
		level++;
	}
	if (level >= voxobj->NumMips)
		level = voxobj->NumMips - 1;
	const FVoxelMipLevel &mip = voxobj->Mips[level];
	if (mip.SlabData == nullptr || mip.SizeX < 1 || mip.SizeY < 1)
		return;
	minslabz >>= level;
	maxslabz >>= level;

	daxscale <<= level + 8;
	dayscale <<= level + 8;
	const int64_t baseAspect = R_FixedRound(BaseYaspectMul * 65536);
	if (baseAspect <= 0 || !(YaspectMul > 0))
		return;
	const int64_t dazscale = (dayscale << 16) / baseAspect;
	daxscale = int64_t(double(daxscale) / YaspectMul);
	const int64_t xdimenscale = R_FixedRound(centerxwide * YaspectMul / 160 * 65536);
	daxscale = daxscale * xdimenscale / (int64_t(centerxwide) << 9);
	dayscale = dayscale * ((xdimenscale * viewingrangerecip) >> 16) / (int64_t(centerxwide) << 9);
	if (daxscale <= 0 || dayscale <= 0 || dazscale <= 0)
		return;
	const int64_t daxscalerecip = (int64_t(1) << 30) / daxscale;
	const int64_t dayscalerecip = (int64_t(1) << 30) / dayscale;

	const int64_t pivx = R_FixedRound(mip.Pivot.X * 256);
	const int64_t pivy = R_FixedRound(mip.Pivot.Y * 256);
	const int64_t pivz = R_FixedRound(mip.Pivot.Z * 256);

	// The eye in model voxels (1/256): the columns on its far side come
	// first, each quarter of the model walked towards it.
	int64_t x = ((globalposx - dasprx) * daxscalerecip) >> 16;
	int64_t y = ((globalposy - daspry) * daxscalerecip) >> 16;
	const int64_t backx = (((x * sprcosang + y * sprsinang) >> 10) + pivx) >> 8;
	const int64_t backy = (((y * sprcosang - x * sprsinang) >> 10) + pivy) >> 8;
	const int cbackx = int(std::clamp<int64_t>(backx, 0, mip.SizeX - 1));
	const int cbacky = int(std::clamp<int64_t>(backy, 0, mip.SizeY - 1));

	// One model column along x, in view space: gxinc across, gyinc deep
	// (one column along y is gyinc across and -gxinc deep).
	const int64_t sprcos = (daxscale * sprcosang) >> 14;
	const int64_t sprsin = (daxscale * sprsinang) >> 14;
	const int64_t viewcos = (cosang * dayscalerecip) >> 16;
	const int64_t viewsin = (sinang * dayscalerecip) >> 16;
	const int64_t gxinc = (sprsin * viewcos - sprcos * viewsin) >> 10;
	const int64_t gyinc = (sprcos * viewcos + sprsin * viewsin) >> 10;

	if ((std::llabs(globalposz - dasprz) >> 10) >= dazscale)
		return;

	// Voxel column (0, 0)'s corner relative to the eye.
	x = (dasprx - globalposx) - ((pivx * sprcos - pivy * sprsin) >> 18);
	y = (daspry - globalposy) - ((pivx * sprsin + pivy * sprcos) >> 18);
	const int64_t gxstart = y * viewcos - x * viewsin;
	const int64_t gystart = x * viewcos + y * viewsin;

	const int64_t syoff = ((globalposz - dasprz) << 21) / std::max<int64_t>((dazscale * 0xE800) >> 16, 1) + (pivz << 7);
	const int64_t yoff = (std::llabs(gxinc) + std::llabs(gyinc)) >> 1;
	const int64_t nytooclose = int64_t(centerxwide) * 2100;
	const int64_t nytoofar = 0x3FF00000;

	const int sx = mip.SizeX, sy = mip.SizeY;
	const VoxelPass passes[8] = {
		{0, 0, 1, 1, false},           {sx - 1, 0, -1, 1, false},   {0, sy - 1, 1, -1, false},
		{sx - 1, sy - 1, -1, -1, false}, {0, cbacky, 1, 0, true},    {sx - 1, cbacky, -1, 0, true},
		{cbackx, 0, 0, 1, true},       {cbackx, sy - 1, 0, -1, true},
	};

	for (const VoxelPass &pass : passes)
	{
		// The end is the back point, or one step past it.
		const int xe = pass.xi == 0 ? cbackx + 1 : cbackx + (pass.throughBack ? pass.xi : 0);
		const int ye = pass.yi == 0 ? cbacky + 1 : cbacky + (pass.throughBack ? pass.yi : 0);
		const int xi = pass.xi == 0 ? 1 : pass.xi;
		const int yi = pass.yi == 0 ? 1 : pass.yi;
		if (pass.throughBack)
		{
			if ((xi > 0 && pass.xs > cbackx) || (xi < 0 && pass.xs < cbackx) ||
			    (yi > 0 && pass.ys > cbacky) || (yi < 0 && pass.ys < cbacky))
				continue;
		}
		else if ((pass.xs - xe) * xi >= 0 || (pass.ys - ye) * yi >= 0)
		{
			continue;
		}
		const int facemask = (pass.xs < backx ? 2 : 1) + (pass.ys < backy ? 8 : 4);

		for (int vx = pass.xs; vx != xe; vx += xi)
		{
			const int16_t *xyoffs = mip.OffsetXY + size_t(vx) * size_t(sy + 1);
			// Lists are cut to their column's data and to the slabs: offsets
			// that run backwards or past the end draw nothing more.
			const int64_t columnStart = mip.OffsetX[vx];
			const int64_t columnEnd = std::min<int64_t>(mip.OffsetX[vx + 1], mip.SlabBytes);
			for (int vy = pass.ys; vy != ye; vy += yi)
			{
				const int64_t listStart = columnStart + xyoffs[vy];
				const int64_t listEnd = std::min<int64_t>(columnStart + xyoffs[vy + 1], columnEnd);
				if (listStart < 0 || listStart >= listEnd)
					continue;

				// The column's centre in view space.
				const int64_t nxc = gxstart + (2 * vx + 1) * gxinc / 2 + (2 * vy + 1) * gyinc / 2;
				const int64_t ny = gystart + (2 * vx + 1) * gyinc / 2 - (2 * vy + 1) * gxinc / 2;
				if (ny <= nytooclose || ny >= nytoofar || ny - yoff <= 0)
					continue;

				// Its screen columns span its corners' projections.
				int64_t lx = INT64_MAX, rx = INT64_MIN;
				for (int corner = 0; corner < 4; corner++)
				{
					const int64_t dx = (corner & 1) ? 1 : -1, dy = (corner & 2) ? 1 : -1;
					const int64_t cnx = nxc + (dx * gxinc + dy * gyinc) / 2;
					const int64_t cny = ny + (dx * gyinc - dy * gxinc) / 2;
					const int64_t lateral = (cnx * viewingrangerecip) >> 16;
					const int64_t col = centerx + VoxelRoundDiv(__int128(lateral) * centerxwide, std::max<int64_t>(cny, 1));
					lx = std::min(lx, col);
					rx = std::max(rx, col);
				}
				lx = std::max<int64_t>(lx, 0);
				rx = std::min<int64_t>(rx, viewwidth);
				if (rx <= lx)
					continue;
				if (flags & DVF_MIRRORED)
				{
					const int64_t mirrored = viewwidth - rx;
					rx = viewwidth - lx;
					lx = mirrored;
				}

				const int64_t l1 = VoxelRoundDiv(__int128(centerxwide) << 35, ny - yoff);
				const int64_t l2 = VoxelRoundDiv(__int128(centerxwide) << 35, ny + yoff);

				const uint8_t *voxptr = mip.SlabData + listStart;
				const uint8_t *const voxend = mip.SlabData + listEnd;
				// A slab whose colours would run past its list ends it.
				while (voxend - voxptr >= 3 && voxend - voxptr >= 3 + voxptr[1])
				{
					int ztop = voxptr[0];
					int zleng = voxptr[1];
					const int face = voxptr[2];
					const uint8_t *colors = voxptr + 3;
					voxptr += 3 + voxptr[1];

					if (ztop < minslabz)
					{
						const int cut = minslabz - ztop;
						ztop = minslabz;
						zleng -= cut;
						colors += cut;
					}
					if (int64_t(ztop) + zleng > maxslabz)
						zleng = int(std::max<int64_t>(int64_t(maxslabz) - ztop, 0));
					if (zleng <= 0)
						continue;

					const int64_t j = (int64_t(ztop) << 15) - syoff;
					const int64_t k = j + (int64_t(zleng) << 15);
					int64_t z1, z2;
					if (j >= 0)
					{
						if (!(face & (facemask + 16)))
							continue;
						z1 = centery + VoxelMulShift32(l2, j);
						z2 = centery + VoxelMulShift32(l1, k);
					}
					else if (k >= 0)
					{
						if (!(face & facemask))
							continue;
						z1 = centery + VoxelMulShift32(l1, j);
						z2 = centery + VoxelMulShift32(l1, k);
					}
					else
					{
						if (!(face & (facemask + 32)))
							continue;
						z1 = centery + VoxelMulShift32(l1, j);
						z2 = centery + VoxelMulShift32(l2, k);
					}
					if (z2 <= z1)
						continue;
					VoxelDrawSlabColumns(int(lx), int(rx), z1, z2, zleng, colors, daumost, dadmost, flags);
				}
			}
		}
	}
}

void R_DrawVisVoxel(vissprite_t *spr, int minslabz, int maxslabz, int16_t *cliptop, int16_t *clipbot)
{
	using namespace swrenderer;
	R_SetColorMapLight(spr->colormap, 0, 0);
	const int mode = R_SetPatchStyle(spr->renderStyle, spr->style.alpha, int(spr->translation), spr->fillColor);
	if (mode == 0)
	{
		R_FinishSetPatchStyle();
		return;
	}

	int flags;
	if (colfunc == R_DrawFuzzColumn || colfunc == R_FillColumn)
	{
		R_CheckOffscreenBuffer(RenderTarget->GetWidth(), RenderTarget->GetHeight(), true);
		flags = DVF_OFFSCREEN | DVF_SPANSONLY;
	}
	else if (colfunc == basecolfunc)
	{
		flags = 0;
	}
	else
	{
		R_CheckOffscreenBuffer(RenderTarget->GetWidth(), RenderTarget->GetHeight(), false);
		flags = DVF_OFFSCREEN;
	}
	if (spr->inMirror)
		flags |= DVF_MIRRORED;

	R_DrawVoxel(spr->viewPos, spr->viewAngle, spr->worldPos, spr->angle, spr->xScale,
	            R_FixedRound(double(spr->yScale) * 65536), spr->voxel, spr->colormap, cliptop, clipbot, minslabz,
	            maxslabz, flags);

	if (flags & DVF_OFFSCREEN)
	{
		FCoverageBuffer *coverage = OffscreenCoverageBuffer;
		const int columns = std::min(viewwidth, coverage->NumLists);
		for (int x = 0; x < columns; x++)
		{
			if (flags & DVF_SPANSONLY)
			{
				for (FCoverageBuffer::Span *span = coverage->Spans[size_t(x)]; span != nullptr; span = span->NextSpan)
				{
					dc_x = x;
					dc_yl = span->Start;
					dc_yh = span->Stop - 1;
					dc_count = span->Stop - span->Start;
					dc_dest = dc_destorg + ylookup[span->Start] + x;
					colfunc();
				}
				continue;
			}
			if ((x & 3) == 0)
				rt_initcols(OffscreenColorBuffer + size_t(x) * size_t(OffscreenBufferHeight));
			for (FCoverageBuffer::Span *span = coverage->Spans[size_t(x)]; span != nullptr; span = span->NextSpan)
				rt_span_coverage(x, span->Start, span->Stop - 1);
			if ((x & 3) == 3)
				rt_draw4cols(x - 3);
		}
		// A view whose width is not a multiple of four still has its last
		// columns in a group of their own.
		if (!(flags & DVF_SPANSONLY) && (columns & 3) != 0)
			rt_draw4cols(columns & ~3);
	}

	R_FinishSetPatchStyle();
	if (ViewImports.Scene.NetUpdate != nullptr)
		ViewImports.Scene.NetUpdate();
}
