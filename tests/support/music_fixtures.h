#pragma once
// Generated music files that no format reader decodes by itself: gzip
// wrappers, CD track shortcuts and raw OPL capture headers; and a CD drive
// a test can present to the CD layer.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/i_cd.h"

using FBytes = std::vector<uint8_t>;

// A gzip file of the data: raw deflate under a hand-written header with
// the chosen optional fields, and a trailer whose size is the data's plus
// SizeError.
struct FGzipFile
{
	std::string Name;    // stored with flag 8 when not empty
	std::string Comment; // stored with flag 16 when not empty
	FBytes Extra;        // stored with flag 4 when not empty
	bool HeaderCrc = false;
	int64_t SizeError = 0;
	// Used as the stored size in place of the real one when not negative.
	int64_t StoredSize = -1;
	FBytes Build(const FBytes &data) const;
};

// A "RIFF" ... "CDDA" shortcut: a leading chunk, then "fmt " holding the
// track and the disc id.
FBytes CDDAShortcut(int track, uint32_t discId, bool withFmt = true);

// A raw OPL capture: the header ("RAWADATA", "DBRAWOPL" or "ADLIB") and a
// few register writes after it.
FBytes RawOPLCapture(const std::string &signature);

// Answers as a drive holding one disc with a number of tracks, and writes
// down every call.
class FTestCDDrive : public FCDTestDrive
{
public:
	FTestCDDrive() { CDTestDrive = this; }
	~FTestCDDrive() override { CDTestDrive = nullptr; }
	FTestCDDrive(const FTestCDDrive &) = delete;
	FTestCDDrive &operator=(const FTestCDDrive &) = delete;

	bool Init(int device) override;
	bool InitID(unsigned int id, int guess) override;
	bool UnEject() override { return true; }
	bool Play(int track, bool looping) override;
	bool PlayCD(bool looping) override;
	bool Resume() override;
	bool CheckTrack(int track) override;
	int GetMode() override { return Mode; }
	void Close() override {}
	void Eject() override {}
	void Stop() override;
	void PlayNoWait(int, bool) override {}
	void PlayCDNoWait(bool) override {}
	void Pause() override;

	unsigned DiscId = 0x1234ABCD;
	int Tracks = 5;
	// 3 while playing, as a drive reports it.
	int Mode = 0;
	// "Init -1", "InitID 1234abcd -1", "CheckTrack 2", "Play 2 1",
	// "PlayCD 0", "Pause", "Resume", "Stop".
	std::vector<std::string> Calls;
};
