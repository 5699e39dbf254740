// State label lookups: every label jump of the play simulation runs one, by
// label path or by the label value compiled into a script.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "actors/info.h"
#include "actors/statedefinitions.h"
#include "objects/dobjtype.h"
#include "objects/types.h"
#include "playsim/actor.h"

namespace
{

constexpr int TopLabels = 64;

// A class of 64 top-level labels, the i-th with i % 9 sub-labels, each
// label and sub-label with a state of its own.
PClassActor *LabelledClass()
{
	static PClassActor *cls = [] {
		PClass::StaticInit();
		PType::StaticInit();
		auto *root = static_cast<PClassActor *>(RUNTIME_CLASS(AActor));
		auto *made = static_cast<PClassActor *>(root->CreateDerivedClass(FName("BenchLabelled"), root->Size));
		FStateDefinitions statedef;
		statedef.MakeStateDefines(nullptr);
		FState templ = {};
		for (int i = 0; i < TopLabels; i++)
		{
			std::string label = "Label" + std::to_string(i);
			statedef.AddStateLabel(label.c_str());
			statedef.AddStates(&templ, "A", FScriptPosition("bench", i));
			statedef.SetStop();
			for (int j = 0; j < i % 9; j++)
			{
				std::string sub = label + ".Sub" + std::to_string(j) + ".Leaf";
				statedef.AddStateLabel((label + ".Sub" + std::to_string(j)).c_str());
				statedef.AddStateLabel(sub.c_str());
				statedef.AddStates(&templ, "B", FScriptPosition("bench", i));
				statedef.SetStop();
			}
		}
		reinterpret_cast<AActor *>(made->DefaultInstance)->Finalize(statedef);
		return made;
	}();
	return cls;
}

void BM_FindState(benchmark::State &state)
{
	PClassActor *cls = LabelledClass();
	const int depth = int(state.range(0));
	// Paths of the given depth through labels with enough sub-labels.
	std::vector<std::vector<FName>> paths;
	for (int i = 8; i < TopLabels; i += 9)
	{
		std::vector<FName> path = {FName(("Label" + std::to_string(i)).c_str()), FName("Sub3"), FName("Leaf")};
		path.resize(size_t(depth));
		paths.push_back(path);
	}
	size_t next = 0;
	for (auto _ : state)
	{
		std::vector<FName> &path = paths[next];
		benchmark::DoNotOptimize(cls->FindState(depth, path.data(), true));
		next = next + 1 < paths.size() ? next + 1 : 0;
	}
}
BENCHMARK(BM_FindState)->Arg(1)->Arg(2)->Arg(3);

// The reference: a binary search over 64 sorted integers.
void BM_LowerBound64(benchmark::State &state)
{
	std::vector<int> keys(TopLabels);
	for (int i = 0; i < TopLabels; i++)
		keys[i] = 3 * i + 1;
	int probe = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(std::lower_bound(keys.begin(), keys.end(), probe));
		probe = probe < 3 * TopLabels ? probe + 7 : 0;
	}
}
BENCHMARK(BM_LowerBound64);

// One label value of each form: a single name, a stored state, a stored
// path, and an offset from a stored state.
void BM_GetStateLabel(benchmark::State &state)
{
	PClassActor *cls = LabelledClass();
	StateLabels.Clear();
	int value = 0;
	switch (state.range(0))
	{
	case 0:
		value = 0x10000000 + FName("Label40").GetIndex();
		break;
	case 1:
		value = StateLabels.AddPointer(cls->StateArray + 5);
		break;
	case 2:
	{
		FName path[] = {FName("Label17"), FName("Sub2"), FName("Leaf")};
		value = StateLabels.AddNames(path, 3);
		break;
	}
	default:
		value = int(0x80000000u | 2u << 16 | unsigned(StateLabels.AddPointer(cls->StateArray + 5)));
		break;
	}
	for (auto _ : state)
		benchmark::DoNotOptimize(StateLabels.GetState(value, cls, false));
}
BENCHMARK(BM_GetStateLabel)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

} // namespace
