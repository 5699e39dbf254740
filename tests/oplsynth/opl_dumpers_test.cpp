// The register dump writers: their bytes for clock rates, delays, chip
// changes and escapes, the choice of format by file name, and captures of
// every format written to both dump formats and read back unchanged.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/files.h"
#include "music/opl_core.h"
#include "oplsynth/opl_dumpers.h"
#include "oplsynth/opl_musicfile.h"
#include "support/opl_harness.h"
#include "support/print_capture.h"
#include "support/raw_opl_builder.h"
#include "support/temp_dir.h"

using namespace OPLHarness;
using RawOPL::FEvent;

namespace
{
using FBytes = std::vector<uint8_t>;

// Reads the whole file one byte at a time; a file that cannot be opened gives an empty vector, so
// the size assertions that follow fail instead of reading out of range.
FBytes ReadFile(const std::string &path)
{
	FBytes out;
	FILE *f = fopen(path.c_str(), "rb");
	if (f == nullptr)
		return out;
	int c;
	while ((c = fgetc(f)) != EOF)
		out.push_back(uint8_t(c));
	fclose(f);
	return out;
}

// Copies the bytes from index `from` to the end; `from` must not pass the size.
FBytes Tail(const FBytes &bytes, size_t from)
{
	return FBytes(bytes.begin() + long(from), bytes.end());
}

// Reads a little-endian 32-bit value at `at`, so bytes {2, 0, 0, 0} give 2; the caller must make
// sure four bytes exist there.
uint32_t Get32(const FBytes &b, size_t at)
{
	return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

// Writes through one writer into a file and gives its bytes.
template<class Writer, class... Args>
FBytes Written(const TempDir &dir, void (*script)(Writer &), Args... args)
{
	// Every call writes the same file name, so each dump replaces the one before it.
	const std::string path = dir.File("dump.bin");
	{
		// The writer lives only inside this block, so it is destroyed before the file is read
		// back; header fields that depend on the whole stream, such as the DOSBox length and
		// duration, are checked on bytes taken after that.
		Writer writer(fopen(path.c_str(), "wb"), args...);
		script(writer);
	}
	return ReadFile(path);
}

// Makes the protected tick step and tick length public so that Play can drive a song one tick at a
// time and add up its duration.
class FRawProbe : public OPLmusicFile
{
public:
	using OPLmusicFile::OPLmusicFile;
	using OPLmusicFile::PlayTick;
	using OPLmusicFile::tickLength;
};

struct FPlayed
{
	// (chip, register, value), the chip from the unit of a two-chip OPL2 layer.
	std::vector<FUnitWrite> Writes;
	// The sum over all ticks of the ticks returned times the tick length.
	double Samples = 0;
};

// Loads the bytes as a song and replaces its register layer with a two-chip recorder. It then
// restarts the song and ticks it until PlayTick returns 0, collecting every register write and the
// total sample count.
FPlayed Play(const FBytes &bytes)
{
	MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
	FRawProbe song(&reader);
	EXPECT_TRUE(song.IsValid());
	auto *layer = new FRecordingOPLio;
	// The layer the song already holds is deleted before the recorder takes its place.
	delete song.registerLayer;
	song.registerLayer = layer;
	layer->OPLinit(2, false, false);
	song.Restart();
	// The writes made by Restart are discarded, so only the writes made by the song's own ticks
	// are compared.
	layer->Writes.clear();
	FPlayed out;
	// The guard stops after 100,000 ticks, so a song that never reports its end cannot hang the
	// test.
	for (int guard = 0; guard < 100000; guard++)
	{
		const int ticks = song.PlayTick();
		if (ticks == 0)
			break;
		out.Samples += ticks * song.tickLength;
	}
	out.Writes = layer->Writes;
	return out;
}

class DumpTest : public testing::Test
{
protected:
	// The chosen core is a global, so it is reset both before and after each test so that no test
	// sees another test's core.
	void SetUp() override { current_opl_core = 0; }
	void TearDown() override { current_opl_core = 0; }
	TempDir Dir;
};
} // namespace

TEST_F(DumpTest, RDosWriterBytes)
{
	// A clock of 3000 means 72,000 (rate times 24), which is too large for 16 bits, so it is
	// halved and each delay is doubled. Delays of zero or below add nothing: the expected bytes
	// end with the end marker right after the 600-tick delay.
	const FBytes bytes = Written<OPL_RDOSdump>(Dir, [](OPL_RDOSdump &w) {
		w.SetClockRate(3000);
		w.WriteDelay(10);
		w.WriteReg(0x20, 0x21);
		w.WriteReg(0x105, 0x01);
		w.WriteReg(0x1A0, 0x44);
		w.WriteReg(0x40, 0x3F);
		w.WriteReg(0x00, 0x11);
		w.WriteReg(0x02, 0x22);
		w.WriteReg(0xFF, 0xFF);
		w.WriteReg(0xFF, 0x12);
		w.SetClockRate(1000);
		w.WriteDelay(600);
		w.WriteDelay(0);
		w.WriteDelay(-3);
	});
	ASSERT_GE(bytes.size(), 10u);
	EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "RAWADATA");
	// The header is the 8-byte signature followed by the 16-bit little-endian clock divisor.
	EXPECT_EQ(bytes[8] | (bytes[9] << 8), 36000) << "clock 72,000 at scale 2";
	EXPECT_EQ(Tail(bytes, 10), (FBytes{
		20, 0,                 // 10 ticks doubled
		0x21, 0x20,
		2, 2, 0x01, 0x05,      // the second chip, once
		0x44, 0xA0,
		1, 2, 0x3F, 0x40,      // back to the first
		// registers 0 and 2 and the end marker are not written
		0x12, 0xFF,
		0, 2, 0xC0, 0x5D,      // a clock change: 24,000
		255, 0, 255, 0, 90, 0, // 600 ticks at scale 1
		0xFF, 0xFF,
	}));
}

