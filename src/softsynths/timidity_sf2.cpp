// Reading a SoundFont 2 file (RIFF form "sfbk") into the sample
// synthesizer's description of it. Every record is decoded field by field,
// little-endian, and every size is checked against what the file holds.

#include <cerrno>
#include <cstring>
#include <vector>

#include "console/c_console.h"
#include "core/files.h"
#include "softsynths/timidity_sf2.h"

namespace Timidity
{
namespace
{
// Why the reading stopped; each prints its own message.
struct CSF2IOError
{
};
// The file's structure breaks a rule the reader checks.
struct CSF2Corrupt
{
};
// The ifil chunk names a major version other than 2.
struct CSF2BadVersion
{
};

constexpr uint32_t SF2ChunkID(char a, char b, char c, char d)
{
	// Packs four characters in file order, little-endian, so the value equals what Dword returns
	// for the chunk's first four bytes.
	return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) | (uint32_t(uint8_t(d)) << 24);
}

constexpr uint32_t SF2ID_RIFF = SF2ChunkID('R', 'I', 'F', 'F');
constexpr uint32_t SF2ID_LIST = SF2ChunkID('L', 'I', 'S', 'T');
constexpr uint32_t SF2ID_sfbk = SF2ChunkID('s', 'f', 'b', 'k');
constexpr uint32_t SF2ID_INFO = SF2ChunkID('I', 'N', 'F', 'O');
constexpr uint32_t SF2ID_sdta = SF2ChunkID('s', 'd', 't', 'a');
constexpr uint32_t SF2ID_pdta = SF2ChunkID('p', 'd', 't', 'a');
constexpr uint32_t SF2ID_ifil = SF2ChunkID('i', 'f', 'i', 'l');
constexpr uint32_t SF2ID_smpl = SF2ChunkID('s', 'm', 'p', 'l');
constexpr uint32_t SF2ID_sm24 = SF2ChunkID('s', 'm', '2', '4');
constexpr uint32_t SF2ID_phdr = SF2ChunkID('p', 'h', 'd', 'r');
constexpr uint32_t SF2ID_pbag = SF2ChunkID('p', 'b', 'a', 'g');
constexpr uint32_t SF2ID_pmod = SF2ChunkID('p', 'm', 'o', 'd');
constexpr uint32_t SF2ID_pgen = SF2ChunkID('p', 'g', 'e', 'n');
constexpr uint32_t SF2ID_inst = SF2ChunkID('i', 'n', 's', 't');
constexpr uint32_t SF2ID_ibag = SF2ChunkID('i', 'b', 'a', 'g');
constexpr uint32_t SF2ID_imod = SF2ChunkID('i', 'm', 'o', 'd');
constexpr uint32_t SF2ID_igen = SF2ChunkID('i', 'g', 'e', 'n');
constexpr uint32_t SF2ID_shdr = SF2ChunkID('s', 'h', 'd', 'r');

// Reads the RIFF lists in order through File and fills Font, throwing one of the error types above
// on the first problem.
class FSF2Reader
{
public:
	FSF2Reader(FileReader *f, SFFile *font) : File(f), Font(font) {}

	void Bytes(void *buffer, long size)
	{
		// Cleared so ReadSF2 can tell a short read (errno stays 0, "unexpected end of file") from
		// a system error.
		errno = 0;
		if (size < 0 || File->Read(buffer, size) != size)
			throw CSF2IOError();
	}
	uint32_t Dword()
	{
		uint8_t b[4];
		Bytes(b, 4);
		return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
	}
	uint16_t Word()
	{
		uint8_t b[2];
		Bytes(b, 2);
		return uint16_t(b[0] | (b[1] << 8));
	}
	uint8_t Byte()
	{
		uint8_t b;
		Bytes(&b, 1);
		return b;
	}
	void Name(char *out)
	{
		Bytes(out, 20);
		// Names are 20 bytes and need not end in a NUL, so out must hold 21 characters.
		out[20] = '\0';
	}
	void Skip(uint32_t size)
	{
		// A skip past the bytes the file holds fails here instead of seeking beyond it.
		if (size > uint32_t(Left()) || File->Seek(long(size), SEEK_CUR) != 0)
			throw CSF2IOError();
	}
	// Bytes the file still holds: a chunk claiming more is cut short.
	long Left() const { return File->GetWindowLength() - File->Tell(); }
	void Holds(uint32_t size) const
	{
		// Checked before a table is resized, so a chunk claiming more records than the file holds
		// allocates nothing.
		if (size > uint32_t(Left()))
		{
			errno = 0;
			throw CSF2IOError();
		}
	}
	long Tell() const { return File->Tell(); }

