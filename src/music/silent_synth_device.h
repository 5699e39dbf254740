#pragma once
// A synthesizer with nothing to play through: its Open fails, so a song
// meant for it reports that it could not open its device.

#include "music/softsynth_device.h"

class FSilentSynthMIDIDevice : public SoftSynthMIDIDevice
{
public:
	int Open(MidiCallback callback, void *userdata) override;
	void HandleEvent(int status, int parm1, int parm2) override;
	void HandleLongEvent(const uint8_t *data, int len) override;
	void ComputeOutput(float *buffer, int len) override;
};
