#pragma once
// The voice allocator: MIDI channel events played on the OPL voices with the
// instruments of a GENMIDI bank. Channel 15 is the percussion channel in this
// numbering (the MIDI device swaps it with MIDI channel 9).

#include <cstdint>

#include "oplsynth/oplio.h"

class FileReader;

// One record of the bank, parsed from its 36 bytes.
struct OP2instrEntry
{
	uint16_t flags;      // bit 0 fixed pitch, bit 2 double voice
	uint8_t finetune;    // of the second voice; 128 is none
	uint8_t note;        // the fixed note
	OPL2instrument instr[2];
};

enum
{
	FL_FIXED_PITCH = 0x0001,
	FL_DOUBLE_VOICE = 0x0004,
};

enum
{
	CH_SECONDARY = 0x01,
	CH_SUSTAIN = 0x02,
	CH_VIBRATO = 0x04,
	CH_FREE = 0x80,
};

struct OPLVoice
{
	uint8_t midiChannel; // bit 7 set once released
	uint8_t key;         // the note as asked for
	uint8_t state;       // CH_ bits
	uint8_t playedKey;   // the note after transposition
	int8_t detune;
	int bend;            // whole pitch value, never wrapped into a byte
	int velocity;
	int voiceLevel;
	const OPL2instrument *voiceDef;
	uint32_t stamp;
};

class musicBlock
{
public:
	static constexpr int CHANNELS = 16;
	static constexpr int PERCUSSION = 15;
	static constexpr int MAXVOICES = 72;
	static constexpr int GENMIDI_RECORDS = 175;
	static constexpr int GENMIDI_RECORD_SIZE = 36;

	musicBlock();
	virtual ~musicBlock();
	musicBlock(const musicBlock &) = delete;
	musicBlock &operator=(const musicBlock &) = delete;

	// 0, -2 for a signature mismatch (the previous bank stays), -3 when
	// there is no memory for the records.
	int OPLloadBank(FileReader &reader);

	void OPLplayMusic(int vol);
	void OPLstopMusic();
	void OPLplayNote(uint32_t channel, uint8_t key, int volume);
	void OPLreleaseNote(uint32_t channel, uint8_t key);
	void OPLpitchWheel(uint32_t channel, int pitch);
	void OPLchangeControl(uint32_t channel, uint8_t controller, int value);
	void OPLprogramChange(uint32_t channel, int value);
	void OPLresetControllers(uint32_t channel, int vol);

	static int calcVolume(uint32_t channelVolume, uint32_t channelExpression, uint32_t noteVolume);

protected:
	void occupyChannel(uint32_t slot, uint32_t channel, int key, int volume, const OP2instrEntry *instrument,
		uint8_t secondary);
	void releaseChannel(uint32_t slot, uint32_t killed);
	void releaseSustain(uint32_t channel);
	int findFreeChannel(uint32_t flag, uint32_t channel, uint8_t note);
	const OP2instrEntry *getInstrument(uint32_t channel, uint8_t key);
	uint32_t VoiceCount() const;
	// Calls change(index, voice) for every voice playing on the channel,
	// marking it as touched now: the stamp orders voice stealing.
	template <class Change> void touchChannelVoices(uint32_t channel, Change change)
	{
		const uint32_t count = VoiceCount();
		for (uint32_t i = 0; i < count; i++)
		{
			OPLVoice &v = voices[i];
			if (v.midiChannel != channel)
				continue;
			v.stamp = tickClock;
			change(i, v);
		}
	}
	void writeModulation(uint32_t slot, const OPL2instrument *instr, bool vibrato);
	void changeModulation(uint32_t channel, int value);
	void changeVolume(uint32_t channel, int value, bool expression);
	void changePanning(uint32_t channel, int value);
	void notesOff(uint32_t channel, int value);
	void changeExtended(uint32_t channel, uint8_t controller, int value);

public:
	// Song bytes of the raw file player; the block itself never reads them.
	uint8_t *data = nullptr;
	uint8_t *readPos = nullptr;

	int programs[CHANNELS];
	uint8_t volumes[CHANNELS];
	uint8_t lastVelocity[CHANNELS];
	int8_t pans[CHANNELS];
	// A whole integer: a byte would turn wide down-bends into up-bends.
	int pitches[CHANNELS];
	uint8_t sustains[CHANNELS];
	uint8_t modulations[CHANNELS];
	uint16_t bendRange[CHANNELS];
	uint16_t rpn[CHANNELS];
	uint8_t expressions[CHANNELS];

	OPLio *registerLayer = nullptr;
	OP2instrEntry *bank = nullptr;
	uint32_t tickClock = 0;
	OPLVoice voices[MAXVOICES];
};

// Parses one 36-byte record field by field (little-endian).
void OPLparseBankRecord(const uint8_t *bytes, OP2instrEntry &entry);
