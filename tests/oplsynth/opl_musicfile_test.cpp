// Raw OPL captures: each format's records, timing and header checks, the
// copy for dumping, looping at a clock change to 0, and truncated or lying
// headers, played into a recording register layer.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/files.h"
#include "music/opl_core.h"
#include "oplsynth/opl_musicfile.h"
#include "oplsynth/opl_settings.h"
#include "support/opl_harness.h"
#include "support/print_capture.h"
#include "support/raw_opl_builder.h"

using namespace OPLHarness;
using RawOPL::FEvent;

namespace
{
// A layer that records what reaches it and the clock rates, over chips
// that record too.
class FRawLayer : public FRecordingOPLio
{
public:
	// OPLdeinit first drops the chips the layer holds, then count recording chips fill the first
	// slots. voiceCount is 18 per chip in OPL3 mode and 9 otherwise.
	void Install(int count, bool opl3)
	{
		OPLdeinit();
		opl3Mode = opl3;
		for (int i = 0; i < count; i++)
			chipSlots[i] = Chips[i] = new FRecordingChip;
		chipCount = uint32_t(count);
		voiceCount = chipCount * (opl3 ? 18 : 9);
	}
	void SetClockRate(double rate) override { Rates.push_back(rate); }

	FRecordingChip *Chips[MAXOPL2CHIPS] = {};
	std::vector<double> Rates;
};

// One PlayTick call: the count it returned and the register writes made during it.
struct FTick
{
	int ticks;
	std::vector<FUnitWrite> writes;
};

class FRawProbe : public OPLmusicFile
{
public:
	using OPLmusicFile::OPLmusicFile;
	using OPLmusicFile::chipSelect;
	using OPLmusicFile::dataLength;
	using OPLmusicFile::fileKind;
	using OPLmusicFile::PlayTick;
	using OPLmusicFile::tickLength;

	// Swaps in a recording layer of the given chips and starts over.
	FRawLayer &Record(int chips = 2, bool opl3 = false)
	{
		// Restart runs on the new chips so the song starts from its beginning there. The writes
		// and rates that Restart caused are then cleared, leaving only what the song itself sends.
		delete registerLayer;
		registerLayer = Layer = new FRawLayer;
		Layer->Install(chips, opl3);
		Restart();
		Layer->Writes.clear();
		Layer->Rates.clear();
		for (int i = 0; i < chips; i++)
			Layer->Chips[i]->Writes.clear();
		return *Layer;
	}
	// Every tick to the end of the song (at most a bound of them).
	std::vector<FTick> Ticks()
	{
		// Calls PlayTick until it returns 0 and keeps that last call too; the guard stops a song
		// that would never end. Each tick takes the writes made since the previous one.
		std::vector<FTick> out;
		for (int guard = 0; guard < 100000; guard++)
		{
			const int t = PlayTick();
			out.push_back({t, Layer->Writes});
			Layer->Writes.clear();
			if (t == 0)
				break;
		}
		return out;
	}

	FRawLayer *Layer = nullptr;
};

std::unique_ptr<FRawProbe> Load(const std::vector<uint8_t> &bytes)
{
	MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
	return std::make_unique<FRawProbe>(&reader);
}

// Every test starts on core 0. The saved opl_numchips is put back afterwards because
// OtherFilesFail sets it to 0.
class RawOPLTest : public testing::Test
{
protected:
	void SetUp() override
	{
		current_opl_core = 0;
		SavedChips = opl_numchips;
	}
	void TearDown() override
	{
		current_opl_core = 0;
		opl_numchips = SavedChips;
	}
	int SavedChips = 2;
};

// Turns a braced list of ticks into a vector, so it can be compared with what Ticks returns.
std::vector<FTick> Expect(std::initializer_list<FTick> ticks)
{
	return ticks;
}

// gtest finds this comparison and PrintTo by argument lookup, so ticks that differ are printed as
// a count followed by unit/register=value writes.
bool operator==(const FTick &a, const FTick &b)
{
	return a.ticks == b.ticks && a.writes == b.writes;
}

void PrintTo(const FTick &t, std::ostream *os)
{
	*os << "{" << t.ticks << ":";
	for (const FUnitWrite &w : t.writes)
		*os << " " << w.unit << "/" << std::hex << w.reg << "=" << int(w.value) << std::dec;
	*os << "}";
}
} // namespace

