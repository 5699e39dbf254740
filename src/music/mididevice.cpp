// What a MIDI device does where it has nothing of its own to do.

#include "music/mididevice.h"

// The default devices need no header preparation and report success.
int MIDIDevice::PrepareHeader(MIDIHDR *)
{
	return 0;
}

int MIDIDevice::UnprepareHeader(MIDIHDR *)
{
	return 0;
}

// False keeps MasterVolume at full, and the device applies the music volume itself.
bool MIDIDevice::FakeVolume()
{
	return false;
}

bool MIDIDevice::NeedThreadedCallback()
{
	return false;
}

void MIDIDevice::PrecacheInstruments(const uint16_t *, int)
{
}

void MIDIDevice::TimidityVolumeChanged()
{
}

void MIDIDevice::FluidSettingInt(const char *, int)
{
}

void MIDIDevice::FluidSettingNum(const char *, double)
{
}

void MIDIDevice::FluidSettingStr(const char *, const char *)
{
}

void MIDIDevice::WildMidiSetOption(int, int)
{
}

// True makes Play call StartPlayback, which primes and queues both event buffers.
bool MIDIDevice::Preprocess(MIDIStreamer *, bool)
{
	return true;
}

FString MIDIDevice::GetStats()
{
	return "This MIDI device does not have any stats.";
}
