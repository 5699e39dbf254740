#pragma once
// The register layer between the music players and the emulated chips: it
// creates the chips with the selected core, numbers the voices across them
// and turns instrument, volume, pan and pitch requests into register writes.

#include <cstdint>

class OPLChipEmulator;

// One voice definition, 16 bytes as the instrument bank stores it.
struct OPL2instrument
{
	uint8_t trem_vibr_1; // modulator characteristic (register 0x20)
	uint8_t att_dec_1;   // modulator attack/decay (0x60)
	uint8_t sust_rel_1;  // modulator sustain/release (0x80)
	uint8_t wave_1;      // modulator waveform (0xE0)
	uint8_t scale_1;     // modulator key-scale bits of register 0x40
	uint8_t level_1;     // modulator output level bits of register 0x40
	uint8_t feedback;    // register 0xC0; bit 0 set is the additive connection
	uint8_t trem_vibr_2; // carrier characteristic
	uint8_t att_dec_2;   // carrier attack/decay
	uint8_t sust_rel_2;  // carrier sustain/release
	uint8_t wave_2;      // carrier waveform
	uint8_t scale_2;     // carrier key-scale bits
	uint8_t level_2;     // carrier output level
	uint8_t unused;
	int16_t basenote;    // offset in semitones
};
static_assert(sizeof(OPL2instrument) == 16);

class OPLio
{
public:
	static constexpr int MAXOPL2CHIPS = 8;

	OPLio() = default;
	OPLio(const OPLio &) = delete;
	OPLio &operator=(const OPLio &) = delete;
	virtual ~OPLio();

	// Creates the chips with the current core; returns how many exist.
	virtual int OPLinit(uint32_t numchips, bool stereo = false, bool initopl3 = false);
	virtual void OPLdeinit();
	// unit is an OPL2 register set: with an OPL3 core two units share a chip.
	virtual void OPLwriteReg(int unit, uint32_t reg, uint8_t data);
	virtual void SetClockRate(double samples_per_tick);
	virtual void WriteDelay(int ticks);

	void OPLwriteChannel(uint32_t regbase, uint32_t voice, uint8_t data1, uint8_t data2);
	void OPLwriteFreq(uint32_t voice, int note, int pitch, bool keyon);
	static uint32_t OPLconvertVolume(uint32_t level, uint32_t volume);
	void OPLwriteVolume(uint32_t voice, const OPL2instrument *instr, uint32_t volume);
	void OPLwritePan(uint32_t voice, const OPL2instrument *instr, int pan);
	void OPLwriteInstrument(uint32_t voice, const OPL2instrument *instr);
	void OPLshutup();
	void OPLwriteInitState(bool initopl3);

	// Owned; null where no chip exists.
	OPLChipEmulator *chipSlots[MAXOPL2CHIPS] = {};
	uint32_t voiceCount = 0;
	uint32_t chipCount = 0;
	bool opl3Mode = false;

private:
	OPLChipEmulator *ChipOfVoice(uint32_t voice) const;
	void DeleteChips();
};

// The register word (block in bits 10-12, frequency number in 0-9) of each
// step of 1/32 semitone; exposed for its tests.
extern const uint16_t OPLfrequencyTable[668];
extern const uint8_t OPLvolumeTable[128];
