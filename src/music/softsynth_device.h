#pragma once
// The base of every device that synthesizes in this process: it opens a
// float stream on the sound back end, keeps the queue of event buffers, and
// on the mixer's thread alternates between rendering and dispatching the
// events due, each at the frame where it falls.

#include <cstdint>

#include "music/mididevice.h"
#include "softsynths/critsec.h"

class SoundStream;

class SoftSynthMIDIDevice : public MIDIDevice
{
public:
	SoftSynthMIDIDevice();
	~SoftSynthMIDIDevice() override;

	void Close() override;
	bool IsOpen() const override;
	int GetTechnology() const override;
	int SetTempo(int tempo) override;
	int SetTimeDiv(int timediv) override;
	int StreamOut(MIDIHDR *data) override;
	int StreamOutSync(MIDIHDR *data) override;
	int Resume() override;
	void Stop() override;
	bool Pause(bool paused) override;

	virtual void CalcTickRate();
	// Fills one stream buffer of bytes; false ends the stream.
	virtual bool ServiceStream(void *buff, int numbytes);
	// Called with Lock held on the mixer's thread; data bytes are 7 bits.
	virtual void HandleEvent(int status, int parm1, int parm2) = 0;
	virtual void HandleLongEvent(const uint8_t *data, int len) = 0;
	// Given a buffer already zeroed and at least one frame of interleaved
	// stereo floats.
	virtual void ComputeOutput(float *buffer, int len) = 0;

protected:
	FCriticalSection Lock;
	SoundStream *Stream = nullptr;
	double Tempo = 0;
	double Division = 0;
	double FramesPerTick = 0;
	double FramesToNextTick = 0;
	MIDIHDR *Queue = nullptr;
	bool Running = false;
	uint32_t QueuePos = 0;
	int SampleRate;
	MidiCallback Notify = nullptr;
	void *NotifyData = nullptr;

	// Opens the stream in chunks of SampleRate / chunks frames; 0, or 2
	// when the back end gives no stream.
	int OpenStream(int chunks, int flags, MidiCallback callback, void *userdata);
	// Dispatches the events due now and returns the ticks to the next one:
	// a quarter note of grace after the last queued buffer, 0 with nothing
	// queued.
	int PlayTick();
	static bool FillStream(SoundStream *stream, void *buff, int len, void *userdata);

private:
	void WatchEvent(int status, int parm1, int parm2);
};
