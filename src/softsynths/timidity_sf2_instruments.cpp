// Instruments of a SoundFont 2 file: the zone check after reading, the
// accumulation of generators, percussion entries, presets and sample data.

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/files.h"
#include "softsynths/timidity_sf2.h"

namespace Timidity
{
namespace
{
// Flags of a generator row.
enum
{
	GENF_InstrOnly = 0x01, // never added by presets
	GENF_Index = 0x02,
	GENF_Range = 0x04,
	GENF_Instrument = 0x08,
	GENF_32768_Ok = 0x10, // -32768 stays, not raised to the minimum
};

// Rows whose slot is SF2NoSlot are skipped by both SetInstrumentGenerators and
// AddPresetGeneratorsFrom, so those generator numbers never change a composite.
constexpr uint8_t SF2NoSlot = 255;

// One row per generator number. Slot is the index into SFGenComposite::Slot. Min and Max bound the
// sum only when a preset adds to an instrument value. Flags holds GENF_ bits.
struct FSF2GenDef
{
	int16_t Min, Max;
	uint8_t Slot;
	uint8_t Flags;
};

// Indexed by the generator number of the format.
constexpr FSF2GenDef SF2GenDefs[] = {
	/*  0 */ {0, 32767, GEN_startAddrsOffset, GENF_InstrOnly},
	/*  1 */ {-32768, 0, GEN_endAddrsOffset, GENF_InstrOnly},
	/*  2 */ {-32768, 32767, GEN_startloopAddrsOffset, GENF_InstrOnly},
	/*  3 */ {-32768, 32767, GEN_endloopAddrsOffset, GENF_InstrOnly},
	/*  4 */ {0, 32767, GEN_startAddrsCoarseOffset, GENF_InstrOnly},
	/*  5 */ {-12000, 12000, 3, 0},
	/*  6 */ {-12000, 12000, 4, 0},
	/*  7 */ {-12000, 12000, 5, 0},
	/*  8 */ {1500, 13500, 6, 0},
	/*  9 */ {0, 960, 7, 0},
	/* 10 */ {-12000, 12000, 8, 0},
	/* 11 */ {-12000, 12000, 9, 0},
	/* 12 */ {-32768, 0, GEN_endAddrsCoarseOffset, 0},
	/* 13 */ {-960, 960, 10, 0},
	/* 14 */ {0, 0, SF2NoSlot, 0},
	/* 15 */ {0, 1000, 11, 0},
	/* 16 */ {0, 1000, 12, 0},
	/* 17 */ {-500, 500, GEN_pan, 0},
	/* 18 */ {0, 0, SF2NoSlot, 0},
	/* 19 */ {0, 0, SF2NoSlot, 0},
	/* 20 */ {0, 0, SF2NoSlot, 0},
	/* 21 */ {-12000, 5000, 14, GENF_32768_Ok},
	/* 22 */ {-16000, 4500, 15, 0},
	/* 23 */ {-12000, 5000, 16, GENF_32768_Ok},
	/* 24 */ {-16000, 4500, 17, 0},
	/* 25 */ {-12000, 5000, 18, GENF_32768_Ok},
	/* 26 */ {-12000, 8000, 19, GENF_32768_Ok},
	/* 27 */ {-12000, 5000, 20, GENF_32768_Ok},
	/* 28 */ {-12000, 5000, 21, GENF_32768_Ok},
	/* 29 */ {0, 1000, 22, 0},
	/* 30 */ {-12000, 8000, 23, 0},
	/* 31 */ {-1200, 1200, 24, 0},
	/* 32 */ {-1200, 1200, 25, 0},
	/* 33 */ {-12000, 5000, 26, GENF_32768_Ok},
	/* 34 */ {-12000, 8000, 27, GENF_32768_Ok},
	/* 35 */ {-12000, 5000, 28, GENF_32768_Ok},
	/* 36 */ {-12000, 5000, 29, 0},
	/* 37 */ {0, 1440, 30, 0},
	/* 38 */ {-12000, 8000, 31, 0},
	/* 39 */ {-1200, 1200, 32, 0},
	/* 40 */ {-1200, 1200, 33, 0},
	/* 41 */ {-32768, 32767, SF2NoSlot, GENF_Index | GENF_Instrument},
	/* 42 */ {0, 0, SF2NoSlot, 0},
	/* 43 */ {0, 127, SF2NoSlot, GENF_Range},
	/* 44 */ {0, 127, SF2NoSlot, GENF_Range},
	/* 45 */ {-32768, 32767, GEN_startloopAddrsCoarseOffset, GENF_InstrOnly},
	/* 46 */ {0, 127, GEN_keynum, GENF_InstrOnly},
	/* 47 */ {1, 127, GEN_velocity, GENF_InstrOnly},
	/* 48 */ {0, 1440, GEN_initialAttenuation, 0},
	/* 49 */ {0, 0, SF2NoSlot, 0},
	/* 50 */ {-32768, 32767, GEN_endloopAddrsCoarseOffset, GENF_InstrOnly},
	/* 51 */ {-120, 120, GEN_coarseTune, 0},
	/* 52 */ {-99, 99, GEN_fineTune, 0},
	/* 53 */ {-32768, 32767, SF2NoSlot, GENF_InstrOnly | GENF_Instrument},
	/* 54 */ {-32768, 32767, GEN_sampleModes, GENF_InstrOnly},
	/* 55 */ {0, 0, SF2NoSlot, 0},
	/* 56 */ {0, 1200, GEN_scaleTuning, 0},
	/* 57 */ {1, 127, GEN_exclusiveClass, GENF_InstrOnly},
	/* 58 */ {0, 127, GEN_overridingRootKey, GENF_InstrOnly},
};
// Generator numbers at or above this count are ignored by both accumulation methods; the
// static_assert keeps the table at one row per number 0 to 58.
constexpr int SF2NumGenDefs = int(sizeof(SF2GenDefs) / sizeof(SF2GenDefs[0]));
static_assert(SF2NumGenDefs == 59);

// Generator numbers the zone check reads.
enum
{
	// These are generator numbers, the indexes of SF2GenDefs, not composite slots; CheckZones
	// compares them with SFGenerator::Oper.
	GenKeyRange = 43,
	GenVelRange = 44,
	GenInstrument = 41,
	GenSampleID = 53,
};

// Far more zone pairs than any font's drum kits or presets need. A file of a
// few hundred kilobytes can claim billions (65,535 zones on each side), which
// would hang the reader or exhaust memory.
constexpr size_t MaxZonePairs = size_t(1) << 24;
// Entries of all drum kits (128 kits of 128 keys in 16 layers), and zone
// pairs of one preset.
constexpr size_t MaxPercussion = size_t(1) << 18;
// Bounds the instrument zones LoadPreset scans, summed over all zones of the one preset.
constexpr size_t MaxPresetPairs = size_t(1) << 16;

// The low byte is Lo and the high byte Hi: amount 0x7F00 gives {0, 127}. The cast to uint16_t
// before the shift keeps a negative amount from sign-extending, so -1 gives {255, 255}.
SFRange SF2GenRange(int16_t amount)
{
	return {uint8_t(amount & 0xFF), uint8_t((uint16_t(amount) >> 8) & 0xFF)};
}

// {255, 255} is the key range CheckZones writes into broken or targetless zones; a zone whose own
// range generator reads 255..255 is treated the same way.
bool SF2ZoneDisabled(const SFBag &bag)
{
	return bag.KeyRange.Lo == 255 && bag.KeyRange.Hi == 255;
}

// Ranges are inclusive, so {0, 60} and {60, 127} overlap on key 60.
bool SF2RangesOverlap(SFRange a, SFRange b)
{
	return a.Lo <= b.Hi && b.Lo <= a.Hi;
}
} // namespace

SFGenComposite DefaultGenerators()
{
	SFGenComposite g;
	// The zeroing leaves every slot not set below at 0, including all address offsets, pan,
	// exclusive class and sample modes; mode 0 gives a region without a loop.
	memset(&g, 0, sizeof(g));
	// 127 << 8 is 32512, which SF2GenRange reads back as Lo 0, Hi 127.
	g.Slot[GEN_keyRange] = int16_t(127 << 8);
	g.Slot[GEN_velRange] = int16_t(127 << 8);
	g.Slot[6] = 13500; // initial filter cutoff
	// Slots 26 to 29 and 31 are the volume envelope's delay, attack, hold, decay and release read
	// by ApplyGeneratorsToRegion; slot 30, its sustain, stays 0.
	for (int slot : {14, 16, 18, 19, 20, 21, 23, 26, 27, 28, 29, 31})
		g.Slot[slot] = -12000;
	g.Slot[GEN_scaleTuning] = 100;
	// -1 marks these as unset: ApplyGeneratorsToRegion uses keynum and the root key only when they
	// lie in 0..127.
	g.Slot[GEN_keynum] = -1;
	g.Slot[GEN_velocity] = -1;
	g.Slot[GEN_overridingRootKey] = -1;
	return g;
}

//===========================================================================
// After reading
//===========================================================================

void SFFile::CheckZones(int start, int stop, bool instr)
{
	// Works on the zones [start, stop) of one preset or instrument, so bags[stop] must exist; it
	// supplies the last zone's generator end. A zone's generators are [GenIndex of i, GenIndex of
	// i + 1). Zones are visited in order, so the first zone is finished before later ones read it.
	std::vector<SFBag> &bags = instr ? InstrBags : PresetBags;
	const std::vector<SFGenerator> &gens = instr ? InstrGenerators : PresetGenerators;
	const int terminal = instr ? GenSampleID : GenInstrument;
	const size_t targets = instr ? Samples.size() : Instruments.size();

	for (int i = start; i < stop; i++)
	{
		SFBag &bag = bags[i];
		const int genStart = bag.GenIndex;
		// A span that runs backwards cannot be read, so the zone is disabled and its target stays
		// unset.
		const int genStop = bags[i + 1].GenIndex;
		if (genStop < genStart)
		{
			bag.KeyRange = bag.VelRange = {255, 255};
			continue;
		}
		// When the first zone is global (no target), every later zone starts from its key and
		// velocity ranges, and its own range generators override them. A global zone disabled
		// above passes the disabled range on.
		if (i != start && bags[start].Target < 0)
		{
			bag.KeyRange = bags[start].KeyRange;
			bag.VelRange = bags[start].VelRange;
		}
		for (int j = genStart; j < genStop; j++)
		{
			const SFGenerator &gen = gens[j];
			if (gen.Oper == GenKeyRange)
				bag.KeyRange = SF2GenRange(gen.Amount);
			else if (gen.Oper == GenVelRange)
				bag.VelRange = SF2GenRange(gen.Amount);
			else if (gen.Oper == terminal)
			{
				// The last record of either table is the file's terminal one.
				if (uint16_t(gen.Amount) + size_t(1) < targets)
					bag.Target = uint16_t(gen.Amount);
				// Generators after the terminal one are not read. The index check accepts only
				// targets before the table's last record: with 10 samples, amounts 0 to 8 are
				// taken, while 9, and -1 seen as 65535, leave Target unset.
				break;
			}
		}
		// Only the first zone may lack a target and stay as the global zone; any later one is
		// disabled.
		if (i != start && bag.Target < 0)
		{
			bag.KeyRange = bag.VelRange = {255, 255};
			continue;
		}
		// Inverted ranges are swapped rather than rejected: a key range of 80..20 becomes 20..80.
		if (bag.KeyRange.Lo > bag.KeyRange.Hi)
			std::swap(bag.KeyRange.Lo, bag.KeyRange.Hi);
		if (bag.VelRange.Lo > bag.VelRange.Hi)
			std::swap(bag.VelRange.Lo, bag.VelRange.Hi);
	}
}

void SFFile::CheckBags()
{
	// The last record of each table is the file's terminal one, so each loop stops one short.
	// TranslatePercussions and the load methods rely on the Target, disabled ranges and
	// bHasGlobalZone this leaves behind.
	for (size_t i = 0; i + 1 < Presets.size(); i++)
	{
		const int start = Presets[i].BagIndex, stop = Presets[i + 1].BagIndex;
		if (start == stop)
		{
			// No zones: it must never match a request.
			Presets[i].Bank = 65535;
			continue;
		}
		CheckZones(start, stop, false);
		// The flag follows from CheckZones: a first zone without a target is the global one.
		Presets[i].bHasGlobalZone = PresetBags[start].Target < 0;
	}
	for (size_t i = 0; i + 1 < Instruments.size(); i++)
	{
		const int start = Instruments[i].BagIndex, stop = Instruments[i + 1].BagIndex;
		if (start == stop)
			continue;
		CheckZones(start, stop, true);
		Instruments[i].bHasGlobalZone = InstrBags[start].Target < 0;
	}
}

//===========================================================================
// Generators
//===========================================================================

void SFFile::SetInstrumentGenerators(SFGenComposite *composite, int start, int stop)
{
	// Instrument values replace what the slot held rather than adding to it, so a later generator
	// in the span wins, and calling this for the global zone and then the local zone lets local
	// values override global ones.
	for (int i = start; i < stop; i++)
	{
		const SFGenerator &gen = InstrGenerators[i];
		if (gen.Oper >= SF2NumGenDefs || SF2GenDefs[gen.Oper].Slot == SF2NoSlot)
			continue;
		composite->Slot[SF2GenDefs[gen.Oper].Slot] = gen.Amount;
	}
}

// gen_set is indexed by generator number and is shared across calls, so a generator already taken
// from one span is skipped in every later span passed the same array.
void SFFile::AddPresetGeneratorsFrom(SFGenComposite *composite, int start, int stop, bool *gen_set)
{
	// The last occurrence of a generator is the one that counts.
	for (int i = stop - 1; i >= start; i--)
	{
		const SFGenerator &gen = PresetGenerators[i];
		// Walking from the end lets the last occurrence be taken first, and gen_set then drops
		// earlier duplicates.
		if (gen.Oper >= SF2NumGenDefs || gen_set[gen.Oper])
			continue;
		const FSF2GenDef &def = SF2GenDefs[gen.Oper];
		if ((def.Flags & GENF_InstrOnly) || def.Slot == SF2NoSlot)
			continue;
		gen_set[gen.Oper] = true;
		// The sum is formed in int, so two int16_t values cannot overflow here.
		const int sum = composite->Slot[def.Slot] + gen.Amount;
		int16_t result;
		// For initial attenuation (0..1440), instrument 1000 plus preset 600 gives 1440. A sum
		// below -32767, such as -12000 plus -25000, becomes -32768 for GENF_32768_Ok rows and Min
		// for the rest; a sum of -20000 on such a row is clamped to -12000.
		if (sum < -32767)
			result = (def.Flags & GENF_32768_Ok) ? int16_t(-32768) : def.Min;
		else
			result = int16_t(std::clamp<int>(sum, def.Min, def.Max));
		composite->Slot[def.Slot] = result;
	}
}

void SFFile::AddPresetGenerators(SFGenComposite *composite, int start, int stop, SFPreset *preset)
{
	// The local zone is read first; the global zone then fills in only the generators the local
	// zone lacks. Swapping the two calls would let global values win.
	bool gen_set[SF2NumGenDefs] = {};
	AddPresetGeneratorsFrom(composite, start, stop, gen_set);
	if (preset->bHasGlobalZone)
	{
		// BagIndex names the preset's first zone, which CheckBags marked as global.
		const SFBag &global = PresetBags[preset->BagIndex];
		AddPresetGeneratorsFrom(composite, global.GenIndex, PresetBags[preset->BagIndex + 1].GenIndex, gen_set);
	}
}

namespace
{
// The instrument zone's generators over its global zone's.
SFGenComposite InstrumentZoneGenerators(SFFile *font, const SFInst &inst, int zone)
{
	// Defaults, then the global zone, then the zone itself. Preset generators must be added after
	// this, since they offset these values.
	SFGenComposite gen = DefaultGenerators();
	if (inst.bHasGlobalZone)
		font->SetInstrumentGenerators(&gen, font->InstrBags[inst.BagIndex].GenIndex, font->InstrBags[inst.BagIndex + 1].GenIndex);
	font->SetInstrumentGenerators(&gen, font->InstrBags[zone].GenIndex, font->InstrBags[zone + 1].GenIndex);
	return gen;
}
} // namespace

//===========================================================================
// Percussion
//===========================================================================

bool SFFile::TranslatePercussions()
{
	// Counts key-by-instrument-zone steps before each zone is expanded, so an oversized file fails
	// before the work is done. A preset zone spanning 128 keys over an instrument of 200 zones
	// adds 25,600.
	size_t visited = 0;
	for (size_t i = 0; i + 1 < Presets.size(); i++)
	{
		SFPreset &preset = Presets[i];
		// Only bank 128 presets with programs 0..127 become drum entries; all other presets are
		// loaded through LoadPreset.
		if (preset.Bank != 128 || preset.Program > 127)
			continue;
		for (int j = preset.BagIndex; j < Presets[i + 1].BagIndex; j++)
		{
			if (PresetBags[j].Target < 0 || SF2ZoneDisabled(PresetBags[j]))
				continue;
			const SFBag &pzone = PresetBags[j];
			// Keys above 127 are not expanded, and a range starting above 127 gives a negative
			// count, which is taken as 0.
			const int keys = std::min<int>(pzone.KeyRange.Hi, 127) - pzone.KeyRange.Lo + 1;
			// Target + 1 is a valid index because CheckZones accepts only targets before the
			// instrument table's last record.
			const int zones = Instruments[pzone.Target + 1].BagIndex - Instruments[pzone.Target].BagIndex;
			visited += size_t(keys > 0 ? keys : 0) * size_t(zones);
			if (visited > MaxZonePairs)
				return false;
			TranslatePercussionPresetZone(&preset, &PresetBags[j]);
			if (Percussion.size() >= MaxPercussion)
				return false;
		}
	}
	return true;
}

void SFFile::TranslatePercussionPresetZone(SFPreset *preset, SFBag *pzone)
{
	// The preset zone's index is recovered from its address to find where its generators end.
	const size_t zoneIndex = size_t(pzone - PresetBags.data());
	const SFInst &inst = Instruments[pzone->Target];
	const int izoneStart = inst.BagIndex, izoneStop = Instruments[pzone->Target + 1].BagIndex;
	// Each key of the preset zone, capped at 127, is paired with every instrument zone that covers
	// that key and shares a velocity.
	for (int key = pzone->KeyRange.Lo; key <= pzone->KeyRange.Hi && key <= 127; key++)
	{
		for (int k = izoneStart; k < izoneStop; k++)
		{
			const SFBag &izone = InstrBags[k];
			if (izone.Target < 0 || SF2ZoneDisabled(izone) || key < izone.KeyRange.Lo || key > izone.KeyRange.Hi ||
				!SF2RangesOverlap(izone.VelRange, pzone->VelRange))
				continue;
			// Stops silently at the cap; TranslatePercussions checks the size after this returns
			// and fails.
			if (Percussion.size() >= MaxPercussion)
				return;
			SFPerc perc;
			perc.Preset = preset;
			perc.Program = uint8_t(preset->Program);
			perc.Key = uint8_t(key);
			// The entry plays only for velocities inside both zones: preset 0..100 over instrument
			// 64..127 gives 64..100.
			perc.VelRange = {std::max(izone.VelRange.Lo, pzone->VelRange.Lo), std::min(izone.VelRange.Hi, pzone->VelRange.Hi)};
			// Generators are resolved once here, so LoadPercussion applies them without
			// recomputing.
			perc.Generators = InstrumentZoneGenerators(this, inst, k);
			AddPresetGenerators(&perc.Generators, PresetBags[zoneIndex].GenIndex, PresetBags[zoneIndex + 1].GenIndex, preset);
			perc.SampleIndex = uint16_t(izone.Target);
			perc.LoadOrder = preset->LoadOrder;
			Percussion.push_back(perc);
		}
	}
}

//===========================================================================
// Orders
//===========================================================================

void SFFile::SetOrder(int order, int drum, int bank, int program)
{
	// For drums, bank is matched against the drum set (the preset's program) and program against
	// the key.
	if (drum)
	{
		for (SFPerc &perc : Percussion)
		{
			if (perc.Program == bank && perc.Key == program)
				perc.LoadOrder = uint8_t(order);
		}
		return;
	}
	// A preset's LoadOrder is a 7-bit field while a drum entry's is a full byte: order 200 stores
	// 72 in presets but 200 in drum entries.
	for (size_t i = 0; i + 1 < Presets.size(); i++)
	{
		if (Presets[i].Bank == bank && Presets[i].Program == program)
			Presets[i].LoadOrder = uint8_t(order) & 127;
	}
}

void SFFile::SetAllOrders(int order)
{
	// Includes the terminal preset record, which no lookup reads.
	for (SFPreset &preset : Presets)
		preset.LoadOrder = uint8_t(order) & 127;
	for (SFPerc &perc : Percussion)
		perc.LoadOrder = uint8_t(order);
}

Instrument *SFFile::LoadInstrument(Renderer *song, int drum, int bank, int program)
{
	// Order -1 matches an entry of any load order.
	return LoadInstrumentOrder(song, -1, drum, bank, program);
}

Instrument *SFFile::LoadInstrumentOrder(Renderer *song, int order, int drum, int bank, int program)
{
	if (drum)
	{
		for (SFPerc &perc : Percussion)
		{
			// The first matching entry only selects the kit and key; LoadPercussion gathers every
			// entry with that kit and key.
			if (perc.Program == bank && perc.Key == program && (order < 0 || perc.LoadOrder == order))
				return LoadPercussion(song, &perc);
		}
		return nullptr;
	}
	for (size_t i = 0; i + 1 < Presets.size(); i++)
	{
		SFPreset &preset = Presets[i];
		// The first matching preset in file order wins. Presets without zones carry bank 65535
		// from CheckBags.
		if (preset.Bank == bank && preset.Program == program && (order < 0 || preset.LoadOrder == order))
			return LoadPreset(song, &preset);
	}
	return nullptr;
}

//===========================================================================
// Instruments
//===========================================================================

Instrument *SFFile::LoadPreset(Renderer *song, SFPreset *preset)
{
	// Presets[presetIndex + 1] exists because lookups never pass the terminal record.
	const int presetIndex = int(preset - Presets.data());
	const int start = preset->BagIndex, stop = Presets[presetIndex + 1].BagIndex;

	struct FPair
	{
		int PresetZone, InstrZone;
	};
	std::vector<FPair> pairs;
	size_t visited = 0;
	for (int i = start; i < stop; i++)
	{
		const SFBag &pzone = PresetBags[i];
		if (pzone.Target < 0 || SF2ZoneDisabled(pzone))
			continue;
		const SFInst &inst = Instruments[pzone.Target];
		// The cap counts instrument zones about to be scanned, before any sample is read;
		// exceeding it returns null.
		visited += size_t(Instruments[pzone.Target + 1].BagIndex - inst.BagIndex);
		if (visited > MaxPresetPairs)
			return nullptr;
		for (int j = inst.BagIndex; j < Instruments[pzone.Target + 1].BagIndex; j++)
		{
			const SFBag &izone = InstrBags[j];
			if (izone.Target < 0 || SF2ZoneDisabled(izone) || !SF2RangesOverlap(pzone.KeyRange, izone.KeyRange) ||
				!SF2RangesOverlap(pzone.VelRange, izone.VelRange))
				continue;
			SFSample &sample = Samples[izone.Target];
			// Samples load on first use and stay in memory; a sample whose load fails stays null
			// and is retried on the next call.
			if (sample.InMemoryData == nullptr)
				LoadSample(&sample);
			// Pairs whose sample could not be read are left out, so the instrument has fewer
			// regions rather than silent ones.
			if (sample.InMemoryData != nullptr)
				pairs.push_back({i, j});
		}
	}
	if (pairs.empty())
		return nullptr;

	// The unique_ptr owns the instrument until release hands it to the caller. The region array is
	// value-initialized, so fields not set below are zero.
	auto ip = std::make_unique<Instrument>();
	ip->samples = int(pairs.size());
	ip->sample = new Sample[pairs.size()]();
	for (size_t n = 0; n < pairs.size(); n++)
	{
		const SFBag &pzone = PresetBags[pairs[n].PresetZone];
		const SFBag &izone = InstrBags[pairs[n].InstrZone];
		Sample *sp = &ip->sample[n];
		// A region covers the intersection of the two zones' key and velocity ranges; the ranges
		// come from the bags, not from the range slots of the composite.
		sp->low_vel = std::max(pzone.VelRange.Lo, izone.VelRange.Lo);
		sp->high_vel = std::min(pzone.VelRange.Hi, izone.VelRange.Hi);
		sp->low_freq = float(note_to_freq(std::max(pzone.KeyRange.Lo, izone.KeyRange.Lo)));
		sp->high_freq = float(note_to_freq(std::min(pzone.KeyRange.Hi, izone.KeyRange.Hi)));
		// Instrument generators are built first and the preset's are added over them, as
		// AddPresetGenerators requires.
		SFGenComposite gen = InstrumentZoneGenerators(this, Instruments[pzone.Target], pairs[n].InstrZone);
		AddPresetGenerators(&gen, pzone.GenIndex, PresetBags[pairs[n].PresetZone + 1].GenIndex, preset);
		ApplyGeneratorsToRegion(&gen, &Samples[izone.Target], song, sp);
	}
	return ip.release();
}

Instrument *SFFile::LoadPercussion(Renderer *song, SFPerc *perc)
{
	std::vector<SFPerc *> entries;
	for (SFPerc &other : Percussion)
	{
		// Entries from every bank 128 preset with this program and key are combined, whatever
		// their load order. Entries with out-of-range sample indexes are skipped.
		if (other.Program != perc->Program || other.Key != perc->Key || other.SampleIndex >= Samples.size())
			continue;
		SFSample &sample = Samples[other.SampleIndex];
		if (sample.InMemoryData == nullptr)
			LoadSample(&sample);
		if (sample.InMemoryData != nullptr)
			entries.push_back(&other);
	}
	if (entries.empty())
		return nullptr;

	auto ip = std::make_unique<Instrument>();
	ip->samples = int(entries.size());
	ip->sample = new Sample[entries.size()]();
	for (size_t n = 0; n < entries.size(); n++)
	{
		Sample *sp = &ip->sample[n];
		// A drum region covers exactly one key, so both frequency bounds are that key's.
		sp->low_freq = sp->high_freq = float(note_to_freq(entries[n]->Key));
		sp->low_vel = entries[n]->VelRange.Lo;
		sp->high_vel = entries[n]->VelRange.Hi;
		ApplyGeneratorsToRegion(&entries[n]->Generators, &Samples[entries[n]->SampleIndex], song, sp);
	}
	return ip.release();
}

void SFFile::ApplyGeneratorsToRegion(const SFGenComposite *gen, SFSample *sfsamp, Renderer *, Sample *sp)
{
	const int16_t *slot = gen->Slot;
	sp->type = INST_SF2;

	// The offsets may point anywhere: the region stays inside the sample,
	// at most as long as 20.12 positions can express.
	const int64_t sampleStart = sfsamp->Start, sampleEnd = sfsamp->End;
	// An address offset is the fine value plus 32768 times the coarse one: fine 200 and coarse 1
	// give 32968 frames.
	const int64_t startOffset = slot[GEN_startAddrsOffset] + 32768 * int64_t(slot[GEN_startAddrsCoarseOffset]);
	int64_t start = startOffset < 0 ? sampleStart : sampleStart + startOffset;
	// Positive end offsets never extend past the sample's end; negative ones shorten it.
	int64_t end = std::min(sampleEnd, sampleEnd + slot[GEN_endAddrsOffset] + 32768 * int64_t(slot[GEN_endAddrsCoarseOffset]));
	start = std::clamp(start, sampleStart, sampleEnd);
	// End stays between start and the sample's end, and at most INT32_MAX >> FRACTION_BITS frames
	// after start (524,287 frames for 20.12 positions).
	end = std::clamp(end, start, std::min(sampleEnd, start + (INT32_MAX >> FRACTION_BITS)));
	// For a sample 1000..5000 with loop 1500..4800, a start offset of 200 and an end offset of
	// -300 give region 1200..4700 and loop 1500..4700.
	int64_t loopStart = std::max(start,
		int64_t(sfsamp->StartLoop) + slot[GEN_startloopAddrsOffset] + 32768 * int64_t(slot[GEN_startloopAddrsCoarseOffset]));
	int64_t loopEnd = std::min(end,
		int64_t(sfsamp->EndLoop) + slot[GEN_endloopAddrsOffset] + 32768 * int64_t(slot[GEN_endloopAddrsCoarseOffset]));
	loopStart = std::clamp(loopStart, start, end);
	loopEnd = std::clamp(loopEnd, start, end);
	// Positions are relative to the region's start: in that example, length 3500, loop start 300
	// and loop end 3500, each shifted left by FRACTION_BITS.
	sp->data_length = int32_t((end - start) << FRACTION_BITS);
	sp->loop_start = int32_t((loopStart - start) << FRACTION_BITS);
	sp->loop_end = int32_t((loopEnd - start) << FRACTION_BITS);
	// InMemoryData holds the frames from the sample's Start on, so the region's first frame lies
	// start - sampleStart floats in, 200 in the example.
	sp->data = sfsamp->InMemoryData + (start - sampleStart);

	// Only an overriding root key in 0..127 replaces the sample's own pitch; the default -1 does
	// not.
	const int rootKey = slot[GEN_overridingRootKey] >= 0 && slot[GEN_overridingRootKey] <= 127 ? slot[GEN_overridingRootKey]
																								 : sfsamp->OriginalPitch;
	sp->root_freq = float(note_to_freq(rootKey));
	sp->sample_rate = int32_t(sfsamp->SampleRate);
	sp->key_group = slot[GEN_exclusiveClass];

	// A fixed key number sets scale_note to that key with scale factor 0; otherwise scale tuning
	// scales from note 60.
	if (slot[GEN_keynum] >= 0 && slot[GEN_keynum] <= 127)
	{
		sp->scale_note = slot[GEN_keynum];
		sp->scale_factor = 0;
	}
	else if (slot[GEN_scaleTuning] < 0)
	{
		sp->scale_factor = 1024;
		sp->scale_note = 60;
	}
	else
	{
		// 100 cents per key gives 1024 and 50 gives 512; negative values are taken as 1024.
		sp->scale_factor = uint16_t(slot[GEN_scaleTuning] * 1024 / 100);
		sp->scale_note = 60;
	}

	sp->panning = slot[GEN_pan];
	// The six envelope values sit in consecutive slots 26 to 31, the slots of table rows 33 to 38.
	sp->envelope.sf2.delay_vol = slot[GEN_delayVolEnv];
	sp->envelope.sf2.attack_vol = slot[GEN_delayVolEnv + 1];
	sp->envelope.sf2.hold_vol = slot[GEN_delayVolEnv + 2];
	sp->envelope.sf2.decay_vol = slot[GEN_delayVolEnv + 3];
	sp->envelope.sf2.sustain_vol = slot[GEN_delayVolEnv + 4];
	sp->envelope.sf2.release_vol = slot[GEN_delayVolEnv + 5];
	const int modes = slot[GEN_sampleModes];
	// Mode 1 and mode 3 loop with different flags; any other mode, 0 and 2 included, gives
	// PATCH_SUSTAIN without PATCH_LOOPEN.
	sp->modes = modes == 1 ? (PATCH_LOOPEN | PATCH_SUSTAIN | PATCH_NO_SRELEASE)
		: modes == 3      ? (PATCH_LOOPEN | PATCH_SUSTAIN)
						  : PATCH_SUSTAIN;
	// Coarse tune is in semitones and fine tune in cents: coarse 2 with fine -10 gives 190.
	sp->tune = int16_t(slot[GEN_coarseTune] * 100 + slot[GEN_fineTune]);
	sp->initial_attenuation = slot[GEN_initialAttenuation];
}

// Reopens the font file by name on each call. Any failure returns before InMemoryData is set, so
// it stays null and callers skip the sample.
void SFFile::LoadSample(SFSample *sample)
{
	// Its start after its end (after limiting): no data to read.
	if (sample->Start > sample->End)
		return;
	std::unique_ptr<FileReader> fp(pathExpander.openFileReader(Filename, nullptr));
	if (fp == nullptr)
		return;
	// Start equal to End gives zero frames, and the sample still loads as a single zero float.
	const uint32_t count = sample->End - sample->Start;
	std::vector<uint8_t> words(size_t(count) * 2);
	// The pool holds two bytes per frame, so frame Start lies 2 * Start bytes past
	// SampleDataOffset.
	if (fp->Seek(SampleDataOffset + 2 * long(sample->Start), SEEK_SET) != 0 ||
		fp->Read(words.data(), long(words.size())) != long(words.size()))
		return;
	std::vector<uint8_t> extension;
	// When the file has a low-byte chunk, one extra byte per frame extends each value to 24 bits.
	if (SizeSampleDataLSB != 0)
	{
		extension.resize(count);
		if (fp->Seek(SampleDataLSBOffset + long(sample->Start), SEEK_SET) != 0 ||
			fp->Read(extension.data(), long(count)) != long(count))
			return;
	}
	// One float past the last frame is set to 0, so reading one frame past the region's end stays
	// inside the buffer.
	float *data = new float[size_t(count) + 1];
	for (uint32_t i = 0; i < count; i++)
	{
		// Bytes are little-endian: 0x00, 0x40 gives 16384, stored as 0.5; with a low byte of 0x80,
		// 16384 * 256 + 128 over 8388608 gives about 0.500015.
		const int value = int16_t(uint16_t(words[2 * i] | (words[2 * i + 1] << 8)));
		if (extension.empty())
			data[i] = value * (1.f / 32768);
		else
			data[i] = float((value * 256 + extension[i]) * (1.0 / 8388608));
	}
	data[count] = 0;
	sample->InMemoryData = data;
}
} // namespace Timidity
