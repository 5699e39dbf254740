#pragma once
// The reader of the games' MUS songs: it translates MUS events into MIDI
// short messages for the streamer, on demand.

#include <cstdint>

#include "core/tarray.h"
#include "music/midistreamer.h"

class FileReader;

// The offset of the first "MUS" + 0x1A signature among positions 0 to
// len - 4, or -1.
int MUSHeaderSearch(const uint8_t *head, int len);

class MUSSong2 : public MIDIStreamer
{
public:
	// Reads the song from the reader's current position on.
	MUSSong2(FileReader &reader, EMidiDevice type, const char *args);
	// A dump copy that owns the source's bytes.
	MUSSong2(const MUSSong2 *original, const char *filename, EMidiDevice type);

	MusInfo *GetOPLDumper(const char *filename) override;
	MusInfo *GetWaveDumper(const char *filename, int rate) override;

protected:
	void DoInitialSetup() override;
	void DoRestart() override;
	bool CheckDone() override;
	void Precache() override;
	uint32_t *MakeEvents(uint32_t *events, uint32_t *max_event_p, uint32_t max_time) override;

	// The file from the signature on.
	TArray<uint8_t> FileData;
	// The song data inside FileData: ScoreLength bytes from ScoreOffset.
	const uint8_t *ScoreData = nullptr;
	uint8_t ChannelVelocity[16] = {};
	uint32_t ScorePos = 0;
	uint32_t ScoreLength = 0;

private:
	uint32_t ScoreOffset = 0;
	// Ticks read from the song that a full buffer could not carry; the next
	// call's first event carries them.
	uint32_t CarriedDelay = 0;

	// One song byte, false (and the song over) when none is left.
	bool NextByte(uint8_t &byte);
};
