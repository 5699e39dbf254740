#pragma once
// The second built-in synthesizer's own records: its patch table, samples,
// songs with their channels and notes, and the functions its files share.
// The library's callers see only wildmidi_lib.h.

#include <cstdint>
#include <memory>
#include <vector>

#include "softsynths/critsec.h"
#include "softsynths/wildmidi_reverb.h"

class PathExpander;

// Error codes of _WM_ERROR.
enum
{
	WM_ERR_NONE = 0,
	WM_ERR_MEM,
	WM_ERR_STAT,
	WM_ERR_LOAD,
	WM_ERR_OPEN,
	WM_ERR_READ,
	WM_ERR_INVALID,
	WM_ERR_CORUPT,
	WM_ERR_NOT_INIT,
	WM_ERR_INVALID_ARG,
	WM_ERR_ALR_INIT,
	WM_ERR_NOT_MIDI,
	WM_ERR_LONGFIL,
};

// Sample modes as the patch file stores them; conversion leaves only
// SAMPLE_16BIT of the format bits.
enum : uint8_t
{
	SAMPLE_16BIT = 0x01,
	SAMPLE_UNSIGNED = 0x02,
	SAMPLE_LOOP = 0x04,
	SAMPLE_PINGPONG = 0x08,
	SAMPLE_REVERSE = 0x10,
	SAMPLE_SUSTAIN = 0x20,
	SAMPLE_ENVELOPE = 0x40,
	SAMPLE_CLAMPED = 0x80,
};

// Mixer options of a song.
enum : uint16_t
{
	WM_MO_LOG_VOLUME = 0x0001,
	WM_MO_ENHANCED_RESAMPLING = 0x0002,
	WM_MO_REVERB = 0x0004,
};

struct _sample
{
	// Positions are 22.10 fixed point once loaded.
	uint32_t data_length;
	uint32_t loop_start;
	uint32_t loop_end;
	uint32_t loop_size;
	uint8_t loop_fraction;
	uint16_t rate;
	// Milli-hertz, as the patch file gives them.
	uint32_t freq_low;
	uint32_t freq_high;
	uint32_t freq_root;
	uint8_t modes;
	// The seventh rate is the fast release a re-struck note fades with.
	int32_t env_rate[7];
	// 0 .. 0x3FFFFF; the seventh (the fast release's) stays 0.
	int32_t env_target[7];
	uint32_t inc_div;
	int16_t *data; // owned; the data length plus two zero guard values
	_sample *next;
};

struct _env
{
	float time;  // milliseconds
	float level; // 0 .. 1
	uint8_t set; // 0x01 time, 0x02 level
};

struct _patch
{
	uint16_t patchid;
	uint8_t loaded;
	char *filename; // owned
	// 1024 is unity. Held wider than the file's 16 bits: automatic
	// amplification of a quiet patch reaches far above 65535.
	int32_t amp;
	uint8_t keep;   // 0x04 keep loop, 0x40 keep envelope
	uint8_t remove; // 0x20 remove sustain, 0x80 remove clamped
	_env env[6];
	uint8_t note;
	unsigned long inuse_count;
	_sample *first_sample;
	_patch *next;
};

struct _channel
{
	uint8_t bank;
	_patch *patch;
	uint8_t hold;
	uint8_t volume;
	uint8_t pressure;
	uint8_t expression;
	uint8_t balance;
	uint8_t pan;
	int16_t pitch;
	int16_t pitch_range;
	int32_t pitch_adjust;
	uint16_t reg_data;
	uint8_t reg_non;
	uint8_t isdrum;
};

struct _note
{
	uint16_t noteid;
	uint8_t velocity;
	_patch *patch;
	_sample *sample;
	uint32_t sample_pos;
	uint32_t sample_inc;
	int32_t env_inc;
	uint8_t env;
	int32_t env_level;
	uint8_t modes;
	uint8_t hold; // 0x01 held by the pedal, 0x02 note-off pending
	uint8_t active;
	_note *replay; // the successor that sounds when this note ends
	_note *next;   // the sounding list
	int32_t left_mix_volume;
	int32_t right_mix_volume;
	uint8_t is_off; // note-off deferred until the attack ends
	// In the sounding list. A note silenced by controller 120 stays there,
	// inactive, until it ends or its slot is taken again.
	uint8_t listed;
};

