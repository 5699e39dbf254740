#pragma once
// The display of benchmarks that draw on `screen`.

#include "video/v_video.h"

// A display with its own pixels and nothing to present to.
class BenchFrameBuffer : public DFrameBuffer
{
public:
	BenchFrameBuffer(int width, int height) : DFrameBuffer(width, height) {}
	bool Lock(bool buffered = true) override { return DSimpleCanvas::Lock(buffered); }
	void Update() override {}
	PalEntry *GetPalette() override { return Palette; }
	void GetFlashedPalette(PalEntry palette[256]) override
	{
		for (int i = 0; i < 256; i++)
			palette[i] = Palette[i];
	}
	void UpdatePalette() override {}
	bool SetGamma(float) override { return true; }
	bool SetFlash(PalEntry, int) override { return true; }
	void GetFlash(PalEntry &rgb, int &amount) override
	{
		rgb = {};
		amount = 0;
	}
	int GetPageCount() override { return 1; }
	bool IsFullscreen() override { return false; }

	PalEntry Palette[256] = {};
};
