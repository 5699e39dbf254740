#pragma once
// Generated scripts for the benchmarks of the script compiler, and the
// one-lump WADs that carry generated text to the readers.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// count classes named prefix0, prefix1, ...: fields, constants and an enum,
// a property, a default block, five functions and a states block each. A
// shallow tree: every tenth class derives from Actor, the nine after it from
// it.
inline std::string BenchClassScript(const std::string &prefix, int count)
{
	std::string out = "version \"2.4\"\n";
	char block[4096];
	for (int i = 0; i < count; i++)
	{
		const std::string name = prefix + std::to_string(i);
		const std::string parent = i % 10 == 0 ? "Actor" : prefix + std::to_string(i - i % 10);
		snprintf(block, sizeof(block),
		    "class %s : %s\n"
		    "{\n"
		    "\tint count%d;\n"
		    "\tdouble scale%d, speed%d;\n"
		    "\tName kind%d;\n"
		    "\tconst LIMIT%d = %d * 2 + 1;\n"
		    "\tenum EMode%d { MODE%d_Off, MODE%d_On = %d, MODE%d_Auto }\n"
		    "\tproperty Count%d: count%d;\n"
		    "\tdefault\n"
		    "\t{\n"
		    "\t\t%s.Count%d %d;\n"
		    "\t\tHealth %d;\n"
		    "\t\tSpeed %d.5;\n"
		    "\t\t+SHOOTABLE\n"
		    "\t\t-FLOAT\n"
		    "\t}\n"
		    "\tvoid Grow%d(int n) { count%d += n * LIMIT%d; }\n"
		    "\tint Total%d() { return count%d + LIMIT%d; }\n"
		    "\tdouble Scaled%d(double f = 1.5) { return scale%d * f + speed%d; }\n"
		    "\tvirtual void Step%d() { for (int j = 0; j < 4; j++) Grow%d(j); }\n"
		    "\tvoid Bump%d() { if (count%d >= 10 && scale%d != 0) count%d <<= 2; else count%d++; }\n"
		    "\tstates\n"
		    "\t{\n"
		    "\tSpawn:\n"
		    "\t\tBNCH AB 10 Bump%d;\n"
		    "\t\tBNCH C 4 Grow%d(2);\n"
		    "\t\tBNCH D 4 { scale%d = Scaled%d(); }\n"
		    "\t\tLoop;\n"
		    "\tDeath:\n"
		    "\t\tBNCH E 5 Step%d;\n"
		    "\t\tBNCH F -1;\n"
		    "\t\tStop;\n"
		    "\t}\n"
		    "}\n\n",
		    name.c_str(), parent.c_str(), i, i, i, i, i, i, i, i, i, i % 7 + 2, i, i, i, name.c_str(), i, i % 100,
		    100 + i % 900, 8 + i % 10, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i);
		out += block;
	}
	return out;
}


// A one-lump WAD holding the text under the lump name, written to a fresh
// temporary file whose name starts with tag; the caller removes it.
inline std::string WriteBenchWad(const char *lumpname, const std::string &text, const char *tag)
{
	std::string wad = "PWAD";
	auto put32 = [&wad](uint32_t v) {
		for (int i = 0; i < 4; i++)
			wad += char((v >> (8 * i)) & 0xFF);
	};
	put32(1);
	put32(uint32_t(12 + text.size()));
	wad += text;
	put32(12);
	put32(uint32_t(text.size()));
	std::string name(lumpname);
	name.resize(8, '\0');
	wad += name;
	std::string path = std::string("/tmp/") + tag + "-XXXXXX";
	const int fd = mkstemp(path.data());
	if (fd < 0 || write(fd, wad.data(), wad.size()) != ssize_t(wad.size()))
		std::abort();
	close(fd);
	return path;
}
