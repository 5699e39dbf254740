#pragma once
// The emulated-OPL MIDI device: MIDI and MUS songs played by the voice
// allocator on the emulated chips, and its twin that writes the register
// stream to a dump file instead.

#include "music/softsynth_device.h"
#include "oplsynth/opl_musicblock.h"

class OPLMIDIDevice : public SoftSynthMIDIDevice, public OPLmusicBlock
{
public:
	// args may choose the core with its first character. Throws the
	// lookup's recoverable error when there is no "GENMIDI".
	explicit OPLMIDIDevice(const char *args);
	~OPLMIDIDevice() override;

	int Open(MidiCallback callback, void *userdata) override;
	void Close() override;
	int GetTechnology() const override;
	FString GetStats() override;
	void CalcTickRate() override;
	// Holds the queue's lock, then the stream's: always in that order.
	bool ServiceStream(void *buff, int numbytes) override;

protected:
	void HandleEvent(int status, int parm1, int parm2) override;
	void HandleLongEvent(const uint8_t *data, int len) override;
	void ComputeOutput(float *buffer, int len) override;
	int PlayTick() override;
};

class OPLDumperMIDIDevice : public OPLMIDIDevice
{
public:
	explicit OPLDumperMIDIDevice(const char *filename);

	// Opens the dump file in place of a sound stream.
	int Open(MidiCallback callback, void *userdata) override;
	// Plays the whole song at once into the dump.
	int Resume() override;
	void Stop() override;
};
