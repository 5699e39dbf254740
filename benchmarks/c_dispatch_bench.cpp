// Command dispatch: key bindings send "+action" and "-action" texts for every
// key press and release, and the table holds a few hundred commands, so the
// hash lookup and the lazy tokeniser are measured.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "console/c_buttons.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"

namespace
{

// Fills the table to about the size the program itself has.
struct FCommandLoad
{
	FCommandLoad()
	{
		for (int i = 0; i < 300; i++)
			Extra.push_back(std::make_unique<FConsoleCommand>(("bench_cmd" + std::to_string(i)).c_str(), nullptr));
	}
	std::vector<std::unique_ptr<FConsoleCommand>> Extra;
};

void BM_FindByName(benchmark::State &state)
{
	FCommandLoad load;
	const char *const names[] = { "bench_cmd17", "BENCH_CMD250", "md5sum", "cmdlist", "bench_missing" };
	size_t i = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(FConsoleCommand::FindByName(names[i]));
		i = (i + 1) % std::size(names);
	}
}
BENCHMARK(BM_FindByName);

void BM_ButtonPressAndRelease(benchmark::State &state)
{
	FCommandLoad load;
	int saved = gamestate;
	gamestate = FullConsole;
	for (auto _ : state)
	{
		C_DoCommand("+forward", 17);
		C_DoCommand("-forward", 17);
	}
	gamestate = saved;
	benchmark::DoNotOptimize(Button_Forward.IsDown);
}
BENCHMARK(BM_ButtonPressAndRelease);

void BM_Tokenise(benchmark::State &state)
{
	for (auto _ : state)
	{
		FCommandLine args("bind \"kp_enter\" \"say \\\"hello there\\\"\" extra words here");
		benchmark::DoNotOptimize(args[args.argc() - 1]);
	}
}
BENCHMARK(BM_Tokenise);

} // namespace
