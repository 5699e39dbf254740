#pragma once
// A MIDI streamer reader over a scripted list of events, keeping the
// readers' MakeEvents contract, for tests of the streamer and its devices.

#include <cstdint>
#include <utility>
#include <vector>

#include "music/midistreamer.h"

struct FScriptMIDIEvent
{
	enum EKind
	{
		Short,    // Data: status | d1 << 8 | d2 << 16
		Tempo,    // Data: microseconds per quarter note
		Nop,
		Long,     // Bytes
		Loop,     // back to event LoopTo, LoopCount passes in all (0 forever)
		SetupVelocityNote, // a note on whose velocity is the channel's setup value; Data: status | key << 8
		Volume,   // a channel volume controller through VolumeControllerChange; Data: channel | value << 8
	};

	FScriptMIDIEvent(uint32_t delta, EKind kind, uint32_t data = 0, std::vector<uint8_t> bytes = {}, int loopTo = 0,
		int loopCount = 0)
		: Delta(delta), Kind(kind), Data(data), Bytes(std::move(bytes)), LoopTo(loopTo), LoopCount(loopCount)
	{
	}

	uint32_t Delta = 0;
	EKind Kind = Short;
	uint32_t Data = 0;
	std::vector<uint8_t> Bytes;
	int LoopTo = 0;
	int LoopCount = 0;
};

class ScriptMIDISong : public MIDIStreamer
{
public:
	ScriptMIDISong(std::vector<FScriptMIDIEvent> events, int division = 96, int startTempo = 500000,
		EMidiDevice type = MIDIDEV_DEFAULT);
	// A dump copy, as the readers make for their dumpers.
	ScriptMIDISong(const ScriptMIDISong *original, const char *filename, EMidiDevice type);

	MusInfo *GetOPLDumper(const char *filename) override;
	MusInfo *GetWaveDumper(const char *filename, int rate) override;

	// Subsongs the reader accepts besides 0.
	std::vector<int> Subsongs;
	int CurrentSubsong = 0;
	// The index of the next event to read.
	size_t Position = 0;
	int InitialSetups = 0;

	using MIDIStreamer::ChannelLevels;
	using MIDIStreamer::CurrentBuffer;
	using MIDIStreamer::Device;
	using MIDIStreamer::Division;
	using MIDIStreamer::DumpPath;
	using MIDIStreamer::EndState;
	using MIDIStreamer::EventBuffers;
	using MIDIStreamer::FillBuffer;
	using MIDIStreamer::Headers;
	using MIDIStreamer::LoopCap;
	using MIDIStreamer::MasterVolume;
	using MIDIStreamer::PendingVolume;
	using MIDIStreamer::Precache;
	using MIDIStreamer::StartTempo;
	using MIDIStreamer::Tempo;
	using MIDIStreamer::VolumePending;

protected:
	void DoInitialSetup() override;
	void DoRestart() override;
	bool CheckDone() override;
	bool SetMIDISubsong(int subsong) override;
	uint32_t *MakeEvents(uint32_t *events, uint32_t *max_event_p, uint32_t max_time) override;

private:
	std::vector<FScriptMIDIEvent> Events;
	// Loop passes left per event; -1 before the loop was first reached.
	std::vector<int> LoopsLeft;
	uint8_t SetupVelocity[16] = {};
	// Ticks read from the song but not yet carried by an event.
	uint32_t PendingDelay = 0;
};
