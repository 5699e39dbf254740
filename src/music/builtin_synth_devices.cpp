#include "music/builtin_synth_devices.h"

TimidityMIDIDevice::TimidityMIDIDevice(const char *)
{
}

TimidityWaveWriterMIDIDevice::TimidityWaveWriterMIDIDevice(const char *filename, int) : TimidityMIDIDevice(filename)
{
}

WildMIDIDevice::WildMIDIDevice(const char *)
{
}
