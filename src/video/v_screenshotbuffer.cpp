// What a screenshot reads from a canvas. The recording canvas draws no
// pixels, so it offers none and its palette stays as the caller made it.

#include "video/v_video.h"

void DCanvas::GetScreenshotBuffer(const uint8_t *&buffer, int &pitch, ESSType &color_type)
{
	buffer = nullptr;
	pitch = 0;
	color_type = SS_PAL;
}

void DCanvas::ReleaseScreenshotBuffer()
{
}

void DFrameBuffer::GetFlashedPalette(PalEntry *)
{
}
