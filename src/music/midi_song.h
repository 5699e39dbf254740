#pragma once
// The Standard MIDI File reader: one read position per track, the tracks
// merged by time, and the controllers 110 to 119 that pick tracks by
// device, override programs and volumes, and mark loops.

#include <cstddef>
#include <cstdint>

#include "core/tarray.h"
#include "music/midistreamer.h"

class FileReader;

class MIDISong2 : public MIDIStreamer
{
public:
	// Reads the file from the reader's current position on.
	MIDISong2(FileReader &reader, EMidiDevice type, const char *args);
	// A dump copy that owns its own copy of the file.
	MIDISong2(const MIDISong2 *source, const char *path, EMidiDevice type);

	MusInfo *GetOPLDumper(const char *path) override;
	MusInfo *GetWaveDumper(const char *path, int rate) override;

protected:
	struct TrackInfo : FTrackBase
	{
		uint8_t LastStatus = 0;
		bool HasDeviceBits = false;
		bool ProgramOverride = false;
		bool VolumeOverride = false;
		uint16_t DeviceBits = 0;

		uint32_t LoopPos = 0;
		uint32_t LoopWait = 0;
		int LoopsLeft = -1;
		bool LoopDone = false;
		// The track's Elapsed at its loop begin: a loop spanning no time
		// would repeat without the clock moving, so it ends instead.
		uint32_t LoopElapsed = 0;

		uint32_t ReadVarLen();
	};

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

	TArray<uint8_t> FileData;
	uint32_t FileSize = 0;
	TArray<TrackInfo> Tracks;
	TrackInfo *NextTrack = nullptr;
	int TrackCount = 0;
	int FileFormat = 0;
	uint16_t DeviceMask = 0;

private:
	// Ticks of a system-exclusive message that did not fit: the next call
	// writes it first, with its time.
	uint32_t HeldTime = 0;
	// A message was held back; one that does not fit a call that has
	// written nothing yet either is skipped, or the song would stall.
	bool HeldSysEx = false;
	bool SkipSysEx = false;

	// Rewinds a track to its loop begin; false, and the loop over, when
	// the passage took no time.
	bool JumpBack(TrackInfo *track);
};
