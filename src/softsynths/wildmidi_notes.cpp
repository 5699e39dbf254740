// A song's channels and notes: the tables of pitch and loudness, the volume
// law, note on and off with their successors, controllers and the other
// channel messages.

#include <cmath>
#include <cstring>

#include "softsynths/wildmidi_internal.h"

namespace
{
// Holds the pitch table and the two velocity curves. They are built once, on the first call to
// GetTables, and then only read.
struct Tables
{
	// Indexed by cents within an octave. Entry 900 is about 8.1758 * 2^0.75 * 102400000, which is
	// about 1408000000; PitchFrequency shifts it right by 5 for key 69, giving about 44000000.
	uint32_t freq[1200];
	// Linear loudness on a 0..1024 scale. For example, 64 gives 64 * 1024 / 127 = 516 and 127
	// gives 1024.
	int32_t lin[128];
	// Gain in dB, 40 * log10(i / 127), so 127 gives 0 and 64 gives about -11.9.
	double sqr[128];

	Tables()
	{
		// Computed in single precision, as the table was always kept:
		// entry 0 is then 837201792.
		for (int c = 0; c < 1200; c++)
			freq[c] = uint32_t(float(8.1757989156 * std::pow(2.0, c / 1200.0) * 102400000.0));
		for (int i = 0; i < 128; i++)
		{
			lin[i] = i * 1024 / 127;
			// Index 0 would take log10 of zero. The huge negative value makes pow(10, x / 20) come
			// out as zero, which is silence.
			sqr[i] = i == 0 ? -1000000.0 : 40.0 * std::log10(i / 127.0);
		}
	}
};

// The pointer constants below take their addresses during static initialisation. Going through
// this function-local static makes sure the tables exist before the first address is taken.
const Tables &GetTables()
{
	static const Tables tables;
	return tables;
}
} // namespace

const uint32_t *const _WM_freq_table = GetTables().freq;
const int32_t *const _WM_lin_volume = GetTables().lin;
const double *const _WM_sqr_volume = GetTables().sqr;

// A dB gain per pan position, indexed 0..127 by _WM_AdjustNoteVolumes. Entry 0 acts as silence.
const double _WM_pan_volume[128] = {-1000000.000, -87.695, -73.833, -65.726, -59.976, -55.518, -51.877, -48.801,
	-46.138, -43.791, -41.694, -39.799, -38.071, -36.483, -35.014, -33.650, -32.375, -31.180, -30.055, -28.993,
	-27.987, -27.033, -26.125, -25.259, -24.432, -23.641, -22.883, -22.156, -21.458, -20.786, -20.138, -19.515,
	-18.913, -18.331, -17.769, -17.226, -16.700, -16.190, -15.696, -15.217, -14.752, -14.301, -13.863, -13.437,
	-13.023, -12.621, -12.230, -11.849, -11.478, -11.117, -10.766, -10.424, -10.090, -9.765, -9.448, -9.140, -8.839,
	-8.545, -8.259, -7.980, -7.708, -7.443, -7.184, -6.931, -6.685, -6.445, -6.211, -5.982, -5.759, -5.542, -5.330,
	-5.124, -4.922, -4.726, -4.535, -4.348, -4.167, -3.990, -3.817, -3.650, -3.486, -3.328, -3.173, -3.023, -2.877,
	-2.735, -2.597, -2.463, -2.334, -2.208, -2.086, -1.968, -1.853, -1.743, -1.636, -1.532, -1.433, -1.337, -1.244,
	-1.155, -1.070, -0.988, -0.909, -0.834, -0.762, -0.693, -0.628, -0.566, -0.508, -0.453, -0.401, -0.352, -0.306,
	-0.264, -0.225, -0.189, -0.156, -0.126, -0.100, -0.076, -0.056, -0.039, -0.025, -0.014, -0.006, -0.002, 0.000,
	0.000};