// A delay of 300 comes out as two ticks, 255 and 45, and the second carries no writes.
TEST_F(RawOPLTest, RDosRecords)
{
	std::vector<uint8_t> bytes = RawOPL::RDos({
		{0, 0x20, 0x21, 5},
		{1, 0x40, 0x10, 300},
		{0, 0x60, 0xF0, 0},
	}, {.Divisor = 0x1800});
	// Before the end: a register 0xFF record that is not the end.
	bytes.insert(bytes.end() - 2, {0x12, 0xFF});
	// The inserted register 0xFF record writes nothing: the last tick shows only the 0x60 write.
	auto song = Load(bytes);
	ASSERT_TRUE(song->IsValid());
	EXPECT_EQ(song->fileKind, OPLmusicFile::RDosPlay);
	// Frames per tick are the divisor over 24, here 0x1800 / 24 = 256.
	EXPECT_DOUBLE_EQ(song->tickLength, 0x1800 / 24.0);
	song->Record();
	EXPECT_EQ(song->Ticks(), Expect({
		{5, {{0, 0x20, 0x21}}},
		{255, {{1, 0x40, 0x10}}},
		{45, {}},
		{0, {{0, 0x60, 0xF0}}},
	})) << "the writes after (2, 2) reach chip 1, after (1, 2) chip 0 again";
}

// On one OPL3 chip, writes for the second chip go to that chip's second bank, so register 0xA0
// becomes 0x1A0.
TEST_F(RawOPLTest, RDosSecondChipIsTheSecondBankOnAnOPL3Core)
{
	auto song = Load(RawOPL::RDos({{0, 0x20, 0x01, 1}, {1, 0xA0, 0x44, 1}}));
	FRawLayer &layer = song->Record(1, true);
	song->Ticks();
	ASSERT_EQ(layer.Chips[0]->Writes.size(), 2u);
	EXPECT_EQ(layer.Chips[0]->Writes[0], (FRegWrite{0x20, 0x01}));
	EXPECT_EQ(layer.Chips[0]->Writes[1], (FRegWrite{0x1A0, 0x44}));
}

TEST_F(RawOPLTest, RDosDivisorZeroAndClockChanges)
{
	auto song = Load(RawOPL::RDos({{0, 0x20, 0x01, 2}, {0, -2, 0x2400, 0}, {0, 0x20, 0x02, 3}, {0, -2, 0, 0}, {0, 0x20, 0x03, 1}},
		{.Divisor = 0}));
	ASSERT_TRUE(song->IsValid());
	// A header divisor of 0 is read as 65,535, and 65,535 / 24 = 2,730.625.
	EXPECT_DOUBLE_EQ(song->tickLength, 2730.625);
	FRawLayer &layer = song->Record();
	// The clock change to 0x2400 comes before the second tick's write and sets 0x2400 / 24 = 384
	// frames per tick. The change to 0 before the third tick gives 2,730.625 again, and each
	// change reaches SetClockRate.
	EXPECT_EQ(song->PlayTick(), 2);
	EXPECT_EQ(song->PlayTick(), 3);
	EXPECT_DOUBLE_EQ(song->tickLength, 0x2400 / 24.0);
	EXPECT_EQ(song->PlayTick(), 1);
	EXPECT_DOUBLE_EQ(song->tickLength, 2730.625) << "a clock change to 0 is read as 65,535";
	EXPECT_EQ(layer.Rates, (std::vector<double>{0x2400 / 24.0, 2730.625}));
	// A restart goes back to the header's clock.
	song->Restart();
	EXPECT_DOUBLE_EQ(song->tickLength, 2730.625);
	EXPECT_EQ(layer.Rates.back(), 2730.625);
}