	// A "LIST" header of the given type; its body size.
	uint32_t List(uint32_t type, uint32_t &remaining)
	{
		// The header takes 12 bytes: id, size and list type.
		if (remaining < 12)
			throw CSF2Corrupt();
		const uint32_t id = Dword();
		const uint32_t size = Dword();
		// Widened so that a size near 2³² cannot wrap past the check.
		if (id != SF2ID_LIST || size < 4 || uint64_t(size) + 8 > remaining || Dword() != type)
			throw CSF2Corrupt();
		remaining -= size + 8;
		// The size counts the type word that was just read.
		return size - 4;
	}

	// Walks the chunks of a list body, giving each to the handler; unknown
	// chunks are skipped.
	template<class Handler> void Walk(uint32_t size, Handler &&handler)
	{
		while (size > 0)
		{
			if (size < 8)
				throw CSF2Corrupt();
			const uint32_t id = Dword();
			const uint32_t chunkSize = Dword();
			size -= 8;
			if (chunkSize > size)
				throw CSF2Corrupt();
			const long start = Tell();
			// A handler returns true when it read the chunk itself. The seek then lands exactly on
			// the chunk's end, however much it read. False skips the whole chunk.
			if (!handler(id, chunkSize))
				Skip(chunkSize);
			else if (File->Seek(start + long(chunkSize), SEEK_SET) != 0)
				throw CSF2IOError();
			size -= chunkSize;
			// Chunks are padded to even sizes.
			if ((chunkSize & 1) && size > 0)
			{
				Skip(1);
				size--;
			}
		}
	}

	void ReadInfo(uint32_t size)
	{
		bool haveVersion = false;
		Walk(size, [&](uint32_t id, uint32_t chunkSize) {
			if (id != SF2ID_ifil)
				return false;
			if (chunkSize != 4)
				throw CSF2Corrupt();
			const uint16_t major = Word();
			const uint16_t minor = Word();
			// The minor version is kept; ReadSampleData uses it to decide on sm24.
			if (major != 2)
				throw CSF2BadVersion();
			Font->MinorVersion = minor;
			haveVersion = true;
			return true;
		});
		if (!haveVersion)
			throw CSF2Corrupt();
	}

	void ReadSampleData(uint32_t size)
	{
		bool haveSamples = false, haveLSB = false;
		Walk(size, [&](uint32_t id, uint32_t chunkSize) {
			if (id == SF2ID_smpl && !haveSamples)
			{
				// Sample data is 16-bit, so an odd size cannot be whole; SizeSampleData counts
				// values, not bytes.
				if (chunkSize & 1)
					throw CSF2Corrupt();
				Font->SampleDataOffset = Tell();
				Font->SizeSampleData = chunkSize / 2;
				haveSamples = true;
			}
			else if (id == SF2ID_sm24 && !haveLSB && Font->MinorVersion > 3)
			{
				Font->SampleDataLSBOffset = Tell();
				Font->SizeSampleDataLSB = chunkSize;
				haveLSB = true;
			}
			return false;
		});
		if (!haveSamples)
			throw CSF2Corrupt();
		// The 24-bit low bytes are used only when their size is the value count, or that count
		// rounded up to even for padding. Otherwise they are dropped and only 16 bits play.
		if (haveLSB && Font->SizeSampleDataLSB != Font->SizeSampleData &&
			Font->SizeSampleDataLSB != ((Font->SizeSampleData + 1) & ~1u))
		{
			Font->SampleDataLSBOffset = 0;
			Font->SizeSampleDataLSB = 0;
		}
	}

