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
class FSoundHarness
{
public:
	FSoundHarness() : Saved(GSnd) { GSnd = &Renderer; }
	~FSoundHarness() { GSnd = Saved; }
	FSoundHarness(const FSoundHarness &) = delete;
	FSoundHarness &operator=(const FSoundHarness &) = delete;

	FRecordingSoundRenderer Renderer;

private:
	SoundRenderer *Saved;
};
