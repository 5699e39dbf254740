#pragma once
// The OPL stream: runs the chips for the frames that fit before the next
// music tick, then advances the song one tick, and takes away any DC offset
// the chips put out.

#include "oplsynth/musicblock.h"
#include "softsynths/critsec.h"

class OPLmusicBlock : public musicBlock
{
public:
	OPLmusicBlock();
	~OPLmusicBlock() override;

	// Fills bytes of 32-bit float frames (stereo in OPL3 mode or with wide
	// panning, else mono); false once the song has ended.
	bool ServiceStream(void *buff, int numbytes);
	// Builds the chips again with the current chip count.
	void ResetChips();
	virtual void Restart();
	// count is the number of floats, both channels of a frame counted.
	void OffsetSamples(float *buff, int count);

protected:
	// Runs one tick; the ticks until the next, 0 at the end of the song.
	virtual int PlayTick() = 0;

	double samplesToTick = 0;
	double tickLength = 0;
	int chipsInUse = 0;
	bool looped = false;
	double dcOffset = 0;
	bool widePan = false;
	FCriticalSection streamLock;

private:
	void RenderFrames(float *buff, int frames, int channels);
};