// Each expected divisor is the rate times 24 divided by the delay scale: 3000 gives 72,000, halved
// to 36,000; 10,000 gives 240,000, quartered to 60,000; 2730.625 gives exactly 65,535 and still
// takes scale 2, so 32,767.5 rounds to 32,768.
TEST_F(DumpTest, RDosClockScales)
{
	const struct
	{
		double rate;
		int divisor, delay;
	} cases[] = {
		{3000, 36000, 2},
		{1000, 24000, 1},
		{2730.625, 32768, 2}, // 65,535 is above 65,534.5
		{10000, 60000, 4},
		{0, 0, 1},
	};
	for (const auto &c : cases)
	{
		const std::string path = Dir.File("clock.bin");
		{
			OPL_RDOSdump writer(fopen(path.c_str(), "wb"));
			writer.SetClockRate(c.rate);
			writer.WriteDelay(1);
		}
		const FBytes bytes = ReadFile(path);
		// Signature 8, clock 2, one delay pair 2 and the end marker 2 make 14 bytes; bytes[10] is
		// the delay count of that pair, which equals the scale because the delay was 1 tick.
		ASSERT_EQ(bytes.size(), 14u);
		EXPECT_EQ(bytes[8] | (bytes[9] << 8), c.divisor) << c.rate;
		EXPECT_EQ(bytes[10], c.delay) << c.rate;
	}
}

TEST_F(DumpTest, DosBoxWriterBytes)
{
	// The trailing `true` asks for a two-chip file; byte 20 reads 2 here and 0 in the single-chip
	// case below.
	const FBytes bytes = Written<OPL_DOSBOXdump>(Dir, [](OPL_DOSBOXdump &w) {
		w.SetClockRate(49.716); // a millisecond
		w.WriteReg(0x04, 0x60);
		w.WriteReg(0x20, 0x21);
		w.WriteDelay(300);
		w.WriteReg(0x120, 0x01);
		w.WriteReg(0x20, 0x02);
		w.WriteDelay(1);
		w.WriteDelay(70000);
		w.WriteDelay(0);
	}, true);
	ASSERT_GE(bytes.size(), 24u);
	EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "DBRAWOPL");
	EXPECT_EQ(FBytes(bytes.begin() + 8, bytes.begin() + 12), (FBytes{0, 0, 1, 0}));
	// 300 + 1 + 70,000 ms of delay adds up to 70,301.
	EXPECT_EQ(Get32(bytes, 12), 70301u) << "milliseconds";
	EXPECT_EQ(Get32(bytes, 16), uint32_t(bytes.size() - 24)) << "data length";
	EXPECT_EQ(Get32(bytes, 20), 2u) << "two chips";
	// Each delay is stored as its length minus one, so 0x012B is 299 for 300 ms. 70,000 ms is
	// split into 65,536 and 4,464. The 0x02 code returns to the first chip for the second write to
	// register 0x20.
	EXPECT_EQ(Tail(bytes, 24), (FBytes{
		0x04, 0x04, 0x60,      // register 4 behind the escape
		0x20, 0x21,
		0x01, 0x2B, 0x01,      // 300 ms
		0x03, 0x20, 0x01,      // the second chip
		0x02, 0x20, 0x02,
		0x00, 0x00,            // 1 ms
		0x01, 0xFF, 0xFF,      // 65,536 ms
		0x01, 0x6F, 0x11,      // 4,464 ms
	}));

	// Fractions of a millisecond add up and round.
	const FBytes fine = Written<OPL_DOSBOXdump>(Dir, [](OPL_DOSBOXdump &w) {
		// Each tick is 0.4 ms. The writer accumulates fractions and emits 1 ms whenever the
		// rounded total moves ahead of what it has already written, which gives 0.8 → 1 and 1.6 →
		// 2.
		w.SetClockRate(49.716 * 0.4);
		w.WriteDelay(1); // 0.4 ms: nothing yet
		w.WriteDelay(1); // 0.8: 1
		w.WriteDelay(1); // 1.2: nothing
		w.WriteDelay(1); // 1.6: 2
	}, false);
	EXPECT_EQ(Get32(fine, 20), 0u) << "one chip";
	EXPECT_EQ(Tail(fine, 24), (FBytes{0x00, 0x00, 0x00, 0x00}));
	EXPECT_EQ(Get32(fine, 12), 2u);
}

