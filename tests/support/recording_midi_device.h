#pragma once
// A MIDI device that records what the streamer asks of it, with a copy of
// every queued buffer, and plays a buffer when the test says so.

#include <cstdint>
#include <string>
#include <vector>

#include "music/mididevice.h"

// What every device made for one test records into and answers from; it
// outlives the devices, which the streamer deletes.
struct FMIDIDeviceLog
{
	struct Call
	{
		std::string Name; // "Open", "SetTempo 500000", "StreamOutSync", ...
		std::vector<uint32_t> Words; // a copy of a queued buffer's words
	};

	std::vector<Call> Calls;
	std::vector<uint16_t> Precached;

	int OpenResult = 0;
	int ResumeResult = 0;
	int SetTempoResult = 0;
	int SetTimeDivResult = 0;
	int StreamOutSyncResult = 0;
	int PrepareHeaderResult = 0;
	bool PauseResult = true;
	bool PreprocessResult = true;
	bool FakeVolumeResult = false;
	int Technology = TECH_SWSYNTH;

	MidiCallback Callback = nullptr;
	void *UserData = nullptr;
	int Created = 0;
	int Deleted = 0;

	// The names of the calls, in order.
	std::vector<std::string> Names() const;
	// The words of every queued buffer, oldest first.
	std::vector<std::vector<uint32_t>> Queued() const;
	// Calls the stored callback with BUFFER_DONE, as a device does after a
	// buffer has played.
	void PlayNext();
};

class RecordingMIDIDevice : public MIDIDevice
{
public:
	explicit RecordingMIDIDevice(FMIDIDeviceLog &log);
	~RecordingMIDIDevice() override;

	int Open(MidiCallback callback, void *userdata) override;
	void Close() override;
	bool IsOpen() const override { return Opened; }
	int GetTechnology() const override;
	int SetTempo(int tempo) override;
	int SetTimeDiv(int timediv) override;
	int StreamOut(MIDIHDR *data) override;
	int StreamOutSync(MIDIHDR *data) override;
	int Resume() override;
	void Stop() override;
	int PrepareHeader(MIDIHDR *data) override;
	int UnprepareHeader(MIDIHDR *data) override;
	bool FakeVolume() override { return Log.FakeVolumeResult; }
	bool Pause(bool paused) override;
	void PrecacheInstruments(const uint16_t *instruments, int count) override;
	bool Preprocess(MIDIStreamer *song, bool looping) override;

private:
	void Record(std::string name, const MIDIHDR *data = nullptr) const;

	FMIDIDeviceLog &Log;
	bool Opened = false;
};
