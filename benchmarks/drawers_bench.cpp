// The drawer commands filling whole frames: wall strips, floor spans,
// sloped spans, additive columns, sprites through the four-column buffer and
// sky, on one thread and on all cores; and the cost of one column front end. Read
// each fps against the memset (opaque drawers write each byte once) or memcpy
// (blending drawers read and write each byte) of the same frame, and against
// the 1-thread row of the same size.

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "malloc_count.h"
#include "swrender_bench_support.h"
#include "swrenderer/drawers/r_draw_pal.h"
#include "swrenderer/drawers/r_fogboundary.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_colormaps.h"

using namespace swrenderer;
using namespace swrenderer::drawerargs;

namespace
{

// A frame to draw into, the drawers' tables for a grey-ramp palette, a
// 64 x 128 wall texture, a 64 x 64 flat and 32 light tables.
struct BenchDrawerFrame
{
	int Width, Height;
	std::vector<uint8_t> Pixels;
	std::vector<uint8_t> Wall = std::vector<uint8_t>(64 * 128);
	std::vector<uint8_t> Flat = std::vector<uint8_t>(64 * 64);
	std::vector<uint8_t> Lights = std::vector<uint8_t>(32 * 256);
	FDynamicColormap Colormap;

	BenchDrawerFrame(int width, int height) : Width(width), Height(height), Pixels(size_t(width) * height)
	{
		PalEntry palette[256];
		for (int i = 0; i < 256; i++)
			palette[i] = PalEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x55), 255};
		V_BuildTransTables(palette);
		for (size_t i = 0; i < Wall.size(); i++)
			Wall[i] = uint8_t(i * 7 + 1);
		for (size_t i = 0; i < Flat.size(); i++)
			Flat[i] = uint8_t(i * 3 + 2);
		for (int level = 0; level < 32; level++)
			for (int i = 0; i < 256; i++)
				Lights[level * 256 + i] = uint8_t(i * (32 - level) / 32);
		Colormap.LightMaps = Lights.data();
		dc_destorg = Pixels.data();
		dc_pitch = width;
		for (int y = 0; y < height; y++)
			ylookup[y] = y * width;
		centerx = width / 2;
		centery = height / 2;
		basecolormap = &Colormap;
	}
};

// Draws frames with submit() between the pass's begin and end; reports fps,
// megapixels per second, the fraction of the reference's fps, the ratio to
// the 1-thread row, and the heap allocations of the timed loop.
template<class Submit>
void BenchFrames(benchmark::State &state, const char *name, double referenceFps, BenchDrawerFrame &frame, Submit submit)
{
	const int threads = int(state.range(2));
	state.SetLabel(SwBenchThreadName(threads));
	// A first frame starts the workers and sizes the lists.
	R_BeginDrawerCommands();
	submit();
	R_EndDrawerCommands();

	const size_t allocations = MallocCount;
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
	{
		R_BeginDrawerCommands();
		submit();
		R_EndDrawerCommands();
	}
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	state.counters["allocations"] = double(MallocCount - allocations);
	SwBenchReportFrames(state, frame.Pixels.size());
	state.counters["Mpixels/s"] = benchmark::Counter(double(state.iterations()) * double(frame.Pixels.size()) / 1e6,
	                                                 benchmark::Counter::kIsRate);

	static std::map<std::tuple<std::string, int, int>, double> oneThreadFps;
	const double fps = seconds > 0 ? double(state.iterations()) / seconds : 0;
	const auto key = std::make_tuple(std::string(name), frame.Width, frame.Height);
	if (threads == SwBenchOneThread)
		oneThreadFps[key] = fps;
	state.counters["of_reference"] = referenceFps > 0 ? fps / referenceFps : 0;
	const auto base = oneThreadFps.find(key);
	if (base != oneThreadFps.end() && base->second > 0)
		state.counters["vs_1_thread"] = fps / base->second;
	state.counters["drawing_threads"] = DrawerCommandQueue::Instance()->NumWorkers() + 1;
	state.counters["cores"] = double(std::thread::hardware_concurrency());
}

