// Volume of the sample synthesizer's voices: the GUS and SoundFont
// envelopes, the tremolo, the base amplitude and the mix gains that follow
// from them, advanced once per control tick.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/numconv.h"
#include "softsynths/timidity.h"

namespace Timidity
{
namespace
{
// Amplitude of a MIDI value, in 255ths: perceived loudness rises steeply at
// first and flattens toward the top.
constexpr uint8_t AmpTable[128] = {0, 129, 145, 155, 161, 166, 171, 174, 177, 180, 182, 185, 187, 188, 190, 192, 193,
	195, 196, 197, 198, 199, 201, 202, 203, 203, 204, 205, 206, 207, 208, 208, 209, 210, 211, 211, 212, 213, 213, 214,
	214, 215, 215, 216, 217, 217, 218, 218, 219, 219, 219, 220, 220, 221, 221, 222, 222, 222, 223, 223, 224, 224, 224,
	225, 225, 226, 227, 228, 229, 230, 231, 231, 232, 233, 234, 234, 235, 236, 236, 237, 238, 238, 239, 239, 240, 241,
	241, 242, 242, 243, 243, 244, 244, 244, 245, 245, 246, 246, 247, 247, 247, 248, 248, 249, 249, 249, 250, 250, 250,
	251, 251, 251, 252, 252, 252, 253, 253, 253, 254, 254, 254, 254, 255, 255, 255, 255, 255, 255};

constexpr int16_t ZERO_TIME = -32768;

// Seconds of a timecent value.
double timecent_to_sec(float timecent)
{
	return timecent == ZERO_TIME ? 0.0 : exp2(timecent / 1200.0);
}

// A GF1 rate byte: six bits of mantissa, two of range, as a per-tick step
// of the 2^30 volume scale at this output rate.
int convert_envelope_rate(Renderer *song, uint8_t rate)
{
	const int mantissa = rate & 63;
	const int shift = 9 - 3 * (rate >> 6);
	const double step = std::trunc(mantissa * double(1 << shift) * 44100.0 * song->control_ratio / song->rate);
	// Very low output rates make steps beyond 32 bits; the fastest step is
	// then the largest that fits.
	return SaturateToInt32(step * 512.0);
}

void update_tremolo(Voice *v)
{
	double depth = v->sample->tremolo_depth * 128.0;
	if (v->tremolo_sweep != 0)
	{
		v->tremolo_sweep_position += v->tremolo_sweep;
		if (v->tremolo_sweep_position >= (1 << 16))
			v->tremolo_sweep = 0;
		else
			depth *= v->tremolo_sweep_position / 65536.0;
	}
	// The phase wraps like the 32-bit counter it is; only its low bits
	// reach the sine.
	v->tremolo_phase = int(uint32_t(v->tremolo_phase) + uint32_t(v->tremolo_phase_increment));
	const unsigned position = (uint32_t(v->tremolo_phase) >> 5) & 1023;
	v->tremolo_volume = float(1.0 - (sin(position * 2.0 * M_PI / 1024.0) + 1.0) * depth / 131072.0);
}
} // namespace

//===========================================================================
// GF1 envelope
//===========================================================================

void GF1Envelope::Init(Renderer *song, Voice *v)
{
	for (int i = 0; i < 6; i++)
	{
		rate[i] = convert_envelope_rate(song, v->sample->envelope.gf1.rate[i]);
		offset[i] = int(v->sample->envelope.gf1.offset[i]) << 22;
	}
	volume = 0;
	target = 0;
	increment = 0;
	stage = 0;
	bUpdating = true;
	Recompute(v);
}

void GF1Envelope::Recompute(Voice *v)
{
	int i = stage;
	while (i <= 5)
	{
		if (i == 3 && !(v->status & VOICE_RELEASING) && (v->sample->modes & PATCH_SUSTAIN))
		{
			v->status |= VOICE_SUSTAINING;
			increment = 0;
			bUpdating = false;
			return;
		}
		stage = uint8_t(i + 1);
		if (offset[i] != volume)
		{
			target = offset[i];
			increment = target < volume ? -rate[i] : rate[i];
			return;
		}
		i++;
	}
	increment = 0;
	bUpdating = false;
	v->status &= ~(VOICE_SUSTAINING | VOICE_LPE);
	v->status |= VOICE_RELEASING;
}

bool GF1Envelope::Update(Voice *v)
{
	if (increment == 0)
		return false;
	// Both lie within 32 bits; their sum may not.
	const int64_t next = int64_t(volume) + increment;
	if ((increment > 0 && next >= target) || (increment < 0 && next <= target))
	{
		volume = target;
		Recompute(v);
	}
	else
	{
		volume = int(next);
	}
	return false;
}

void GF1Envelope::Release(Voice *v)
{
	const uint16_t modes = v->sample->modes;
	if (!(modes & PATCH_NO_SRELEASE) || (modes & PATCH_FAST_REL))
	{
		stage = 6;
		target = 0;
		increment = -rate[5];
	}
	else if (modes & PATCH_SUSTAIN)
	{
		if (stage < 3)
			stage = 3;
		Recompute(v);
	}
	bUpdating = true;
}

void GF1Envelope::ApplyToAmp(Voice *v)
{
	double env_vol = v->amplitude;
	if (v->tremolo_phase_increment != 0)
		env_vol *= v->tremolo_volume;
	env_vol *= volume / double(1 << 30);
	// Exponential: the 2^30 scale spans 16 octaves of gain.
	const double gain = 0.5 * exp2((env_vol - 1.0) * 16.0);
	v->left_mix = float(gain * v->left_offset);
	v->right_mix = float(gain * v->right_offset);
}

//===========================================================================
// SoundFont envelope
//===========================================================================

void SF2Envelope::Init(Renderer *song, Voice *v)
{
	const auto &env = v->sample->envelope.sf2;
	stage = 0;
	volume = 0;
	bUpdating = true;
	DelayTime = env.delay_vol;
	AttackTime = env.attack_vol;
	HoldTime = env.hold_vol;
	DecayTime = env.decay_vol;
	SustainLevel = env.sustain_vol;
	ReleaseTime = env.release_vol;
	SampleRate = song->rate;
	HoldStart = 0;
	RateMul = float(song->control_ratio / double(song->rate));
	RateMul_cB = float(960.0 * song->control_ratio / song->rate);
}

bool SF2Envelope::Update(Voice *v)
{
	double sec;
	switch (stage)
	{
	case 0:
		if (v->sample_count < timecent_to_sec(DelayTime) * SampleRate)
			return false;
		stage = 1;
		[[fallthrough]];
	case 1:
		if (AttackTime != ZERO_TIME)
		{
			// Shorter attacks would click.
			sec = std::max(timecent_to_sec(AttackTime), 0.006);
			volume += float(RateMul / sec);
			if (volume < 1)
				return false;
		}
		// Centibels of attenuation from here on.
		volume = 0;
		HoldStart = v->sample_count;
		stage = HoldTime == ZERO_TIME ? 3 : 2;
		return false;
	case 2:
		if (v->sample_count - HoldStart < timecent_to_sec(HoldTime) * SampleRate)
			return false;
		stage = 3;
		return false;
	case 3:
		if (DecayTime == ZERO_TIME)
		{
			volume = SustainLevel;
		}
		else
		{
			sec = std::max(timecent_to_sec(DecayTime), 0.006);
			volume += float(RateMul_cB / sec);
			if (volume < SustainLevel)
				return false;
		}
		stage = 4;
		bUpdating = false;
		volume = SustainLevel;
		if (!(v->status & VOICE_RELEASING))
			v->status |= VOICE_SUSTAINING;
		return false;
	case 4:
		return false;
	case 5:
		if (ReleaseTime != ZERO_TIME)
		{
			sec = std::max(timecent_to_sec(ReleaseTime), 0.006);
			volume += float(RateMul_cB / sec);
			if (volume < 960)
				return false;
		}
		stage = 6;
		bUpdating = false;
		v->status &= ~(VOICE_SUSTAINING | VOICE_LPE);
		v->status |= VOICE_RELEASING | VOICE_STOPPING;
		return true;
	default:
		return true;
	}
}

void SF2Envelope::Release(Voice *)
{
	if (stage == 1)
	{
		// From linear to centibels; a silent attack releases from
		// infinite attenuation and so ends at the next tick.
		volume = float(-200.0 * log10(double(volume)));
	}
	else if (stage == 0 || stage == 2)
	{
		volume = 0;
	}
	stage = 5;
	bUpdating = true;
}

void SF2Envelope::ApplyToAmp(Voice *v)
{
	if (stage == 0)
	{
		v->left_mix = v->right_mix = 0;
		return;
	}
	double gain = pow(10.0, -0.0018814356859432296 * v->amplitude);
	if (stage == 1)
		gain *= volume;
	else if (stage > 2)
		gain *= pow(10.0, -0.005 * volume);
	v->left_mix = float(0.25 * gain * v->left_offset);
	v->right_mix = float(0.25 * gain * v->right_offset);
}

//===========================================================================
// Either envelope
//===========================================================================

void Envelope::Init(Renderer *song, Voice *v)
{
	Type = v->sample->type;
	if (Type == INST_GUS)
		gf1.Init(song, v);
	else
		sf2.Init(song, v);
	ApplyToAmp(v);
}

bool Envelope::Update(Voice *v)
{
	return Type == INST_GUS ? gf1.Update(v) : sf2.Update(v);
}

void Envelope::Release(Voice *v)
{
	if (Type == INST_GUS)
		gf1.Release(v);
	else
		sf2.Release(v);
}

void Envelope::ApplyToAmp(Voice *v)
{
	if (Type == INST_GUS)
		gf1.ApplyToAmp(v);
	else
		sf2.ApplyToAmp(v);
}

void apply_envelope_to_amp(Voice *v)
{
	v->eg1.ApplyToAmp(v);
}

void Renderer::recompute_amp(Voice *v)
{
	const Channel &ch = channel[v->channel];
	if (v->sample->type == INST_GUS)
	{
		const int index = ch.volume * ch.expression / 127;
		v->amplitude = float(AmpTable[index & 127] * AmpTable[v->velocity & 127] / 65025.0);
	}
	else
	{
		// A zero factor is infinite attenuation: silence.
		const double cb = 400.0 * (log10(127.0 / v->velocity) + log10(127.0 / ch.volume) + log10(127.0 / ch.expression));
		v->amplitude = float(cb + v->sample->initial_attenuation);
	}
}

bool update_voice_controls(Renderer *, Voice *v)
{
	if (v->eg1.updating() && v->eg1.Update(v))
		return true;
	if (v->tremolo_phase_increment != 0)
		update_tremolo(v);
	apply_envelope_to_amp(v);
	return false;
}
} // namespace Timidity
