// A whole frame of a map of the test game from its player start (MAP02:
// the start hall facing east, the steps, the upper hall with its platform
// and the door's frame beyond; MAP04, the fight: the start room facing
// east down the door and the corridor into the hall), walls, floors,
// ceilings and the sky mapping, as the software renderer draws them into a canvas. The map is
// the generator's own, its nodes built by the engine's node builder as at
// load; its textures are stand-ins of the test game's names and sizes with
// patterned pixels (the drawers' cost does not depend on the colours).
//
// Each row is one map, size and thread setting: wall_ms is the wall-clock
// time of a frame, cpu_ms the processor time all threads of the process
// spent on it, vs_1_thread (for "all cores") the speed-up in wall time over
// one drawing thread at the same map and size, bands the row bands the
// frame's drawing was split into. Read the rows of a map and size together.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "console/g_state.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "generator/testgame.h"
#include "maploader/nodebuild.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"
#include "objects/dobjtype.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "support/map_to_level.h"
#include "swrender_bench_support.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_skymap.h"
#include "swrenderer/scene/r_swrenderer.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/viewimports.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"
#include "video/v_video.h"

namespace
{

// The test game's wall textures and flats, by name and size.
struct TestGameBenchImage
{
	const char *Name;
	int Width, Height;
	ETexUseType Use;
};
const TestGameBenchImage TestGameBenchImages[] = {
	{"TGWALL1", 64, 128, TEXUSE_Wall}, {"TGWALL2", 64, 128, TEXUSE_Wall}, {"TGSTEP", 64, 16, TEXUSE_Wall},
	{"TGDOOR", 64, 64, TEXUSE_Wall},   {"TGEXIT", 64, 64, TEXUSE_Wall},   {"TGSKY1", 256, 128, TEXUSE_Wall},
	{"TGFLOOR1", 64, 64, TEXUSE_Flat}, {"TGFLOOR2", 64, 64, TEXUSE_Flat}, {"TGCEIL1", 64, 64, TEXUSE_Flat},
	{"TGLIFT", 64, 64, TEXUSE_Flat},   {"TGTELE", 64, 64, TEXUSE_Flat},   {"TGSKYF", 64, 64, TEXUSE_Flat},
	{"TGSWOFF", 64, 128, TEXUSE_Wall},
};

FTextureID TestGameBenchTextureID(const std::string &name, std::map<std::string, FTextureID> &ids)
{
	auto found = ids.find(name);
	if (found != ids.end())
		return found->second;
	// "-", no texture.
	FTextureID none;
	none.SetNull();
	return none;
}

// A map as the level, its nodes built and its surfaces textured.
struct TestGameBenchLevel
{
	MapDesc Map;
	TArray<FNodeBuilder::FPolyStart> Spots, Anchors;

