// One frame of an SBARINFO full-screen HUD: forty images and ten
// three-digit strings, drawn through the status bar's two primitives at
// scaled coordinates. The primitives run for every element of every frame
// and must allocate nothing; the second benchmark takes the pixel work
// away to show the bar's own arithmetic.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench_framebuffer.h"
#include "core/colormatcher.h"
#include "malloc_count.h"
#include "core/sc_man.h"
#include "gameflow/g_level.h"
#include "network/d_net.h"
#include "objects/dobjgc.h"
#include "objects/dobjtype.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "statusbar/sbarinfo.h"
#include "statusbar/sbarinfo_bar.h"
#include "statusbar/sbarinfo_commands.h"
#include "statusbar/sbarinfo_images.h"
#include "textures/textures.h"
#include "video/v_palette.h"
#include "video/v_scale.h"
#include "video/v_video.h"

namespace
{

// Solid pixels column by column.
class SBarBenchTexture : public FTexture
{
public:
	SBarBenchTexture(int width, int height) : FTexture("SBARBNCH"), Pixels(size_t(width) * height)
	{
		UseType = TEXUSE_MiscPatch;
		Width = uint16_t(width);
		Height = uint16_t(height);
		CalcBitSize();
		for (size_t i = 0; i < Pixels.size(); i++)
			Pixels[i] = uint8_t(1 + i % 250);
		Spans[0] = {0, uint16_t(height)};
		Spans[1] = {0, 0};
	}
	const uint8_t *GetColumn(unsigned int column, const Span **spans_out) override
	{
		column = WrapColumn(column);
		if (spans_out != nullptr)
			*spans_out = Spans;
		return Pixels.data() + size_t(column) * Height;
	}
	const uint8_t *GetPixels() override { return Pixels.data(); }
	void Unload() override {}

private:
	std::vector<uint8_t> Pixels;
	Span Spans[2];
};

// Digits of one glyph, 6 x 8; listed as "BenchFont" for scripts.
class SBarBenchFont : public FFont
{
public:
	SBarBenchFont() : FFont(FName("BenchFont")), Glyph(6, 8)
	{
		Height = 8;
		SpaceWidth = 6;
	}
	FTexture *GetChar(int code, int *const width) const override
	{
		if (width != nullptr)
			*width = 6;
		return code == ' ' ? nullptr : const_cast<SBarBenchTexture *>(&Glyph);
	}
	int GetCharWidth(int) const override { return 6; }

private:
	SBarBenchTexture Glyph;
};

// A display whose drawing writes nothing.
class SBarBenchNullFrameBuffer : public BenchFrameBuffer
{
public:
	using BenchFrameBuffer::BenchFrameBuffer;
	void DrawTextureParms(FTexture *, DrawParms &) override {}
};

constexpr int ImageCount = 40;
constexpr int StringCount = 10;

// A screen, a script with one full-screen block of forty images and the
// bar that draws it, at the clean scale of the screen.
class SBarBenchFrame
{
public:
	SBarBenchFrame(int width, int height, bool drawPixels) : Icon(16, 16)
	{
		uint8_t rgb[768];
		for (int i = 0; i < 256; i++)
		{
			rgb[i * 3] = uint8_t(i);
			rgb[i * 3 + 1] = uint8_t(255 - i);
			rgb[i * 3 + 2] = uint8_t(i * 7);
		}
		GPalette.SetPalette(rgb);
		ColorMatcher.SetPalette(GPalette.Colors);
		V_BuildTransTables(GPalette.Colors);
		ticdup = 0;
		screen = drawPixels ? new BenchFrameBuffer(width, height) : new SBarBenchNullFrameBuffer(width, height);
		screen->Lock();

		Script.Height = 32;
		Script.ResolutionWidth = 320;
		Script.ResolutionHeight = 200;
		Block = new SBarInfoMainBlock(&Script);
		Block->FullScreenOffsets = true;
		for (int i = 0; i < ImageCount; i++)
		{
			auto *image = new CommandDrawImage(&Script);
			image->X = SBarInfoCoordinate(4 + (i % 10) * 20, false);
			image->Y = SBarInfoCoordinate(-20 - (i / 10) * 20, false);
			image->Texture = &Icon;
			Block->Commands[1].Push(image);
		}
		Bar = new DSBarInfoWrapper(&Script);
		Bar->Bar->ScreenSizeChanged();
		hud_scale = true;
	}
	~SBarBenchFrame()
	{
		Bar->Destroy();
		delete Block;
		screen->Unlock();
		screen->Destroy();
		screen = nullptr;
	}

	void Draw()
	{
		Block->Draw(nullptr, Bar->Bar, 0, 0, 1.0);
		for (int i = 0; i < StringCount; i++)
		{
			Bar->Bar->DrawString(&Font, "123", SBarInfoCoordinate(-60, false), SBarInfoCoordinate(4 + i * 10, false),
			    0, 0, 1.0, true, CR_UNTRANSLATED);
		}
	}