TEST_F(RawOPLTest, ALoopingRDosSongWithAClockChangeToZeroKeepsPlaying)
{
	auto song = Load(RawOPL::RDos({{0, -2, 0, 0}, {0, 0x20, 0x01, 1}, {0, 0x20, 0x02, 1}}, {.Divisor = 0x100}));
	ASSERT_TRUE(song->IsValid());
	song->SetLooping(true);
	// Every buffer must return true. A pass of the song is two ticks and a restart, and the
	// restart zeroes tickClock, so the clock never passes 2. A 0 taken as a zero tick length would
	// instead stop the stream, as the block's own test shows.
	std::vector<float> buffer(20000);
	for (int k = 0; k < 3; k++)
		EXPECT_TRUE(song->ServiceStream(buffer.data(), int(buffer.size() * sizeof(float))));
	EXPECT_DOUBLE_EQ(song->tickLength, 2730.625);
	EXPECT_LE(song->tickClock, 2u) << "ticks of 2,730 frames, not a spin";
}

TEST_F(RawOPLTest, IMFRecords)
{
	const std::vector<FEvent> events = {{0, 0x20, 1, 0}, {0, 0x40, 2, 5}, {0, 0x60, 3, 0}, {0, 0x80, 4, 7}};
	auto song = Load(RawOPL::IMF(events));
	ASSERT_TRUE(song->IsValid());
	EXPECT_EQ(song->fileKind, OPLmusicFile::IMF);
	// 49,716 / 700 frames per tick, about 71. A record with a delay of 0 joins the next record's
	// tick, so 0x20 and 0x40 share the tick that waits 5.
	EXPECT_DOUBLE_EQ(song->tickLength, 49716.0 / 700);
	song->Record();
	EXPECT_EQ(song->Ticks(), Expect({
		{5, {{0, 0x20, 1}, {0, 0x40, 2}}},
		{7, {{0, 0x60, 3}, {0, 0x80, 4}}},
		{0, {}},
	}));

	// All ones ends the song; so do fewer than four bytes.
	auto marked = Load(RawOPL::IMF(events, {.EndMarker = true}));
	marked->Record();
	EXPECT_EQ(marked->Ticks().size(), 3u);
	// The length field claims far more than the file holds. The three trailing bytes are less than
	// a four-byte record, so the last tick returns 0 without writing 0xA0.
	auto tail = RawOPL::IMF(events, {.LengthField = 0x7FFFFFFF});
	tail.insert(tail.end(), {0xA0, 0x11, 0x01});
	auto cut = Load(tail);
	cut->Record();
	EXPECT_EQ(cut->Ticks().back(), (FTick{0, {}}));

	// A length field that fits ends the data early.
	auto early = Load(RawOPL::IMF(events, {.LengthField = 8}));
	early->Record();
	EXPECT_EQ(early->Ticks(), Expect({{5, {{0, 0x20, 1}, {0, 0x40, 2}}}, {0, {}}}));

	// A zero length field is where the data starts.
	auto zero = Load(RawOPL::IMF(events, {.LengthField = 0}));
	zero->Record();
	auto ticks = zero->Ticks();
	ASSERT_FALSE(ticks.empty());
	EXPECT_EQ(ticks[0].writes.front(), (FUnitWrite{0, 0x00, 0x00}));
	EXPECT_EQ(ticks[0].ticks, 5);
}

