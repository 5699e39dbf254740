#pragma once
// The lock of streamed music: the main thread and the sound library's mixer
// thread both enter it around a song's or a synthesizer's state. The holding
// thread may enter it again (a device's refill runs inside its own fill).

struct SDL_mutex;

class FCriticalSection
{
public:
	FCriticalSection();
	~FCriticalSection();
	FCriticalSection(const FCriticalSection &) = delete;
	FCriticalSection &operator=(const FCriticalSection &) = delete;

	void Enter();
	void Leave();

#ifdef THYRREL_TEST_HOOKS
	// While set, constructing a section fails as when SDL has no mutex to give.
	static bool FailCreation;
	// Takes the section's mutex away, so that entering and leaving fail.
	void DropMutex();
#endif

private:
	SDL_mutex *CritSec;
};
