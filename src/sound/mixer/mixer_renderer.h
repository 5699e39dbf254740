#pragma once
// The project's own mixing sound back end: effects mixed in software, in
// float stereo, into an SDL audio device. The mixer runs on SDL's audio
// thread; every field it reads is changed under the device lock, and what it
// finds out (ends, voices going silent) reaches the core from UpdateSounds on
// the main thread.

#include <SDL_audio.h>

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "sound/i_soundrenderer.h"
#include "sound/mixer/mixer_effects.h"

struct FMixerSample;
struct ReverbContainer;
class MixerStream;

class MixerSoundRenderer : public SoundRenderer
{
public:
	// With openDevice false nothing is opened: Mix renders on demand, so
	// every mix can be checked without a sound card or time.
	explicit MixerSoundRenderer(bool openDevice = true);
	~MixerSoundRenderer() override;

	bool IsNull() override { return false; }
	void SetSfxVolume(float volume) override;
	void SetMusicVolume(float volume) override;
	SoundLoadResult LoadSound(unsigned char *sfxdata, int length, bool monoize) override;
	SoundLoadResult LoadSoundRaw(unsigned char *sfxdata, int length, int frequency, int channels, int bits,
		int loopstart, int loopend, bool monoize) override;
	void UnloadSound(SoundHandle sfx) override;
	unsigned int GetMSLength(SoundHandle sfx) override;
	unsigned int GetSampleLength(SoundHandle sfx) override;
	float GetOutputRate() override { return float(MixRate); }

	SoundStream *CreateStream(StreamFillFunc fill, int buffbytes, int flags, int samplerate, void *userdata) override;
	SoundStream *OpenStream(FileReader *reader, int flags) override;
	SoundStream *OpenStream(const char *url, int flags) override;

	FISoundChannel *StartSound(SoundHandle sfx, float vol, int pitch, int chanflags, FISoundChannel *reuse_chan) override;
	FISoundChannel *StartSound3D(SoundHandle sfx, SoundListener *listener, float vol, FRolloffInfo *rolloff,
		float distscale, int pitch, int priority, const TVector3<float> &pos, const TVector3<float> &vel, int channum,
		int chanflags, FISoundChannel *reuse_chan) override;

	void StopChannel(FISoundChannel *chan) override;
	void ChannelVolume(FISoundChannel *chan, float volume) override;
	void MarkStartTime(FISoundChannel *chan) override;
	unsigned int GetPosition(FISoundChannel *chan) override;
	float GetAudibility(FISoundChannel *chan) override;
	void Sync(bool sync) override;
	void SetSfxPaused(bool paused, int slot) override;
	void SetInactive(EInactiveState inactive) override;
	void UpdateSoundParams3D(SoundListener *listener, FISoundChannel *chan, bool areasound, const TVector3<float> &pos,
		const TVector3<float> &vel) override;
	void UpdateListener(SoundListener *listener) override;
	void UpdateSounds() override;

	bool IsValid() override { return Usable; }
	void PrintStatus() override;
	void PrintDriversList() override;
	FString GatherStats() override;
	void DrawWaveDebug(int mode) override;
	MIDIDevice *CreateMIDIDevice() const override;
	short *DecodeSample(int outlen, const void *coded, int sizebytes, ECodecType type) override;

	// Renders frames of output (interleaved, OutChannels per frame) exactly
	// as the device's callback does, and advances the clock.
	void Mix(float *out, int frames);
	// Output frames mixed so far.
	uint64_t GetClock() const { return Clock; }
	int GetOutputChannels() const { return OutChannels; }
	uint32_t GetPausedSlots() const { return PausedSlots; }

	// Frames of the wave view's ring buffers.
	static constexpr int WaveRingFrames = 2048;

private:
	friend class MixerStream;
	// A stream's channel: whether it is in the playing list. Under the lock.
	void PlayStream(MixerStream *stream);
	void ForgetStream(MixerStream *stream);
	void DropStream(MixerStream *stream);
	bool IsStreamPlaying(const MixerStream *stream) const;

