#pragma once
// Tracker modules written from their layouts: a four-channel ProTracker
// module, minimal S3M and XM files, Impulse Tracker files with a chosen
// channel layout, and signature-only files for the other formats.

#include <cstdint>
#include <string>
#include <vector>

using FBytes = std::vector<uint8_t>;

// "M.K.": one looped square-wave sample, an 8-row pattern that ends in a
// pattern break, played by two orders. The song keeps the starting speed
// of 6 ticks a row, 20 ms each at 125 BPM: 96 ticks in all, and every pass
// of a looping song is the same.
struct FProTrackerModule
{
	std::string Title = "square";
	// Orders, each naming pattern 0 unless Patterns is larger.
	int Orders = 2;
	// The second pattern, when 2, plays a note an octave up.
	int Patterns = 1;
	FBytes Build() const;
};
// Frames of the ProTracker module's two orders at 44,100 Hz.
constexpr long ProTrackerSongFrames = 96 * 882;

// A minimal S3M and XM: one order of one empty 64-row pattern.
FBytes MinimalS3M();
FBytes MinimalXM();

// An IT file of one sample and the given patterns, each a list of the
// channels (0 based) that carry a note on its first row.
struct FITModule
{
	std::vector<std::vector<int>> Patterns = {{0}};
	// A "CNAM" block of this many bytes when not 0.
	uint32_t ChannelNameBytes = 0;
	// Entries of the edit history.
	int EditHistory = 1;
	// Makes the offset of the last pattern point past the end of the file.
	bool PatternPastEnd = false;
	// Makes the packed length of the last pattern run past the end.
	bool PatternLengthPastEnd = false;
	uint16_t TrackerVersion = 0x0214;
	uint16_t FormatVersion = 0x0214;
	FBytes Build() const;
};

// The first bytes of a row of the sniffing table, padded to size with
// 0xFF: data no reader accepts.
FBytes SignatureOnly(const std::string &name, size_t size = 1200);
// The names SignatureOnly knows.
std::vector<std::string> SignatureNames();
