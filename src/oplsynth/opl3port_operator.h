#pragma once
// The operators of the OPL3 port: envelopes in decibels and phases in
// fractions of a cycle, both in double precision, reading shared tables of
// waveforms, levels, attack curve, tremolo and vibrato. The rhythm kinds
// replace the waveform stage with the percussion rules.

#include <cmath>

namespace OPL3Port
{
class OPL3;

constexpr int TREMOLO_TABLE_SIZE = 13436; // 49716 / 3.7
constexpr int VIBRATO_TABLE_SIZE = 8192;

// Built by the first chip object and freed by the last (see OPL3).
struct FTables
{
	double waveforms[8][1024];
	double dB2Level[480];
	double attackTable[416];
	double vibrato[2][VIBRATO_TABLE_SIZE];
	double tremolo[2][TREMOLO_TABLE_SIZE];

	FTables();
};
extern FTables *Tables;

// Rounds to nearest, ties to even, and keeps the whole range: the phase of
// a held note keeps growing and would overflow a 32-bit conversion.
inline long long RoundIndex(double v)
{
	return (long long)std::nearbyint(v);
}

class EnvelopeGenerator
{
public:
	enum Stage
	{
		ATTACK = 0,
		DECAY = 1,
		SUSTAIN = 2,
		RELEASE = 3,
		OFF = 4,
	};

	int stage = OFF;
	int actualAttackRate = 0, actualDecayRate = 0, actualReleaseRate = 0;
	double xAttackIncrement = 0, xMinimumInAttack = 0;
	double dBdecayIncrement = 0, dBreleaseIncrement = 0;
	double attenuation = 0, totalLevel = 0, sustainLevel = 0;
	double x = 6.584962500721156; // log2(96)
	double envelope = -96;

	void setActualSustainLevel(int sl);
	void setTotalLevel(int tl);
	void setAtennuation(int f_number, int block, int ksl);
	void setActualAttackRate(int attackRate, int ksr, int keyScaleNumber);
	void setActualDecayRate(int decayRate, int ksr, int keyScaleNumber);
	void setActualReleaseRate(int releaseRate, int ksr, int keyScaleNumber);
	// One step of the envelope; returns the linear level.
	double getEnvelope(const OPL3 &chip, int egt, int am);
	void keyOn();
	void keyOff();
};

class PhaseGenerator
{
public:
	double phase = 0;          // cycles, not wrapped
	double phaseIncrement = 0; // cycles per frame

	void setFrequency(int f_number, int block, int mult);
	double getPhase(const OPL3 &chip, int vib);
	void keyOn() { phase = 0; }
};

class Operator
{
public:
	explicit Operator(int baseAddress) : operatorBaseAddress(baseAddress) {}

	static constexpr double noModulator = 0;

	int operatorBaseAddress;
	int am = 0, vib = 0, egt = 0, ksr = 0, mult = 0, ksl = 0, tl = 0;
	int ar = 0, dr = 0, sl = 0, rr = 0, ws = 0;
	int keyScaleNumber = 0, f_number = 0, block = 0;
	PhaseGenerator phaseGenerator;
	EnvelopeGenerator envelopeGenerator;
	double envelope = 0; // last linear envelope
	double phase = 0;    // last phase

	void update_AM1_VIB1_EGT1_KSR1_MULT4(const OPL3 &chip);
	void update_KSL2_TL6(const OPL3 &chip);
	void update_AR4_DR4(const OPL3 &chip);
	void update_SL4_RR4(const OPL3 &chip);
	void update_5_WS3(const OPL3 &chip);
	void updateOperator(const OPL3 &chip, int ksn, int f_num, int blk);

	double getOperatorOutput(const OPL3 &chip, double modulator);
	void keyOn();
	void keyOff();

protected:
	// Envelope, level and waveform mask: steps 1 to 4 of an output step,
	// without storing the mask when `store` is false.
	double StepEnvelope(const OPL3 &chip, bool storeWaveform, int &waveform);
	double getOutput(double modulator, double outputPhase, int waveform) const;
};

class TopCymbalOperator : public Operator
{
public:
	TopCymbalOperator() : Operator(0x15) {}
	double getOperatorOutput(const OPL3 &chip, double modulator);
	// The cymbal rule against the other operator's phase; 0 outside the
	// narrow window of the own phase.
	double CymbalOutput(double ownPhase, double externalPhase, double env, int waveform) const;
};

class HighHatOperator : public TopCymbalOperator
{
public:
	HighHatOperator() { operatorBaseAddress = 0x11; }
	double getOperatorOutput(const OPL3 &chip, double modulator);
};

class SnareDrumOperator : public Operator
{
public:
	SnareDrumOperator() : Operator(0x14) {}
	double getOperatorOutput(const OPL3 &chip, double modulator);
};

// A plain operator at the tom-tom's address.
class TomTomOperator : public Operator
{
public:
	TomTomOperator() : Operator(0x12) {}
};
} // namespace OPL3Port
