// Start-up lookups of native registration: binding every native
// declaration of the scripts to its record, and every flag name in the
// actor definitions to its flag.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "objects/dobjtype.h"
#include "objects/types.h"
#include "player/a_weapons.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmfunction.h"

namespace
{

// The native function objects own their names; the class system's
// shutdown, which a benchmark never reaches, would destroy them.
struct FFunctionCleanup
{
	~FFunctionCleanup() { VMFunction::DestroyAll(); }
};

int Synthetic(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	return 0;
}

// 1,000 records over 50 classes beside the engine's own, so that the
// table is about the size the complete engine registers.
struct FSyntheticRecords
{
	std::vector<std::string> Classes, Functions;
	std::vector<AFuncDesc> Records;
	std::vector<const AFuncDesc *> Slots;
	std::vector<VMNativeFunction *> Objects;

	FSyntheticRecords()
	{
		for (int c = 0; c < 50; c++)
			Classes.push_back("_Synthetic" + std::to_string(c));
		for (int f = 0; f < 20; f++)
			Functions.push_back("Function" + std::to_string(f));
		Objects.resize(1000);
		for (int i = 0; i < 1000; i++)
			Records.push_back({Classes[i / 20].c_str(), Functions[i % 20].c_str(), Synthetic, &Objects[i]});
		for (const AFuncDesc &record : Records)
			Slots.push_back(&record);
		FRecordSections<AFuncDesc>::Add(Slots.data(), Slots.data() + Slots.size());
	}
};

void Register()
{
	static FSyntheticRecords records;
	static FFunctionCleanup cleanup;
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	if (TypeSInt32 == nullptr)
		PType::StaticInit();
	if (NativeFunctionTable.Size() == 0)
		InitThingdef();
}

void BM_Natives_FindFunction(benchmark::State &state)
{
	Register();
	std::vector<std::pair<PStruct *, const char *>> keys;
	for (int c = 0; c < 50; c += 7)
		keys.push_back({NewNativeStruct(FName(("Synthetic" + std::to_string(c)).c_str()), nullptr), "function13"});
	keys.push_back({TypeStringStruct, "mid"});
	keys.push_back({NewNativeStruct(FName("DynArray_I32"), nullptr), "Push"});
	keys.push_back({TypeStringStruct, "NoSuchMethod"});
	size_t i = 0;
	for (auto _ : state)
	{
		const auto &key = keys[i++ % keys.size()];
		benchmark::DoNotOptimize(FindFunction(key.first, key.second));
	}
	state.counters["records"] = double(NativeFunctionTable.Size());
}
BENCHMARK(BM_Natives_FindFunction);

void BM_FindFlag(benchmark::State &state)
{
	Register();
	const PClass *weapon = RUNTIME_CLASS(AWeapon);
	struct Key
	{
		const char *Part1, *Part2;
	} keys[] = {
		{"SOLID", nullptr}, {"NOAUTOFIRE", nullptr}, {"Inventory", "QUIET"}, {"Weapon", "EXPLOSIVE"},
		{"FIREDAMAGE", nullptr}, {"NOSUCHFLAG", nullptr},
	};
	size_t i = 0;
	for (auto _ : state)
	{
		const Key &key = keys[i++ % (sizeof(keys) / sizeof(keys[0]))];
		benchmark::DoNotOptimize(FindFlag(weapon, key.Part1, key.Part2, false));
	}
}
BENCHMARK(BM_FindFlag);

} // namespace