void BM_Drawer_WallFrame(benchmark::State &state)
{
	BenchDrawerFrame frame(int(state.range(0)), int(state.range(1)));
	SwBenchUseThreads(int(state.range(2)));
	const uint32_t step = uint32_t(128.0 / frame.Height * 0x1p25);
	BenchFrames(state, "wall", SwBenchMemsetFps(frame.Width, frame.Height), frame, [&] {
		for (int x = 0; x < frame.Width; x += 4)
		{
			dc_dest = frame.Pixels.data() + x;
			dc_count = frame.Height;
			dc_pitch = frame.Width;
			dc_wall_fracbits = 25;
			for (int col = 0; col < 4; col++)
			{
				dc_wall_source[col] = frame.Wall.data() + ((x + col) & 63) * 128;
				dc_wall_colormap[col] = frame.Lights.data() + 256 * ((x + col) & 31);
				dc_wall_iscale[col] = step;
				dc_wall_texturefrac[col] = uint32_t(x) << 20;
			}
			DrawerCommandQueue::QueueCommand<DrawWall4PalCommand>();
		}
	});
}
BENCHMARK(BM_Drawer_WallFrame)->Apply(SwBenchFrameThreadArgs)->UseRealTime();

void BM_Drawer_SpanFrame(benchmark::State &state)
{
	BenchDrawerFrame frame(int(state.range(0)), int(state.range(1)));
	SwBenchUseThreads(int(state.range(2)));
	BenchFrames(state, "span", SwBenchMemsetFps(frame.Width, frame.Height), frame, [&] {
		for (int y = 0; y < frame.Height; y++)
		{
			// A floor: the step grows with the distance from the horizon.
			const uint32_t scale = uint32_t(0x100000 + 0x4000 * (y % 256));
			ds_y = y;
			ds_x1 = 0;
			ds_x2 = frame.Width - 1;
			ds_xfrac = uint32_t(y) << 22;
			ds_yfrac = uint32_t(y) << 20;
			ds_xstep = scale;
			ds_ystep = scale / 3;
			ds_xbits = ds_ybits = 6;
			ds_source = frame.Flat.data();
			ds_colormap = frame.Lights.data() + 256 * (y & 31);
			DrawerCommandQueue::QueueCommand<DrawSpanPalCommand>();
		}
	});
}
BENCHMARK(BM_Drawer_SpanFrame)->Apply(SwBenchFrameThreadArgs)->UseRealTime();

void BM_Drawer_TiltedSpanFrame(benchmark::State &state)
{
	BenchDrawerFrame frame(int(state.range(0)), int(state.range(1)));
	SwBenchUseThreads(int(state.range(2)));
	// The depth stays above 0 over the whole frame; the light values run
	// through the ramp's middle.
	const TVector3<float> sz(0.000001f, 0.000005f, 0.01f), su(3.f, 0.5f, 4000.f), sv(-0.5f, 2.f, 9000.f);
	BenchFrames(state, "tilted", SwBenchMemsetFps(frame.Width, frame.Height), frame, [&] {
		ds_xbits = ds_ybits = 6;
		ds_source = frame.Flat.data();
		ds_colormap = frame.Lights.data();
		for (int y = 0; y < frame.Height; y++)
		{
			DrawerCommandQueue::QueueCommand<DrawTiltedSpanPalCommand>(y, 0, frame.Width - 1, sz, su, sv, true,
			                                                          24 << 16, 1000.f, 0, 0);
		}
	});
}
BENCHMARK(BM_Drawer_TiltedSpanFrame)->Apply(SwBenchFrameThreadArgs)->UseRealTime();

void BM_Drawer_AddColumnFrame(benchmark::State &state)
{
	BenchDrawerFrame frame(int(state.range(0)), int(state.range(1)));
	SwBenchUseThreads(int(state.range(2)));
	BenchFrames(state, "addcolumn", SwBenchMemcpyFps(frame.Width, frame.Height), frame, [&] {
		for (int x = 0; x < frame.Width; x++)
		{
			dc_dest = frame.Pixels.data() + x;
			dc_count = frame.Height;
			dc_pitch = frame.Width;
			// The whole 128-texel column over the frame's height.
			dc_iscale = (127 << 16) / frame.Height;
			dc_texturefrac = 0;
			dc_source = frame.Wall.data() + (x & 63) * 128;
			dc_colormap = frame.Lights.data() + 256 * (x & 31);
			dc_srcblend = Col2RGB8[24];
			dc_destblend = Col2RGB8[40];
			DrawerCommandQueue::QueueCommand<DrawColumnAddPalCommand>();
		}
	});
}
BENCHMARK(BM_Drawer_AddColumnFrame)->Apply(SwBenchFrameThreadArgs)->UseRealTime();

