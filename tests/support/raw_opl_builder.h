#pragma once
// Raw OPL captures of the four formats built from a list of events.

#include <cstdint>
#include <string>
#include <vector>

namespace RawOPL
{
// A register write (Reg >= 0) on a chip, then Delay ticks. Reg -1 is a
// delay alone; Reg -2 an RDos clock change to Value.
struct FEvent
{
	int Chip = 0;
	int Reg = 0;
	int Value = 0;
	int Delay = 0;
};

struct FRDosOptions
{
	int Divisor = 0x1000;
	bool NoEnd = false;
};
std::vector<uint8_t> RDos(const std::vector<FEvent> &events, const FRDosOptions &options = {});

struct FIMFOptions
{
	std::string Title = "title";
	std::string Text = "text";
	bool TerminateText = true;
	// The data length field: -1 the records' length, else this value.
	int64_t LengthField = -1;
	bool EndMarker = false;
};
// Chip is ignored: IMF has one chip.
std::vector<uint8_t> IMF(const std::vector<FEvent> &events, const FIMFOptions &options = {});

struct FDosBox1Options
{
	int Major = 0;
	// -1: the commands' length.
	int64_t LengthField = -1;
	int HardwareType = 0;
};
// Delays in milliseconds.
std::vector<uint8_t> DosBox1(const std::vector<FEvent> &events, const FDosBox1Options &options = {});

struct FDosBox2Options
{
	int Major = 2, Minor = 0;
	int Format = 0, Compression = 0;
	int ShortDelay = 0x7E, LongDelay = 0x7F;
	// -1: the pairs' count.
	int64_t PairsField = -1;
};
std::vector<uint8_t> DosBox2(const std::vector<FEvent> &events, const FDosBox2Options &options = {});

// Where each format's header ends (the first byte of song data).
constexpr size_t RDOS_HEADER = 10;
constexpr size_t DOSBOX1_HEADER = 24;
} // namespace RawOPL
