/*
 * Builds SoundFont 2 files in memory as RIFF byte strings for the tests. Small writers append
 * little-endian fields, fixed-width names and whole records. Chunk wraps a body with its four-byte
 * identifier and size, and List nests chunks under a LIST type. BuildSoundFont2 writes one fixed
 * sine font. BuildSoundFont2From lays out samples, presets and instruments from a description, and
 * ZoneTables numbers the bag and generator records that the preset and instrument headers point
 * into. Each chunk of BuildSoundFont2From except the LIST and RIFF wrappers passes through the
 * description's Mangle hook before it is wrapped.
 */
#include "support/sf2_builder.h"

#include <cmath>
#include <cstring>

namespace
{

constexpr int SampleFrames = 1000;
constexpr int SampleRate = 44100;
constexpr int RootKey = 69;

// Writes the low 16 bits of value, low byte first; a sample of -1 becomes the two bytes 0xFF 0xFF.
void Put16(std::string &out, int value)
{
	out += char(value & 0xFF);
	out += char((value >> 8) & 0xFF);
}

// Four bytes, lowest first, so 0x01020304 is written as 04 03 02 01.
void Put32(std::string &out, uint32_t value)
{
	for (int i = 0; i < 4; i++)
		out += char((value >> (i * 8)) & 0xFF);
}

// A name field of fixed width, zero-padded.
void PutName(std::string &out, const char *name, size_t width = 20)
{
	std::string field(width, '\0');
	// At most width - 1 characters are copied, so a name of 20 or more letters is cut to 19 and
	// the field always keeps a terminating zero; a shorter name is copied whole and the rest stays
	// zero.
	memcpy(field.data(), name, strlen(name) < width ? strlen(name) : width - 1);
	out += field;
}

std::string Chunk(const char *id, const std::string &body)
{
	// The identifier is read as exactly four bytes, so id must hold at least four characters.
	std::string out(id, 4);
	// The recorded size is the body's own and leaves out the pad byte added below.
	Put32(out, uint32_t(body.size()));
	out += body;
	// Chunks start on even offsets: a 5-byte body gets one zero byte, so the chunk takes 4 + 4 + 6
	// = 14 bytes.
	if (body.size() & 1)
		out += '\0';
	return out;
}

std::string List(const char *type, const std::string &chunks)
{
	// A LIST body is its four-byte type followed by the nested chunks.
	return Chunk("LIST", std::string(type, 4) + chunks);
}

// One preset header of 38 bytes: a 20-byte name, program, bank, the index of its first bag, then
// three 32-bit fields left at zero.
std::string Preset(const char *name, int program, int bank, int bag)
{
	std::string out;
	PutName(out, name);
	Put16(out, program);
	Put16(out, bank);
	Put16(out, bag);
	Put32(out, 0); // library
	Put32(out, 0); // genre
	Put32(out, 0); // morphology
	return out;
}

// A bag record gives the index of its zone's first generator and first modulator.
std::string Bag(int gen, int mod)
{
	std::string out;
	Put16(out, gen);
	Put16(out, mod);
	return out;
}

std::string Generator(int oper, int amount)
{
	std::string out;
	Put16(out, oper);
	Put16(out, amount);
	return out;
}

// Ten zero bytes, the terminal record of a modulator list, so pmod and imod hold no real
// modulator.
std::string TerminalModulator()
{
	return std::string(10, '\0');
}

// One 46-byte sample header: the name, then start, end, loop start and loop end in frames of the
// pool, then the rate, the key as one byte, a zero correction, a zero link and the type.
std::string SampleHeader(const char *name, uint32_t start, uint32_t end, uint32_t loopStart, uint32_t loopEnd, uint32_t rate,
	int pitch, int type)
{
	std::string out;
	PutName(out, name);
	Put32(out, start);
	Put32(out, end);
	Put32(out, loopStart);
	Put32(out, loopEnd);
	Put32(out, rate);
	out += char(pitch);
	out += '\0'; // pitch correction
	Put16(out, 0); // link
	Put16(out, type);
	return out;
}

// Generator numbers of the format.
enum
{
	GenInstrument = 41,
	GenSampleID = 53,
	// In the fixed font, mode 1 loops the sample continuously.
	GenSampleModes = 54,
};

} // namespace

