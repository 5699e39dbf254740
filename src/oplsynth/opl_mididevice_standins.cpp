// The OPL devices without a chip: the instrument bank must be there, and the
// output is silence.

#include "oplsynth/opl_mididevice.h"

#include "resourcefiles/w_wad.h"

namespace
{
// The emulated chip's own output rate.
constexpr int OPLSampleRate = 49716;
} // namespace

OPLMIDIDevice::OPLMIDIDevice(const char *)
{
	Wads.GetNumForName("GENMIDI");
	SampleRate = OPLSampleRate;
}

int OPLMIDIDevice::Open(MidiCallback callback, void *userdata)
{
	return OpenStream(2, 0, callback, userdata);
}

int OPLMIDIDevice::GetTechnology() const
{
	return TECH_FMSYNTH;
}

void OPLMIDIDevice::HandleEvent(int, int, int)
{
}

void OPLMIDIDevice::HandleLongEvent(const uint8_t *, int)
{
}

void OPLMIDIDevice::ComputeOutput(float *, int)
{
}

OPLDumperMIDIDevice::OPLDumperMIDIDevice(const char *filename) : OPLMIDIDevice(filename)
{
}

int OPLDumperMIDIDevice::Open(MidiCallback callback, void *userdata)
{
	Notify = callback;
	NotifyData = userdata;
	Tempo = 500000;
	Division = 100;
	CalcTickRate();
	return 0;
}

int OPLDumperMIDIDevice::Resume()
{
	while (PlayTick() != 0)
	{
	}
	return 0;
}

void OPLDumperMIDIDevice::Stop()
{
}
