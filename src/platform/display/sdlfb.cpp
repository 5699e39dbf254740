// The SDL2 frame buffer: the window, its renderer and streaming texture (or
// the window surface), and showing the 8-bit canvas through palette, gamma
// and flash once per frame.

#include <errno.h>
#include <time.h>

#include <algorithm>
#include <cstring>

#include "console/c_console.h"
#include "core/stats.h"
#include "core/version.h"
#include "platform/display/i_video.h"
#include "platform/display/sdlvideo.h"
#include "video/v_palette.h"
#include "video/v_pfx.h"
#include "video/v_scale.h"

IMPLEMENT_CLASS(SDLFB, false, false)

FSDLVideoFaults SDLVideoFaults;

// vid_adapter picks the display a new window is placed on, vid_displaybits the streaming texture's
// format, and vid_forcesurface makes CreateTarget skip the renderer and draw through the window
// surface.
CVAR(Int, vid_adapter, 0, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, vid_displaybits, 32, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, vid_forcesurface, false, CVF_ARCHIVE | CVF_GLOBAL)

CUSTOM_CVAR(Float, rgamma, 1.f, CVF_ARCHIVE | CVF_GLOBAL)
{
	// For this frame buffer, SetGamma only marks the tables dirty; the three factors are read when
	// Update rebuilds the tables after its next present.
	if (screen != nullptr)
		screen->SetGamma(Gamma);
}

CUSTOM_CVAR(Float, ggamma, 1.f, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (screen != nullptr)
		screen->SetGamma(Gamma);
}

CUSTOM_CVAR(Float, bgamma, 1.f, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (screen != nullptr)
		screen->SetGamma(Gamma);
}

// Read only when CreateTarget makes the renderer, which is why SetVSync rebuilds the whole target.
EXTERN_CVAR(Bool, vid_vsync)
// Frames capped to the tic rate (the network loop's setting) need no timer.
EXTERN_CVAR(Bool, cl_capfps)

