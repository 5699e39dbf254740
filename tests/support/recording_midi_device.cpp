/*
 * Test MIDI device that appends each call's name to a shared log, along with a copy of the words
 * of each queued buffer, and returns the results the test stored in that log. Open keeps the
 * streamer's callback in the log so that PlayNext can report a finished buffer. The destructor
 * clears it, so PlayNext after the device is gone does nothing. The log also counts creations and
 * deletions.
 */
#include "support/recording_midi_device.h"

std::vector<std::string> FMIDIDeviceLog::Names() const
{
	std::vector<std::string> names;
	for (const Call &call : Calls)
		names.push_back(call.Name);
	return names;
}

std::vector<std::vector<uint32_t>> FMIDIDeviceLog::Queued() const
{
	std::vector<std::vector<uint32_t>> buffers;
	for (const Call &call : Calls)
	{
		if (call.Name == "StreamOut" || call.Name == "StreamOutSync")
			buffers.push_back(call.Words);
	}
	return buffers;
}

void FMIDIDeviceLog::PlayNext()
{
	if (Callback != nullptr)
		Callback(BUFFER_DONE, UserData, 0, 0);
}

RecordingMIDIDevice::RecordingMIDIDevice(FMIDIDeviceLog &log) : Log(log)
{
	Log.Created++;
}

RecordingMIDIDevice::~RecordingMIDIDevice()
{
	Log.Deleted++;
	Log.Callback = nullptr;
}

void RecordingMIDIDevice::Record(std::string name, const MIDIHDR *data) const
{
	FMIDIDeviceLog::Call call{std::move(name), {}};
	if (data != nullptr)
	{
		const uint32_t *words = reinterpret_cast<const uint32_t *>(data->EventData);
		// UsedBytes is cut to whole 32-bit words; trailing bytes are not copied.
		call.Words.assign(words, words + data->UsedBytes / 4);
	}
	Log.Calls.push_back(std::move(call));
}

int RecordingMIDIDevice::Open(MidiCallback callback, void *userdata)
{
	Record("Open");
	// A failing Open leaves the device closed and stores no callback.
	if (Log.OpenResult != 0)
		return Log.OpenResult;
	Opened = true;
	Log.Callback = callback;
	Log.UserData = userdata;
	return 0;
}

void RecordingMIDIDevice::Close()
{
	Record("Close");
	Opened = false;
}

int RecordingMIDIDevice::GetTechnology() const
{
	Record("GetTechnology");
	return Log.Technology;
}

int RecordingMIDIDevice::SetTempo(int tempo)
{
	Record("SetTempo " + std::to_string(tempo));
	return Log.SetTempoResult;
}

int RecordingMIDIDevice::SetTimeDiv(int timediv)
{
	Record("SetTimeDiv " + std::to_string(timediv));
	return Log.SetTimeDivResult;
}

// StreamOut always succeeds; only StreamOutSync takes its result from the log.
int RecordingMIDIDevice::StreamOut(MIDIHDR *data)
{
	Record("StreamOut", data);
	return 0;
}

int RecordingMIDIDevice::StreamOutSync(MIDIHDR *data)
{
	Record("StreamOutSync", data);
	return Log.StreamOutSyncResult;
}

int RecordingMIDIDevice::Resume()
{
	Record("Resume");
	// Resuming a device that is not open always fails with 1.
	return Opened ? Log.ResumeResult : 1;
}

void RecordingMIDIDevice::Stop()
{
	Record("Stop");
}

int RecordingMIDIDevice::PrepareHeader(MIDIHDR *)
{
	Record("PrepareHeader");
	return Log.PrepareHeaderResult;
}

int RecordingMIDIDevice::UnprepareHeader(MIDIHDR *)
{
	Record("UnprepareHeader");
	return 0;
}

bool RecordingMIDIDevice::Pause(bool paused)
{
	Record(paused ? "Pause 1" : "Pause 0");
	return Log.PauseResult;
}

void RecordingMIDIDevice::PrecacheInstruments(const uint16_t *instruments, int count)
{
	Record("PrecacheInstruments");
	// Each call replaces the stored list with the count entries given.
	Log.Precached.assign(instruments, instruments + count);
}

bool RecordingMIDIDevice::Preprocess(MIDIStreamer *, bool)
{
	Record("Preprocess");
	return Log.PreprocessResult;
}
