// Where the sample synthesizer's instruments come from: the configuration
// file in its traditional syntax, or the game's DMXGUS lump, and the freeing
// of everything they loaded.

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "core/files.h"
#include "resourcefiles/w_wad.h"
#include "softsynths/timidity.h"

// midi_config names the file that LoadConfig reads when midi_dmxgus is off or no usable DMXGUS
// lump exists; gus_memsize 1 to 4 picks a column of that lump.
CVAR(String, midi_config, "timidity.cfg", CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, midi_voices, 32, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(String, gus_patchdir, "", CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, midi_dmxgus, true, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Int, gus_memsize, 0, CVF_ARCHIVE | CVF_GLOBAL)

namespace Timidity
{
#ifdef THYRREL_TEST_HOOKS
int LoadConfigCalls;
int FreeAllCalls;
#endif

namespace
{
// Nesting of "source" lines.
int rcf_count;

// Every field of an assigned entry starts unset.
void ResetToneBankEntry(ToneBankElement &tone)
{
	// The name is left alone: each caller sets it right after the reset.
	tone.note = tone.pan = -1;
	tone.fontbank = tone.fontpreset = tone.fontnote = -1;
	tone.strip_loop = tone.strip_envelope = tone.strip_tail = -1;
}

// Only missing banks are created, so entries that a bank already holds are kept.
void MakeToneBankZero()
{
	if (tonebank[0] == nullptr)
		tonebank[0] = new ToneBank;
	if (drumset[0] == nullptr)
		drumset[0] = new ToneBank;
}

// A line starting with any of these words is accepted and skipped whole.
bool IsIgnoredKeyword(const char *word)
{
	static const char *const ignored[] = {"comm", "HTTPproxy", "FTPproxy", "mailaddr", "opt", "timeout", "copydrumset",
		"copybank", "undef", "altassign", "progbase", "map"};
	for (const char *name : ignored)
	{
		if (strcmp(word, name) == 0)
			return true;
	}
	return false;
}

// One file being read: its name for the messages and the line being read.
class FConfigReader
{
public:
	FConfigReader(const char *name) : Name(name) {}

	// 0, or -2 after printing the fault of the line.
	int Line(std::vector<FString> &w);

	int LineNumber = 0;

private:
	// When extra is given, what is used as a printf format with extra in its %s. Error always
	// returns -2, so callers can return it directly.
	int Error(const char *what, const char *extra = nullptr)
	{
		FString text;
		text.Format("%s: line %d: ", Name, LineNumber);
		if (extra != nullptr)
		{
			FString tail;
			tail.Format(what, extra);
			text += tail;
		}
		else
			text += what;
		Printf("%s", text.GetChars());
		return -2;
	}
	int SoundFont(std::vector<FString> &w);
	int FontCommand(std::vector<FString> &w);
	int Assignment(std::vector<FString> &w);
	int PatchOption(ToneBankElement &tone, const FString &word);

	const char *Name;
	// Set by the last "bank" or "drumset" line of this file. Every file gets a reader of its own,
	// so an included file starts with no bank, and an assignment before any bank line fails.
	ToneBank *Bank = nullptr;
};

int FConfigReader::SoundFont(std::vector<FString> &w)
{
	if (w.size() < 2)
		return Error("No soundfont given\n");
	// Apart from "remove", every further word must look like key=value; the options are only
	// checked and never applied, and the font is added at order 0.
	if (w.size() > 2 && w[2].Compare("remove") == 0)
	{
		font_remove(w[1]);
		return 0;
	}
	for (size_t i = 2; i < w.size(); i++)
	{
		if (strchr(w[i], '=') == nullptr)
			return Error("bad soundfont option %s\n", w[i]);
	}
	font_add(w[1], 0);
	return 0;
}

int FConfigReader::FontCommand(std::vector<FString> &w)
{
	if (w.size() < 3)
		return Error("syntax error\n");
	int order;
	size_t first;
	if (w[1].Compare("exclude") == 0)
	{
		// Exclusion is order 254, the same order that Assignment gives the fonts named by "%font".
		order = 254;
		first = 2;
	}
	else if (w[1].Compare("order") == 0)
	{
		order = atoi(w[2]);
		first = 3;
	}
	else
		return Error("font subcommand must be 'order' or 'exclude'\n");

	// Missing numbers become -1. For example, "font order 1 128 5 36" gives bank 128, so
	// font_order(1, 1, 5, 36) orders note 36 of drum set 5.
	auto number = [&](size_t i) { return i < w.size() ? atoi(w[i]) : -1; };
	const int bank = number(first), program = number(first + 1), key = number(first + 2);
	// Bank 128 is a drum set, the next number its note.
	if (bank == 128)
		font_order(order, 1, program, key);
	else
		font_order(order, 0, bank, program);
	return 0;
}

int FConfigReader::PatchOption(ToneBankElement &tone, const FString &word)
{
	const long equals = word.IndexOf("=");
	if (equals < 0)
		return Error("bad patch option %s\n", word);
	const FString key = word.Left(size_t(equals));
	const FString value = word.Mid(size_t(equals) + 1);
	const char *v = value.GetChars();

	// amp is accepted and has no effect.
	if (key.Compare("amp") == 0)
		return 0;
	if (key.Compare("note") == 0)
	{
		const int k = atoi(v);
		// atoi reads only leading digits, so "60x" passes as 60, while "x" and "-5" fail the
		// first-character check.
		if (!isdigit(uint8_t(v[0])) || k < 0 || k > 127)
			return Error("note must be between 0 and 127\n");
		tone.note = k;
		return 0;
	}
	if (key.Compare("pan") == 0)
	{
		int k;
		if (value.Compare("center") == 0)
			k = 64;
		else if (value.Compare("left") == 0)
			k = 0;
		else if (value.Compare("right") == 0)
			k = 127;
		else
		{
			const int number = atoi(v);
			// Maps -100..100 onto 0..127: -100 gives 0, 0 gives 10000/157 = 63, and 100 gives
			// 20000/157 = 127. Text that is not a number reads as 0, which the third test rejects.
			k = (number + 100) * 100 / 157;
			if (k < 0 || k > 127 || (number == 0 && v[0] != '-' && !isdigit(uint8_t(v[0]))))
				return Error("panning must be left, right, center, or between -100 and 100\n");
		}
		tone.pan = k;
		return 0;
	}
	if (key.Compare("keep") == 0)
	{
		// keep writes 0 and strip writes 1, so a later option on the same line overrides an
		// earlier one.
		if (value.Compare("env") == 0)
			tone.strip_envelope = 0;
		else if (value.Compare("loop") == 0)
			tone.strip_loop = 0;
		else
			return Error("keep must be env or loop\n");
		return 0;
	}
	if (key.Compare("strip") == 0)
	{
		if (value.Compare("env") == 0)
			tone.strip_envelope = 1;
		else if (value.Compare("loop") == 0)
			tone.strip_loop = 1;
		else if (value.Compare("tail") == 0)
			tone.strip_tail = 1;
		else
			return Error("strip must be env, loop, or tail\n");
		return 0;
	}
	return Error("bad patch option %s\n", key);
}

int FConfigReader::Assignment(std::vector<FString> &w)
{
	const int program = atoi(w[0]);
	if (program < 0 || program > 127)
		return Error("Program must be between 0 and 127\n");
	if (Bank == nullptr)
		return Error("Must specify tone bank or drum set before assignment\n");

	ToneBankElement &tone = Bank->tone[program];
	// The entry is reset before any check of the rest of the line, so a line that fails afterwards
	// still leaves its earlier settings cleared.
	ResetToneBankEntry(tone);
	size_t options;
	if (w[1].Compare("%font") == 0)
	{
		if (w.size() < 5)
			return Error("syntax error\n");
		tone.name = w[2];
		tone.fontbank = atoi(w[3]);
		tone.fontpreset = atoi(w[4]);
		options = 5;
		// The optional note word is taken only for bank 128 or when it starts with a digit;
		// otherwise it is read as a patch option.
		if (w.size() > 5 && (tone.fontbank == 128 || isdigit(uint8_t(w[5][0]))))
		{
			tone.fontnote = atoi(w[5]);
			options = 6;
		}
		font_add(tone.name, 254);
	}
	else
	{
		tone.name = w[1];
		options = 2;
	}
	for (size_t i = options; i < w.size(); i++)
	{
		// The first bad option ends the line with -2, and ParseConfigFile then stops reading the
		// file.
		if (PatchOption(tone, w[i]) != 0)
			return -2;
	}
	return 0;
}

int FConfigReader::Line(std::vector<FString> &w)
{
	// ParseConfigFile passes only lines with at least one word.
	const char *first = w[0];
	if (IsIgnoredKeyword(first))
		return 0;
	if (strcmp(first, "soundfont") == 0)
		return SoundFont(w);
	if (strcmp(first, "font") == 0)
		return FontCommand(w);
	if (strcmp(first, "dir") == 0)
	{
		if (w.size() < 2)
			return Error("No directory given\n");
		// Each directory is added in turn, so the last one on the line is searched first.
		for (size_t i = 1; i < w.size(); i++)
			pathExpander.addToPathlist(w[i]);
		return 0;
	}
	if (strcmp(first, "source") == 0)
	{
		if (w.size() < 2)
			return Error("No file name given\n");
		for (size_t i = 1; i < w.size(); i++)
		{
			// An included file's failure leaves this one going.
			rcf_count++;
			// The included file's result is ignored. rcf_count tracks the nesting depth, which
			// ParseConfigFile limits.
			ParseConfigFile(w[i], false);
			rcf_count--;
		}
		return 0;
	}
	if (strcmp(first, "default") == 0)
	{
		if (w.size() != 2)
			return Error("Must specify exactly one patch name\n");
		def_instr_name = w[1];
		return 0;
	}
	const bool drums = strcmp(first, "drumset") == 0;
	if (drums || strcmp(first, "bank") == 0)
	{
		if (w.size() < 2)
			return Error(drums ? "No drum set number given\n" : "No bank number given\n");
		const int i = atoi(w[1]);
		if (i < 0 || i > 127)
			return Error(drums ? "Drum set must be between 0 and 127\n" : "Tone bank must be between 0 and 127\n");
		ToneBank **banks = drums ? drumset : tonebank;
		// A bank is created on its first mention and reused after that.
		if (banks[i] == nullptr)
			banks[i] = new ToneBank;
		Bank = banks[i];
		return 0;
	}
	// An assignment line is a program number followed by at least a patch name.
	if (w.size() >= 2 && isdigit(uint8_t(first[0])))
		return Assignment(w);
	return Error("syntax error\n");
}

// The words of a line as the configuration reads them.
std::vector<FString> ConfigWords(const char *line)
{
	FCommandLine parsed(line, true);
	std::vector<FString> words;
	for (int i = 0; i < parsed.argc(); i++)
		words.emplace_back(parsed[i]);
	// A leading "#extension" is dropped so that the rest of the line reads as an ordinary command.
	// Any later word starting with '#' cuts the line there, so "bank 1 # piano" becomes "bank 1".
	if (!words.empty() && words[0].Compare("#extension") == 0)
		words.erase(words.begin());
	for (size_t i = 0; i < words.size(); i++)
	{
		if (words[i][0] == '#')
		{
			words.resize(i);
			break;
		}
	}
	return words;
}
} // namespace

int ParseConfigFile(const char *name, bool ismain)
{
	// Stops once "source" lines nest more than 50 deep.
	if (rcf_count > 50)
	{
		Printf("Timidity: Probable source loop in configuration files\n");
		return -1;
	}

	std::unique_ptr<FileReader> fp;
	if (ismain)
	{
		// The main file sets the open mode that every included file then uses.
		pathExpander.OpenMode = PathExpander::OM_LUMP;
		int lumpnum = -1;
		fp.reset(pathExpander.openFileReader(name, &lumpnum));
		if (fp == nullptr)
			return -1;
		// A configuration in the game data names only files beside it.
		if (lumpnum > 0)
		{
			// The clearing drops the search directories that LoadConfig added.
			pathExpander.OpenMode = PathExpander::OM_LUMPONLY;
			pathExpander.clearPathlist();
		}
		else
			pathExpander.OpenMode = PathExpander::OM_FILE;
	}
	else
	{
		fp.reset(pathExpander.openFileReader(name, nullptr));
		if (fp == nullptr)
			return -1;
	}

	FConfigReader reader(name);
	char line[1024];
	while (fp->Gets(line, sizeof(line)) != nullptr)
	{
		reader.LineNumber++;
		std::vector<FString> words = ConfigWords(line);
		if (words.empty())
			continue;
		// The first faulty line stops the file with -2; lines read before it stay applied.
		if (reader.Line(words) != 0)
			return -2;
	}
	return 0;
}

int LoadConfig(const char *filename)
{
	// The path list is rebuilt on every load. The last one added is searched first, so /etc is
	// tried before /etc/timidity, and that before /usr/local/lib/timidity.
	pathExpander.clearPathlist();
	// The last added is searched first.
	pathExpander.addToPathlist("/usr/local/lib/timidity");
	pathExpander.addToPathlist("/etc/timidity");
	pathExpander.addToPathlist("/etc");
	if (tonebank[0] == nullptr)
		MakeToneBankZero();
	return ParseConfigFile(filename, true);
}

int LoadConfig()
{
#ifdef THYRREL_TEST_HOOKS
	LoadConfigCalls++;
#endif
	// LoadDMXGUS itself falls back to LoadConfig(midi_config) when the game has no usable lump.
	if (midi_dmxgus)
		return LoadDMXGUS();
	return LoadConfig(midi_config);
}

namespace
{
// One line of the lump: "program, 256K, 512K, 768K, 1M, name".
struct FDMXGUSLine
{
	int Program;
	int Columns[4];
	FString Name;
};

// For example, " 60, 1, 2, 3, 4, acpiano # x" strips to "60,1,2,3,4,acpiano", giving Program 60,
// Columns 1 to 4 and Name "acpiano". A missing comma after any number rejects the line.
bool ParseDMXGUSLine(const char *text, FDMXGUSLine &out)
{
	// Spaces count nowhere; a '#' ends the line.
	std::string line;
	for (const char *p = text; *p != '\0' && *p != '#'; p++)
	{
		if (*p != ' ')
			line += *p;
	}
	const char *p = line.c_str();
	auto number = [&](int &value) {
		if (!isdigit(uint8_t(*p)))
			return false;
		long v = 0;
		while (isdigit(uint8_t(*p)))
		{
			// Once the value reaches 100000, further digits are read but ignored, which keeps the
			// long from overflowing.
			v = v < 100000 ? v * 10 + (*p - '0') : v;
			p++;
		}
		value = int(v);
		if (*p != ',')
			return false;
		p++;
		return true;
	};
	if (!number(out.Program))
		return false;
	for (int &column : out.Columns)
	{
		if (!number(column))
			return false;
	}
	int length = 0;
	// The name is at most 8 characters and stops at the first space or control character, such as
	// the line's end.
	while (length < 8 && uint8_t(p[length]) >= '!')
		length++;
	out.Name = FString(p, size_t(length));
	return true;
}
} // namespace

int LoadDMXGUS()
{
	int lump = Wads.CheckNumForName("DMXGUS");
	if (lump == -1)
		lump = Wads.CheckNumForName("DMXGUSC");
	// An empty lump falls back to the configuration file, just as a missing one does.
	if (lump == -1 || Wads.LumpLength(lump) == 0)
		return LoadConfig(midi_config);

	const char *ultradir = getenv("ULTRADIR");
	if (ultradir != nullptr && ultradir[0] != '\0')
	{
		FString path = ultradir;
		path += "/midi";
		pathExpander.addToPathlist(path);
	}
	// gus_patchdir is added last, so it is searched before ULTRADIR's midi directory, even when it
	// is empty.
	pathExpander.addToPathlist(gus_patchdir);

	FString names[256];
	uint8_t remap[256];
	// A program with no line in the lump remaps to 255, so it takes the name of program 255 (if
	// any).
	memset(remap, 255, sizeof(remap));
	// With gus_memsize 1 to 4, each program takes the name of the program in its line's column.
	// For example, "30, 25, 25, 30, 30, x" with gus_memsize 1 sets remap[30] to 25, so entry 30
	// gets names[25].
	const int column = gus_memsize >= 1 && gus_memsize <= 4 ? gus_memsize - 1 : -1;

	FWadLump data = Wads.OpenLumpNum(lump);
	char text[1024];
	while (data.Gets(text, sizeof(text)) != nullptr)
	{
		FDMXGUSLine line;
		// Programs 128 to 255 are the drum notes.
		if (!ParseDMXGUSLine(text, line) || line.Program > 255)
			continue;
		if (column >= 0)
			remap[line.Program] = uint8_t(line.Columns[column]);
		// A later line for the same program replaces the earlier one.
		names[line.Program] = line.Name;
	}

	MakeToneBankZero();
	for (int i = 0; i < 256; i++)
	{
		const FString &name = column >= 0 ? names[remap[i]] : names[i];
		if (name.IsEmpty())
			continue;
		// Programs 0 to 127 fill tone bank 0; programs 128 to 255 fill drum set 0 at note i - 128.
		ToneBankElement &tone = i < 128 ? tonebank[0]->tone[i] : drumset[0]->tone[i - 128];
		ResetToneBankEntry(tone);
		tone.name = name;
	}
	return 0;
}

void FreeAll()
{
#ifdef THYRREL_TEST_HOOKS
	FreeAllCalls++;
#endif
	free_instruments();
	font_freeall();
	// Each bank is deleted and its pointer nulled, so the next load creates banks afresh through
	// MakeToneBankZero and the "bank" lines.
	for (int i = 0; i < MAXBANK; i++)
	{
		delete tonebank[i];
		tonebank[i] = nullptr;
		delete drumset[i];
		drumset[i] = nullptr;
	}
}
} // namespace Timidity
