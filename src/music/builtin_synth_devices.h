#pragma once
// The two built-in sample-based synthesizers behind the MIDI device
// interface, and the wave writer, which renders a song through the first
// into a WAV file as fast as it can.

#include <cstdio>

#include "music/softsynth_device.h"

namespace Timidity
{
class Renderer;
}
class WildMidi_Renderer;

class TimidityMIDIDevice : public SoftSynthMIDIDevice
{
public:
	explicit TimidityMIDIDevice(const char *args);
	~TimidityMIDIDevice() override;

	int Open(MidiCallback callback, void *userdata) override;
	void PrecacheInstruments(const uint16_t *instruments, int count) override;
	FString GetStats() override;

	void HandleEvent(int status, int parm1, int parm2) override;
	void HandleLongEvent(const uint8_t *data, int len) override;
	void ComputeOutput(float *buffer, int len) override;

protected:
	Timidity::Renderer *Renderer; // owned
};

class TimidityWaveWriterMIDIDevice : public TimidityMIDIDevice
{
public:
	// rate is not used: the file has the synthesizer's rate.
	TimidityWaveWriterMIDIDevice(const char *filename, int rate);
	~TimidityWaveWriterMIDIDevice() override;

	// Renders the whole song into the file before it returns.
	int Resume() override;
	void Stop() override;

protected:
	FILE *File = nullptr; // null when the file or its header could not be written
};

class WildMIDIDevice : public SoftSynthMIDIDevice
{
public:
	explicit WildMIDIDevice(const char *args);
	~WildMIDIDevice() override;

	int Open(MidiCallback callback, void *userdata) override;
	void PrecacheInstruments(const uint16_t *instruments, int count) override;
	FString GetStats() override;
	void WildMidiSetOption(int opt, int set) override;

	void HandleEvent(int status, int parm1, int parm2) override;
	void HandleLongEvent(const uint8_t *data, int len) override;
	void ComputeOutput(float *buffer, int len) override;

protected:
	WildMidi_Renderer *Renderer = nullptr; // owned; null when the library could not start
};

// The configuration the WildMidi library is running with; empty when it is
// not running.
extern FString WildMidiConfig;
