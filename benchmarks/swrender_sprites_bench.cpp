// The sprite tables and the projection of things: building the tables at
// every start and restart, and projecting the things of every sector of a
// level once per frame, against a walk that only reads each thing's
// position (the floor of any projection). One atan2 per thing is the
// expected dominant cost of the projection.

#include <benchmark/benchmark.h>
#include <cmath>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "actors/sprites.h"
#include "core/colormatcher.h"
#include "grid_world.h"
#include "playsim/p_secnodes.h"
#include "resourcefiles/w_wad.h"
#include "swrender_bench_support.h"
#include "swrenderer/scene/r_main.h"
#include "swrenderer/scene/r_plane.h"
#include "swrenderer/scene/r_spriteinit.h"
#include "swrenderer/scene/r_things.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/scene/r_voxel.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"
#include "writers/wad_writer.h"

namespace
{

// A picture of a size and no pixels: the projection reads sizes and offsets.
class BenchSpritePicture : public FTexture
{
public:
	explicit BenchSpritePicture(const std::string &name)
	{
		Name = name.c_str();
		UseType = TEXUSE_Sprite;
		Width = 32;
		Height = 56;
		OffsetX = 16;
		OffsetY = 52;
	}
	const uint8_t *GetColumn(unsigned int, const Span **spans) override
	{
		if (spans != nullptr)
			*spans = nullptr;
		return nullptr;
	}
	const uint8_t *GetPixels() override { return nullptr; }
	void Unload() override {}
};

// Two sprites: "BSPO" one picture, "BSPE" eight rotations; the world's
// things take them in turn.
void BenchSpriteTables()
{
	static const bool made = [] {
		TexMan.Init();
		for (const char *name : {"BSPO", "BSPE"})
		{
			const int sprite = GetSpriteIndex(name);
			spriteframe_t frame = {};
			for (int r = 0; r < 16; r++)
			{
				const std::string pic = std::string(name) + "A" + std::to_string(name[3] == 'O' ? 0 : r / 2 + 1);
				FTextureID id = TexMan.CheckForTexture(pic.c_str(), TEXUSE_Sprite);
				if (!id.Exists())
					id = TexMan.AddTexture(new BenchSpritePicture(pic));
				frame.rotations[r] = id;
			}
			sprites[unsigned(sprite)].firstFrame = uint16_t(SpriteFrames.Push(frame));
			sprites[unsigned(sprite)].numFrames = 1;
		}
		return true;
	}();
	benchmark::DoNotOptimize(made);
}

// The view from the level's south-west corner along its diagonal, with a
// light table for every level.
void BenchSpriteView(int width)
{
	static std::vector<uint8_t> maps(256 * 32);
	static FDynamicColormap light;
	light.LightMaps = maps.data();
	basecolormap = &light;
	FullNormalLight.LightMaps = maps.data();
	fixedcolormap = nullptr;
	fixedlightlev = -1;
	ViewPos = DVector3(Origin - 10, Origin - 10, 41);
	ViewAngle = DAngle(45.);
	ViewSin = ViewCos = std::sqrt(0.5);
	ViewTanSin = ViewTanCos = ViewSin;
	CenterX = width / 2.;
	centerx = width / 2;
	WindowLeft = 0;
	WindowRight = width;
	globaluclip = -1e6;
	globaldclip = 1e6;
	InvZtoScale = width;
	MirrorFlags = 0;
	CurrentPortal = nullptr;
	CurrentPortalInSkybox = false;
	r_TicFracF = 1;
}

void BM_ProjectSprites(benchmark::State &state)
{
	FGridWorld &world = World();
	BenchSpriteTables();
	const int one = GetSpriteIndex("BSPO", false), eight = GetSpriteIndex("BSPE", false);
	for (size_t i = 0; i < world.actors.size(); i++)
	{
		AActor *thing = world.actors[i];
		thing->sprite = i % 2 ? eight : one;
		thing->frame = 0;
		thing->picnum = FTextureID();
		thing->Scale = DVector2(1, 1);
		thing->Alpha = 1;
		thing->RenderStyle = LegacyRenderStyles[STYLE_Normal];
		thing->renderflags = 0;
		thing->Prev = thing->pos;
	}
	BenchSpriteView(int(state.range(0)));
	int64_t projected = 0;
	for (auto _ : state)
	{
		validcount++;
		R_ClearSprites();
		for (sector_t &sec : level.sectors)
			R_AddSprites(&sec, 160, 0);
		projected = vissprite_p - firstvissprite;
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(world.actors.size()));
	state.counters["records"] = double(projected);
	R_DeinitSprites();
}
BENCHMARK(BM_ProjectSprites)->Apply(SwBenchFrameArgs);

// The floor: the same sector walk reading each thing's position.
void BM_ProjectSprites_Floor(benchmark::State &state)
{
	World();
	for (auto _ : state)
	{
		double sum = 0;
		for (sector_t &sec : level.sectors)
			for (msecnode_t *node = sec.touching_renderthings; node != nullptr; node = node->ownernext)
				sum += node->thing->pos.X;
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(World().actors.size()));
}
BENCHMARK(BM_ProjectSprites_Floor);

// 300 sprites of 10 frames in 8 rotations, and the other game's palette
// from a file.
class BenchSpriteInitData
{
public:
	BenchSpriteInitData()
	{
		char pattern[] = "/tmp/sprites-bench-XXXXXX";
		Folder = mkdtemp(pattern);
		const std::string path = Folder + "/palette.wad";
		const Bytes wad = WadBuilder().Lump("SPALYELK", Bytes(768, 40)).Lump("SPALVLTR", Bytes(768, 80)).Build();
		FILE *file = fopen(path.c_str(), "wb");
		fwrite(wad.data(), 1, wad.size(), file);
		fclose(file);
		TArray<FString> files;
		files.Push(FString(path.c_str()));
		Wads.InitMultipleFiles(files);
		TexMan.Init();
		for (int s = 0; s < 300; s++)
		{
			char name[5];
			snprintf(name, sizeof(name), "Q%03d", s);
			GetSpriteIndex(name);
			for (int f = 0; f < 10; f++)
				for (int r = 1; r <= 8; r++)
					TexMan.AddTexture(new BenchSpritePicture(std::string(name) + char('A' + f) + char('0' + r)));
		}
	}
	~BenchSpriteInitData() { std::filesystem::remove_all(Folder); }

private:
	std::string Folder;
};

void BM_InitSprites(benchmark::State &state)
{
	static BenchSpriteInitData data;
	for (auto _ : state)
	{
		// The frames are built anew each start; the texture registry
		// empties them with itself.
		SpriteFrames.Clear();
		R_InitSprites();
	}
	state.SetLabel("300 sprites x 10 frames x 8 rotations");
}
BENCHMARK(BM_InitSprites)->Unit(benchmark::kMillisecond);

} // namespace
