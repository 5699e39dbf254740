#pragma once
// Music as the mixing back end plays it: one stream class for samples that a
// song makes itself through a fill callback, and for music files decoded
// through libsndfile. Fills and decoding run on the mixer thread; every
// field that thread reads is changed under the device lock.

#include <sndfile.h>

#include <cstdint>
#include <vector>

#include "core/fstring.h"
#include "sound/i_soundrenderer.h"

class MixerSoundRenderer;

class MixerStream : public SoundStream
{
public:
	// A stream whose chunks the fill callback writes.
	MixerStream(MixerSoundRenderer *owner, StreamFillFunc fill, int buffbytes, int flags, int samplerate, void *userdata);
	// A stream decoded from the reader, which it owns from here on; check
	// IsOpen afterwards.
	MixerStream(MixerSoundRenderer *owner, FileReader *reader, int flags);
	~MixerStream() override;

	bool IsOpen() const { return Open; }

	bool Play(bool loop, float volume) override;
	void Stop() override;
	void SetVolume(float volume) override;
	bool SetPaused(bool paused) override;
	unsigned int GetPosition() override;
	bool IsEnded() override;
	bool SetPosition(unsigned int ms_pos) override;
	bool SetOrder(int order) override;
	FString GetStats() override;

	// Adds frames of output at the mixer rate to a stereo bus. Mixer thread.
	void Render(float *bus, int frames, int mixRate, bool nearest);
	bool IsPaused() const { return Paused; }
	// The renderer went away first: nothing is to be told any more.
	void Detach() { Owner = nullptr; }

	// The location of a stream opened by name; it never loops.
	FString Url;
	bool OpenedByName = false;

	int GetRate() const { return Rate; }
	int GetChannels() const { return Channels; }
	int GetChunkFrames() const { return ChunkFrames; }

private:
	enum ESampleFormat
	{
		Format8,
		Format16,
		Format32,
		FormatFloat,
	};

	void Lock();
	void Unlock();
	bool Playing() const;
	// Puts one more chunk behind the last buffered frame.
	void Advance();
	void FillChunk(float *to);
	void DecodeChunk(float *to);
	void Rewind();

	MixerSoundRenderer *Owner;
	bool Open = false;
	int Channels = 2;
	int Rate = 44100;
	int ChunkFrames = 0;

	// Created streams.
	StreamFillFunc Fill = nullptr;
	void *UserData = nullptr;
	ESampleFormat Format = Format16;
	int ChunkBytes = 0;
	std::vector<uint8_t> Raw;

	// Opened streams.
	FileReader *Reader = nullptr;
	SNDFILE *File = nullptr;
	int FileChannels = 0;
	int64_t FileFrames = -1; // -1 when unknown
	int64_t FileAt = 0;      // the next frame decoding reads
	int64_t LoopStart = 0, LoopEnd = -1; // the loop's frames, end exclusive; -1 the whole file
	std::vector<float> FileScratch;
	bool DecodeError = false;
	bool AtEof = false;  // decoding reached the end; nothing more is read
	size_t EofIndex = 0; // the buffer frame past the file's last, while buffered

	// The buffer: frame 0 is the last frame of the chunk before.
	std::vector<float> Buf;
	size_t Avail = 1;
	double Pos = 1;
	int64_t PlayedFrames = 0;

	// The capsule.
	bool Requested = false;
	bool Looping = false;
	bool Paused = false;
	bool Ended = false;
	bool JustStarted = false;
	bool Starved = false;
	float Volume = 1;
	float Gain = 1;
};
