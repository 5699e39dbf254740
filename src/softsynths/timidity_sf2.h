#pragma once
// A SoundFont 2 file as the sample synthesizer keeps it: its presets,
// instruments, zones, generators and sample headers, with the sample data
// read from the file on first use.

#include <cstdint>
#include <vector>

#include "softsynths/timidity.h"

class FileReader;

namespace Timidity
{
struct SFRange
{
	uint8_t Lo, Hi;
};

struct SFPreset
{
	char Name[21];
	uint8_t LoadOrder : 7;
	uint8_t bHasGlobalZone : 1;
	uint16_t Program;
	uint16_t Bank;
	uint16_t BagIndex;
};

struct SFBag
{
	uint16_t GenIndex;
	SFRange KeyRange;
	SFRange VelRange;
	int Target; // instrument (preset zones) or sample (instrument zones); -1 none
};

struct SFGenerator
{
	uint16_t Oper;
	int16_t Amount; // or two range bytes, low first
};

struct SFInst
{
	char Name[21];
	uint8_t Pad : 7;
	uint8_t bHasGlobalZone : 1;
	uint16_t BagIndex;
};

struct SFSample
{
	float *InMemoryData; // owned by the font; null until loaded
	uint32_t Start, End, StartLoop, EndLoop; // frames of the sample pool
	uint32_t SampleRate;
	uint8_t OriginalPitch;
	int8_t PitchCorrection;
	uint16_t SampleLink;
	uint16_t SampleType;
	char Name[21];
};

// Generator set slots the synthesizer reads.
enum
{
	GEN_keyRange = 0,
	GEN_velRange = 1,
	GEN_index = 2,
	GEN_pan = 13,
	GEN_delayVolEnv = 26,
	GEN_initialAttenuation = 34,
	GEN_coarseTune = 35,
	GEN_fineTune = 36,
	GEN_scaleTuning = 37,
	GEN_startAddrsOffset = 38,
	GEN_startAddrsCoarseOffset = 39,
	GEN_endAddrsOffset = 40,
	GEN_endAddrsCoarseOffset = 41,
	GEN_startloopAddrsOffset = 42,
	GEN_startloopAddrsCoarseOffset = 43,
	GEN_endloopAddrsOffset = 44,
	GEN_endloopAddrsCoarseOffset = 45,
	GEN_keynum = 46,
	GEN_velocity = 47,
	GEN_sampleModes = 48,
	GEN_exclusiveClass = 49,
	GEN_overridingRootKey = 50,
	GEN_NumSlots = 51,
};

// The generators of one zone pair, after accumulation.
struct SFGenComposite
{
	int16_t Slot[GEN_NumSlots];
};

struct SFPerc
{
	SFPreset *Preset;
	uint8_t Program; // the drum set: the preset's program
	uint8_t Key;
	SFRange VelRange;
	SFGenComposite Generators;
	uint16_t SampleIndex;
	uint8_t LoadOrder;
};

// The standard's defaults.
SFGenComposite DefaultGenerators();

class SFFile : public FontFile
{
public:
	explicit SFFile(const char *filename);
	~SFFile() override;

	Instrument *LoadInstrument(Renderer *song, int drum, int bank, int program) override;
	Instrument *LoadInstrumentOrder(Renderer *song, int order, int drum, int bank, int program) override;
	void SetOrder(int order, int drum, int bank, int program) override;
	void SetAllOrders(int order) override;

	// After reading: disables broken zones and finds global ones.
	void CheckBags();
	// False when the file asks for more zone pairs than any font needs.
	bool TranslatePercussions();

	Instrument *LoadPreset(Renderer *song, SFPreset *preset);
	Instrument *LoadPercussion(Renderer *song, SFPerc *perc);
	void LoadSample(SFSample *sample);
	void ApplyGeneratorsToRegion(const SFGenComposite *gen, SFSample *sfsamp, Renderer *song, Sample *sp);
	void SetInstrumentGenerators(SFGenComposite *composite, int start, int stop);
	void AddPresetGenerators(SFGenComposite *composite, int start, int stop, SFPreset *preset);

	std::vector<SFPreset> Presets;
	std::vector<SFBag> PresetBags;
	std::vector<SFGenerator> PresetGenerators;
	std::vector<SFInst> Instruments;
	std::vector<SFBag> InstrBags;
	std::vector<SFGenerator> InstrGenerators;
	std::vector<SFSample> Samples;
	std::vector<SFPerc> Percussion;
	bool HavePresetBags = false, HavePresetGens = false, HaveInstrBags = false, HaveInstrGens = false;
	long SampleDataOffset = 0;
	long SampleDataLSBOffset = 0;
	uint32_t SizeSampleData = 0; // 16-bit values in the pool
	uint32_t SizeSampleDataLSB = 0;
	int MinorVersion = 0;

private:
	void CheckZones(int start, int stop, bool instr);
	void TranslatePercussionPreset(SFPreset *preset);
	void TranslatePercussionPresetZone(SFPreset *preset, SFBag *pzone);
	void AddPresetGeneratorsFrom(SFGenComposite *composite, int start, int stop, bool *gen_set);
};

// The parsed font, linked at the head of the list, or null (after printing
// why, unless the file is no font at all).
SFFile *ReadSF2(const char *filename, FileReader *f);
} // namespace Timidity
