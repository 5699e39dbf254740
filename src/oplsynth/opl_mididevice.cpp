// The OPL MIDI device over the stream block and the voice allocator.

#include "oplsynth/opl_mididevice.h"

#include <string>

#include "music/opl_core.h"
#include "oplsynth/opl_dumpers.h"
#include "oplsynth/opl_settings.h"
#include "resourcefiles/w_wad.h"
#include "sound/i_soundrenderer.h"

namespace
{
// The emulated chip's own output rate.
constexpr int OPL_SAMPLE_RATE = 49716;
// Stream buffers of 1/14 second.
constexpr int STREAM_CHUNKS = 14;

// MIDI controller number to the allocator's controller code; -1 ignored.
int ControllerCode(int controller)
{
	switch (controller)
	{
	case 0: return 1;     // bank select
	case 1: return 2;     // modulation
	case 6: return 14;    // data entry, high
	case 7: return 3;     // volume
	case 10: return 4;    // pan
	case 11: return 5;    // expression
	case 38: return 15;   // data entry, low
	case 64: return 8;    // sustain pedal
	case 67: return 9;    // soft pedal
	case 91: return 6;    // reverb depth
	case 93: return 7;    // chorus depth
	case 98: return 13;   // non-registered parameter, low
	case 99: return 12;   // non-registered parameter, high
	case 100: return 11;  // registered parameter, low
	case 101: return 10;  // registered parameter, high
	case 120: return 16;  // all sounds off
	case 123: return 17;  // all notes off
	case 126: return 18;  // mono mode
	case 127: return 19;  // poly mode
	default: return -1;
	}
}
} // namespace

OPLMIDIDevice::OPLMIDIDevice(const char *args)
{
	OPL_SetCore(args);
	widePan = opl_fullpan;
	FWadLump lump = Wads.OpenLumpNum(Wads.GetNumForName("GENMIDI"));
	// A bank with a wrong signature leaves no instruments: notes are silent.
	OPLloadBank(lump);
	SampleRate = OPL_SAMPLE_RATE;
}

OPLMIDIDevice::~OPLMIDIDevice()
{
	// The stream goes before the block: its fill may be running.
	Close();
}

int OPLMIDIDevice::Open(MidiCallback callback, void *userdata)
{
	if (registerLayer == nullptr)
		return 1;
	chipsInUse = registerLayer->OPLinit(uint32_t(int(opl_numchips)), widePan, true);
	if (chipsInUse == 0)
		return 1;
	const int flags = (widePan || registerLayer->opl3Mode) ? 0 : STREAMF_MONO;
	const int ret = OpenStream(STREAM_CHUNKS, flags, callback, userdata);
	if (ret == 0)
	{
		OPLstopMusic();
		OPLplayMusic(100);
	}
	return ret;
}

void OPLMIDIDevice::Close()
{
	SoftSynthMIDIDevice::Close();
	if (registerLayer != nullptr)
		registerLayer->OPLdeinit();
}

int OPLMIDIDevice::GetTechnology() const
{
	return TECH_FMSYNTH;
}

void OPLMIDIDevice::CalcTickRate()
{
	SoftSynthMIDIDevice::CalcTickRate();
	tickLength = FramesPerTick;
	if (registerLayer != nullptr)
		registerLayer->SetClockRate(tickLength);
}

bool OPLMIDIDevice::ServiceStream(void *buff, int numbytes)
{
	Lock.Enter();
	const bool more = OPLmusicBlock::ServiceStream(buff, numbytes);
	Lock.Leave();
	return more;
}

int OPLMIDIDevice::PlayTick()
{
	return SoftSynthMIDIDevice::PlayTick();
}

void OPLMIDIDevice::HandleEvent(int status, int parm1, int parm2)
{
	const int command = status & 0xF0;
	uint32_t channel = status & 15;
	// MIDI's percussion channel is the allocator's channel 15.
	if (channel == 9)
		channel = 15;
	else if (channel == 15)
		channel = 9;

	switch (command)
	{
	case 0x80:
		OPLreleaseNote(channel, uint8_t(parm1));
		break;
	case 0x90:
		OPLplayNote(channel, uint8_t(parm1), parm2);
		break;
	case 0xB0:
		if (parm1 == 121)
			OPLresetControllers(channel, 100);
		else if (const int code = ControllerCode(parm1); code >= 0)
			OPLchangeControl(channel, uint8_t(code), parm2);
		break;
	case 0xC0:
		OPLprogramChange(channel, parm1);
		break;
	case 0xE0:
		OPLpitchWheel(channel, parm1 + (parm2 << 7));
		break;
	default:
		break;
	}
}

void OPLMIDIDevice::HandleLongEvent(const uint8_t *, int)
{
}

void OPLMIDIDevice::ComputeOutput(float *, int)
{
}

FString OPLMIDIDevice::GetStats()
{
	std::string out;
	streamLock.Enter();
	const uint32_t count = VoiceCount();
	for (uint32_t i = 0; i < count; i++)
	{
		const OPLVoice &v = voices[i];
		char colour;
		if (v.state & CH_FREE)
			colour = 'A';
		else if (v.state & CH_SUSTAIN)
			colour = 'I';
		else if (v.state & CH_SECONDARY)
			colour = 'H';
		else
			colour = 'D';
		out += '\x1c';
		out += colour;
		out += '*';
	}
	streamLock.Leave();
	return FString(out.c_str());
}

OPLDumperMIDIDevice::OPLDumperMIDIDevice(const char *filename) : OPLMIDIDevice(nullptr)
{
	delete registerLayer;
	registerLayer = new DiskWriterIO(filename);
}

int OPLDumperMIDIDevice::Open(MidiCallback callback, void *userdata)
{
	chipsInUse = registerLayer->OPLinit(uint32_t(int(opl_numchips)), widePan, true);
	if (chipsInUse == 0)
		return 1;
	Notify = callback;
	NotifyData = userdata;
	Tempo = 500000;
	Division = 100;
	CalcTickRate();
	OPLstopMusic();
	OPLplayMusic(100);
	return 0;
}

int OPLDumperMIDIDevice::Resume()
{
	int ticks;
	while ((ticks = PlayTick()) != 0)
		registerLayer->WriteDelay(ticks);
	return 0;
}

void OPLDumperMIDIDevice::Stop()
{
}
