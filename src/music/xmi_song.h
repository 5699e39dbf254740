#pragma once
// The reader of XMI files: IFF containers of one or more songs, whose
// delays are sums of bytes, whose notes carry their durations, and whose
// loops are nested FOR and NEXT controllers.

#include <cstddef>
#include <cstdint>

#include "core/tarray.h"
#include "music/midistreamer.h"
#include "music/note_off_queue.h"

class FileReader;

class XMISong : public MIDIStreamer
{
public:
	// Reads the file from the reader's current position on.
	XMISong(FileReader &reader, EMidiDevice type, const char *args);
	// A dump copy that owns its own copy of the file; it plays the song
	// the source has selected.
	XMISong(const XMISong *source, const char *path, EMidiDevice type);

	MusInfo *GetOPLDumper(const char *path) override;
	MusInfo *GetWaveDumper(const char *path, int rate) override;

protected:
	struct LoopInfo
	{
		uint32_t LoopPos;
		int LoopsLeft;
		bool LoopDone;
		// The song's Elapsed at the FOR: a passage that takes no time is
		// not repeated, as it would repeat without the clock moving.
		uint32_t LoopElapsed;
	};

	// A song of the file: its events stand between DataStart and
	// DataLength.
	struct TrackInfo : FTrackBase
	{
		const uint8_t *TimbreData = nullptr;
		uint32_t TimbreLength = 0;
		LoopInfo LoopStack[4] = {};
		int LoopDepth = 0;

		uint32_t ReadVarLen();
		uint32_t ReadDelay();
	};

	enum EventSource
	{
		NoSource,
		SongSource,
		NoteOffSource,
	};

	int FindXMIDforms(const uint8_t *chunk, int length, TrackInfo *songs) const;
	void FoundXMID(const uint8_t *chunk, int length, TrackInfo *song) const;

	bool SetMIDISubsong(int subsong) override;
	void DoInitialSetup() override;
	void DoRestart() override;
	bool CheckDone() override;
	uint32_t *MakeEvents(uint32_t *events, uint32_t *limit, uint32_t maxTime) override;

	void AdvanceSong(uint32_t ticks);
	uint32_t *SendCommand(uint32_t *events, EventSource source, uint32_t delay, ptrdiff_t room, bool &noSpace);
	void ProcessInitialMetaEvents();
	EventSource FindNextDue();

	TArray<uint8_t> FileData;
	uint32_t FileSize = 0;
	int SongCount = 0;
	TArray<TrackInfo> Songs;
	TrackInfo *CurrentSong = nullptr;
	NoteOffQueue NoteOffs;
	EventSource NextSource = NoSource;

private:
	// Ticks of a system-exclusive message that did not fit: the next call
	// writes it first, with its time.
	uint32_t HeldTime = 0;
	// A message was held back; one that does not fit a call that has
	// written nothing yet either is skipped, or the song would stall.
	bool HeldSysEx = false;
	bool SkipSysEx = false;
};
