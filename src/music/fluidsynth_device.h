#pragma once
// The SoundFont synthesizer of the FluidSynth library behind the MIDI device
// interface. It also plays MIDI for the project's own sound back end.

#include <fluidsynth.h>

#include "music/softsynth_device.h"

class FluidSynthMIDIDevice : public SoftSynthMIDIDevice
{
public:
	// args: a colon-separated list of SoundFonts to try first.
	explicit FluidSynthMIDIDevice(const char *args);
	~FluidSynthMIDIDevice() override;

	int Open(MidiCallback callback, void *userdata) override;
	FString GetStats() override;
	void FluidSettingInt(const char *setting, int value) override;
	void FluidSettingNum(const char *setting, double value) override;
	void FluidSettingStr(const char *setting, const char *value) override;

	void HandleEvent(int status, int parm1, int parm2) override;
	void HandleLongEvent(const uint8_t *data, int len) override;
	void ComputeOutput(float *buffer, int len) override;

	// Loads every SoundFont of a colon-separated list; the number loaded.
	int LoadPatchSets(const char *patches);

protected:
	void ApplyReverb();
	void ApplyChorus();

	fluid_settings_t *Settings = nullptr; // owned
	fluid_synth_t *Synth = nullptr;       // owned; null when it could not be made or loaded nothing
};

#ifdef THYRREL_TEST_HOOKS
// The SoundFonts tried when neither the song nor fluid_patchset gives one
// that loads, in place of the system's; empty unless a test points it at
// fonts of its own.
extern FString FluidSynthFallbackPatchSets;
#endif
