#pragma once
// The reader of HMI and HMP songs, multi-track MIDI variants whose tracks
// name the devices they are meant for. HMI stores a duration with every
// note and no note-offs, so the reader makes them from a queue.

#include <cstddef>
#include <cstdint>

#include "core/tarray.h"
#include "music/midistreamer.h"
#include "music/note_off_queue.h"

class FileReader;

class HMISong : public MIDIStreamer
{
public:
	// Reads the file from the reader's current position on.
	HMISong(FileReader &reader, EMidiDevice type, const char *args);
	// A dump copy that owns its own copy of the file.
	HMISong(const HMISong *source, const char *path, EMidiDevice type);

	MusInfo *GetOPLDumper(const char *path) override;
	MusInfo *GetWaveDumper(const char *path, int rate) override;

protected:
	struct TrackInfo : FTrackBase
	{
		// A 0 ends the list.
		uint16_t DeviceIds[8] = {};
		bool Enabled = false;
		uint8_t LastStatus = 0;

		uint32_t ReadVarLenHMI();
		uint32_t ReadVarLenHMP();
	};

	void SetupForHMI(int length);
	void SetupForHMP(int length);

	void CheckCaps(int technology) override;
	void DoInitialSetup() override;
	void DoRestart() override;
	bool CheckDone() override;
	uint32_t *MakeEvents(uint32_t *events, uint32_t *limit, uint32_t maxTime) override;
	template <class Song>
	friend uint32_t *MakeTrackEvents(Song &song, uint32_t *events, uint32_t *limit, uint32_t maxTime);

	void AdvanceTracks(uint32_t ticks);
	uint32_t *SendCommand(uint32_t *events, TrackInfo *track, uint32_t delay, ptrdiff_t room, bool &noSpace);
	void ProcessInitialMetaEvents();
	TrackInfo *FindNextDue();
	// Skips one of the format's own 0xFE events, its status byte taken.
	static void SkipPrivateEvent(TrackInfo *track);
	static uint32_t ReadVarLenHMI(TrackInfo *track);
	static uint32_t ReadVarLenHMP(TrackInfo *track);

	TArray<uint8_t> FileData;
	uint32_t FileSize = 0;
	int TrackCount = 0;
	// TrackCount + 1 entries: the last one is the note-off track.
	TArray<TrackInfo> Tracks;
	TrackInfo *NextTrack = nullptr;
	TrackInfo *NoteOffTrack = nullptr;
	uint32_t (*VarLenReader)(TrackInfo *) = nullptr;
	NoteOffQueue NoteOffs;

private:
	// Ticks of a system-exclusive message that did not fit: the next call
	// writes it first, with its time.
	uint32_t HeldTime = 0;
	// A message was held back; one that does not fit a call that has
	// written nothing yet either is skipped, or the song would stall.
	bool HeldSysEx = false;
	bool SkipSysEx = false;

	bool IsHMI() const { return VarLenReader == ReadVarLenHMI; }
};
