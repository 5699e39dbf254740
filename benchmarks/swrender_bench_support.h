#pragma once
// What every benchmark of the software renderer shares: the two frame sizes,
// the thread settings, and the memory-bandwidth rows every drawer figure is
// read against (a frame written once cannot be drawn faster than a memset of
// it). Include it in one file of a program: it registers the reference rows.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "gameflow/g_level.h"
#include "maploader/nodebuild.h"
#include "maploader/p_bsp.h"
#include "support/map_to_level.h"
#include "swrenderer/drawers/r_thread.h"
#include "textures/textures.h"

// A texture of patterned pixels kept in memory, column by column.
class SwBenchTexture : public FTexture
{
public:
	SwBenchTexture(int width, int height, const char *name = nullptr, ETexUseType use = TEXUSE_Wall)
	    : FTexture(name), Pixels(size_t(width) * size_t(height))
	{
		Width = uint16_t(width);
		Height = uint16_t(height);
		UseType = use;
		CalcBitSize();
		for (size_t i = 0; i < Pixels.size(); i++)
			Pixels[i] = uint8_t(i * 7 + 1);
	}
	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override
	{
		if (spans_out != nullptr)
			*spans_out = nullptr;
		return Pixels.data() + size_t(WrapColumn(column)) * Height;
	}
	const uint8_t *GetPixels() override { return Pixels.data(); }
	void Unload() override {}

private:
	std::vector<uint8_t> Pixels;
};

// Builds the loaded level's nodes as the map loader does and wires the
// subsectors to their segs and sectors, so that the renderer walks the tree
// the game would; the builder's polyobject spots stay with the caller.
inline void SwBenchBuildNodes(TArray<FNodeBuilder::FPolyStart> &spots, TArray<FNodeBuilder::FPolyStart> &anchors)
{
	FNodeBuilder::FLevel view = NodeBuilderView();
	FNodeBuilder builder(view, spots, anchors, false);
	builder.Extract(nodes, numnodes, segs, numsegs, subsectors, numsubsectors, level.vertexes);
	delete[] builder.GetOldVertexTable();
	for (int i = 0; i < numsubsectors; i++)
	{
		subsector_t &sub = subsectors[i];
		for (uint32_t s = 0; s < sub.numsegs; s++)
		{
			sub.firstseg[s].subsector = &sub;
			if (sub.sector == nullptr && sub.firstseg[s].sidedef != nullptr)
				sub.sector = sub.firstseg[s].sidedef->sector;
		}
		sub.render_sector = sub.sector;
	}
	gamenodes = nodes;
	numgamenodes = numnodes;
	gamesubsectors = subsectors;
	numgamesubsectors = numsubsectors;
}

struct SwBenchFrameSize
{
	int Width;
	int Height;
};

inline constexpr SwBenchFrameSize SwBenchFrameSizes[] = {{320, 200}, {1920, 1080}};

// "1 thread": threaded passes on, one drawing thread. "all cores": the
// platform's count.
inline constexpr int SwBenchOneThread = 1;
inline constexpr int SwBenchAllCores = 0;

inline const char *SwBenchThreadName(int threads)
{
	return threads == SwBenchOneThread ? "1 thread" : "all cores";
}

// Puts the queue on that many drawing threads; the workers start with the
// next flush that has work.
inline void SwBenchUseThreads(int threads)
{
	r_multithreaded = true;
	DrawerCommandQueue::Instance()->StopThreads();
	DrawerCommandQueue::ThreadCount = threads;
}

// Adds the frame size arguments, optionally crossed with the thread settings.
inline void SwBenchFrameArgs(benchmark::internal::Benchmark *bench)
{
	for (const SwBenchFrameSize &size : SwBenchFrameSizes)
		bench->Args({size.Width, size.Height});
}

inline void SwBenchFrameThreadArgs(benchmark::internal::Benchmark *bench)
{
	for (const SwBenchFrameSize &size : SwBenchFrameSizes)
		for (int threads : {SwBenchOneThread, SwBenchAllCores})
			bench->Args({size.Width, size.Height, threads});
}

// Frames per second of a plain memset of one frame, measured once per size
// in this run, so that a drawer's row can report its fraction of it.
inline double SwBenchMemsetFps(int width, int height)
{
	static std::map<std::pair<int, int>, double> measured;
	auto found = measured.find({width, height});
	if (found != measured.end())
		return found->second;
	std::vector<uint8_t> frame(size_t(width) * height);
	using Clock = std::chrono::steady_clock;
	const auto start = Clock::now();
	int frames = 0;
	do
	{
		memset(frame.data(), frames & 0xFF, frame.size());
		benchmark::ClobberMemory();
		frames++;
	} while (Clock::now() - start < std::chrono::milliseconds(200));
	const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
	return measured[{width, height}] = frames / seconds;
}

// The same for a memcpy of one frame: the ceiling of a drawer that reads and
// writes every byte (the blending ones).
inline double SwBenchMemcpyFps(int width, int height)
{
	static std::map<std::pair<int, int>, double> measured;
	auto found = measured.find({width, height});
	if (found != measured.end())
		return found->second;
	std::vector<uint8_t> from(size_t(width) * height, 7), to(from.size());
	using Clock = std::chrono::steady_clock;
	const auto start = Clock::now();
	int frames = 0;
	do
	{
		memcpy(to.data(), from.data(), from.size());
		benchmark::ClobberMemory();
		frames++;
	} while (Clock::now() - start < std::chrono::milliseconds(200));
	const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
	return measured[{width, height}] = frames / seconds;
}

inline void SwBenchReportFrames(benchmark::State &state, size_t frameBytes)
{
	state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frameBytes));
}

inline void BM_FrameMemset(benchmark::State &state)
{
	std::vector<uint8_t> frame(size_t(state.range(0)) * state.range(1));
	uint8_t value = 0;
	for (auto _ : state)
	{
		memset(frame.data(), value++, frame.size());
		benchmark::ClobberMemory();
	}
	SwBenchReportFrames(state, frame.size());
}
BENCHMARK(BM_FrameMemset)->Apply(SwBenchFrameArgs);

inline void BM_FrameMemcpy(benchmark::State &state)
{
	const size_t bytes = size_t(state.range(0)) * state.range(1);
	std::vector<uint8_t> from(bytes, 7), to(bytes);
	for (auto _ : state)
	{
		memcpy(to.data(), from.data(), bytes);
		benchmark::ClobberMemory();
	}
	SwBenchReportFrames(state, bytes);
}
BENCHMARK(BM_FrameMemcpy)->Apply(SwBenchFrameArgs);
