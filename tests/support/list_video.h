#pragma once
// A video provider for tests that lists a fixed set of modes and records the
// frame buffers asked of it.

#include <utility>
#include <vector>

#include "video/v_video.h"

// Modes from a fixed list at every depth.
class ListVideo : public IVideo
{
public:
	explicit ListVideo(std::vector<std::pair<int, int>> modes) : Modes(std::move(modes)) {}
	int GetDisplayType() override { return DisplayType; }
	void SetWindowedScale(float) override {}
	DFrameBuffer *CreateFrameBuffer(int width, int height, bool fullscreen, DFrameBuffer *old) override
	{
		Requests.push_back({width, height, fullscreen, old});
		return nullptr;
	}
	void StartModeIterator(int, bool) override { Next = 0; }
	bool NextMode(int *width, int *height, bool *letterbox) override
	{
		if (Next >= Modes.size())
			return false;
		*width = Modes[Next].first;
		*height = Modes[Next].second;
		*letterbox = false;
		Next++;
		return true;
	}
	std::vector<std::pair<int, int>> Modes;
	size_t Next = 0;
	int DisplayType = 2;
	struct Request
	{
		int width, height;
		bool fullscreen;
		DFrameBuffer *old;
	};
	std::vector<Request> Requests;
};