namespace
{
// Milli-hertz of a pitch in cents, and the table value it comes from.
uint32_t PitchFrequency(int32_t cents)
{
	// Cents must lie in 0..12700, as ClampCents keeps them, so that the index is never negative
	// and the shift stays within 0..10.
	return _WM_freq_table[cents % 1200] >> (10 - cents / 1200);
}

int32_t ClampCents(int32_t cents)
{
	return cents < 0 ? 0 : cents > 12700 ? 12700 : cents;
}

// Gives the per-frame step in 1/1024-sample units, since the mixer shifts positions right by 10. A
// fixed patch note replaces the key, and pitch bend is added in cents.
uint32_t NoteIncrement(_mdi *mdi, _note *nte)
{
	const uint8_t key = uint8_t(nte->noteid & 0x7F);
	const uint8_t ch = uint8_t(nte->noteid >> 8);
	const int32_t base = nte->patch->note != 0 ? nte->patch->note : key;
	const int32_t p = ClampCents(base * 100 + mdi->channel[ch].pitch_adjust);
	// At 44100 Hz this is 4410000 >> 10 = 4306.
	const uint32_t rate = (uint32_t(_WM_SampleRate) * 100u) >> 10;
	// Dividing before multiplying keeps the value inside 32 bits. The largest table value, about
	// 1.67e9, multiplied by 1024 first would overflow.
	return (PitchFrequency(p) / rate) * 1024u / nte->sample->inc_div;
}

// Frequency 0 picks the first sample. Otherwise the first sample whose range strictly contains
// freq wins. Failing that, the last sample whose low bound is below freq is used, and then the
// first sample.
_sample *ChooseSample(_patch *patch, uint32_t freq)
{
	_sample *first = patch->first_sample;
	if (freq == 0)
		return first;
	_sample *lastBelow = nullptr;
	for (_sample *s = first; s != nullptr; s = s->next)
	{
		if (s->freq_low < freq && s->freq_high > freq)
			return s;
		if (s->freq_low < freq)
			lastBelow = s;
	}
	// A frequency equal to a bound never counts as inside the range, so it falls through to this
	// choice.
	return lastBelow != nullptr ? lastBelow : first;
}

// Appends at the tail, so notes are mixed in the order they started.
void AppendSounding(_mdi *mdi, _note *nte)
{
	nte->next = nullptr;
	_note **link = &mdi->note;
	while (*link != nullptr)
		link = &(*link)->next;
	*link = nte;
	nte->listed = 1;
}

// A slot taken again while its old note still plays on inactive: the old
// note stops, so that no note is ever twice in the list.
void Unlink(_mdi *mdi, _note *nte)
{
	// The listed flag saves a walk of the list for a slot that is not in it.
	if (!nte->listed)
		return;
	for (_note **link = &mdi->note; *link != nullptr; link = &(*link)->next)
	{
		if (*link == nte)
		{
			*link = nte->next;
			break;
		}
	}
	nte->next = nullptr;
	nte->listed = 0;
}

// The sign of the rate is chosen so that the level moves toward the stage's target from wherever
// it is now.
void SetStage(_note *nte, uint8_t stage)
{
	nte->env = stage;
	const int32_t rate = nte->sample->env_rate[stage];
	nte->env_inc = nte->sample->env_target[stage] < nte->env_level ? -rate : rate;
}

// A release of an enveloped note to its release stage (or the clamped
// stage), unless it is there already.
void Release(_note *nte, uint8_t stage)
{
	// Only moves forward, so a note already at or past the stage keeps its own stage.
	if (nte->env < stage)
		SetStage(nte, stage);
}

// Clamped notes go to stage 5, sustained ones to 3, and all others to 4.
uint8_t ReleaseStage(const _note *nte)
{
	if (nte->modes & SAMPLE_CLAMPED)
		return 5;
	return (nte->modes & SAMPLE_SUSTAIN) ? 3 : 4;
}

// Slot 0 is tried first, then slot 1, because either slot may hold the sounding note.
void NoteOff(_mdi *mdi, uint8_t ch, uint8_t key)
{
	_note *nte = &mdi->note_table[0][ch][key];
	if (!nte->active)
		nte = &mdi->note_table[1][ch][key];
	if (!nte->active)
		return;
	// A one-shot drum note ignores its note-off and plays to its end.
	if (mdi->channel[ch].isdrum && !(nte->modes & SAMPLE_LOOP))
		return;
	// A note-off during the attack is only recorded. StepEnvelope acts on it once the attack
	// reaches its target, so the attack is never cut short.
	if ((nte->modes & SAMPLE_ENVELOPE) && nte->env == 0)
		nte->is_off = 1;
	else
		_WM_do_note_off_extra(nte);
}

// Each key has two slots. A restrike can sound in the free slot while the old note fades in stage
// 6, and the new note takes the old one's place in the list through replay.
void NoteOn(_mdi *mdi, uint8_t ch, uint8_t key, uint8_t vel)
{
	if (vel == 0)
	{
		NoteOff(mdi, ch, key);
		return;
	}
	_channel &chan = mdi->channel[ch];
	// Drum patches are looked up by the channel's bank in the high byte, 0x80, and the key.
	_patch *patch = chan.isdrum ? get_patch(uint16_t(chan.bank << 8 | 0x80 | key)) : chan.patch;
	if (patch == nullptr)
		return;
	const uint8_t pitch = patch->note != 0 ? patch->note : key;

	// The lock covers both the sample choice and the song's claim on the patch, so the samples
	// cannot be freed between the two.
	_WM_patch_lock.Enter();
	if (patch->first_sample == nullptr)
	{
		_WM_patch_lock.Leave();
		return;
	}
	// The sample is chosen by the frequency of the unbent pitch divided by 100.
	_sample *sample = ChooseSample(patch, PitchFrequency(pitch * 100) / 100);
	// The song holds every patch it sounds, so no other song's close can
	// free these samples under it.
	_WM_AddHandlePatch(mdi, patch);
	_WM_patch_lock.Leave();

	_note *nte = &mdi->note_table[0][ch][key];
	_note *sounding = nullptr;
	if (nte->active)
	{
		sounding = nte;
		nte = &mdi->note_table[1][ch][key];
	}
	else if (mdi->note_table[1][ch][key].active)
		sounding = &mdi->note_table[1][ch][key];

	if (sounding != nullptr)
	{
		// A restrike is dropped while the old note is still in its first three stages, unless a
		// pedal-held release of that note is pending.
		if ((sounding->modes & SAMPLE_ENVELOPE) && sounding->env <= 2 && !(sounding->hold & 0x02))
			return;
		// The old note fades through stage 6. When the mixer ends it, EndNote makes this slot
		// active and puts it in the old note's place in the list.
		sounding->replay = nte;
		sounding->env = 6;
		sounding->env_inc = -sounding->sample->env_rate[6];
	}

	// This slot may still be listed from an earlier note, so it is removed before it is reused.
	Unlink(mdi, nte);
	nte->noteid = uint16_t(ch << 8 | key);
	nte->patch = patch;
	nte->sample = sample;
	nte->sample_pos = 0;
	nte->sample_inc = NoteIncrement(mdi, nte);
	nte->env = 0;
	nte->env_inc = sample->env_rate[0];
	nte->env_level = 0;
	nte->modes = sample->modes;
	// The note copies the channel's pedal state at the moment it starts.
	nte->hold = chan.hold;
	nte->replay = nullptr;
	nte->is_off = 0;
	nte->velocity = vel;
	_WM_AdjustNoteVolumes(mdi, ch, nte);
	if (sounding == nullptr)
	{
		nte->active = 1;
		AppendSounding(mdi, nte);
	}
	else
		nte->active = 0;
}

// Pressure replaces the velocity, both on the sounding note and on its queued successor.
void Aftertouch(_mdi *mdi, uint8_t ch, uint8_t key, uint8_t pressure)
{
	_note *nte = &mdi->note_table[0][ch][key];
	if (!nte->active)
		nte = &mdi->note_table[1][ch][key];
	if (!nte->active)
		return;
	nte->velocity = pressure;
	_WM_AdjustNoteVolumes(mdi, ch, nte);
	if (nte->replay != nullptr)
	{
		nte->replay->velocity = pressure;
		_WM_AdjustNoteVolumes(mdi, ch, nte->replay);
	}
}

void ChannelPressure(_mdi *mdi, uint8_t ch, uint8_t pressure)
{
	for (_note *nte = mdi->note; nte != nullptr; nte = nte->next)
	{
		if ((nte->noteid >> 8) != ch)
			continue;
		nte->velocity = pressure;
		_WM_AdjustNoteVolumes(mdi, ch, nte);
		if (nte->replay != nullptr)
		{
			nte->replay->velocity = pressure;
			_WM_AdjustNoteVolumes(mdi, ch, nte->replay);
		}
	}
}

// Clears the hold on every listed note of the channel. Only notes whose note-off came while the
// pedal was down (bit 0x02) are released now, to stage 5 or 4; unlike ReleaseStage, stage 3 is
// never used here.
void ReleasePedal(_mdi *mdi, uint8_t ch)
{
	for (_note *nte = mdi->note; nte != nullptr; nte = nte->next)
	{
		if ((nte->noteid >> 8) != ch)
			continue;
		const bool pending = (nte->hold & 0x02) != 0;
		nte->hold = 0;
		if (!pending)
			continue;
		if (nte->modes & SAMPLE_ENVELOPE)
			Release(nte, (nte->modes & SAMPLE_CLAMPED) ? 5 : 4);
		else
		{
			nte->modes &= uint8_t(~SAMPLE_LOOP);
			nte->env_inc = 0;
		}
	}
}

void Controller(_mdi *mdi, uint8_t ch, uint8_t ctrl, uint8_t value)
{
	_channel &c = mdi->channel[ch];
	// Registered parameter 0 is the pitch-bend range. Reset channels hold reg_data 0xFFFF, so data
	// entry does nothing until the parameter is selected.
	const bool rpn0 = c.reg_data == 0 && !c.reg_non;
	switch (ctrl)
	{
	case 0:
		c.bank = value;
		break;
	// Sets whole semitones and keeps the cents part. For example, 200 with value 12 becomes 1200.
	case 6:
		if (rpn0)
			c.pitch_range = int16_t(c.pitch_range % 100 + value * 100);
		break;
	case 7:
		c.volume = value;
		_WM_AdjustChannelVolumes(mdi, ch);
		break;
	case 8:
		c.balance = value;
		_WM_AdjustChannelVolumes(mdi, ch);
		break;
	case 10:
		c.pan = value;
		_WM_AdjustChannelVolumes(mdi, ch);
		break;
	case 11:
		c.expression = value;
		_WM_AdjustChannelVolumes(mdi, ch);
		break;
	// Sets the cents part and keeps the semitones.
	case 38:
		if (rpn0)
			c.pitch_range = int16_t(c.pitch_range / 100 * 100 + value);
		break;
	case 64:
		if (value > 63)
			c.hold = 1;
		else
		{
			c.hold = 0;
			ReleasePedal(mdi, ch);
		}
		break;
	case 96:
		if (rpn0 && c.pitch_range < 16383)
			c.pitch_range++;
		break;
	case 97:
		if (rpn0 && c.pitch_range > 0)
			c.pitch_range--;
		break;
	// Controllers 98 and 99 (non-registered) and 100 and 101 (registered) set the low and high 7
	// bits of the 14-bit parameter number.
	case 98:
		c.reg_data = uint16_t((c.reg_data & 0x3F80) | value);
		c.reg_non = 1;
		break;
	case 99:
		c.reg_data = uint16_t((c.reg_data & 0x007F) | value << 7);
		c.reg_non = 1;
		break;
	case 100:
		c.reg_data = uint16_t((c.reg_data & 0x3F80) | value);
		c.reg_non = 0;
		break;
	case 101:
		c.reg_data = uint16_t((c.reg_data & 0x007F) | value << 7);
		c.reg_non = 0;
		break;
	// Clears the active flag and any queued successor of the channel's notes, but leaves them
	// listed.
	case 120:
		for (_note *nte = mdi->note; nte != nullptr; nte = nte->next)
		{
			if ((nte->noteid >> 8) == ch)
			{
				nte->active = 0;
				nte->replay = nullptr;
			}
		}
		break;
	// Volume, pan, balance and bank keep their values.
	case 121:
		c.expression = 127;
		c.pressure = 127;
		c.reg_data = 0xFFFF;
		c.pitch_range = 200;
		c.pitch = 0;
		c.pitch_adjust = 0;
		c.hold = 0;
		_WM_AdjustChannelVolumes(mdi, ch);
		break;
	// A held note only gets the pending-release flag. An enveloped note in stages 0..4 jumps to
	// stage 5.
	case 123:
		if (c.isdrum)
			break;
		for (_note *nte = mdi->note; nte != nullptr; nte = nte->next)
		{
			if ((nte->noteid >> 8) != ch)
				continue;
			if (nte->hold)
				nte->hold |= 0x02;
			else if ((nte->modes & SAMPLE_ENVELOPE) && nte->env <= 4)
				SetStage(nte, 5);
		}
		break;
	default:
		break;
	}
}

void PitchBend(_mdi *mdi, uint8_t ch, uint8_t lsb, uint8_t msb)
{
	_channel &c = mdi->channel[ch];
	c.pitch = int16_t((lsb | msb << 7) - 8192);
	// The bend value runs from -8192 to 8191, and the two divisors let each extreme reach the full
	// range. With a range of 200, 8191 gives +200 cents and -8192 gives -200.
	c.pitch_adjust = c.pitch < 0 ? c.pitch_range * c.pitch / 8192 : c.pitch_range * c.pitch / 8191;
	// Only listed notes are re-pitched.
	for (_note *nte = mdi->note; nte != nullptr; nte = nte->next)
	{
		if ((nte->noteid >> 8) == ch)
			nte->sample_inc = NoteIncrement(mdi, nte);
	}
}
} // namespace

