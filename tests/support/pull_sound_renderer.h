#pragma once
// A sound back end for music tests: its streams are filled only when a test
// pulls them, on the pulling thread, and it hands out whatever MIDI device
// the test makes.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "support/sound_harness.h"

class FPullSoundRenderer;

class FPullStream : public SoundStream
{
public:
	FPullStream(FPullSoundRenderer &owner, StreamFillFunc fill, int bytes, int flags, int rate, void *context);
	// Waits for a fill that is running on another thread.
	~FPullStream() override;

	bool Play(bool loop, float volume) override;
	void Stop() override;
	void SetVolume(float volume) override;
	bool SetPaused(bool paused) override;
	unsigned int GetPosition() override { return 0; }
	bool IsEnded() override { return Ended; }
	// Both answer with the renderer's StreamPlayResult.
	bool SetPosition(unsigned int ms) override;
	bool SetOrder(int order) override;

	// Runs the fill once into Buffer, a buffer of the stream's size; once it
	// has returned false the stream is ended and not filled again.
	bool Pull();

	StreamFillFunc Fill;
	int Bytes;
	int Flags;
	int Rate;
	void *Context;
	std::vector<float> Buffer;
	// "Play 1 1.00", "Stop", "SetVolume 0.50", "SetPaused 1", "SetPosition 5",
	// "SetOrder 3", in order.
	std::vector<std::string> Calls;
	bool Ended = false;
	// Between Play and Stop, and not paused: what a mixer fills.
	std::atomic<bool> Playing = false;
	std::atomic<bool> Paused = false;

private:
	FPullSoundRenderer &Owner;
};

class FPullSoundRenderer : public FRecordingSoundRenderer
{
public:
	float GetOutputRate() override { return OutputRate; }
	void SetMusicVolume(float volume) override { MusicVolumes.push_back(volume); }
	SoundStream *CreateStream(StreamFillFunc fill, int bytes, int flags, int rate, void *context) override;
	SoundStream *OpenStream(FileReader *reader, int flags) override;
	SoundStream *OpenStream(const char *url, int flags) override;
	MIDIDevice *CreateMIDIDevice() const override;

	// The newest live stream, or null.
	FPullStream *Latest();
	// Pulls the newest live stream once, as a mixer does: only while it
	// plays and is not paused. False when nothing was pulled or the stream
	// has ended.
	bool PullLatest();

	float OutputRate = 44100;
	std::vector<float> MusicVolumes;
	// The next CreateStream calls give null while set.
	bool RefuseStreams = false;
	// Results of the streams' Play and SetPaused.
	bool StreamPlayResult = true;
	bool StreamPauseResult = true;
	std::function<MIDIDevice *()> MakeMIDIDevice;
	// What OpenStream was handed.
	std::vector<uint8_t> OpenedBytes;
	int OpenedFlags = -1;
	std::string OpenedURL;
	// OpenStream gives a stream that is never filled while set, and null
	// otherwise.
	bool OpenGivesStream = false;

private:
	friend class FPullStream;
	std::recursive_mutex PullLock;
	std::vector<FPullStream *> Streams;
};

// Installs a pulling back end as GSnd and puts the previous one back.
class FPullSoundHarness
{
public:
	FPullSoundHarness() : Saved(GSnd) { GSnd = &Renderer; }
	~FPullSoundHarness() { GSnd = Saved; }
	FPullSoundHarness(const FPullSoundHarness &) = delete;
	FPullSoundHarness &operator=(const FPullSoundHarness &) = delete;

	FPullSoundRenderer Renderer;

private:
	SoundRenderer *Saved;
};
