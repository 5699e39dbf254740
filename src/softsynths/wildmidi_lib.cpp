// The library's entry points: initialisation with a configuration, song
// handles with their locks and patches, options, and the renderer a MIDI
// device plays one song through.

#include <cstdlib>
#include <cstring>
#include <memory>

#include "softsynths/wildmidi_internal.h"
#include "softsynths/wildmidi_lib.h"

// The process-wide state, with the defaults shutdown restores.
unsigned short _WM_SampleRate = 0;
uint16_t WM_MasterVolume = 948;
FCriticalSection _WM_patch_lock;
FCriticalSection _WM_interp_lock;
_patch *_WM_patch[128];
int _WM_fix_release = 0;
int _WM_auto_amp = 0;
int _WM_auto_amp_with_amp = 0;
// Reverb room defaults, passed to _WM_init_reverb for every new song.
float _WM_reverb_room_width = 16.875f;
float _WM_reverb_room_length = 22.5f;
float _WM_reverb_listen_posx = 8.4375f;
float _WM_reverb_listen_posy = 16.875f;

namespace
{
int WM_Initialized = 0;
// The options chosen at initialisation, copied into each new song.
uint16_t WM_MixerOptions = 0;
// The head of the open songs, a doubly linked list in opening order.
_mdi *first_handle = nullptr;

// Leaves the sample rate alone; WildMidi_Shutdown clears it separately.
void RestoreDefaults()
{
	_WM_fix_release = 0;
	WM_MasterVolume = 948;
	WM_MixerOptions = 0;
	_WM_auto_amp = 0;
	_WM_auto_amp_with_amp = 0;
	_WM_reverb_room_width = 16.875f;
	_WM_reverb_room_length = 22.5f;
	_WM_reverb_listen_posx = 8.4375f;
	_WM_reverb_listen_posy = 16.875f;
}

// Reports the caller's own function and line. It returns true when the library is not initialised,
// so callers can return early.
bool NotInitialised(const char *func, unsigned line)
{
	if (WM_Initialized)
		return false;
	_WM_ERROR(func, line, WM_ERR_NOT_INIT, nullptr, 0);
	return true;
}

bool UsesPatch(const _mdi *mdi, const _patch *patch)
{
	for (const _patch *p : mdi->patches)
		if (p == patch)
			return true;
	return false;
}

// Loads the patch when no song has yet and lets the song hold it; under the
// patch lock.
void LoadForHandle(_mdi *mdi, _patch *patch)
{
	// A failed load leaves the patch without samples, and _WM_AddHandlePatch then skips it.
	if (!patch->loaded)
		load_patch(patch);
	_WM_AddHandlePatch(mdi, patch);
}
} // namespace

void _WM_AddHandlePatch(_mdi *mdi, _patch *patch)
{
	// inuse_count counts the songs holding the patch, once per song. WildMidi_Close frees the
	// samples when the last holder lets go.
	if (patch->first_sample == nullptr || UsesPatch(mdi, patch))
		return;
	mdi->patches.push_back(patch);
	patch->inuse_count++;
}

int WildMidi_Init(const char *config_file, unsigned short rate, unsigned short options)
{
	if (WM_Initialized)
	{
		WM_ERROR(WM_ERR_ALR_INIT, nullptr);
		return -1;
	}
	if (config_file == nullptr)
	{
		WM_ERROR(WM_ERR_INVALID_ARG, "(NULL config file pointer)");
		return -1;
	}
	free_patches();
	// The configuration is loaded before options and rate are checked, so each later failure frees
	// the patches it built.
	if (WM_LoadConfig(config_file) == -1)
		return -1;
	// Only the bits 0x0007, 0x2000 and 0x8000 pass this mask.
	if (options & 0x5FF8)
	{
		WM_ERROR(WM_ERR_INVALID_ARG, "(invalid option)");
		free_patches();
		return -1;
	}
	// The rate is an unsigned short, so 65535 is the upper bound without a check.
	if (rate < 11025)
	{
		WM_ERROR(WM_ERR_INVALID_ARG, "(rate out of bounds, range is 11025 - 65535)");
		free_patches();
		return -1;
	}
	WM_MixerOptions = options;
	_WM_SampleRate = rate;
	WM_Initialized = 1;
	return 0;
}