	void ReadPresets(uint32_t size)
	{
		// 38-byte records, at least two, since ReadBags uses the last one only to bound the zones
		// of the one before it.
		if (size % 38 != 0 || size < 38 * 2)
			throw CSF2Corrupt();
		Holds(size);
		Font->Presets.resize(size / 38);
		for (size_t i = 0; i < Font->Presets.size(); i++)
		{
			SFPreset &p = Font->Presets[i];
			Name(p.Name);
			p.Program = Word();
			p.Bank = Word();
			p.BagIndex = Word();
			p.LoadOrder = 0;
			p.bHasGlobalZone = 0;
			Skip(12); // library, genre, morphology
			// Zone indices may not fall, so each header's zones run from its BagIndex to the next
			// header's.
			if (i > 0 && p.BagIndex < Font->Presets[i - 1].BagIndex)
				throw CSF2Corrupt();
		}
	}

	void ReadInstruments(uint32_t size)
	{
		// 22-byte records; 43 or fewer bytes hold fewer than two.
		if (size % 22 != 0 || size <= 43)
			throw CSF2Corrupt();
		Holds(size);
		Font->Instruments.resize(size / 22);
		for (size_t i = 0; i < Font->Instruments.size(); i++)
		{
			SFInst &inst = Font->Instruments[i];
			Name(inst.Name);
			inst.BagIndex = Word();
			inst.Pad = 0;
			inst.bHasGlobalZone = 0;
			if (i > 0 && inst.BagIndex < Font->Instruments[i - 1].BagIndex)
				throw CSF2Corrupt();
		}
	}

	// Zones of presets or instruments: one more than the last header's
	// first zone, so that it bounds the zones of the one before it.
	void ReadBags(uint32_t size, size_t expected, std::vector<SFBag> &bags)
	{
		// The count must be exactly the last header's BagIndex plus one.
		if (size % 4 != 0 || size / 4 != expected)
			throw CSF2Corrupt();
		Holds(size);
		bags.resize(expected);
		uint16_t lastMod = 0;
		for (size_t i = 0; i < expected; i++)
		{
			SFBag &bag = bags[i];
			bag.GenIndex = Word();
			const uint16_t mod = Word();
			// Generator and modulator indices must not fall, as with the headers above.
			if (i > 0 && (bag.GenIndex < bags[i - 1].GenIndex || mod < lastMod))
				throw CSF2Corrupt();
			lastMod = mod;
			bag.KeyRange = {0, 127};
			bag.VelRange = {0, 127};
			bag.Target = -1;
		}
	}

	void ReadGenerators(uint32_t size, size_t expected, std::vector<SFGenerator> &gens)
	{
		if (size % 4 != 0 || size / 4 != expected)
			throw CSF2Corrupt();
		Holds(size);
		gens.resize(expected);
		for (SFGenerator &gen : gens)
		{
			gen.Oper = Word();
			gen.Amount = int16_t(Word());
		}
	}

	void ReadSampleHeaders(uint32_t size)
	{
		if (size % 46 != 0)
			throw CSF2Corrupt();
		Holds(size);
		Font->Samples.resize(size / 46);
		// sdta is read before pdta, so the sample size is known here. Every position is clamped to
		// the last value; an empty font is rejected after this table.
		const uint32_t last = Font->SizeSampleData > 0 ? Font->SizeSampleData - 1 : 0;
		for (SFSample &s : Font->Samples)
		{
			s.InMemoryData = nullptr;
			Name(s.Name);
			s.Start = Dword();
			s.End = Dword();
			s.StartLoop = Dword();
			s.EndLoop = Dword();
			s.SampleRate = Dword();
			s.OriginalPitch = Byte();
			s.PitchCorrection = int8_t(Byte());
			s.SampleLink = Word();
			s.SampleType = Word();
			// A rate of 0 becomes 400 and a pitch above 127 becomes 60, so later pitch sums get
			// usable numbers.
			if (s.SampleRate == 0)
				s.SampleRate = 400;
			if (s.OriginalPitch > 127)
				s.OriginalPitch = 60;
			for (uint32_t *pos : {&s.Start, &s.End, &s.StartLoop, &s.EndLoop})
				*pos = *pos > last ? last : *pos;
		}
	}