namespace
{

// Times of the last frame in milliseconds, for the "blit" page.
double BlitTime, FlipTime;

// The monotonic clock in fractional milliseconds, so changes to the wall clock cannot distort the
// blit and flip times.
double NowMs()
{
	timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// The "blit" stat page shows the two times of the last presented frame, each with one decimal.
class Stat_blit : public FStat
{
public:
	Stat_blit() : FStat("blit") {}

	FString GetStats() override
	{
		FString out;
		out.Format("blit=%04.1f ms  flip=%04.1f ms", BlitTime, FlipTime);
		return out;
	}
};

Stat_blit StaticStat_blit;

// The texture format that "vid_displaybits" asks for.
Uint32 TextureFormat(int bits)
{
	// Any depth not listed, including the default 32, gets ARGB8888.
	switch (bits)
	{
	case 15:
		return SDL_PIXELFORMAT_ARGB1555;
	case 16:
		return SDL_PIXELFORMAT_RGB565;
	case 24:
		return SDL_PIXELFORMAT_RGB888;
	case 30:
		return SDL_PIXELFORMAT_ARGB2101010;
	default:
		return SDL_PIXELFORMAT_ARGB8888;
	}
}

// Hands a pixel format to the converter. The converter writes whole
// storage units, so a format is told by the bytes of one pixel: ARGB1555
// is a 16-bit pixel, RGB888 a 32-bit one.
void SetConverterFormat(Uint32 format)
{
	int bpp;
	Uint32 r, g, b, a;
	// Only the colour masks are used. The mask depth is ignored: RGB888 reports 24 bits of masks,
	// but SDL_BYTESPERPIXEL gives 4, so the converter is told 32.
	SDL_PixelFormatEnumToMasks(format, &bpp, &r, &g, &b, &a);
	GPfx.SetFormat(SDL_BYTESPERPIXEL(format) * 8, r, g, b);
}

// Waits for the cap timer's next tick and takes every tick that piled up
// meanwhile, so that a slow frame is not followed by a burst.
void WaitForFPSLimit()
{
	// Blocks until the poster thread's next post. An interrupt by a signal retries, and any other
	// failure falls through.
	while (sem_wait(&FPSLimitSemaphore) != 0 && errno == EINTR)
	{
	}
	int value;
	// Takes one tick per loop until the count is zero. For example, three ticks piled up during a
	// slow frame are all taken, so the next frame waits a full period.
	while (sem_getvalue(&FPSLimitSemaphore, &value) == 0 && value > 0)
		sem_trywait(&FPSLimitSemaphore);
}

} // namespace

SDLFB::SDLFB(int width, int height, bool fullscreen, SDL_Window *window) : DFrameBuffer(width, height)
{
	// Identity gamma and a copy of the global palette let UpdateColors give right colours before
	// any SetGamma call.
	for (int i = 0; i < 256; i++)
		GammaTables[0][i] = GammaTables[1][i] = GammaTables[2][i] = uint8_t(i);
	memcpy(Palette, GPalette.Colors, sizeof(Palette));
	// A non-positive size, an injected failure or a failed SDL_CreateWindow returns before the
	// target is built, and IsValid then depends on Window.
	if (width <= 0 || height <= 0)
		return;

	if (window == nullptr)
	{
		// Test fault: each pending count makes one construction fail to create its window.
		if (SDLVideoFaults.WindowFailures > 0)
		{
			SDLVideoFaults.WindowFailures--;
			return;
		}
		FString caption;
		caption.Format("THYRREL %s (%s)", GetVersionString(), GetGitTime());
		// Fullscreen uses the desktop-sized mode rather than a mode switch, and the window stays
		// resizable in both cases.
		const Uint32 flags = fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE : SDL_WINDOW_RESIZABLE;
		Window = SDL_CreateWindow(caption.GetChars(), SDL_WINDOWPOS_UNDEFINED_DISPLAY(*vid_adapter),
		    SDL_WINDOWPOS_UNDEFINED_DISPLAY(*vid_adapter), width, height, flags);
		if (Window == nullptr)
			return;
	}
	else
	{
		// A window passed in, such as one from ReleaseWindow, is resized to the new canvas. After
		// leaving fullscreen, its size is set a second time so the windowed size matches the
		// canvas.
		Window = window;
		SDL_SetWindowSize(Window, width, height);
		if (IsFullscreen() != fullscreen)
		{
			SDL_SetWindowFullscreen(Window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
			if (!fullscreen)
				SDL_SetWindowSize(Window, width, height);
		}
	}
	// Runs only once a window exists. UpdateColors relies on the ConvertPixels setting and the
	// target that CreateTarget chose.
	CreateTarget();
	UpdateColors();
}

// The renderer goes before the window that it draws to.
SDLFB::~SDLFB()
{
	DestroyTarget();
	if (Window != nullptr)
		SDL_DestroyWindow(Window);
}

// Hands the window to the caller without destroying it, and drops this buffer's renderer and
// texture. After this the destructor leaves the window alone and IsValid is false.
SDL_Window *SDLFB::ReleaseWindow()
{
	DestroyTarget();
	SDL_Window *window = Window;
	Window = nullptr;
	return window;
}

void SDLFB::DestroyTarget()
{
	// Only the renderer path owns what it destroys. A surface target belongs to the window, so it
	// is only forgotten here.
	if (SdlRenderer != nullptr)
	{
		if (Target != nullptr)
			SDL_DestroyTexture(static_cast<SDL_Texture *>(Target));
		SDL_DestroyRenderer(SdlRenderer);
		SdlRenderer = nullptr;
	}
	Target = nullptr;
}

// Picks one of two paths. The first is a renderer with a streaming texture of canvas size, always
// fed through the converter. The second is the window surface, converted only when it has no
// palette. Any failure on the renderer path falls back to the surface.
void SDLFB::CreateTarget()
{
	DestroyTarget();
	// Read again on every rebuild, so a change to vid_forcesurface takes effect at the next
	// ResetSDLRenderer.
	UseRenderer = !vid_forcesurface;

	if (UseRenderer)
	{
		Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
		if (vid_vsync)
			flags |= SDL_RENDERER_PRESENTVSYNC;
		// Test fault: the refusal sets an SDL error so the fallback message below has text to
		// print.
		if (SDLVideoFaults.RefuseRenderer)
			SDL_SetError("Renderer refused");
		else
			SdlRenderer = SDL_CreateRenderer(Window, -1, flags);
		SDL_Texture *texture = nullptr;
		if (SdlRenderer != nullptr)
		{
			// Black draw colour, so that RenderClear paints any letterbox bars black.
			SDL_SetRenderDrawColor(SdlRenderer, 0, 0, 0, 255);
			texture = SDL_CreateTexture(SdlRenderer, TextureFormat(vid_displaybits), SDL_TEXTUREACCESS_STREAMING,
			    Width, Height);
		}
		if (texture == nullptr)
		{
			// A display without a usable renderer still has the window
			// surface; a window that never shows a frame would say nothing.
			Printf("Cannot draw through an SDL renderer, using the window surface: %s\n", SDL_GetError());
			if (SdlRenderer != nullptr)
				SDL_DestroyRenderer(SdlRenderer);
			SdlRenderer = nullptr;
			UseRenderer = false;
		}
		else
		{
			Target = texture;
			Uint32 format;
			// The converter takes its format from the texture's reported format, since every
			// texture pixel comes from the 8-bit canvas.
			SDL_QueryTexture(texture, &format, nullptr, nullptr, nullptr);
			SetConverterFormat(format);
			ConvertPixels = true;
			// In fullscreen the logical size is the letterbox box, so SDL scales the texture into
			// it and centres it.
			if (IsFullscreen())
			{
				int w, h, lbw, lbh;
				SDL_GetWindowSize(Window, &w, &h);
				GetLetterboxSize(w, h, lbw, lbh);
				SDL_RenderSetLogicalSize(SdlRenderer, lbw, lbh);
			}
			return;
		}
	}

	// A null surface leaves Target null, and each later LockTarget fetches the surface again.
	SDL_Surface *surface = SDL_GetWindowSurface(Window);
	Target = surface;
	if (surface == nullptr)
	{
		Printf("Cannot draw to the window surface: %s\n", SDL_GetError());
		return;
	}
	// A paletted surface takes the canvas bytes as they are and gets its colours from
	// UpdateColors.
	ConvertPixels = surface->format->palette == nullptr;
	if (ConvertPixels)
		SetConverterFormat(surface->format->format);
}

// The converter's colours are in the old target's format, which
// "vid_displaybits" or "vid_forcesurface" may have changed since.
void SDLFB::ResetSDLRenderer()
{
	CreateTarget();
	UpdateColors();
}

void SDLFB::SetVSync(bool)
{
	ResetSDLRenderer();
}

bool SDLFB::IsValid()
{
	return DFrameBuffer::IsValid() && Window != nullptr;
}

// Both lock kinds pass true to the canvas lock, whatever the argument.
bool SDLFB::Lock(bool)
{
	return DSimpleCanvas::Lock(true);
}

bool SDLFB::Relock()
{
	return DSimpleCanvas::Lock(true);
}

void SDLFB::Unlock()
{
	// Works with Update's deferred present. An Update called at depth 2 drops the count to 1 and
	// sets PresentPending, so this Unlock presents instead of decrementing, and Update then clears
	// the count.
	if (PresentPending && LockCount == 1)
	{
		Update();
		return;
	}
	// Otherwise releases one level. At zero the canvas pointer is dropped and the count is
	// clamped, so an extra Unlock cannot go negative.
	if (--LockCount <= 0)
	{
		Buffer = nullptr;
		LockCount = 0;
	}
}

// On false nothing is locked, and the caller skips UnlockAndPresent.
bool SDLFB::LockTarget(void *&pixels, int &pitch)
{
	if (UseRenderer)
	{
		return Target != nullptr &&
		       SDL_LockTexture(static_cast<SDL_Texture *>(Target), nullptr, &pixels, &pitch) == 0;
	}
	// A resized window gets a new surface; the old one must not be drawn.
	auto *surface = SDL_GetWindowSurface(Window);
	Target = surface;
	if (surface == nullptr || SDL_LockSurface(surface) != 0)
		return false;
	pixels = surface->pixels;
	pitch = surface->pitch;
	return true;
}

void SDLFB::UnlockAndPresent()
{
	double flipStart;
	if (UseRenderer)
	{
		SDL_UnlockTexture(static_cast<SDL_Texture *>(Target));
		// FlipTime covers the clear, copy and present, but not the unlock.
		flipStart = NowMs();
		SDL_RenderClear(SdlRenderer);
		SDL_RenderCopy(SdlRenderer, static_cast<SDL_Texture *>(Target), nullptr, nullptr);
		SDL_RenderPresent(SdlRenderer);
	}
	else
	{
		SDL_UnlockSurface(static_cast<SDL_Surface *>(Target));
		flipStart = NowMs();
		SDL_UpdateWindowSurface(Window);
	}
	FlipTime = NowMs() - flipStart;
}

void SDLFB::Update()
{
	// Presents only at lock depth 1. Above that it drops a level and defers the present to Unlock;
	// at 0 it does nothing.
	if (LockCount != 1)
	{
		if (LockCount > 1)
		{
			LockCount--;
			PresentPending = true;
		}
		return;
	}

	DrawRateStuff();
	// Without the armed check, a limit whose timer failed to start would block here, since nothing
	// would post.
	if (vid_maxfps != 0 && !cl_capfps && I_FPSLimitArmed())
		WaitForFPSLimit();

	// The lock state is reset before the blit, so a target that fails to lock still ends the frame
	// unlocked, though nothing is presented.
	Buffer = nullptr;
	LockCount = 0;
	PresentPending = false;
	BlitTime = FlipTime = 0;
	const double blitStart = NowMs();

	void *pixels;
	int pitch;
	if (!LockTarget(pixels, pitch))
		return;
	// A window surface may be smaller than the canvas after a resize.
	int width = Width, height = Height;
	if (!UseRenderer)
	{
		auto *surface = static_cast<SDL_Surface *>(Target);
		width = std::min(width, surface->w);
		height = std::min(height, surface->h);
	}
	if (ConvertPixels)
	{
		// Writes width by height canvas bytes into the target's pixel format.
		PfxConvertFrame(MemBuffer, Pitch, pixels, pitch, width, height);
	}
	else if (pitch == Pitch && width == Width)
	{
		memcpy(pixels, MemBuffer, size_t(Pitch) * size_t(height));
	}
	else
	{
		// Copies row by row, width bytes each, for example a 640-wide canvas into a surface with a
		// pitch of 768.
		for (int y = 0; y < height; y++)
			memcpy(static_cast<uint8_t *>(pixels) + size_t(y) * pitch, MemBuffer + size_t(y) * Pitch, size_t(width));
	}
	UnlockAndPresent();
	BlitTime = NowMs() - blitStart;

	// Gamma and palette changes apply after this present, so they show from the next frame. A
	// factor of 0 uses plain gamma: with gamma 1.2, rgamma 0 gives 1.2 for red and rgamma 1.5
	// gives 1.8.
	if (GammaDirty)
	{
		GammaDirty = false;
		const float factors[3] = {rgamma, ggamma, bgamma};
		for (int c = 0; c < 3; c++)
			CalcGamma(factors[c] == 0 ? GammaValue : GammaValue * factors[c], GammaTables[c]);
		PaletteDirty = true;
	}
	if (PaletteDirty)
	{
		PaletteDirty = false;
		UpdateColors();
	}
}

// Passes the palette through each channel's gamma table, then blends in the flash, whose colour is
// gamma-corrected too. The result goes to the converter, or into a paletted surface; a null or
// unpaletted surface gets nothing.
void SDLFB::UpdateColors()
{
	PalEntry colors[256];
	for (int i = 0; i < 256; i++)
	{
		colors[i] = Palette[i];
		colors[i].r = GammaTables[0][Palette[i].r];
		colors[i].g = GammaTables[1][Palette[i].g];
		colors[i].b = GammaTables[2][Palette[i].b];
	}
	if (FlashAmount != 0)
	{
		DoBlending(colors, colors, 256, GammaTables[0][FlashColor.r], GammaTables[1][FlashColor.g],
		    GammaTables[2][FlashColor.b], FlashAmount);
	}
	if (ConvertPixels)
	{
		if (GPfx.SetPalette != nullptr)
			GPfx.SetPalette(colors);
		return;
	}
	auto *surface = static_cast<SDL_Surface *>(Target);
	if (surface == nullptr || surface->format->palette == nullptr)
		return;
	SDL_Color sdlcolors[256];
	for (int i = 0; i < 256; i++)
		sdlcolors[i] = SDL_Color{colors[i].r, colors[i].g, colors[i].b, 255};
	SDL_SetPaletteColors(surface->format->palette, sdlcolors, 0, 256);
}

PalEntry *SDLFB::GetPalette()
{
	return Palette;
}

void SDLFB::UpdatePalette()
{
	PaletteDirty = true;
}

// Unlike UpdateColors, applies no gamma to either the palette or the flash.
void SDLFB::GetFlashedPalette(PalEntry palette[256])
{
	memcpy(palette, Palette, sizeof(Palette));
	if (FlashAmount != 0)
		DoBlending(palette, palette, 256, FlashColor.r, FlashColor.g, FlashColor.b, FlashAmount);
}

// Always succeeds; the tables are rebuilt in the next Update.
bool SDLFB::SetGamma(float gamma)
{
	GammaValue = gamma;
	GammaDirty = true;
	return true;
}

// Takes effect when the next Update calls UpdateColors.
bool SDLFB::SetFlash(PalEntry rgb, int amount)
{
	FlashColor = rgb;
	FlashAmount = amount;
	PaletteDirty = true;
	return true;
}

void SDLFB::GetFlash(PalEntry &rgb, int &amount)
{
	rgb = FlashColor;
	amount = FlashAmount;
}

int SDLFB::GetPageCount()
{
	return 1;
}

// Either fullscreen flag counts, so a real mode switch also reads as fullscreen.
bool SDLFB::IsFullscreen()
{
	return Window != nullptr && (SDL_GetWindowFlags(Window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void SDLFB::SetFullscreen(bool fullscreen)
{
	if (IsFullscreen() == fullscreen)
		return;
	// The target is rebuilt afterwards because CreateTarget is the only place that sets the
	// letterbox logical size.
	SDL_SetWindowFullscreen(Window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
	if (!fullscreen)
		SDL_SetWindowSize(Window, Width, Height);
	ResetSDLRenderer();
}

// Fits the canvas's aspect inside the window. A window that is wider keeps its height and narrows
// the width; otherwise it keeps its width and shortens the height. The window size is kept when
// the kinds match or the canvas kind is above 4.
void SDLFB::GetLetterboxSize(int w, int h, int &lbw, int &lbh)
{
	lbw = w;
	lbh = h;
	int windowKind;
	CheckRatio(w, h, &windowKind);
	const int canvasKind = CheckRatio(Width, Height);
	if (canvasKind == windowKind || canvasKind > 4)
		return;
	const float aspect = AspectRatios[canvasKind];
	if (float(w) / aspect > float(h))
		lbw = int(float(h) * aspect);
	else
		lbh = int(float(w) / aspect);
}

// Maps window pixels to canvas pixels. When windowed it only scales: x 400 in an 800-wide window
// over a 320-wide canvas gives 160.
void SDLFB::ScaleCoordsFromWindow(int16_t &x, int16_t &y)
{
	int w, h;
	SDL_GetWindowSize(Window, &w, &h);
	if (w <= 0 || h <= 0)
		return;
	if (!IsFullscreen())
	{
		x = int16_t(x * Width / w);
		y = int16_t(y * Height / h);
		return;
	}
	int lbw, lbh;
	GetLetterboxSize(w, h, lbw, lbh);
	// A box exactly the canvas size leaves the coordinates unchanged.
	if (lbw == Width && lbh == Height)
		return;
	int sx = x, sy = y;
	// Removes the bar on the letterboxed axis: a 1920-wide window with a 1440-wide box subtracts
	// 240 from x.
	if (w > lbw)
		sx -= (w - lbw) / 2;
	else
		sy -= (h - lbh) / 2;
	x = int16_t(sx * (double(Width) / lbw));
	y = int16_t(sy * (double(Height) / lbh));
}
