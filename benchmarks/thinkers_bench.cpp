// The per-tic thinker pass and the collector: every actor, mover, light and
// script runner of the play simulation is a thinker, and the collector runs
// between them.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "objects/dobject.h"
#include "objects/dobjtype.h"
#include "objects/dthinker.h"

namespace
{

// A node with the pointer members of a typical play object.
class DBenchNode : public DObject
{
	DECLARE_CLASS(DBenchNode, DObject)
	HAS_OBJECT_POINTERS
public:
	TGCPtr<DObject> Left;
	TGCPtr<DObject> Right;
	DObject *Raw = nullptr;
};

IMPLEMENT_CLASS(DBenchNode, false, true)
IMPLEMENT_POINTERS_START(DBenchNode)
IMPLEMENT_POINTER(Left)
IMPLEMENT_POINTER(Right)
IMPLEMENT_POINTERS_END

// A thinker with an empty Tick.
class DBenchThinker : public DThinker
{
	DECLARE_CLASS(DBenchThinker, DThinker)
public:
	using DThinker::DThinker;
	void Tick() override {}
};

IMPLEMENT_CLASS(DBenchThinker, false, false)

void Startup()
{
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
}

// Destroys everything a benchmark made.
void Cleanup()
{
	DThinker::DestroyAllThinkers();
	GC::DelSoftRootHead();
	GC::FullGC();
	GC::FullGC();
}

// A binary tree of live nodes under one soft root.
DBenchNode *BuildLiveTree(int64_t count)
{
	std::vector<DBenchNode *> nodes;
	nodes.reserve(size_t(count));
	auto *root = new DBenchNode;
	GC::AddSoftRoot(root);
	nodes.push_back(root);
	for (int64_t i = 1; i < count; i++)
	{
		auto *node = new DBenchNode;
		DBenchNode *parent = nodes[size_t(i - 1) / 2];
		if (i % 2 == 1)
			parent->Left = node;
		else
			parent->Right = node;
		nodes.push_back(node);
	}
	return root;
}

void BM_GC_FullCollect(benchmark::State &state)
{
	Startup();
	int64_t live = state.range(0);
	int64_t garbage = live / 10;
	BuildLiveTree(live);
	GC::FullGC();
	for (auto _ : state)
	{
		state.PauseTiming();
		for (int64_t i = 0; i < garbage; i++)
		{
			auto *junk = new DBenchNode;
			junk->Left = junk;
		}
		state.ResumeTiming();
		GC::FullGC();
	}
	state.SetItemsProcessed(state.iterations() * (live + garbage));
	Cleanup();
}
BENCHMARK(BM_GC_FullCollect)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GC_IncrementalCycle(benchmark::State &state)
{
	Startup();
	BuildLiveTree(10000);
	GC::FullGC();
	int64_t steps = 0, cycles = 0;
	double stepSeconds = 0;
	for (auto _ : state)
	{
		// A short-lived object per round, as effects and iterators are.
		auto *junk = new DBenchNode;
		benchmark::DoNotOptimize(junk);
		if (GC::AllocBytes >= GC::Threshold)
		{
			int before = GC::State;
			auto start = std::chrono::steady_clock::now();
			GC::Step();
			stepSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			steps++;
			if (before != GC::GCS_Pause && GC::State == GC::GCS_Pause)
				cycles++;
		}
	}
	state.counters["steps_per_cycle"] = cycles > 0 ? double(steps) / double(cycles) : 0.0;
	state.counters["ns_per_step"] = steps > 0 ? stepSeconds * 1e9 / double(steps) : 0.0;
	state.counters["cycles"] = double(cycles);
	Cleanup();
}
BENCHMARK(BM_GC_IncrementalCycle);

void BM_RunThinkers(benchmark::State &state)
{
	Startup();
	int64_t count = state.range(0);
	for (int64_t i = 0; i < count; i++)
		new DBenchThinker(STAT_FIRST_THINKING + int(i % 64));
	// The game's tics run once the scripts are compiled; none of them
	// overrides Tick here.
	const bool operational = PClass::bVMOperational;
	PClass::bVMOperational = true;
	// The first pass moves them out of the fresh lists.
	DThinker::RunThinkers();
	// The collector stays out of the measurement.
	size_t threshold = GC::Threshold;
	GC::Threshold = SIZE_MAX - 2;
	size_t allocated = GC::AllocBytes;
	for (auto _ : state)
		DThinker::RunThinkers();
	state.counters["bytes_allocated"] = double(GC::AllocBytes - allocated);
	state.counters["ns_per_thinker"] = benchmark::Counter(double(state.iterations() * count),
	    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	GC::Threshold = threshold;
	PClass::bVMOperational = operational;
	Cleanup();
}
BENCHMARK(BM_RunThinkers)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_WriteBarrier(benchmark::State &state)
{
	Startup();
	auto *holder = new DBenchNode;
	auto *target = new DBenchNode;
	GC::AddSoftRoot(holder);
	// Black holder, gray target: the barrier's test fails fast.
	holder->White2Gray();
	holder->Gray2Black();
	target->White2Gray();
	for (auto _ : state)
	{
		holder->Raw = target;
		GC::WriteBarrier(holder, target);
		benchmark::DoNotOptimize(holder->Raw);
	}
	state.counters["ns_per_store"] =
	    benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	holder->MakeWhite();
	target->MakeWhite();
	Cleanup();
}
BENCHMARK(BM_WriteBarrier);

} // namespace
