// Texture animations, warps and switches: the frame display updates every
// animation once per displayed frame, every visible warped texture is remade
// once per rendered frame, and each line activation looks its texture up in
// the switch list.
//
// The registry is filled with 2,000 small textures in one resource file;
// the animations mix every kind, half ranges and half per-frame lists.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/m_alloc.h"
#include "core/tarray.h"
#include "textures/textures.h"
#include "textures/warptexture.h"

namespace
{

class FBenchTexture : public FTexture
{
public:
	FBenchTexture() : FTexture(nullptr, -1)
	{
		Width = Height = 8;
		UseType = TEXUSE_Wall;
	}
	const uint8_t *GetColumn(unsigned int, const Span **) override { return nullptr; }
	const uint8_t *GetPixels() override { return nullptr; }
	void Unload() override {}
};

void FillRegistry(int count)
{
	TexMan.DeleteAll();
	TexMan.AddTexture(new FBenchTexture);
	for (int i = 1; i < count; i++)
		TexMan.AddTexture(new FBenchTexture);
	TexMan.FileFirstTexture.Push(1);
	TexMan.FileFirstTexture.Push(count);
}

void BM_UpdateAnimations(benchmark::State &state)
{
	FillRegistry(2000);
	for (int i = 0; i < 1000; i++)
	{
		const FTextureID first(1 + (i % 499) * 4);
		FAnimDef *anim;
		if (i % 2 == 0)
		{
			anim = TexMan.AddSimpleAnim(first, 4, 20 + uint32_t(i % 7), uint32_t(i % 3) * 10);
		}
		else
		{
			TArray<FAnimDef::FAnimFrame> frames;
			for (int f = 0; f < 3; f++)
				frames.Push({uint32_t(15 + f), uint32_t(f * 5), first + f});
			anim = TexMan.AddComplexAnim(FTextureID(1000 + i), frames);
		}
		if (anim != nullptr)
			anim->Kind = uint8_t(i % 5);
	}
	uint32_t time = 1;
	for (auto _ : state)
	{
		TexMan.UpdateAnimations(time);
		time += 16;
	}
	TexMan.DeleteAll();
}
BENCHMARK(BM_UpdateAnimations)->Unit(benchmark::kMicrosecond);

void BM_WarpBuffer(benchmark::State &state)
{
	const int size = int(state.range(0)), kind = int(state.range(1));
	std::vector<uint8_t> source(size_t(size * size)), dest(source.size());
	for (size_t i = 0; i < source.size(); i++)
		source[i] = uint8_t(i * 7);
	uint32_t time = 0;
	for (auto _ : state)
	{
		WarpBuffer(dest.data(), source.data(), size, size, 128, 128, time, 1.0f, kind);
		benchmark::DoNotOptimize(dest.data());
		time += 28;
	}
}
BENCHMARK(BM_WarpBuffer)->Args({64, 1})->Args({64, 2})->Args({256, 1})->Args({256, 2})->Unit(benchmark::kMicrosecond);

void BM_FindSwitch(benchmark::State &state)
{
	FillRegistry(600);
	for (int i = 1; i + 1 < 500; i += 2)
	{
		TArray<FSwitchDef *> pair;
		for (int k = 0; k < 2; k++)
		{
			auto *def = static_cast<FSwitchDef *>(M_Malloc(sizeof(FSwitchDef) + sizeof(FSwitchDef::frame)));
			def->KeyTexture = FTextureID(i + k);
			def->FrameCount = 1;
			def->Frames[0] = {0, 0, FTextureID(i + 1 - k)};
			pair.Push(def);
		}
		TexMan.AddSwitchPair(pair[0], pair[1]);
	}
	TexMan.InitSwitchList();
	int key = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(TexMan.FindSwitch(FTextureID(key)));
		key = (key + 37) % 520;
	}
	TexMan.DeleteAll();
}
BENCHMARK(BM_FindSwitch);

} // namespace
