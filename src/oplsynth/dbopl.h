#pragma once
// An OPL3 core in floating point: 36 operators whose envelopes are amplitude
// multipliers with a cubic attack curve, a linear 16-bit sine table,
// per-frame tremolo and vibrato tables, 2- and 4-operator channels and the
// rhythm section with random noise. It renders in blocks of at most 512
// frames, so its work buffers are fixed.

#include <cstdint>

#include "oplsynth/opl.h"

class DBOPL : public OPLChipEmulator
{
public:
	explicit DBOPL(bool fullpan);
	DBOPL(const DBOPL &) = delete;
	DBOPL &operator=(const DBOPL &) = delete;

	void Reset() override;
	void WriteReg(int reg, int v) override;
	void Update(float *buffer, int length) override;
	void SetPanning(int c, float left, float right) override;

	enum EState : uint8_t
	{
		ATTACK = 0,
		DECAY = 1,
		RELEASE = 2,
		SUSTAIN = 3,
		SUSTAIN_NOHOLD = 4,
		OFF = 5,
	};

	static constexpr int BLOCK = 512;
	static constexpr int OPERATORS = 36;

	struct Op
	{
		int32_t out = 0, prevOut = 0;
		uint32_t phase = 0, wavePos = 0, incr = 0; // 16.16 fixed point
		double amp = 0, stepAmp = 0, vol = 0, sustain = 0;
		int32_t fbMul = 0;
		double a0 = 0, a1 = 1, a2 = 0, a3 = 0, decayMul = 1, releaseMul = 1;
		uint8_t state = OFF;
		int32_t ksOffset = 0, fnumHigh = 0;
		int32_t waveStart = 1024, waveMask = 1023;
		uint8_t wave = 0;
		uint32_t act = 0; // bit 0: key from 0xB0, bit 1: rhythm key
		bool hold = false, vib = false, trem = false;
		uint32_t genPos = 0, envStep = 0;
		uint32_t attackMask = 0, decayMask = 0, releaseMask = 0;
		uint8_t skipPos = 0, skipMask = 0;
		bool first4op = false, attached4op = false;
		float left = 1.0f, right = 1.0f;
	};

#ifdef THYRREL_TEST_HOOKS
	// Read access for the tests of the tables and the operators.
	const Op &Operator(int i) const { return ops[i]; }
	double FrequencyMultiplier(int i) const { return freqMul[i]; }
	uint32_t VibratoIncrement() const { return vibInc; }
	uint32_t TremoloIncrement() const { return tremInc; }
	uint32_t EnvelopeClock() const { return envClock; }
	int TremoloTable(int i) const { return tremTable[i]; }
	static int16_t WaveTable(int i);
	static uint8_t KSLTable(int block, int i);
#endif

private:
	bool OPL3Mode() const { return regs[0x105] & 1; }
	bool PairActive(int firstChannel) const;
	int OwnerChannel(int channel) const;
	void UpdateOperator(int op);
	void UpdateAll();
	void SetFrequency(int channel);
	void SetEnvelopes(Op &o, int ar, int dr, int rr);
	void KeyOn(Op &o, uint32_t bit);
	void KeyOff(Op &o, uint32_t bit);
	void WriteRhythm(int v);
	void WriteChannelFreq(int bank, int reg, int v);

	void Step(Op &o, int32_t vib, uint32_t m, uint32_t trem);
	void Envelope(Op &o);
	void Output(Op &o, uint32_t m, uint32_t trem);
	int32_t Feedback(const Op &o) const;
	void RenderRhythm(int frames);
	void RenderChannel(int channel, int frames);
	void RenderBlock(int frames);
	void Out(int frame, int32_t value, const Op &gainOp);
	int32_t VibInput(const Op &o, int frame) const;
	uint32_t TremInput(const Op &o, int frame) const;

	bool FullPan;
	uint8_t regs[512];
	uint8_t waveSel[2][32];
	Op ops[OPERATORS];
	int sampleRate = 49716;
	double rateRecip = 1.0 / 49716;
	double freqMul[16];
	int vibTable[8];
	uint32_t vibPos = 0, vibInc = 0;
	int tremTable[2 * 53];
	uint32_t tremPos = 0, tremInc = 0;
	uint32_t envClock = 0;
	uint8_t status = 0;

	float leftBlock[BLOCK], rightBlock[BLOCK];
	int32_t vibBlock[BLOCK];
	uint32_t tremBlock[BLOCK];
};
