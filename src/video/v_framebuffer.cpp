// The frame buffer's defaults and the frame buffer of start-up.

#include <cstring>

#include "platform/display/f_wipe.h"
#include "video/v_video.h"

IMPLEMENT_CLASS(DFrameBuffer, true, false)
IMPLEMENT_CLASS(DDummyFrameBuffer, false, false)

DFrameBuffer::DFrameBuffer(int width, int height) : DSimpleCanvas(width, height), ModeWidth(width), ModeHeight(height)
{
}

// The default hooks do nothing or report that nothing was made (false or null); a display
// overrides only what it supports.
void DFrameBuffer::SetVSync(bool)
{
}

void DFrameBuffer::NewRefreshRate()
{
}

void DFrameBuffer::SetBlendingRect(int, int, int, int)
{
}

bool DFrameBuffer::Begin2D(bool)
{
	return false;
}

void DFrameBuffer::DrawBlendingRect()
{
}

FNativeTexture *DFrameBuffer::CreateTexture(FTexture *, bool)
{
	return nullptr;
}

FNativePalette *DFrameBuffer::CreatePalette(FRemapTable *)
{
	return nullptr;
}

void DFrameBuffer::GameRestart()
{
}

bool DFrameBuffer::WipeStartScreen(int type)
{
	// WipeDo locks the buffer before each wipe step and WipeEndScreen unlocks it, so the end call
	// must follow the steps.
	return wipe_StartScreen(type);
}

void DFrameBuffer::WipeEndScreen()
{
	wipe_EndScreen();
	Unlock();
}

bool DFrameBuffer::WipeDo(int ticks)
{
	Lock(true);
	return wipe_ScreenWipe(ticks);
}

void DFrameBuffer::WipeCleanup()
{
	wipe_Cleanup();
}

void DFrameBuffer::ScaleCoordsFromWindow(int16_t &, int16_t &)
{
}

// The three displays are off by default and drawn by the console code.
void DFrameBuffer::CopyFromBuff(const uint8_t *src, int srcPitch, int width, int height, uint8_t *dest)
{
	// One copy when source, destination and the copied width are all the same, e.g. all 320;
	// otherwise height rows of width bytes, each side advancing by its own pitch.
	if (Pitch == width && Pitch == Width && srcPitch == width)
	{
		memcpy(dest, src, size_t(Width) * size_t(Height));
		return;
	}
	for (int y = 0; y < height; y++)
	{
		memcpy(dest, src, size_t(width));
		dest += Pitch;
		src += srcPitch;
	}
}

// Made at size 0 x 0, so that it owns no pixels, then given the size the
// real display will have.
DDummyFrameBuffer::DDummyFrameBuffer(int width, int height) : DFrameBuffer(0, 0)
{
	// Only the stored size changes; no pixel memory is made for it.
	Width = width;
	Height = height;
}

bool DDummyFrameBuffer::Lock(bool)
{
	return false;
}

void DDummyFrameBuffer::Update()
{
}

PalEntry *DDummyFrameBuffer::GetPalette()
{
	return nullptr;
}

void DDummyFrameBuffer::GetFlashedPalette(PalEntry *)
{
}

void DDummyFrameBuffer::UpdatePalette()
{
}

bool DDummyFrameBuffer::SetGamma(float gamma)
{
	// Kept so V_Init2 can hand the gamma to the real display.
	StoredGamma = gamma;
	return true;
}

bool DDummyFrameBuffer::SetFlash(PalEntry, int)
{
	return false;
}

void DDummyFrameBuffer::GetFlash(PalEntry &, int &)
{
}

int DDummyFrameBuffer::GetPageCount()
{
	return 0;
}

bool DDummyFrameBuffer::IsFullscreen()
{
	return false;
}