	explicit TestGameBenchLevel(MapDesc map) : Map(std::move(map))
	{
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		std::map<std::string, FTextureID> ids;
		// The registry's first entry stands for "no texture".
		if (TexMan.NumTextures() == 0)
			TexMan.AddTexture(new SwBenchTexture(64, 64, "-", TEXUSE_Null));
		for (const TestGameBenchImage &image : TestGameBenchImages)
			ids[image.Name] = TexMan.AddTexture(new SwBenchTexture(image.Width, image.Height, image.Name, image.Use));
		skyflatnum = ids["TGSKYF"];
		sky1texture = ids["TGSKY1"];
		sky1cyl = 1024;
		fixedcolormap = nullptr;
		fixedlightlev = -1;
		// Light tables of a darkening ramp, unless the colormaps are loaded.
		// (a frame points the normal light at the first block).
		if (realcolormaps.Size() == 0)
		{
			realcolormaps.Resize(unsigned(COLORMAP_BLOCK_SIZE) + 256);
			for (unsigned i = 0; i < realcolormaps.Size(); i++)
				realcolormaps[i] = uint8_t((i & 255) * (32 - std::min(i / 256, 32u)) / 32);
			NormalLight.LightMaps = realcolormaps.Data();
		}
		basecolormap = &NormalLight;

		P_FreeLevelData();
		PutMapIntoLevel(Map);
		for (unsigned i = 0; i < level.sectors.Size(); i++)
		{
			sector_t &sector = level.sectors[i];
			const MapSector &from = Map.sectors[i];
			sector.floorplane.set(0, 0, 1, -from.floor);
			sector.ceilingplane.set(0, 0, -1, from.ceiling);
			sector.SetPlaneTexZ(sector_t::floor, from.floor);
			sector.SetPlaneTexZ(sector_t::ceiling, from.ceiling);
			sector.lightlevel = from.light;
			sector.ColorMap = &NormalLight;
			sector.SetTexture(sector_t::floor, TestGameBenchTextureID(from.floortex, ids));
			sector.SetTexture(sector_t::ceiling, TestGameBenchTextureID(from.ceilingtex, ids));
		}
		for (unsigned i = 0; i < level.sides.Size(); i++)
		{
			const MapSidedef &from = Map.sidedefs[i];
			level.sides[i].SetTexture(side_t::top, TestGameBenchTextureID(from.top, ids));
			level.sides[i].SetTexture(side_t::mid, TestGameBenchTextureID(from.middle, ids));
			level.sides[i].SetTexture(side_t::bottom, TestGameBenchTextureID(from.bottom, ids));
		}
		SwBenchBuildNodes(Spots, Anchors);
		P_BuildBlockMap();
		P_InitBlockMapGlobals();
	}
};

// The maps of the test game a frame is measured on, with their player 1
// start; a map joins the benchmark by a row here. (MAP03 is MAP02's world
// written as text: the same level once loaded, so the same frame.)
struct TestGameBenchMap
{
	const char *Name;
	MapDesc (*Make)();
	double StartX, StartY;
};
const TestGameBenchMap TestGameBenchMaps[] = {
	{"MAP02", TestGameWorldMap, 128, 128},
	{"MAP04", TestGameFightMap, 32, 128},
};

// The player class's view height.
constexpr double TestGameBenchViewHeight = 41;

// The eye at the player start of the map last asked for; one level is
// loaded at a time, and a new one gets a new eye.
APlayerPawn *TestGameBenchEye(const TestGameBenchMap &map)
{
	static std::unique_ptr<TestGameBenchLevel> level;
	static const char *loaded = nullptr;
	static APlayerPawn *eye = nullptr;
	if (loaded != map.Name)
	{
		if (eye != nullptr)
			eye->Destroy();
		level.reset();
		level = std::make_unique<TestGameBenchLevel>(map.Make());
		loaded = map.Name;
		eye = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
		eye->radius = 16.;
		eye->Height = 56.;
		eye->CameraHeight = TestGameBenchViewHeight;
		eye->SetOrigin(map.StartX, map.StartY, 0., false);
		eye->SetAngle(DAngle(0.), false);
	}
	return eye;
}

double TestGameBenchProcessSeconds()
{
	timespec now{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void BM_TestGame_Frame(benchmark::State &state, const TestGameBenchMap *map)
{
	const int width = int(state.range(0)), height = int(state.range(1)), threads = int(state.range(2));
	state.SetLabel(SwBenchThreadName(threads));
	SwBenchUseThreads(threads);
	APlayerPawn *eye = TestGameBenchEye(*map);
	static FSoftwareRenderer software;
	Renderer = &software;
	// No network in a frame here.
	ViewImports.Scene.NetUpdate = nullptr;
	static const bool timer = [] {
		I_InitTimer();
		return true;
	}();
	(void)timer;
	players[0].mo = eye;
	DSimpleCanvas *canvas = new DSimpleCanvas(width, height);
	canvas->Lock(true);
	RenderTarget = canvas;
	setblocks = 12;
	FieldOfView = DAngle(90.);
	viewwidth = width;
	R_SetWindow(12, width, height, height, false);
	viewwindowx = viewwindowy = 0;
	viewactive = true;

	// A first frame starts the workers and makes the view's history entry.
	software.RenderView(&players[0]);
	const double cpuStart = TestGameBenchProcessSeconds();
	const unsigned runsStart = DrawerCommandQueue::Instance()->RunNumber();
	const unsigned streamedStart = DrawerCommandQueue::Instance()->StreamedRuns();
	const unsigned lateStart = DrawerCommandQueue::Instance()->LateBands();
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
		software.RenderView(&players[0]);
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	const double cpuSeconds = TestGameBenchProcessSeconds() - cpuStart;

	const double frames = double(std::max<int64_t>(state.iterations(), 1));
	const double wallMs = seconds * 1000 / frames;
	state.counters["wall_ms"] = wallMs;
	state.counters["cpu_ms"] = cpuSeconds * 1000 / frames;
	// Flushes per frame, and how many of them the workers drew while the
	// scene was still queuing.
	state.counters["runs"] = double(DrawerCommandQueue::Instance()->RunNumber() - runsStart) / frames;
	state.counters["streamed"] = double(DrawerCommandQueue::Instance()->StreamedRuns() - streamedStart) / frames;
	state.counters["late_bands"] = double(DrawerCommandQueue::Instance()->LateBands() - lateStart) / frames;
	static std::map<std::pair<std::string, std::pair<int64_t, int64_t>>, double> oneThreadMs;
	const auto key = std::make_pair(std::string(map->Name), std::make_pair(state.range(0), state.range(1)));
	if (threads == SwBenchOneThread)
		oneThreadMs[key] = wallMs;
	const auto base = oneThreadMs.find(key);
	if (base != oneThreadMs.end() && wallMs > 0)
		state.counters["vs_1_thread"] = base->second / wallMs;
	state.counters["bands"] = DrawerCommandQueue::Instance()->LastRunBands();
	state.counters["drawing_threads"] = DrawerCommandQueue::Instance()->NumWorkers() + 1;
	state.counters["cores"] = double(std::thread::hardware_concurrency());

	players[0].mo = nullptr;
	RenderTarget = nullptr;
	canvas->Unlock();
	canvas->Destroy();
}

const bool TestGameBenchRegistered = [] {
	for (const TestGameBenchMap &map : TestGameBenchMaps)
	{
		const std::string name = std::string("BM_TestGame_Frame/") + map.Name;
		benchmark::RegisterBenchmark(name.c_str(), BM_TestGame_Frame, &map)
		    ->ArgsProduct({{320}, {200}, {SwBenchOneThread, SwBenchAllCores}})
		    ->ArgsProduct({{640}, {400}, {SwBenchOneThread, SwBenchAllCores}})
		    ->ArgsProduct({{1280}, {800}, {SwBenchOneThread, SwBenchAllCores}})
		    ->ArgsProduct({{1920}, {1080}, {SwBenchOneThread, SwBenchAllCores}})
		    ->Unit(benchmark::kMillisecond);
	}
	return true;
}();

} // namespace