void BM_Drawer_SpriteFrame(benchmark::State &state)
{
	BenchDrawerFrame frame(int(state.range(0)), int(state.range(1)));
	SwBenchUseThreads(int(state.range(2)));
	hcolfunc_pre = R_DrawColumnHoriz;
	hcolfunc_post1 = rt_map1col;
	hcolfunc_post4 = rt_map4cols;
	// Sprites 32 columns wide and the frame's height tall, one post per
	// column: every pixel goes into the column buffer and out again.
	BenchFrames(state, "sprite", SwBenchMemcpyFps(frame.Width, frame.Height), frame, [&] {
		dc_iscale = (127 << 16) / frame.Height;
		for (int x = 0; x + 4 <= frame.Width; x += 4)
		{
			rt_initcols();
			for (int col = 0; col < 4; col++)
			{
				dc_x = x + col;
				dc_yl = 0;
				dc_yh = frame.Height - 1;
				dc_count = frame.Height;
				dc_texturefrac = 0;
				dc_source = frame.Wall.data() + ((x + col) & 31) * 128;
				hcolfunc_pre();
			}
			dc_colormap = frame.Lights.data() + 256 * ((x >> 5) & 31);
			rt_draw4cols(x);
		}
	});
}
BENCHMARK(BM_Drawer_SpriteFrame)->Apply(SwBenchFrameThreadArgs)->UseRealTime();

void BM_Drawer_SkyFrame(benchmark::State &state)
{
	BenchDrawerFrame frame(int(state.range(0)), int(state.range(1)));
	SwBenchUseThreads(int(state.range(2)));
	// The frame shows the sky from just above the top fade's end to just
	// below the bottom fade's start: mostly the texture band.
	const uint32_t start = 0x380000, step = uint32_t((0x1C80000 - 0x380000) / frame.Height);
	BenchFrames(state, "sky", SwBenchMemsetFps(frame.Width, frame.Height), frame, [&] {
		dc_count = frame.Height;
		dc_pitch = frame.Width;
		dc_wall_sourceheight[0] = dc_wall_sourceheight[1] = 128;
		for (int x = 0; x < frame.Width; x += 4)
		{
			dc_dest = frame.Pixels.data() + x;
			for (int col = 0; col < 4; col++)
			{
				dc_wall_source[col] = dc_wall_source2[col] = frame.Wall.data() + ((x + col) & 63) * 128;
				dc_wall_iscale[col] = step;
				dc_wall_texturefrac[col] = start;
			}
			DrawerCommandQueue::QueueCommand<DrawSingleSky4PalCommand>(0x406080u, 0x202020u);
		}
	});
}
BENCHMARK(BM_Drawer_SkyFrame)->Apply(SwBenchFrameThreadArgs)->UseRealTime();

// One 8-row R_DrawColumn: at once (no pass open), and queued (in a pass,
// flushed once per 320 calls, a row of the frame). The difference is the queue's cost per
// command.
void BM_DrawerFrontEnd_Column(benchmark::State &state)
{
	const bool queued = state.range(0) != 0;
	state.SetLabel(queued ? "queued" : "immediate");
	BenchDrawerFrame frame(320, 200);
	SwBenchUseThreads(SwBenchOneThread);
	dc_count = 8;
	dc_pitch = frame.Width;
	dc_iscale = 0x10000;
	dc_texturefrac = 0;
	dc_source = frame.Wall.data();
	dc_colormap = frame.Lights.data();
	if (queued)
		R_BeginDrawerCommands();
	int x = 0;
	for (auto _ : state)
	{
		dc_dest = frame.Pixels.data() + x;
		R_DrawColumn();
		x = (x + 1) % frame.Width;
		if (queued && x == 0)
			DrawerCommandQueue::WaitForWorkers();
	}
	if (queued)
		R_EndDrawerCommands();
	benchmark::DoNotOptimize(frame.Pixels.data());
}
BENCHMARK(BM_DrawerFrontEnd_Column)->Arg(0)->Arg(1);

// A fog boundary across the whole 320-column frame, 200 rows high, its light
// level changing every 8 columns: the run merging and one command per row
// and run, drawn at once. Reported in microseconds per call.
void BM_FogBoundary(benchmark::State &state)
{
	BenchDrawerFrame frame(320, 200);
	SwBenchUseThreads(SwBenchOneThread);
	std::vector<int16_t> top(size_t(frame.Width), 0), bottom(size_t(frame.Width), int16_t(frame.Height));
	wallshade = 31 << 16;
	rw_light = 0;
	rw_lightstep = 1 / 8.f;
	for (auto _ : state)
	{
		R_DrawFogBoundary(0, frame.Width, top.data(), bottom.data());
		DrawerCommandQueue::WaitForWorkers();
	}
	benchmark::DoNotOptimize(frame.Pixels.data());
}
BENCHMARK(BM_FogBoundary)->Unit(benchmark::kMicrosecond);

} // namespace
