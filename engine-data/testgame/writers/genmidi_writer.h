#pragma once
// The OPL instrument bank layout that the OPL MIDI device reads from its
// "GENMIDI" lump: a signature, 175 records (128 melodic programs, then the
// percussion keys 35 to 81) of 36 bytes each, and optionally one 32-byte
// name per record. Shared by the test game's generator and the tests.

#include <cstdint>
#include <string>
#include <vector>

#include "writers/wad_writer.h"

// The two operators of one OPL voice, in the order the record stores them,
// then the voice's offset in semitones.
struct GenMidiVoice
{
	uint8_t modCharacter = 0;      // register 0x20: tremolo, vibrato, sustain, key scaling, multiple
	uint8_t modAttackDecay = 0;    // register 0x60
	uint8_t modSustainRelease = 0; // register 0x80
	uint8_t modWave = 0;           // register 0xE0
	uint8_t modScale = 0;          // key-scale bits of register 0x40
	uint8_t modLevel = 0;          // output level bits of register 0x40 (0 the loudest)
	uint8_t feedback = 0;          // register 0xC0; bit 0 set joins the operators side by side
	uint8_t carCharacter = 0;
	uint8_t carAttackDecay = 0;
	uint8_t carSustainRelease = 0;
	uint8_t carWave = 0;
	uint8_t carScale = 0;
	uint8_t carLevel = 0;
	uint8_t unused = 0;
	int16_t baseNote = 0;
};

struct GenMidiRecord
{
	int index = 0;          // 0-127 melodic, 128-174 percussion keys 35-81
	uint16_t flags = 0;     // 1 fixed pitch, 4 both voices sound
	uint8_t fineTune = 128; // the second voice's detune, 128 none
	uint8_t note = 0;       // the key a fixed-pitch record always plays
	GenMidiVoice voices[2] = {};
	std::string name;       // written only with names; cut to 31 characters
};

constexpr int GENMIDI_RECORD_COUNT = 175;
constexpr int GENMIDI_RECORD_BYTES = 36;
constexpr int GENMIDI_NAME_BYTES = 32;

// The bank with these records, the others all zero. Records whose index is
// out of range are left out.
Bytes GenMidiBank(const std::vector<GenMidiRecord> &records, bool withNames);
