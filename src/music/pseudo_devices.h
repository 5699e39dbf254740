#pragma once
// The devices that play a whole exported song: through the sound system,
// and through the external TiMidity++ program, whose exits the SIGCHLD
// handler reaps. Neither can open an output yet.

#include "music/mididevice.h"

// What the whole-song devices leave to their subclasses.
class FWholeSongMIDIDevice : public MIDIDevice
{
public:
	int Open(MidiCallback callback, void *userdata) override;
	void Close() override;
	bool IsOpen() const override;
	int GetTechnology() const override;
	int SetTempo(int tempo) override;
	int SetTimeDiv(int timediv) override;
	int StreamOut(MIDIHDR *data) override;
	int StreamOutSync(MIDIHDR *data) override;
	int Resume() override;
	void Stop() override;
	bool Pause(bool paused) override;
};

class SndSysMIDIDevice : public FWholeSongMIDIDevice
{
};

class TimidityPPMIDIDevice : public FWholeSongMIDIDevice
{
public:
	explicit TimidityPPMIDIDevice(const char *args);
};

// Installed for SIGCHLD at music start-up.
void ChildSigHandler(int signum);