std::string BuildSoundFont2(const FSF2Options &options)
{
	std::string info;
	std::string version;
	// Version 2.1 goes into ifil. The two strings that follow keep their terminating zeros, which
	// makes both bodies even in length.
	Put16(version, 2);
	Put16(version, 1);
	info += Chunk("ifil", version);
	info += Chunk("isng", std::string("EMU8000", 8));
	info += Chunk("INAM", std::string("Test Sine", 10));

	// The format wants 46 silent samples after each sample's data.
	std::string samples;
	for (int i = 0; i < SampleFrames; i++)
	{
		// With SineCycles 10 each cycle lasts 100 frames, so frame 25 lies a quarter cycle in and
		// takes the value Peak.
		const double phase = 2 * M_PI * options.SineCycles * i / SampleFrames;
		Put16(samples, int(lround(options.Peak * sin(phase))));
	}
	// 46 zero frames of two bytes each follow the data.
	samples += std::string(46 * 2, '\0');
	const std::string sdta = Chunk("smpl", samples);

	// The loop spans whole cycles, so it joins without a click.
	const uint32_t period = uint32_t(SampleFrames / options.SineCycles);
	// With 10 cycles the period is 100 frames, and the loop in shdr below runs from frame 100 to
	// 900, which is 8 whole cycles.
	std::string pdta;
	// Bank 0 program 0 owns bag 0 and bank 128 program 0 owns bag 1; the terminal EOP's bag index
	// 2 marks where the second preset's bags end.
	pdta += Chunk("phdr", Preset("Sine", 0, 0, 0) + Preset("Sine Drums", 0, 128, 1) + Preset("EOP", 0, 0, 2));
	// Each preset zone has one generator, so bag n starts at generator n, and the third bag is the
	// terminal one.
	pdta += Chunk("pbag", Bag(0, 0) + Bag(1, 0) + Bag(2, 0));
	pdta += Chunk("pmod", TerminalModulator());
	// Both preset zones name instrument 0; the zero record ends the list.
	pdta += Chunk("pgen", Generator(GenInstrument, 0) + Generator(GenInstrument, 0) + Generator(0, 0));
	std::string inst;
	PutName(inst, "Sine");
	// Instrument 0 starts at bag 0 and EOI's bag 1 closes it, so the instrument has one zone.
	Put16(inst, 0);
	PutName(inst, "EOI");
	Put16(inst, 1);
	pdta += Chunk("inst", inst);
	// That zone's generators are records 0 and 1; the terminal bag points at record 2, the zero
	// generator.
	pdta += Chunk("ibag", Bag(0, 0) + Bag(2, 0));
	pdta += Chunk("imod", TerminalModulator());
	// The sample ID comes last in the zone, as the instrument generator does in a preset zone.
	pdta += Chunk("igen", Generator(GenSampleModes, 1) + Generator(GenSampleID, 0) + Generator(0, 0));
	// The sample covers pool frames 0 to 1,000 at 44,100 Hz with key 69; the second header is the
	// terminal.
	pdta += Chunk("shdr", SampleHeader("Sine", 0, SampleFrames, period, SampleFrames - period, SampleRate, RootKey, 1) +
							  SampleHeader("EOS", 0, 0, 0, 0, 0, 0, 0));

	// The RIFF body is the form type followed by the INFO, sdta and pdta lists in that order.
	const std::string body = std::string("sfbk", 4) + List("INFO", info) + List("sdta", sdta) + List("pdta", pdta);
	return Chunk("RIFF", body);
}

// Overwrites two bytes in place, low byte first; at + 1 must lie inside body.
void SF2Poke16(std::string &body, size_t at, int value)
{
	body[at] = char(value & 0xFF);
	body[at + 1] = char((value >> 8) & 0xFF);
}

namespace
{
// Zones and generators of presets or instruments; terminal records follow.
void ZoneTables(const std::vector<const std::vector<FSF2Zone> *> &owners, int terminalGen, std::string &bags,
	std::string &gens, std::vector<int> &firstBags)
{
	// bag and gen count the records written so far across all owners, so the indices run on from
	// one preset (or instrument) to the next.
	int bag = 0, gen = 0;
	for (const std::vector<FSF2Zone> *zones : owners)
	{
		// Each owner's first bag is noted before its zones are written; an owner with no zones
		// gets the same index as the next one.
		firstBags.push_back(bag);
		for (const FSF2Zone &zone : *zones)
		{
			// A zone's bag points at the generator count as it stands before that zone's own
			// generators.
			bags += Bag(gen, 0);
			bag++;
			for (const FSF2Gen &g : zone.Gens)
			{
				gens += Generator(g.Oper, g.Amount);
				gen++;
			}
			// A zone with Target -1 gets no closing generator. A preset zone with two generators
			// and Target 3 writes those two and then (41, 3).
			if (zone.Target >= 0)
			{
				gens += Generator(terminalGen, zone.Target);
				gen++;
			}
		}
	}
	// One extra entry holds the total for the terminal header: owners with 2 and 1 zones give
	// firstBags {0, 2, 3}.
	firstBags.push_back(bag);
	// The terminal bag and generator point one past the last real records.
	bags += Bag(gen, 0);
	gens += Generator(0, 0);
}
} // namespace

