// The video-mode layer: display start-up and shutdown, mode lists and the
// closest mode, the frame-rate cap timer, and the display's console
// variables and commands.

#include "platform/display/i_video.h"

#include <SDL.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/i_error.h"
#include "core/printhook.h"
#include "objects/dargs.h"
#include "platform/display/sdlvideo.h"
#include "platform/i_system.h"
#include "video/v_scale.h"
#include "video/v_video.h"

EXTERN_CVAR(Bool, ticker)
// Frames capped to the tic rate (the network loop's setting) need no timer.
EXTERN_CVAR(Bool, cl_capfps)

sem_t FPSLimitSemaphore;
FFPSLimitTimerCalls FPSLimitTimerCalls = {timerfd_create, timerfd_settime};

namespace
{

// The mode change that "fullscreen" and "vid_winscale" ask for: the same
// size, shown anew.
void RequestModeChange()
{
	if (screen == nullptr)
		return;
	setmodeneeded = true;
	NewWidth = screen->GetWidth();
	NewHeight = screen->GetHeight();
	NewBits = DisplayBits;
}

bool FullscreenState()
{
	return screen != nullptr ? screen->IsFullscreen() : *fullscreen;
}

// Posts the semaphore once for every wake of the timer until told to stop.
// A timer that notifies through a thread makes the C library start a new
// thread for every expiry, hundreds a second; this one thread lives as long
// as the timer does.
void *PostFPSLimit(void *fds)
{
	// Signals belong to the main thread.
	sigset_t all;
	sigfillset(&all);
	pthread_sigmask(SIG_BLOCK, &all, nullptr);
	const int timer = static_cast<const int *>(fds)[0];
	const int stop = static_cast<const int *>(fds)[1];
	pollfd waits[2] = {{timer, POLLIN, 0}, {stop, POLLIN, 0}};
	for (;;)
	{
		// A failed wait (an interrupt, or no memory for a moment) is tried
		// again: a poster that left would hold every later frame for ever.
		if (poll(waits, 2, -1) <= 0)
			continue;
		if (waits[1].revents != 0)
			return nullptr;
		uint64_t expiries;
		if (read(timer, &expiries, sizeof(expiries)) == sizeof(expiries))
			sem_post(&FPSLimitSemaphore);
	}
}

// The cap timer exists only once it was made, and counts as armed only once
// it was set and its poster runs: a frame that waited on a timer that never
// ticks would wait for ever.
struct FFPSLimitTimer
{
	bool Initialised = false;
	bool Exists = false;
	bool Armed = false;
	// The timer, and an eventfd that ends the poster.
	int Fds[2] = {-1, -1};
	pthread_t Poster;
	// A child made by fork has no poster to stop: it only lets go of it.
	pid_t PosterProcess = 0;

	// The poster is stopped before the program's statics go.
	~FFPSLimitTimer() { Delete(); }

	bool Create()
	{
		Fds[0] = FPSLimitTimerCalls.Create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
		if (Fds[0] < 0)
			return false;
		Fds[1] = eventfd(0, EFD_CLOEXEC);
		Exists = true;
		if (Fds[1] < 0)
			Delete();
		return Exists;
	}

	bool Arm(long period)
	{
		itimerspec spec = {};
		spec.it_value.tv_nsec = spec.it_interval.tv_nsec = period;
		// A zero period would disarm the timer instead.
		if (!Exists || period <= 0 || FPSLimitTimerCalls.SetTime(Fds[0], 0, &spec, nullptr) != 0)
			return false;
		if (pthread_create(&Poster, nullptr, PostFPSLimit, Fds) != 0)
			return false;
		PosterProcess = getpid();
		Armed = true;
		return true;
	}

	void Delete()
	{
		if (Armed && PosterProcess == getpid())
		{
			const uint64_t one = 1;
			while (write(Fds[1], &one, sizeof(one)) < 0 && errno == EINTR)
			{
			}
			pthread_join(Poster, nullptr);
		}
		for (int &fd : Fds)
		{
			if (fd >= 0)
				close(fd);
			fd = -1;
		}
		Exists = Armed = false;
	}
} FPSLimitTimer;

} // namespace

CUSTOM_CVAR(Int, vid_maxfps, 200, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (self > 0 && self < 35)
		self = 35;
	else if (self > 1000)
		self = 1000;
	else if (!cl_capfps)
		I_SetFPSLimit(self);
}

CUSTOM_CVAR(Bool, fullscreen, false, CVF_ARCHIVE | CVF_GLOBAL)
{
	RequestModeChange();
}

