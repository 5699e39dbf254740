#pragma once
// The SDL2 display: `SDLVideo` lists the modes and makes frame buffers;
// `SDLFB` owns the program window and shows the 8-bit canvas in it through
// the palette, the gamma tables and the palette flash.

#include <SDL.h>

#include "console/c_cvars.h"
#include "video/v_video.h"

class SDLVideo : public IVideo
{
public:
	int GetDisplayType() override { return 2; }
	void SetWindowedScale(float scale) override;
	// Never null: ends the program when no frame buffer can be made.
	DFrameBuffer *CreateFrameBuffer(int width, int height, bool fullscreen, DFrameBuffer *old) override;
	void StartModeIterator(int bits, bool fullscreen) override;
	bool NextMode(int *width, int *height, bool *letterbox) override;

	// The selectable sizes; they do not depend on the monitor.
	struct FMode
	{
		uint16_t Width, Height;
	};
	static const FMode Modes[61];

private:
	int IteratorIndex = 0;
	int IteratorBits = 0;
};

class SDLFB : public DFrameBuffer
{
	DECLARE_CLASS(SDLFB, DFrameBuffer)
public:
	// With window null a new window is made; otherwise it is taken over.
	SDLFB(int width = 0, int height = 0, bool fullscreen = false, SDL_Window *window = nullptr);
	~SDLFB() override;

	bool IsValid() override;
	bool Lock(bool buffered = true) override;
	void Unlock() override;
	bool Relock();
	void Update() override;
	PalEntry *GetPalette() override;
	void GetFlashedPalette(PalEntry palette[256]) override;
	void UpdatePalette() override;
	bool SetGamma(float gamma) override;
	bool SetFlash(PalEntry rgb, int amount) override;
	void GetFlash(PalEntry &rgb, int &amount) override;
	int GetPageCount() override;
	bool IsFullscreen() override;
	void SetVSync(bool vsync) override;
	void ScaleCoordsFromWindow(int16_t &x, int16_t &y) override;

	void SetFullscreen(bool fullscreen);
	// Makes renderer and texture (or takes the window surface) anew.
	void ResetSDLRenderer();

	SDL_Window *GetSDLWindow() const { return Window; }
	SDL_Renderer *GetSDLRenderer() const { return SdlRenderer; }
	SDL_Texture *GetSDLTexture() const { return UseRenderer ? static_cast<SDL_Texture *>(Target) : nullptr; }
	// True when frames go through the window surface.
	bool UsesSurface() const { return !UseRenderer; }
	// The part of a w x h window the canvas is shown in when full screen.
	void GetLetterboxSize(int w, int h, int &lbw, int &lbh);
	// Gives up the window, so that destroying this keeps it.
	SDL_Window *ReleaseWindow();

private:
	void UpdateColors();
	void CreateTarget();
	void DestroyTarget();
	bool LockTarget(void *&pixels, int &pitch);
	void UnlockAndPresent();

	PalEntry Palette[256];
	uint8_t GammaTables[3][256];
	PalEntry FlashColor = {0, 0, 0, 0};
	int FlashAmount = 0;
	float GammaValue = 1.f;
	bool PresentPending = false;
	SDL_Window *Window = nullptr;
	SDL_Renderer *SdlRenderer = nullptr;
	// The streaming texture in renderer mode, the window's surface in
	// surface mode (owned by SDL), or null.
	void *Target = nullptr;
	bool UseRenderer = true;
	bool PaletteDirty = false;
	bool GammaDirty = false;
	bool ConvertPixels = true;
};

// Test seam: refuses to make windows or renderers, as a display without
// them would.
struct FSDLVideoFaults
{
	int WindowFailures = 0;    // the next so many windows are not made
	bool RefuseRenderer = false;
};
extern FSDLVideoFaults SDLVideoFaults;

EXTERN_CVAR(Int, vid_adapter)
EXTERN_CVAR(Int, vid_displaybits)
EXTERN_CVAR(Bool, vid_forcesurface)
EXTERN_CVAR(Float, rgamma)
EXTERN_CVAR(Float, ggamma)
EXTERN_CVAR(Float, bgamma)
