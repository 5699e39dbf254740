// The geometry part of a level snapshot: the lines and sectors of the grid
// level (4,096 sectors, 8,320 lines) written against the loaded-map copies
// after 5 % of the sectors moved their floors, and read back. The difference
// rule keeps an unchanged element to an empty object; compare with
// BM_SerializerWrite and BM_SerializerRead for the cost of whole objects.

#include <benchmark/benchmark.h>

#include <string>

#include "gameflow/g_mapbackup.h"
#include "grid_world.h"
#include "objects/serializer.h"

namespace
{

// Every twentieth sector's floor lowered, as movers leave a level.
void MoveFivePercent()
{
	static bool moved = false;
	if (moved)
		return;
	P_BackupMapData();
	for (unsigned i = 0; i < level.sectors.Size(); i += 20)
		level.sectors[i].floorplane.D += 8;
	moved = true;
}

void WriteGeometry(FSerializer &arc)
{
	arc.BeginArray("linedefs");
	for (unsigned i = 0; i < level.lines.Size(); i++)
		Serialize(arc, nullptr, level.lines[i], &BackupLines[i]);
	arc.EndArray();
	arc.BeginArray("sectors");
	for (unsigned i = 0; i < level.sectors.Size(); i++)
		Serialize(arc, nullptr, level.sectors[i], &BackupSectors[i]);
	arc.EndArray();
}

std::string GeometryText()
{
	FSerializer arc;
	arc.OpenWriter(false);
	WriteGeometry(arc);
	FCompressedBuffer buffer = arc.GetCompressedOutput();
	std::string text(buffer.UnpackedSize, '\0');
	buffer.Decompress(text.data());
	delete[] buffer.Payload;
	return text;
}

void BM_SerializeLevelGeometryWrite(benchmark::State &state)
{
	World();
	MoveFivePercent();
	size_t written = 0;
	for (auto _ : state)
	{
		FSerializer arc;
		arc.OpenWriter(false);
		WriteGeometry(arc);
		FCompressedBuffer buffer = arc.GetCompressedOutput();
		written = buffer.UnpackedSize;
		delete[] buffer.Payload;
	}
	const double elements = double(level.lines.Size() + level.sectors.Size());
	state.counters["KB"] = double(written) / 1024.;
	state.counters["bytes_per_element"] = double(written) / elements;
	// Sectors and lines left as empty objects by the difference rule.
	state.counters["left_out"] = (elements - double(level.sectors.Size() / 20 + 1)) / elements;
}
BENCHMARK(BM_SerializeLevelGeometryWrite)->Unit(benchmark::kMillisecond);

void BM_SerializeLevelGeometryRead(benchmark::State &state)
{
	World();
	MoveFivePercent();
	const std::string text = GeometryText();
	for (auto _ : state)
	{
		FSerializer arc;
		arc.OpenReader(text.data(), text.size());
		arc.ReadObjects(false);
		if (arc.BeginArray("linedefs"))
		{
			for (unsigned i = 0; i < level.lines.Size(); i++)
				Serialize(arc, nullptr, level.lines[i], static_cast<line_t *>(nullptr));
			arc.EndArray();
		}
		if (arc.BeginArray("sectors"))
		{
			for (unsigned i = 0; i < level.sectors.Size(); i++)
				Serialize(arc, nullptr, level.sectors[i], static_cast<sector_t *>(nullptr));
			arc.EndArray();
		}
	}
	state.counters["KB"] = double(text.size()) / 1024.;
}
BENCHMARK(BM_SerializeLevelGeometryRead)->Unit(benchmark::kMillisecond);

} // namespace
