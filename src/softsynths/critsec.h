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

private:
	SDL_mutex *CritSec;
};
