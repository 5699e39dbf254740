#pragma once
// The frame buffer. Until the video system is up, `screen` is null and
// everything that needs a display (colour names, palette indices, notify
// lines, centre messages) waits for it.

class DFrameBuffer
{
public:
	virtual ~DFrameBuffer() = default;
};

extern DFrameBuffer *screen;
