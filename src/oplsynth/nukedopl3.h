#pragma once
// A cycle-exact integer model of the OPL3: the chip's logarithmic sine and
// exponent tables, its envelope generator driven by a global timer, its
// phase generator, channel algorithms, rhythm and noise logic, one frame per
// step. Full panning adds per-channel float gains in place of the output
// bits.

#include <cstdint>

#include "oplsynth/opl.h"

class NukedOPL3 : public OPLChipEmulator
{
public:
	explicit NukedOPL3(bool fullpan);
	NukedOPL3(const NukedOPL3 &) = delete;
	NukedOPL3 &operator=(const NukedOPL3 &) = delete;

	void Reset() override;
	void WriteReg(int reg, int v) override;
	void Update(float *buffer, int length) override;
	void SetPanning(int c, float left, float right) override;

	enum EEnvelope : uint8_t
	{
		ENV_OFF = 0,
		ENV_ATTACK = 1,
		ENV_DECAY = 2,
		ENV_SUSTAIN = 3,
		ENV_RELEASE = 4,
	};

	enum EKind : uint8_t
	{
		KIND_2OP = 0,
		KIND_4OP_FIRST = 1,
		KIND_4OP_SECOND = 2,
		KIND_RHYTHM = 3,
	};

	struct Channel;

	struct Slot
	{
		Channel *channel = nullptr;
		int16_t out = 0, prevOut = 0, fbmod = 0;
		const int16_t *mod = nullptr;
		int16_t level = 511;            // 0 loudest, 511 silent
		uint16_t attenuation = 511;     // the envelope's output
		uint8_t inc = 0;
		uint8_t state = ENV_OFF;
		uint8_t rate = 0;
		uint8_t kslAttenuation = 0;
		const uint8_t *trem = nullptr;
		uint8_t vib = 0, egt = 0, ksr = 0, mult = 0, ksl = 0, tl = 0;
		uint8_t ar = 0, dr = 0, sl = 0, rr = 0, wave = 0;
		uint8_t key = 0; // bit 0: normal key, bit 1: rhythm key
		uint32_t phase = 0;
	};

	struct Channel
	{
		Slot *slots[2] = {nullptr, nullptr};
		Channel *pair = nullptr;
		const int16_t *out[4] = {};
		uint8_t kind = KIND_2OP;
		uint16_t fnum = 0;
		uint8_t block = 0, fb = 0, con = 0, alg = 0, ksv = 0;
		uint16_t leftMask = 0xFFFF, rightMask = 0xFFFF;
		float leftGain = 1.0f, rightGain = 1.0f;
	};

#ifdef THYRREL_TEST_HOOKS
	// Read access for the tests of the chip's state and tables.
	const Slot &SlotAt(int i) const { return slots[i]; }
	const Channel &ChannelAt(int i) const { return channels[i]; }
	uint32_t Noise() const { return noise; }
	uint16_t Timer() const { return timer; }
	uint8_t TremoloPosition() const { return tremoloPos; }
	uint8_t TremoloValue() const { return tremolo; }
	static uint16_t ExponentTable(int i);
	static uint16_t LogSineTable(int i);
#endif

private:
	void WriteOperator(int reg, int v);
	void WriteFrequency(int channel, int reg, int v);
	void WriteOutput(int channel, int v);
	void WriteRhythm(int v);
	void SetupAlgorithm(Channel &ch);
	void UpdateRate(Slot &s);
	void UpdateKSL(Slot &s);
	void KeyOn(Slot &s, uint8_t bit);
	void KeyOff(Slot &s, uint8_t bit);
	void KeyChannel(Channel &ch, bool on);

	void Feedback(Slot &s);
	void Phase(Slot &s);
	void Envelope(Slot &s);
	void Output(Slot &s);
	void Output(Slot &s, uint16_t phase);
	void FullStep(Slot &s);
	void PartialStep(Slot &s);
	int RhythmBit() const;
	int32_t Mix(bool right) const;
	void Frame(int16_t &left, int16_t &right);

	bool FullPan;
	bool fullPanCopy = false;
	Slot slots[36];
	Channel channels[18];
	uint16_t timer = 0;
	uint8_t newMode = 0, nts = 0, dvb = 0, dam = 0, rhythm = 0;
	uint8_t tremolo = 0, tremoloPos = 0, tremoloDir = 0;
	uint32_t noise = 0x306600;
	int16_t zeroMod = 0;
	uint8_t zeroTrem = 0;
	int32_t mixLeft = 0, mixRight = 0;
};