	void ReadPresetData(uint32_t size)
	{
		bool havePresets = false, haveInstruments = false, haveSamples = false;
		std::vector<uint32_t> seen;
		Walk(size, [&](uint32_t id, uint32_t chunkSize) {
			// A table read again would no longer match the ones counted
			// against it.
			if (id != SF2ID_pmod && id != SF2ID_imod)
			{
				for (uint32_t table : seen)
				{
					if (table == id)
						throw CSF2Corrupt();
				}
				seen.push_back(id);
			}
			switch (id)
			{
			case SF2ID_phdr:
				ReadPresets(chunkSize);
				havePresets = true;
				return true;
			case SF2ID_pbag:
				if (!havePresets)
					throw CSF2Corrupt();
				// back() has a record, since ReadPresets demands two. Each table must come after
				// the one it is counted against: pbag after phdr, pgen after pbag.
				ReadBags(chunkSize, size_t(Font->Presets.back().BagIndex) + 1, Font->PresetBags);
				Font->HavePresetBags = true;
				return true;
			case SF2ID_pgen:
				if (!Font->HavePresetBags)
					throw CSF2Corrupt();
				ReadGenerators(chunkSize, size_t(Font->PresetBags.back().GenIndex) + 1, Font->PresetGenerators);
				Font->HavePresetGens = true;
				return true;
			case SF2ID_inst:
				ReadInstruments(chunkSize);
				haveInstruments = true;
				return true;
			case SF2ID_ibag:
				if (!haveInstruments)
					throw CSF2Corrupt();
				ReadBags(chunkSize, size_t(Font->Instruments.back().BagIndex) + 1, Font->InstrBags);
				Font->HaveInstrBags = true;
				return true;
			case SF2ID_igen:
				if (!Font->HaveInstrBags)
					throw CSF2Corrupt();
				ReadGenerators(chunkSize, size_t(Font->InstrBags.back().GenIndex) + 1, Font->InstrGenerators);
				Font->HaveInstrGens = true;
				return true;
			case SF2ID_pmod:
			case SF2ID_imod:
				// Modulator tables are only size-checked (10-byte records) and then skipped; they
				// may appear more than once.
				if (chunkSize % 10 != 0)
					throw CSF2Corrupt();
				return false;
			case SF2ID_shdr:
				ReadSampleHeaders(chunkSize);
				haveSamples = true;
				return true;
			default:
				return false;
			}
		});
		// Every table is required, along with at least one sample header and some sample data.
		if (!havePresets || !Font->HavePresetBags || !Font->HavePresetGens || !haveInstruments || !Font->HaveInstrBags ||
			!Font->HaveInstrGens || !haveSamples || Font->Samples.empty() || Font->SizeSampleData == 0)
			throw CSF2Corrupt();
	}

	void ReadFile()
	{
		// The identification was read by the caller.
		uint32_t remaining = RiffSize - 4;
		ReadInfo(List(SF2ID_INFO, remaining));
		ReadSampleData(List(SF2ID_sdta, remaining));
		ReadPresetData(List(SF2ID_pdta, remaining));
	}

	uint32_t RiffSize = 0;

private:
	FileReader *File;
	SFFile *Font;
};
} // namespace

// Returns the font for the caller to own, or nullptr. A file that is not RIFF sfbk prints nothing;
// a failed read prints one message and frees the font.
SFFile *ReadSF2(const char *filename, FileReader *f)
{
	uint8_t head[12];
	if (f->Read(head, 12) != 12)
		return nullptr;
	auto id = [&](int at) { return SF2ChunkID(char(head[at]), char(head[at + 1]), char(head[at + 2]), char(head[at + 3])); };
	// Anything else (a DLS collection, a wave file) is simply not a font.
	if (id(0) != SF2ID_RIFF || id(8) != SF2ID_sfbk)
		return nullptr;

	SFFile *font = new SFFile(filename);
	FSF2Reader reader(f, font);
	reader.RiffSize = uint32_t(head[4]) | (uint32_t(head[5]) << 8) | (uint32_t(head[6]) << 16) | (uint32_t(head[7]) << 24);
	try
	{
		if (reader.RiffSize < 4)
			throw CSF2Corrupt();
		reader.ReadFile();
		font->CheckBags();
		// A false result from TranslatePercussions is reported as corruption.
		if (!font->TranslatePercussions())
			throw CSF2Corrupt();
		return font;
	}
	catch (const CSF2IOError &)
	{
		Printf("Error reading %s: %s\n", filename, errno != 0 ? strerror(errno) : "unexpected end of file");
	}
	catch (const CSF2Corrupt &)
	{
		Printf("%s is corrupted.\n", filename);
	}
	catch (const CSF2BadVersion &)
	{
		Printf("%s is not a SoundFont version 2 file.\n", filename);
	}
	delete font;
	return nullptr;
}
} // namespace Timidity