unsigned short WildMidi_GetSampleRate()
{
	return _WM_SampleRate;
}

const char *WildMidi_GetString(unsigned short info)
{
	return info == 1 ? "WildMidi Processing Library" : nullptr;
}

int WildMidi_MasterVolume(uint8_t master_volume)
{
	if (NotInitialised(__FUNCTION__, __LINE__))
		return -1;
	if (master_volume > 127)
	{
		WM_ERROR(WM_ERR_INVALID_ARG, "(master volume out of range, range is 0-127)");
		return -1;
	}
	// Volumes 0 to 127 go through the linear volume table.
	WM_MasterVolume = uint16_t(_WM_lin_volume[master_volume]);
	return 0;
}

_mdi *WildMidi_NewMidi()
{
	if (NotInitialised(__FUNCTION__, __LINE__))
		return nullptr;
	auto *mdi = new (std::nothrow) _mdi;
	if (mdi == nullptr)
	{
		_WM_ERROR("add_handle", __LINE__, WM_ERR_MEM, " to get ram", 0);
		return nullptr;
	}
	mdi->lock = std::make_unique<FCriticalSection>();
	mdi->options = WM_MixerOptions;

	// The patch with id 0 is loaded and held before the channels are reset.
	if (_patch *patch = get_patch(0))
	{
		_WM_patch_lock.Enter();
		LoadForHandle(mdi, patch);
		_WM_patch_lock.Leave();
	}
	_WM_reset_channels(mdi);

	// Appending at the tail keeps the list in opening order.
	if (first_handle == nullptr)
		first_handle = mdi;
	else
	{
		_mdi *last = first_handle;
		while (last->next != nullptr)
			last = last->next;
		last->next = mdi;
		mdi->prev = last;
	}

	mdi->reverb = _WM_init_reverb(_WM_SampleRate, _WM_reverb_room_width, _WM_reverb_room_length,
		_WM_reverb_listen_posx, _WM_reverb_listen_posy);
	if (mdi->reverb == nullptr)
	{
		WM_ERROR(WM_ERR_MEM, "to init reverb");
		// The handle is already listed, so Close can unlink it and release its patch.
		WildMidi_Close(mdi);
		return nullptr;
	}
	return mdi;
}

int WildMidi_Close(_mdi *handle)
{
	if (NotInitialised(__FUNCTION__, __LINE__))
		return -1;
	if (handle == nullptr)
	{
		WM_ERROR(WM_ERR_INVALID_ARG, "(NULL handle)");
		return -1;
	}
	// A handle of a library since shut down (or never opened) is not
	// touched: nothing of it is known to be alive.
	bool open = false;
	// Only a handle found in the open list is closed.
	for (const _mdi *h = first_handle; h != nullptr && !open; h = h->next)
		open = h == handle;
	if (!open)
	{
		WM_ERROR(WM_ERR_INVALID_ARG, "(no midi's open)");
		return -1;
	}
	// Holding the song's lock makes any other call on this handle wait while it is unlinked and
	// its patches released.
	handle->lock->Enter();
	if (handle->prev != nullptr)
		handle->prev->next = handle->next;
	else if (first_handle == handle)
		first_handle = handle->next;
	if (handle->next != nullptr)
		handle->next->prev = handle->prev;

	_WM_patch_lock.Enter();
	for (_patch *patch : handle->patches)
	{
		// The last holder frees the samples and clears loaded, so a later song reloads the file.
		if (patch->inuse_count == 1)
		{
			_WM_free_samples(patch->first_sample);
			patch->first_sample = nullptr;
			patch->loaded = 0;
		}
		// The guarded decrement never goes below zero.
		if (patch->inuse_count > 0)
			patch->inuse_count--;
	}
	_WM_patch_lock.Leave();
	// A held mutex cannot be destroyed: leave it before the handle goes.
	handle->lock->Leave();

	_WM_free_reverb(handle->reverb);
	// Deleting the handle destroys its lock and info with it.
	delete handle;
	return 0;
}

