// The whole-song devices cannot open an output yet, so a song meant for them
// reports that it could not open its device.

#include "music/pseudo_devices.h"

int FWholeSongMIDIDevice::Open(MidiCallback, void *)
{
	return 1;
}

void FWholeSongMIDIDevice::Close()
{
}

bool FWholeSongMIDIDevice::IsOpen() const
{
	return false;
}

int FWholeSongMIDIDevice::GetTechnology() const
{
	return TECH_MIDIPORT;
}

int FWholeSongMIDIDevice::SetTempo(int)
{
	return 0;
}

int FWholeSongMIDIDevice::SetTimeDiv(int)
{
	return 0;
}

int FWholeSongMIDIDevice::StreamOut(MIDIHDR *)
{
	return 0;
}

int FWholeSongMIDIDevice::StreamOutSync(MIDIHDR *)
{
	return 0;
}

int FWholeSongMIDIDevice::Resume()
{
	return 1;
}

void FWholeSongMIDIDevice::Stop()
{
}

bool FWholeSongMIDIDevice::Pause(bool)
{
	return false;
}

TimidityPPMIDIDevice::TimidityPPMIDIDevice(const char *)
{
}

void ChildSigHandler(int)
{
}
