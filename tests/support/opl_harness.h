#pragma once
// Chips and register layers that record what reaches them, register scripts
// for the voices the synthesis tests play, and rendering into fresh buffers.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "oplsynth/opl.h"
#include "oplsynth/oplio.h"

namespace OPLHarness
{
struct FRegWrite
{
	int reg;
	int value;
	bool operator==(const FRegWrite &) const = default;
};

struct FUnitWrite
{
	int unit;
	uint32_t reg;
	uint8_t value;
	bool operator==(const FUnitWrite &) const = default;
};

struct FPanCall
{
	int channel;
	float left, right;
};

// A silent chip that keeps every call made to it.
class FRecordingChip : public OPLChipEmulator
{
public:
	void Reset() override { Resets++; }
	void WriteReg(int reg, int v) override { Writes.push_back({reg, v}); }
	void Update(float *, int length) override { Updates.push_back(length); }
	void SetPanning(int c, float left, float right) override { Pans.push_back({c, left, right}); }

	int Resets = 0;
	std::vector<FRegWrite> Writes;
	std::vector<int> Updates;
	std::vector<FPanCall> Pans;
};

// A register layer that keeps every write, then passes it to the chips.
class FRecordingOPLio : public OPLio
{
public:
	void OPLwriteReg(int unit, uint32_t reg, uint8_t data) override
	{
		Writes.push_back({unit, reg, data});
		OPLio::OPLwriteReg(unit, reg, data);
	}

	std::vector<FUnitWrite> Writes;
};

// A carrier alone (the modulator at level 63, connection 1) on one channel.
struct FSineVoice
{
	int channel = 0;
	int fnum = 580;
	int block = 4;
	int mult = 1;
	int attack = 15, decay = 0, sustain = 0, release = 0;
	int waveform = 0;
	bool hold = true;     // register 0x20 bit 5
	bool ksr = false;     // register 0x20 bit 4: the full key-scale rate
	int level = 0;        // carrier total level, 0-63
	bool keyon = true;
};

// Two operators in series, the modulator feeding back on itself.
struct FFMVoice
{
	int channel = 0;
	int fnum = 580;
	int block = 4;
	int modMult = 1, carMult = 1;
	int modLevel = 16;
	int feedback = 5;
	bool tremolo = false, vibrato = false;
};

// The operator register offset of a channel's first operator.
int OperatorOffset(int channel);

std::vector<FRegWrite> OneSineVoice(const FSineVoice &v);
std::vector<FRegWrite> TwoOperatorFMVoice(const FFMVoice &v);
// Key on or off for a channel, keeping its block and frequency number.
std::vector<FRegWrite> KeyChannel(int channel, int fnum, int block, bool on);
// Instruments on channels 6-8, then rhythm mode with the given key bits
// (bass drum 0x10, snare 0x08, tom-tom 0x04, top cymbal 0x02, hi-hat 0x01).
std::vector<FRegWrite> RhythmOn(int keyBits);

void Apply(OPLChipEmulator &chip, const std::vector<FRegWrite> &writes);

// ---- OPL3 set-up ----

// Register 0x105: OPL3 mode on or off (OPL2-compatible).
std::vector<FRegWrite> OPL3Mode(bool on);
// The same script moved to bank 1 (channels 9-17): every register but the
// chip-wide 0x01, 0x08 and 0xBD gains 0x100.
std::vector<FRegWrite> OnBank1(const std::vector<FRegWrite> &writes);
// Register 0xC0 of a channel (0-17) with the output bits: left (bit 4),
// right (bit 5), besides feedback and connection.
FRegWrite RouteChannel(int channel, bool left, bool right, int feedback = 0, int connection = 1);

// A 4-operator voice on the pair first / first + 3 (first 0-2 of bank 0):
// operators A, B (first channel) and C, D (second), each at full level or
// silenced at TL 63, with the two channels' connections. Sets the pair bit
// in 0x104 and routes the pair to both sides; OPL3 mode is left to the
// caller.
struct FFourOpVoice
{
	int first = 0;
	int connection1 = 0, connection2 = 0;
	bool audible[4] = {true, true, true, true};
	int fnum = 580, block = 4;
};
std::vector<FRegWrite> FourOperatorVoice(const FFourOpVoice &v);

// (F-number, block, MULT) rows every core's pitch is checked against.
struct FPitchCase
{
	int fnum, block, mult;
};
extern const std::vector<FPitchCase> PITCH_CASES;
double Multiple(int mult);
double ExpectedPitch(const FPitchCase &c);

// Renders the frames into a buffer of zeros (of any length, 0 included).
std::vector<float> RenderMono(OPLChipEmulator &chip, int frames);
std::vector<float> RenderStereo(OPLChipEmulator &chip, int frames);
} // namespace OPLHarness
