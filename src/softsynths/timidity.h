#pragma once
// The built-in sample-based synthesizer: its instrument store (tone banks,
// drum sets, GUS patches and SoundFont 2 fonts), its process-wide
// configuration, which music start-up loads and shutdown frees, and the
// renderer a MIDI device plays one song through.

#include <cstdint>
#include <string>
#include <vector>

#include "core/fstring.h"
#include "core/pathexpander.h"

namespace Timidity
{
class Renderer;

// Banks of each kind; programs (drum notes) per bank.
constexpr int MAXBANK = 128;
constexpr int MAXPROG = 128;

// Sample positions are 20.12 fixed point: one sample step is 4096.
constexpr int FRACTION_BITS = 12;

// Sample modes.
enum
{
	PATCH_16 = 0x01,
	PATCH_UNSIGNED = 0x02,
	PATCH_LOOPEN = 0x04,
	PATCH_BIDIR = 0x08,
	PATCH_BACKWARD = 0x10,
	PATCH_SUSTAIN = 0x20,
	PATCH_NO_SRELEASE = 0x40,
	PATCH_FAST_REL = 0x80,
};

// Sample kinds: whose data it is.
enum
{
	INST_GUS = 0,
	INST_SF2 = 2,
};

// One playable region of an instrument. Records live in plain arrays,
// zero-filled when allocated.
struct Sample
{
	int32_t loop_start, loop_end, data_length; // 20.12
	int32_t sample_rate;                       // 0: pre-resampled to the output rate
	float low_freq, high_freq, root_freq;      // milli-hertz
	union
	{
		struct
		{
			uint8_t rate[6];
			uint8_t offset[6];
		} gf1;
		struct
		{
			// Timecents, and centibels for the sustain level.
			int16_t delay_vol, attack_vol, hold_vol, decay_vol, sustain_vol, release_vol;
		} sf2;
	} envelope;
	// One guard value follows the last: data[length] == data[length - 1].
	float *data;
	int32_t tremolo_sweep_increment, tremolo_phase_increment;
	int32_t vibrato_sweep_increment, vibrato_control_ratio;
	uint8_t tremolo_depth, vibrato_depth;
	uint8_t low_vel, high_vel;
	uint8_t type; // INST_GUS data is the sample's; INST_SF2 data is its font's
	uint16_t modes;
	int16_t panning; // -500 left .. 500 right
	uint16_t scale_factor; // 1024: a semitone per key; 0: one fixed note
	int16_t key_group;
	int16_t scale_note;
	float left_offset, right_offset; // equal-power pan gains of a GUS sample
	int16_t tune;                    // cents
	float initial_attenuation;       // centibels
};

struct Instrument
{
	Instrument() = default;
	~Instrument();
	Instrument(const Instrument &) = delete;
	Instrument &operator=(const Instrument &) = delete;

	int samples = 0;
	Sample *sample = nullptr; // owned, new[]
};

struct ToneBankElement
{
	FString name; // patch or font file; empty: nothing assigned
	int note = 0, pan = 0;
	int fontbank = 0, fontpreset = 0, fontnote = 0; // fontbank < 0: a GUS patch
	int8_t strip_loop = 0, strip_envelope = 0, strip_tail = 0; // -1 unset, 0 keep, 1 strip
};

// The "needed, not loaded yet" slot value. Only ever compared: it points
// nowhere.
inline Instrument *const MAGIC_LOAD_INSTRUMENT = reinterpret_cast<Instrument *>(~uintptr_t(0));

struct ToneBank
{
	ToneBank();
	~ToneBank();
	ToneBank(const ToneBank &) = delete;
	ToneBank &operator=(const ToneBank &) = delete;

