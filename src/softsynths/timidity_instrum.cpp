// The instrument store of the sample synthesizer: tone banks and drum sets,
// the GUS patch reader and the loading of the instruments a song marks.

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/files.h"
#include "core/i_error.h"
#include "core/numconv.h"
#include "softsynths/timidity.h"

namespace Timidity
{
// Both arrays hold MAXBANK bank pointers; a null entry means the bank does not exist and is
// skipped by marking and filling.
ToneBank *tonebank[MAXBANK];
ToneBank *drumset[MAXBANK];
PathExpander pathExpander;
FString def_instr_name;

void cmsg(int, int, const char *, ...)
{
}

// Returns thousandths of a hertz, with MIDI note 0 at about 8.176 Hz: note 69 gives 8175.8 *
// 2^5.75, about 440000.
double note_to_freq(double note)
{
	return 8175.798947309669 * exp2(note / 12.0);
}

Instrument::~Instrument()
{
	// Only GUS sample data is released here; data of other sample types is not freed by this
	// destructor.
	for (int i = 0; i < samples; i++)
	{
		if (sample[i].type == INST_GUS)
			free(sample[i].data);
	}
	delete[] sample;
}

ToneBank::ToneBank() : tone(new ToneBankElement[MAXPROG]), instrument{}
{
}

ToneBank::~ToneBank()
{
	delete[] tone;
	for (Instrument *&ip : instrument)
	{
		// MAGIC_LOAD_INSTRUMENT only marks a slot for loading and was never allocated, so it must
		// not be deleted; every slot ends null either way.
		if (ip != nullptr && ip != MAGIC_LOAD_INSTRUMENT)
			delete ip;
		ip = nullptr;
	}
}

// Requests above 2^21 bytes abort through I_Error, a zero request becomes one byte, and a failed
// malloc aborts too, so callers never receive null.
void *safe_malloc(size_t count)
{
	// No patch sample needs more; a larger request comes from a bad header.
	if (count > (1 << 21))
		I_Error("Timidity: Tried allocating %zu bytes. This must be a bug.", count);
	void *p = malloc(count != 0 ? count : 1);
	if (p == nullptr)
		I_Error("Timidity: Couldn't malloc %zu bytes.", count);
	return p;
}

// Deletes the loaded instruments of every existing tone bank and drum set but keeps the banks and
// their tone entries, so a later marking pass can load again.
void free_instruments()
{
	for (ToneBank **banks : {tonebank, drumset})
	{
		for (int i = 0; i < MAXBANK; i++)
		{
			ToneBank *bank = banks[i];
			if (bank == nullptr)
				continue;
			for (Instrument *&ip : bank->instrument)
			{
				if (ip != nullptr && ip != MAGIC_LOAD_INSTRUMENT)
					delete ip;
				ip = nullptr;
			}
		}
	}
}

//===========================================================================
// Conversions of patch bytes to per-control-tick increments
//===========================================================================

int convert_tremolo_sweep(Renderer *song, uint8_t sweep)
{
	if (sweep == 0)
		return 0;
	// Gives the per-tick step of the tremolo sweep position, which update_tremolo stops at 65536;
	// 2490368 is 38 * 65536. At rate 44100, control ratio 100 and sweep 10: 100 * 2490368 / 441000
	// = 564, so the sweep ends after about 116 ticks.
	return TruncToInt32(double(song->control_ratio) * 2490368.0 / (double(song->rate) * sweep));
}

int convert_vibrato_sweep(Renderer *song, uint8_t sweep, int vib_control_ratio)
{
	if (sweep == 0)
		return 0;
	// The product overflows 32 bits for large control ratios.
	return TruncToInt32(double(vib_control_ratio) * 2490368.0 / (double(song->rate) * sweep));
}

// Per-tick increment of the tremolo phase; a rate of 0 gives 0.
int convert_tremolo_rate(Renderer *song, uint8_t rate)
{
	return TruncToInt32(double(rate) * song->control_ratio * 32.0 / (double(song->rate) * 38.0));
}

int convert_vibrato_rate(Renderer *song, uint8_t rate)
{
	// Rate 0 would divide by zero; LoadGusSample calls this only for a nonzero rate. At 44100 and
	// rate 10: 44100 * 38 / 640 = 2618.
	return TruncToInt32(double(song->rate) * 38.0 / (double(rate) * 64.0));
}

//===========================================================================
// Sample data to floats
//===========================================================================

void convert_sample_data(Sample *sp, const void *data)
{
	const uint8_t *bytes = static_cast<const uint8_t *>(data);
	if (sp->modes & PATCH_16)
	{
		// Lengths and loop points of 16-bit data arrive in bytes; halving makes them counts of
		// values, so a wave of 2000 bytes holds 1000 values.
		sp->data_length >>= 1;
		sp->loop_start >>= 1;
		sp->loop_end >>= 1;
	}
	const int32_t length = sp->data_length;
	// One float more than the data for a guard value after the last one.
	float *out = static_cast<float *>(safe_malloc((size_t(length) + 1) * sizeof(float)));

	for (int32_t i = 0; i < length; i++)
	{
		float v;
		switch (sp->modes & (PATCH_16 | PATCH_UNSIGNED))
		{
		case 0: {
			const int s = int8_t(bytes[i]);
			// Negative values divide by 128 and positive ones by 127, so -128 maps to -1 and 127
			// to 1.
			v = s < 0 ? s * (1.f / 128) : s * (1.f / 127);
			break;
		}
		case PATCH_UNSIGNED: {
			const int s = int(bytes[i]) - 128;
			v = s < 0 ? s * (1.f / 128) : s * (1.f / 127);
			break;
		}
		case PATCH_16: {
			const int s = int16_t(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
			v = s < 0 ? s * (1.f / 32768) : s * (1.f / 32767);
			break;
		}
		// Unsigned 16-bit: subtracting 32768 centres the word, and the sign bit of the word
		// chooses the divisor.
		default: {
			const int word = bytes[2 * i] | (bytes[2 * i + 1] << 8);
			const int s = word - 32768;
			v = (word & 0x8000) == 0 ? s * (1.f / 32768) : s * (1.f / 32767);
			break;
		}
		}
		out[i] = v;
	}
	// The guard repeats the last value, so interpolation reading one past the end gets no step.
	out[length] = length > 0 ? out[length - 1] : 0.f;
	// The converted buffer replaces whatever sp->data held; the byte buffer passed in stays the
	// caller's.
	free(sp->data);
	sp->data = out;
}

namespace
{
//===========================================================================
// GUS patch records, decoded field by field
//===========================================================================

constexpr int GusHeaderSize = 129;
// Sizes in bytes of the instrument, layer and sample records that follow the 129-byte header, read
// in that order.
constexpr int GusInstrumentSize = 63;
constexpr int GusLayerSize = 47;
constexpr int GusSampleSize = 96;

// Little-endian, as are all fields of the patch records.
uint16_t GusWord(const uint8_t *p)
{
	return uint16_t(p[0] | (p[1] << 8));
}

uint32_t GusLong(const uint8_t *p)
{
	return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

struct GusSampleHeader
{
	uint8_t fractions;
	uint32_t wave_size, start_loop, end_loop;
	uint16_t sample_rate;
	uint32_t low_frequency, high_frequency, root_frequency;
	uint8_t balance;
	uint8_t envelope_rate[6], envelope_offset[6];
	uint8_t tremolo_sweep, tremolo_rate, tremolo_depth;
	uint8_t vibrato_sweep, vibrato_rate, vibrato_depth;
	uint8_t modes;
	int16_t scale_frequency;
	uint16_t scale_factor;
};

// Reads fields at fixed byte offsets of one 96-byte sample record; bytes before offset 7 are not
// decoded.
GusSampleHeader DecodeGusSample(const uint8_t *p)
{
	GusSampleHeader h;
	h.fractions = p[7];
	h.wave_size = GusLong(p + 8);
	h.start_loop = GusLong(p + 12);
	h.end_loop = GusLong(p + 16);
	h.sample_rate = GusWord(p + 20);
	h.low_frequency = GusLong(p + 22);
	h.high_frequency = GusLong(p + 26);
	h.root_frequency = GusLong(p + 30);
	h.balance = p[36];
	memcpy(h.envelope_rate, p + 37, 6);
	memcpy(h.envelope_offset, p + 43, 6);
	h.tremolo_sweep = p[49];
	h.tremolo_rate = p[50];
	h.tremolo_depth = p[51];
	h.vibrato_sweep = p[52];
	h.vibrato_rate = p[53];
	h.vibrato_depth = p[54];
	h.modes = p[55];
	h.scale_frequency = int16_t(GusWord(p + 56));
	h.scale_factor = GusWord(p + 58);
	return h;
}

// The name as given, with ".pat", then that in upper case.
FileReader *OpenGusPatch(const char *name)
{
	if (FileReader *fp = pathExpander.openFileReader(name, nullptr))
		return fp;
	FString withExt = name;
	withExt += ".pat";
	if (FileReader *fp = pathExpander.openFileReader(withExt, nullptr))
		return fp;
	// Upper-cases the whole name, extension included, for the last attempt.
	withExt.ToUpper();
	return pathExpander.openFileReader(withExt, nullptr);
}

bool GusReadWhole(FileReader *fp, void *buffer, long size)
{
	// A short read counts as failure, so a truncated file is refused rather than padded.
	return fp->Read(buffer, size) == size;
}

// Fills one sample from its header and data; false when the data is short
// or unusable.
bool LoadGusSample(Renderer *song, FileReader *fp, Sample *sp, const GusSampleHeader &h, bool noDescription, int panning,
	int note_to_use, int strip_loop, int strip_envelope)
{
	// A root of 0 gives an infinite playing increment.
	if (h.root_frequency == 0)
		return false;

	sp->loop_start = int32_t(h.start_loop);
	sp->loop_end = int32_t(h.end_loop);
	sp->data_length = int32_t(h.wave_size);
	sp->sample_rate = h.sample_rate;
	sp->low_freq = float(h.low_frequency);
	sp->high_freq = float(h.high_frequency) + 0.9999f;
	sp->root_freq = float(h.root_frequency);
	sp->low_vel = 0;
	sp->high_vel = 127;
	sp->type = INST_GUS;

	// Without a given panning, the low four bits of balance map 0..15 onto -500..500: 7 gives 7 *
	// 1000 / 15 - 500 = -34. A given panning maps 0..127 the same way, 64 giving 3.
	if (panning == -1)
		sp->panning = int16_t((h.balance & 15) * 1000 / 15 - 500);
	else
		sp->panning = int16_t((panning & 127) * 1000 / 127 - 500);
	Renderer::compute_pan((sp->panning + 500) * 0.001, INST_GUS, sp->left_offset, sp->right_offset);

	// A zero rate or depth turns tremolo off; the zero phase increment is what
	// update_voice_controls tests to skip it.
	if (h.tremolo_rate == 0 || h.tremolo_depth == 0)
	{
		sp->tremolo_sweep_increment = sp->tremolo_phase_increment = 0;
		sp->tremolo_depth = 0;
	}
	else
	{
		sp->tremolo_sweep_increment = convert_tremolo_sweep(song, h.tremolo_sweep);
		sp->tremolo_phase_increment = convert_tremolo_rate(song, h.tremolo_rate);
		sp->tremolo_depth = h.tremolo_depth;
	}
	if (h.vibrato_rate == 0 || h.vibrato_depth == 0)
	{
		sp->vibrato_sweep_increment = sp->vibrato_control_ratio = 0;
		sp->vibrato_depth = 0;
	}
	else
	{
		// The control ratio comes first because the sweep step is derived from it.
		sp->vibrato_control_ratio = convert_vibrato_rate(song, h.vibrato_rate);
		sp->vibrato_sweep_increment = convert_vibrato_sweep(song, h.vibrato_sweep, sp->vibrato_control_ratio);
		sp->vibrato_depth = h.vibrato_depth;
	}

	sp->modes = h.modes;
	if (note_to_use == -1)
	{
		sp->scale_note = h.scale_frequency;
		// Factors 0 to 2 are read as whole multiples of 1024, so 2 becomes 2048; above 2048 resets
		// to 1024; the rest is kept as given.
		if (h.scale_factor <= 2)
			sp->scale_factor = uint16_t(h.scale_factor * 1024);
		else if (h.scale_factor > 2048)
			sp->scale_factor = 1024;
		else
			sp->scale_factor = h.scale_factor;
	}
	else
	{
		// A scale factor of 0 keeps the pitch fixed at note_to_use whatever key plays it, and lets
		// the sample be pre-resampled below.
		sp->scale_factor = 0;
		sp->scale_note = int16_t(note_to_use);
	}

	uint8_t rates[6], offsets[6];
	memcpy(rates, h.envelope_rate, 6);
	memcpy(offsets, h.envelope_offset, 6);
	// Patches that describe themselves were made for this use already.
	if (noDescription)
	{
		if (strip_loop == 1 && (sp->modes & (PATCH_SUSTAIN | PATCH_LOOPEN | PATCH_BIDIR | PATCH_BACKWARD)))
			sp->modes &= ~(PATCH_SUSTAIN | PATCH_LOOPEN | PATCH_BIDIR | PATCH_BACKWARD);
		if (strip_envelope == 1)
		{
			// Stripping sets every stage to the largest offset at rate 63, the largest mantissa in
			// the slowest range.
			uint8_t largest = offsets[0];
			for (uint8_t o : offsets)
				largest = o > largest ? o : largest;
			for (int i = 0; i < 6; i++)
			{
				offsets[i] = largest;
				rates[i] = 63;
			}
		}
	}
	for (int i = 0; i < 6; i++)
	{
		sp->envelope.gf1.rate[i] = rates[i];
		// Offsets are held within 5 to 251.
		sp->envelope.gf1.offset[i] = offsets[i] < 5 ? 5 : offsets[i] > 251 ? 251 : offsets[i];
	}

	// Wave sizes beyond these byte limits are refused before any buffer is allocated.
	const uint32_t limit = (sp->modes & PATCH_16) ? 2097153u : 1048576u;
	if (h.wave_size > limit)
		return false;
	// A zero-size wave still gets a one-byte buffer; the read of zero bytes then succeeds.
	std::unique_ptr<uint8_t[]> raw(new uint8_t[h.wave_size != 0 ? h.wave_size : 1]);
	if (!GusReadWhole(fp, raw.get(), long(h.wave_size)))
		return false;
	convert_sample_data(sp, raw.get());

	// Loops past the data would have the resampler read beyond it.
	if (sp->loop_end > sp->data_length)
		sp->loop_end = sp->data_length;
	if (sp->loop_start > sp->loop_end)
		sp->loop_start = sp->loop_end;

	if (sp->modes & PATCH_BACKWARD)
	{
		const int32_t length = sp->data_length;
		// Reversing swaps values from both ends; the guard is rewritten afterwards from the new
		// last value.
		for (int32_t i = 0, j = length - 1; i < j; i++, j--)
		{
			const float t = sp->data[i];
			sp->data[i] = sp->data[j];
			sp->data[j] = t;
		}
		sp->data[length] = length > 0 ? sp->data[length - 1] : 0.f;
		// The reversed data now plays forward, so the sample loops forward and the loop bounds
		// mirror: with 100 values, a loop 10..30 becomes 70..90.
		sp->modes = uint16_t((sp->modes & ~PATCH_BACKWARD) | PATCH_LOOPEN);
		const int32_t oldStart = sp->loop_start;
		sp->loop_start = length - sp->loop_end;
		sp->loop_end = length - oldStart;
	}

	// Positions become fixed point; each nibble of fractions is placed at bits 8 to 11 of its loop
	// point.
	sp->loop_start = int32_t((uint32_t(sp->loop_start) << FRACTION_BITS) | ((h.fractions & 0x0F) << 8));
	sp->loop_end = int32_t((uint32_t(sp->loop_end) << FRACTION_BITS) | ((h.fractions & 0xF0) << 4));
	sp->data_length = int32_t(uint32_t(sp->data_length) << FRACTION_BITS);
	// A loop end on the last value with a fraction would have the
	// resampler interpolate past the guard value.
	if (sp->loop_end > sp->data_length)
		sp->loop_end = sp->data_length;
	if (sp->loop_start > sp->loop_end)
		sp->loop_start = sp->loop_end;

	// Only a fixed-pitch sample without a loop is pre-resampled to the output rate.
	if (sp->scale_factor == 0 && !(sp->modes & PATCH_LOOPEN))
		pre_resample(song, sp);
	return true;
}
} // namespace

Instrument *load_gus_patch(Renderer *song, const char *name, int panning, int note_to_use, int strip_loop,
	int strip_envelope, int strip_tail)
{
	if (name == nullptr)
		return nullptr;
	std::unique_ptr<FileReader> fp(OpenGusPatch(name));
	if (fp == nullptr)
	{
		// cmsg discards its message, so a missing patch only returns null.
		cmsg(0, 0, "Instrument %s can't be found.\n", name);
		return nullptr;
	}

	uint8_t header[GusHeaderSize];
	// The file must begin with the eight bytes GF1PATCH.
	if (!GusReadWhole(fp.get(), header, sizeof(header)) || memcmp(header, "GF1PATCH", 8) != 0)
		return nullptr;
	// Versions before 1.1 lay the sample headers out differently.
	if (memcmp(header + 8, "110\0", 4) < 0)
		return nullptr;
	uint8_t instrument[GusInstrumentSize];
	if (!GusReadWhole(fp.get(), instrument, sizeof(instrument)))
		return nullptr;
	if (header[82] > 1 || instrument[22] > 1)
		return nullptr;
	uint8_t layer[GusLayerSize];
	// Byte 6 of the layer record is the sample count; zero samples refuse the file.
	if (!GusReadWhole(fp.get(), layer, sizeof(layer)) || layer[6] == 0)
		return nullptr;

	// noDescription holds only when header bytes 22 to 81 are all zero; only then may loops and
	// envelopes be stripped.
	bool noDescription = true;
	for (int i = 22; i < 82; i++)
		noDescription = noDescription && header[i] == 0;

	// Any sample that fails to read drops the whole instrument; the unique_ptr deletes what was
	// built so far.
	auto ip = std::make_unique<Instrument>();
	ip->samples = layer[6];
	ip->sample = new Sample[ip->samples]();
	for (int i = 0; i < ip->samples; i++)
	{
		uint8_t raw[GusSampleSize];
		if (!GusReadWhole(fp.get(), raw, sizeof(raw)))
			return nullptr;
		Sample *sp = &ip->sample[i];
		if (!LoadGusSample(song, fp.get(), sp, DecodeGusSample(raw), noDescription, panning, note_to_use, strip_loop,
				strip_envelope))
			return nullptr;
		// Both values are in fixed point here, so cutting the length to the loop end drops
		// everything after the loop.
		if (strip_tail == 1)
			sp->data_length = sp->loop_end;
	}
	return ip.release();
}

//===========================================================================
// Marking and loading what a song needs
//===========================================================================

void Renderer::MarkInstrument(int banknum, int percussion, int instr)
{
	// Out-of-range banks or programs are ignored.
	if (banknum < 0 || banknum >= MAXBANK || instr < 0 || instr >= MAXPROG)
		return;
	ToneBank **banks = percussion ? drumset : tonebank;
	// Bank 0 stands in for any program a bank lacks.
	if (banknum != 0 && banks[0] != nullptr && banks[0]->instrument[instr] == nullptr)
		banks[0]->instrument[instr] = MAGIC_LOAD_INSTRUMENT;
	ToneBank *bank = banks[banknum];
	// Only empty slots are marked; a loaded instrument or an earlier mark stays.
	if (bank != nullptr && bank->instrument[instr] == nullptr)
		bank->instrument[instr] = MAGIC_LOAD_INSTRUMENT;
}

Instrument *Renderer::load_instrument(int dr, int b, int prog)
{
	// The bank must exist; fill_bank, the caller here, skips null banks.
	const ToneBankElement &tone = (dr ? drumset : tonebank)[b]->tone[prog];
	if (tone.name.IsEmpty())
		return nullptr;
	// A nonnegative fontbank sends the request to the named font instead of a patch file.
	if (tone.fontbank >= 0)
		return load_instrument_font(this, tone.name, dr, b, prog);
	if (dr)
	{
		// Drums default to the program as note and to stripped loop and envelope when the tone
		// leaves them at -1.
		return load_gus_patch(this, tone.name, tone.pan, tone.note == -1 ? prog : tone.note,
			tone.strip_loop == -1 ? 1 : tone.strip_loop, tone.strip_envelope == -1 ? 1 : tone.strip_envelope,
			tone.strip_tail);
	}
	// Melodic tones pass -1 through: the note then comes from the patch header, and -1 strips
	// nothing since only 1 does.
	return load_gus_patch(this, tone.name, tone.pan, tone.note, tone.strip_loop, tone.strip_envelope, tone.strip_tail);
}

int Renderer::fill_bank(int dr, int b)
{
	ToneBank *bank = (dr ? drumset : tonebank)[b];
	if (bank == nullptr)
		return 0;
	int errors = 0;
	for (int i = 0; i < MAXPROG; i++)
	{
		// Only slots marked for loading are filled; loaded and empty ones are left alone.
		if (bank->instrument[i] != MAGIC_LOAD_INSTRUMENT)
			continue;
		bank->instrument[i] = nullptr;
		// Fonts of order 0 come first, then the tone entry itself, then fonts of order 1.
		Instrument *ip = load_instrument_font_order(this, 0, dr, b, i);
		if (ip == nullptr)
			ip = load_instrument(dr, b, i);
		if (ip == nullptr)
			ip = load_instrument_font_order(this, 1, dr, b, i);
		bank->instrument[i] = ip;
		if (ip != nullptr)
			continue;
		errors++;
		// Bank 0 is filled last, in this same pass.
		ToneBank *fallback = (dr ? drumset : tonebank)[0];
		// A failed program in another bank marks bank 0 to load it, if that slot is empty.
		if (b != 0 && fallback != nullptr && fallback->instrument[i] == nullptr)
			fallback->instrument[i] = MAGIC_LOAD_INSTRUMENT;
	}
	return errors;
}

int Renderer::load_missing_instruments()
{
	int errors = 0;
	// Counting down makes bank 0 the last filled, so marks set on it by failed higher banks are
	// still loaded in this pass.
	for (int i = MAXBANK - 1; i >= 0; i--)
	{
		errors += fill_bank(0, i);
		errors += fill_bank(1, i);
	}
	return errors;
}

int Renderer::set_default_instrument(const char *name)
{
	// All -1: balance and scale note come from the file and nothing is stripped.
	Instrument *ip = load_gus_patch(this, name, -1, -1, -1, -1, -1);
	if (ip == nullptr)
		return -1;
	// The old default is replaced only after the new patch loaded.
	delete default_instrument;
	default_instrument = ip;
	default_program = -1;
	return 0;
}
} // namespace Timidity