TEST_F(RawOPLTest, DosBox1Commands)
{
	const std::vector<FEvent> events = {
		{0, 0x04, 0x60, 1}, {0, 0x20, 0x01, 256}, {1, 0xB0, 0x20, 300}, {0, 0x40, 0x3F, 0}};
	auto song = Load(RawOPL::DosBox1(events, {.Major = 7}));
	ASSERT_TRUE(song->IsValid());
	EXPECT_EQ(song->fileKind, OPLmusicFile::DosBox1);
	// 49.716 frames per tick is one millisecond at 49,716 frames a second. Delays of 256 and 300
	// pass whole, unlike the RDos split at 255.
	EXPECT_DOUBLE_EQ(song->tickLength, 49.716);
	song->Record();
	const auto expected = Expect({
		{1, {{0, 0x04, 0x60}}},
		{256, {{0, 0x20, 0x01}}},
		{300, {{1, 0xB0, 0x20}}},
		{0, {{0, 0x40, 0x3F}}},
	});
	EXPECT_EQ(song->Ticks(), expected);

	// A length past the file plays to its end; a shorter one stops early.
	auto longer = Load(RawOPL::DosBox1(events, {.LengthField = 100000}));
	longer->Record();
	EXPECT_EQ(longer->Ticks(), expected);
	auto shorter = Load(RawOPL::DosBox1(events, {.LengthField = 5}));
	shorter->Record();
	EXPECT_EQ(shorter->Ticks(), Expect({{1, {{0, 0x04, 0x60}}}, {0, {}}}));
}

TEST_F(RawOPLTest, DosBox2Pairs)
{
	const std::vector<FEvent> events = {{0, 0x20, 0x01, 10}, {1, 0x40, 0x02, 300}, {0, 0x20, 0x03, 0}};
	auto bytes = RawOPL::DosBox2(events);
	// A pair whose code is past the map is skipped.
	bytes.insert(bytes.end(), {0x50, 0x99});
	bytes[12] += 1; // counted in the pairs
	// The extra pair is read and dropped: no tick shows a write for it.
	auto song = Load(bytes);
	ASSERT_TRUE(song->IsValid());
	EXPECT_EQ(song->fileKind, OPLmusicFile::DosBox2);
	EXPECT_DOUBLE_EQ(song->tickLength, 49.716);
	song->Record();
	// Here a delay of 300 is split as 256 and 44.
	EXPECT_EQ(song->Ticks(), Expect({
		{10, {{0, 0x20, 0x01}}},
		{256, {{1, 0x40, 0x02}}},
		{44, {}},
		{0, {{0, 0x20, 0x03}}},
	}));
}

TEST_F(RawOPLTest, UnsupportedDosBoxFiles)
{
	const std::vector<FEvent> events = {{0, 0x20, 0x01, 10}};
	const struct
	{
		RawOPL::FDosBox2Options options;
		const char *message;
	} cases[] = {
		{{.Format = 1}, "Unsupported DOSBox Raw OPL format 1\n"},
		{{.Compression = 1}, "Unsupported DOSBox Raw OPL compression 1\n"},
		{{.Major = 3, .Minor = 0}, "Unsupported DOSBox Raw OPL version 3.0\n"},
		{{.Major = 2, .Minor = 5}, "Unsupported DOSBox Raw OPL version 2.5\n"},
	};
	// Each unsupported format, compression or version prints its own message and loads as invalid;
	// version 2.5 fails as well as 3.0.
	for (const auto &c : cases)
	{
		FPrintCapture capture;
		auto song = Load(RawOPL::DosBox2(events, c.options));
		EXPECT_FALSE(song->IsValid());
		EXPECT_EQ(capture.Text(), c.message);
	}
}

TEST_F(RawOPLTest, OtherFilesFail)
{
	// An empty file, three bytes, a MIDI header and an ADLIB header with a 2 after it are all
	// rejected. PlayTick then returns 0, and ServiceStream returns false on its first call.
	for (const std::vector<uint8_t> &bytes : std::vector<std::vector<uint8_t>>{
			 {},
			 {'R', 'A', 'W'},
			 {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96},
			 {'A', 'D', 'L', 'I', 'B', 2, 't', 0, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}})
	{
		auto song = Load(bytes);
		EXPECT_FALSE(song->IsValid()) << bytes.size();
		EXPECT_EQ(song->PlayTick(), 0);
		std::vector<float> buffer(64, 1.f);
		EXPECT_FALSE(song->ServiceStream(buffer.data(), 256)) << "an invalid capture ends at once";
	}

	// No chip: nothing to play on.
	const bool savedCallback = FBaseCVar::m_UseCallback;
	FBaseCVar::m_UseCallback = false;
	opl_numchips = 0;
	auto song = Load(RawOPL::RDos({{0, 0x20, 0x01, 1}}));
	EXPECT_FALSE(song->IsValid());
	FBaseCVar::m_UseCallback = savedCallback;
}