// Only a name that has something before a ".dro" suffix, in any letter case, gives the DOSBox
// format; ".dro" alone and "dro" fall back to the RDos format.
TEST_F(DumpTest, TheNameChoosesTheFormat)
{
	const struct
	{
		const char *name;
		const char *signature;
	} cases[] = {
		{"a.dro", "DBRAWOPL"},
		{"SONG.DRO", "DBRAWOPL"},
		{"x.Dro", "DBRAWOPL"},
		{".dro", "RAWADATA"},
		{"song.raw", "RAWADATA"},
		{"dro", "RAWADATA"},
	};
	// The names as given, relative to the folder they are written in.
	char saved[4096];
	ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
	// The names are relative, so the working folder is moved into the temporary folder and
	// restored at the end.
	ASSERT_EQ(chdir(Dir.Path().c_str()), 0);
	for (const auto &c : cases)
	{
		const std::string path = Dir.File(c.name);
		{
			DiskWriterIO io(c.name);
			// Asking for one chip gives one chip with nine voices in OPL2 mode.
			EXPECT_EQ(io.OPLinit(1), 1);
			EXPECT_EQ(io.voiceCount, 9u);
			EXPECT_FALSE(io.opl3Mode);
		}
		const FBytes bytes = ReadFile(path);
		ASSERT_GE(bytes.size(), 8u) << c.name;
		EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), c.signature) << c.name;
	}
	ASSERT_EQ(chdir(saved), 0);
}

TEST_F(DumpTest, TwoChipsAndAnUnopenableFile)
{
	const std::string path = Dir.File("two.dro");
	{
		DiskWriterIO io(path.c_str());
		// A request for five chips is clamped to two; the second slot stays empty because one
		// writer serves both chips.
		EXPECT_EQ(io.OPLinit(5), 2);
		EXPECT_EQ(io.voiceCount, 18u);
		EXPECT_EQ(io.chipCount, 2u);
		EXPECT_TRUE(io.opl3Mode);
		EXPECT_EQ(io.chipSlots[1], nullptr) << "one writer for both";
		// Voice 12 is channel 3 (12 − 9) on the second chip, so the last pairs are registers 0xA3
		// and 0xB3, the latter with the key-on bit 0x20.
		io.OPLwriteFreq(12, 60, 64, true); // voice 12: the second chip
	}
	const FBytes bytes = ReadFile(path);
	EXPECT_EQ(Get32(bytes, 20), 2u);
	ASSERT_GE(bytes.size(), 5u);
	// The last writes: the chip change, then channel 3's frequency pair.
	const FBytes end(bytes.end() - 4, bytes.end());
	EXPECT_EQ(end[0], 0xA3);
	EXPECT_EQ(end[2], 0xB3);
	EXPECT_EQ(end[3] & 0x20, 0x20);
	// The second chip is announced before its first write.
	bool announced = false;
	for (size_t i = 24; i + 1 < bytes.size(); i++)
		announced |= bytes[i] == 0x03;
	EXPECT_TRUE(announced);

	FPrintCapture capture;
	const std::string missing = Dir.File("no/such/folder/x.raw");
	DiskWriterIO io(missing.c_str());
	// An unopenable path makes OPLinit return 0 chips and print the message. The clock and delay
	// calls that follow run with no file open, and the test only requires that they return.
	EXPECT_EQ(io.OPLinit(1), 0);
	EXPECT_EQ(capture.Text(), "Could not open " + missing + " for writing.\n");
	EXPECT_EQ(io.chipSlots[0], nullptr);
	io.SetClockRate(100);
	io.WriteDelay(5);
}