// Called from NoteOff and from StepEnvelope after a deferred note-off. It clears the deferral
// before acting.
void _WM_do_note_off_extra(_note *nte)
{
	nte->is_off = 0;
	// While the pedal is held the release is only recorded. ReleasePedal carries it out later.
	if (nte->hold & 0x01)
	{
		nte->hold |= 0x02;
		return;
	}
	if (!(nte->modes & SAMPLE_ENVELOPE))
	{
		nte->modes &= uint8_t(~SAMPLE_LOOP);
		nte->env_inc = 0;
		return;
	}
	Release(nte, ReleaseStage(nte));
}

void _WM_AdjustNoteVolumes(_mdi *mdi, uint8_t ch, _note *nte)
{
	const _channel &c = mdi->channel[ch];
	// The sum runs from 0 to 254. At 65 or below only the left side sounds, and above 191 only the
	// right. At 128 both sides read entry 63.
	const int s = c.pan + c.balance;
	double left, right;
	if (s > 191)
	{
		left = -1000000.0;
		right = 0.0;
	}
	else if (s < 65)
	{
		left = 0.0;
		right = -1000000.0;
	}
	else
	{
		left = _WM_pan_volume[191 - s];
		right = _WM_pan_volume[s - 65];
	}
	// Combines velocity, volume and expression into 0..127. Velocity 127, volume 100 and
	// expression 127 give 100, so lin[100] is 806.
	const int n = nte->velocity * (c.volume * c.expression / 127) / 127;
	const double m = WM_MasterVolume / 4096.0;
	double l, r;
	if (mdi->options & WM_MO_LOG_VOLUME)
	{
		l = m * std::pow(10.0, (left + _WM_sqr_volume[n]) / 20.0);
		r = m * std::pow(10.0, (right + _WM_sqr_volume[n]) / 20.0);
	}
	else
	{
		l = std::pow(10.0, left / 20.0) * m * _WM_lin_volume[n] / 1024.0;
		r = std::pow(10.0, right / 20.0) * m * _WM_lin_volume[n] / 1024.0;
	}
	// Stored scaled by 1024. The mixer divides by 1024 again.
	nte->left_mix_volume = int32_t(l * 1024.0);
	nte->right_mix_volume = int32_t(r * 1024.0);
}

