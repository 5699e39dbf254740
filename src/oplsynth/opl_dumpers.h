#pragma once
// Register dumps: a register layer whose only "chip" writes every register
// write and every delay to a file, as an RDos raw capture or, for a name
// ending in ".dro", a DOSBox raw capture (version 1).

#include <cstdint>
#include <cstdio>

#include "core/fstring.h"
#include "oplsynth/opl.h"
#include "oplsynth/oplio.h"

class OPLDump : public OPLChipEmulator
{
public:
	explicit OPLDump(FILE *file) : File(file) {}
	~OPLDump() override;
	OPLDump(const OPLDump &) = delete;
	OPLDump &operator=(const OPLDump &) = delete;

	void Reset() override {}
	void Update(float *, int) override {}
	void SetPanning(int, float, float) override {}
	virtual void SetClockRate(double samples_per_tick) = 0;
	virtual void WriteDelay(int ticks) = 0;

protected:
	void Put8(int v);
	void Put16(int v);
	void Put32(uint32_t v);

	FILE *File;
	double msPerTick = 0;
	double timeMs = 0;
	int writtenMs = 0;
	int delayScale = 1;
	uint8_t lastChip = 0;
	// RDos: the clock divisor has still to be written. DOSBox: two chips.
	uint8_t flag = 0;
};

class OPL_RDOSdump : public OPLDump
{
public:
	explicit OPL_RDOSdump(FILE *file);
	~OPL_RDOSdump() override;

	void WriteReg(int reg, int v) override;
	void SetClockRate(double samples_per_tick) override;
	void WriteDelay(int ticks) override;
};

class OPL_DOSBOXdump : public OPLDump
{
public:
	OPL_DOSBOXdump(FILE *file, bool dual);
	~OPL_DOSBOXdump() override;

	void WriteReg(int reg, int v) override;
	void SetClockRate(double samples_per_tick) override;
	void WriteDelay(int ticks) override;
};

class DiskWriterIO : public OPLio
{
public:
	explicit DiskWriterIO(const char *filename);

	// 1 or 2 "chips" (two make the second chip's writes arrive as register +
	// 0x100); 0 when the file cannot be opened.
	int OPLinit(uint32_t numchips, bool stereo = false, bool initopl3 = false) override;
	void SetClockRate(double samples_per_tick) override;
	void WriteDelay(int ticks) override;

	FString Filename;

private:
	OPLDump *Writer() const;
};
