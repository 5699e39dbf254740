#include "platform/i_cd.h"

#ifdef THYRREL_TEST_HOOKS
FCDTestDrive *CDTestDrive;
#define CD_TEST_DRIVE(call) \
	if (CDTestDrive != nullptr) \
		return CDTestDrive->call;
#else
#define CD_TEST_DRIVE(call)
#endif

bool CD_Init()
{
	CD_TEST_DRIVE(Init(-1))
	return false;
}

bool CD_Init([[maybe_unused]] int device)
{
	CD_TEST_DRIVE(Init(device))
	return false;
}

bool CD_InitID([[maybe_unused]] unsigned int id, [[maybe_unused]] int guess)
{
	CD_TEST_DRIVE(InitID(id, guess))
	return false;
}

bool CD_UnEject()
{
	CD_TEST_DRIVE(UnEject())
	return false;
}

bool CD_Play([[maybe_unused]] int track, [[maybe_unused]] bool looping)
{
	CD_TEST_DRIVE(Play(track, looping))
	return false;
}

bool CD_PlayCD([[maybe_unused]] bool looping)
{
	CD_TEST_DRIVE(PlayCD(looping))
	return false;
}

bool CD_Resume()
{
	CD_TEST_DRIVE(Resume())
	return false;
}

bool CD_CheckTrack([[maybe_unused]] int track)
{
	CD_TEST_DRIVE(CheckTrack(track))
	return false;
}

int CD_GetMode()
{
	CD_TEST_DRIVE(GetMode())
	return 0;
}

void CD_Close()
{
	CD_TEST_DRIVE(Close())
}

void CD_Eject()
{
	CD_TEST_DRIVE(Eject())
}

void CD_Stop()
{
	CD_TEST_DRIVE(Stop())
}

void CD_PlayNoWait([[maybe_unused]] int track, [[maybe_unused]] bool looping)
{
	CD_TEST_DRIVE(PlayNoWait(track, looping))
}

void CD_PlayCDNoWait([[maybe_unused]] bool looping)
{
	CD_TEST_DRIVE(PlayCDNoWait(looping))
}

void CD_Pause()
{
	CD_TEST_DRIVE(Pause())
}