TEST_F(DumpTest, TheDumpingCopyKeepsTheLongestRDosClock)
{
	// A divisor of 0 in the capture; the copy reads it as 0xFFFF, i.e. a tick of 65,535 / 24 =
	// 2730.625.
	const FBytes capture = RawOPL::RDos({{0, 0x20, 0x01, 3}}, {.Divisor = 0});
	MemoryReader reader(reinterpret_cast<const char *>(capture.data()), long(capture.size()));
	OPLmusicFile song(&reader);
	ASSERT_TRUE(song.IsValid());
	const std::string path = Dir.File("copy.raw");
	{
		FRawProbe copy(&song, path.c_str());
		ASSERT_TRUE(copy.IsValid());
		EXPECT_DOUBLE_EQ(copy.tickLength, 2730.625) << "the copy keeps the divisor 0xFFFF, not 0";
		copy.Dump();
	}
	const FBytes bytes = ReadFile(path);
	ASSERT_GE(bytes.size(), 14u);
	// The clock of 65,535 is written at scale 2.
	EXPECT_EQ(bytes[8] | (bytes[9] << 8), 32768);
	// The song's write 0x01 to register 0x20, its 3 ticks doubled to 6 at scale 2, then the end
	// marker.
	EXPECT_EQ(FBytes(bytes.end() - 6, bytes.end()), (FBytes{0x01, 0x20, 6, 0, 0xFF, 0xFF}));

	// A copy whose file cannot be opened plays nothing.
	OPLmusicFile lost(&song, Dir.File("no/such/x.raw").c_str());
	EXPECT_FALSE(lost.IsValid());
	lost.Dump();
}

TEST_F(DumpTest, EveryFormatRoundTripsThroughBothDumps)
{
	// Seven writes over both chips with delays from 0 to 700 ticks; the IMF source takes the same
	// writes, all moved onto the first chip.
	const std::vector<FEvent> twoChips = {
		{0, 0x20, 0x21, 5}, {0, 0x40, 0x10, 0}, {1, 0x60, 0xF2, 120}, {1, 0xA0, 0x44, 3}, {0, 0xB0, 0x31, 700}, {0, 0x03, 0x7F, 2},
		{0, 0xBD, 0x00, 1}};
	std::vector<FEvent> oneChip = twoChips;
	for (FEvent &e : oneChip)
		e.Chip = 0;
	const struct
	{
		const char *name;
		FBytes bytes;
	} sources[] = {
		{"RDos", RawOPL::RDos(twoChips, {.Divisor = 1200})},
		{"IMF", RawOPL::IMF(oneChip)},
		{"DOSBox 1", RawOPL::DosBox1(twoChips)},
		{"DOSBox 2", RawOPL::DosBox2(twoChips)},
	};
	for (const auto &source : sources)
	{
		const FPlayed original = Play(source.bytes);
		ASSERT_EQ(original.Writes.size(), twoChips.size()) << source.name;
		// ".raw" gives an RDos dump and ".dro" gives a DOSBox dump, so each source is checked
		// against both formats.
		for (const char *dumpName : {"dump.raw", "dump.dro"})
		{
			const std::string path = Dir.File(dumpName);
			{
				// A fresh reader and song for each dump, so the copy always starts from the
				// beginning of the source.
				MemoryReader reader(reinterpret_cast<const char *>(source.bytes.data()), long(source.bytes.size()));
				OPLmusicFile song(&reader);
				OPLmusicFile copy(&song, path.c_str());
				copy.Dump();
			}
			const FPlayed again = Play(ReadFile(path));
			// The dump starts with the chips' initial state; the song's own
			// writes follow it unchanged.
			ASSERT_GE(again.Writes.size(), original.Writes.size()) << source.name << " " << dumpName;
			const std::vector<FUnitWrite> tail(again.Writes.end() - long(original.Writes.size()), again.Writes.end());
			EXPECT_EQ(tail, original.Writes) << source.name << " into " << dumpName;
			// The dumps store time in their own units, such as the whole milliseconds of the
			// DOSBox format, so the total duration is only required to match within 0.2% plus 50
			// samples.
			EXPECT_NEAR(again.Samples, original.Samples, original.Samples * 0.002 + 50) << source.name << " into " << dumpName;
		}
	}
}
