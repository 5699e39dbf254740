#pragma once
// Instrument banks in the GENMIDI layout built from a few described records,
// the rest zero, through the writer the test game's generator uses; these
// describe voices with the OPL device's own record type.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "oplsynth/oplio.h"
#include "writers/genmidi_writer.h"

namespace GenMidi
{
struct FRecord
{
	int Index = 0;
	uint16_t Flags = 0;
	uint8_t FineTune = 128;
	uint8_t Note = 0;
	OPL2instrument Voice[2] = {};
};

// A carrier alone (the modulator silent, additive connection) with a slow
// release; basenote -12 so that MIDI note 69 sounds at 440 Hz.
OPL2instrument SineVoice();
// Two operators in series with feedback.
OPL2instrument FMVoice();
// A fast decay to silence.
OPL2instrument ClickVoice();

// Program 0 sine, program 1 FM, program 2 double voice (fine tune 160),
// record 128 (percussion note 35) a fixed-pitch click on note 60.
std::vector<FRecord> StandardRecords();

struct FOptions
{
	bool BadSignature = false;
	// Cut the image to this many bytes (SIZE_MAX keeps it whole).
	size_t CutTo = SIZE_MAX;
	// Instrument names after the records.
	bool WithNames = false;
};

std::vector<uint8_t> Build(const std::vector<FRecord> &records, const FOptions &options = {});
} // namespace GenMidi
