#pragma once
// The two built-in sample-based synthesizers and the wave writer. They have
// no synthesizer to open yet.

#include "music/silent_synth_device.h"

class TimidityMIDIDevice : public FSilentSynthMIDIDevice
{
public:
	explicit TimidityMIDIDevice(const char *args);
};

class TimidityWaveWriterMIDIDevice : public TimidityMIDIDevice
{
public:
	TimidityWaveWriterMIDIDevice(const char *filename, int rate);
};

class WildMIDIDevice : public FSilentSynthMIDIDevice
{
public:
	explicit WildMIDIDevice(const char *args);
};
