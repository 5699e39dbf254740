// Opening the mixer's device, loading samples, starting and controlling
// voices, the listener, and the console texts of the mixing back end.

#include "sound/mixer/mixer_renderer.h"

#include <SDL.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cmath>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/files.h"
#include "music/fluidsynth_device.h"
#include "sound/mixer/mixer_looptags.h"
#include "sound/mixer/mixer_sample.h"
#include "sound/mixer/mixer_stream.h"
#include "sound/s_channel.h"
#include "sound/s_environment.h"

// The output name, rate, buffer size and pitch switch below are read by ReadSettings, OpenDevice
// and Prepare.
EXTERN_CVAR(String, snd_output)
EXTERN_CVAR(Int, snd_samplerate)
EXTERN_CVAR(Int, snd_buffersize)
EXTERN_CVAR(Bool, snd_pitched)

CVAR(Int, snd_driver, 0, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(String, snd_speakermode, "Auto", CVF_ARCHIVE | CVF_GLOBAL)
CVAR(String, snd_output_format, "PCM-16", CVF_ARCHIVE | CVF_GLOBAL)
CVAR(String, snd_resampler, "Linear", CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, snd_buffercount, 0, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, snd_hrtf, false, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, snd_profile, false, 0)
CVAR(Bool, snd_waterreverb, true, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, snd_channels, 32, CVF_ARCHIVE | CVF_GLOBAL)

CUSTOM_CVAR(Int, snd_streambuffersize, 64, CVF_ARCHIVE | CVF_GLOBAL)
{
	// Keeps the size in 16 to 1024; 8 becomes 16 and 4096 becomes 1024.
	if (self < 16)
		self = 16;
	else if (self > 1024)
		self = 1024;
}

CUSTOM_CVAR(Float, snd_waterlp, 250.f, CVF_ARCHIVE | CVF_GLOBAL)
{
	// 0 is kept as the value that turns the listener's water filter off; any other value under 10,
	// negatives included, becomes 10, and anything above 22000 becomes 22000.
	if (self < 10.f && self != 0.f)
		self = 10.f;
	else if (self > 22000.f)
		self = 22000.f;
}

namespace
{

// What a name of snd_output selects here: SDL's own choice (null), one of
// its drivers, or nothing this system has (the set-up then reports -1).
struct FMixerOutputName
{
	// Matched against snd_output without regard to case; the first matching entry decides.
	const char *Name;
	// Passed to SDL_AudioInit; null with Exists set keeps the driver SDL chose when the subsystem
	// started.
	const char *Driver;
	// False for names known elsewhere that have no driver here: OpenDevice prints the failure and
	// falls back to SDL's default.
	bool Exists;
};
constexpr FMixerOutputName MixerOutputs[] = {
	{"Auto", nullptr, true},
	{"Default", nullptr, true},
	{"SDL", nullptr, true},
	{"No sound", "dummy", true},
	{"ALSA", "alsa", true},
	{"OSS", "dsp", true},
	{"DirectSound", nullptr, false},
	{"DSound", nullptr, false},
	{"Windows Multimedia", nullptr, false},
	{"WinMM", nullptr, false},
	{"WaveOut", nullptr, false},
	{"WASAPI", nullptr, false},
	{"ASIO", nullptr, false},
	{"ESD", nullptr, false},
	{"Core Audio", nullptr, false},
};

struct FMixerSpeakerName
{
	const char *Name;
	int Channels; // 0: not available here
};
// A match with 0 channels prints an error and leaves the stereo default in place.
constexpr FMixerSpeakerName MixerSpeakerModes[] = {
	{"Mono", 1}, {"1", 1}, {"Stereo", 2}, {"2", 2}, {"Quad", 0}, {"4", 0},
	{"Surround", 0}, {"5.1", 0}, {"7.1", 0}, {"Prologic", 0},
};

struct FMixerFormatName
{
	const char *Name;
	SDL_AudioFormat Format;
};
// "PCM-8" is kept only for an output this system lacks, so it mixes as
// "PCM-16"; an unknown name does too.
constexpr FMixerFormatName MixerFormats[] = {
	{"PCM-16", AUDIO_S16SYS},
	{"PCM-24", AUDIO_S32SYS},
	{"PCM-32", AUDIO_S32SYS},
	{"PCM-Float", AUDIO_F32SYS},
};

// Used when snd_samplerate is 0 or negative.
constexpr int MixerDefaultRate = 48000;
// Used when snd_buffersize is 0 or negative, before the clamp in ReadSettings.
constexpr int MixerDefaultBuffer = 1024;
// Multiplies the step of every pausable voice while underwater, so those voices play slower and
// lower; music and voices started with SSF_NOPAUSE keep their pitch.
constexpr float MixerUnderwaterPitch = 0.7937005f;
// Equals the pan law's gain at the centre, since cos(pi/4) and sin(pi/4) are both about 0.70711;
// an area sound near the listener takes this gain on both sides.
constexpr float MixerHalfPower = 0.70711f;

// The underwater reverb's own settings: a short, dark room around the
// low-passed sound.
REVERB_PROPERTIES MixerUnderwaterProperties()
{
	// Zero-initialised, so any reverb field not set below stays 0.
	REVERB_PROPERTIES p = {};
	p.Room = 0;
	p.RoomHF = -5000;
	p.DecayTime = 1.0f;
	p.Reflections = -10000;
	p.ReflectionsDelay = 0.f;
	p.Reverb = -1000;
	p.ReverbDelay = 0.025f;
	return p;
}

// Seconds on the steady clock; only differences of two readings are used, for the CPU statistics.
double MixerNow()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// The order matters: ReadSettings fixes rate, channels and buffer size, which OpenDevice and
// InitBuffers need, and the device is unpaused only after the buffers its callback writes exist.
MixerSoundRenderer::MixerSoundRenderer(bool openDevice)
{
	LastEnvironment = DefaultEnvironments[0];
	Offline = !openDevice;
	Printf("I_InitSound: Initializing SDL audio\n");
	ReadSettings();
	if (openDevice)
		Usable = OpenDevice();
	else
		Usable = true;
	InitBuffers();
	if (Device != 0)
		SDL_PauseAudioDevice(Device, 0);
}

// Closing the device first stops the callback before the streams, voices and samples it reads are
// torn down.
MixerSoundRenderer::~MixerSoundRenderer()
{
	if (Device != 0)
		SDL_CloseAudioDevice(Device);
	if (SubsystemStarted)
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
	// Streams are detached from the renderer here, not deleted.
	for (MixerStream *stream : AllStreams)
		stream->Detach();
	for (FVoice &voice : Voices)
	{
		// A record still pointing here would outlive its channel.
		if (voice.Record != nullptr && voice.Record->SysChannel == &voice)
			voice.Record->SysChannel = nullptr;
	}
	// Every sample in Samples belongs to the renderer; UnloadSound removes and deletes single ones
	// earlier.
	for (FMixerSample *sample : Samples)
		delete sample;
}

void MixerSoundRenderer::ReadSettings()
{
	// Speaker mode: the layouts beyond stereo have no output here.
	OutChannels = 2;
	SpeakerModeName = "Stereo";
	// The first name that matches decides; an unknown name leaves stereo.
	for (const FMixerSpeakerName &mode : MixerSpeakerModes)
	{
		if (strcasecmp(snd_speakermode, mode.Name) != 0)
			continue;
		if (mode.Channels == 0)
		{
			Printf("\034HCould not set speaker mode to '%s'. (Error %d)\n", static_cast<const char *>(snd_speakermode), -1);
		}
		else
		{
			OutChannels = mode.Channels;
			// Both spellings of a mode report the same name; "1" is shown as "Mono".
			SpeakerModeName = mode.Channels == 1 ? "Mono" : "Stereo";
		}
		break;
	}

	DeviceFormat = AUDIO_S16SYS;
	FormatName = "PCM-16";
	// An unknown name keeps PCM-16; "PCM-24" opens a 32-bit device, so it is converted like
	// "PCM-32".
	for (const FMixerFormatName &format : MixerFormats)
	{
		if (strcasecmp(snd_output_format, format.Name) == 0)
		{
			DeviceFormat = format.Format;
			FormatName = format.Name;
		}
	}

	Resampler = ResampleLinear;
	ResamplerName = "Linear";
	// Each resampler has two accepted spellings; anything else is linear.
	if (strcasecmp(snd_resampler, "No Interpolation") == 0 || strcasecmp(snd_resampler, "NoInterp") == 0)
	{
		Resampler = ResampleNearest;
		ResamplerName = "No Interpolation";
	}
	else if (strcasecmp(snd_resampler, "Cubic") == 0 || strcasecmp(snd_resampler, "Spline") == 0)
	{
		Resampler = ResampleCubic;
		// Reports the spelling that was given.
		ResamplerName = strcasecmp(snd_resampler, "Cubic") == 0 ? "Cubic" : "Spline";
	}

	MixRate = snd_samplerate > 0 ? int(snd_samplerate) : MixerDefaultRate;
	BufferFrames = snd_buffersize > 0 ? int(snd_buffersize) : MixerDefaultBuffer;
	// 100000 frames becomes 32768 and 10 becomes 64, so the Uint16 in OpenDevice always holds the
	// value.
	BufferFrames = std::clamp(BufferFrames, 64, 32768);
	// One more than snd_channels voices are mixed, with negatives counting as 0: snd_channels 32
	// lets 33 voices be heard.
	AudibleLimit = size_t(std::max(int(snd_channels), 0)) + 1;
}

bool MixerSoundRenderer::OpenDevice()
{
	if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
	{
		Printf("\034ICould not initialize SDL audio: %s\n", SDL_GetError());
		return false;
	}
	// Lets the destructor quit the subsystem only when it was started.
	SubsystemStarted = true;

	// A matching name with a driver tears down SDL's current driver and starts that one; a name
	// with no driver here, or a driver that fails to start, prints the failure and restarts SDL's
	// default. No match keeps the driver SDL already chose.
	for (const FMixerOutputName &output : MixerOutputs)
	{
		if (strcasecmp(snd_output, output.Name) != 0)
			continue;
		if (output.Driver == nullptr && output.Exists)
			break;
		bool set = false;
		if (output.Exists)
		{
			SDL_AudioQuit();
			set = SDL_AudioInit(output.Driver) == 0;
		}
		if (!set)
		{
			Printf("\034HSetting output type '%s' failed. Using default instead. (Error %d)\n",
				static_cast<const char *>(snd_output), -1);
			SDL_AudioQuit();
			if (SDL_AudioInit(nullptr) < 0)
			{
				Printf("\034ICould not initialize SDL audio: %s\n", SDL_GetError());
				return false;
			}
		}
		break;
	}

	// Driver 0 is SDL's default device, the others its named ones.
	const int devices = std::max(SDL_GetNumAudioDevices(0), 0);
	Driver = snd_driver;
	// Valid numbers run from 0 to the device count: with 2 devices, snd_driver 3 prints the
	// message and uses 0.
	if (Driver < 0 || Driver > devices)
	{
		Printf("\034HDriver %d does not exist. Using 0.\n", Driver);
		Driver = 0;
	}
	// Driver n opens SDL device n - 1; driver 0 passes null, so SDL opens its default device.
	const char *deviceName = Driver > 0 ? SDL_GetAudioDeviceName(Driver - 1, 0) : nullptr;

	SDL_AudioSpec want = {};
	want.freq = MixRate;
	want.format = DeviceFormat;
	want.channels = Uint8(OutChannels);
	want.samples = Uint16(std::min(BufferFrames, 32768));
	want.callback = AudioCallback;
	want.userdata = this;
	SDL_AudioSpec have = {};
	// No changes allowed: SDL converts to the device's own format, so the
	// mixer's rate is exactly what it asked for.
	Device = SDL_OpenAudioDevice(deviceName, 0, &want, &have, 0);
	if (Device == 0)
	{
		Printf("\034INo working sound devices found. Try a different snd_output?\n");
		return false;
	}
	return true;
}

void MixerSoundRenderer::InitBuffers()
{
	// At least 256 voices exist whatever snd_channels says: with 32 there are 256 voices, of which
	// 33 can be heard.
	Voices.assign(size_t(std::max(int(snd_channels), 256)), FVoice());
	// Reserved so that SelectAudible and UpdateSounds fill these lists without allocating,
	// whatever number of voices plays.
	Candidates.reserve(Voices.size());
	EndedScratch.reserve(Voices.size());
	// The buses hold one block; MixBlock never runs more than BlockFrames frames at a time.
	SfxBus.assign(BlockFrames * 2, 0.f);
	SendBus.assign(BlockFrames, 0.f);
	WaterBus.assign(BlockFrames * 2, 0.f);
	MusicBus.assign(BlockFrames * 2, 0.f);
	// Holds one chunk of the callback, which mixes at most BufferFrames frames per pass.
	DeviceScratch.assign(size_t(BufferFrames) * size_t(OutChannels), 0.f);
	for (auto &ring : WaveRings)
		ring.assign(WaveRingFrames * 2, 0.f);
	Reverb.Init(MixRate);
	Reverb.SetProperties(LastEnvironment != nullptr ? LastEnvironment->Properties : REVERB_PROPERTIES{});
	WaterReverbUnit.Init(MixRate);
	WaterReverbUnit.SetProperties(MixerUnderwaterProperties());
	// A cutoff of 0 is stored as is, while the filter itself falls back to 250 Hz so that a water
	// environment still has a cutoff to use.
	AppliedCutoff = snd_waterlp;
	WaterLowPass.SetCutoff(AppliedCutoff > 0 ? AppliedCutoff : 250.f, MixRate);
	// The start of the wall time against which GatherStats measures update time.
	StatsStart = MixerNow();
}

void MixerSoundRenderer::Lock()
{
	// Without a device, for example when constructed offline, locking does nothing and Mix runs
	// only when called.
	if (Device != 0)
		SDL_LockAudioDevice(Device);
}

void MixerSoundRenderer::Unlock()
{
	if (Device != 0)
		SDL_UnlockAudioDevice(Device);
}

// Converts the mixer's float frames into the device format one BufferFrames chunk at a time.
void SDLCALL MixerSoundRenderer::AudioCallback(void *userdata, Uint8 *stream, int len)
{
	auto *self = static_cast<MixerSoundRenderer *>(userdata);
	const int bytes = SDL_AUDIO_BITSIZE(self->DeviceFormat) / 8;
	const int frameBytes = bytes * self->OutChannels;
	// For PCM-16 stereo a frame is 4 bytes, so len 4096 asks for 1024 frames.
	int frames = len / frameBytes;
	while (frames > 0)
	{
		const int n = std::min(frames, self->BufferFrames);
		float *mixed = self->DeviceScratch.data();
		self->Mix(mixed, n);
		const int values = n * self->OutChannels;
		if (self->DeviceFormat == AUDIO_F32SYS)
		{
			// Floats are copied as mixed, without clamping.
			memcpy(stream, mixed, size_t(values) * 4);
		}
		else if (self->DeviceFormat == AUDIO_S32SYS)
		{
			auto *o = reinterpret_cast<int32_t *>(stream);
			for (int i = 0; i < values; i++)
				o[i] = int32_t(std::clamp(double(mixed[i]), -1.0, 1.0) * 2147483647.0);
		}
		else
		{
			auto *o = reinterpret_cast<int16_t *>(stream);
			for (int i = 0; i < values; i++)
				o[i] = int16_t(std::lrint(std::clamp(mixed[i], -1.f, 1.f) * 32767.f));
		}
		stream += size_t(values) * size_t(bytes);
		frames -= n;
	}
}

void MixerSoundRenderer::SetSfxVolume(float volume)
{
	// Volumes change under the device lock, like every field MixBlock reads.
	Lock();
	SfxVolume = volume;
	Unlock();
}

void MixerSoundRenderer::SetMusicVolume(float volume)
{
	Lock();
	MusicVolume = volume;
	Unlock();
}

SoundLoadResult MixerSoundRenderer::LoadSound(unsigned char *sfxdata, int length, bool)
{
	// An empty image gives a null handle rather than a decode attempt.
	if (length <= 0)
		return {{nullptr}, true};
	int error = 0;
	FMixerSample *sample = MixerDecodeImage(sfxdata, length, &error);
	if (sample == nullptr)
	{
		DPrintf(1, "Failed to allocate sample: Error %d\n", error);
		return {{nullptr}, true};
	}
	// Loop points are read from the comments of the same encoded bytes.
	ApplyLoopTags(sample, sfxdata, size_t(length));
	// Registration lets StartSound accept the handle and the destructor delete the sample.
	Samples.insert(sample);
	return {{sample}, true};
}

SoundLoadResult MixerSoundRenderer::LoadSoundRaw(unsigned char *sfxdata, int length, int frequency, int channels,
	int bits, int loopstart, int loopend, bool)
{
	// Raw data takes its loop from the arguments; no tags are read.
	FMixerSample *sample = MixerRawSample(sfxdata, length, frequency, channels, bits, loopstart, loopend);
	if (sample == nullptr)
		return {{nullptr}, true};
	Samples.insert(sample);
	return {{sample}, true};
}

void MixerSoundRenderer::UnloadSound(SoundHandle sfx)
{
	auto *sample = static_cast<FMixerSample *>(sfx.Payload);
	// A handle not in Samples, including one already unloaded, is ignored.
	if (sample == nullptr || Samples.erase(sample) == 0)
		return;
	// Every voice still using the sample is ended, and reported to the core, before the sample is
	// freed, so the mixer never reads freed data.
	for (FVoice &voice : Voices)
	{
		if (voice.State != VoiceFree && voice.Sample == sample)
			EndVoice(&voice);
	}
	delete sample;
}

unsigned int MixerSoundRenderer::GetMSLength(SoundHandle sfx)
{
	auto *sample = static_cast<const FMixerSample *>(sfx.Payload);
	if (sample == nullptr)
		return 0;
	// Truncated: 22050 frames at 11025 Hz gives 2000 ms, 22049 frames gives 1999.
	return unsigned(sample->Frames * 1000 / sample->Rate);
}

unsigned int MixerSoundRenderer::GetSampleLength(SoundHandle sfx)
{
	auto *sample = static_cast<const FMixerSample *>(sfx.Payload);
	return sample != nullptr ? unsigned(sample->Frames) : 0;
}

SoundStream *MixerSoundRenderer::CreateStream(StreamFillFunc fill, int buffbytes, int flags, int samplerate, void *userdata)
{
	auto *stream = new MixerStream(this, fill, buffbytes, flags, samplerate, userdata);
	if (!stream->IsOpen())
	{
		delete stream;
		return nullptr;
	}
	// Reserving for every stream, under the lock, means the push_back in PlayStream never
	// reallocates the list MixBlock iterates.
	Lock();
	AllStreams.insert(stream);
	PlayingStreams.reserve(AllStreams.size());
	Unlock();
	return stream;
}

SoundStream *MixerSoundRenderer::OpenStream(FileReader *reader, int flags)
{
	// The stream owns the reader in every case, and deletes it with itself.
	auto *stream = new MixerStream(this, reader, flags);
	if (!stream->IsOpen())
	{
		delete stream;
		return nullptr;
	}
	Lock();
	AllStreams.insert(stream);
	PlayingStreams.reserve(AllStreams.size());
	Unlock();
	return stream;
}

SoundStream *MixerSoundRenderer::OpenStream(const char *url, int flags)
{
	// Only local files: a network location is never opened.
	if (url == nullptr || strstr(url, "://") != nullptr)
		return nullptr;
	auto *reader = new FileReader;
	// On failure the reader is deleted here; on success it passes to the stream, which owns it.
	if (!reader->Open(url))
	{
		delete reader;
		return nullptr;
	}
	auto *stream = static_cast<MixerStream *>(OpenStream(reader, flags));
	if (stream != nullptr)
	{
		// Only streams opened by name get the name and the flag.
		stream->Url = url;
		stream->OpenedByName = true;
	}
	return stream;
}

void MixerSoundRenderer::PlayStream(MixerStream *stream)
{
	// A stream already in the list is not added twice.
	if (!IsStreamPlaying(stream))
		PlayingStreams.push_back(stream);
}

void MixerSoundRenderer::ForgetStream(MixerStream *stream)
{
	// Removes every occurrence of the stream from the playing list; AllStreams keeps it.
	PlayingStreams.erase(std::remove(PlayingStreams.begin(), PlayingStreams.end(), stream), PlayingStreams.end());
}

void MixerSoundRenderer::DropStream(MixerStream *stream)
{
	ForgetStream(stream);
	AllStreams.erase(stream);
}

bool MixerSoundRenderer::IsStreamPlaying(const MixerStream *stream) const
{
	return std::find(PlayingStreams.begin(), PlayingStreams.end(), stream) != PlayingStreams.end();
}

short *MixerSoundRenderer::DecodeSample(int outlen, const void *coded, int sizebytes, ECodecType type)
{
	// Any codec other than Vorbis takes the non-Vorbis path.
	return MixerDecodeShorts(outlen, coded, sizebytes, type == DecodeVorbis);
}

MixerSoundRenderer::FVoice *MixerSoundRenderer::VoiceOf(FISoundChannel *chan) const
{
	if (chan == nullptr || chan->SysChannel == nullptr || Voices.empty())
		return nullptr;
	auto *voice = static_cast<FVoice *>(chan->SysChannel);
	// A SysChannel pointing outside the voice array is not treated as a voice.
	if (voice < Voices.data() || voice >= Voices.data() + Voices.size())
		return nullptr;
	return voice;
}

// The first free voice wins; otherwise the lowest priority, then the quietest louder side, is
// ended and reused, but only if its priority is at most the one asked for. With every voice at
// priority 5, a request at 0 gets null.
MixerSoundRenderer::FVoice *MixerSoundRenderer::TakeVoice(int priority)
{
	FVoice *weakest = nullptr;
	for (FVoice &voice : Voices)
	{
		if (voice.State == VoiceFree)
			return &voice;
		const float gain = std::max(voice.GainL, voice.GainR);
		if (weakest == nullptr || voice.Priority < weakest->Priority ||
		    (voice.Priority == weakest->Priority && gain < std::max(weakest->GainL, weakest->GainR)))
			weakest = &voice;
	}
	if (weakest == nullptr || weakest->Priority > priority)
		return nullptr;
	EndVoice(weakest);
	return weakest;
}

void MixerSoundRenderer::EndVoice(FVoice *voice)
{
	Lock();
	// The voice stops being mixed before its sample and record are cleared.
	voice->State = VoiceFree;
	Unlock();
	FISoundChannel *record = voice->Record;
	// Cleared before the core is told, so a second EndVoice reached from that report finds no
	// record and reports nothing more.
	voice->Record = nullptr;
	if (record != nullptr)
	{
		// The core asks for the position while it decides whether the
		// record waits to restart, so the voice is still reachable.
		record->SysChannel = voice;
		S_ChannelEnded(record);
		// If the core moved the record to another voice during the report, that link is left
		// alone.
		if (record->SysChannel == voice)
			record->SysChannel = nullptr;
	}
	voice->Sample = nullptr;
	voice->Virtual = voice->ReportedVirtual = false;
}

// False only when a delayed, non-looping sound would already have finished; the caller then starts
// nothing.
bool MixerSoundRenderer::HandleChannelDelay(FVoice *voice, FISoundChannel *record, int flags, uint64_t now)
{
	if (record == nullptr)
		return true;
	const FMixerSample &sample = *voice->Sample;
	const uint64_t rate = uint64_t(voice->Frequency);
	if (flags & SSF_ATPOSITION)
	{
		// With SSF_ATPOSITION, StartTime holds a frame position, not a clock value.
		const uint32_t n = uint32_t(record->StartTime);
		voice->Pos = double(n);
		if (voice->Loop && int64_t(n) >= sample.Frames)
			voice->Pos = double(sample.LoopedPosition(int64_t(n)));
		// Integer and modulo 2^64: a position further back than the clock
		// has run must still read back exactly as now - StartTime. Rounded
		// up, so the reading back (rounded down) gives n again.
		const uint64_t back = (uint64_t(n) * uint64_t(MixRate) + rate - 1) / rate;
		record->StartTime = now - back;
		return true;
	}
	// A record never started, or started this very frame, plays from the beginning.
	if (record->StartTime == 0 || record->StartTime == now)
		return true;
	const uint64_t elapsed = now - record->StartTime;
	// Mixed frames since the start, turned into frames of this voice: 48000 elapsed at 11025 Hz
	// with MixRate 48000 puts the voice at frame 11025. The 128-bit product cannot overflow.
	const unsigned __int128 scaled = (unsigned __int128)elapsed * rate / unsigned(MixRate);
	if (scaled >= (unsigned __int128)sample.Frames)
	{
		if (!voice->Loop)
			return false;
		// Round whole turns of the loop, as LoopedPosition, in the width
		// the scaled count needs.
		const int64_t from = sample.LoopFrom();
		voice->Pos = double(from + int64_t((scaled - from) % (unsigned __int128)sample.LoopPeriod()));
	}
	else
	{
		voice->Pos = double(int64_t(scaled));
	}
	return true;
}

FISoundChannel *MixerSoundRenderer::Begin(FVoice *voice, FISoundChannel *existing, int flags)
{
	Lock();
	// Clock is read under the lock, so the delay, the start time and the first mixed frame agree.
	const uint64_t now = Clock;
	if (!HandleChannelDelay(voice, existing, flags, now))
	{
		Unlock();
		// The voice was free and stays free; only the sample link is dropped.
		voice->Sample = nullptr;
		return nullptr;
	}
	// Frames of sample per output frame: 11025 Hz mixed at 48000 steps about 0.2297.
	voice->Step = double(voice->Frequency) / MixRate;
	voice->State = VoicePlaying;
	Unlock();

	FISoundChannel *record = existing;
	if (record == nullptr)
	{
		record = S_GetChannel(voice);
		// A new record starts at the current clock, which later delayed restarts measure from.
		record->StartTime = now;
	}
	record->SysChannel = voice;
	voice->Record = record;
	return record;
}

// The fields every start shares; the voice is free, so the mixer does not
// read it yet.
void MixerSoundRenderer::Prepare(FVoice *voice, FMixerSample *sample, float vol, int pitch, int priority, int flags)
{
	voice->Sample = sample;
	voice->Record = nullptr;
	voice->Pos = 0;
	voice->Frequency = sample->Rate;
	if (snd_pitched && pitch > 0)
		voice->Frequency = std::max(int(int64_t(sample->Rate) * pitch / 128), 1);
	voice->Volume = vol;
	voice->Priority = priority;
	voice->Loop = (flags & SSF_LOOP) != 0;
	voice->NoPause = (flags & SSF_NOPAUSE) != 0;
	voice->NoReverb = (flags & SSF_NOREVERB) != 0;
	voice->Area = (flags & SSF_AREA) != 0;
	voice->Virtual = voice->ReportedVirtual = false;
	voice->Audibility = 0;
}

FISoundChannel *MixerSoundRenderer::StartSound(SoundHandle sfx, float vol, int pitch, int chanflags,
	FISoundChannel *reuse_chan)
{
	auto *sample = static_cast<FMixerSample *>(sfx.Payload);
	// Handles not currently loaded are refused, so an unloaded sample is never played.
	if (sample == nullptr || Samples.count(sample) == 0)
		return nullptr;
	// Unpositioned sounds weigh as the lowest core priority.
	FVoice *voice = TakeVoice(0);
	if (voice == nullptr)
		return nullptr;
	Prepare(voice, sample, vol, pitch, 0, chanflags);
	voice->Is3D = false;
	voice->Area = false;
	// Unpositioned sounds play centred at the given volume on both sides.
	voice->GainL = voice->GainR = vol;
	return Begin(voice, reuse_chan, chanflags);
}

FISoundChannel *MixerSoundRenderer::StartSound3D(SoundHandle sfx, SoundListener *listener, float vol,
	FRolloffInfo *rolloff, float distscale, int pitch, int priority, const TVector3<float> &pos,
	const TVector3<float> &vel, int, int chanflags, FISoundChannel *reuse_chan)
{
	auto *sample = static_cast<FMixerSample *>(sfx.Payload);
	if (sample == nullptr || Samples.count(sample) == 0)
		return nullptr;
	FVoice *voice = TakeVoice(priority);
	if (voice == nullptr)
		return nullptr;
	Prepare(voice, sample, vol, pitch, priority, chanflags);
	voice->Is3D = true;
	voice->Rolloff = rolloff != nullptr ? *rolloff : FRolloffInfo{};
	voice->DistScale = distscale;
	voice->Position = pos;
	voice->Velocity = vel;
	// Without a listener argument, the last listener given to UpdateListener is used.
	ComputeGains(voice, listener != nullptr ? *listener : Listener);
	FISoundChannel *record = Begin(voice, reuse_chan, chanflags);
	if (record != nullptr)
	{
		// The record keeps the same rolloff and scale the voice uses.
		record->Rolloff = voice->Rolloff;
		record->DistanceScale = distscale;
	}
	return record;
}

void MixerSoundRenderer::ComputeGains(FVoice *voice, const SoundListener &listener)
{
	float left = voice->Volume, right = voice->Volume;
	if (voice->Is3D)
	{
		const TVector3<float> d = voice->Position - listener.position;
		const double d2 = double(d.X) * d.X + double(d.Y) * d.Y + double(d.Z) * d.Z;
		// A sound on the listener plays as if unpositioned.
		if (voice->Area || d2 >= 1.6e-7)
		{
			const double dist = std::sqrt(d2);
			const float att = S_GetRolloff(&voice->Rolloff, float(dist) * voice->DistScale, true);
			double p = 0;
			if (dist > 0)
			{
				// Right of a listener facing (cos a, 0, sin a).
				const double rx = std::sin(listener.angle), rz = -std::cos(listener.angle);
				p = std::clamp((d.X * rx + d.Z * rz) / dist, -1.0, 1.0);
			}
			// A constant-power pan: p = -1 gives left 1 and right 0, p = 0 gives 0.70711 on both
			// sides, and p = 1 gives right 1.
			double pl = std::cos((p + 1) * M_PI / 4), pr = std::sin((p + 1) * M_PI / 4);
			if (voice->Area)
			{
				// Area sounds blend from centred to fully panned over 32 units: at distance 16
				// with p = 1, left is 0.354 and right 0.854.
				const double level = d2 == 0 ? 0.0 : dist > 32 ? 1.0 : dist / 32;
				pl = (1 - level) * MixerHalfPower + level * pl;
				pr = (1 - level) * MixerHalfPower + level * pr;
			}
			left = float(voice->Volume * att * pl);
			right = float(voice->Volume * att * pr);
		}
	}
	// Only the gains are read by the mixer, so only their write is locked.
	Lock();
	voice->GainL = left;
	voice->GainR = right;
	Unlock();
}

void MixerSoundRenderer::StopChannel(FISoundChannel *chan)
{
	FVoice *voice = VoiceOf(chan);
	if (voice == nullptr)
		return;
	// An end the mixer already queued is reported here, once.
	EndVoice(voice);
}

void MixerSoundRenderer::ChannelVolume(FISoundChannel *chan, float volume)
{
	FVoice *voice = VoiceOf(chan);
	if (voice == nullptr)
		return;
	voice->Volume = volume;
	if (voice->Is3D)
	{
		// A positioned voice is panned again against the stored listener with its new volume.
		ComputeGains(voice, Listener);
	}
	else
	{
		Lock();
		voice->GainL = voice->GainR = volume;
		Unlock();
	}
}

void MixerSoundRenderer::MarkStartTime(FISoundChannel *chan)
{
	if (chan == nullptr)
		return;
	Lock();
	// Clock counts mixed frames, the unit HandleChannelDelay expects.
	chan->StartTime = Clock;
	Unlock();
}

unsigned int MixerSoundRenderer::GetPosition(FISoundChannel *chan)
{
	FVoice *voice = VoiceOf(chan);
	if (voice == nullptr)
		return 0;
	Lock();
	const double pos = voice->Pos;
	Unlock();
	// The current frame in the sample, truncated.
	return unsigned(int64_t(pos));
}

float MixerSoundRenderer::GetAudibility(FISoundChannel *chan)
{
	FVoice *voice = VoiceOf(chan);
	if (voice == nullptr)
		return 0;
	Lock();
	// MixBlock sets this; it is 0 for a virtual voice or one held by a pause.
	const float a = voice->Audibility;
	Unlock();
	return a;
}

void MixerSoundRenderer::Sync(bool sync)
{
	// Repeating the current state is ignored, so every lock is matched by exactly one unlock.
	if (sync == MixerLocked)
		return;
	MixerLocked = sync;
	if (sync)
		Lock();
	else
		Unlock();
}

void MixerSoundRenderer::SetSfxPaused(bool paused, int slot)
{
	// Up to 32 pause slots; slot 3 sets bit 8, and any set bit holds every voice without
	// SSF_NOPAUSE.
	if (slot < 0 || slot > 31)
		return;
	Lock();
	if (paused)
		PausedSlots |= 1u << slot;
	else
		PausedSlots &= ~(1u << slot);
	Unlock();
}

void MixerSoundRenderer::SetInactive(EInactiveState inactive)
{
	Lock();
	Inactive = inactive;
	Unlock();
	if (Device != 0)
		SDL_PauseAudioDevice(Device, inactive == Halted ? 1 : 0);
}

void MixerSoundRenderer::UpdateSoundParams3D(SoundListener *listener, FISoundChannel *chan, bool areasound,
	const TVector3<float> &pos, const TVector3<float> &vel)
{
	FVoice *voice = VoiceOf(chan);
	if (voice == nullptr)
		return;
	voice->Area = areasound;
	voice->Position = pos;
	voice->Velocity = vel;
	// The position is stored even for an invalid listener; the gains then wait for the next valid
	// update.
	if (listener != nullptr && !listener->valid)
		return;
	ComputeGains(voice, listener != nullptr ? *listener : Listener);
}

void MixerSoundRenderer::ApplyEnvironment(ReverbContainer *env)
{
	// The same environment is applied again only after it was modified.
	if (env == LastEnvironment && !env->Modified)
		return;
	DPrintf(3, "Reverb Environment %s\n", env->Name);
	env->Modified = false;
	Lock();
	Reverb.SetProperties(env->Properties);
	Unlock();
	LastEnvironment = env;
}

void MixerSoundRenderer::UpdateListener(SoundListener *listener)
{
	if (listener == nullptr || !listener->valid)
		return;
	Listener = *listener;
	for (FVoice &voice : Voices)
	{
		if (voice.State == VoicePlaying && voice.Is3D)
			ComputeGains(&voice, Listener);
	}

	// A forced environment wins over the listener's, which wins over the first default.
	ReverbContainer *env = ForcedEnvironment;
	if (env == nullptr)
		env = listener->environment;
	if (env == nullptr)
		env = DefaultEnvironments[0];
	if (env != nullptr)
		ApplyEnvironment(env);

	const float cutoff = snd_waterlp;
	const bool wanted = (listener->underwater && cutoff != 0) || (env != nullptr && env->SoftwareUnderwater);
	Lock();
	// Filter and water reverb restart on entering water, so no state left from an earlier dive is
	// heard.
	if (wanted && !Underwater)
	{
		WaterLowPass.Reset();
		WaterReverbUnit.Reset();
	}
	Underwater = wanted;
	PausablePitch = wanted ? MixerUnderwaterPitch : 1.f;
	WaterReverb = snd_waterreverb;
	// A cutoff of 0 only turns the listener's filter off; a water
	// environment still filters at the last cutoff set.
	if (wanted && cutoff != 0 && cutoff != AppliedCutoff)
	{
		AppliedCutoff = cutoff;
		WaterLowPass.SetCutoff(cutoff, MixRate);
	}
	Unlock();
}

void MixerSoundRenderer::UpdateSounds()
{
	const double start = MixerNow();
	EndedScratch.clear();
	VirtualScratch.clear();
	Lock();
	// Changes are only collected under the lock; reports to the core and EndVoice run after it is
	// released.
	for (FVoice &voice : Voices)
	{
		if (voice.State == VoiceEnded)
			EndedScratch.push_back(&voice);
		else if (voice.State == VoicePlaying && voice.Virtual != voice.ReportedVirtual)
			VirtualScratch.push_back(&voice);
	}
	Unlock();
	for (FVoice *voice : VirtualScratch)
	{
		// A change of virtual state is reported once, when it differs from the last one reported.
		voice->ReportedVirtual = voice->Virtual;
		if (voice->Record != nullptr)
			S_ChannelVirtualChanged(voice->Record, voice->ReportedVirtual);
	}
	for (FVoice *voice : EndedScratch)
		EndVoice(voice);
	UpdateSeconds += MixerNow() - start;
}

void MixerSoundRenderer::PrintStatus()
{
	SDL_version version;
	SDL_GetVersion(&version);
	Printf("Loaded SDL version: \034D%d.%d.%d\n", version.major, version.minor, version.patch);
	if (const char *driver = SDL_GetCurrentAudioDriver(); driver != nullptr && !Offline)
		Printf("Output type: \034D%s\n", driver);
	Printf("Speaker mode: \034D%s\n", SpeakerModeName);
	if (!Offline)
	{
		const char *name = Driver > 0 ? SDL_GetAudioDeviceName(Driver - 1, 0) : "Default";
		Printf("Driver: \034D%d\034- (\034I%s\034-)\n", Driver, name != nullptr ? name : "Unknown");
	}
	Printf("\034NSoftware mixer sample rate: \034D%d\n", MixRate);
	Printf("\034NSoftware mixer format: \034D%s\n", FormatName);
	Printf("\034NSoftware mixer channels: \034D%d\n", OutChannels);
	Printf("\034NSoftware mixer resampler: \034D%s\n", ResamplerName);
	// One buffer of BufferFrames frames is reported.
	Printf("\034NDSP buffers: \034D%u samples x %d\n", unsigned(BufferFrames), 1);
}

void MixerSoundRenderer::PrintDriversList()
{
	Printf("%d. %s\n", 0, "Default");
	if (Offline)
		return;
	const int devices = SDL_GetNumAudioDevices(0);
	// Numbered as snd_driver counts: SDL device i is listed as i + 1, after 0 for the default.
	for (int i = 0; i < devices; i++)
	{
		if (const char *name = SDL_GetAudioDeviceName(i, 0); name != nullptr)
			Printf("%d. %s\n", i + 1, name);
	}
}

FString MixerSoundRenderer::GatherStats()
{
	Lock();
	int playing = 0;
	for (const FVoice &voice : Voices)
		playing += voice.State == VoicePlaying;
	const double mix = MixSeconds, mixed = MixedSeconds, streamed = StreamSeconds;
	Unlock();
	const double wall = std::max(MixerNow() - StatsStart, 1e-9);
	// DSP time excludes streaming and is a share of the audio time mixed: 0.05 s spent on 1 s of
	// audio is 5%.
	const double dsp = mixed > 0 ? (mix - streamed) / mixed * 100 : 0;
	const double stream = mixed > 0 ? streamed / mixed * 100 : 0, geometry = 0;
	// Update time is a share of wall time since InitBuffers, not of audio time; geometry is always
	// 0.
	const double update = UpdateSeconds / wall * 100;
	FString out;
	out.Format("%d channels,\034K%5.2f\034-%% CPU (DSP:\034K%5.2f\034-%% Stream:\034K%5.2f\034-%% Geometry:\034K%5.2f\034-%% "
	           "Update:\034K%5.2f\034-%%)",
		playing, dsp + stream + geometry + update, dsp, stream, geometry, update);
	return out;
}

MIDIDevice *MixerSoundRenderer::CreateMIDIDevice() const
{
	// This back end has no MIDI playback of its own: the SoundFont
	// synthesizer plays through the music streams.
	return new FluidSynthMIDIDevice("");
}
