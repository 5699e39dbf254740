// The drawer command queue: the cost of submitting a command, the fixed cost
// of a threaded pass, and how far a full-frame fill scales over the threads.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <vector>

#include "malloc_count.h"
#include "swrender_bench_support.h"

namespace
{

// A command that does nothing, so the queue benchmarks time only submitting commands and running
// the pass, not drawing.
class BenchEmptyCommand : public DrawerCommand
{
public:
	void Execute(DrawerThread *) override {}
	FString DebugInfo() override { return "BenchEmptyCommand"; }
};

// Fills every row of the frame that the executing thread owns, all columns.
class BenchRowFillCommand : public DrawerCommand
{
public:
	BenchRowFillCommand(uint8_t *pixels, int width, int height, uint8_t color)
	    : Pixels(pixels), Width(width), Height(height), Color(color)
	{
	}

	void Execute(DrawerThread *thread) override
	{
		// Clipping to Height keeps rows past the frame unwritten when the pass range reaches
		// beyond it.
		const int end = std::min(Height, thread->pass_end_y);
		int y = thread->pass_start_y;
		// This moves y to the first row at or after pass_start_y whose y % num_cores equals core.
		// For example, with start 10, 4 cores and core 1: 10 % 4 = 2, (1 - 2 + 4) % 4 = 3, so y =
		// 13. Adding num_cores keeps the modulo from going negative.
		y += (thread->core - y % thread->num_cores + thread->num_cores) % thread->num_cores;
		for (; y < end; y += thread->num_cores)
			memset(Pixels + size_t(y) * Width, Color, size_t(Width));
	}
	FString DebugInfo() override { return "BenchRowFillCommand"; }

private:
	// The frame is not owned by the command. It is Width * Height bytes, one row after another,
	// and must outlive the pass.
	uint8_t *Pixels;
	int Width, Height;
	uint8_t Color;
};

void BM_DrawerQueue_Submit(benchmark::State &state)
{
	SwBenchUseThreads(SwBenchOneThread);
	DrawerCommandQueue *queue = DrawerCommandQueue::Instance();
	// One full pool first, so that the lists have the room a full pool needs.
	R_BeginDrawerCommands();
	for (unsigned i = 0; i < DrawerCommandQueue::PoolSize / 16 + 1; i++)
		DrawerCommandQueue::QueueCommand<BenchEmptyCommand>();
	R_EndDrawerCommands();

	R_BeginDrawerCommands();
	const size_t allocations = MallocCount;
	// The change in RunNumber across the timed loop is reported as pool_flushes, the runs started
	// while commands piled up within one pass.
	const unsigned runs = queue->RunNumber();
	for (auto _ : state)
		DrawerCommandQueue::QueueCommand<BenchEmptyCommand>();
	state.counters["allocations"] = double(MallocCount - allocations);
	state.counters["pool_flushes"] = double(queue->RunNumber() - runs);
	R_EndDrawerCommands();
}
BENCHMARK(BM_DrawerQueue_Submit);

void BM_DrawerQueue_FlushEmptyRun(benchmark::State &state)
{
	SwBenchUseThreads(int(state.range(0)));
	state.SetLabel(SwBenchThreadName(int(state.range(0))));
	for (auto _ : state)
	{
		R_BeginDrawerCommands();
		for (int i = 0; i < 1000; i++)
			DrawerCommandQueue::QueueCommand<BenchEmptyCommand>();
		R_EndDrawerCommands();
	}
	// The worker count plus one.
	state.counters["drawing_threads"] = DrawerCommandQueue::Instance()->NumWorkers() + 1;
}
BENCHMARK(BM_DrawerQueue_FlushEmptyRun)->Arg(SwBenchOneThread)->Arg(SwBenchAllCores)->Unit(benchmark::kMicrosecond);

void BM_DrawerQueue_RowFill(benchmark::State &state)
{
	const int width = int(state.range(0)), height = int(state.range(1)), threads = int(state.range(2));
	SwBenchUseThreads(threads);
	state.SetLabel(SwBenchThreadName(threads));
	std::vector<uint8_t> frame(size_t(width) * height);
	const double memsetFps = SwBenchMemsetFps(width, height);
	uint8_t color = 0;
	// The wall time of the whole timed loop is measured here, so fps counts every frame, matching
	// UseRealTime.
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
	{
		R_BeginDrawerCommands();
		DrawerCommandQueue::QueueCommand<BenchRowFillCommand>(frame.data(), width, height, color++);
		R_EndDrawerCommands();
	}
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	SwBenchReportFrames(state, frame.size());

	// The rows of one size run 1 thread first, so the ratio has its base.
	static std::map<std::pair<int, int>, double> oneThreadFps;
	// For example, 500 frames in 2 s gives 250 fps. of_memset divides this by the memset fps of
	// the same frame size.
	const double fps = seconds > 0 ? double(state.iterations()) / seconds : 0;
	if (threads == SwBenchOneThread)
		oneThreadFps[{width, height}] = fps;
	state.counters["of_memset"] = memsetFps > 0 ? fps / memsetFps : 0;
	// The map is static, so vs_1_thread appears only when the one-thread row of this size has
	// already run in this process.
	const auto base = oneThreadFps.find({width, height});
	if (base != oneThreadFps.end() && base->second > 0)
		state.counters["vs_1_thread"] = fps / base->second;
	state.counters["drawing_threads"] = DrawerCommandQueue::Instance()->NumWorkers() + 1;
	state.counters["cores"] = double(std::thread::hardware_concurrency());
}
BENCHMARK(BM_DrawerQueue_RowFill)->Apply(SwBenchFrameThreadArgs)->UseRealTime();

} // namespace
