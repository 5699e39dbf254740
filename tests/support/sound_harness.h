#pragma once
// A recording sound back end for tests, installed as GSnd while a harness
// object lives.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sound/i_sound.h"
#include "sound/i_soundnull.h"
#include "support/temp_dir.h"
#include "writers/wad_writer.h"

class FRecordingSoundRenderer : public NullSoundRenderer
{
public:
	struct Load
	{
		std::string Kind; // "LoadSound" or "LoadSoundRaw"
		std::vector<uint8_t> Bytes;
		int Length = 0;
		int Rate = 0;
		int Channels = 0;
		int Bits = 0;
		int LoopFrom = 0;
		int LoopTo = 0;
		bool Mono = false;
		SoundHandle Handle = {};
	};

	~FRecordingSoundRenderer() override;

	bool IsNull() override { return false; }
	void SetSfxVolume(float volume) override;
	SoundLoadResult LoadSound(unsigned char *sfxdata, int length, bool monoize) override;
	SoundLoadResult LoadSoundRaw(unsigned char *sfxdata, int length, int frequency, int channels, int bits, int loopstart,
		int loopend, bool monoize) override;
	void UnloadSound(SoundHandle sfx) override;
	// The length of a loaded sample is its byte count, as if played at
	// 1000 Hz; 0 for the empty handle or one it did not give.
	unsigned int GetMSLength(SoundHandle sfx) override;
	void SetSfxPaused(bool paused, int slot) override;
	void DrawWaveDebug(int mode) override;

	// Starts give records of the sound core (S_GetChannel) or the one to
	// reuse, unless FailStarts is set; each is recorded.
	FISoundChannel *StartSound(SoundHandle sfx, float vol, int pitch, int chanflags, FISoundChannel *reuse_chan) override;
	FISoundChannel *StartSound3D(SoundHandle sfx, SoundListener *listener, float vol, FRolloffInfo *rolloff,
		float distscale, int pitch, int priority, const TVector3<float> &pos, const TVector3<float> &vel, int channum,
		int chanflags, FISoundChannel *reuse_chan) override;
	// Ends the channel at once through the core's callback.
	void StopChannel(FISoundChannel *chan) override;
	void MarkStartTime(FISoundChannel *chan) override;
	// Position answers: Positions' entry for the channel, else 0.
	unsigned int GetPosition(FISoundChannel *chan) override;
	// SampleLength for every valid handle.
	unsigned int GetSampleLength(SoundHandle sfx) override;
	void UpdateSoundParams3D(SoundListener *listener, FISoundChannel *chan, bool areasound, const TVector3<float> &pos,
		const TVector3<float> &vel) override;
	void UpdateListener(SoundListener *listener) override;
	void UpdateSounds() override;

	struct Start
	{
		bool Is3D = false;
		SoundHandle Sample = {};
		float Volume = 0;
		int Pitch = 0;
		int Flags = 0; // SSF_*
		FISoundChannel *Reused = nullptr;
		FISoundChannel *Channel = nullptr; // null when it failed
		// 3D only.
		SoundListener Listener = {};
		FRolloffInfo Rolloff = {};
		float DistScale = 0;
		int Priority = 0;
		TVector3<float> Pos, Vel;
		int EntChannel = 0;
	};
	struct Update
	{
		FISoundChannel *Channel;
		bool Area;
		TVector3<float> Pos, Vel;
	};
	std::vector<Start> Starts;
	std::vector<FISoundChannel *> Stops;
	std::vector<FISoundChannel *> Marked;
	std::vector<Update> Updates;
	std::vector<SoundListener> Listeners;
	std::vector<std::pair<FISoundChannel *, unsigned>> Positions;
	unsigned SampleLength = 0;
	bool FailStarts = false;

	std::vector<Load> Loads;
	std::vector<SoundHandle> Unloads;
	std::vector<float> SfxVolumes;
	// Loads fail (give the empty handle) while set.
	bool FailLoads = false;
	// Set when the object is deleted, for tests that hand it to the engine.
	bool *Deleted = nullptr;

private:
	SoundLoadResult Record(Load load);
	uintptr_t NextHandle = 0;
};

// Loads one zip into the lump directory, with each sound as
// "sounds/<name>.lmp" and a one-sample "dsempty" among them, and sets
// sfx_empty to it. The directory is emptied and sfx_empty put back when
// the object dies.
class FSoundLumps
{
public:
	explicit FSoundLumps(const std::vector<std::pair<std::string, Bytes>> &sounds);
	~FSoundLumps();
	FSoundLumps(const FSoundLumps &) = delete;
	FSoundLumps &operator=(const FSoundLumps &) = delete;

	// The lump of the sound of that name; -1 when it is not there.
	int Lump(const std::string &name) const;

private:
	TempDir Dir;
	int SavedEmpty;
};

// Installs a recording back end as GSnd and puts the previous one back.
// The channel lists are emptied (their records returned) on both ends.
class FSoundHarness
{
public:
	FSoundHarness() : Saved(GSnd)
	{
		ClearChannels();
		GSnd = &Renderer;
	}
	~FSoundHarness()
	{
		ClearChannels();
		GSnd = Saved;
	}
	static void ClearChannels();
	// Every record of Channels, newest first.
	static std::vector<struct FSoundChan *> Playing();
	FSoundHarness(const FSoundHarness &) = delete;
	FSoundHarness &operator=(const FSoundHarness &) = delete;

	FRecordingSoundRenderer Renderer;

private:
	SoundRenderer *Saved;
};
