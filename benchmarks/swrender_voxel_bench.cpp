// Voxel drawing: one 32 x 32 x 32 model filling about a quarter of the view,
// drawn opaque (slabs straight to the frame) and translucent (coverage
// lists, the off-screen colour buffer and the four-column path), at both
// frame sizes, on one drawing thread and on all cores. Each row reports fps,
// its fraction of the same-size BM_FrameMemset (opaque) or BM_FrameMemcpy
// (translucent) fps, and the ratio to its own one-thread row.

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "malloc_count.h"
#include "swrender_bench_support.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/r_voxel.h"
#include "swrenderer/scene/r_voxeldraw.h"
#include "video/v_video.h"

using namespace swrenderer;
using namespace swrenderer::drawerargs;

namespace
{

constexpr int VoxelBenchSize = 32;

// A solid model with a slab per column and colours varying over it.
std::unique_ptr<FVoxel> VoxelBenchModel()
{
	auto voxel = std::make_unique<FVoxel>();
	voxel->NumMips = 1;
	FVoxelMipLevel &mip = voxel->Mips[0];
	const int n = VoxelBenchSize;
	mip.SizeX = mip.SizeY = mip.SizeZ = n;
	mip.Pivot = DVector3(n / 2., n / 2., n / 2.);
	const size_t slabBytes = size_t(n) * n * (3 + n);
	const size_t words = size_t(n + 1) + (size_t(n) * (n + 1) * 2 + slabBytes + 3) / 4;
	mip.Block = std::make_unique<int32_t[]>(words);
	mip.OffsetX = mip.Block.get();
	mip.OffsetXY = reinterpret_cast<int16_t *>(mip.OffsetX + n + 1);
	mip.SlabData = reinterpret_cast<uint8_t *>(mip.OffsetXY + size_t(n) * (n + 1));
	mip.SlabBytes = int32_t(slabBytes);
	uint8_t *out = mip.SlabData;
	for (int x = 0; x < n; x++)
	{
		mip.OffsetX[x] = int32_t(out - mip.SlabData);
		for (int y = 0; y <= n; y++)
			mip.OffsetXY[x * (n + 1) + y] = int16_t(y * (3 + n));
		for (int y = 0; y < n; y++)
		{
			*out++ = 0;
			*out++ = uint8_t(n);
			*out++ = 0x3F;
			for (int z = 0; z < n; z++)
				*out++ = uint8_t(x * 5 + y * 3 + z + 1);
		}
	}
	mip.OffsetX[n] = int32_t(slabBytes);
	return voxel;
}

// A frame with a 4:3 square-pixel projection and a 90 degree view.
struct VoxelBenchFrame
{
	int Width, Height;
	DSimpleCanvas &Canvas; // an object: Destroy frees it
	std::vector<int16_t> Top, Bottom;
	std::unique_ptr<FVoxel> Model = VoxelBenchModel();
	vissprite_t Record = {};

	VoxelBenchFrame(int width, int height, bool translucent)
	    : Width(width), Height(height), Canvas(*new DSimpleCanvas(width, height)), Top(size_t(width), 0),
	      Bottom(size_t(width), int16_t(height))
	{
		PalEntry palette[256];
		for (int i = 0; i < 256; i++)
			palette[i] = PalEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x55), 255};
		V_BuildTransTables(palette);
		Canvas.Lock();
		dc_destorg = Canvas.GetBuffer();
		dc_pitch = Canvas.GetPitch();
		for (int y = 0; y < height; y++)
			ylookup[y] = y * dc_pitch;
		RenderTarget = &Canvas;
		viewwidth = width;
		viewheight = height;
		centerx = width / 2;
		centery = height / 2;
		centerxwide = centerx;
		CenterX = centerx;
		CenterY = centery;
		FocalLengthX = CenterX;
		YaspectMul = BaseYaspectMul = 320. * height / (200. * width);
		viewingrangerecip = 65536;

		// Half the view's width across at a depth of 100: a quarter of the
		// frame's area.
		const double scale = 50. / VoxelBenchSize;
		Record.voxel = Model.get();
		Record.isVoxel = true;
		Record.worldPos[0] = 100 + 25;
		Record.angle = 30;
		Record.xScale = int32_t(scale * 65536);
		Record.yScale = float(scale);
		Record.colormap = identitymap;
		Record.renderStyle = LegacyRenderStyles[translucent ? STYLE_Add : STYLE_Normal];
		Record.style.alpha = translucent ? 0.5f : 1.f;
	}
	~VoxelBenchFrame()
	{
		R_DeinitSprites();
		Canvas.Unlock();
		Canvas.Destroy();
	}
};

void BM_Voxel_Draw(benchmark::State &state)
{
	const int width = int(state.range(0)), height = int(state.range(1)), threads = int(state.range(2));
	const bool translucent = state.range(3) != 0;
	state.SetLabel(std::string(SwBenchThreadName(threads)) + (translucent ? ", translucent" : ", opaque"));
	SwBenchUseThreads(threads);
	VoxelBenchFrame frame(width, height, translucent);
	const auto drawFrame = [&] {
		R_BeginDrawerCommands();
		R_DrawVisVoxel(&frame.Record, 0, INT32_MAX, frame.Top.data(), frame.Bottom.data());
		R_EndDrawerCommands();
	};
	// A first frame starts the workers and grows the buffers.
	drawFrame();

	const size_t allocations = MallocCount;
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
		drawFrame();
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	state.counters["allocations"] = double(MallocCount - allocations);
	SwBenchReportFrames(state, size_t(width) * size_t(height));

	static std::map<std::tuple<int, int, bool>, double> oneThreadFps;
	const double fps = seconds > 0 ? double(state.iterations()) / seconds : 0;
	const auto key = std::make_tuple(width, height, translucent);
	if (threads == SwBenchOneThread)
		oneThreadFps[key] = fps;
	const double reference = translucent ? SwBenchMemcpyFps(width, height) : SwBenchMemsetFps(width, height);
	state.counters["of_reference"] = reference > 0 ? fps / reference : 0;
	const auto base = oneThreadFps.find(key);
	if (base != oneThreadFps.end() && base->second > 0)
		state.counters["vs_1_thread"] = fps / base->second;
	state.counters["drawing_threads"] = DrawerCommandQueue::Instance()->NumWorkers() + 1;
	state.counters["cores"] = double(std::thread::hardware_concurrency());
}

void VoxelBenchArgs(benchmark::internal::Benchmark *bench)
{
	for (int translucent : {0, 1})
		for (const SwBenchFrameSize &size : SwBenchFrameSizes)
			for (int threads : {SwBenchOneThread, SwBenchAllCores})
				bench->Args({size.Width, size.Height, threads, translucent});
}

} // namespace

BENCHMARK(BM_Voxel_Draw)->Apply(VoxelBenchArgs)->Unit(benchmark::kMicrosecond);
