// One frame of the software renderer's scene driver: the window set-up that
// a pitch change costs, and the fixed cost of a frame (drawer pass, view
// set-up, clearing, portal bookkeeping, interpolations) on a one-room level
// while the walls, planes and things are not drawn yet; and the wall scan
// over a full-height wall of a power-of-two and of a 96-texel texture.
// The visplanes: finding and splitting planes with a warm pool, mapping a
// full-screen floor into spans, and the planes of one frame (a floor and a
// sky ceiling).
// Later stages of the scene extend this file and are read against these
// rows.
//
// BM_Frame_BSPWalk walks a generated level of about 1,000 subsectors from a
// fixed set of eye positions, with the wall code still only recording. Read
// it against BM_Frame_Empty: the difference is the walk, the box tests and
// the solid list. It should not grow with the screen's height and only
// mildly with its width. It replaces the level of the other rows, so it is
// registered after them.
//
// BM_Frame_Walls draws the same level from the same eyes with every wall
// part and plane textured: the frame's walls and planes, read against
// BM_FrameMemset at the same size and against its own one-thread row.
// BM_Frame_Full adds sky ceilings in column mode to every third room.
//
// BM_Frame_Effects is BM_Frame_Sprites' frame with a weapon layer, 50 wall
// decals and 2,000 particles, with and without the particles: read the two
// all-cores rows against each other for what the particle drawer's flush of
// the drawer threads costs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include <tuple>

#include "actors/sprites.h"
#include "combat/a_decals.h"
#include "combat/p_particles.h"
#include "console/g_state.h"
#include "core/colormatcher.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "grid_world.h"
#include "malloc_count.h"
#include "maploader/nodebuild.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "support/map_generator.h"
#include "support/map_to_level.h"
#include "swrender_bench_support.h"
#include "swrenderer/drawers/r_draw.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_segs.h"
#include "swrenderer/scene/r_skymap.h"
#include "textures/r_sprites.h"
#include "swrenderer/scene/r_swrenderer.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/r_walldraw.h"
#include "swrenderer/scene/viewimports.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"
#include "video/v_video.h"

namespace
{

// The one-room level (the whole grid one sector), a camera in it and a
// canvas of the frame's size as the render target.
struct BenchSceneFrame
{
	DSimpleCanvas *Canvas;
	APlayerPawn *Camera;
	FSoftwareRenderer *Software;

