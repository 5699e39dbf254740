/*
 * Stands in for a real back end whenever none can start. Every method answers at once with an
 * empty or fixed value, so the sound core calls it exactly as it calls a working one. Loads report
 * a null handle still marked usable for positioned starts, and starts return no channel, so
 * nothing ever plays. IsValid is true, which makes it the last resort of start-up.
 */
#pragma once
// The silent back end: it accepts every call and plays nothing.

#include "sound/i_soundrenderer.h"

class NullSoundRenderer : public SoundRenderer
{
public:
	bool IsNull() override { return true; }
	void SetSfxVolume(float) override {}
	void SetMusicVolume(float) override {}
	// The empty handle comes back as a success, so the sound core keeps no error state for sounds
	// under this back end.
	SoundLoadResult LoadSound(unsigned char *, int, bool) override { return {{nullptr}, true}; }
	SoundLoadResult LoadSoundRaw(unsigned char *, int, int, int, int, int, int, bool) override { return {{nullptr}, true}; }
	void UnloadSound(SoundHandle) override {}
	// Every handle, empty ones included, reports a fixed 250 ms, with 0 samples.
	unsigned int GetMSLength(SoundHandle) override { return 250; }
	unsigned int GetSampleLength(SoundHandle) override { return 0; }
	float GetOutputRate() override { return 11025; }

	SoundStream *CreateStream(StreamFillFunc, int, int, int, void *) override { return nullptr; }
	SoundStream *OpenStream(FileReader *reader, int flags) override;
	using SoundRenderer::OpenStream;

	// With no channel returned, the core sees each start as not playing.
	FISoundChannel *StartSound(SoundHandle, float, int, int, FISoundChannel *) override { return nullptr; }
	FISoundChannel *StartSound3D(SoundHandle, SoundListener *, float, FRolloffInfo *, float, int, int, const TVector3<float> &,
		const TVector3<float> &, int, int, FISoundChannel *) override
	{
		return nullptr;
	}

	void StopChannel(FISoundChannel *) override {}
	void ChannelVolume(FISoundChannel *, float) override {}
	void MarkStartTime(FISoundChannel *) override {}
	unsigned int GetPosition(FISoundChannel *) override { return 0; }
	float GetAudibility(FISoundChannel *) override { return 0; }
	void Sync(bool) override {}
	void SetSfxPaused(bool, int) override {}
	void SetInactive(EInactiveState) override {}
	void UpdateSoundParams3D(SoundListener *, FISoundChannel *, bool, const TVector3<float> &, const TVector3<float> &) override {}
	void UpdateListener(SoundListener *) override {}
	void UpdateSounds() override {}

	bool IsValid() override { return true; }
	void PrintStatus() override;
	void PrintDriversList() override;
	FString GatherStats() override { return "Null sound module has no stats."; }
	MIDIDevice *CreateMIDIDevice() const override { return nullptr; }
};
