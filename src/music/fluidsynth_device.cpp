#include "music/fluidsynth_device.h"

FluidSynthMIDIDevice::FluidSynthMIDIDevice(const char *)
{
}
