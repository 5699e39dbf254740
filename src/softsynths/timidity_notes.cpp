// Notes of the sample synthesizer: choosing instruments and samples for a
// key, taking voices (stealing released ones when none is free), their
// pitch, and releasing, killing and adjusting the voices of a channel.

#include <cmath>
#include <cstring>

#include "softsynths/timidity.h"

namespace Timidity
{
namespace
{
// Both ends of the range count, so two samples whose ranges share an edge frequency both hold it.
bool sample_holds(const Sample &sp, float freq)
{
	return sp.low_freq <= freq && sp.high_freq >= freq;
}

// The sample of a multi-sample GUS instrument for a frequency.
Sample *select_sample(Instrument *ip, float freq)
{
	// A lone sample plays every frequency, whatever range it declares.
	if (ip->samples == 1)
		return ip->sample;
	for (int i = 0; i < ip->samples; i++)
	{
		if (sample_holds(ip->sample[i], freq))
		{
			// Of the run of neighbouring samples that all hold the frequency, the last is taken.
			// With ranges 100–200 and 150–300 and a frequency of 160, the loop steps on to the
			// second sample.
			while (i + 1 < ip->samples && sample_holds(ip->sample[i + 1], freq))
				i++;
			return &ip->sample[i];
		}
	}
	// None covers it: the nearest root in pitch, the first of equals.
	Sample *best = ip->sample;
	double best_distance = HUGE_VAL;
	for (int i = 0; i < ip->samples; i++)
	{
		// Distance in semitones, whatever the direction: a root of 440 for a frequency of 220
		// gives 12. A distance that is not finite never beats HUGE_VAL, so the first sample stays
		// chosen.
		const double distance = fabs(12.0 * log2(ip->sample[i].root_freq / double(freq)));
		if (distance < best_distance)
		{
			best_distance = distance;
			best = &ip->sample[i];
		}
	}
	return best;
}
} // namespace

// Sets the voice's frequency from orig_frequency and the channel's pitch bend. It then sets the
// fixed-point read step that resample_voice advances by on each output value.
void Renderer::recompute_freq(int v)
{
	Voice *vp = &voice[v];
	const Channel &ch = channel[vp->channel];
	const Sample *sp = vp->sample;
	// Pre-resampled samples play at the output rate, unbent.
	if (sp->sample_rate == 0)
		return;
	// Cached vibrato increments were worked out for the old frequency. Zeroing them makes
	// vibrato_step compute them again at the new pitch.
	if (vp->vibrato_control_ratio != 0)
		memset(vp->vibrato_sample_increment, 0, sizeof(vp->vibrato_sample_increment));

	const int pb = ch.pitchbend;
	// 0x2000 is the centre, meaning no bend; a value beyond 14 bits is treated the same way.
	if (pb == 0x2000 || pb > 0x3FFF)
	{
		vp->frequency = vp->orig_frequency;
	}
	else
	{
		Channel &mutable_channel = channel[vp->channel];
		// A pitchfactor of 0 means it is not yet computed for this bend. The renderer resets it to
		// 0 on every bend or sensitivity change. With the default pitchsens of 200 and a bend of
		// 0x3FFF, 8191 steps give 2^(8191·200/(8192·1200)) ≈ 1.122, about two semitones.
		if (ch.pitchfactor == 0)
		{
			const int distance = pb > 0x2000 ? pb - 0x2000 : 0x2000 - pb;
			mutable_channel.pitchfactor = float(exp2(distance * double(ch.pitchsens) / (8192.0 * 1200.0)));
		}
		// Below the centre the same factor divides, so bends up and down are equal in cents.
		vp->frequency = pb > 0x2000 ? vp->orig_frequency * ch.pitchfactor : vp->orig_frequency / ch.pitchfactor;
	}
	// Frequency ratio times rate ratio. A 22050 Hz sample at its root pitch, played to 44100
	// output, steps half of 1 << FRACTION_BITS per value.
	const double a = double(vp->frequency) * sp->sample_rate / (double(rate) * sp->root_freq) * (1 << FRACTION_BITS);
	const int32_t increment = limit_increment(a);
	// The current sign is kept, so a voice running backwards in a bidirectional loop keeps its
	// direction.
	vp->sample_increment = vp->sample_increment < 0 ? -increment : increment;
}

float Renderer::calculate_scaled_frequency(Sample *sp, int note)
{
	// A scale_factor of 1024 moves one semitone per key; 512 moves half. With scale_note 60 and
	// 512, key 72 gives 66, plus tune/100 semitones.
	const double scaled = sp->scale_note + sp->tune / 100.0 + sp->scale_factor * (note - sp->scale_note) / 1024.0;
	return float(note_to_freq(scaled));
}

void Renderer::compute_voice_pan(Voice *v, int chan_panning)
{
	const Sample *sp = v->sample;
	// SoundFont panning is in thousandths, added to the position. Without channel panning, a
	// sample panning of 0 gives (0 + 500)·0.001 = 0.5, the centre.
	if (sp->type == INST_SF2)
	{
		const double position =
			chan_panning < 0 ? (sp->panning + 500) * 0.001 : chan_panning / 128.0 + sp->panning * 0.001;
		compute_pan(position, sp->type, v->left_offset, v->right_offset);
	}
	else if (chan_panning < 0)
	{
		// Negative channel panning (the value after Reset) keeps the sample's own offsets.
		v->left_offset = sp->left_offset;
		v->right_offset = sp->right_offset;
	}
	else
	{
		compute_pan(chan_panning / 128.0, sp->type, v->left_offset, v->right_offset);
	}
}

void Renderer::kill_key_group(int i)
{
	const Voice &started = voice[i];
	// Group 0 means no group. Only released or stopping voices of the same group and channel are
	// cut; voices still held are left alone.
	const int group = started.sample->key_group;
	if (group == 0)
		return;
	for (int j = 0; j < voices; j++)
	{
		Voice &other = voice[j];
		if (j == i || !(other.status & VOICE_RUNNING) || other.channel != started.channel)
			continue;
		if ((other.status & (VOICE_RELEASING | VOICE_STOPPING)) && other.sample->key_group == group)
			kill_note(j);
	}
}

// Returns false only when every voice is busy and none can be stolen; the caller then stops
// starting further layers.
bool Renderer::start_region(int chan, int note, int vel, Sample *sp, float f)
{
	int i = 0;
	while (i < voices && voice[i].status != VOICE_FREE)
		i++;
	if (i == voices)
	{
		// Steal the quietest released voice (for SoundFont samples the
		// field is an attenuation, so that is the loudest).
		int stolen = -1;
		float least = 0;
		for (int j = 0; j < voices; j++)
		{
			const uint8_t status = voice[j].status;
			// Only voices that are releasing and not already stopping can be taken. The <= hands a
			// tie to the later voice.
			if ((status & VOICE_RELEASING) && !(status & VOICE_STOPPING) &&
				(stolen < 0 || voice[j].amplitude <= least))
			{
				least = voice[j].amplitude;
				stolen = j;
			}
		}
		if (stolen < 0)
		{
			lost_notes++;
			return false;
		}
		// The stolen voice is reused at once, without a ramp.
		voice[stolen].status = VOICE_FREE;
		cut_notes++;
		i = stolen;
	}

	Voice *v = &voice[i];
	// GUS voices take the frequency the caller already scaled. SoundFont voices add tune in cents
	// to the key.
	if (sp->type == INST_GUS)
		v->orig_frequency = f;
	else if (sp->scale_factor == 1024)
		v->orig_frequency = float(note_to_freq(note + sp->tune / 100.0));
	else
		v->orig_frequency = calculate_scaled_frequency(sp, note);
	v->frequency = v->orig_frequency;

	v->status = VOICE_RUNNING;
	v->channel = uint8_t(chan);
	v->note = uint8_t(note);
	v->velocity = uint8_t(vel);
	v->sample = sp;
	v->sample_offset = 0;
	// A zero increment makes recompute_freq give the new step a forward sign.
	v->sample_increment = 0;
	v->tremolo_sweep = sp->tremolo_sweep_increment;
	v->tremolo_sweep_position = 0;
	v->tremolo_phase = 0;
	v->tremolo_phase_increment = sp->tremolo_phase_increment;
	v->tremolo_volume = 1;
	v->vibrato_sweep = sp->vibrato_sweep_increment;
	v->vibrato_sweep_position = 0;
	v->vibrato_control_ratio = sp->vibrato_control_ratio;
	memset(v->vibrato_sample_increment, 0, sizeof(v->vibrato_sample_increment));
	v->vibrato_phase = 0;
	v->vibrato_control_counter = 0;
	// A zero counter makes the mixer's control path update the gains on its first value.
	v->control_counter = 0;
	v->sample_count = 0;

	// kill_key_group reads the new voice's sample and channel, so both must already be set.
	kill_key_group(i);
	compute_voice_pan(v, channel[chan].panning);
	recompute_freq(i);
	recompute_amp(v);
	// Looping first: an envelope that ends at once takes it away again.
	if (sp->modes & PATCH_LOOPEN)
		v->status |= VOICE_LPE;
	v->eg1.Init(this, v);
	return true;
}

void Renderer::start_note(int chan, int note, int vel)
{
	// The note and the bank are masked to 7 bits; drum channels are a bit mask with one bit per
	// channel.
	const int key = note & 0x7F;
	const int bank = channel[chan].bank & 0x7F;
	Instrument *ip;
	if (drumchannels & (1 << chan))
	{
		ip = drumset[bank] != nullptr ? drumset[bank]->instrument[key] : nullptr;
		// A missing drum instrument in the selected set falls back to drum set 0, as melodic
		// programs fall back to tone bank 0.
		if (ip == nullptr && drumset[0] != nullptr)
			ip = drumset[0]->instrument[key];
	}
	else if (channel[chan].program == -1)
	{
		ip = default_instrument;
	}
	else
	{
		const int program = channel[chan].program & 0x7F;
		ip = tonebank[bank] != nullptr ? tonebank[bank]->instrument[program] : nullptr;
		if (ip == nullptr && tonebank[0] != nullptr)
			ip = tonebank[0]->instrument[program];
	}
	// An instrument marked MAGIC_LOAD_INSTRUMENT, or one with no samples, sounds nothing.
	if (ip == nullptr || ip == MAGIC_LOAD_INSTRUMENT || ip->samples == 0)
		return;

	// The first sample's type decides the path. GUS instruments play one sample chosen by
	// frequency.
	if (ip->sample->type == INST_GUS)
	{
		const float f = ip->sample->scale_factor == 1024 ? float(note_to_freq(key))
		                                                  : calculate_scaled_frequency(ip->sample, key);
		start_region(chan, key, vel, select_sample(ip, f), f);
		return;
	}
	const float f = float(note_to_freq(key));
	// Every SoundFont sample whose velocity and key ranges hold the note starts its own voice, so
	// layers sound together. The first failed start ends the loop because no voice is left.
	for (int i = 0; i < ip->samples; i++)
	{
		Sample *sp = &ip->sample[i];
		if (vel < sp->low_vel || vel > sp->high_vel || !sample_holds(*sp, f))
			continue;
		if (!start_region(chan, key, vel, sp, f))
			break;
	}
}

void Renderer::note_on(int chan, int note, int vel)
{
	if (vel == 0)
	{
		// A velocity of zero counts as a note-off.
		note_off(chan, note, 0);
		return;
	}
	// A repeated key releases what still sounds of it, pedal or not.
	for (int i = 0; i < voices; i++)
	{
		const Voice &v = voice[i];
		if ((v.status & VOICE_RUNNING) && !(v.status & VOICE_RELEASING) && v.channel == chan && v.note == note)
			finish_note(i);
	}
	start_note(chan, note, vel);
}

void Renderer::note_off(int chan, int note, int)
{
	for (int i = 0; i < voices; i++)
	{
		Voice &v = voice[i];
		// Only voices still held (running, not releasing or stopping) are released. With the
		// sustain pedal down they are only flagged, and drop_sustain releases them later.
		if ((v.status & (VOICE_RUNNING | VOICE_RELEASING | VOICE_STOPPING)) != VOICE_RUNNING || v.channel != chan ||
			v.note != note)
			continue;
		if (channel[chan].sustain)
			v.status |= NOTE_SUSTAIN;
		else
			finish_note(i);
	}
}

// Releasing makes a voice a candidate for stealing and for key-group cuts. Unless the sample has
// PATCH_NO_SRELEASE, its loop stops so the sample plays to its end.
void Renderer::finish_note(int i)
{
	Voice *v = &voice[i];
	v->status &= ~VOICE_SUSTAINING;
	v->status |= VOICE_RELEASING;
	if (!(v->sample->modes & PATCH_NO_SRELEASE))
		v->status &= ~VOICE_LPE; // the loop ends and the sample plays out
	v->eg1.Release(v);
}

// No envelope release: VOICE_STOPPING makes mix_voice fade the voice out over at most 20 values
// and free it.
void Renderer::kill_note(int i)
{
	Voice *v = &voice[i];
	v->status &= ~VOICE_SUSTAINING;
	v->status |= VOICE_RELEASING | VOICE_STOPPING;
}

void Renderer::all_notes_off(int chan)
{
	for (int i = 0; i < voices; i++)
	{
		Voice &v = voice[i];
		if (!(v.status & VOICE_RUNNING) || v.channel != chan)
			continue;
		if (channel[chan].sustain)
			v.status |= NOTE_SUSTAIN;
		else if (!(v.status & VOICE_RELEASING))
			finish_note(i);
	}
}

void Renderer::all_sounds_off(int chan)
{
	for (int i = 0; i < voices; i++)
	{
		const Voice &v = voice[i];
		if ((v.status & VOICE_RUNNING) && !(v.status & VOICE_STOPPING) && v.channel == chan)
			kill_note(i);
	}
}

void Renderer::adjust_pressure(int chan, int note, int amount)
{
	// Searches from the last voice down and changes only the first match. The pressure replaces
	// the velocity.
	for (int i = voices - 1; i >= 0; i--)
	{
		Voice &v = voice[i];
		if ((v.status & VOICE_RUNNING) && v.channel == chan && v.note == note)
		{
			v.velocity = uint8_t(amount);
			recompute_amp(&v);
			apply_envelope_to_amp(&v);
			return;
		}
	}
}

void Renderer::adjust_volume(int chan)
{
	for (int i = 0; i < voices; i++)
	{
		Voice &v = voice[i];
		if ((v.status & VOICE_RUNNING) && v.channel == chan)
		{
			// Gains follow the channel's current volume and expression, which the controllers set
			// before calling this.
			recompute_amp(&v);
			apply_envelope_to_amp(&v);
		}
	}
}

void Renderer::adjust_panning(int chan)
{
	for (int i = 0; i < voices; i++)
	{
		Voice &v = voice[i];
		if ((v.status & VOICE_RUNNING) && v.channel == chan)
		{
			compute_voice_pan(&v, channel[chan].panning);
			apply_envelope_to_amp(&v);
		}
	}
}

// Called when controller 64 falls to 0. It releases the held voices that note_off or all_notes_off
// flagged with NOTE_SUSTAIN.
void Renderer::drop_sustain(int chan)
{
	for (int i = 0; i < voices; i++)
	{
		const Voice &v = voice[i];
		if ((v.status & VOICE_RUNNING) && !(v.status & VOICE_RELEASING) && (v.status & NOTE_SUSTAIN) &&
			v.channel == chan)
			finish_note(i);
	}
}

void Renderer::adjust_pitchbend(int chan)
{
	for (int i = 0; i < voices; i++)
	{
		if ((voice[i].status & VOICE_RUNNING) && voice[i].channel == chan)
			recompute_freq(i);
	}
}
} // namespace Timidity
