// Build-time tool: turns a glyph table into a FON2 font lump.
// Usage: fontgen <glyph table> <output lump>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fontwriter.h"

int main(int argc, char **argv)
{
	// Wrong usage returns 2; read, parse and write failures return 1.
	if (argc != 3)
	{
		fprintf(stderr, "usage: fontgen <glyph table> <output lump>\n");
		return 2;
	}
	std::ifstream in(argv[1], std::ios::binary);
	if (!in)
	{
		fprintf(stderr, "fontgen: cannot read %s\n", argv[1]);
		return 1;
	}
	// Reads the whole table in binary mode into one string.
	const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	try
	{
		const fontwriter::Bytes lump = fontwriter::WriteFon2(fontwriter::ParseGlyphTable(text));
		std::ofstream out(argv[2], std::ios::binary);
		out.write(reinterpret_cast<const char *>(lump.data()), std::streamsize(lump.size()));
		// The output opens only after parsing and encoding succeed, so a bad table never creates
		// the file.
		if (!out)
		{
			fprintf(stderr, "fontgen: cannot write %s\n", argv[2]);
			return 1;
		}
	}
	catch (const std::runtime_error &err)
	{
		// Parse errors already name the table line; the input path is prefixed.
		fprintf(stderr, "fontgen: %s: %s\n", argv[1], err.what());
		return 1;
	}
	return 0;
}