	BenchSceneFrame(int width, int height)
	{
		World(Cells * CellSize);
		// The frame reads the tic clock.
		static const bool timer = [] {
			I_InitTimer();
			return true;
		}();
		(void)timer;
		static FSoftwareRenderer software;
		Software = &software;
		Renderer = Software;
		// The network is not part of the frame here: no connection.
		ViewImports.Scene.NetUpdate = nullptr;
		static APlayerPawn *pawn = [] {
			auto *actor = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
			actor->radius = 16.;
			actor->Height = 56.;
			actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
			actor->SetOrigin(Origin + 100., Origin + 100., 0., false);
			return actor;
		}();
		Camera = pawn;
		players[0].mo = Camera;
		Canvas = new DSimpleCanvas(width, height);
		Canvas->Lock(true);
		RenderTarget = Canvas;
		setblocks = 12;
		FieldOfView = DAngle(90.);
		viewwidth = width;
		R_SetWindow(12, width, height, height, false);
		viewwindowx = viewwindowy = 0;
		viewactive = true;
		// The drawers' origin and row table: a benchmark that draws planes
		// without a whole view would otherwise write through whatever an
		// earlier one left, or through null.
		R_SetupBuffer();
	}
	~BenchSceneFrame()
	{
		players[0].mo = nullptr;
		RenderTarget = nullptr;
		Canvas->Unlock();
		Canvas->Destroy();
	}
};

void BM_Frame_Setup(benchmark::State &state)
{
	BenchSceneFrame frame(int(state.range(0)), int(state.range(1)));
	camera = frame.Camera;
	const int width = int(state.range(0)), height = int(state.range(1));
	double pitch = 0;
	const size_t allocations = MallocCount;
	for (auto _ : state)
	{
		pitch = pitch > 20 ? -20 : pitch + 1;
		ViewPitch = DAngle(pitch);
		R_SWRSetWindow(12, width, height, height, float(width) / float(height));
		R_SetupFreelook();
		benchmark::DoNotOptimize(yslope[height - 1]);
	}
	state.counters["allocations"] = double(MallocCount - allocations);
	camera = nullptr;
}
BENCHMARK(BM_Frame_Setup)->Apply(SwBenchFrameArgs);

void BM_Frame_Empty(benchmark::State &state)
{
	const int threads = int(state.range(2));
	state.SetLabel(SwBenchThreadName(threads));
	SwBenchUseThreads(threads);
	BenchSceneFrame frame(int(state.range(0)), int(state.range(1)));
	// A first frame starts the workers and makes the view's history entry.
	frame.Software->RenderView(&players[0]);

	const size_t allocations = MallocCount;
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
		frame.Software->RenderView(&players[0]);
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	state.counters["allocations"] = double(MallocCount - allocations);
	const size_t bytes = size_t(state.range(0)) * size_t(state.range(1));
	SwBenchReportFrames(state, bytes);

	static std::map<std::pair<int64_t, int64_t>, double> oneThreadFps;
	const double fps = seconds > 0 ? double(state.iterations()) / seconds : 0;
	const auto key = std::make_pair(state.range(0), state.range(1));
	if (threads == SwBenchOneThread)
		oneThreadFps[key] = fps;
	const double memsetFps = SwBenchMemsetFps(int(state.range(0)), int(state.range(1)));
	state.counters["of_memset"] = memsetFps > 0 ? fps / memsetFps : 0;
	const auto base = oneThreadFps.find(key);
	if (base != oneThreadFps.end() && base->second > 0)
		state.counters["vs_1_thread"] = fps / base->second;
	state.counters["drawing_threads"] = DrawerCommandQueue::Instance()->NumWorkers() + 1;
	state.counters["cores"] = double(std::thread::hardware_concurrency());
}
BENCHMARK(BM_Frame_Empty)->Apply(SwBenchFrameThreadArgs);

struct PlanesBenchTextures
{
	FTextureID Flat, Sky;
	PlanesBenchTextures()
	{
		static FTextureID flat, sky;
		if (!flat.Exists())
		{
			flat = TexMan.AddTexture(new SwBenchTexture(64, 64, "BENCHFLT", TEXUSE_Flat));
			sky = TexMan.AddTexture(new SwBenchTexture(256, 128, "BENCHSKY", TEXUSE_Flat));
		}
		Flat = flat;
		Sky = sky;
		skyflatnum = sky;
		sky1texture = sky;
		sky1cyl = 1024;
		r_skymode = 2;
		fixedcolormap = nullptr;
		fixedlightlev = -1;
		basecolormap = &NormalLight;
		// Light tables of a darkening ramp unless tables are loaded: the
		// plane code lights every span through the normal light's tables.
		if (realcolormaps.Size() == 0)
		{
			realcolormaps.Resize(unsigned(COLORMAP_BLOCK_SIZE));
			for (unsigned i = 0; i < realcolormaps.Size(); i++)
				realcolormaps[i] = uint8_t((i & 255) * (32 - std::min(i / 256, 32u)) / 32);
		}
		NormalLight.LightMaps = realcolormaps.Data();
	}
};

secplane_t PlanesBenchHeight(double z, bool ceiling)
{
	secplane_t p;
	if (ceiling)
		p.set(0, 0, -1, z);
	else
		p.set(0, 0, 1, -z);
	return p;
}

// The whole view under (over) the horizon.
visplane_s *PlanesBenchCover(visplane_s *pl, bool ceiling)
{
	pl = R_CheckPlane(pl, 0, viewwidth);
	for (int x = 0; x < viewwidth; x++)
	{
		pl->top[x] = uint16_t(ceiling ? 0 : centery + 1);
		pl->bottom[x] = uint16_t(ceiling ? centery - 1 : viewheight);
	}
	return pl;
}

// 2,000 walls' worth of lookups and range checks against 40 heights and 8
// textures, the pool warm: no call allocates.
void BM_Planes_FindCheck(benchmark::State &state)
{
	BenchSceneFrame frame(320, 200);
	PlanesBenchTextures textures;
	const FTransform xform;
	auto walls = [&] {
		R_ClearPlanes(true);
		for (int wall = 0; wall < 2000; wall++)
		{
			const int start = (wall * 37) % 300;
			visplane_s *pl = R_FindPlane(PlanesBenchHeight((wall % 40) * 8.0, false), textures.Flat,
			                             128 + wall % 8 * 16, 1, false, xform, 0, nullptr);
			pl = R_CheckPlane(pl, start, start + 20);
			pl->top[start] = 100;
			pl->bottom[start] = 120;
		}
	};
	walls();
	const size_t allocations = MallocCount;
	for (auto _ : state)
		walls();
	// Taken before the counters are written: a counter's first write
	// allocates its map entry, which is not the pool's.
	const size_t moved = MallocCount - allocations;
	if (moved != 0)
		state.SkipWithError("the warm pool allocated");
	state.counters["allocations"] = double(moved);
	state.counters["ns_per_call"] = benchmark::Counter(double(state.iterations()) * 4000,
	                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Planes_FindCheck);

// A full-screen floor mapped into spans, each span drawn at once; read
// against BM_Drawer_SpanFrame for the per-span set-up of the plane code.
void BM_Planes_MapSpans(benchmark::State &state)
{
	BenchSceneFrame frame(int(state.range(0)), int(state.range(1)));
	PlanesBenchTextures textures;
	r_multithreaded = false;
	ViewPos = DVector3(100, 200, 41);
	ViewAngle = DAngle(30);
	R_ClearPlanes(true);
	visplane_s *pl = PlanesBenchCover(
	    R_FindPlane(PlanesBenchHeight(0, false), textures.Flat, 160, 1, false, {}, 0, nullptr), false);
	swrenderer::spanfunc = swrenderer::R_DrawSpan;
	R_DrawSinglePlane(pl, 0x10000, false, false);
	const size_t allocations = MallocCount;
	for (auto _ : state)
		R_DrawSinglePlane(pl, 0x10000, false, false);
	state.counters["allocations"] = double(MallocCount - allocations);
	const double spans = double(viewheight - centery - 1);
	state.counters["spans_per_us"] =
	    benchmark::Counter(double(state.iterations()) * spans * 1e-6, benchmark::Counter::kIsRate);
	r_multithreaded = true;
}
BENCHMARK(BM_Planes_MapSpans)->Apply(SwBenchFrameArgs);

// The planes of one frame: a floor and a sky ceiling in column mode, drawn
// in a drawer pass at both thread settings.
void BM_Planes_Frame(benchmark::State &state)
{
	const int threads = int(state.range(2));
	state.SetLabel(SwBenchThreadName(threads));
	SwBenchUseThreads(threads);
	BenchSceneFrame frame(int(state.range(0)), int(state.range(1)));
	PlanesBenchTextures textures;
	ViewPos = DVector3(100, 200, 41);
	ViewAngle = DAngle(30);
	auto draw = [&] {
		R_BeginDrawerCommands();
		R_ClearPlanes(true);
		PlanesBenchCover(R_FindPlane(PlanesBenchHeight(0, false), textures.Flat, 160, 1, false, {}, 0, nullptr),
		                 false);
		PlanesBenchCover(R_FindPlane(PlanesBenchHeight(128, true), textures.Sky, 160, 1, false, {}, 0, nullptr),
		                 true);
		R_DrawPlanes();
		R_EndDrawerCommands();
	};
	draw();
	const size_t allocations = MallocCount;
	for (auto _ : state)
		draw();
	state.counters["allocations"] = double(MallocCount - allocations);
	SwBenchReportFrames(state, size_t(state.range(0)) * size_t(state.range(1)));
	state.counters["cores"] = double(std::thread::hardware_concurrency());
}
BENCHMARK(BM_Planes_Frame)->Apply(SwBenchFrameThreadArgs);

// R_WallScan over columns x rows of a wall that fills the frame, at depth
// 100 with light changing along it: columns per microsecond. The 96-texel
// rows show what the explicit wrapping of other heights costs.
void BM_WallScan(benchmark::State &state)
{
	using namespace swrenderer;
	using namespace swrenderer::drawerargs;
	const int columns = int(state.range(0));
	const int rows = columns == 320 ? 200 : 1080;
	const int texHeight = int(state.range(1));
	state.SetLabel(texHeight == 64 ? "power of two" : "96 texels");
	r_multithreaded = false;

	std::vector<uint8_t> pixels(static_cast<size_t>(columns) * static_cast<size_t>(rows));
	std::vector<uint8_t> lights(32 * 256);
	for (size_t i = 0; i < lights.size(); i++)
		lights[i] = uint8_t(i);
	FDynamicColormap colormap;
	colormap.LightMaps = lights.data();
	uint8_t *const destorg = dc_destorg;
	const int pitch = dc_pitch;
	dc_destorg = pixels.data();
	dc_pitch = columns;
	for (int y = 0; y < rows; y++)
		ylookup[y] = y * columns;

	SwBenchTexture texture(64, texHeight);
	rw_pic = &texture;
	basecolormap = &colormap;
	fixedcolormap = nullptr;
	fixedlightlev = -1;
	wallshade = (244 - 160) * 16384;
	rw_light = 0.5f;
	rw_lightstep = 0.001f;
	rw_offset = 0;
	CenterY = rows / 2.;
	dc_texturemid = 87;
	ViewImports.Scene.NetUpdate = nullptr;
	const size_t count = static_cast<size_t>(columns);
	std::vector<int16_t> top(count, 0), bottom(count, int16_t(rows));
	std::vector<float> scales(count, 100.f / 160);
	std::vector<int32_t> texcols(count);
	for (int x = 0; x < columns; x++)
		texcols[size_t(x)] = x << 14;

	const size_t allocations = MallocCount;
	for (auto _ : state)
	{
		R_WallScan(0, columns, top.data(), bottom.data(), scales.data(), texcols.data(), 1, R_GetColumn);
		benchmark::DoNotOptimize(pixels.data());
	}
	state.counters["allocations"] = double(MallocCount - allocations);
	state.counters["columns_per_us"] =
	    benchmark::Counter(double(columns) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
	dc_destorg = destorg;
	dc_pitch = pitch;
	rw_pic = nullptr;
	basecolormap = nullptr;
}
BENCHMARK(BM_WallScan)->Args({320, 64})->Args({320, 96})->Args({1920, 64})->Args({1920, 96});
// A generated grid of rooms with pillars and platforms, its nodes built, as
// the level; the rooms' corners are the eye positions.
struct BenchWalkLevel
{
	MapDesc Map;
	MapGeneratorOptions Options;
	TArray<FNodeBuilder::FPolyStart> Spots, Anchors;

	BenchWalkLevel()
	{
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		Options = OptionsForLines(2600);
		Options.polyobject = false;
		Map = GenerateMap(Options);
		// The level's free deletes the tree the node builder made with
		// new[]; before the first such level, only the grid scene of the
		// benchmarks above set the tree, from vectors it owns, and that one
		// is let go rather than freed.
		static bool builderOwnsTree = false;
		if (!builderOwnsTree)
		{
			gamenodes = nodes = nullptr;
			numgamenodes = numnodes = 0;
			gamesubsectors = subsectors = nullptr;
			numgamesubsectors = numsubsectors = 0;
			builderOwnsTree = true;
		}
		P_FreeLevelData();
		PutMapIntoLevel(Map);
		for (unsigned i = 0; i < level.sectors.Size(); i++)
		{
			sector_t &sector = level.sectors[i];
			sector.floorplane.set(0, 0, 1, -Map.sectors[i].floor);
			sector.ceilingplane.set(0, 0, -1, Map.sectors[i].ceiling);
			sector.lightlevel = Map.sectors[i].light;
		}
		SwBenchBuildNodes(Spots, Anchors);
		P_BuildBlockMap();
		P_InitBlockMapGlobals();
	}

	// A room's centre, a little off it so that the eye is not on a line.
	DVector2 Eye(int index) const
	{
		const int across = Options.roomsAcross, down = Options.roomsDown;
		const int room = (index * 7) % (across * down);
		const double size = Options.roomSize;
		return DVector2((room % across) * size + size * 0.31, (room / across) * size + size * 0.27);
	}
};

void BM_Frame_BSPWalk(benchmark::State &state)
{
	const int threads = int(state.range(2));
	const int width = int(state.range(0)), height = int(state.range(1));
	state.SetLabel(SwBenchThreadName(threads));
	SwBenchUseThreads(threads);
	static BenchWalkLevel walk;
	static FSoftwareRenderer software;
	Renderer = &software;
	ViewImports.Scene.NetUpdate = nullptr;
	static const bool timer = [] {
		I_InitTimer();
		return true;
	}();
	(void)timer;
	static APlayerPawn *eye = [] {
		auto *actor = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
		actor->radius = 16.;
		actor->Height = 56.;
		return actor;
	}();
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

	constexpr int eyes = 8;
	const DVector2 first = walk.Eye(0);
	eye->SetOrigin(first.X, first.Y, 0., false);
	software.RenderView(&players[0]);

	int64_t subsectorsSeen = 0;
	int index = 0;
	// Moving the eye relinks it; only the frame's own allocations count.
	size_t allocations = 0;
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state)
	{
		state.PauseTiming();
		const DVector2 pos = walk.Eye(index % eyes);
		eye->SetOrigin(pos.X, pos.Y, 0., false);
		eye->SetAngle(DAngle(45. * (index % eyes)), false);
		for (int i = 0; i < numsubsectors; i++)
			subsectors[i].flags &= ~SSECF_DRAWN;
		const size_t before = MallocCount;
		state.ResumeTiming();
		software.RenderView(&players[0]);
		state.PauseTiming();
		allocations += MallocCount - before;
		for (int i = 0; i < numsubsectors; i++)
			subsectorsSeen += (subsectors[i].flags & SSECF_DRAWN) != 0;
		index++;
		state.ResumeTiming();
	}
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	state.counters["allocations"] = double(allocations);
	state.counters["subsectors"] = numsubsectors;
	state.counters["seen_per_frame"] = state.iterations() > 0 ? double(subsectorsSeen) / double(state.iterations()) : 0;
	SwBenchReportFrames(state, size_t(width) * size_t(height));
	static std::map<std::pair<int64_t, int64_t>, double> oneThreadFps;
	const double fps = seconds > 0 ? double(state.iterations()) / seconds : 0;
	const auto key = std::make_pair(state.range(0), state.range(1));
	if (threads == SwBenchOneThread)
		oneThreadFps[key] = fps;
	const auto base = oneThreadFps.find(key);
	if (base != oneThreadFps.end() && base->second > 0)
		state.counters["vs_1_thread"] = fps / base->second;
	state.counters["cores"] = double(std::thread::hardware_concurrency());

	players[0].mo = nullptr;
	RenderTarget = nullptr;
	canvas->Unlock();
	canvas->Destroy();
}
BENCHMARK(BM_Frame_BSPWalk)->Apply(SwBenchFrameThreadArgs)->Unit(benchmark::kMicrosecond);

// The generated level drawn: every wall part textured (64 texels high, one
// in three 96), floors and ceilings with a flat, the light tables a
// ramp. The eyes of BM_Frame_BSPWalk; each frame is walls and planes, and
// is read against BM_FrameMemset at the same size: walls cover about half
// the frame once, the planes the rest.
struct FrameWallsBenchLevel
{
	std::vector<uint8_t> Lights;

	FrameWallsBenchLevel() : Lights(size_t(COLORMAP_BLOCK_SIZE))
	{
		for (size_t i = 0; i < Lights.size(); i++)
			Lights[i] = uint8_t((i & 255) * (32 - i / 256) / 32);
		// The renderer takes the normal light from the loaded tables.
		realcolormaps.Resize(unsigned(Lights.size()));
		std::copy(Lights.begin(), Lights.end(), realcolormaps.Data());
		NormalLight.LightMaps = realcolormaps.Data();
		const FTextureID wall = TexMan.AddTexture(new SwBenchTexture(64, 64, "BENCHW64"));
		const FTextureID tall = TexMan.AddTexture(new SwBenchTexture(64, 96, "BENCHW96"));
		const FTextureID flat = TexMan.AddTexture(new SwBenchTexture(64, 64, "BENCHFL2", TEXUSE_Flat));
		unsigned n = 0;
		for (side_t &side : level.sides)
		{
			for (int part = 0; part < 3; part++)
			{
				const bool twoSidedMiddle = part == side_t::mid && side.linedef != nullptr &&
				                            side.linedef->backsector != nullptr;
				if (!twoSidedMiddle)
					side.SetTexture(part, n++ % 3 == 0 ? tall : wall);
			}
		}
		for (sector_t &sector : level.sectors)
		{
			sector.SetTexture(sector_t::floor, flat);
			sector.SetTexture(sector_t::ceiling, flat);
			sector.ColorMap = &NormalLight;
		}
	}
};

// The frame of the textured level; with sky, every third room's ceiling is
// a sky drawn in column mode.
void FrameWallsBenchRun(benchmark::State &state, bool sky)
{
	const int threads = int(state.range(2));
	const int width = int(state.range(0)), height = int(state.range(1));
	state.SetLabel(SwBenchThreadName(threads));
	SwBenchUseThreads(threads);
	static BenchWalkLevel walk;
	static FrameWallsBenchLevel textured;
	static FSoftwareRenderer software;
	Renderer = &software;
	ViewImports.Scene.NetUpdate = nullptr;
	static const bool timer = [] {
		I_InitTimer();
		return true;
	}();
	(void)timer;
	static APlayerPawn *eye = [] {
		auto *actor = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
		actor->radius = 16.;
		actor->Height = 56.;
		return actor;
	}();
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
	fixedcolormap = nullptr;
	fixedlightlev = -1;
	static const FTextureID skyTexture = TexMan.AddTexture(new SwBenchTexture(256, 128, "BENCHSK2"));
	static const FTextureID skyFlat = TexMan.AddTexture(new SwBenchTexture(64, 64, "BENCHSF2", TEXUSE_Flat));
	std::vector<FTextureID> ceilings;
	for (sector_t &sector : level.sectors)
		ceilings.push_back(sector.GetTexture(sector_t::ceiling));
	skyflatnum = skyFlat;
	if (sky)
	{
		sky1texture = sky2texture = skyTexture;
		r_skymode = 2;
		R_InitSkyMap();
		for (unsigned i = 0; i < level.sectors.Size(); i += 3)
			level.sectors[i].SetTexture(sector_t::ceiling, skyFlat);
	}

	constexpr int eyes = 8;
	const DVector2 first = walk.Eye(0);
	eye->SetOrigin(first.X, first.Y, 0., false);
	software.RenderView(&players[0]);

	int64_t wallsStored = 0;
	int index = 0;
	size_t allocations = 0;
	double seconds = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		const DVector2 pos = walk.Eye(index % eyes);
		eye->SetOrigin(pos.X, pos.Y, 0., false);
		eye->SetAngle(DAngle(45. * (index % eyes)), false);
		const size_t before = MallocCount;
		const auto start = std::chrono::steady_clock::now();
		state.ResumeTiming();
		software.RenderView(&players[0]);
		state.PauseTiming();
		seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		allocations += MallocCount - before;
		wallsStored += ds_p - drawsegs;
		index++;
		state.ResumeTiming();
	}
	state.counters["allocations"] = double(allocations);
	state.counters["drawsegs_per_frame"] =
	    state.iterations() > 0 ? double(wallsStored) / double(state.iterations()) : 0;
	SwBenchReportFrames(state, size_t(width) * size_t(height));
	static std::map<std::pair<int64_t, int64_t>, double> oneThreadFps;
	const double fps = seconds > 0 ? double(state.iterations()) / seconds : 0;
	const auto key = std::make_pair(state.range(0), state.range(1));
	if (threads == SwBenchOneThread)
		oneThreadFps[key] = fps;
	const double memsetFps = SwBenchMemsetFps(width, height);
	state.counters["of_memset"] = memsetFps > 0 ? fps / memsetFps : 0;
	const auto base = oneThreadFps.find(key);
	if (base != oneThreadFps.end() && base->second > 0)
		state.counters["vs_1_thread"] = fps / base->second;
	state.counters["drawing_threads"] = DrawerCommandQueue::Instance()->NumWorkers() + 1;
	state.counters["cores"] = double(std::thread::hardware_concurrency());

	for (unsigned i = 0; i < level.sectors.Size(); i++)
		level.sectors[i].SetTexture(sector_t::ceiling, ceilings[i]);
	players[0].mo = nullptr;
	RenderTarget = nullptr;
	canvas->Unlock();
	canvas->Destroy();
}

void BM_Frame_Walls(benchmark::State &state)
{
	FrameWallsBenchRun(state, false);
}
BENCHMARK(BM_Frame_Walls)->Apply(SwBenchFrameThreadArgs)->Unit(benchmark::kMicrosecond);

// The same frames with sky ceilings: walls, floors, ceilings and sky, the
// renderer's whole frame before things are drawn.
void BM_Frame_Full(benchmark::State &state)
{
	FrameWallsBenchRun(state, true);
}
BENCHMARK(BM_Frame_Full)->Apply(SwBenchFrameThreadArgs)->Unit(benchmark::kMicrosecond);

// A sprite picture of 64 x 96 texels with holes: every column has three
// posts, shifted column by column, so that the masked columns draw several
// short runs as real pictures do.
class BenchHoleSprite : public FTexture
{
public:
	explicit BenchHoleSprite(const char *name, int offsetX = 32, int offsetY = 96, ETexUseType use = TEXUSE_Sprite)
	    : FTexture(name), Pixels(64 * 96)
	{
		Width = 64;
		Height = 96;
		OffsetX = int16_t(offsetX);
		OffsetY = int16_t(offsetY);
		UseType = use;
		CalcBitSize();
		for (size_t i = 0; i < Pixels.size(); i++)
			Pixels[i] = uint8_t(i * 5 + 3);
		for (int x = 0; x < 64; x++)
		{
			Span *spans = Spans[size_t(x)];
			for (int post = 0; post < 3; post++)
				spans[post] = {uint16_t(post * 32 + x % 8), uint16_t(20 + x % 5)};
			spans[3] = {0, 0};
		}
	}
	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override
	{
		column %= 64;
		if (spans_out != nullptr)
			*spans_out = Spans[column];
		return Pixels.data() + size_t(column) * 96;
	}
	const uint8_t *GetPixels() override { return Pixels.data(); }
	void Unload() override {}

private:
	std::vector<uint8_t> Pixels;
	Span Spans[64][4];
};

// The level of the frames with things, loaded once for all of them: the
// things stand in its sectors.
BenchWalkLevel &FrameSpritesBenchLevel()
{
	static BenchWalkLevel walk;
	static FrameWallsBenchLevel textured;
	return walk;
}

// The eye of the frames with things: the first eye of BM_Frame_BSPWalk,
// its own sprite never drawn from its eyes.
APlayerPawn *FrameSpritesBenchEye()
{
	static APlayerPawn *eye = [] {
		auto *actor = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
		actor->radius = 16.;
		actor->Height = 56.;
		actor->renderflags |= RF_INVISIBLE;
		return actor;
	}();
	return eye;
}

// 200 things in front of the first eye looking east, in its room, every
// fourth one translucent.
const std::vector<AActor *> &FrameSpritesBenchThings(const DVector2 &first)
{
	static const std::vector<AActor *> things = [&] {
		const FTextureID picture = TexMan.AddTexture(new BenchHoleSprite("BSPHA0"));
		const int sprite = GetSpriteIndex("BSPH");
		spriteframe_t frame = {};
		for (FTextureID &rotation : frame.rotations)
			rotation = picture;
		sprites[unsigned(sprite)].firstFrame = uint16_t(SpriteFrames.Push(frame));
		sprites[unsigned(sprite)].numFrames = 1;
		std::vector<AActor *> made;
		// Twenty rows from 30 to 163 units ahead, ten across each, within
		// the view's quarter turn and the room.
		for (int i = 0; i < 200; i++)
		{
			const int row = i / 10, across = i % 10;
			const double ahead = 30 + row * 7;
			const double side = (across - 4.5) / 4.5 * std::min(ahead * 0.8, 60.);
			auto *thing = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
			thing->radius = 8;
			thing->Height = 56;
			thing->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
			thing->SetOrigin(first.X + ahead, first.Y + side, 0., false);
			thing->Prev = thing->pos;
			thing->sprite = sprite;
			thing->frame = 0;
			thing->picnum = FTextureID();
			thing->Scale = DVector2(1, 1);
			const bool translucent = i % 4 == 0;
			thing->Alpha = translucent ? 0.5 : 1;
			thing->RenderStyle = LegacyRenderStyles[translucent ? STYLE_Translucent : STYLE_Normal];
			thing->renderflags = 0;
			made.push_back(thing);
		}
		return made;
	}();
	return things;
}

// The walls' frame of the first eye looking east, with 200 things in front
// of it in its room, every fourth one translucent.
void BM_Frame_Sprites(benchmark::State &state)
{
	const int threads = int(state.range(2));
	const int width = int(state.range(0)), height = int(state.range(1));
	state.SetLabel(SwBenchThreadName(threads));
	SwBenchUseThreads(threads);
	BenchWalkLevel &walk = FrameSpritesBenchLevel();
	static FSoftwareRenderer software;
	Renderer = &software;
	ViewImports.Scene.NetUpdate = nullptr;
	static const bool timer = [] {
		I_InitTimer();
		return true;
	}();
	(void)timer;
	APlayerPawn *eye = FrameSpritesBenchEye();
	const DVector2 first = walk.Eye(0);
	const std::vector<AActor *> &things = FrameSpritesBenchThings(first);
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
	fixedcolormap = nullptr;
	fixedlightlev = -1;
	eye->SetOrigin(first.X, first.Y, 0., false);
	eye->SetAngle(DAngle(0.), false);
	software.RenderView(&players[0]);

	size_t allocations = 0;
	int64_t drawn = 0;
	double seconds = 0;
	for (auto _ : state)
	{
		const size_t before = MallocCount;
		const auto start = std::chrono::steady_clock::now();
		software.RenderView(&players[0]);
		seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		allocations += MallocCount - before;
		drawn += vissprite_p - vissprites;
	}
	state.counters["allocations"] = double(allocations);
	state.counters["things"] = double(things.size());
	state.counters["sprites_per_frame"] = state.iterations() > 0 ? double(drawn) / double(state.iterations()) : 0;
	SwBenchReportFrames(state, size_t(width) * size_t(height));
	static std::map<std::pair<int64_t, int64_t>, double> oneThreadFps;
	const double fps = seconds > 0 ? double(state.iterations()) / seconds : 0;
	const auto key = std::make_pair(state.range(0), state.range(1));
	if (threads == SwBenchOneThread)
		oneThreadFps[key] = fps;
	const double memsetFps = SwBenchMemsetFps(width, height);
	state.counters["of_memset"] = memsetFps > 0 ? fps / memsetFps : 0;
	const auto base = oneThreadFps.find(key);
	if (base != oneThreadFps.end() && base->second > 0)
		state.counters["vs_1_thread"] = fps / base->second;
	state.counters["drawing_threads"] = DrawerCommandQueue::Instance()->NumWorkers() + 1;
	state.counters["cores"] = double(std::thread::hardware_concurrency());

	players[0].mo = nullptr;
	RenderTarget = nullptr;
	canvas->Unlock();
	canvas->Destroy();
}
BENCHMARK(BM_Frame_Sprites)->Apply(SwBenchFrameThreadArgs)->Unit(benchmark::kMicrosecond);

// The effects of a frame over BM_Frame_Sprites' scene: a weapon layer, 50
// decals on the walls the eye sees and 2,000 particles in its room, half
// of them translucent. The fourth argument turns the particles off
// (r_particles), so that their cost shows at each thread setting: the
// particle drawer flushes the drawer threads before it writes.
struct FrameEffectsBench
{
	static constexpr int Particles = 2000;
	static constexpr int Decals = 50;

