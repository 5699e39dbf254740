#pragma once
// The lock a streamed song shares with the mixer thread that fills it. Not
// being able to make, take or give it back is fatal: the song and the mixer
// would then touch the renderer together.

#include <pthread.h>

class FMusicLock
{
public:
	FMusicLock();
	~FMusicLock();
	FMusicLock(const FMusicLock &) = delete;
	FMusicLock &operator=(const FMusicLock &) = delete;

	void Enter();
	void Leave();

#ifdef THYRREL_TEST_HOOKS
	// The next creation, entry or leaving fails when set; each is cleared
	// as it is used.
	static bool FailCreate;
	static bool FailEnter;
	static bool FailLeave;
#endif

private:
	pthread_mutex_t Mutex;
};

// Holds the lock for a scope.
class FMusicLockGuard
{
public:
	explicit FMusicLockGuard(FMusicLock &lock) : Lock(lock) { Lock.Enter(); }
	~FMusicLockGuard() { Lock.Leave(); }
	FMusicLockGuard(const FMusicLockGuard &) = delete;
	FMusicLockGuard &operator=(const FMusicLockGuard &) = delete;

private:
	FMusicLock &Lock;
};