	ToneBankElement *tone; // MAXPROG entries, owned
	// Null, MAGIC_LOAD_INSTRUMENT or an owned instrument.
	Instrument *instrument[MAXPROG];
};

extern ToneBank *tonebank[MAXBANK];
extern ToneBank *drumset[MAXBANK];
extern PathExpander pathExpander;
extern FString def_instr_name;

// The loader's diagnostics; discarded.
void cmsg(int type, int verbosity_level, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

// Milli-hertz of MIDI note n.
double note_to_freq(double note);

void *safe_malloc(size_t count);
void convert_sample_data(Sample *sp, const void *data);
int convert_tremolo_sweep(Renderer *song, uint8_t sweep);
int convert_vibrato_sweep(Renderer *song, uint8_t sweep, int vib_control_ratio);
int convert_tremolo_rate(Renderer *song, uint8_t rate);
int convert_vibrato_rate(Renderer *song, uint8_t rate);
Instrument *load_gus_patch(Renderer *song, const char *name, int panning, int note_to_use, int strip_loop,
	int strip_envelope, int strip_tail);
void free_instruments();
void pre_resample(Renderer *song, Sample *sp);

// The font list, newest first.
class FontFile
{
public:
	explicit FontFile(const char *filename);
	virtual ~FontFile();
	FontFile(const FontFile &) = delete;
	FontFile &operator=(const FontFile &) = delete;

	virtual Instrument *LoadInstrument(Renderer *song, int drum, int bank, int program) = 0;
	virtual Instrument *LoadInstrumentOrder(Renderer *song, int order, int drum, int bank, int program) = 0;
	virtual void SetOrder(int order, int drum, int bank, int program) = 0;
	virtual void SetAllOrders(int order) = 0;

	FString Filename;
	FontFile *Next;
};
extern FontFile *Fonts;

void font_add(const char *filename, int load_order);
void font_remove(const char *filename);
void font_order(int order, int drum, int bank, int program);
FontFile *font_find(const char *filename);
void font_freeall();
Instrument *load_instrument_font(Renderer *song, const char *font, int drum, int bank, int program);
Instrument *load_instrument_font_order(Renderer *song, int order, int drum, int bank, int program);
// DLS collections are not read.
FontFile *ReadDLS(const char *filename, FileReader *f);

int LoadConfig(const char *filename);
int LoadConfig();
int LoadDMXGUS();
int ParseConfigFile(const char *name, bool ismain);
void FreeAll();

struct Voice;

// Voice status bits.
enum
{
	VOICE_FREE = 0,
	VOICE_RUNNING = 0x01,
	VOICE_SUSTAINING = 0x02, // held at the sustain point
	VOICE_RELEASING = 0x04,
	VOICE_STOPPING = 0x08, // fading out over the next few samples
	VOICE_LPE = 0x10,      // looping
	NOTE_SUSTAIN = 0x20,   // note off deferred by the sustain pedal
};

// The six-stage envelope of GUS patches; volumes are 2^30 for full.
struct GF1Envelope
{
	uint8_t stage;
	uint8_t bUpdating;
	int volume, target, increment;
	int rate[6], offset[6];

	void Init(Renderer *song, Voice *v);
	bool Update(Voice *v);
	void Recompute(Voice *v);
	void Release(Voice *v);
	void ApplyToAmp(Voice *v);
};

// Delay, attack, hold, decay, sustain and release in timecents and
// centibels.
struct SF2Envelope
{
	uint8_t stage; // 0 delay, 1 attack, 2 hold, 3 decay, 4 sustain, 5 release, 6 finished
	uint8_t bUpdating;
	float volume; // linear during the attack, centibels of attenuation after it
	float DelayTime, AttackTime, HoldTime, DecayTime, SustainLevel, ReleaseTime;
	float SampleRate;
	int HoldStart; // samples played when the attack ended
	float RateMul;    // seconds a control tick lasts
	float RateMul_cB; // 960 centibels a second, per control tick

	void Init(Renderer *song, Voice *v);
	// True once the voice has ended.
	bool Update(Voice *v);
	void Release(Voice *v);
	void ApplyToAmp(Voice *v);
};

// Both envelopes begin with the stage and the updating flag, so either
// can be read through gf1 whatever the kind.
struct Envelope
{
	union
	{
		GF1Envelope gf1;
		SF2Envelope sf2;
	};
	uint8_t Type; // the sample's kind

	uint8_t stage() const { return gf1.stage; }
	bool updating() const { return gf1.bUpdating != 0; }
	void Init(Renderer *song, Voice *v);
	bool Update(Voice *v);
	void Release(Voice *v);
	void ApplyToAmp(Voice *v);
};

struct Voice
{
	uint8_t status, channel, note, velocity;
	Sample *sample;
	float orig_frequency, frequency; // milli-hertz
	int sample_offset, sample_increment; // 20.12
	int tremolo_sweep, tremolo_sweep_position, tremolo_phase, tremolo_phase_increment;
	int vibrato_sweep, vibrato_sweep_position;
	Envelope eg1;
	float left_mix, right_mix;
	// A linear factor for GUS samples, centibels of attenuation for SF2.
	float amplitude;
	float left_offset, right_offset;
	float tremolo_volume;
	int vibrato_sample_increment[32]; // 0: not computed yet
	int vibrato_phase, vibrato_control_ratio, vibrato_control_counter;
	int control_counter;
	int sample_count; // output samples mixed since the voice started
};

struct Channel
{
	int bank, program, sustain, pitchbend, pitchsens;
	uint8_t volume, expression;
	int8_t panning; // -1: each sample's own
	uint16_t rpn, nrpn;
	bool nrpn_mode;
	float pitchfactor; // 0: to be computed
};

class Renderer
{
public:
	// rate: the output rate; args is not read: the configuration is the
	// process's.
	Renderer(float rate, const char *args);
	~Renderer();
	Renderer(const Renderer &) = delete;
	Renderer &operator=(const Renderer &) = delete;

	void Reset();
	void MarkInstrument(int bank, int percussion, int instrument);
	// The number of marked instruments that could not be loaded.
	int load_missing_instruments();
	int set_default_instrument(const char *name);
	void HandleEvent(int status, int parm1, int parm2);
	void HandleLongMessage(const uint8_t *data, int len);
	// Interleaved stereo floats, left first.
	void ComputeOutput(float *buffer, int count);

	// Equal-power gains at pan position 0 (left) .. 1 (right).
	static void compute_pan(double pan, int type, float &left_offset, float &right_offset);
	void recompute_amp(Voice *v);
	void recompute_freq(int voice_index);

	float rate;
	Instrument *default_instrument = nullptr; // owned
	int default_program = 0;
	int resample_buffer_size = 0;
	float *resample_buffer = nullptr;
	Channel channel[16] = {};
	Voice *voice;
	static constexpr int MaxVoices = 256;
	int control_ratio;
	int drumchannels;
	int voices;
	// Notes that found no voice, and notes cut off to free one.
	int lost_notes = 0;
	int cut_notes = 0;

#ifdef THYRREL_TEST_HOOKS
	std::string Args;
#endif

private:
	int fill_bank(int dr, int b);
	Instrument *load_instrument(int dr, int b, int prog);

	void kill_key_group(int voice_index);
	float calculate_scaled_frequency(Sample *sample, int note);
	bool start_region(int chan, int note, int vel, Sample *sp, float freq);
	void start_note(int chan, int note, int vel);
	void note_on(int chan, int note, int vel);
	void note_off(int chan, int note, int vel);
	void finish_note(int voice_index);
	void kill_note(int voice_index);
	void all_notes_off(int chan);
	void all_sounds_off(int chan);
	void adjust_pressure(int chan, int note, int amount);
	void adjust_volume(int chan);
	void adjust_panning(int chan);
	void drop_sustain(int chan);
	void adjust_pitchbend(int chan);
	void reset_controllers(int chan);
	void reset_voices();
	void compute_voice_pan(Voice *v, int chan_panning);
	void process_controller(int chan, int ctrl, int value);
};

// The control tick of one voice: envelope, tremolo and gains. True when it
// ended the voice.
bool update_voice_controls(Renderer *song, Voice *v);
void apply_envelope_to_amp(Voice *v);
// Fills the renderer's resample buffer with up to *countptr values of the
// voice (or points into pre-resampled data); lowers *countptr when the
// sample ends, and frees the voice then.
float *resample_voice(Renderer *song, Voice *v, int *countptr);
// A 20.12 increment of the given value, its magnitude kept within
// 1 .. 2^31 - 1.
int32_t limit_increment(double value);
// Adds count frames of the voice into interleaved stereo output.
void mix_voice(Renderer *song, float *buf, Voice *v, int count);

#ifdef THYRREL_TEST_HOOKS
// How often each was called since the program started.
extern int LoadConfigCalls;
extern int FreeAllCalls;
#endif
} // namespace Timidity