	enum EVoiceState
	{
		VoiceFree,
		VoicePlaying,
		VoiceEnded, // played to its end; reported at the next UpdateSounds
	};
	enum EResampler
	{
		ResampleNearest,
		ResampleLinear,
		ResampleCubic,
	};
	struct FVoice
	{
		EVoiceState State = VoiceFree;
		FMixerSample *Sample = nullptr;
		FISoundChannel *Record = nullptr;
		double Pos = 0;     // in sample frames
		double Step = 1;    // sample frames per output frame, unpitched by the group
		int Frequency = 0;  // playing rate
		float Volume = 1;
		float GainL = 0, GainR = 0; // what the mix applies, volume included
		float Audibility = 0;
		int Priority = 0;
		bool Loop = false;
		bool NoPause = false;
		bool NoReverb = false;
		bool Is3D = false;
		bool Area = false;
		bool Virtual = false;      // not mixed for want of channels
		bool ReportedVirtual = false;
		TVector3<float> Position, Velocity;
		FRolloffInfo Rolloff = {};
		float DistScale = 1;
	};

	bool OpenDevice();
	void ReadSettings();
	void InitBuffers();
	void Lock();
	void Unlock();
	static void SDLCALL AudioCallback(void *userdata, Uint8 *stream, int len);

	FVoice *VoiceOf(FISoundChannel *chan) const;
	FVoice *TakeVoice(int priority);
	void Prepare(FVoice *voice, FMixerSample *sample, float vol, int pitch, int priority, int flags);
	FISoundChannel *Begin(FVoice *voice, FISoundChannel *existing, int flags);
	bool HandleChannelDelay(FVoice *voice, FISoundChannel *record, int flags, uint64_t now);
	void ComputeGains(FVoice *voice, const SoundListener &listener);
	void EndVoice(FVoice *voice);
	void ApplyEnvironment(ReverbContainer *env);
	void MixBlock(float *out, int frames);
	void SelectAudible();
	void RenderVoice(FVoice &voice, float *bus, float *send, int frames, double step);

	bool Usable = false;
	bool Offline = true;
	bool MixerLocked = false;
	uint32_t PausedSlots = 0;
	int MixRate = 48000;
	int OutChannels = 2;
	int BufferFrames = 1024;
	int Driver = 0;
	SDL_AudioFormat DeviceFormat = AUDIO_S16SYS;
	const char *FormatName = "PCM-16";
	const char *ResamplerName = "Linear";
	const char *SpeakerModeName = "Stereo";
	EResampler Resampler = ResampleLinear;
	SDL_AudioDeviceID Device = 0;
	bool SubsystemStarted = false;
	EInactiveState Inactive = Audible;

	uint64_t Clock = 0;
	float SfxVolume = 1.f;
	float MusicVolume = 1.f;
	float PausablePitch = 1.f;
	size_t AudibleLimit = 33;

	std::vector<FVoice> Voices;
	std::vector<FVoice *> Candidates;
	std::vector<FVoice *> EndedScratch, VirtualScratch;
	// Every sample this back end gave out and has not freed.
	std::unordered_set<FMixerSample *> Samples;
	// Every stream made here, and the ones playing (reserved, so the mixer
	// thread never allocates).
	std::unordered_set<MixerStream *> AllStreams;
	std::vector<MixerStream *> PlayingStreams;

	SoundListener Listener = {};
	ReverbContainer *LastEnvironment = nullptr;
	bool Underwater = false;
	bool WaterReverb = true;
	float AppliedCutoff = 0;
	FMixerLowPass WaterLowPass;
	FMixerReverb Reverb;
	FMixerReverb WaterReverbUnit;

	// Scratch for one block: effects, reverb send, music, float output.
	static constexpr int BlockFrames = 256;
	std::vector<float> SfxBus, SendBus, WaterBus, MusicBus, DeviceScratch;
	// The last mixed frames of the effects, music and whole mix (stereo).
	std::vector<float> WaveRings[3];
	size_t WaveAt = 0;

	// Load figures for the statistics, in seconds.
	double MixSeconds = 0, MixedSeconds = 0, UpdateSeconds = 0, StatsStart = 0, StreamSeconds = 0;
};
