#pragma once
// The emulated OPL chip as the register layer and the OPL stream see it.
// Every core runs at the chip's own rate of 49,716 frames per second
// (a 3,579,545 Hz master clock divided by 72) and never resamples.

class OPLChipEmulator
{
public:
	virtual ~OPLChipEmulator() = default;
	// Back to the power-on state.
	virtual void Reset() = 0;
	// Only the low eight bits of the value count; which bits of the register
	// number count depends on the core (OPL2: the low eight).
	virtual void WriteReg(int reg, int v) = 0;
	// Adds the frames to what the buffer already holds; never overwrites.
	// One float per frame for a mono core, two (left, right) otherwise.
	virtual void Update(float *buffer, int length) = 0;
	// Gains of one channel, heard only on a chip made with full panning.
	virtual void SetPanning(int c, float left, float right) = 0;
};

// Each returns a new chip in its power-on state; the caller owns it.
OPLChipEmulator *YM3812Create(bool fullpan);
OPLChipEmulator *DBOPLCreate(bool fullpan);
OPLChipEmulator *OPL3PortCreate(bool fullpan);
OPLChipEmulator *NukedOPL3Create(bool fullpan);
