#pragma once
// The OPL2 core: one emulated YM3812 with nine two-operator channels, the
// rhythm section, four waveforms, tremolo and vibrato, and per-channel gains
// for full panning. All synthesis is integer and table driven.

#include <cstdint>

#include "oplsynth/opl.h"

class YM3812 : public OPLChipEmulator
{
public:
	explicit YM3812(bool fullpan);
	YM3812(const YM3812 &) = delete;
	YM3812 &operator=(const YM3812 &) = delete;

	void Reset() override;
	void WriteReg(int reg, int v) override;
	void Update(float *buffer, int length) override;
	void SetPanning(int c, float left, float right) override;

	enum EEnvelopeState : uint8_t
	{
		EG_OFF = 0,
		EG_REL = 1,
		EG_SUS = 2,
		EG_DEC = 3,
		EG_ATT = 4,
	};

	struct OPL_SLOT
	{
		uint32_t Cnt = 0;  // 16.16 phase; bits 16-25 index the waveform
		uint32_t Incr = 0; // channel frequency increment × multiplier
		uint8_t FB = 0;    // feedback shift, 0 for none (first operator only)
		uint8_t CON = 0;   // connection (first operator only)
		int32_t *connect = nullptr; // where the first operator's output goes
		int32_t op1_out[2] = {0, 0}; // the first operator's last two outputs

		uint8_t mul = 0;
		uint8_t KSR = 0; // key-scale-rate shift: 0 or 2
		uint8_t ksr = 0; // key-scale rate: key code >> KSR

		uint32_t ar = 0, dr = 0, rr = 0; // rate bases: 0, or 16 + 4 × field
		uint8_t eg_sh_ar = 0, eg_sel_ar = 0;
		uint8_t eg_sh_dr = 0, eg_sel_dr = 0;
		uint8_t eg_sh_rr = 0, eg_sel_rr = 0;

		uint8_t eg_type = 0; // set: the level holds at sustain until key off
		uint8_t state = EG_OFF;
		int32_t volume = 511; // attenuation: 0 loudest, 511 silent
		uint32_t sl = 0;
		uint32_t TL = 0;
		uint8_t ksl = 31;
		int32_t TLL = 0; // total level with key scaling

		uint32_t key = 0; // bit 0 from register 0xB0, bit 1 from the rhythm register
		uint32_t AMmask = 0;
		uint8_t vib = 0;
		uint16_t wavetable = 0; // waveform offset: 0, 1024, 2048 or 3072
	};

	struct OPL_CH
	{
		OPL_SLOT SLOT[2];
		uint32_t block_fnum = 0; // frequency number in bits 0-9, block in 10-12
		uint32_t fc = 0;         // frequency increment
		uint32_t ksl_base = 0;
		uint8_t kcode = 0;
		float LeftVol = 0.70710677f;
		float RightVol = 0.70710677f;
	};

#ifdef THYRREL_TEST_HOOKS
	// Read access for the tests of the chip's state.
	const OPL_CH &Channel(int c) const { return P_CH[c]; }
	uint32_t EnvelopeTimer() const { return eg_timer; }
	uint32_t EnvelopeCounter() const { return eg_cnt; }
	uint32_t Noise() const { return noise_rng; }
	uint8_t Mode() const { return mode; }
	uint32_t TremoloCounter() const { return lfo_am_cnt; }
	uint32_t VibratoCounter() const { return lfo_pm_cnt; }
	uint32_t FrequencyTable(int i) const { return freqtable[i]; }
#endif

private:
	struct FCounters
	{
		uint32_t am_cnt, pm_cnt, eg_timer, eg_cnt;
	};

	void WriteRegister(int r, int v);
	void SetSlotMul(int slot, int v);
	void SetSlotKsl(int slot, int v);
	void SetSlotAr(int slot, int v);
	void SetSlotSr(int slot, int v);
	void SetChannelFrequency(OPL_CH &ch, uint32_t block_fnum);
	void WriteRhythm(int v);
	void KeyOn(OPL_SLOT &slot, uint32_t key_set);
	void KeyOff(OPL_SLOT &slot, uint32_t key_set);
	void CalcSlotFrequency(const OPL_CH &ch, OPL_SLOT &slot);
	void AdvanceLFO(FCounters &c);
	void AdvanceEnvelopes(FCounters &c, int first_channel, int last_channel);
	void EnvelopeStep(OPL_SLOT &op, uint32_t c) const;
	void PhaseStep(const OPL_CH &ch, OPL_SLOT &op) const;
	uint32_t Envelope(const OPL_SLOT &op) const;
	void CalcChannel(OPL_CH &ch);
	void CalcRhythm();
	void UpdateChannel(OPL_CH &ch, const FCounters &saved, float *buffer, int length);
	void UpdateRhythm(const FCounters &saved, float *buffer, int length);

	bool FullPan;
	OPL_CH P_CH[9];

	uint32_t eg_cnt = 0;
	uint32_t eg_timer = 0;
	uint32_t lfo_am_cnt = 0;
	uint32_t lfo_pm_cnt = 0;
	uint8_t lfo_am_depth = 0;
	uint8_t lfo_pm_depth_range = 0;
	uint8_t rhythm = 0;
	uint32_t noise_rng = 1;
	uint32_t noise_p = 0;
	uint8_t wavesel = 0;
	uint8_t mode = 0;
	uint8_t T[2] = {0, 0};
	uint8_t st[2] = {0, 0};
	uint8_t status = 0;
	uint8_t statusmask = 0;
	uint32_t freqtable[1024];

	// Per-frame values of the one frame being computed.
	int32_t phase_modulation = 0; // the carrier's phase-modulation input
	int32_t output = 0;
	uint32_t LFO_AM = 0;
	uint32_t LFO_PM = 0; // vibrato column
};
