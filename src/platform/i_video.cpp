// The mode functions as far as the frame buffer interface needs them; the
// display provider itself comes with the SDL video code.

#include "platform/i_video.h"

#include "core/i_error.h"
#include "video/v_video.h"

namespace
{

bool FullscreenState()
{
	return screen != nullptr && screen->IsFullscreen();
}

} // namespace

void I_InitGraphics()
{
	if (Video == nullptr)
		I_FatalError("Could not initialize SDL video:\n%s\n", "no video provider");
}

void I_ClosestResolution(int *, int *, int)
{
}

bool I_CheckResolution(int width, int height, int bits)
{
	if (Video == nullptr)
		return false;
	Video->StartModeIterator(bits, FullscreenState());
	int w, h;
	bool letterbox;
	while (Video->NextMode(&w, &h, &letterbox))
	{
		if (w == width && h == height)
			return true;
	}
	return false;
}

DFrameBuffer *I_SetMode(int &width, int &height, DFrameBuffer *old)
{
	const bool fullscreen = Video->GetDisplayType() == 1;
	return Video->CreateFrameBuffer(width, height, fullscreen, old);
}

// The software renderer cannot draw yet, so none is made.
void I_CreateRenderer()
{
}
