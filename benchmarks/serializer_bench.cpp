// The JSON serializer on the save path: writing a snapshot of many objects,
// compressing it, reading it back, and the object table's pointer map.

#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "objects/dobjtype.h"
#include "objects/serializer.h"
#include "objects/serializer_internal.h"
#include "objects/types.h"

// Twenty keyed values of the kinds a level snapshot is made of.
class DBenchObject : public DObject
{
	DECLARE_CLASS(DBenchObject, DObject)
	HAS_OBJECT_POINTERS
public:
	void Serialize(FSerializer &arc) override
	{
		Super::Serialize(arc);
		static const char *const ints[] = {"health", "flags", "flags2", "tid", "special"};
		static const char *const doubles[] = {"x", "y", "z", "angle", "speed"};
		static const char *const names[] = {"species", "damagetype", "painsound", "deathsound", "state"};
		static const char *const refs[] = {"target", "tracer", "master", "goal", "lastenemy"};
		for (int i = 0; i < 5; i++)
		{
			::Serialize(arc, ints[i], Ints[i], static_cast<int *>(nullptr));
			::Serialize(arc, doubles[i], Doubles[i], static_cast<double *>(nullptr));
			::Serialize(arc, names[i], Names[i], static_cast<FName *>(nullptr));
			::Serialize(arc, refs[i], Refs[i], static_cast<DObject **>(nullptr));
		}
	}

	int Ints[5] = {};
	double Doubles[5] = {};
	FName Names[5];
	DObject *Refs[5] = {};
};

// A hundred integer keys: reading finds each by a scan of the members.
class DBenchWide : public DObject
{
	DECLARE_CLASS(DBenchWide, DObject)
public:
	void Serialize(FSerializer &arc) override
	{
		Super::Serialize(arc);
		for (int i = 0; i < 100; i++)
			::Serialize(arc, Keys()[i].c_str(), Values[i], static_cast<int *>(nullptr));
	}

	static const std::vector<std::string> &Keys()
	{
		static std::vector<std::string> keys = [] {
			std::vector<std::string> made;
			for (int i = 0; i < 100; i++)
				made.push_back("field" + std::to_string(i));
			return made;
		}();
		return keys;
	}

	int Values[100] = {};
};

IMPLEMENT_CLASS(DBenchObject, false, true)
IMPLEMENT_POINTERS_START(DBenchObject)
IMPLEMENT_POINTER(Refs[0])
IMPLEMENT_POINTER(Refs[1])
IMPLEMENT_POINTER(Refs[2])
IMPLEMENT_POINTER(Refs[3])
IMPLEMENT_POINTER(Refs[4])
IMPLEMENT_POINTERS_END
IMPLEMENT_CLASS(DBenchWide, false, false)