	SBarBenchTexture Icon;
	SBarBenchFont Font;
	SBarInfo Script;
	SBarInfoMainBlock *Block;
	DSBarInfoWrapper *Bar;
};

void RunFrames(benchmark::State &state, bool drawPixels)
{
	SBarBenchFrame frame(int(state.range(0)), int(state.range(1)), drawPixels);
	frame.Draw();
	const size_t before = MallocCount;
	for (auto _ : state)
		frame.Draw();
	const double frames = double(state.iterations());
	state.counters["time/frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	state.counters["time/element"] = benchmark::Counter(frames * (ImageCount + StringCount),
	    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	state.counters["allocs/frame"] = double(MallocCount - before) / frames;
}

void BM_SBarInfo_DrawFrame(benchmark::State &state)
{
	RunFrames(state, true);
}
BENCHMARK(BM_SBarInfo_DrawFrame)->Args({320, 200})->Args({1920, 1080});

void BM_SBarInfo_DrawGraphicOnly(benchmark::State &state)
{
	RunFrames(state, false);
}
BENCHMARK(BM_SBarInfo_DrawGraphicOnly)->Args({320, 200})->Args({1920, 1080});

// --- One tic of a full bar -------------------------------------------------------

// A bar with every family of commands: ten numbers that interpolate, five
// conditions, two bars, a gem, an inventory bar of seven boxes and the key
// bar, ticked for a player with health, armour, nine items and four keys.
const char *const SBarBenchFullBar =
    "{\n"
    " drawnumber 3, BenchFont, Gold, health, interpolate(4), 10, 10;\n"
    " drawnumber 3, BenchFont, Gold, armor, interpolate(4), 10, 20;\n"
    " drawnumber 3, BenchFont, Gold, frags, interpolate(4), 10, 30;\n"
    " drawnumber 3, BenchFont, Gold, kills, fillzeros, interpolate(4), 10, 40;\n"
    " drawnumber 3, BenchFont, Gold, monsters, interpolate(4), 10, 50;\n"
    " drawnumber 3, BenchFont, Gold, items, interpolate(4), 10, 60, 0, Red, 25, Green, 100;\n"
    " drawnumber 3, BenchFont, Gold, secrets, interpolate(4), 10, 70;\n"
    " drawnumber 3, BenchFont, Gold, keys, interpolate(4), 10, 80;\n"
    " drawnumber 5, BenchFont, Gold, score, dontcap, interpolate(4), 10, 90;\n"
    " drawnumber 3, BenchFont, Gold, airtime, interpolate(4), 10, 100;\n"
    " ifhealth 50 { drawnumber 2, BenchFont, Gold, 5, 40, 10; }\n"
    " ifinvulnerable { } else { ifwaterlevel 2 { } }\n"
    " inventorybarnotvisible { }\n"
    " gamemode singleplayer, cooperative { }\n"
    " drawbar \"BARFG\", \"BARBG\", health(200), horizontal, interpolate(5), 60, 10;\n"
    " drawbar \"BARFG\", \"\", armor(100), vertical, reverse, 60, 20, 2;\n"
    " drawgem wiggle, interpolate(6), \"CHAIN\", \"GEM\", 8, 8, 15, 60, 40;\n"
    " drawinventorybar Yelk, alwaysshowcounter, 7, BenchFont, 100, 160;\n"
    " drawkeybar 4, horizontal, auto, 280, 160, 0, 2, auto;\n"
    "}\n";

class SBarBenchFullBarTic
{
public:
	SBarBenchFullBarTic() : Frame(320, 200, false)
	{
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		Block = new SBarInfoMainBlock(&Frame.Script);
		FScanner sc;
		sc.OpenString("bench", SBarBenchFullBar);
		sc.SetCMode(true);
		Block->Parse(sc, true);
		Pawn = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
		GC::AddSoftRoot(Pawn);
		Pawn->health = 100;
		Player.mo = Pawn;
		PClass *key = PClass::FindClass(NAME_Key);
		if (key == nullptr)
		{
			key = RUNTIME_CLASS(AInventory)->CreateDerivedClass("Key", RUNTIME_CLASS(AInventory)->Size);
			key->InitializeDefaults();
		}
		for (int i = 0; i < 13; i++)
		{
			auto *item = static_cast<AInventory *>((i < 4 ? key : RUNTIME_CLASS(AInventory))->CreateNew());
			item->Amount = 1 + i % 3;
			if (i >= 4)
				item->ItemFlags |= IF_INVBAR;
			item->Owner = Pawn;
			item->Inv = Pawn->Inv;
			Pawn->Inv = item;
		}
		Pawn->InvSel = Pawn->Inv;
		Frame.Bar->AttachToPlayer(&Player);
	}
	~SBarBenchFullBarTic()
	{
		Player.mo = nullptr;
		GC::DelSoftRoot(Pawn);
		delete Block;
	}

	// One play tic: the bar's value moves a step, so the numbers animate.
	void Tic(int tic)
	{
		Pawn->health = 40 + (tic / 8) % 60;
		level.time = tic;
		Block->Tick(nullptr, Frame.Bar->Bar, false);
	}

	SBarBenchFrame Frame;
	SBarInfoMainBlock *Block;
	player_t Player;
	APlayerPawn *Pawn;
};

void BM_SBarInfo_TickFullBar(benchmark::State &state)
{
	SBarBenchFullBarTic bar;
	int tic = 0;
	bar.Tic(tic++);
	const size_t before = MallocCount;
	for (auto _ : state)
		bar.Tic(tic++);
	const double tics = double(state.iterations());
	state.counters["time/tic"] = benchmark::Counter(tics, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	// Texts are rebuilt only when they change: the health the loop moves
	// changes one or two numbers every few tics.
	state.counters["allocs/tic"] = double(MallocCount - before) / tics;
}
BENCHMARK(BM_SBarInfo_TickFullBar);

} // namespace
