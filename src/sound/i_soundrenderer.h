#pragma once
// The rest of the contract between the sound core, the songs and the sound back end:
// the records passed between them, the start and stream flags, and the
// abstract back end, stream and decoder.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fstring.h"
#include "core/vectors.h"
#include "sound/i_soundinterface.h"

class FileReader;
class MIDIDevice;
struct ReverbContainer;

// What a load gives: the handle, and whether the same handle also serves
// positioned starts.
struct SoundLoadResult
{
	SoundHandle Handle;
	bool Usable3D;
};

// The head of the core's channel record that the back end sees.
struct FISoundChannel
{
	void *SysChannel;   // the back end's channel; null when not playing
	uint64_t StartTime; // mixer clock of the start (or a start position)
	FRolloffInfo Rolloff;
	float DistanceScale;
};

struct SoundListener
{
	TVector3<float> position;
	TVector3<float> velocity;
	float angle;
	bool underwater;
	bool valid;
	ReverbContainer *environment;
};

// Start flags.
enum
{
	SSF_LOOP = 1,
	SSF_NOPAUSE = 2,
	SSF_AREA = 4,
	SSF_ATPOSITION = 8,
	SSF_NOREVERB = 16,
};

// Stream flags; with none of 8BIT, 32BIT and FLOAT the samples are signed
// 16-bit, and FLOAT wins over the other two.
enum
{
	STREAMF_MONO = 1,
	STREAMF_8BIT = 2,
	STREAMF_32BIT = 4,
	STREAMF_FLOAT = 8,
	STREAMF_LOOP = 16,
};

enum SampleType
{
	SampleU8 = 0,
	SampleS16 = 1,
};

enum ChannelConfig
{
	ChannelMono = 0,
	ChannelStereo = 1,
};

enum ECodecType
{
	DecodeAuto = 0,
	DecodeVorbis = 1,
};

const char *GetSampleTypeName(SampleType type);
const char *GetChannelConfigName(ChannelConfig chan);

class SoundStream
{
public:
	virtual ~SoundStream() = default;

	virtual bool Play(bool loop, float volume) = 0;
	virtual void Stop() = 0;
	virtual void SetVolume(float volume) = 0;
	virtual bool SetPaused(bool paused) = 0;
	virtual unsigned int GetPosition() = 0;
	virtual bool IsEnded() = 0;
	virtual bool SetPosition(unsigned int ms_pos);
	virtual bool SetOrder(int order);
	virtual FString GetStats();
};

// Fills all bytes of the buffer in the stream's format; false stops the
// stream. Runs on the mixer's thread.
typedef bool (*StreamFillFunc)(SoundStream *stream, void *buff, int len, void *userdata);

class SoundDecoder
{
public:
	virtual void describe(int *samplerate, ChannelConfig *chans, SampleType *type) = 0;
	virtual size_t fetch(void *buffer, size_t bytes) = 0;
	// Everything that is left, in one array of exactly its size.
	virtual std::vector<uint8_t> readAll();
	virtual bool seekTo(size_t ms_offset) = 0;
	virtual size_t tellSamples() = 0;
	virtual size_t getSampleLength();

	SoundDecoder() = default;
	virtual ~SoundDecoder() = default;
	SoundDecoder(const SoundDecoder &) = delete;
	SoundDecoder &operator=(const SoundDecoder &) = delete;

protected:
	virtual bool openReader(FileReader *reader) = 0;
};

class SoundRenderer
{
public:
	enum EInactiveState
	{
		Audible = 0,
		Halted = 1,
		Silenced = 2,
	};

	SoundRenderer() = default;
	virtual ~SoundRenderer() = default;
	SoundRenderer(const SoundRenderer &) = delete;
	SoundRenderer &operator=(const SoundRenderer &) = delete;

	virtual bool IsNull();
	virtual void SetSfxVolume(float volume) = 0;
	virtual void SetMusicVolume(float volume) = 0;
	virtual SoundLoadResult LoadSound(unsigned char *sfxdata, int length, bool monoize) = 0;
	virtual SoundLoadResult LoadSoundRaw(unsigned char *sfxdata, int length, int frequency, int channels, int bits,
		int loopstart, int loopend, bool monoize) = 0;
	virtual void UnloadSound(SoundHandle sfx) = 0;
	virtual unsigned int GetMSLength(SoundHandle sfx) = 0;
	virtual unsigned int GetSampleLength(SoundHandle sfx) = 0;
	virtual float GetOutputRate() = 0;

	virtual SoundStream *CreateStream(StreamFillFunc fill, int buffbytes, int flags, int samplerate, void *userdata) = 0;
	virtual SoundStream *OpenStream(FileReader *reader, int flags) = 0;
	virtual SoundStream *OpenStream(const char *url, int flags);

	virtual FISoundChannel *StartSound(SoundHandle sfx, float vol, int pitch, int chanflags, FISoundChannel *reuse_chan) = 0;
	virtual FISoundChannel *StartSound3D(SoundHandle sfx, SoundListener *listener, float vol, FRolloffInfo *rolloff,
		float distscale, int pitch, int priority, const TVector3<float> &pos, const TVector3<float> &vel, int channum, int chanflags,
		FISoundChannel *reuse_chan) = 0;

	virtual void StopChannel(FISoundChannel *chan) = 0;
	virtual void ChannelVolume(FISoundChannel *chan, float volume) = 0;
	virtual void MarkStartTime(FISoundChannel *chan) = 0;
	virtual unsigned int GetPosition(FISoundChannel *chan) = 0;
	virtual float GetAudibility(FISoundChannel *chan) = 0;
	virtual void Sync(bool sync) = 0;
	virtual void SetSfxPaused(bool paused, int slot) = 0;
	virtual void SetInactive(EInactiveState inactive) = 0;
	virtual void UpdateSoundParams3D(SoundListener *listener, FISoundChannel *chan, bool areasound, const TVector3<float> &pos,
		const TVector3<float> &vel) = 0;
	virtual void UpdateListener(SoundListener *listener) = 0;
	virtual void UpdateSounds() = 0;

	virtual bool IsValid() = 0;
	virtual void PrintStatus() = 0;
	virtual void PrintDriversList() = 0;
	virtual FString GatherStats();
	// Exactly outlen bytes of signed 16-bit mono, zeroed where the data
	// gives nothing; the caller frees them with delete[].
	virtual short *DecodeSample(int outlen, const void *coded, int sizebytes, ECodecType type);
	virtual void DrawWaveDebug(int mode);
	virtual MIDIDevice *CreateMIDIDevice() const = 0;

protected:
	virtual SoundDecoder *CreateDecoder(FileReader *reader);

public:
	// Loads a Creative Voice File image through LoadSoundRaw.
	SoundLoadResult LoadSoundVoc(unsigned char *sfxdata, int length, bool monoize = false);
};
