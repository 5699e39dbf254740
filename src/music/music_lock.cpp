/*
 * Wraps one pthread mutex; creating, locking or unlocking it with a nonzero result ends the
 * program through I_FatalError, while destroying it is unchecked. With THYRREL_TEST_HOOKS each
 * result passes through Injected, which turns a set flag into one EINVAL and clears it.
 */
#include "music/music_lock.h"

#include <cerrno>

#include "core/i_error.h"

#ifdef THYRREL_TEST_HOOKS
bool FMusicLock::FailCreate;
bool FMusicLock::FailEnter;
bool FMusicLock::FailLeave;

namespace
{
int Injected(bool &flag, int result)
{
	if (flag)
	{
		flag = false;
		return EINVAL;
	}
	return result;
}
} // namespace
#define MUSIC_LOCK_RESULT(flag, call) Injected(flag, call)
#else
#define MUSIC_LOCK_RESULT(flag, call) (call)
#endif

FMusicLock::FMusicLock()
{
	if (MUSIC_LOCK_RESULT(FailCreate, pthread_mutex_init(&Mutex, nullptr)) != 0)
		I_FatalError("Failed to create a critical section mutex.");
}

FMusicLock::~FMusicLock()
{
	pthread_mutex_destroy(&Mutex);
}

void FMusicLock::Enter()
{
	if (MUSIC_LOCK_RESULT(FailEnter, pthread_mutex_lock(&Mutex)) != 0)
		I_FatalError("Failed entering a critical section.");
}

void FMusicLock::Leave()
{
	if (MUSIC_LOCK_RESULT(FailLeave, pthread_mutex_unlock(&Mutex)) != 0)
		I_FatalError("Failed to leave a critical section.");
}