CUSTOM_CVAR(Float, vid_winscale, 1.f, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (self < 1.f)
	{
		self = 1.f;
	}
	else if (Video != nullptr)
	{
		Video->SetWindowedScale(self);
		RequestModeChange();
	}
}

void I_InitGraphics()
{
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0)
		I_FatalError("Could not initialize SDL video:\n%s\n", SDL_GetError());
	Printf("Using video driver %s\n", SDL_GetCurrentVideoDriver());

	UCVarValue devparm;
	devparm.AsBool = Args != nullptr && Args->CheckParm("-devparm") != 0;
	ticker.SetGenericRepDefault(devparm, CVT_Bool);

	// A provider made before (a second start of the display) stays.
	if (Video == nullptr)
		Video = new SDLVideo;
	addterm(I_ShutdownGraphics, "I_ShutdownGraphics");
	Video->SetWindowedScale(vid_winscale);
}

void I_ShutdownGraphics()
{
	V_DeleteFrameBuffer(screen);
	delete Video;
	Video = nullptr;
	SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

DFrameBuffer *I_SetMode(int &width, int &height, DFrameBuffer *old)
{
	bool fs;
	switch (Video->GetDisplayType())
	{
	case 2:
		fs = fullscreen;
		break;
	case 1:
		fs = true;
		break;
	default:
		fs = false;
		break;
	}
	return Video->CreateFrameBuffer(width, height, fs, old);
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

void I_ClosestResolution(int *width, int *height, int bits)
{
	if (Video == nullptr)
		return;
	for (int pass = 0; pass < 2; pass++)
	{
		Video->StartModeIterator(bits, FullscreenState());
		unsigned int closest = ~0u;
		int bestw = 0, besth = 0;
		int w, h;
		bool letterbox;
		while (Video->NextMode(&w, &h, &letterbox))
		{
			if (w == *width && h == *height)
				return;
			// The first pass looks only at modes that hold the whole request.
			if (pass == 0 && (w < *width || h < *height))
				continue;
			const unsigned int dist = unsigned(w - *width) * unsigned(w - *width) + unsigned(h - *height) * unsigned(h - *height);
			if (dist < closest)
			{
				closest = dist;
				bestw = w;
				besth = h;
			}
		}
		if (closest != ~0u)
		{
			*width = bestw;
			*height = besth;
			return;
		}
	}
}

void I_SetFPSLimit(int limit)
{
	FFPSLimitTimer &t = FPSLimitTimer;
	if (!t.Initialised)
	{
		sem_init(&FPSLimitSemaphore, 0, 0);
		t.Initialised = true;
	}
	if (t.Exists)
		t.Delete();
	if (limit < 0)
		limit = vid_maxfps;
	// A negative "vid_maxfps" has no period to arm: it means no cap.
	if (limit <= 0)
	{
		DPrintf(3, "FPS timer disabled\n");
		return;
	}

	if (!t.Create())
		Printf(MSG_HIGH, "Failed to create FPS limitter event\n");
	const long period = 1000000000L / limit;
	if (!t.Arm(period))
		Printf(MSG_HIGH, "Failed to set FPS limitter timer\n");
	else
		DPrintf(3, "FPS timer set to %u ms\n", unsigned(period / 1000000));
}

bool I_FPSLimitArmed()
{
	return FPSLimitTimer.Armed;
}

CCMD(vid_listmodes)
{
	static const char *const ratios[7] = {"", " - 16:9", " - 16:10", "", " - 5:4", "", " - 21:9"};
	if (Video == nullptr)
		return;
	const bool fs = screen != nullptr && screen->IsFullscreen();
	for (int bits = 1; bits <= 32; bits++)
	{
		Video->StartModeIterator(bits, fs);
		int width, height;
		bool letterbox;
		while (Video->NextMode(&width, &height, &letterbox))
		{
			const int ratio = CheckRatio(width, height);
			if (width == DisplayWidth && height == DisplayHeight && bits == DisplayBits)
			{
				Printf(MSG_BOLD, "%s%4d x%5d x%3d%s%s\n", "", width, height, bits, ratios[ratio], "");
			}
			else
			{
				Printf(MSG_HIGH, "%s%4d x%5d x%3d%s%s\n", (ratio & 3) != 0 ? "\034F" : "", width, height, bits,
				    ratios[ratio], letterbox ? "\034E LB" : "");
			}
		}
	}
}

CCMD(vid_currentmode)
{
	if (Video == nullptr)
		return;
	Printf("%dx%dx%d\n", DisplayWidth, DisplayHeight, DisplayBits);
}
