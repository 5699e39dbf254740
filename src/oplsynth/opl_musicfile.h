#pragma once
// A raw OPL capture ("RAWADATA", "DBRAWOPL", "ADLIB") and the emulators it
// plays on. No capture is decoded and no chip is emulated yet: the file
// keeps its bytes and renders silence.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/fstring.h"

class FileReader;

class OPLmusicFile
{
public:
	// Keeps the bytes from the reader's position to its end; the reader
	// stays the caller's.
	explicit OPLmusicFile(FileReader *reader);
	// A copy of a loaded capture whose output goes to a register dump.
	OPLmusicFile(const OPLmusicFile *source, const char *filename);
	virtual ~OPLmusicFile() = default;
	OPLmusicFile(const OPLmusicFile &) = delete;
	OPLmusicFile &operator=(const OPLmusicFile &) = delete;

	void SetLooping(bool loop);
	void Restart();
	// Float samples at the chip's rate; false ends the stream.
	bool ServiceStream(void *buffer, int bytes);
	// Plays the whole capture into the dump file.
	void Dump();
	// Builds the emulators again with the current core and chip count.
	void ResetChips();

	const std::vector<uint8_t> &Data() const { return Bytes; }
	const FString &DumpName() const { return DumpFile; }

#ifdef THYRREL_TEST_HOOKS
	// "SetLooping 1", "Restart", "ServiceStream 1024", "Dump", "ResetChips".
	std::vector<std::string> Calls;
	// "<file> <bytes>" for every Dump of any capture.
	static std::vector<std::string> Dumped;
#endif

private:
	void Record(const char *call);

	std::mutex Lock;
	std::vector<uint8_t> Bytes;
	FString DumpFile;
	bool Looping = false;
};
