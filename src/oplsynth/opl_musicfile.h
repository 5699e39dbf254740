#pragma once
// Raw OPL captures, a recorded stream of register writes: RDos raw
// ("RAWADATA"), IMF with a header ("ADLIB") and DOSBox raw versions 1 and 2
// ("DBRAWOPL"), replayed into the emulated chips at their recorded timing.

#include <cstdint>
#include <vector>

#include "oplsynth/opl_musicblock.h"

class FileReader;

class OPLmusicFile : public OPLmusicBlock
{
public:
	enum
	{
		RDosPlay,
		IMF,
		DosBox1,
		DosBox2,
	};

	// Reads the reader to its end; IsValid tells whether the capture is
	// one this player knows. The reader stays the caller's.
	explicit OPLmusicFile(FileReader *reader);
	// A copy of a loaded capture whose register writes go to a dump file.
	OPLmusicFile(const OPLmusicFile *source, const char *filename);
	~OPLmusicFile() override;

	bool IsValid() const { return data != nullptr; }
	void SetLooping(bool loop);
	void Restart() override;
	// Plays the whole capture at once into the register layer.
	void Dump();

protected:
	int PlayTick() override;

	int fileKind = RDosPlay;
	uint32_t dataLength = 0;
	int chipSelect = 0;

private:
	void Invalidate();
	bool Recognise();
	int PlayRDos(const uint8_t *end);
	int PlayIMF(const uint8_t *end);
	int PlayDosBox1(const uint8_t *end);
	int PlayDosBox2(const uint8_t *end);

	std::vector<uint8_t> Bytes;
};

// Where an IMF capture's records start and how many bytes of the file they
// may use, from its header; false when the header runs past the file.
bool OPLfindIMFData(const uint8_t *bytes, uint32_t length, uint32_t &start, uint32_t &dataLength);
