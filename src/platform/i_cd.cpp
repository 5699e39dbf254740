/*
 * Each CD_ call forwards to the test drive when test hooks are built in and CDTestDrive is set,
 * returning whatever the drive returns; otherwise queries give false or 0 and commands do nothing.
 */
#include "platform/i_cd.h"

#ifdef THYRREL_TEST_HOOKS
FCDTestDrive *CDTestDrive;
// Returns from the enclosing function with the drive's result; in the void functions that is a
// void expression, which C++ allows.
#define CD_TEST_DRIVE(call) \
	if (CDTestDrive != nullptr) \
		return CDTestDrive->call;
#else
#define CD_TEST_DRIVE(call)
#endif

bool CD_Init()
{
	// The form without a device passes -1 to the drive.
	CD_TEST_DRIVE(Init(-1))
	return false;
}

bool CD_Init(int device)
{
	CD_TEST_DRIVE(Init(device))
	return false;
}

bool CD_InitID(unsigned int id, int guess)
{
	CD_TEST_DRIVE(InitID(id, guess))
	return false;
}

bool CD_UnEject()
{
	CD_TEST_DRIVE(UnEject())
	return false;
}

bool CD_Play(int track, bool looping)
{
	CD_TEST_DRIVE(Play(track, looping))
	return false;
}

bool CD_PlayCD(bool looping)
{
	CD_TEST_DRIVE(PlayCD(looping))
	return false;
}

bool CD_Resume()
{
	CD_TEST_DRIVE(Resume())
	return false;
}

bool CD_CheckTrack(int track)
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

void CD_PlayNoWait(int track, bool looping)
{
	CD_TEST_DRIVE(PlayNoWait(track, looping))
}

void CD_PlayCDNoWait(bool looping)
{
	CD_TEST_DRIVE(PlayCDNoWait(looping))
}

void CD_Pause()
{
	CD_TEST_DRIVE(Pause())
}