int WildMidi_SetOption(_mdi *handle, unsigned short options, unsigned short setting)
{
	if (NotInitialised(__FUNCTION__, __LINE__))
		return -1;
	if (handle == nullptr)
	{
		WM_ERROR(WM_ERR_INVALID_ARG, "(NULL handle)");
		return -1;
	}
	handle->lock->Enter();
	// options must name at least one of the three mixer bits and nothing else; setting may hold
	// only those bits.
	if ((options & 0x0007) == 0 || (options & ~0x0007))
	{
		handle->lock->Leave();
		WM_ERROR(WM_ERR_INVALID_ARG, "(invalid option)");
		return -1;
	}
	if (setting & ~0x0007)
	{
		handle->lock->Leave();
		WM_ERROR(WM_ERR_INVALID_ARG, "(invalid setting)");
		return -1;
	}
	// Bits named in options take their value from setting, and the rest keep theirs. Only the low
	// byte survives. For example, current 0x0001 with options 0x0004 and setting 0x0004 gives
	// 0x0005.
	handle->options = uint16_t((handle->options & ~options & 0xFF) | (options & setting));
	if (options & WM_MO_LOG_VOLUME)
	{
		// Recomputes the volumes of each sounding note and its queued successor. The channel is
		// the high byte of noteid.
		for (_note *nte = handle->note; nte != nullptr; nte = nte->next)
		{
			_WM_AdjustNoteVolumes(handle, uint8_t(nte->noteid >> 8), nte);
			if (nte->replay != nullptr)
				_WM_AdjustNoteVolumes(handle, uint8_t(nte->noteid >> 8), nte->replay);
		}
	}
	else if (options & WM_MO_REVERB)
		_WM_reset_reverb(handle->reverb);
	handle->lock->Leave();
	return 0;
}

_WM_Info *WildMidi_GetInfo(_mdi *handle)
{
	if (NotInitialised(__FUNCTION__, __LINE__))
		return nullptr;
	if (handle == nullptr)
	{
		WM_ERROR(WM_ERR_INVALID_ARG, "(NULL handle)");
		return nullptr;
	}
	handle->lock->Enter();
	// The info record is made once, owned by the handle, and refreshed on each call. The pointer
	// stays valid until the handle is closed.
	if (handle->info == nullptr)
	{
		handle->info.reset(new (std::nothrow) _WM_Info{});
		if (handle->info == nullptr)
		{
			handle->lock->Leave();
			WM_ERROR(WM_ERR_MEM, "to set info");
			return nullptr;
		}
	}
	handle->info->copyright = nullptr;
	handle->info->current_sample = handle->samples_mixed;
	// Events arrive one by one from the device: the song's length is not
	// known here.
	handle->info->approx_total_samples = 0;
	handle->info->mixer_options = handle->options;
	handle->lock->Leave();
	return handle->info.get();
}

#ifdef THYRREL_TEST_HOOKS
_mdi *_WM_first_handle()
{
	return first_handle;
}
#endif

int WildMidi_Shutdown()
{
	if (!WM_Initialized)
		return 0;
	// Each close unlinks the head, so the loop ends once every song is gone.
	while (first_handle != nullptr)
		WildMidi_Close(first_handle);
	free_patches();
	_WM_free_gauss();
	RestoreDefaults();
	_WM_SampleRate = 0;
	WM_Initialized = 0;
	return 0;
}

//===========================================================================
// WildMidi_Renderer
//===========================================================================

WildMidi_Renderer::WildMidi_Renderer() : handle(WildMidi_NewMidi())
{
}

WildMidi_Renderer::~WildMidi_Renderer()
{
	// handle is null when WildMidi_NewMidi failed in the constructor.
	if (handle != nullptr)
		WildMidi_Close(handle);
}

void WildMidi_Renderer::ShortEvent(int status, int parm1, int parm2)
{
	if (handle == nullptr)
		return;
	// The song lock keeps events from running in the middle of a mix.
	handle->lock->Enter();
	_WM_ChannelMessage(handle, status, parm1, parm2);
	handle->lock->Leave();
}