TEST_F(RawOPLTest, TruncatedHeadersLoadAsInvalid)
{
	const std::vector<FEvent> events = {{0, 0x20, 0x01, 10}, {0, 0x40, 0x02, 10}};
	const auto imf = RawOPL::IMF(events);
	// "ADLIB", 1, "title\0", "text\0", the extra byte, then the length field
	// and at least one record must be there.
	const size_t imfNeeded = 6 + 6 + 5 + 1 + 8;
	const auto dosbox2 = RawOPL::DosBox2(events);
	const struct
	{
		const char *name;
		std::vector<uint8_t> bytes;
		size_t needed;
	} cases[] = {
		{"RDos", RawOPL::RDos(events), RawOPL::RDOS_HEADER},
		{"IMF", imf, imfNeeded},
		{"DOSBox 1", RawOPL::DosBox1(events), RawOPL::DOSBOX1_HEADER},
		{"DOSBox 2", dosbox2, size_t(26 + dosbox2[25])},
	};
	// Every cut shorter than the needed length must load as invalid, and exactly the needed length
	// as valid. DOSBox 2 needs 26 bytes plus the count held in byte 25.
	for (const auto &c : cases)
	{
		for (size_t cut = 0; cut < c.needed; cut++)
		{
			const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.begin() + long(cut));
			FPrintCapture capture;
			auto song = Load(bytes);
			EXPECT_FALSE(song->IsValid()) << c.name << " cut to " << cut;
		}
		auto whole = Load(std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + long(c.needed)));
		EXPECT_TRUE(whole->IsValid()) << c.name << " with its whole header";
	}

	// A text without its terminator runs to the end of the file.
	EXPECT_FALSE(Load(RawOPL::IMF(events, {.TerminateText = false}))->IsValid());
}

TEST_F(RawOPLTest, LyingLengthsStayInsideTheFile)
{
	const std::vector<FEvent> events = {{0, 0x20, 0x01, 10}, {0, 0x40, 0x02, 10}};
	// A DOSBox 1 length of 0xFFFFFFF0, a DOSBox 2 pair count of 0xFFFFFFFF and an IMF length of
	// 0xFFFFFFFF each leave dataLength at the file's own size.
	auto dosbox1 = Load(RawOPL::DosBox1(events, {.LengthField = 0xFFFFFFF0}));
	ASSERT_TRUE(dosbox1->IsValid());
	EXPECT_EQ(dosbox1->dataLength, RawOPL::DosBox1(events).size());
	auto dosbox2 = Load(RawOPL::DosBox2(events, {.PairsField = 0xFFFFFFFF}));
	ASSERT_TRUE(dosbox2->IsValid());
	EXPECT_EQ(dosbox2->dataLength, RawOPL::DosBox2(events).size());
	auto imf = Load(RawOPL::IMF(events, {.LengthField = 0xFFFFFFFF}));
	ASSERT_TRUE(imf->IsValid());
	EXPECT_EQ(imf->dataLength, RawOPL::IMF(events).size());

	// A record cut at the end of the data ends the song.
	auto cutRDos = RawOPL::RDos({{0, -2, 0x100, 0}}, {.NoEnd = true});
	cutRDos.pop_back();
	auto rdos = Load(cutRDos);
	rdos->Record();
	EXPECT_EQ(rdos->PlayTick(), 0);
	EXPECT_EQ(rdos->Layer->Rates.size(), 0u);
	// With the last byte gone, the write still lands but the delay after it is cut, so that same
	// tick returns 0.
	auto cutDosBox = RawOPL::DosBox1({{0, 0x20, 0x01, 300}});
	cutDosBox.pop_back();
	auto dosbox = Load(cutDosBox);
	dosbox->Record();
	EXPECT_EQ(dosbox->Ticks(), Expect({{0, {{0, 0x20, 0x01}}}}));
}
