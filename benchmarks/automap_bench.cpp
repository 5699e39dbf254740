// The automap's frame on generated levels of about 1,000 and 20,000 lines,
// every line and subsector seen, the whole level in a 1920 x 1080 window.
//
// BM_Automap_Frame is AM_Drawer full screen, with and without rotation, at
// "am_cheat" 0 and 2. Read it against BM_Automap_LinesOnly: the same lines
// drawn with DrawLine from a list made before the loop, the floor cost of
// drawing them. The difference is the classification and the clipping,
// which should stay one walk of the line list per portal pass.
//
// BM_Automap_Textured fills every subsector of the 20,000-line level with
// its flat through AM_drawSubsectors; read it against
// BM_Automap_TexturedFillOnly, FillSimplePoly over the same polygons made
// before the loop. Its "allocations" counter counts the heap allocations of
// the timed frames: the point list is grown in the first frame and reused
// after, so it must read 0.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench_framebuffer.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/colormatcher.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "malloc_count.h"
#include "maploader/nodebuild.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"
#include "objects/dobjtype.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "screens/am_colorsets.h"
#include "screens/am_map.h"
#include "statusbar/sbar.h"
#include "support/map_generator.h"
#include "support/map_to_level.h"
#include "swrender_bench_support.h"
#include "textures/textures.h"
#include "video/v_palette.h"
#include "video/v_video.h"

// The sanitizer build compiles the benchmarks in batches: every name of
// this file lives in its own namespace.
namespace automap_bench
{

constexpr int FrameWidth = 1920, FrameHeight = 1080;

// The display, its palette, and the colour variables matched to it.
struct MapScreen
{
	BenchFrameBuffer *Screen;

	MapScreen()
	{
		uint8_t rgb[768];
		for (int i = 0; i < 256; i++)
		{
			rgb[i * 3] = uint8_t(i);
			rgb[i * 3 + 1] = uint8_t((i * 3) & 0xff);
			rgb[i * 3 + 2] = uint8_t(255 - i);
		}
		GPalette.SetPalette(rgb);
		ColorMatcher.SetPalette(GPalette.Colors);
		Screen = new BenchFrameBuffer(FrameWidth, FrameHeight);
		for (int i = 0; i < 256; i++)
			Screen->Palette[i] = GPalette.Colors[i];
		screen = Screen;
		gST_Y = FrameHeight;
		// A colour variable finds its palette index when set while a screen
		// exists.
		for (FBaseCVar *var = CVars; var != nullptr; var = var->GetNext())
		{
			if (var->GetRealType() == CVT_Color)
				var->SetGenericRep(var->GetGenericRep(CVT_Int), CVT_Int);
		}
		Screen->Lock();
	}
	~MapScreen()
	{
		Screen->Unlock();
		screen = nullptr;
		Screen->Destroy();
	}
};

// The generated level of about that many lines, its nodes built, every line
// and subsector seen, a flat on every floor and a camera in the first room.
// Kept until a benchmark asks for another size.
struct MapLevel
{
	int Lines = 0;
	AActor *Camera = nullptr;

