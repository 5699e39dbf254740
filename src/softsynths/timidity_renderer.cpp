// The renderer of the sample synthesizer: its creation at an output rate,
// its channels and their MIDI messages, and the rendering of output blocks.

#include <cstdlib>
#include <cstring>

#include "console/c_cvars.h"
#include "core/i_error.h"
#include "softsynths/timidity.h"

EXTERN_CVAR(Int, midi_voices)

namespace Timidity
{
namespace
{
constexpr uint16_t NO_PARAMETER = 0x3FFF;
} // namespace

Renderer::Renderer(float outputRate, const char *args) : rate(outputRate)
{
	const double ratio = outputRate / 1000.0;
	control_ratio = !(ratio >= 1) ? 1 : ratio > 255 ? 255 : int(ratio);
	default_program = 0;
	if (!def_instr_name.IsEmpty())
		set_default_instrument(def_instr_name);
	// A setting of millions would allocate that many voices for every song;
	// no MIDI song can keep more than a few hundred sounding at once.
	voices = midi_voices < 16 ? 16 : midi_voices > MaxVoices ? MaxVoices : int(midi_voices);
	voice = new Voice[voices]();
	drumchannels = 1 << 9;
	Reset();
#ifdef THYRREL_TEST_HOOKS
	Args = args != nullptr ? args : "";
#else
	(void)args;
#endif
}

Renderer::~Renderer()
{
	delete default_instrument;
	free(resample_buffer);
	delete[] voice;
}

void Renderer::reset_voices()
{
	for (int i = 0; i < voices; i++)
		voice[i].status = VOICE_FREE;
}

void Renderer::reset_controllers(int c)
{
	Channel &ch = channel[c];
	ch.volume = 100;
	ch.expression = 127;
	ch.sustain = 0;
	ch.pitchbend = 0x2000;
	ch.pitchfactor = 0;
	ch.rpn = NO_PARAMETER;
	ch.nrpn = NO_PARAMETER;
}

void Renderer::Reset()
{
	lost_notes = cut_notes = 0;
	reset_voices();
	for (int i = 0; i < 16; i++)
	{
		reset_controllers(i);
		channel[i].bank = 0;
		channel[i].program = default_program;
		channel[i].panning = -1;
		channel[i].pitchsens = 200;
	}
}

void Renderer::ComputeOutput(float *buffer, int count)
{
	if (count < 1)
		return;
	if (count > resample_buffer_size)
	{
		// Grows to the largest block asked for, never shrinks: blocks of
		// one size allocate nothing after the first.
		float *grown = static_cast<float *>(realloc(resample_buffer, size_t(count) * sizeof(float)));
		if (grown == nullptr)
			I_FatalError("Timidity: Couldn't malloc %zu bytes.", size_t(count) * sizeof(float));
		resample_buffer = grown;
		resample_buffer_size = count;
	}
	memset(buffer, 0, sizeof(float) * 2 * size_t(count));
	for (int i = 0; i < voices; i++)
	{
		if (voice[i].status & VOICE_RUNNING)
			mix_voice(this, buffer, &voice[i], count);
	}
}

void Renderer::HandleLongMessage(const uint8_t *, int)
{
	// System-exclusive messages change nothing here.
}

void Renderer::HandleEvent(int status, int parm1, int parm2)
{
	const int chan = status & 0x0F;
	parm1 &= 0x7F;
	parm2 &= 0x7F;
	switch (status & 0xF0)
	{
	case 0x80:
		note_off(chan, parm1, parm2);
		break;
	case 0x90:
		note_on(chan, parm1, parm2);
		break;
	case 0xA0:
		adjust_pressure(chan, parm1, parm2);
		break;
	case 0xB0:
		process_controller(chan, parm1, parm2);
		break;
	case 0xC0:
		if (drumchannels & (1 << chan))
			channel[chan].bank = parm1;
		else
			channel[chan].program = parm1;
		break;
	case 0xE0:
		channel[chan].pitchbend = parm1 | (parm2 << 7);
		channel[chan].pitchfactor = 0;
		adjust_pitchbend(chan);
		break;
	default:
		// Channel pressure and everything else is not played.
		break;
	}
}

void Renderer::process_controller(int chan, int ctrl, int value)
{
	Channel &ch = channel[chan];
	switch (ctrl)
	{
	case 0:
		ch.bank = value;
		break;
	case 32:
		// Only a zero low byte is understood: banks beyond 127 do not exist.
		if (value == 0)
			ch.bank = 0;
		break;
	case 6:
		if (!ch.nrpn_mode && ch.rpn == 0)
		{
			ch.pitchsens = value * 100 + ch.pitchsens % 100;
			ch.pitchfactor = 0;
		}
		break;
	case 38:
		if (!ch.nrpn_mode && ch.rpn == 0)
		{
			ch.pitchsens = ch.pitchsens / 100 * 100 + value;
			ch.pitchfactor = 0;
		}
		break;
	case 7:
		ch.volume = uint8_t(value);
		adjust_volume(chan);
		break;
	case 10:
		ch.panning = int8_t(value);
		adjust_panning(chan);
		break;
	case 11:
		ch.expression = uint8_t(value);
		adjust_volume(chan);
		break;
	case 64:
		ch.sustain = value;
		if (value == 0)
			drop_sustain(chan);
		break;
	case 98:
		ch.nrpn = uint16_t((ch.nrpn & 0x3F80) | value);
		ch.nrpn_mode = true;
		break;
	case 99:
		ch.nrpn = uint16_t((ch.nrpn & 0x007F) | (value << 7));
		ch.nrpn_mode = true;
		break;
	case 100:
		ch.rpn = uint16_t((ch.rpn & 0x3F80) | value);
		ch.nrpn_mode = false;
		break;
	case 101:
		ch.rpn = uint16_t((ch.rpn & 0x007F) | (value << 7));
		ch.nrpn_mode = false;
		break;
	case 120:
		all_sounds_off(chan);
		break;
	case 121:
		reset_controllers(chan);
		break;
	case 123:
		all_notes_off(chan);
		break;
	default:
		break;
	}
}
} // namespace Timidity
