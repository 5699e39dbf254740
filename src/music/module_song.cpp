// Module songs: the format is sniffed from the first 64 bytes, as a table
// of signatures, and the library is asked for that family only; anything
// it does not accept is tried as a ProTracker module.

#include "music/module_song.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "console/c_cvars.h"
#include "core/files.h"
#include "music/i_music.h"
#include "music/module_chipscan.h"
#include "music/module_itinfo.h"
#include "music/module_layer.h"
#include "platform/i_system.h"
#include "sound/i_sound.h"
#include "sound/i_soundrenderer.h"

CVAR(Bool, mod_dumb, true, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, mod_samplerate, 0, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, mod_volramp, 2, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, mod_interp, 2, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, mod_autochip, false, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, mod_autochip_size_force, 100, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, mod_autochip_size_scan, 500, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, mod_autochip_scan_threshold, 12, CVF_ARCHIVE | CVF_GLOBAL)
CUSTOM_CVAR(Float, mod_dumb_mastervolume, 1.f, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (self < 0.5f)
		self = 0.5f;
	else if (self > 16.f)
		self = 16.f;
}

namespace
{
constexpr int ModuleStreamBytes = 32768;
constexpr long ModuleHeaderBytes = 64;
// The output rates the library renders at.
constexpr int MinModuleRate = 8000;
constexpr int MaxModuleRate = 192000;

bool At(const uint8_t *head, long offset, const char *text)
{
	return memcmp(head + offset, text, strlen(text)) == 0;
}

// The sniffing table: n is the file's length, head its first min(n, 64)
// bytes.
EModuleFamily Sniff(const uint8_t *head, long n)
{
	if (n > 3 && At(head, 0, "IMPM"))
		return EModuleFamily::IT;
	if (n > 16 && At(head, 0, "Extended Module: "))
		return EModuleFamily::XM;
	if (n > 47 && At(head, 44, "SCRM"))
		return EModuleFamily::S3M;
	if (n > 1167 && head[29] == 2 && (At(head, 20, "!Scream!") || At(head, 20, "BMOD2STM") || At(head, 20, "WUZAMOD!")))
		return EModuleFamily::STM;
	if (n > 1 && (At(head, 0, "if") || At(head, 0, "JN")))
		return EModuleFamily::Composer669;
	if (n > 47 && At(head, 44, "PTMF"))
		return EModuleFamily::PTM;
	if (n > 3 && At(head, 0, "PSM "))
		return EModuleFamily::PSM;
	if (n > 3 && At(head, 0, "PSM") && head[3] == 0xFE)
		return EModuleFamily::OldPSM;
	if (n > 2 && At(head, 0, "MTM"))
		return EModuleFamily::MTM;
	if (n > 11 && At(head, 0, "RIFF") && (At(head, 8, "DSMF") || At(head, 8, "AM  ") || At(head, 8, "AMFF")))
		return EModuleFamily::RIFF;
	if (n > 31 && At(head, 0, "ASYLUM Music Format V1.0"))
		return EModuleFamily::Asylum;
	if (n > 7 && At(head, 0, "OKTA") && At(head, 4, "SONG"))
		return EModuleFamily::OKT;
	return EModuleFamily::MOD;
}

bool TermRegistered;
} // namespace

MusInfo *MOD_OpenSong(FileReader &reader)
{
	if (!mod_dumb)
		return nullptr;
	if (!TermRegistered)
	{
		addterm(MOD_LayerExit, "dumb_exit");
		TermRegistered = true;
	}

	const long fpos = reader.Tell();
	const long size = reader.GetWindowLength() - fpos;
	const long headsize = std::min(size, ModuleHeaderBytes);
	if (headsize <= 0)
		return nullptr;
	std::vector<uint8_t> data(static_cast<size_t>(headsize));
	if (reader.Read(data.data(), headsize) != headsize)
	{
		reader.Seek(fpos, SEEK_SET);
		return nullptr;
	}
	EModuleFamily family = Sniff(data.data(), size);
	if (size > headsize)
	{
		data.resize(static_cast<size_t>(size));
		if (reader.Read(data.data() + headsize, size - headsize) != size - headsize)
		{
			data.resize(static_cast<size_t>(headsize));
			family = EModuleFamily::MOD;
		}
	}

	FTrackerModule *duh = FTrackerModule::Open(data.data(), data.size(), family);
	if (duh == nullptr && family != EModuleFamily::MOD)
		duh = FTrackerModule::Open(data.data(), data.size(), EModuleFamily::MOD);
	if (duh == nullptr)
	{
		reader.Seek(fpos, SEEK_SET);
		return nullptr;
	}

	// With mod_autochip the chip scan would run here over every sample,
	// but the library gives no access to the samples' data or to their
	// interpolation: there is nothing it could turn off, and the module
	// renders as it would without it. MOD_IsChipSample stays for a layer
	// that does.

	auto song = std::make_unique<input_mod>(duh);
	if (!song->IsValid())
		return nullptr;

	FITInfo it;
	if (family == EModuleFamily::IT && MOD_ReadITInfo(data.data(), data.size(), it))
	{
		song->FormatName = it.FormatName;
		song->TrackerVersion = it.TrackerVersion;
		song->NumOrders = it.NumOrders;
		song->NumPatterns = it.NumPatterns;
		song->NumChannels = it.NumChannels;
	}
	else
	{
		song->NumChannels = duh->NumChannels();
		song->NumPatterns = duh->NumPatterns();
		song->NumOrders = duh->NumOrders();
		song->FormatName = duh->Tag("type_long");
		song->TrackerVersion = duh->Tag("tracker");
		song->FormatVersion = "";
	}
	return song.release();
}

