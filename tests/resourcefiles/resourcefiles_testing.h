#pragma once
// Helpers shared by the tests of the game-data archives: capturing printed
// text with its colour escapes, and opening built archives from memory or
// from a temporary folder.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "core/files.h"
#include "resourcefiles/resourcefile.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "support/source_dir.h"

// Everything printed while the object lives, colour escapes included; each
// print is one line of the scrollback store, which starts it with the
// default colour "\034B".
class PrintCapture
{
public:
	PrintCapture() : Saved(conbuffer) { conbuffer = &Buffer; }
	~PrintCapture() { conbuffer = Saved; }
	PrintCapture(const PrintCapture &) = delete;
	PrintCapture &operator=(const PrintCapture &) = delete;

	// The printed text, line ends restored.
	std::string Text() const
	{
		std::string text;
		for (unsigned i = 0; i < Buffer.GetTextLineCount(); i++)
		{
			std::string line = Buffer.GetTextLine(i).GetChars();
			if (line.rfind("\034B", 0) == 0)
				line.erase(0, 2);
			text += line + "\n";
		}
		return text;
	}
	// How often the text occurs.
	int Count(const std::string &what) const
	{
		std::string text = Text();
		int count = 0;
		for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
			count++;
		return count;
	}

private:
	FConsoleBuffer Buffer;
	FConsoleBuffer *Saved;
};

inline std::string AsString(const Bytes &bytes)
{
	return std::string(bytes.begin(), bytes.end());
}

// Writes the bytes into the folder and returns the file's path.
inline std::string WriteArchive(const TempDir &dir, const std::string &name, const Bytes &bytes)
{
	dir.Write(name, AsString(bytes));
	return dir.File(name);
}

// Opens built bytes as an archive read from memory; null when no format
// takes them (the reader is then released here).
inline std::unique_ptr<FResourceFile> OpenFromMemory(const Bytes &bytes, const char *name = "test.dat",
	bool quiet = false, bool containeronly = false)
{
	auto *reader = new MemoryArrayReader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
	FResourceFile *archive;
	try
	{
		archive = FResourceFile::OpenResourceFile(name, reader, quiet, containeronly);
	}
	catch (...)
	{
		delete reader;
		throw;
	}
	if (archive == nullptr)
		delete reader;
	return std::unique_ptr<FResourceFile>(archive);
}

inline Bytes LumpBytes(FResourceLump *lump)
{
	const char *data = lump->CacheLump();
	Bytes bytes(data, data + lump->Size);
	lump->ReleaseCache();
	return bytes;
}

// The one member of a zip in the committed data folder (shrunk and imploded
// members made by the decoders' test encoders), under a new name.
inline ZipMember MemberOfDataZip(const std::string &zipname, const std::string &name)
{
	std::ifstream in(TestSourceDir() / "tests" / "resourcefiles" / "data" / zipname, std::ios::binary);
	Bytes zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	ZipMember member;
	member.Name = name;
	member.Flags = GetLittle16(zip, 6);
	member.Method = GetLittle16(zip, 8);
	member.CRC = GetLittle32(zip, 14);
	uint32_t packed = GetLittle32(zip, 18);
	member.Size = GetLittle32(zip, 22);
	size_t start = 30 + GetLittle16(zip, 26) + GetLittle16(zip, 28);
	member.Packed.assign(zip.begin() + long(start), zip.begin() + long(start + packed));
	return member;
}
