#pragma once
// A frame buffer for tests: its own pixel memory, a palette, and counters
// of what the engine asked of it.

#include <vector>

#include "video/v_video.h"

class TestFrameBuffer : public DFrameBuffer
{
public:
	TestFrameBuffer(int width = 0, int height = 0) : DFrameBuffer(width, height) {}

	bool Lock(bool buffered = true) override { return DSimpleCanvas::Lock(buffered); }
	// Presenting ends the frame's lock.
	void Update() override
	{
		FramesPresented++;
		Unlock();
	}
	PalEntry *GetPalette() override { return Palette; }
	void GetFlashedPalette(PalEntry palette[256]) override
	{
		for (int i = 0; i < 256; i++)
			palette[i] = Palette[i];
	}
	void UpdatePalette() override { PaletteUpdates++; }
	bool SetGamma(float gamma) override
	{
		Gamma = gamma;
		GammaCalls++;
		return true;
	}
	bool SetFlash(PalEntry rgb, int amount) override
	{
		Flash = rgb;
		FlashAmount = amount;
		return true;
	}
	void GetFlash(PalEntry &rgb, int &amount) override
	{
		rgb = Flash;
		amount = FlashAmount;
	}
	int GetPageCount() override { return PageCount; }
	bool IsFullscreen() override { return Fullscreen; }

	PalEntry Palette[256] = {};
	int PaletteUpdates = 0;
	float Gamma = 0;
	int GammaCalls = 0;
	PalEntry Flash = {};
	int FlashAmount = 0;
	int PageCount = 1;
	bool Fullscreen = false;
	int FramesPresented = 0;
};

// The calls of one kind that `screen` recorded since its last
// ClearDrawCalls, oldest first.
inline std::vector<FDrawCall> DrawCallsOfKind(EDrawCallKind kind)
{
	std::vector<FDrawCall> calls;
	for (const FDrawCall &call : screen->DrawCalls)
	{
		if (call.Kind == kind)
			calls.push_back(call);
	}
	return calls;
}
