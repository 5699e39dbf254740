#pragma once
// The SoundFont synthesizer, which also plays MIDI for the sound back end.
// It has no synthesizer to open yet.

#include "music/silent_synth_device.h"

class FluidSynthMIDIDevice : public FSilentSynthMIDIDevice
{
public:
	explicit FluidSynthMIDIDevice(const char *args);
};
