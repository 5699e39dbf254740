// Reading a large text map: a 64 x 64 grid of square sectors joined by
// two-sided lines, with 2,000 things, in the namespace with the most keys,
// some of them user keys. One iteration is one whole parse into the level,
// the level arrays included.

#include <benchmark/benchmark.h>

#include <string>

#include "gameflow/g_level.h"
#include "maploader/mapthing.h"
#include "maploader/p_setup.h"
#include "maploader/p_uymf.h"
#include "maploader/p_uymfkeys.h"
#include "mapspecials/p_tags.h"

namespace
{

// 64 cells a side gives 65 x 65 = 4,225 vertices and 4,096 sectors.
constexpr int UymfCells = 64;
constexpr int UymfCellSize = 128;
constexpr int Things = 2000;

class BenchTextMapParser : public UYMFParser
{
public:
	using UYMFParser::ParseText;
	using UYMFParser::UYMFParser;
};

int Vertex(int column, int row)
{
	// Index of a grid vertex in the order GridTextMap writes them, rows outer and columns inner;
	// for example column 3, row 2 is 2 * 65 + 3 = 133.
	return row * (UymfCells + 1) + column;
}

// The sidedefs are numbered as the lines are written: each line's front,
// then its back when it has one.
std::string GridTextMap()
{
	std::string text = "namespace = \"Quorvane\";\n";
	for (int row = 0; row <= UymfCells; row++)
	{
		for (int column = 0; column <= UymfCells; column++)
		{
			text += "vertex { x = " + std::to_string(column * UymfCellSize) + ".0; y = " + std::to_string(row * UymfCellSize) +
			        ".0; }\n";
		}
	}
	for (int i = 0; i < UymfCells * UymfCells; i++)
	{
		// Floors step through 0 to 48 and light levels run from 96 to 223, so neighbouring sectors
		// differ.
		text += "sector\n{\nheightfloor = " + std::to_string(i % 7 * 8) +
		        ";\nheightceiling = 128;\ntexturefloor = \"-\";\ntextureceiling = \"-\";\nlightlevel = " +
		        std::to_string(96 + i % 128) + ";\n";
		// Every fifth sector gets a tag, gravity and a user key; for example sector 55 gets id 6
		// and user_depth 55.
		if (i % 5 == 0)
			text += "id = " + std::to_string(i % 50 + 1) + ";\ngravity = 0.5;\nuser_depth = " + std::to_string(i) + ";\n";
		text += "}\n";
	}
	int sides = 0;
	// The front side takes the current count and the back the next one. The sidedefs are held in
	// sidetext and appended after their linedef, so the sidedefs appear in the order they are
	// numbered.
	auto line = [&](int v1, int v2, int front, int back) {
		text += "linedef\n{\nv1 = " + std::to_string(v1) + ";\nv2 = " + std::to_string(v2) + ";\nsidefront = " +
		        std::to_string(sides) + ";\n";
		std::string sidetext = "sidedef { sector = " + std::to_string(front) + "; offsetx = 4; }\n";
		sides++;
		if (back >= 0)
		{
			text += "sideback = " + std::to_string(sides) + ";\ntwosided = true;\n";
			sidetext += "sidedef { sector = " + std::to_string(back) + "; scalex_mid = 2.0; }\n";
			sides++;
		}
		else
		{
			text += "blocking = true;\n";
		}
		text += "}\n" + sidetext;
	};
	for (int row = 0; row <= UymfCells; row++)
	{
		for (int column = 0; column < UymfCells; column++)
		{
			// On row 0 there is no sector below, and on row 64 none above. The line then keeps its
			// one sector as the front, one-sided and blocking. For example, row 0, column 5 gives
			// front 5 and no back.
			const int above = row < UymfCells ? row * UymfCells + column : -1;
			const int below = row > 0 ? (row - 1) * UymfCells + column : -1;
			line(Vertex(column, row), Vertex(column + 1, row), above >= 0 ? above : below, above >= 0 ? below : -1);
		}
	}
	for (int column = 0; column <= UymfCells; column++)
	{
		for (int row = 0; row < UymfCells; row++)
		{
			// Left is the front when it exists; on column 0 the right sector becomes the one-sided
			// front.
			const int right = column < UymfCells ? row * UymfCells + column : -1;
			const int left = column > 0 ? row * UymfCells + column - 1 : -1;
			line(Vertex(column, row), Vertex(column, row + 1), left >= 0 ? left : right, left >= 0 ? right : -1);
		}
	}
	for (int i = 0; i < Things; i++)
	{
		// The modulus of 8,160 keeps things between 16 and 8,175 inside the 8,192-unit grid, with
		// types 3000 to 3019.
		text += "thing\n{\nx = " + std::to_string(16 + (i * 37) % (UymfCells * UymfCellSize - 32)) + ".0;\ny = " +
		        std::to_string(16 + (i * 91) % (UymfCells * UymfCellSize - 32)) + ".0;\nangle = " + std::to_string(i % 360) +
		        ";\ntype = " + std::to_string(3000 + i % 20) +
		        ";\nskill1 = true;\nskill2 = true;\nskill3 = true;\nsingle = true;\ncoop = true;\ndm = true;\n";
		if (i % 10 == 0)
			text += "user_tag = " + std::to_string(i) + ";\n";
		text += "}\n";
	}
	return text;
}

void BM_ParseTextMap(benchmark::State &state)
{
	// Static, so the text is built once for every run of the benchmark.
	static const std::string text = GridTextMap();
	FMissingTextureTracker missing;
	for (auto _ : state)
	{
		// Clearing the previous parse's level is kept out of the timing.
		state.PauseTiming();
		P_FreeLevelData();
		tagManager.Reset();
		vertexdatas.Clear();
		state.ResumeTiming();

		BenchTextMapParser parser(missing);
		linemap.Clear();
		parser.ParseText("TEXTMAP", text.data(), text.size());
		benchmark::DoNotOptimize(level.lines.Data());
	}
	// The text holds 8,320 linedefs (256 of them one-sided) and 16,384 sidedefs.
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
	state.counters["lines"] = double(level.lines.Size());
	state.counters["sides"] = double(level.sides.Size());
	state.counters["things"] = double(MapThingsConverted.Size());
	// Freed only after the counters have read the last parse's arrays.
	P_FreeLevelData();
	tagManager.Reset();
}
BENCHMARK(BM_ParseTextMap)->Unit(benchmark::kMillisecond);

} // namespace