input_mod::input_mod(FTrackerModule *duh) : Duh(duh)
{
	Interp = mod_interp;
	VolRamp = mod_volramp;
	SampleRate = mod_samplerate > 0 ? int(mod_samplerate) : MusicOutputRate();
	Delta = 65536.0 / SampleRate;
	if (GSnd != nullptr && SampleRate >= MinModuleRate && SampleRate <= MaxModuleRate)
		Stream = GSnd->CreateStream(read, ModuleStreamBytes, STREAMF_FLOAT, SampleRate, this);
}

input_mod::~input_mod()
{
	Stop();
	delete Stream;
	Stream = nullptr;
	Renderer = nullptr;
	delete Duh;
}

bool input_mod::StartRenderer(int order)
{
	Duh->SetLooping(Looping);
	Duh->SetInterpolation(Interp);
	Duh->SetVolumeRamp(VolRamp);
	if (!Duh->StartAtOrder(order))
		return false;
	Renderer = Duh;
	return true;
}

void input_mod::Play(bool looping, int order)
{
	Status = STATE_Stopped;
	Looping = looping;
	bool started;
	{
		FMusicLockGuard guard(Lock);
		StartOrder = order;
		Eof = false;
		started = StartRenderer(order);
	}
	if (started && Stream != nullptr && Stream->Play(looping, 1.f))
		Status = STATE_Playing;
}

// A refused order keeps the old one to restart at, so the song still loops.
bool input_mod::SetSubsong(int order)
{
	if (order == StartOrder)
		return false;
	FMusicLockGuard guard(Lock);
	if (!StartRenderer(order))
		return false;
	StartOrder = order;
	Eof = false;
	return true;
}

FString input_mod::GetStats()
{
	FString out;
	if (Renderer == nullptr || Duh == nullptr)
		return "Problem getting stats";
	FMusicLockGuard guard(Lock);
	const int pattern = Duh->CurrentPattern();
	out.Format("%s, Order:%3d/%d Patt:%2d/%d Row:%2d/%2d Chan:%2d/%2d Speed:%2d Tempo:%3d", FormatName.GetChars(),
		Duh->CurrentOrder(), NumOrders, pattern, NumPatterns, Duh->CurrentRow(), Duh->PatternRows(pattern),
		Duh->PlayingChannels(), NumChannels, Duh->Speed(), Duh->Tempo());
	return out;
}

// The frames the module gives before its end are kept; the end itself
// comes with the next call.
long input_mod::decode_run(float *buffer, long frames)
{
	if (Eof || Renderer == nullptr)
		return 0;
	// One restart at most: a module that gives nothing at its start order
	// ends rather than spinning here.
	for (int attempt = 0; attempt < 2; attempt++)
	{
		memset(buffer, 0, size_t(frames) * 2 * sizeof(float));
		const long got = Renderer->Render(SampleRate, frames, buffer);
		if (got >= frames && !Renderer->Halted())
			return got;
		if (!Looping || !StartRenderer(StartOrder))
		{
			Eof = true;
			return got;
		}
		if (got != 0)
			return got;
	}
	Eof = true;
	return 0;
}

bool input_mod::read(SoundStream *, void *buff, int len, void *userdata)
{
	auto *song = static_cast<input_mod *>(userdata);
	if (song->Eof)
	{
		memset(buff, 0, size_t(len));
		return false;
	}
	song->Lock.Enter();
	auto *out = static_cast<float *>(buff);
	const float gain = mod_dumb_mastervolume;
	while (len >= 8)
	{
		const long written = song->decode_run(out, len / 8);
		if (written < 0)
		{
			song->Lock.Leave();
			return false;
		}
		if (written == 0)
		{
			song->Lock.Leave();
			memset(out, 0, size_t(len));
			return true;
		}
		for (long i = 0; i < written * 2; i++)
			out[i] *= gain;
		out += written * 2;
		len -= int(written * 8);
	}
	song->Lock.Leave();
	return true;
}