namespace
{
// The channel a GS part number addresses: part 0 is the usual drum channel.
int GSPartChannel(int part)
{
	if (part == 0)
		return 9;
	// Parts 1 to 9 map to channels 0 to 8, and parts 10 to 15 keep their numbers. For example,
	// part 5 goes to channel 4.
	return part < 10 ? part - 1 : part;
}

void GSMessage(_mdi *mdi, const uint8_t *data, int len)
{
	// The checksum makes the sum of address, data and itself a multiple
	// of 128.
	unsigned sum = 0;
	for (int i = 5; i <= len - 3; i++)
		sum += data[i];
	// For example, address 40 00 7F with data 00 sums to 0xBF. 128 - 0x3F gives checksum 0x41.
	if (data[len - 2] != ((128 - (sum & 0x7F)) & 0x7F))
		return;
	// Address 40 1p 15: a nonzero value makes part p's channel drums, and zero makes it melodic
	// again with patch 0.
	if ((data[6] & 0xF0) == 0x10 && data[7] == 0x15)
	{
		_channel &c = mdi->channel[GSPartChannel(data[6] & 0x0F)];
		if (data[8] != 0)
			c.isdrum = 1;
		else
		{
			c.isdrum = 0;
			c.patch = get_patch(0);
		}
	}
	else if (data[6] == 0x00 && data[7] == 0x7F && data[8] == 0x00)
		_WM_reset_channels(mdi);
}
} // namespace

void WildMidi_Renderer::LongEvent(const uint8_t *data, int len)
{
	static const uint8_t GSHeader[6] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40};
	static const uint8_t GMOn[6] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
	static const uint8_t XGReset[9] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
	if (handle == nullptr || data == nullptr || len <= 0)
		return;
	handle->lock->Enter();
	// More than 10 bytes ensures that the address, data and checksum bytes indexed by GSMessage
	// exist past the header.
	if (len > 10 && memcmp(data, GSHeader, 6) == 0 && data[len - 1] == 0xF7)
		GSMessage(handle, data, len);
	else if ((len == 6 && memcmp(data, GMOn, 6) == 0) || (len == 9 && memcmp(data, XGReset, 9) == 0))
		_WM_reset_channels(handle);
	handle->lock->Leave();
}

void WildMidi_Renderer::ComputeOutput(float *buffer, int len)
{
	if (len <= 0)
		return;
	if (handle == nullptr)
	{
		// Without a song the output is silence, two floats per frame.
		memset(buffer, 0, sizeof(float) * 2 * size_t(len));
		return;
	}
	// The mix is 32-bit; it is made in chunks on the stack and each
	// chunk's values are turned into floats in the caller's buffer.
	constexpr int Chunk = 256;
	// Stereo interleaved: two values per frame.
	int32_t mix[Chunk * 2];
	handle->lock->Enter();
	for (int done = 0; done < len;)
	{
		const int frames = len - done < Chunk ? len - done : Chunk;
		WM_Mix(handle, mix, uint32_t(frames));
		if (handle->options & WM_MO_REVERB)
			_WM_do_reverb(handle->reverb, mix, frames * 2);
		float *out = buffer + 2 * size_t(done);
		for (int i = 0; i < frames * 2; i++)
			out[i] = float(mix[i]) * (1.0f / 32768.0f);
		done += frames;
	}
	handle->lock->Leave();
}

void WildMidi_Renderer::LoadInstrument(int bank, int percussion, int instr)
{
	if (handle == nullptr)
		return;
	// The bank goes in the high byte, the program in the low 7 bits and percussion in 0x80. For
	// example, bank 1, drum 35 gives 0x01A3.
	const uint16_t id = uint16_t((bank & 0xFF) << 8 | (instr & 0x7F) | (percussion ? 0x80 : 0));
	handle->lock->Enter();
	// Nothing is loaded when the song already holds a patch with this id.
	bool used = false;
	for (const _patch *p : handle->patches)
		used |= p->patchid == id;
	if (!used)
	{
		if (_patch *patch = get_patch(id))
		{
			_WM_patch_lock.Enter();
			LoadForHandle(handle, patch);
			_WM_patch_lock.Leave();
		}
	}
	handle->lock->Leave();
}

int WildMidi_Renderer::GetVoiceCount()
{
	if (handle == nullptr)
		return 0;
	handle->lock->Enter();
	int count = 0;
	// Counts every listed note, including inactive ones still in the list.
	for (const _note *nte = handle->note; nte != nullptr; nte = nte->next)
		count++;
	handle->lock->Leave();
	return count;
}

void WildMidi_Renderer::SetOption(int opt, int set)
{
	if (handle != nullptr)
		WildMidi_SetOption(handle, uint16_t(opt), uint16_t(set));
}
