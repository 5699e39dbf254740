#pragma once
// The video-mode layer between the frame buffer interface and the display
// provider `Video`: start-up and shutdown of the display, mode lists and
// the frame-rate cap.

#include <semaphore.h>
#include <time.h>

#include "console/c_cvars.h"

class DFrameBuffer;

// Starts the display system and makes `Video`; a fatal error when there is
// no display.
void I_InitGraphics();
void I_ShutdownGraphics();

// Replaces the size by the nearest listed mode; unchanged when it is listed
// or nothing is.
void I_ClosestResolution(int *width, int *height, int bits);
// True when the mode list of that depth holds exactly that size.
bool I_CheckResolution(int width, int height, int bits);
// A frame buffer of that size from `Video`.
DFrameBuffer *I_SetMode(int &width, int &height, DFrameBuffer *old);

// Starts, restarts (limit > 0) or stops (0) the frame-rate cap; a negative
// limit stands for "vid_maxfps".
void I_SetFPSLimit(int limit);
// True while the cap timer runs: a frame waits for the cap only then, as
// nothing else ever posts the semaphore.
bool I_FPSLimitArmed();
// Posted once by every expiry of the cap timer, from one thread that lives
// as long as the timer.
extern sem_t FPSLimitSemaphore;

// Test seam: the timer calls of the cap (timerfd_create and
// timerfd_settime), so that a test can make them fail.
struct FFPSLimitTimerCalls
{
	int (*Create)(int clock, int flags);
	int (*SetTime)(int timer, int flags, const struct itimerspec *value, struct itimerspec *old);
};
extern FFPSLimitTimerCalls FPSLimitTimerCalls;

EXTERN_CVAR(Int, vid_maxfps)
EXTERN_CVAR(Bool, fullscreen)
EXTERN_CVAR(Float, vid_winscale)
