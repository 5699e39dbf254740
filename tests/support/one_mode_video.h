#pragma once
// A video provider for a start-up that a test lets run past its end: one
// mode of the size given, and frame buffers in memory.

#include "support/test_framebuffer.h"
#include "video/v_video.h"

class OneModeVideo : public IVideo
{
public:
	OneModeVideo(int width, int height) : Width(width), Height(height) {}
	int GetDisplayType() override { return 0; }
	void SetWindowedScale(float) override {}
	DFrameBuffer *CreateFrameBuffer(int width, int height, bool, DFrameBuffer *) override
	{
		return new TestFrameBuffer(width, height);
	}
	void StartModeIterator(int, bool) override { ModesLeft = 1; }
	bool NextMode(int *width, int *height, bool *letterbox) override
	{
		if (ModesLeft == 0)
			return false;
		ModesLeft--;
		*width = Width;
		*height = Height;
		if (letterbox != nullptr)
			*letterbox = false;
		return true;
	}

private:
	int Width;
	int Height;
	int ModesLeft = 0;
};
