// The SDL2 display provider: the mode list and making or reusing frame
// buffers across mode changes.

#include "platform/display/sdlvideo.h"

#include <iterator>

#include "core/i_error.h"
#include "platform/display/i_video.h"

// The sizes NextMode hands out, in this order and for every monitor alike: 61 entries from 320x200
// to 5120x2880.
const SDLVideo::FMode SDLVideo::Modes[61] = {
	{320, 200}, {320, 240}, {400, 225}, {400, 300}, {480, 270}, {480, 360}, {512, 288}, {512, 384},
	{640, 360}, {640, 400}, {640, 480}, {720, 480}, {720, 540}, {800, 450}, {800, 480}, {800, 500},
	{800, 600}, {848, 480}, {960, 600}, {960, 720}, {1024, 576}, {1024, 600}, {1024, 640}, {1024, 768},
	{1088, 612}, {1152, 648}, {1152, 720}, {1152, 864}, {1280, 540}, {1280, 720}, {1280, 854}, {1280, 800},
	{1280, 960}, {1280, 1024}, {1360, 768}, {1366, 768}, {1400, 787}, {1400, 875}, {1400, 1050}, {1440, 900},
	{1440, 960}, {1440, 1080}, {1600, 900}, {1600, 1000}, {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200},
	{2048, 1536}, {2560, 1080}, {2560, 1440}, {2560, 1600}, {2560, 2048}, {2880, 1800}, {3200, 1800}, {3440, 1440},
	{3840, 2160}, {3840, 2400}, {4096, 2160}, {5120, 2160}, {5120, 2880},
};

namespace
{

// Failures so far of the frame buffer being made; nested calls share it.
int RetryCount;
// The size and mode first asked for, kept by the first retry so that the second retry can go back
// to them.
int RetryWidth, RetryHeight;
bool RetryFullscreen;

} // namespace

// Has no effect: the window's scale is never changed here.
void SDLVideo::SetWindowedScale(float)
{
}

// The fullscreen flag is ignored, so windowed and full-screen listings share one list.
void SDLVideo::StartModeIterator(int bits, bool)
{
	IteratorIndex = 0;
	IteratorBits = bits;
}

bool SDLVideo::NextMode(int *width, int *height, bool *letterbox)
{
	// Only an 8-bit listing has modes; any other depth ends at once with no entry.
	if (IteratorBits != 8 || IteratorIndex >= int(std::size(Modes)))
		return false;
	*width = Modes[IteratorIndex].Width;
	*height = Modes[IteratorIndex].Height;
	if (letterbox != nullptr)
		*letterbox = false;
	IteratorIndex++;
	return true;
}

DFrameBuffer *SDLVideo::CreateFrameBuffer(int width, int height, bool fullscreen, DFrameBuffer *old)
{
	SDL_Window *window = nullptr;
	PalEntry flashColor = {0, 0, 0, 0};
	int flashAmount = 0;
	// Any other frame buffer (the start-up screen) has no window to hand on.
	if (auto *oldfb = dynamic_cast<SDLFB *>(old))
	{
		// A request of the same size keeps the old buffer and only switches its full-screen state.
		if (old->GetWidth() == width && old->GetHeight() == height)
		{
			oldfb->SetFullscreen(fullscreen);
			return old;
		}
		// Taken before the delete below, so the window outlives the old buffer and goes to the new
		// one.
		window = oldfb->ReleaseWindow();
		oldfb->GetFlash(flashColor, flashAmount);
	}
	V_DeleteFrameBuffer(old);

	SDLFB *fb = new SDLFB(width, height, fullscreen, window);
	// Each failed try deletes the buffer and retries through a nested call that shares RetryCount
	// and has no window to reuse. The first retry uses the closest 8-bit size, the second the
	// first size with full screen toggled, and the third the closest size to that; a fourth
	// failure is fatal. For example, a 1000x700 windowed request that keeps failing is tried four
	// times before the error names 1000 x 700.
	while (!fb->IsValid())
	{
		V_DeleteFrameBuffer(fb);
		switch (RetryCount)
		{
		case 0:
			RetryWidth = width;
			RetryHeight = height;
			RetryFullscreen = fullscreen;
			I_ClosestResolution(&width, &height, 8);
			break;
		case 1:
			width = RetryWidth;
			height = RetryHeight;
			fullscreen = !RetryFullscreen;
			break;
		case 2:
			I_ClosestResolution(&width, &height, 8);
			break;
		default:
			I_FatalError("Could not create new screen (%d x %d)", RetryWidth, RetryHeight);
		}
		RetryCount++;
		fb = static_cast<SDLFB *>(CreateFrameBuffer(width, height, fullscreen, nullptr));
	}
	// Reset on success, by the innermost call first, so that the next mode change starts the
	// retries over.
	RetryCount = 0;
	fb->SetFlash(flashColor, flashAmount);
	return fb;
}
