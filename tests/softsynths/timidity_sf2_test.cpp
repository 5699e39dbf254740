// SoundFont 2 fonts of the sample synthesizer: the reader and its checks,
// zones and generators, the font list with its orders, presets, percussion
// and sample data.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "softsynths/timidity_sf2.h"
#include "support/print_capture.h"
#include "support/sf2_builder.h"
#include "support/temp_dir.h"

namespace
{
using namespace Timidity;

// Generator operator numbers as the SoundFont 2 standard assigns them, used as the first member of
// each FSF2Gen the builder writes into a zone; the GEN_* constants read later index slots of the
// reader's composite instead.
enum
{
	GStartOffset = 0,
	GEndOffset = 1,
	GStartLoop = 2,
	GEndLoop = 3,
	GStartCoarse = 4,
	GEndCoarse = 12,
	GPan = 17,
	GAttackVol = 34,
	GDecayVol = 36,
	GReleaseVol = 38,
	GKeyRange = 43,
	GVelRange = 44,
	GKeynum = 46,
	GAttenuation = 48,
	GCoarseTune = 51,
	GFineTune = 52,
	GSampleModes = 54,
	GScaleTuning = 56,
	GExclusive = 57,
	GRootKey = 58,
};

// Packs a key or velocity range into one generator amount, the low bound in the low byte and the
// high bound in the next: SF2Range(40, 50) is 40 | 50 << 8 = 12840.
int SF2Range(int lo, int hi)
{
	return lo | (hi << 8);
}

// Values stepping by 16 from -8000, so neighbours differ and all stay within 16 bits; 1000 values
// run up to 999 * 16 - 8000 = 7984.
std::vector<int> SF2Ramp(int count)
{
	std::vector<int> data;
	for (int i = 0; i < count; i++)
		data.push_back(i * 16 - 8000);
	return data;
}

// One sample, one instrument of one zone on it, one preset on that.
FSF2Desc SF2OneInstrument()
{
	FSF2Desc desc;
	FSF2SampleDesc sample;
	// The baseline the region tests trace against: 1,000 values, a loop over 100..900 and pitch
	// 62, which becomes the root key when no generator overrides it.
	sample.Data = SF2Ramp(1000);
	sample.LoopStart = 100;
	sample.LoopEnd = 900;
	sample.Pitch = 62;
	desc.Samples.push_back(sample);
	FSF2InstrumentDesc inst;
	// Target 0 is the one sample; with no generators the zone takes the reader's default ranges
	// and values.
	inst.Zones.push_back({{}, 0});
	desc.Instruments.push_back(inst);
	FSF2PresetDesc preset;
	// The preset's zone targets instrument 0; Preset(font) with bank 0 and program 0 finds this
	// preset in the region tests.
	preset.Zones.push_back({{}, 0});
	desc.Presets.push_back(preset);
	return desc;
}

// Each test starts and ends with an empty font list and a path expander opening plain files from
// its own temporary directory, so Add can write bytes there and load them by file name.
class TimiditySF2Test : public testing::Test
{
protected:
	void SetUp() override
	{
		// Fonts is shared state outside the fixture, so a font left by an earlier test is dropped
		// before this one adds any.
		FreeAll();
		pathExpander.clearPathlist();
		// Names given to font_add resolve only against the temporary directory, and OM_FILE makes
		// the expander open them as files rather than lumps.
		pathExpander.addToPathlist(Dir.Path().c_str());
		pathExpander.OpenMode = PathExpander::OM_FILE;
	}
	void TearDown() override
	{
		FreeAll();
		pathExpander.clearPathlist();
		// Leaves the expander in lump mode with no paths once the test is done.
		pathExpander.OpenMode = PathExpander::OM_LUMP;
	}
	// The font read from the bytes, or null.
	SFFile *Add(const std::string &bytes, const char *name = "test.sf2", int order = 0)
	{
		// font_add returns nothing, so the font is looked up by name afterwards; a null result
		// means the reader rejected the bytes.
		Dir.Write(name, bytes);
		font_add(name, order);
		return static_cast<SFFile *>(font_find(name));
	}
	std::unique_ptr<Instrument> Preset(SFFile *font, int bank = 0, int program = 0)
	{
		// The second argument is 0 here and 1 in the percussion test, where the last two arguments
		// become program and key; the caller owns the result, which unique_ptr frees.
		return std::unique_ptr<Instrument>(font->LoadInstrument(&Song, 0, bank, program));
	}
	TempDir Dir;
	Renderer Song{44100, ""};
};

//===========================================================================
// Reading
//===========================================================================

TEST_F(TimiditySF2Test, TheMinimalFontReads)
{
	// BuildSoundFont2 gives the builder's default font; one sample in the loaded instrument means
	// its bank 0, program 0 preset pairs with one instrument zone.
	SFFile *font = Add(BuildSoundFont2());
	ASSERT_NE(font, nullptr);
	EXPECT_EQ(font->Presets.size(), 3u);
	EXPECT_EQ(font->Samples.size(), 2u);
	EXPECT_EQ(font->SizeSampleData, 1046u);
	EXPECT_FALSE(font->Percussion.empty());
	std::unique_ptr<Instrument> ip = Preset(font);
	ASSERT_NE(ip, nullptr);
	EXPECT_EQ(ip->samples, 1);
}

TEST_F(TimiditySF2Test, FilesThatAreNoFontsAreSkippedSilently)
{
	FSF2Desc wave = SF2OneInstrument();
	wave.Form = "WAVE";
	FPrintCapture capture;
	// A RIFF form other than sfbk, a four-byte file and a file that is not there each read as no
	// font, all without any message.
	EXPECT_EQ(Add(BuildSoundFont2From(wave)), nullptr);
	EXPECT_EQ(Add("RIFF", "short.sf2"), nullptr);
	font_add("missing.sf2", 0);
	EXPECT_EQ(capture.Text(), "");
	EXPECT_EQ(Fonts, nullptr);
}

TEST_F(TimiditySF2Test, StructuralFaultsAreReportedAndLeaveNoFont)
{
	using Mangler = std::function<void(std::string &, std::string &)>;
	// Mangle hooks receive each chunk's id and body as the builder emits them and may change
	// either; rename hides a required chunk behind an id the reader does not know.
	auto rename = [](const char *from, const char *to) -> Mangler {
		return [=](std::string &id, std::string &) {
			if (id == from)
				id = to;
		};
	};
	// Changes a chunk's length so it no longer holds whole records or disagrees with the counts
	// the terminal records give.
	auto resize = [](const char *which, int delta) -> Mangler {
		return [=](std::string &id, std::string &body) {
			if (id == which)
				body.resize(body.size() + delta);
		};
	};
	// Overwrites one 16-bit field in a chunk body, used to make zone, generator or modulator
	// indices run backwards.
	auto poke = [](const char *which, size_t at, int value) -> Mangler {
		return [=](std::string &id, std::string &body) {
			if (id == which)
				SF2Poke16(body, at, value);
		};
	};
	struct Case
	{
		const char *name;
		Mangler mangle;
	};
	// Each case breaks one rule of the SF2 layout: required chunks present, tables of whole
	// fixed-size records with more than the terminal one, indices that never decrease, and tables
	// as long as the terminal indices claim. Offsets 38 + 24 and 22 + 20 are the bag index of the
	// second phdr and inst record; pbag offset 0 and ibag offset 2 are the first zone's generator
	// and modulator index.
	const Case cases[] = {
		{"no ifil", rename("ifil", "xfil")},
		{"ifil of 6 bytes", resize("ifil", 2)},
		{"odd smpl", resize("smpl", 1)},
		{"no smpl", rename("smpl", "xmpl")},
		{"phdr not of whole records", resize("phdr", 1)},
		{"phdr of one record", [](std::string &id, std::string &body) {
			 if (id == "phdr")
				 body.resize(38);
		 }},
		{"inst of one record", [](std::string &id, std::string &body) {
			 if (id == "inst")
				 body.resize(22);
		 }},
		{"shdr not of whole records", resize("shdr", 2)},
		{"pmod not of whole records", resize("pmod", 2)},
		{"imod not of whole records", resize("imod", 4)},
		{"preset zones decreasing", poke("phdr", 38 + 24, 0)},
		{"instrument zones decreasing", poke("inst", 22 + 20, 0)},
		{"zone generators decreasing", poke("pbag", 0, 5)},
		{"zone modulators decreasing", poke("ibag", 2, 5)},
		{"a preset zone too few", resize("pbag", -4)},
		{"an instrument zone too many", resize("ibag", 4)},
		{"a generator too few", resize("pgen", -4)},
		{"an instrument generator too many", resize("igen", 4)},
		{"no phdr", rename("phdr", "xhdr")},
		{"no pbag", rename("pbag", "xbag")},
		{"no pgen", rename("pgen", "xgen")},
		{"no inst", rename("inst", "xnst")},
		{"no ibag", rename("ibag", "xbag")},
		{"no igen", rename("igen", "xgen")},
		{"no shdr", rename("shdr", "xhdr")},
	};
	for (const Case &c : cases)
	{
		// A fresh description per case, so each font carries only its own fault.
		FSF2Desc desc = SF2OneInstrument();
		desc.Mangle = c.mangle;
		FPrintCapture capture;
		EXPECT_EQ(Add(BuildSoundFont2From(desc)), nullptr) << c.name;
		// Every fault prints the same one-line message and leaves Fonts empty, so no half-read
		// font survives.
		EXPECT_EQ(capture.Text(), "test.sf2 is corrupted.\n") << c.name;
		EXPECT_EQ(Fonts, nullptr) << c.name;
	}

	// A second preset table after the zones were counted against the first,
	// claiming zones that were never read.
	{
		// pmod is renamed into a second phdr, a copy of the first whose terminal bag index is
		// poked to 5; the copy lives in a shared_ptr so copies of the std::function share it, and
		// phdr's body is captured first because the SF2 chunk order puts phdr before pmod.
		auto first = std::make_shared<std::string>();
		FSF2Desc desc = SF2OneInstrument();
		desc.Mangle = [first](std::string &id, std::string &body) {
			if (id == "phdr")
				*first = body;
			else if (id == "pmod")
			{
				id = "phdr";
				body = *first;
				SF2Poke16(body, 38 + 24, 5);
			}
		};
		FPrintCapture capture;
		EXPECT_EQ(Add(BuildSoundFont2From(desc)), nullptr);
		EXPECT_EQ(capture.Text(), "test.sf2 is corrupted.\n");
		EXPECT_EQ(Fonts, nullptr);
	}

	// An empty pool.
	FSF2Desc empty = SF2OneInstrument();
	// No sample at all, with the instrument's zone made global (target -1) so nothing refers to a
	// sample; the empty pool is then the only fault left.
	empty.Samples[0].Data.clear();
	empty.Samples.clear();
	empty.Instruments[0].Zones[0].Target = -1;
	FPrintCapture capture;
	EXPECT_EQ(Add(BuildSoundFont2From(empty)), nullptr);
	EXPECT_EQ(capture.Text(), "test.sf2 is corrupted.\n");
}

TEST_F(TimiditySF2Test, SizesAndVersionsThatLie)
{
	const std::string good = BuildSoundFont2From(SF2OneInstrument());
	// Writes a little-endian 32-bit value into a copy of the bytes, the byte order RIFF sizes use.
	auto put32 = [](std::string bytes, size_t at, uint32_t value) {
		for (int i = 0; i < 4; i++)
			bytes[at + i] = char(value >> (8 * i));
		return bytes;
	};
	// find locates the list type, so the sdta LIST header begins 8 bytes before it with its size 4
	// bytes before; smpl is itself the chunk id, its size right after.
	const size_t sdta = good.find("sdta") - 8, smpl = good.find("smpl");
	struct Case
	{
		const char *name;
		std::string bytes;
		const char *message;
	};
	// Offsets 4, 16 and 28 are the sizes of the RIFF form, the INFO list and ifil, the first
	// chunks of the file. Sizes that contradict their container count as corruption; sizes that
	// agree but run past the real end, as in the gigabyte pool or a cut file, fail on the read
	// with the end-of-file message instead.
	const Case cases[] = {
		{"INFO list larger than the file's", put32(good, 16, 0xFFFFFF00u), "test.sf2 is corrupted.\n"},
		{"ifil larger than its list", put32(good, 28, 1000), "test.sf2 is corrupted.\n"},
		{"RIFF size below its form", put32(good, 4, 2), "test.sf2 is corrupted.\n"},
		{"pool of gigabytes",
			put32(put32(put32(good, 4, 0xFFFFFFF0u), sdta + 4, 0xF0000000u), smpl + 4, 0xE0000000u),
			"Error reading test.sf2: unexpected end of file\n"},
		{"cut in the presets", good.substr(0, good.size() - 100), "Error reading test.sf2: unexpected end of file\n"},
	};
	for (const Case &c : cases)
	{
		FPrintCapture capture;
		EXPECT_EQ(Add(c.bytes), nullptr) << c.name;
		EXPECT_EQ(capture.Text(), c.message) << c.name;
		EXPECT_EQ(Fonts, nullptr) << c.name;
	}

	FSF2Desc three = SF2OneInstrument();
	three.Major = 3;
	FPrintCapture capture;
	// Major version 3 gets its own message, distinct from corruption.
	EXPECT_EQ(Add(BuildSoundFont2From(three)), nullptr);
	EXPECT_EQ(capture.Text(), "test.sf2 is not a SoundFont version 2 file.\n");
}

TEST_F(TimiditySF2Test, WhatTheReaderKeepsOfSamplesAndExtensions)
{
	FSF2Desc desc = SF2OneInstrument();
	// Extra INFO sub-chunks are read past without stopping the font.
	desc.InfoChunks.push_back({"INAM", "named"});
	desc.InfoChunks.push_back({"ICMT", "odd"});
	FSF2SampleDesc odd;
	odd.Data = SF2Ramp(10);
	odd.Rate = 0;
	odd.Pitch = 200;
	odd.Start = 5;
	odd.End = 0x7FFFFFFF;
	desc.Samples.push_back(odd);
	SFFile *font = Add(BuildSoundFont2From(desc));
	ASSERT_NE(font, nullptr);
	const SFSample &s = font->Samples[1];
	// Traced through the odd sample: a rate of 0 reads as 400, a pitch of 200 reads as 60, and an
	// end past the pool is pulled to the pool's last value.
	EXPECT_EQ(s.SampleRate, 400u);
	EXPECT_EQ(s.OriginalPitch, 60);
	EXPECT_EQ(s.End, font->SizeSampleData - 1);
	EXPECT_EQ(font->Samples[0].SampleRate, 22050u);
	// No sm24 chunk was written, so there are no low bytes.
	EXPECT_EQ(font->SizeSampleDataLSB, 0u);
	FreeAll();

	struct Case
	{
		int minor;
		int extra;
		bool kept;
	};
	// sm24 is kept only from minor version 4 and only when its size equals the pool's value count,
	// or that count plus the pad byte an odd count needs: with 1045 values, 1045 and 1046 bytes
	// are kept, 1047 and 1044 dropped, and minor 3 drops it. The font reads in every case.
	const Case cases[] = {{4, 0, true}, {3, 0, false}, {4, 1, true}, {4, 2, false}, {4, -1, false}};
	for (const Case &c : cases)
	{
		FSF2Desc ext = SF2OneInstrument();
		ext.Samples[0].Data = SF2Ramp(999); // 999 + 46 values: odd
		ext.Minor = c.minor;
		ext.Sm24 = std::vector<uint8_t>(999 + 46 + c.extra, 0x80);
		SFFile *f = Add(BuildSoundFont2From(ext));
		ASSERT_NE(f, nullptr);
		EXPECT_EQ(f->SizeSampleDataLSB != 0, c.kept) << c.minor << " " << c.extra;
		FreeAll();
	}
}

//===========================================================================
// Zones and generators
//===========================================================================

TEST_F(TimiditySF2Test, TheZoneCheck)
{
	FSF2Desc desc = SF2OneInstrument();
	FSF2PresetDesc none;
	none.Program = 1;
	desc.Presets.push_back(none);
	FSF2PresetDesc global;
	global.Program = 2;
	// The zones: a targetless first zone with keys 40..50 and velocities 10..20, a plain zone, one
	// with its key range given high before low, and a later targetless zone carrying only a pan.
	global.Zones.push_back({{{GKeyRange, SF2Range(40, 50)}, {GVelRange, SF2Range(10, 20)}}, -1});
	global.Zones.push_back({{}, 0});
	global.Zones.push_back({{{GKeyRange, SF2Range(90, 60)}}, 0});
	global.Zones.push_back({{{GPan, 5}}, -1});
	desc.Presets.push_back(global);
	SFFile *font = Add(BuildSoundFont2From(desc));
	ASSERT_NE(font, nullptr);

	EXPECT_EQ(font->Presets[1].Bank, 65535) << "a preset without zones never matches";
	const SFPreset &p = font->Presets[2];
	EXPECT_EQ(p.bHasGlobalZone, 1);
	EXPECT_EQ(font->Presets[0].bHasGlobalZone, 0);
	// BagIndex points at the global zone, so index 1 is the first zone with a target and the rest
	// follow in file order.
	const SFBag *zones = &font->PresetBags[p.BagIndex];
	EXPECT_EQ(zones[1].KeyRange.Lo, 40) << "the global zone lends its ranges";
	EXPECT_EQ(zones[1].KeyRange.Hi, 50);
	EXPECT_EQ(zones[1].VelRange.Lo, 10);
	EXPECT_EQ(zones[1].VelRange.Hi, 20);
	EXPECT_EQ(zones[1].Target, 0);
	EXPECT_EQ(zones[2].KeyRange.Lo, 60) << "reversed ranges are swapped";
	EXPECT_EQ(zones[2].KeyRange.Hi, 90);
	EXPECT_EQ(zones[3].KeyRange.Lo, 255) << "a later zone without a target is disabled";
	EXPECT_EQ(zones[3].VelRange.Hi, 255);
}

TEST_F(TimiditySF2Test, TargetsOutsideTheTablesAreNone)
{
	FSF2Desc desc = SF2OneInstrument();
	desc.Presets[0].Zones[0].Target = 1; // the terminal instrument
	desc.Instruments[0].Zones[0].Target = 7;
	SFFile *font = Add(BuildSoundFont2From(desc));
	ASSERT_NE(font, nullptr);
	// Both out-of-table targets read as -1, and a preset whose only zone leads nowhere gives no
	// instrument.
	EXPECT_EQ(font->PresetBags[0].Target, -1);
	EXPECT_EQ(font->InstrBags[0].Target, -1);
	EXPECT_EQ(Preset(font), nullptr);
}

TEST_F(TimiditySF2Test, GeneratorsAccumulate)
{
	struct Case
	{
		const char *name;
		std::vector<FSF2Gen> instGlobal, inst, presetGlobal, preset;
		int slot;
		int expected;
	};
	// Slot indexes the composite, not generator numbers: attack is read at 27 and decay at 29.
	// Traces: pan 300 + 300 clamps to 500; 10 plus the preset's last pan 20 is 30; decay -12000 -
	// 20000 clamps to -12000; -32768 - 1 stays -32768 only for attack; coarse 3 plus the preset
	// global 4 is 7, while a preset zone's own 1 displaces the global 4 to give 4.
	const Case cases[] = {
		{"default cutoff", {}, {}, {}, {}, 6, 13500},
		{"default attack", {}, {}, {}, {}, 27, -12000},
		{"default scale tuning", {}, {}, {}, {}, GEN_scaleTuning, 100},
		{"default key number", {}, {}, {}, {}, GEN_keynum, -1},
		{"default root key", {}, {}, {}, {}, GEN_overridingRootKey, -1},
		{"instrument in file order", {}, {{GPan, 100}, {GPan, -200}}, {}, {}, GEN_pan, -200},
		{"instrument over its global zone", {{GPan, 100}, {GCoarseTune, 3}}, {{GPan, 50}}, {}, {}, GEN_pan, 50},
		{"instrument global zone alone", {{GCoarseTune, 3}}, {{GPan, 50}}, {}, {}, GEN_coarseTune, 3},
		{"generators past 58 ignored", {}, {{59, 100}, {60, 1}}, {}, {{59, 100}}, GEN_pan, 0},
		{"pan added and clamped", {}, {{GPan, 300}}, {}, {{GPan, 300}}, GEN_pan, 500},
		{"preset's last occurrence only", {}, {{GPan, 10}}, {}, {{GPan, 300}, {GPan, 20}}, GEN_pan, 30},
		{"instrument-only rows not added", {}, {{GRootKey, 40}}, {}, {{GRootKey, 5}}, GEN_overridingRootKey, 40},
		{"clamped to the minimum", {}, {{GDecayVol, -12000}}, {}, {{GDecayVol, -20000}}, 29, -12000},
		{"-32768 kept where flagged", {}, {{GAttackVol, -32768}}, {}, {{GAttackVol, -1}}, 27, -32768},
		{"-32768 raised elsewhere", {}, {{GDecayVol, -32768}}, {}, {{GDecayVol, -1}}, 29, -12000},
		{"preset global adds", {}, {{GCoarseTune, 3}}, {{GCoarseTune, 4}}, {}, GEN_coarseTune, 7},
		{"preset global skipped where the zone set it", {}, {{GCoarseTune, 3}}, {{GCoarseTune, 4}}, {{GCoarseTune, 1}},
			GEN_coarseTune, 4},
	};
	for (const Case &c : cases)
	{
		FSF2Desc desc = SF2OneInstrument();
		desc.Instruments[0].Zones.clear();
		if (!c.instGlobal.empty())
			desc.Instruments[0].Zones.push_back({c.instGlobal, -1});
		desc.Instruments[0].Zones.push_back({c.inst, 0});
		desc.Presets[0].Zones.clear();
		if (!c.presetGlobal.empty())
			desc.Presets[0].Zones.push_back({c.presetGlobal, -1});
		desc.Presets[0].Zones.push_back({c.preset, 0});
		SFFile *font = Add(BuildSoundFont2From(desc));
		ASSERT_NE(font, nullptr) << c.name;
		const SFPreset &preset = font->Presets[0];
		const SFInst &inst = font->Instruments[0];
		// bHasGlobalZone is 0 or 1, so adding it steps past a global zone to the first real one.
		const int pzone = preset.BagIndex + preset.bHasGlobalZone, izone = inst.BagIndex + inst.bHasGlobalZone;
		// Built in the reader's order: defaults, the instrument's global zone, then the instrument
		// zone, each replacing values, and last the preset zone added on top; each zone's
		// generators run from its GenIndex to the next zone's.
		SFGenComposite gen = DefaultGenerators();
		if (inst.bHasGlobalZone)
			font->SetInstrumentGenerators(&gen, font->InstrBags[inst.BagIndex].GenIndex, font->InstrBags[inst.BagIndex + 1].GenIndex);
		font->SetInstrumentGenerators(&gen, font->InstrBags[izone].GenIndex, font->InstrBags[izone + 1].GenIndex);
		font->AddPresetGenerators(&gen, font->PresetBags[pzone].GenIndex, font->PresetBags[pzone + 1].GenIndex,
			&font->Presets[0]);
		EXPECT_EQ(gen.Slot[c.slot], c.expected) << c.name;
		// Freed per case so the next Add of test.sf2 reads the new bytes instead of finding the
		// old font by name.
		FreeAll();
	}
}

//===========================================================================
// The font list
//===========================================================================

TEST_F(TimiditySF2Test, TheListIsNewestFirstAndFindsNamesWithoutCase)
{
	SFFile *first = Add(BuildSoundFont2(), "first.sf2");
	SFFile *second = Add(BuildSoundFont2(), "second.sf2");
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	// Each new font goes to the head of Fonts.
	EXPECT_EQ(Fonts, second);
	EXPECT_EQ(Fonts->Next, first);
	EXPECT_EQ(font_find("FIRST.SF2"), first);

	// The name differs from the loaded one only in case, which is enough for a match, and the new
	// order is applied to the loaded font.
	font_add("First.sf2", 254);
	EXPECT_EQ(Fonts, second) << "a loaded font is not read again";
	EXPECT_EQ(first->Presets[0].LoadOrder, 126) << "presets keep orders modulo 128";
	ASSERT_FALSE(first->Percussion.empty());
	EXPECT_EQ(first->Percussion[0].LoadOrder, 254);

	// Removing keeps the font in the list, as the later font_order calls on it show, but moves its
	// presets to 127 and its percussion to 255.
	font_remove("first.sf2");
	EXPECT_EQ(first->Presets[0].LoadOrder, 127);
	EXPECT_EQ(first->Percussion[0].LoadOrder, 255);

	// Sets order 1 on bank 0, program 0 in every loaded font; the bank 128 preset keeps the 127 of
	// the removal, and the next call orders only percussion key 69.
	font_order(1, 0, 0, 0);
	EXPECT_EQ(first->Presets[0].LoadOrder, 1);
	EXPECT_EQ(second->Presets[0].LoadOrder, 1);
	EXPECT_EQ(first->Presets[1].LoadOrder, 127) << "bank 128 is another preset";
	font_order(3, 1, 0, 69);
	ASSERT_EQ(second->Percussion[69].Key, 69);
	EXPECT_EQ(second->Percussion[69].LoadOrder, 3);
	EXPECT_EQ(second->Percussion[68].LoadOrder, 0);

	// Order 1 now finds the preset, order 0 finds none since both fonts moved off it, and a name
	// not in the list gives null.
	std::unique_ptr<Instrument> ip(load_instrument_font_order(&Song, 1, 0, 0, 0));
	EXPECT_NE(ip, nullptr);
	ip.reset(load_instrument_font_order(&Song, 0, 0, 0, 0));
	EXPECT_EQ(ip, nullptr);
	ip.reset(load_instrument_font(&Song, "missing.sf2", 0, 0, 0));
	EXPECT_EQ(ip, nullptr);

	font_freeall();
	EXPECT_EQ(Fonts, nullptr);
}

TEST_F(TimiditySF2Test, OrdersDecideWhichPresetAnswers)
{
	FSF2Desc desc = SF2OneInstrument();
	FSF2SampleDesc quiet;
	quiet.Data = SF2Ramp(500);
	quiet.Pitch = 30;
	desc.Samples.push_back(quiet);
	FSF2InstrumentDesc second;
	second.Zones.push_back({{}, 1});
	desc.Instruments.push_back(second);
	FSF2PresetDesc twin;
	twin.Zones.push_back({{}, 1});
	desc.Presets.push_back(twin); // the same bank and program again
	// Order 254 puts the presets at 126, outside orders 0 and 1.
	SFFile *font = Add(BuildSoundFont2From(desc), "test.sf2", 254);
	ASSERT_NE(font, nullptr);

	// Excluded from both passes, still found when the font is named.
	EXPECT_EQ(std::unique_ptr<Instrument>(font->LoadInstrumentOrder(&Song, 0, 0, 0, 0)), nullptr);
	EXPECT_EQ(std::unique_ptr<Instrument>(load_instrument_font_order(&Song, 1, 0, 0, 0)), nullptr);
	std::unique_ptr<Instrument> ip(load_instrument_font(&Song, "test.sf2", 0, 0, 0));
	ASSERT_NE(ip, nullptr);
	EXPECT_FLOAT_EQ(ip->sample[0].root_freq, float(note_to_freq(62))) << "the first in file order";
	// Order -1 matches whatever order a preset has, and of the twins it still takes the first,
	// pitch 62 rather than 30.
	ip.reset(font->LoadInstrumentOrder(&Song, -1, 0, 0, 0));
	ASSERT_NE(ip, nullptr);
	EXPECT_FLOAT_EQ(ip->sample[0].root_freq, float(note_to_freq(62)));
	ip.reset(font->LoadInstrumentOrder(&Song, 126, 0, 0, 0));
	EXPECT_NE(ip, nullptr);
}

//===========================================================================
// Presets, percussion, regions and sample data
//===========================================================================

TEST_F(TimiditySF2Test, PresetZonesPairWithOverlappingInstrumentZones)
{
	FSF2Desc desc = SF2OneInstrument();
	desc.Instruments[0].Zones = {
		{{{GKeyRange, SF2Range(0, 59)}, {GVelRange, SF2Range(0, 63)}}, 0},
		{{{GKeyRange, SF2Range(60, 127)}, {GVelRange, SF2Range(64, 127)}}, 0},
		{{{GKeyRange, SF2Range(100, 110)}}, 0},
	};
	desc.Presets[0].Zones = {{{{GKeyRange, SF2Range(50, 105)}, {GVelRange, SF2Range(30, 100)}}, 0}};
	SFFile *font = Add(BuildSoundFont2From(desc));
	ASSERT_NE(font, nullptr);
	std::unique_ptr<Instrument> ip = Preset(font);
	ASSERT_NE(ip, nullptr);
	ASSERT_EQ(ip->samples, 3);
	struct Expect
	{
		int lowVel, highVel, lowKey, highKey;
	};
	// Each is the preset zone's ranges cut to one instrument zone's: keys 50..105 with 0..59 give
	// 50..59 and velocities 30..100 with 0..63 give 30..63; the third zone sets no velocity, so
	// only the preset's 30..100 applies.
	const Expect expected[] = {{30, 63, 50, 59}, {64, 100, 60, 105}, {30, 100, 100, 105}};
	for (int i = 0; i < 3; i++)
	{
		const Sample &sp = ip->sample[i];
		EXPECT_EQ(sp.low_vel, expected[i].lowVel) << i;
		EXPECT_EQ(sp.high_vel, expected[i].highVel) << i;
		EXPECT_FLOAT_EQ(sp.low_freq, float(note_to_freq(expected[i].lowKey))) << i;
		EXPECT_FLOAT_EQ(sp.high_freq, float(note_to_freq(expected[i].highKey))) << i;
		EXPECT_EQ(sp.type, INST_SF2);
	}

	// Zones that do not overlap give no instrument.
	desc.Presets[0].Zones = {{{{GKeyRange, SF2Range(111, 127)}, {GVelRange, SF2Range(0, 10)}}, 0}};
	FreeAll();
	font = Add(BuildSoundFont2From(desc));
	ASSERT_NE(font, nullptr);
	EXPECT_EQ(Preset(font), nullptr);
}

TEST_F(TimiditySF2Test, RegionsFollowTheGenerators)
{
	struct Case
	{
		const char *name;
		std::vector<FSF2Gen> gens;
		int start, length, loopStart, loopEnd;
	};
	// The sample is 1,000 frames with a loop over 100..900.
	const Case cases[] = {
		{"plain", {}, 0, 1000, 100, 900},
		{"offsets", {{GStartOffset, 10}, {GEndOffset, -20}, {GStartLoop, 5}, {GEndLoop, -5}}, 10, 970, 95, 885},
		{"loop offsets beyond the region", {{GStartLoop, -500}, {GEndLoop, 500}}, 0, 1000, 0, 1000},
		{"start offset past the end", {{GStartOffset, 30000}, {GStartCoarse, 1}}, 1000, 0, 0, 0},
		{"end coarse -1", {{GEndCoarse, -1}}, 0, 0, 0, 0},
		{"start past an end pulled in", {{GStartOffset, 600}, {GEndOffset, -600}}, 600, 0, 0, 0},
	};
	// Traced in frames, with loop points measured from the region start: offsets give start 10,
	// end 980, length 970 and loop 95..885; loop points of -400 and 1400 clamp to 0 and 1000; a
	// start of 30000 + 32768 clamps to 1000 with length 0; an end of 1000 - 32768 clamps to 0;
	// start 600 past end 400 gives length 0. An empty region has loop points 0.
	for (const Case &c : cases)
	{
		FSF2Desc desc = SF2OneInstrument();
		desc.Instruments[0].Zones[0].Gens = c.gens;
		SFFile *font = Add(BuildSoundFont2From(desc));
		ASSERT_NE(font, nullptr) << c.name;
		std::unique_ptr<Instrument> ip = Preset(font);
		ASSERT_NE(ip, nullptr) << c.name;
		const Sample &sp = ip->sample[0];
		const SFSample &sample = font->Samples[0];
		// data points into the font's sample memory, so the region start shows as a pointer
		// difference.
		EXPECT_EQ(sp.data - sample.InMemoryData, c.start) << c.name;
		// Lengths and loop points carry 12 fraction bits, the fixed point the resampler steps
		// through.
		EXPECT_EQ(sp.data_length, c.length << 12) << c.name;
		EXPECT_EQ(sp.loop_start, c.loopStart << 12) << c.name;
		EXPECT_EQ(sp.loop_end, c.loopEnd << 12) << c.name;
		FreeAll();
	}
}

TEST_F(TimiditySF2Test, RegionValuesTranslate)
{
	struct Case
	{
		const char *name;
		std::vector<FSF2Gen> gens;
		int rootKey, scaleFactor, scaleNote, modes;
	};
	// Traces: scale factor 1024 at the default tuning of 100 and 1024 * 50 / 100 = 512 at 50; a
	// key number fixes the note, so the factor is 0 and scale_note 36; sample modes 1 and 3 add
	// 0x44 and 0x04 to the base 0x20, and 2 adds nothing.
	const Case cases[] = {
		{"sample pitch", {}, 62, 1024, 60, 0x20},
		{"root key", {{GRootKey, 70}}, 70, 1024, 60, 0x20},
		{"key number", {{GKeynum, 36}}, 62, 0, 36, 0x20},
		{"scale tuning 50", {{GScaleTuning, 50}}, 62, 512, 60, 0x20},
		{"looping", {{GSampleModes, 1}}, 62, 1024, 60, 0x64},
		{"loop and release", {{GSampleModes, 3}}, 62, 1024, 60, 0x24},
		{"unused mode 2", {{GSampleModes, 2}}, 62, 1024, 60, 0x20},
	};
	for (const Case &c : cases)
	{
		FSF2Desc desc = SF2OneInstrument();
		desc.Instruments[0].Zones[0].Gens = c.gens;
		SFFile *font = Add(BuildSoundFont2From(desc));
		ASSERT_NE(font, nullptr) << c.name;
		std::unique_ptr<Instrument> ip = Preset(font);
		ASSERT_NE(ip, nullptr) << c.name;
		const Sample &sp = ip->sample[0];
		EXPECT_FLOAT_EQ(sp.root_freq, float(note_to_freq(c.rootKey))) << c.name;
		EXPECT_EQ(sp.scale_factor, c.scaleFactor) << c.name;
		EXPECT_EQ(sp.scale_note, c.scaleNote) << c.name;
		EXPECT_EQ(sp.modes, c.modes) << c.name;
		EXPECT_EQ(sp.sample_rate, 22050) << c.name;
		FreeAll();
	}

	FSF2Desc desc = SF2OneInstrument();
	desc.Instruments[0].Zones[0].Gens = {{GCoarseTune, -2}, {GFineTune, 30}, {GAttenuation, 200}, {GExclusive, 9},
		{GPan, -250}, {GReleaseVol, 1200}};
	SFFile *font = Add(BuildSoundFont2From(desc));
	ASSERT_NE(font, nullptr);
	std::unique_ptr<Instrument> ip = Preset(font);
	ASSERT_NE(ip, nullptr);
	// Coarse -2 and fine 30 give -2 * 100 + 30 = -170.
	EXPECT_EQ(ip->sample[0].tune, -170);
	EXPECT_EQ(ip->sample[0].initial_attenuation, 200.f);
	EXPECT_EQ(ip->sample[0].key_group, 9);
	EXPECT_EQ(ip->sample[0].panning, -250);
	EXPECT_EQ(ip->sample[0].envelope.sf2.release_vol, 1200);
	// Attack was never set, so it keeps the -12000 default.
	EXPECT_EQ(ip->sample[0].envelope.sf2.attack_vol, -12000);
}

TEST_F(TimiditySF2Test, SampleDataIsReadOnFirstUse)
{
	FSF2Desc desc = SF2OneInstrument();
	desc.Samples[0].Data = {-32768, 16384, 32767};
	desc.Samples[0].LoopStart = 0;
	desc.Samples[0].LoopEnd = 3;
	SFFile *font = Add(BuildSoundFont2From(desc));
	ASSERT_NE(font, nullptr);
	// Adding the font reads only its tables; the pool is read and converted the first time an
	// instrument needs it.
	EXPECT_EQ(font->Samples[0].InMemoryData, nullptr);
	std::unique_ptr<Instrument> ip = Preset(font);
	ASSERT_NE(ip, nullptr);
	const float *data = font->Samples[0].InMemoryData;
	ASSERT_NE(data, nullptr);
	// 16-bit values are divided by 32768, so -32768 is -1 and 16384 is 0.5; the value after the
	// sample's last reads 0.
	EXPECT_EQ(data[0], -1.f);
	EXPECT_EQ(data[1], 0.5f);
	EXPECT_EQ(data[2], 32767 / 32768.f);
	EXPECT_EQ(data[3], 0.f);
	FreeAll();

	// 24-bit values: the extension byte below the 16-bit word.
	desc.Minor = 4;
	// One sm24 byte per pool value: the 3 sample values plus 46 more.
	desc.Sm24 = std::vector<uint8_t>(3 + 46, 0);
	(*desc.Sm24)[1] = 0x80;
	font = Add(BuildSoundFont2From(desc));
	ASSERT_NE(font, nullptr);
	ip = Preset(font);
	ASSERT_NE(ip, nullptr);
	// 16384 * 256 + 0x80 = 4194432, over 8388608, lands just above 0.5.
	EXPECT_FLOAT_EQ(font->Samples[0].InMemoryData[1], (16384 * 256 + 0x80) / 8388608.f);
	FreeAll();

	// A font file gone by the time the instrument is needed has no data.
	font = Add(BuildSoundFont2From(desc));
	ASSERT_NE(font, nullptr);
	// The file vanishes after the tables were read, so the pool read on first use has nothing to
	// open.
	ASSERT_EQ(remove(Dir.File("test.sf2").c_str()), 0);
	EXPECT_EQ(Preset(font), nullptr);
	EXPECT_EQ(font->Samples[0].InMemoryData, nullptr);
}

TEST_F(TimiditySF2Test, ASampleStartingAfterItsEndHasNoData)
{
	FSF2Desc desc = SF2OneInstrument();
	// The font still reads; only building an instrument from this sample fails.
	desc.Samples[0].Start = 800;
	desc.Samples[0].End = 200;
	SFFile *font = Add(BuildSoundFont2From(desc));
	ASSERT_NE(font, nullptr);
	EXPECT_EQ(Preset(font), nullptr);
}

TEST_F(TimiditySF2Test, PercussionEntriesPerKeyAndInstrumentZone)
{
	FSF2Desc desc = SF2OneInstrument();
	// Traced against the drum preset's keys 35..36 and velocities 60..100: the first zone meets it
	// at key 35 with 60..80, the second at key 36 with 60..100, and the third's 120..127 misses,
	// so two entries.
	desc.Instruments[0].Zones = {
		{{{GKeyRange, SF2Range(30, 35)}, {GVelRange, SF2Range(0, 80)}}, 0},
		{{{GKeyRange, SF2Range(36, 40)}, {GVelRange, SF2Range(50, 127)}}, 0},
		{{{GKeyRange, SF2Range(0, 127)}, {GVelRange, SF2Range(120, 127)}}, 0},
	};
	FSF2PresetDesc drums;
	drums.Bank = 128;
	drums.Program = 8;
	drums.Zones = {{{{GKeyRange, SF2Range(35, 36)}, {GVelRange, SF2Range(60, 100)}}, 0}};
	desc.Presets.push_back(drums);
	// Percussion entries keep order 7 whole.
	SFFile *font = Add(BuildSoundFont2From(desc), "test.sf2", 7);
	ASSERT_NE(font, nullptr);
	ASSERT_EQ(font->Percussion.size(), 2u);
	const SFPerc &first = font->Percussion[0];
	EXPECT_EQ(first.Program, 8);
	EXPECT_EQ(first.Key, 35);
	EXPECT_EQ(first.VelRange.Lo, 60);
	EXPECT_EQ(first.VelRange.Hi, 80);
	EXPECT_EQ(first.LoadOrder, 7);
	const SFPerc &second = font->Percussion[1];
	EXPECT_EQ(second.Key, 36);
	EXPECT_EQ(second.VelRange.Lo, 60);
	EXPECT_EQ(second.VelRange.Hi, 100);

	// Looked up by program 8 and key 36, the entry yields one sample pinned to that key; key 37
	// has no entry, and order 0 misses entries stored at 7.
	std::unique_ptr<Instrument> ip(font->LoadInstrument(&Song, 1, 8, 36));
	ASSERT_NE(ip, nullptr);
	EXPECT_EQ(ip->samples, 1);
	EXPECT_FLOAT_EQ(ip->sample[0].low_freq, float(note_to_freq(36)));
	EXPECT_FLOAT_EQ(ip->sample[0].high_freq, float(note_to_freq(36)));
	EXPECT_EQ(ip->sample[0].low_vel, 60);
	EXPECT_EQ(std::unique_ptr<Instrument>(font->LoadInstrument(&Song, 1, 8, 37)), nullptr);
	EXPECT_EQ(std::unique_ptr<Instrument>(font->LoadInstrumentOrder(&Song, 0, 1, 8, 36)), nullptr);
}
} // namespace