namespace
{

// This program's own classes are recorded in its own "creg" section, which
// the engine's library does not see unless it is handed over before the
// classes are registered.
extern ClassReg *const BenchClassesStart[] __asm__("__start_creg") __attribute__((visibility("hidden")));
extern ClassReg *const BenchClassesStop[] __asm__("__stop_creg") __attribute__((visibility("hidden")));

void EnsureClasses()
{
	if (RUNTIME_CLASS(DObject) == nullptr)
	{
		ClassReg::AddSection(BenchClassesStart, BenchClassesStop);
		PClass::StaticInit();
	}
}

// Objects filled with game-like values and references to random others.
std::vector<DObject *> MakeObjects(size_t count, bool wide)
{
	EnsureClasses();
	std::mt19937 random(1234);
	std::vector<DObject *> objects;
	for (size_t i = 0; i < count; i++)
	{
		if (wide)
		{
			auto *obj = new DBenchWide;
			for (int &value : obj->Values)
				value = int(random() % 100000);
			objects.push_back(obj);
		}
		else
		{
			objects.push_back(new DBenchObject);
		}
	}
	if (!wide)
	{
		static const char *const names[] = {"Zombie", "Fire", "grunt/pain", "grunt/death", "See"};
		for (DObject *obj : objects)
		{
			auto *bench = static_cast<DBenchObject *>(obj);
			for (int i = 0; i < 5; i++)
			{
				bench->Ints[i] = int(random() % 5000);
				bench->Doubles[i] = double(int(random() % 100000)) / 65536.0 * 3;
				bench->Names[i] = FName(names[(i + random()) % 5]);
				bench->Refs[i] = objects[random() % objects.size()];
			}
		}
	}
	return objects;
}

// The objects are reachable from nothing; nothing collects while a
// benchmark runs, since only the main loop and the thinker pass step the
// collector.
void Release(std::vector<DObject *> &objects)
{
	for (DObject *obj : objects)
		obj->Destroy();
	GC::FullGC();
	GC::FullGC();
}

std::string WriteSnapshot(std::vector<DObject *> &objects, bool pretty, FCompressedBuffer *keep = nullptr)
{
	FSerializer arc;
	arc.OpenWriter(pretty);
	arc.BeginArray("root");
	for (DObject *&obj : objects)
		Serialize(arc, nullptr, obj, static_cast<DObject **>(nullptr));
	arc.EndArray();
	FCompressedBuffer buffer = arc.GetCompressedOutput();
	std::string text;
	if (keep != nullptr)
		*keep = buffer;
	else
		delete[] buffer.Payload;
	text.assign(arc.WriteState->mOutString.GetString(), arc.WriteState->mOutString.GetSize());
	return text;
}

// Writing: references turned into the table, the table written, the text
// deflated. Arguments: object count, pretty.
void BM_SerializerWrite(benchmark::State &state)
{
	std::vector<DObject *> objects = MakeObjects(size_t(state.range(0)), false);
	size_t bytes = 0;
	for (auto _ : state)
	{
		std::string text = WriteSnapshot(objects, state.range(1) != 0);
		bytes += text.size();
	}
	state.SetBytesProcessed(int64_t(bytes));
	state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
	Release(objects);
}
BENCHMARK(BM_SerializerWrite)->Args({1000, 0})->Args({1000, 1})->Args({10000, 0})->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

// The deflate of a document of about a megabyte, alone.
void BM_SerializerCompress(benchmark::State &state)
{
	std::mt19937 random(99);
	size_t bytes = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		FSerializer arc;
		arc.OpenWriter(false);
		arc.BeginArray("values");
		for (int i = 0; i < 60000; i++)
		{
			double value = double(int(random() % 1000000)) / 65536.0;
			Serialize(arc, nullptr, value, static_cast<double *>(nullptr));
		}
		arc.EndArray();
		state.ResumeTiming();
		FCompressedBuffer buffer = arc.GetCompressedOutput();
		bytes += buffer.UnpackedSize;
		benchmark::DoNotOptimize(buffer.Payload);
		state.PauseTiming();
		delete[] buffer.Payload;
		state.ResumeTiming();
	}
	state.SetBytesProcessed(int64_t(bytes));
	state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_SerializerCompress)->Unit(benchmark::kMillisecond);

// Reading: parse, create every object, fill every object. Arguments: object
// count, wide objects (100 keys each).
void BM_SerializerRead(benchmark::State &state)
{
	bool wide = state.range(1) != 0;
	std::vector<DObject *> objects = MakeObjects(size_t(state.range(0)), wide);
	FCompressedBuffer packed = {};
	std::string text = WriteSnapshot(objects, false, &packed);
	Release(objects);

	size_t bytes = 0;
	int round = 0;
	for (auto _ : state)
	{
		FSerializer arc;
		arc.OpenReader(&packed);
		arc.ReadObjects(false);
		arc.Close();
		bytes += text.size();
		if (++round % 8 == 0)
		{
			state.PauseTiming();
			GC::FullGC();
			GC::FullGC();
			state.ResumeTiming();
		}
	}
	delete[] packed.Payload;
	GC::FullGC();
	GC::FullGC();
	state.SetBytesProcessed(int64_t(bytes));
	state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SerializerRead)->Args({1000, 0})->Args({10000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);

// The share of a power-of-two table's main positions that the addresses
// reach: with 16-byte aligned blocks, hashing the raw address reaches only
// one in sixteen, and chains grow accordingly.
template<class Traits>
double MainPositionsUsed(const std::vector<DObject *> &objects)
{
	size_t size = 1;
	while (size < objects.size())
		size <<= 1;
	std::set<size_t> used;
	for (DObject *obj : objects)
		used.insert(Traits::Hash(obj) & (size - 1));
	return double(used.size()) / double(objects.size());
}

// Lookups in the object table's map over real heap addresses. Argument: 0
// the map's own traits, 1 the plain folded address.
void BM_ObjectMapLookup(benchmark::State &state)
{
	std::vector<DObject *> objects = MakeObjects(10000, false);
	bool plain = state.range(0) != 0;
	TMap<DObject *, int, FObjectPointerHash> shifted;
	TMap<DObject *, int> folded;
	for (size_t i = 0; i < objects.size(); i++)
	{
		shifted.Insert(objects[i], int(i));
		folded.Insert(objects[i], int(i));
	}
	size_t i = 0;
	for (auto _ : state)
	{
		if (plain)
			benchmark::DoNotOptimize(folded.CheckKey(objects[i]));
		else
			benchmark::DoNotOptimize(shifted.CheckKey(objects[i]));
		if (++i == objects.size())
			i = 0;
	}
	state.counters["positions_used"] = plain ? MainPositionsUsed<THashTraits<DObject *>>(objects)
	                                         : MainPositionsUsed<FObjectPointerHash>(objects);
	state.SetItemsProcessed(int64_t(state.iterations()));
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sizeof(DObject *)));
	Release(objects);
}
BENCHMARK(BM_ObjectMapLookup)->Arg(0)->Arg(1);