	// Layer, decals and particles for the eye at first looking east; the
	// renderer has drawn one frame of it, whose walls take the decals.
	FrameEffectsBench(APlayerPawn *eye, const DVector2 &first)
	{
		static const bool tables = [] {
			uint8_t rgb[768];
			uint32_t seed = 11;
			for (uint8_t &c : rgb)
			{
				seed = seed * 1103515245u + 12345u;
				c = uint8_t(seed >> 16);
			}
			GPalette.SetPalette(rgb);
			ColorMatcher.SetPalette(GPalette.Colors);
			V_BuildTransTables(GPalette.Colors);
			return true;
		}();
		(void)tables;
		static const int weaponSprite = [] {
			// Placed as a weapon's picture is: its left offset brings it to
			// the middle, its top offset to the bottom of the view.
			const FTextureID picture = TexMan.AddTexture(new BenchHoleSprite("BWPNA0", -128, -72));
			const int sprite = GetSpriteIndex("BWPN");
			spriteframe_t frame = {};
			for (FTextureID &rotation : frame.rotations)
				rotation = picture;
			sprites[unsigned(sprite)].firstFrame = uint16_t(SpriteFrames.Push(frame));
			sprites[unsigned(sprite)].numFrames = 1;
			return sprite;
		}();
		// In the level's own light, as a player is after a level starts.
		players[0].camera = eye;
		players[0].viewz = 41;
		players[0].fixedcolormap = -1;
		players[0].fixedlightlevel = -1;
		eye->player = &players[0];
		Weapon = new DPSprite(&players[0], eye, LAYER_WEAPON);
		Weapon->Sprite = weaponSprite;
		Weapon->Frame = 0;
		Weapon->x = Weapon->oldx = 0;
		Weapon->y = Weapon->oldy = RAISED_Y;
		Weapon->firstTic = false;

		// The sides of the walls drawn, each taking decals along it in turn.
		std::vector<side_t *> seen;
		for (drawseg_t *ds = drawsegs; ds < ds_p; ds++)
		{
			side_t *side = ds->curline != nullptr ? ds->curline->sidedef : nullptr;
			if (side != nullptr && std::find(seen.begin(), seen.end(), side) == seen.end())
				seen.push_back(side);
		}
		static const FTextureID mark = TexMan.AddTexture(new BenchHoleSprite("BDECAL", 32, 48, TEXUSE_Decal));
		for (int i = 0; i < Decals && !seen.empty(); i++)
		{
			side_t *side = seen[size_t(i) % seen.size()];
			const sector_t *sector = side->sector;
			auto *decal = new DBaseDecal(sector->floorplane.ZatPoint(first.X, first.Y) + 40 + (i % 5) * 8);
			decal->PicNum = mark;
			decal->LeftDistance = 0.1 + 0.8 * ((i * 7) % 11) / 10.;
			decal->RenderFlags = i % 3 == 0 ? uint32_t(RF_DECAL_XFLIP) : 0u;
			decal->ScaleX = decal->ScaleY = 0.5;
			decal->Alpha = i % 2 ? 0.5 : 1;
			decal->RenderStyle = LegacyRenderStyles[i % 2 ? STYLE_Translucent : STYLE_Normal];
			decal->Side = side;
			decal->WallNext = side->FirstDecal;
			if (side->FirstDecal != nullptr)
				side->FirstDecal->WallPrev = decal;
			side->FirstDecal = decal;
			Made.push_back(decal);
		}

		SavedMax = *r_maxparticles;
		r_maxparticles = Particles;
		P_InitParticles();
		// Squares of 2 to 5 units from 20 to 180 units ahead, across the
		// view's quarter turn, at heights about the eye; they never tick.
		for (int i = 0; i < Particles; i++)
		{
			const double ahead = 20 + (i * 37) % 160;
			const double side = ((i * 53) % 101 - 50) / 50. * ahead * 0.9;
			const double z = 10 + (i * 29) % 60;
			const uint32_t rgb = i % 3 == 0 ? 0xFF4020 : i % 3 == 1 ? 0x20C0FF : 0xFFFF80;
			P_SpawnParticle(DVector3(first.X + ahead, first.Y + side, z), DVector3(0, 0, 0), DVector3(0, 0, 0), rgb,
			    i % 2 ? 0.5 : 1, 1000, 8 + (i % 4) * 4, 0, 0, 0);
		}
	}

