// The benchmark programs' entry: the boundary interfaces are filled as the
// program's entry fills them, before any benchmark calls up across a layer.

#include <benchmark/benchmark.h>

#include "program/d_interfaces.h"

int main(int argc, char **argv)
{
	D_FillInterfaces();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
