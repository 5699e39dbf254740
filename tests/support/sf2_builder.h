#pragma once
// A minimal SoundFont 2 file for the synthesizers' tests: one looped sine
// sample (1,000 frames at 44,100 Hz, root key 69), one instrument on it, and
// two presets on that instrument (bank 0 program 0, bank 128 program 0).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct FSF2Options
{
	// Cycles of the sine in the sample's 1,000 frames.
	int SineCycles = 10;
	// Peak of the sine, of 32,767.
	int Peak = 16000;
};

// The whole file, as bytes in a string (for TempDir::Write).
std::string BuildSoundFont2(const FSF2Options &options = {});

// The description form: any number of presets, instruments and samples.
struct FSF2Gen
{
	int Oper;
	int Amount; // a range is lo | (hi << 8)
};

struct FSF2Zone
{
	std::vector<FSF2Gen> Gens;
	// The instrument (preset zones) or sample (instrument zones), appended as
	// the zone's last generator; -1 for a global zone.
	int Target = -1;
};

struct FSF2PresetDesc
{
	std::string Name = "preset";
	int Program = 0;
	int Bank = 0;
	std::vector<FSF2Zone> Zones;
};

struct FSF2InstrumentDesc
{
	std::string Name = "instrument";
	std::vector<FSF2Zone> Zones;
};

struct FSF2SampleDesc
{
	std::string Name = "sample";
	std::vector<int> Data; // 16-bit values
	// Relative to the sample's data; the positions in the pool are the
	// builder's.
	uint32_t LoopStart = 0, LoopEnd = 0;
	uint32_t Rate = 22050;
	int Pitch = 60;
	// Pool positions, when they must lie.
	std::optional<uint32_t> Start, End;
};

struct FSF2Desc
{
	int Major = 2, Minor = 1;
	std::string Form = "sfbk";
	// Unknown INFO chunks, which a reader skips.
	std::vector<std::pair<std::string, std::string>> InfoChunks;
	std::vector<FSF2SampleDesc> Samples;
	// The low bytes of a 24-bit pool, one per 16-bit value, when set.
	std::optional<std::vector<uint8_t>> Sm24;
	std::vector<FSF2PresetDesc> Presets;
	std::vector<FSF2InstrumentDesc> Instruments;
	// Changes a chunk (its identifier, its body) before it is written: the
	// faults a reader must refuse.
	std::function<void(std::string &id, std::string &body)> Mangle;
};

std::string BuildSoundFont2From(const FSF2Desc &desc);

// Little-endian 16-bit value at a place of a chunk body.
void SF2Poke16(std::string &body, size_t at, int value);
