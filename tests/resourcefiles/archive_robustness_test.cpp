// Damaged archives of every simple format and of zip: valid archives are
// mutated with a fixed seed (flipped bytes, directory fields set to 0, -1
// or huge values, truncation, spliced and random runs) and every mutant is
// opened and every lump read whole, through the archive and through the
// lump directory. Under the sanitizers nothing may crash, read out of
// bounds or leak; the only error that may escape is the recoverable one.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/i_system.h"
#include "program/d_main.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_wad.h"
#include "resourcefiles_testing.h"
#include "support/zip_builder.h"

namespace
{

// Zip members may declare any unpacked size, which is allocated when read;
// the mutants' larger claims are not read here.
constexpr int LARGEST_READ = 16 << 20;

struct Seed
{
	const char *Name;
	Bytes Data;
	// Formats without a packing of unbounded ratio: no lump may claim more
	// than its file could unpack to.
	bool SizesBounded;
};

std::vector<Seed> Seeds()
{
	Bytes wad = WadBuilder()
		.Lump("PLAYPAL", 300, 1)
		.Marker("S_START")
		.Lump("TROOA1", 100, 2)
		.Marker("S_END")
		.Lump("FLOOR", 4096, 3)
		.Marker("F_END")
		.Packed("COLORMAP", TextBytes("aaaaaaaaaaaabcbcbcbcbc packed text packed text zzzzzzzzzz"))
		.Packed("NOEND", PatternBytes(200, 5), false)
		.Lump("MAP01", 0)
		.Lump("S_SKIN", TextBytes("name = x"))
		.Build();
	Bytes text = TextBytes(std::string(2000, 'x') + "the quick brown imp jumps over the lazy zombie");
	ZipBuilder zip;
	zip.Stored("stored.txt", text)
		.Deflated("sprites/deflated.txt", text)
		.Add(Bzip2Member("bzip2.txt", text))
		.Add(MemberOfDataZip("shrink_cleared.zip", "shrunk.dat"))
		.Add(MemberOfDataZip("implode_8k_literals.zip", "imploded.dat"))
		.Folder("maps/")
		.Stored("maps/e.wad", wad);
	return {
		{ "a.wad", wad, true },
		{ "b.wad", WadBuilder().BigEndian().Iwad().Lump("ONE", 50, 1).Packed("TWO", PatternBytes(300, 2)).Build(), true },
		{ "a.grp", GrpBuilder().Lump("GAME.CON", PatternBytes(300, 1)).Lump("E1L1.MAP", Bytes()).Lump("TILES000.ART", PatternBytes(200, 2)).Build(), true },
		{ "a.pak", PakBuilder().Lump("maps/e1m1.bsp", PatternBytes(300, 1)).Lump("a.wad", wad).Build(), true },
		{ "a.rff", RffBuilder().Lump("A", "SFX", PatternBytes(300, 1), true, 3).Lump("B", "RAW", PatternBytes(400, 2), false, 4).Build(), true },
		{ "a.pk3", zip.Build(), false },
	};
}

const uint32_t Specials[] = { 0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFF, 0x10000, 16, 0x40000000 };

Bytes Mutate(const Bytes &in, std::mt19937 &rng)
{
	Bytes b = in;
	// Half of the time near the end, where most directories lie.
	auto pos = [&](size_t width) -> size_t {
		if (b.size() <= width)
			return 0;
		size_t n = b.size() - width;
		if (rng() % 2)
			return n - std::min<size_t>(n, rng() % 400);
		return rng() % (n + 1);
	};
	for (int ops = 1 + int(rng() % 3); ops > 0 && b.size() >= 4; ops--)
	{
		switch (rng() % 7)
		{
		case 0:
			b[pos(1)] ^= uint8_t(1 << (rng() % 8));
			break;
		case 1:
			PutLittle32(b, pos(4), rng() % 3 == 0 ? uint32_t(rng()) : Specials[rng() % std::size(Specials)]);
			break;
		case 2:
			PutLittle32(b, pos(4), uint32_t(b.size() + rng() % 64 - 32));
			break;
		case 3:
			PutLittle16(b, pos(2), uint16_t(rng() % 2 ? rng() : Specials[rng() % std::size(Specials)]));
			break;
		case 4:
			b.resize(rng() % (b.size() + 1));
			break;
		case 5:
		{
			size_t from = rng() % b.size(), to = rng() % b.size(), length = rng() % 64;
			for (size_t i = 0; i < length && from + i < b.size() && to + i < b.size(); i++)
				b[to + i] = b[from + i];
			break;
		}
		default:
			for (size_t at = pos(1), i = rng() % 32; i > 0 && at < b.size(); i--, at++)
				b[at] = uint8_t(rng());
			break;
		}
	}
	return b;
}

void ReadEveryLump(FResourceFile *archive)
{
	for (uint32_t i = 0; i < archive->LumpCount; i++)
	{
		FResourceLump *lump = archive->GetLump(int(i));
		if (lump->Size > LARGEST_READ)
			continue;
		Bytes cached = LumpBytes(lump);
		std::unique_ptr<FileReader> reader(lump->NewReader());
		Bytes read(cached.size() + 1);
		EXPECT_EQ(reader->Read(read.data(), long(read.size())), long(cached.size()));
		EXPECT_TRUE(std::equal(cached.begin(), cached.end(), read.begin()));
		reader.reset();
		FCompressedBuffer raw = lump->GetRawData();
		std::unique_ptr<char[]> unpacked(new char[raw.UnpackedSize + 1]);
		raw.Decompress(unpacked.get());
		delete[] raw.Payload;
		// Every reference taken was given back; -1 marks data in the image.
		EXPECT_LE(lump->CacheRefs, 0);
	}
}

void ThroughTheLumpDirectory(const Seed &seed, const Bytes &mutant)
{
	FWadCollection wads;
	wads.AddFile(seed.Name, new MemoryArrayReader(reinterpret_cast<const char *>(mutant.data()), long(mutant.size())));
	for (int i = 0; i < wads.GetNumLumps(); i++)
	{
		if (wads.LumpLength(i) > LARGEST_READ)
			continue;
		FMemLump whole = wads.ReadLump(i);
		EXPECT_EQ(whole.GetSize(), size_t(wads.LumpLength(i)) + 1);
	}
}

} // namespace

TEST(ArchiveRobustnessTest, MutatedArchivesFailOnlyWithRecoverableErrors)
{
	bool savedBatchRun = batchrun;
	batchrun = true;
	for (const Seed &seed : Seeds())
	{
		SCOPED_TRACE(seed.Name);
		std::mt19937 rng(20261212);
		for (int i = 0; i < 250; i++)
		{
			Bytes mutant = Mutate(seed.Data, rng);
			PrintCapture capture;
			try
			{
				auto archive = OpenFromMemory(mutant, seed.Name, i % 2 == 0);
				if (archive == nullptr)
					continue;
				for (uint32_t j = 0; seed.SizesBounded && j < archive->LumpCount; j++)
					EXPECT_LE(uint64_t(archive->GetLump(int(j))->Size), 8 * uint64_t(mutant.size())) << i;
				ReadEveryLump(archive.get());
				if (i % 5 == 0)
					ThroughTheLumpDirectory(seed, mutant);
			}
			catch (CRecoverableError &)
			{
			}
		}
	}
	batchrun = savedBatchRun;
}