std::string BuildSoundFont2From(const FSF2Desc &desc)
{
	// Mangle, when set, gets the identifier and a copy of the body. Chunk then reads four bytes of
	// the possibly changed identifier.
	auto chunk = [&](const char *id, const std::string &body) {
		std::string name(id, 4);
		std::string data = body;
		if (desc.Mangle)
			desc.Mangle(name, data);
		return Chunk(name.c_str(), data);
	};

	std::string info;
	std::string version;
	// The version comes from the description, so a test can write any version.
	Put16(version, desc.Major);
	Put16(version, desc.Minor);
	info += chunk("ifil", version);
	for (const auto &[id, body] : desc.InfoChunks)
		info += chunk(id.c_str(), body);

	std::string pool, shdr;
	for (const FSF2SampleDesc &s : desc.Samples)
	{
		// Positions count 16-bit frames of the pool. A first sample of 100 values spans 0 to 100,
		// and the next starts at 146, after the 46 zero frames.
		const uint32_t start = uint32_t(pool.size() / 2);
		for (int v : s.Data)
			Put16(pool, v);
		const uint32_t end = uint32_t(pool.size() / 2);
		pool += std::string(46 * 2, '\0');
		// Start and End may be overridden, but the loop is always placed relative to the computed
		// start. The type is always 1.
		shdr += SampleHeader(s.Name.c_str(), s.Start ? *s.Start : start, s.End ? *s.End : end, start + s.LoopStart,
			start + s.LoopEnd, s.Rate, s.Pitch, 1);
	}
	shdr += SampleHeader("EOS", 0, 0, 0, 0, 0, 0, 0);
	std::string sdta = chunk("smpl", pool);
	// sm24 follows smpl inside sdta, and its bytes are written as given.
	if (desc.Sm24)
		sdta += chunk("sm24", std::string(desc.Sm24->begin(), desc.Sm24->end()));

	// Pointers to each owner's zones, in order, so that ZoneTables handles presets and instruments
	// alike.
	std::vector<const std::vector<FSF2Zone> *> presetZones, instrumentZones;
	for (const FSF2PresetDesc &p : desc.Presets)
		presetZones.push_back(&p.Zones);
	for (const FSF2InstrumentDesc &i : desc.Instruments)
		instrumentZones.push_back(&i.Zones);
	std::string pbag, pgen, ibag, igen;
	std::vector<int> presetBags, instrumentBags;
	// Preset zones close with generator 41 naming an instrument, and instrument zones with 53
	// naming a sample.
	ZoneTables(presetZones, GenInstrument, pbag, pgen, presetBags);
	ZoneTables(instrumentZones, GenSampleID, ibag, igen, instrumentBags);

	std::string phdr;
	// presetBags holds one entry per preset plus the total, so entry i is preset i's first bag and
	// back() is the terminal's.
	for (size_t i = 0; i < desc.Presets.size(); i++)
		phdr += Preset(desc.Presets[i].Name.c_str(), desc.Presets[i].Program, desc.Presets[i].Bank, presetBags[i]);
	phdr += Preset("EOP", 0, 0, presetBags.back());
	std::string inst;
	for (size_t i = 0; i < desc.Instruments.size(); i++)
	{
		PutName(inst, desc.Instruments[i].Name.c_str());
		Put16(inst, instrumentBags[i]);
	}
	PutName(inst, "EOI");
	Put16(inst, instrumentBags.back());

	// The nine pdta chunks, in the order the format lays them down.
	std::string pdta;
	pdta += chunk("phdr", phdr);
	pdta += chunk("pbag", pbag);
	pdta += chunk("pmod", TerminalModulator());
	pdta += chunk("pgen", pgen);
	pdta += chunk("inst", inst);
	pdta += chunk("ibag", ibag);
	pdta += chunk("imod", TerminalModulator());
	pdta += chunk("igen", igen);
	pdta += chunk("shdr", shdr);

	// Only the first four characters of Form are used; a shorter Form gives a shorter body.
	const std::string body = desc.Form.substr(0, 4) + List("INFO", info) + List("sdta", sdta) + List("pdta", pdta);
	return Chunk("RIFF", body);
}