struct _WM_Info
{
	char *copyright;
	uint32_t current_sample;
	uint32_t approx_total_samples;
	uint16_t mixer_options;
};

struct _mdi
{
	std::unique_ptr<FCriticalSection> lock;
	std::unique_ptr<_WM_Info> info;
	uint16_t options = 0;
	_channel channel[16] = {};
	_note *note = nullptr; // first of the sounding list
	_note note_table[2][16][128] = {};
	std::vector<_patch *> patches;
	_rvb *reverb = nullptr;
	uint32_t samples_mixed = 0;
	_mdi *prev = nullptr;
	_mdi *next = nullptr;
};

// Process-wide state (the library file owns it).
extern unsigned short _WM_SampleRate;
extern uint16_t WM_MasterVolume;
extern FCriticalSection _WM_patch_lock;
extern FCriticalSection _WM_interp_lock;
extern _patch *_WM_patch[128];
extern int _WM_fix_release;
extern int _WM_auto_amp;
extern int _WM_auto_amp_with_amp;
extern float _WM_reverb_room_width;
extern float _WM_reverb_room_length;
extern float _WM_reverb_listen_posx;
extern float _WM_reverb_listen_posy;

// Configuration, patch files and errors.
void _WM_ERROR(const char *func, unsigned int lne, int wmerno, const char *wmfor, int error);
void _WM_ERROR_NEW(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
uint8_t *_WM_BufferFile(const char *filename, unsigned long *size, int mainfile);
_sample *_WM_load_gus_pat(const char *filename, int fix_release);
int WM_LoadConfig(const char *config_file);
_patch *get_patch(unsigned short patchid);
int load_patch(_patch *patch);
void free_patches();
void _WM_free_samples(_sample *sample);

// Channels, notes and mixing.
extern const uint32_t *const _WM_freq_table;
extern const int32_t *const _WM_lin_volume;
extern const double *const _WM_sqr_volume;
extern const double _WM_pan_volume[128];
void _WM_AdjustNoteVolumes(_mdi *mdi, uint8_t ch, _note *nte);
void _WM_AdjustChannelVolumes(_mdi *mdi, uint8_t ch);
void _WM_ChannelMessage(_mdi *mdi, int status, int data1, int data2);
void _WM_reset_channels(_mdi *mdi);
// The note-off step: a deferred note-off runs it when the attack ends.
void _WM_do_note_off_extra(_note *nte);
void WM_Mix(_mdi *mdi, int32_t *buffer, uint32_t frames);
// Adds the patch to the song's list and counts it, once; call under the
// patch lock.
void _WM_AddHandlePatch(_mdi *mdi, _patch *patch);
// The enhanced interpolator's value at a 22.10 position of a sample of
// `samples` values (plus the two guards); builds its tables on first use.
int _WM_EnhancedValue(const int16_t *data, uint32_t samples, uint32_t position);
void _WM_free_gauss();

// The library's entry points beside the renderer.
int WildMidi_MasterVolume(uint8_t master_volume);
_mdi *WildMidi_NewMidi();
int WildMidi_Close(_mdi *handle);
int WildMidi_SetOption(_mdi *handle, unsigned short options, unsigned short setting);
_WM_Info *WildMidi_GetInfo(_mdi *handle);
const char *WildMidi_GetString(unsigned short info);

#define WM_ERROR(code, text) _WM_ERROR(__FUNCTION__, __LINE__, code, text, 0)

#ifdef THYRREL_TEST_HOOKS
// Whether the enhanced interpolator's tables are built.
bool _WM_gauss_built();
// The first of the open songs, in opening order.
_mdi *_WM_first_handle();
// Where the library looks for its files.
const PathExpander &_WM_search_list();
#endif
