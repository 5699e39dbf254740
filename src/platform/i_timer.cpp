#include "platform/i_timer.h"

#include <semaphore.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>

#include <atomic>
#include <cerrno>

#include <SDL.h>

#include "core/i_error.h"

int (*I_GetTime)(bool saveMS);
int (*I_WaitForTic)(int prevtic);
void (*I_FreezeTime)(bool frozen);

namespace
{

// Shared with the SIGALRM handler, which may run on any thread: lock-free
// 32-bit atomics, never torn and always seen.
std::atomic<int32_t> TicCount;
std::atomic<uint32_t> TicStampMS;
std::atomic<int32_t> TimeFrozen;
static_assert(std::atomic<int32_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);

// The polling variant's frozen tic. It lives apart from TimeFrozen so that a
// freeze during tic 0 holds like any other and thawing never moves time
// backwards.
int32_t FrozenTic;

sem_t TicSemaphore;
uint32_t BaseTimeMS;
uint32_t TicStartMS;

// One tic of the interval timer; the interpolation stamp uses 1000/35 ms.
constexpr suseconds_t TicMicroseconds = 1000000 / TICRATE;
constexpr uint32_t TicMilliseconds = 1000 / TICRATE;

#ifdef THYRREL_TEST_HOOKS
std::atomic<bool> ScriptedClock;
std::atomic<uint32_t> ScriptedMS;
int Wakeups;
bool Signaled;
bool SemaphoreMade;
#endif

uint32_t Clock()
{
#ifdef THYRREL_TEST_HOOKS
	if (ScriptedClock)
		return ScriptedMS;
#endif
	return SDL_GetTicks();
}

void I_HandleAlarm(int)
{
	if (!TimeFrozen)
		TicCount++;
	TicStampMS = Clock();
	sem_post(&TicSemaphore);
}

int I_GetTimeSignaled(bool saveMS)
{
	if (saveMS)
		TicStartMS = TicStampMS;
	return TicCount;
}

int I_WaitForTicSignaled(int prevtic)
{
	while (TicCount <= prevtic)
	{
		// The alarm interrupts waits of its own; those are not wake-ups.
		while (sem_wait(&TicSemaphore) != 0)
		{
		}
#ifdef THYRREL_TEST_HOOKS
		Wakeups++;
#endif
		// Posts that piled up while the program was busy wake it once.
		while (sem_trywait(&TicSemaphore) == 0)
		{
		}
	}
	return TicCount;
}

void I_FreezeTimeSignaled(bool frozen)
{
	TimeFrozen = frozen;
}

// The product needs 64 bits: the clock's full range times 35 does not fit 32.
int TicFromClock(uint32_t ms)
{
	return int(int64_t(uint32_t(ms - BaseTimeMS)) * TICRATE / 1000);
}

int I_GetTimePolled(bool saveMS)
{
	if (TimeFrozen)
		return FrozenTic;
	uint32_t now = Clock();
	if (saveMS)
		TicStartMS = now;
	return TicFromClock(now);
}

int I_WaitForTicPolled(int prevtic)
{
	int tic;
	while ((tic = I_GetTimePolled(false)) <= prevtic)
	{
	}
	return tic;
}

void I_FreezeTimePolled(bool frozen)
{
	if (frozen)
	{
		if (!TimeFrozen)
		{
			FrozenTic = TicFromClock(Clock());
			TimeFrozen = true;
		}
	}
	else if (TimeFrozen)
	{
		TimeFrozen = false;
		BaseTimeMS += uint32_t(int64_t(TicFromClock(Clock()) - FrozenTic) * 1000 / TICRATE);
	}
}

void UsePolling()
{
	I_GetTime = I_GetTimePolled;
	I_WaitForTic = I_WaitForTicPolled;
	I_FreezeTime = I_FreezeTimePolled;
}

// Runs once, from whichever of the three selecting functions is called
// first; the choice then holds for the life of the process.
void SelectTimer()
{
	sem_init(&TicSemaphore, 0, 0);
#ifdef THYRREL_TEST_HOOKS
	SemaphoreMade = true;
#endif

	// SA_RESTART: other blocking calls resume after each tic instead of
	// failing with EINTR 35 times a second.
	struct sigaction action = {};
	action.sa_handler = I_HandleAlarm;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	sigaction(SIGALRM, &action, nullptr);

	itimerval interval = {};
	interval.it_value.tv_usec = TicMicroseconds;
	interval.it_interval.tv_usec = TicMicroseconds;
	if (setitimer(ITIMER_REAL, &interval, nullptr) != 0)
	{
		UsePolling();
		return;
	}
	I_GetTime = I_GetTimeSignaled;
	I_WaitForTic = I_WaitForTicSignaled;
	I_FreezeTime = I_FreezeTimeSignaled;
#ifdef THYRREL_TEST_HOOKS
	Signaled = true;
#endif
}

int I_GetTimeSelect(bool saveMS)
{
	SelectTimer();
	return I_GetTime(saveMS);
}

int I_WaitForTicSelect(int prevtic)
{
	SelectTimer();
	return I_WaitForTic(prevtic);
}

void I_FreezeTimeSelect(bool frozen)
{
	SelectTimer();
	I_FreezeTime(frozen);
}

} // namespace