	~FrameEffectsBench()
	{
		for (DBaseDecal *decal : Made)
			decal->Destroy();
		Weapon->Destroy();
		players[0].camera = nullptr;
		players[0].mo->player = nullptr;
		P_DeinitParticles();
		r_maxparticles = SavedMax;
		r_particles = true;
	}

	DPSprite *Weapon = nullptr;
	std::vector<DBaseDecal *> Made;
	int SavedMax = 0;
};

void BM_Frame_Effects(benchmark::State &state)
{
	const int threads = int(state.range(2));
	const int width = int(state.range(0)), height = int(state.range(1));
	const bool particles = state.range(3) != 0;
	state.SetLabel(std::string(SwBenchThreadName(threads)) + (particles ? ", particles" : ", no particles"));
	SwBenchUseThreads(threads);
	BenchWalkLevel &walk = FrameSpritesBenchLevel();
	static FSoftwareRenderer software;
	Renderer = &software;
	ViewImports.Scene.NetUpdate = nullptr;
	static const bool timer = [] {
		I_InitTimer();
		return true;
	}();
	(void)timer;
	APlayerPawn *eye = FrameSpritesBenchEye();
	const DVector2 first = walk.Eye(0);
	const std::vector<AActor *> &things = FrameSpritesBenchThings(first);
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
	fixedcolormap = nullptr;
	fixedlightlev = -1;
	eye->SetOrigin(first.X, first.Y, 0., false);
	eye->SetAngle(DAngle(0.), false);
	software.RenderView(&players[0]);
	{
		FrameEffectsBench effects(eye, first);
		r_particles = particles;
		software.RenderView(&players[0]);

		size_t allocations = 0;
		int64_t drawn = 0;
		double seconds = 0;
		for (auto _ : state)
		{
			const size_t before = MallocCount;
			const auto start = std::chrono::steady_clock::now();
			software.RenderView(&players[0]);
			seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
			allocations += MallocCount - before;
			drawn += vissprite_p - vissprites;
		}
		state.counters["allocations"] = double(allocations);
		state.counters["things"] = double(things.size());
		state.counters["decals"] = double(effects.Made.size());
		state.counters["records_per_frame"] =
		    state.iterations() > 0 ? double(drawn) / double(state.iterations()) : 0;
		SwBenchReportFrames(state, size_t(width) * size_t(height));
		static std::map<std::tuple<int64_t, int64_t, int64_t>, double> oneThreadFps;
		const double fps = seconds > 0 ? double(state.iterations()) / seconds : 0;
		const auto key = std::make_tuple(state.range(0), state.range(1), state.range(3));
		if (threads == SwBenchOneThread)
			oneThreadFps[key] = fps;
		const double memsetFps = SwBenchMemsetFps(width, height);
		state.counters["of_memset"] = memsetFps > 0 ? fps / memsetFps : 0;
		const auto base = oneThreadFps.find(key);
		if (base != oneThreadFps.end() && base->second > 0)
			state.counters["vs_1_thread"] = fps / base->second;
		state.counters["drawing_threads"] = DrawerCommandQueue::Instance()->NumWorkers() + 1;
		state.counters["cores"] = double(std::thread::hardware_concurrency());
	}

	players[0].mo = nullptr;
	RenderTarget = nullptr;
	canvas->Unlock();
	canvas->Destroy();
}

void FrameEffectsBenchArgs(benchmark::internal::Benchmark *bench)
{
	for (const SwBenchFrameSize &size : SwBenchFrameSizes)
		for (int particles : {1, 0})
			for (int threads : {SwBenchOneThread, SwBenchAllCores})
				bench->Args({size.Width, size.Height, threads, particles});
}
BENCHMARK(BM_Frame_Effects)->Apply(FrameEffectsBenchArgs)->Unit(benchmark::kMicrosecond);

// The masked pass's stable sort of 2,000 records, by depth (0) and by 2D
// distance (1), in microseconds per sort.
void BM_SortVisSprites(benchmark::State &state)
{
	R_DeinitSprites();
	R_ClearSprites();
	for (int i = 0; i < 2000; i++)
	{
		vissprite_t *vis = R_NewVisSprite();
		vis->invDepth = float((int64_t(i) * 7919) % 997) / 997.f;
		vis->deltaX = float((int64_t(i) * 104729) % 2048);
		vis->deltaY = float((int64_t(i) * 1299709) % 2048); // 64-bit: the product passes INT_MAX
	}
	const bool twoD = state.range(0) != 0;
	for (auto _ : state)
	{
		R_SortVisSprites(twoD ? sv_compare2d : sv_compare, 0);
		benchmark::DoNotOptimize(SortedSprites[0]);
	}
	R_DeinitSprites();
}
BENCHMARK(BM_SortVisSprites)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