// A three-level family of script classes with fifty fields between them, as
// the script compiler lays them out: numbers, doubles, texts, names, object
// references and a dynamic array.
struct FScriptFamily
{
	PClass *Leaf;
	TArray<PField *> Fields;
};

FScriptFamily &ScriptFamily()
{
	static FScriptFamily family = [] {
		EnsureClasses();
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
		FScriptFamily made;
		PType *kinds[] = {TypeSInt32, TypeFloat64, TypeString, TypeName, NewPointer(RUNTIME_CLASS(DObject))};
		PClass *cls = RUNTIME_CLASS(DObject);
		int field = 0;
		for (int level = 0; level < 3; level++)
		{
			FString name;
			name.Format("BenchScriptLevel%d", level);
			cls = cls->CreateDerivedClass(FName(name.GetChars()), cls->Size);
			const int count = level == 2 ? 16 : 17;
			for (int i = 0; i < count; i++, field++)
			{
				FString fieldname;
				fieldname.Format("field%d", field);
				PType *type = field == 49 ? NewDynArray(TypeSInt32) : kinds[field % 5];
				made.Fields.Push(cls->AddField(FName(fieldname.GetChars()), type));
			}
			cls->InitializeDefaults();
		}
		made.Leaf = cls;
		return made;
	}();
	return family;
}

std::vector<DObject *> MakeScriptObjects(size_t count)
{
	FScriptFamily &family = ScriptFamily();
	std::mt19937 random(4321);
	std::vector<DObject *> objects;
	for (size_t i = 0; i < count; i++)
		objects.push_back(family.Leaf->CreateNew());
	static const char *const names[] = {"Zombie", "Fire", "grunt/pain", "grunt/death", "See"};
	for (DObject *obj : objects)
	{
		auto *base = reinterpret_cast<uint8_t *>(obj);
		for (unsigned i = 0; i < family.Fields.Size(); i++)
		{
			uint8_t *at = base + family.Fields[i]->FieldOffset;
			if (i == 49)
			{
				for (int n = 0; n < 4; n++)
					reinterpret_cast<TArray<int> *>(at)->Push(int(random() % 1000));
				continue;
			}
			switch (i % 5)
			{
			case 0: *reinterpret_cast<int *>(at) = int(random() % 5000); break;
			case 1: *reinterpret_cast<double *>(at) = double(int(random() % 100000)) / 65536.0; break;
			case 2: reinterpret_cast<FString *>(at)->Format("text %u", unsigned(random() % 100)); break;
			case 3: *reinterpret_cast<int *>(at) = FName(names[random() % 5]).GetIndex(); break;
			default: *reinterpret_cast<DObject **>(at) = objects[random() % objects.size()]; break;
			}
		}
	}
	return objects;
}

// Each object's sections inside its own JSON object, as the object table
// has them; the table itself follows under "objects".
size_t WriteScriptFields(FSerializer &arc, const std::vector<DObject *> &objects)
{
	arc.BeginArray("fields");
	for (DObject *obj : objects)
	{
		arc.BeginObject(nullptr);
		arc.AddString("classtype", obj->GetClass()->TypeIdent.GetChars());
		obj->GetClass()->WriteAllFields(arc, obj);
		arc.EndObject();
	}
	arc.EndArray();
	return arc.WriteState->mOutString.GetSize();
}

// Writing and reading the script fields of 10,000 objects. Reading looks up
// every key as a name, without creating one, and then as a symbol of the
// class. Argument: 0 writing, 1 reading.
void BM_SaveScriptFields(benchmark::State &state)
{
	std::vector<DObject *> objects = MakeScriptObjects(10000);
	size_t bytes = 0;
	if (state.range(0) == 0)
	{
		for (auto _ : state)
		{
			FSerializer arc;
			arc.OpenWriter(false);
			bytes += WriteScriptFields(arc, objects);
		}
	}
	else
	{
		FSerializer writer;
		writer.OpenWriter(false);
		size_t size = WriteScriptFields(writer, objects);
		FCompressedBuffer packed = writer.GetCompressedOutput();
		writer.Close();
		FSerializer arc;
		arc.OpenReader(&packed);
		arc.ReadObjects(false);
		for (auto _ : state)
		{
			arc.BeginArray("fields");
			for (DObject *obj : objects)
			{
				arc.BeginObject(nullptr);
				benchmark::DoNotOptimize(obj->GetClass()->ReadAllFields(arc, obj));
				arc.EndObject();
			}
			arc.EndArray();
			bytes += size;
		}
		arc.Close();
		delete[] packed.Payload;
	}
	state.SetBytesProcessed(int64_t(bytes));
	state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
	Release(objects);
}
BENCHMARK(BM_SaveScriptFields)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