void I_InitTimer()
{
	if (SDL_InitSubSystem(SDL_INIT_TIMER) < 0)
		I_FatalError("Could not initialize SDL timers:\n%s\n", SDL_GetError());
	I_GetTime = I_GetTimeSelect;
	I_WaitForTic = I_WaitForTicSelect;
	I_FreezeTime = I_FreezeTimeSelect;
}

void I_ShutdownTimer()
{
	SDL_QuitSubSystem(SDL_INIT_TIMER);
}

float I_GetTimeFrac(uint32_t *ms)
{
	uint32_t tic_start = TicStartMS;
	if (ms != nullptr)
		*ms = tic_start + TicMilliseconds;
	if (tic_start == 0)
		return 1.f;
	float frac = float(uint32_t((Clock() - tic_start) * TICRATE)) / 1000.f;
	return frac < 0.f ? 0.f : frac > 1.f ? 1.f : frac;
}

uint32_t I_MSTime()
{
	return Clock() - BaseTimeMS;
}

uint32_t I_FPSTime()
{
	return Clock();
}

void I_WaitVBL(int count)
{
	// An absolute deadline: the tic signal cuts relative sleeps short, and
	// resuming one would add the time spent in the handler each time.
	timespec deadline;
	clock_gettime(CLOCK_MONOTONIC, &deadline);
	int64_t ns = deadline.tv_nsec + int64_t(count) * (1000000 / 70) * 1000;
	deadline.tv_sec += time_t(ns / 1000000000);
	deadline.tv_nsec = long(ns % 1000000000);
	while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
	{
	}
}

#ifdef THYRREL_TEST_HOOKS
void I_SetMSTime(uint32_t ms)
{
	ScriptedMS = ms;
	ScriptedClock = true;
	if (I_GetTime == nullptr)
		UsePolling();
}

void I_ReleaseMSTime()
{
	ScriptedClock = false;
}

int I_TicWakeups()
{
	return Wakeups;
}

bool I_TimerIsSignaled()
{
	return Signaled;
}

void I_ResetTimer()
{
	itimerval off = {};
	setitimer(ITIMER_REAL, &off, nullptr);
	// Ignoring the signal first drops an alarm still pending, which the
	// default disposition would end the process with.
	signal(SIGALRM, SIG_IGN);
	signal(SIGALRM, SIG_DFL);
	if (SemaphoreMade)
		sem_destroy(&TicSemaphore);
	SemaphoreMade = false;

	I_GetTime = nullptr;
	I_WaitForTic = nullptr;
	I_FreezeTime = nullptr;
	TicCount = 0;
	TicStampMS = 0;
	TimeFrozen = 0;
	FrozenTic = 0;
	BaseTimeMS = 0;
	TicStartMS = 0;
	ScriptedClock = false;
	ScriptedMS = 0;
	Wakeups = 0;
	Signaled = false;
}
#endif
