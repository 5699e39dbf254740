// The particle pool on the grid level of the play simulation's benchmarks.
// BM_ThinkParticles moves and ages a full pool once per call; read it
// against BM_ParticleRecordFloor, a plain loop that reads and writes each
// 120-byte record once, the memory floor of any pass over the pool.
// BM_FindParticleSubsectors sorts 4,000 particles into their subsectors as
// the renderer asks once a frame; read it against BM_PointInSubsectorLookups,
// one BSP walk per particle. BM_RunEffects runs 500 rocket trails a tic with
// the pool recycling. "pool_allocations" counts heap allocations in the
// timed loops: it must stay 0.

#include <benchmark/benchmark.h>

#include <string>

#include "combat/p_effects.h"
#include "gameflow/g_players.h"
#include "maploader/p_bsp.h"
#include "objects/dargs.h"
#include "playsim/actor.h"

#include "grid_world.h"
#include "malloc_count.h"

namespace
{

// A pool of the size with every record alive for a long while, spread over
// the level and drifting slowly.
void FillParticlePool(int size)
{
	static DArgs *args = nullptr;
	delete args;
	char program[] = "bench", option[] = "-numparticles";
	std::string value = std::to_string(size);
	char *argv[] = {program, option, value.data()};
	args = new DArgs(3, argv);
	Args = args;
	P_InitEffects();
	for (int i = 0; i < size; i++)
	{
		const DVector3 pos(Origin + 20. + (i * 977 % 8000), Origin + 20. + (i * 331 % 8000), 40.);
		P_SpawnParticle(pos, DVector3(0.25, -0.25, 0), DVector3(0, 0, 0), 0x808080, 1., 32000, 2., 0., 0., 0);
	}
}

void BM_ThinkParticles(benchmark::State &state)
{
	World();
	const int size = int(state.range(0));
	FillParticlePool(size);
	int tics = 0;
	size_t allocations = 0;
	for (auto _ : state)
	{
		const size_t before = MallocCount;
		P_ThinkParticles();
		allocations += MallocCount - before;
		if (++tics == 30000)
		{
			state.PauseTiming();
			FillParticlePool(size);
			tics = 0;
			state.ResumeTiming();
		}
	}
	state.SetItemsProcessed(state.iterations() * size);
	state.counters["pool_allocations"] = double(allocations);
	state.counters["ns_per_particle"] = benchmark::Counter(double(state.iterations()) * size,
	    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ThinkParticles)->Arg(4000)->Arg(65535);

void BM_ParticleRecordFloor(benchmark::State &state)
{
	const int size = int(state.range(0));
	FillParticlePool(size);
	for (auto _ : state)
	{
		for (particle_t &p : Particles)
		{
			p.Position.X += p.Velocity.X;
			p.TicsLeft--;
		}
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * size);
	state.counters["ns_per_particle"] = benchmark::Counter(double(state.iterations()) * size,
	    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ParticleRecordFloor)->Arg(4000)->Arg(65535);

void BM_FindParticleSubsectors(benchmark::State &state)
{
	World();
	FillParticlePool(4000);
	P_FindParticleSubsectors(); // sizes the chains once, as the first frame does
	size_t allocations = 0;
	for (auto _ : state)
	{
		const size_t before = MallocCount;
		P_FindParticleSubsectors();
		allocations += MallocCount - before;
	}
	state.counters["pool_allocations"] = double(allocations);
	state.counters["ns_per_particle"] = benchmark::Counter(double(state.iterations()) * 4000,
	    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindParticleSubsectors);

void BM_PointInSubsectorLookups(benchmark::State &state)
{
	World();
	FillParticlePool(4000);
	for (auto _ : state)
	{
		for (const particle_t &p : Particles)
			benchmark::DoNotOptimize(P_PointInSubsector(p.Position.X, p.Position.Y));
	}
	state.counters["ns_per_particle"] = benchmark::Counter(double(state.iterations()) * 4000,
	    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PointInSubsectorLookups);

void BM_RunEffects(benchmark::State &state)
{
	FGridWorld &world = World();
	FillParticlePool(4000);
	P_ClearParticles();
	const size_t first = world.actors.size();
	for (int i = 0; i < 500; i++)
	{
		AActor *rocket = world.Spawn(Origin + 100. + (i * 613 % 7800), Origin + 100. + (i * 211 % 7800), 8.);
		rocket->effects = FX_ROCKETTRAIL;
		rocket->Vel = DVector3(10, 5, 0);
	}
	players[consoleplayer].camera = world.actors[first];
	size_t allocations = 0;
	for (auto _ : state)
	{
		const size_t before = MallocCount;
		P_RunEffects();
		P_ThinkParticles();
		allocations += MallocCount - before;
	}
	state.counters["pool_allocations"] = double(allocations);
	players[consoleplayer].camera = nullptr;
	for (size_t i = world.actors.size(); i > first; i--)
	{
		world.actors.back()->Destroy();
		world.actors.pop_back();
	}
}
BENCHMARK(BM_RunEffects);

} // namespace
