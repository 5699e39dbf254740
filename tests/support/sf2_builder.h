#pragma once
// A minimal SoundFont 2 file for the synthesizers' tests: one looped sine
// sample (1,000 frames at 44,100 Hz, root key 69), one instrument on it, and
// two presets on that instrument (bank 0 program 0, bank 128 program 0).

#include <cstdint>
#include <string>

struct FSF2Options
{
	// Cycles of the sine in the sample's 1,000 frames.
	int SineCycles = 10;
	// Peak of the sine, of 32,767.
	int Peak = 16000;
};

// The whole file, as bytes in a string (for TempDir::Write).
std::string BuildSoundFont2(const FSF2Options &options = {});
