#pragma once
// A recording sound back end for tests, installed as GSnd while a harness
// object lives.

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/vectors.h"
#include "sound/i_sound.h"
#include "sound/i_soundnull.h"
#include "sound/s_sound.h"
#include "core/standinlog.h"
#include "support/temp_dir.h"
#include "writers/wad_writer.h"

class AActor;
struct sector_t;
struct FPolyObj;

// One heard start as the game asked for it: the sound asked for, the entity
// channel with the request's flags (loop, area, interface, no pause, local
// pickup), the volume, the attenuation and the source (none, an actor, a
// sector, a polyobject or a point).
struct FSoundStart
{
	FSoundID Sound{};
	int Channel = 0;
	float Volume = 0;
	float Attenuation = 0;
	int SourceType = 0;
	const void *Source = nullptr;
	DVector3 Point{}; // map x, y, z at the float precision of the record

	bool operator==(const FSoundStart &other) const;
	// "S_Sound(source, channel, sound, volume, attenuation)", for messages.
	std::string Text() const;
};
void PrintTo(const FSoundStart &start, std::ostream *os);

// The start the game should make for these arguments of S_Sound.
FSoundStart ExpectSound(const AActor *actor, int channel, FSoundID sound, double volume, double attenuation);
FSoundStart ExpectSound(const DVector3 &point, int channel, FSoundID sound, double volume, double attenuation);
FSoundStart ExpectSound(const sector_t *sector, int channel, FSoundID sound, double volume, double attenuation);
FSoundStart ExpectSound(const FPolyObj *poly, int channel, FSoundID sound, double volume, double attenuation);
FSoundStart ExpectSound(int channel, FSoundID sound, double volume, double attenuation);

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
	// Each is noted in CallTrace; the states and volumes are also kept.
	void SetInactive(EInactiveState inactive) override;
	void Sync(bool sync) override;
	void ChannelVolume(FISoundChannel *chan, float volume) override;
	std::vector<EInactiveState> Inactive;
	std::vector<std::pair<FISoundChannel *, float>> Volumes;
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
		// What the sound core filled into the record, read before the
		// record could change.
		FSoundStart Request;
		bool Filled = false;
		int LogIndex = -1; // its line in StandInLog, when noted there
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
	// While set, each heard start also takes its place in StandInLog among
	// the calls of the game's other services, as "S_Sound(actor, channel,
	// sound, volume, attenuation)" (no actor for an unpositioned sound); the
	// line is written out by FillStarts (see FillHeardSounds).
	bool NoteInLog = false;

	// The heard starts in order, as the game asked for them.
	std::vector<FSoundStart> Sounds();
	// Reads the records of the starts not read yet. The core fills a record
	// right after the back end gives it, and nothing else runs before the
	// back end is called again, so every call of the back end does this
	// first.
	void FillStarts();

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

// Writes out the heard starts of the living harness (its renderer's
// FillStarts); call before reading StandInLog.
void FillHeardSounds();
// StandInLog's calls with the heard starts written out.
TArray<FString> &HeardLog();
// Makes every record of the table heard by the living harness, for tests
// that build their own table.
void HearAllSounds();

// Installs a recording back end as GSnd and puts the previous one back.
// The channel lists are emptied (their records returned) on both ends.
class FSoundHarness
{
public:
	FSoundHarness() : Saved(GSnd), SavedCurrent(Current)
	{
		ClearChannels();
		GSnd = &Renderer;
		Current = this;
	}
	~FSoundHarness();
	static void ClearChannels();
	// Makes the sounds startable without sample lumps: each gets a loaded
	// sample of its own and no near limit, so every start the game asks for
	// is heard. The table grows with numbered records up to the highest id
	// asked for. Everything is put back when the harness dies.
	void Playable(std::initializer_list<FSoundID> sounds);
	void Playable(std::initializer_list<const char *> names);
	// Every record of the table from index 1.
	void AllPlayable();
	// The heard starts, in order (the renderer's Sounds()).
	std::vector<FSoundStart> Sounds() { return Renderer.Sounds(); }
	// How many heard starts asked for that sound (any sound for 0).
	size_t CountSounds(FSoundID sound = FSoundID());
	// Forgets the starts heard so far.
	void ForgetSounds() { Renderer.FillStarts(); Renderer.Starts.clear(); }
	// Every record of Channels, newest first.
	static std::vector<struct FSoundChan *> Playing();
	// For the fixtures of the game's tests: starts are noted in StandInLog,
	// and sounds 1 to 63 (numbered records where the table is shorter) and
	// every other record of the table can be heard, with the names the
	// game's code starts by name added when missing.
	enum EHearGame
	{
		HearGame
	};
	explicit FSoundHarness(EHearGame);
	FSoundHarness(const FSoundHarness &) = delete;
	FSoundHarness &operator=(const FSoundHarness &) = delete;

	FRecordingSoundRenderer Renderer;
	// The innermost living harness.
	static FSoundHarness *Current;

private:
	void MakePlayable(int id);
	struct SavedRecord
	{
		int ID;
		int LumpNum;
		int16_t NearLimit;
		uint8_t PitchMask;
	};
	SoundRenderer *Saved;
	FSoundHarness *SavedCurrent;
	unsigned SavedSize = 0;
	bool Grown = false;
	bool InstalledObserver = false;
	std::vector<SavedRecord> SavedRecords;
	uintptr_t NextSample = 0;
};