namespace
{
// One instrument of nearly as many zones as the format can index, each over
// every key, under presets that pair it again and again.
FSF2Desc SF2ManyZones(int presetZones, int bank)
{
	FSF2Desc desc = SF2OneInstrument();
	// 65000 instrument zones, close to the 65535 a 16-bit bag index reaches, all on sample 0 with
	// no generators.
	desc.Instruments[0].Zones.assign(65000, FSF2Zone{{}, 0});
	FSF2PresetDesc preset;
	preset.Bank = bank;
	preset.Zones.assign(presetZones, FSF2Zone{{}, 0});
	desc.Presets = {preset};
	return desc;
}

TEST_F(TimiditySF2Test, ZonePairsBeyondAnyFontsNeedsAreRefused)
{
	// Billions of drum entries claimed by a small file.
	FPrintCapture capture;
	// In bank 128 the zone pairs become percussion entries while the font reads, and this many is
	// refused there with the corruption message.
	EXPECT_EQ(Add(BuildSoundFont2From(SF2ManyZones(3, 128))), nullptr);
	EXPECT_EQ(capture.Text(), "test.sf2 is corrupted.\n");
	EXPECT_EQ(Fonts, nullptr);

	// A melodic preset of that size reads, and yields no instrument.
	SFFile *font = Add(BuildSoundFont2From(SF2ManyZones(3, 0)));
	ASSERT_NE(font, nullptr);
	// The same pairs in bank 0 pass the read, and the lookup yields no instrument for them.
	EXPECT_EQ(Preset(font), nullptr);
}
} // namespace
