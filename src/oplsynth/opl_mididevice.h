#pragma once
// The emulated-OPL MIDI device and its register-dump twin. No chip is
// emulated yet: the device needs its instrument bank and plays silence.

#include "music/softsynth_device.h"

class OPLMIDIDevice : public SoftSynthMIDIDevice
{
public:
	// Throws the lookup's recoverable error when there is no "GENMIDI".
	explicit OPLMIDIDevice(const char *args);

	int Open(MidiCallback callback, void *userdata) override;
	int GetTechnology() const override;
	void HandleEvent(int status, int parm1, int parm2) override;
	void HandleLongEvent(const uint8_t *data, int len) override;
	void ComputeOutput(float *buffer, int len) override;
};

class OPLDumperMIDIDevice : public OPLMIDIDevice
{
public:
	explicit OPLDumperMIDIDevice(const char *filename);

	int Open(MidiCallback callback, void *userdata) override;
	// Plays the whole song at once, writing nothing yet.
	int Resume() override;
	void Stop() override;
};