// Recomputes every listed note of the channel and its queued successor.
void _WM_AdjustChannelVolumes(_mdi *mdi, uint8_t ch)
{
	for (_note *nte = mdi->note; nte != nullptr; nte = nte->next)
	{
		if ((nte->noteid >> 8) != ch)
			continue;
		_WM_AdjustNoteVolumes(mdi, ch, nte);
		if (nte->replay != nullptr)
			_WM_AdjustNoteVolumes(mdi, ch, nte->replay);
	}
}

void _WM_reset_channels(_mdi *mdi)
{
	_patch *melodic = get_patch(0);
	for (int i = 0; i < 16; i++)
	{
		_channel &c = mdi->channel[i];
		c.bank = 0;
		c.hold = 0;
		c.volume = 100;
		c.pressure = 127;
		c.expression = 127;
		c.balance = 64;
		c.pan = 64;
		c.pitch = 0;
		c.pitch_range = 200;
		c.pitch_adjust = 0;
		// Starts with no parameter selected, so data entry is ignored at first.
		c.reg_data = 0xFFFF;
		c.reg_non = 0;
		// Channel 9 is the drum channel and has no single patch, because NoteOn looks drum patches
		// up per key. The other channels start on patch 0.
		c.isdrum = i == 9;
		c.patch = i == 9 ? nullptr : melodic;
	}
	for (int i = 0; i < 16; i++)
		_WM_AdjustChannelVolumes(mdi, uint8_t(i));
}

void _WM_ChannelMessage(_mdi *mdi, int status, int data1, int data2)
{
	// Anything other than a channel message is ignored, and the data bytes are masked to 7 bits.
	if (status < 0x80 || status >= 0xF0)
		return;
	const uint8_t ch = uint8_t(status & 0x0F);
	const uint8_t a = uint8_t(data1 & 0x7F), b = uint8_t(data2 & 0x7F);
	switch (status & 0xF0)
	{
	case 0x80:
		NoteOff(mdi, ch, a);
		break;
	case 0x90:
		NoteOn(mdi, ch, a, b);
		break;
	case 0xA0:
		Aftertouch(mdi, ch, a, b);
		break;
	case 0xB0:
		Controller(mdi, ch, a, b);
		break;
	case 0xC0:
		// A program change on a drum channel selects the bank that drum lookups use.
		if (mdi->channel[ch].isdrum)
			mdi->channel[ch].bank = a;
		else
			mdi->channel[ch].patch = get_patch(uint16_t(mdi->channel[ch].bank << 8 | a));
		break;
	case 0xD0:
		ChannelPressure(mdi, ch, a);
		break;
	case 0xE0:
		PitchBend(mdi, ch, a, b);
		break;
	}
}
