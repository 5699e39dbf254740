#pragma once
// A recording sound back end for tests, installed as GSnd while a harness
// object lives.

#include <cstdint>
#include <string>
#include <vector>

#include "sound/i_sound.h"
#include "sound/i_soundnull.h"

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
	unsigned int GetMSLength(SoundHandle sfx) override { return sfx.isValid() ? 1000 : 0; }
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
