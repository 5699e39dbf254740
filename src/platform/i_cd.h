#pragma once
// The CD audio interface. This platform plays no CD audio: every query says
// no and every command does nothing.

bool CD_Init();
bool CD_Init(int device);
bool CD_InitID(unsigned int id, int guess);
bool CD_UnEject();
bool CD_Play(int track, bool looping);
bool CD_PlayCD(bool looping);
bool CD_Resume();
bool CD_CheckTrack(int track);
int CD_GetMode();
void CD_Close();
void CD_Eject();
void CD_Stop();
void CD_PlayNoWait(int track, bool looping);
void CD_PlayCDNoWait(bool looping);
void CD_Pause();

#ifdef THYRREL_TEST_HOOKS
// A drive that a test presents in place of the empty layer: while one is
// set, every call above goes to it.
class FCDTestDrive
{
public:
	virtual ~FCDTestDrive() = default;
	virtual bool Init(int device) = 0;
	virtual bool InitID(unsigned int id, int guess) = 0;
	virtual bool UnEject() = 0;
	virtual bool Play(int track, bool looping) = 0;
	virtual bool PlayCD(bool looping) = 0;
	virtual bool Resume() = 0;
	virtual bool CheckTrack(int track) = 0;
	virtual int GetMode() = 0;
	virtual void Close() = 0;
	virtual void Eject() = 0;
	virtual void Stop() = 0;
	virtual void PlayNoWait(int track, bool looping) = 0;
	virtual void PlayCDNoWait(bool looping) = 0;
	virtual void Pause() = 0;
};
extern FCDTestDrive *CDTestDrive;
#endif