	void Make(int lines)
	{
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		if (Lines == lines)
			return;
		if (Camera != nullptr)
		{
			Camera->Destroy();
			Camera = nullptr;
		}
		// Texture 0 stands for none, as in a loaded game.
		static const FTextureID flat = [] {
			if (TexMan.NumTextures() == 0)
				TexMan.AddTexture(new SwBenchTexture(8, 8, "-", TEXUSE_Null));
			return TexMan.AddTexture(new SwBenchTexture(64, 64, "AMBENCHF", TEXUSE_Flat));
		}();
		MapGeneratorOptions options = OptionsForLines(lines);
		options.polyobject = false;
		const MapDesc map = GenerateMap(options);
		P_FreeLevelData();
		PutMapIntoLevel(map);
		for (unsigned i = 0; i < level.sectors.Size(); i++)
		{
			sector_t &sector = level.sectors[i];
			sector.floorplane.set(0, 0, 1, -map.sectors[i].floor);
			sector.ceilingplane.set(0, 0, -1, map.sectors[i].ceiling);
			sector.lightlevel = map.sectors[i].light;
			sector.planes[0].Texture = flat;
			sector.planes[0].xScale = sector.planes[0].yScale = 1;
		}
		TArray<FNodeBuilder::FPolyStart> spots, anchors;
		SwBenchBuildNodes(spots, anchors);
		P_BuildBlockMap();
		P_InitBlockMapGlobals();
		for (line_t &line : level.lines)
			line.flags |= 0x100;
		for (int i = 0; i < numsubsectors; i++)
			subsectors[i].flags |= 0x2;

		double minx = level.vertexes[0].x, maxx = minx, miny = level.vertexes[0].y, maxy = miny;
		for (const vertex_t &v : level.vertexes)
		{
			minx = std::min(minx, v.x);
			maxx = std::max(maxx, v.x);
			miny = std::min(miny, v.y);
			maxy = std::max(maxy, v.y);
		}
		// The whole level fits the window.
		scale_mtof = std::min(FrameWidth / (maxx - minx), FrameHeight / (maxy - miny)) * 0.95;
		scale_ftom = 1 / scale_mtof;
		view_w = FrameWidth * scale_ftom;
		view_h = FrameHeight * scale_ftom;
		view_x = (minx + maxx) / 2 - view_w / 2;
		view_y = (miny + maxy) / 2 - view_h / 2;
		view_x2 = view_x + view_w;
		view_y2 = view_y + view_h;

		auto *pawn = static_cast<AActor *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
		pawn->radius = 16;
		pawn->Height = 56;
		pawn->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		pawn->SetOrigin(options.roomSize * 0.31, options.roomSize * 0.27, 0, false);
		pawn->angle = DAngle(30.);
		Camera = pawn;
		players[consoleplayer].camera = pawn;
		Lines = lines;
	}
};

MapLevel Level;

void SetLineRate(benchmark::State &state)
{
	state.counters["lines_per_us"] =
	    benchmark::Counter(double(level.lines.Size()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
	state.counters["lines"] = double(level.lines.Size());
}

void BM_Automap_Frame(benchmark::State &state)
{
	MapScreen display;
	Level.Make(int(state.range(0)));
	am_rotate = int(state.range(1));
	am_cheat = int(state.range(2));
	automapactive = true;
	viewactive = false;
	for (auto _ : state)
		AM_Drawer();
	automapactive = false;
	am_rotate.ResetToDefault();
	am_cheat.ResetToDefault();
	SetLineRate(state);
}
BENCHMARK(BM_Automap_Frame)
    ->ArgsProduct({{1000, 20000}, {0, 1}, {0, 2}})
    ->ArgNames({"lines", "rotate", "cheat"})
    ->Unit(benchmark::kMicrosecond);

struct ScreenLine
{
	int x0, y0, x1, y1;
};

void BM_Automap_LinesOnly(benchmark::State &state)
{
	MapScreen display;
	Level.Make(int(state.range(0)));
	std::vector<ScreenLine> lines;
	lines.reserve(level.lines.Size());
	for (const line_t &line : level.lines)
	{
		lines.push_back({AM_MapToPixelX(line.v1->x), AM_MapToPixelY(line.v1->y), AM_MapToPixelX(line.v2->x),
		    AM_MapToPixelY(line.v2->y)});
	}
	const int index = ColorMatcher.Pick(255, 255, 255);
	for (auto _ : state)
	{
		for (const ScreenLine &l : lines)
			screen->DrawLine(l.x0, l.y0, l.x1, l.y1, index, 0xffffffffu);
	}
	SetLineRate(state);
}
BENCHMARK(BM_Automap_LinesOnly)->Arg(1000)->Arg(20000)->ArgName("lines")->Unit(benchmark::kMicrosecond);

// The share of the window's pixels that are not 0 after the fill over a
// cleared screen: the two textured rows must cover the same.
template <class F> double CoveredShare(F fill)
{
	uint8_t *pixels = screen->GetBuffer();
	const int pitch = screen->GetPitch();
	memset(pixels, 0, size_t(pitch) * FrameHeight);
	fill();
	size_t covered = 0;
	for (int y = 0; y < FrameHeight; y++)
		for (int x = 0; x < FrameWidth; x++)
			covered += pixels[y * pitch + x] != 0;
	return double(covered) / (double(FrameWidth) * FrameHeight);
}

void BM_Automap_Textured(benchmark::State &state)
{
	MapScreen display;
	Level.Make(20000);
	win_x = win_y = 0;
	win_w = FrameWidth;
	win_h = FrameHeight;
	// The first frame grows the point list.
	AM_drawSubsectors();
	const size_t before = MallocCount;
	for (auto _ : state)
		AM_drawSubsectors();
	state.counters["allocations"] = double(MallocCount - before);
	state.counters["subsectors"] = double(numsubsectors);
	// The share of the window the floors covered, to read against the fill
	// alone.
	state.counters["covered"] = CoveredShare([] { AM_drawSubsectors(); });
}
BENCHMARK(BM_Automap_Textured)->Unit(benchmark::kMillisecond);

void BM_Automap_TexturedFillOnly(benchmark::State &state)
{
	MapScreen display;
	Level.Make(20000);
	std::vector<std::vector<TVector2<float>>> polygons;
	std::vector<FTexture *> flats;
	for (int i = 0; i < numsubsectors; i++)
	{
		const subsector_t &sub = subsectors[i];
		std::vector<TVector2<float>> points;
		for (uint32_t j = 0; j < sub.numsegs; j++)
		{
			const vertex_t *v = sub.firstseg[j].v1;
			points.emplace_back(float(scale_mtof * (v->x - view_x)), float(FrameHeight - scale_mtof * (v->y - view_y)));
		}
		polygons.push_back(std::move(points));
		flats.push_back(TexMan(sub.sector->planes[0].Texture));
	}
	const double originx = -scale_mtof * view_x, originy = FrameHeight + scale_mtof * view_y;
	auto fill = [&] {
		for (size_t i = 0; i < polygons.size(); i++)
		{
			screen->FillSimplePoly(flats[i], polygons[i].data(), int(polygons[i].size()), originx, originy, scale_mtof,
			    scale_mtof, DAngle(0.), nullptr, PalEntry{}, 255, FrameHeight);
		}
	};
	for (auto _ : state)
		fill();
	state.counters["subsectors"] = double(numsubsectors);
	state.counters["covered"] = CoveredShare(fill);
}
BENCHMARK(BM_Automap_TexturedFillOnly)->Unit(benchmark::kMillisecond);

} // namespace automap_bench
