/*
 * Open returns 1 without opening a stream, so this synthesizer never plays; its event and output
 * handlers do nothing.
 */
#include "music/silent_synth_device.h"

int FSilentSynthMIDIDevice::Open(MidiCallback, void *)
{
	return 1;
}

void FSilentSynthMIDIDevice::HandleEvent(int, int, int)
{
}

void FSilentSynthMIDIDevice::HandleLongEvent(const uint8_t *, int)
{
}

void FSilentSynthMIDIDevice::ComputeOutput(float *, int)
{
}
