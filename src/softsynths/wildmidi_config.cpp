// The library's configuration file: buffering through its own search list,
// the "timidity.cfg"-style grammar with the reverb room settings, and the
// patch table the patch lines fill.

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/pathexpander.h"
#include "softsynths/wildmidi_internal.h"

namespace
{
// The library's own search list, apart from the other synthesizer's.
PathExpander wm_sfreader;

// Sources nested deeper than this are taken for a loop.
constexpr int MaxSourceDepth = 50;

// One state object is passed by reference through every nested source file, so a bank or drumset
// line inside a sourced file stays in force after it returns.
struct ConfigState
{
	// The high byte holds the bank or drum set number and bit 0x80 marks drums; patch lines put
	// the program in the low 7 bits.
	uint16_t patchid = 0; // the bank or drum set patch lines add to
	int depth = 0;
};

// Words are split at spaces and tabs; inside double quotes those stay part of the word. Callers
// have already cut the line at CR, LF and '#'.
std::vector<std::string> TokenizeLine(const char *line)
{
	std::vector<std::string> words;
	std::string word;
	bool inWord = false, quoted = false;
	for (const char *p = line; *p != '\0'; p++)
	{
		const char c = *p;
		// A quote at the start of a word toggles quoting but is not kept.
		if (c == '"')
		{
			quoted = !quoted;
			if (inWord)
				word += c;
			continue;
		}
		if (!quoted && (c == ' ' || c == '\t'))
		{
			if (inWord)
				words.push_back(word);
			word.clear();
			inWord = false;
			continue;
		}
		word += c;
		inWord = true;
	}
	if (inWord)
		words.push_back(word);
	return words;
}

bool EndsWithPat(const std::string &name)
{
	// The comparison ignores case, so "piano.PAT" keeps its name.
	return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".pat") == 0;
}

// A number in metres; false when the word has none.
bool ReadMetres(const std::string &word, float &out)
{
	const char *start = word.c_str();
	char *end = nullptr;
	// Trailing text is ignored, so "12.5m" reads as 12.5; an empty word reads as no number.
	const double v = strtod(start, &end);
	if (end == start)
		return false;
	out = float(v);
	return true;
}

// The float after a '=' of an option word; false when there is none.
bool ReadOptionFloat(const char *text, float &out)
{
	// A leading sign is not accepted, so "-1" counts as a syntax error.
	if (!isdigit(uint8_t(text[0])) && !(text[0] == '.' && isdigit(uint8_t(text[1]))))
		return false;
	out = float(atof(text));
	return true;
}

void ReadPatchOptions(_patch *patch, const std::vector<std::string> &words)
{
	// Words 0 and 1 are the program number and the file name. Unknown options are ignored, and
	// malformed ones are reported without failing the line.
	for (size_t i = 2; i < words.size(); i++)
	{
		const char *w = words[i].c_str();
		// amp is a percentage scaled to 1024: amp=100 gives 1024 and amp=50 gives 512.
		if (strncasecmp(w, "amp=", 4) == 0)
		{
			if (!isdigit(uint8_t(w[4])))
				_WM_ERROR_NEW("(syntax error in patch line)");
			else
				patch->amp = int32_t(atol(w + 4) * 1024 / 100);
		}
		else if (strncasecmp(w, "note=", 5) == 0)
		{
			if (!isdigit(uint8_t(w[5])))
				_WM_ERROR_NEW("(syntax error in patch line)");
			else
				patch->note = uint8_t(atoi(w + 5));
		}
		else if (strncasecmp(w, "env_time", 8) == 0)
		{
			float t;
			// Only env_time0 to env_time5 are accepted, followed directly by '=' and a number.
			if (!isdigit(uint8_t(w[8])) || w[8] > '5' || w[9] != '=' || !ReadOptionFloat(w + 10, t))
			{
				_WM_ERROR_NEW("(syntax error in patch line)");
				continue;
			}
			_env &env = patch->env[w[8] - '0'];
			env.time = t;
			// An out-of-range time is still stored but its set bit 0x01 is cleared; levels outside
			// 0..1 clear bit 0x02 the same way.
			if (t > 45000.0f || t < 1.47f)
			{
				_WM_ERROR_NEW("(range error in patch line)");
				env.set &= ~0x01;
			}
			else
				env.set |= 0x01;
		}
		else if (strncasecmp(w, "env_level", 9) == 0)
		{
			float l;
			if (!isdigit(uint8_t(w[9])) || w[9] > '5' || w[10] != '=' || !ReadOptionFloat(w + 11, l))
			{
				_WM_ERROR_NEW("(syntax error in patch line)");
				continue;
			}
			_env &env = patch->env[w[9] - '0'];
			env.level = l;
			if (l > 1.0f || l < 0.0f)
			{
				_WM_ERROR_NEW("(range error in patch line)");
				env.set &= ~0x02;
			}
			else
				env.set |= 0x02;
		}
		else if (strcasecmp(w, "keep=loop") == 0)
			patch->keep |= SAMPLE_LOOP;
		else if (strcasecmp(w, "keep=env") == 0)
			patch->keep |= SAMPLE_ENVELOPE;
		else if (strcasecmp(w, "remove=sustain") == 0)
			patch->remove |= SAMPLE_SUSTAIN;
		else if (strcasecmp(w, "remove=clamped") == 0)
			patch->remove |= SAMPLE_CLAMPED;
	}
}

// Chains are keyed by the program's low 7 bits. The caller must hold the patch lock. A patch
// already holding this id is reused with its filename, note and amp reset; a new one is
// zero-filled and linked at the chain's tail. Returns null only when allocation fails.
_patch *FindOrAddPatch(uint16_t patchid)
{
	_patch **link = &_WM_patch[patchid & 0x7F];
	for (; *link != nullptr; link = &(*link)->next)
	{
		if ((*link)->patchid == patchid)
		{
			_patch *patch = *link;
			free(patch->filename);
			patch->filename = nullptr;
			patch->note = 0;
			patch->amp = 1024;
			return patch;
		}
	}
	auto *patch = static_cast<_patch *>(calloc(1, sizeof(_patch)));
	if (patch == nullptr)
		return nullptr;
	patch->patchid = patchid;
	patch->amp = 1024;
	*link = patch;
	return patch;
}

// A patch line; false with the fatal text set.
bool ReadPatchLine(ConfigState &state, const std::string &dir, const std::vector<std::string> &words,
	const char *&fatal)
{
	if (words.size() < 2)
	{
		fatal = "(missing name in patch line)";
		return false;
	}
	// With drumset 1 selected (0x0180), program word "36" gives 0x0180 | 36 = 0x01A4; program bits
	// above 7 are dropped.
	const uint16_t patchid = uint16_t((state.patchid & 0xFF80) | (atoi(words[0].c_str()) & 0x7F));

	std::string name = words[1];
	// Names starting with '/' or '\' are used as given; others are taken relative to the current
	// dir line.
	if (name[0] != '/' && name[0] != '\\')
		name = dir + name;
	if (!EndsWithPat(name))
		name += ".pat";

	// The lock is held from lookup until every field is filled, so get_patch, which takes the same
	// lock, never sees a half-filled patch.
	_WM_patch_lock.Enter();
	_patch *patch = FindOrAddPatch(patchid);
	if (patch == nullptr)
	{
		_WM_patch_lock.Leave();
		WM_ERROR(WM_ERR_MEM, "to parse config");
		fatal = "(out of memory)";
		return false;
	}
	patch->filename = strdup(name.c_str());
	patch->keep = 0;
	patch->remove = 0;
	for (_env &env : patch->env)
		env.set = 0;
	ReadPatchOptions(patch, words);
	_WM_patch_lock.Leave();
	return true;
}

int LoadConfigFile(const char *config_file, bool mainfile, ConfigState &state);

// One line's keyword; false with the fatal text set (null when the
// failure has reported itself already).
bool ReadConfigLine(ConfigState &state, std::string &dir, const std::vector<std::string> &words, const char *&fatal)
{
	const char *key = words[0].c_str();
	const bool hasArg = words.size() > 1;
	const char *arg = hasArg ? words[1].c_str() : "";

	if (strcasecmp(key, "dir") == 0)
	{
		// A dir line replaces the directory outright; each file starts from its own path's
		// directory, so a dir line inside a sourced file does not reach the file around it.
		if (!hasArg)
			return fatal = "(missing name in dir line)", false;
		dir = arg;
		if (dir.back() != '/' && dir.back() != '\\')
			dir += '/';
	}
	else if (strcasecmp(key, "source") == 0)
	{
		if (!hasArg)
			return fatal = "(missing name in source line)", false;
		// Counting depth in the shared state stops a file that sources itself from recursing
		// without end.
		if (state.depth >= MaxSourceDepth)
			return fatal = "(too many nested source lines)", false;
		std::string name = arg;
		if (name[0] != '/' && name[0] != '\\')
			name = dir + name;
		state.depth++;
		const int result = LoadConfigFile(name.c_str(), false, state);
		state.depth--;
		// The nested file has already reported its error and freed all patches, so the null text
		// tells the caller to add only its own file name.
		if (result == -1)
			return fatal = nullptr, false;
	}
	else if (strcasecmp(key, "bank") == 0 || strcasecmp(key, "drumset") == 0)
	{
		const bool drums = tolower(key[0]) == 'd';
		if (!isdigit(uint8_t(arg[0])))
			return fatal = drums ? "(syntax error in drumset line)" : "(syntax error in bank line)", false;
		// "drumset 2" gives 0x0280, while "bank 300" keeps only 300 & 0xFF, giving 0x2C00.
		state.patchid = uint16_t((atoi(arg) & 0xFF) << 8 | (drums ? 0x80 : 0));
	}
	else if (strcasecmp(key, "reverb_room_width") == 0 || strcasecmp(key, "reverb_room_length") == 0)
	{
		const bool width = strcasecmp(key, "reverb_room_width") == 0;
		float metres;
		if (!ReadMetres(arg, metres))
			return fatal = width ? "(syntax error in reverb_room_width line)" : "(syntax error in reverb_room_length line)",
				   false;
		// Values outside 1..100 metres are clamped with a warning rather than failing the file.
		if (metres < 1.0f)
		{
			_WM_ERROR_NEW(width ? "(reverb_room_width < 1 meter, setting to minimum of 1 meter)"
								: "(reverb_room_length < 1 meter, setting to minimum of 1 meter)");
			metres = 1.0f;
		}
		else if (metres > 100.0f)
		{
			_WM_ERROR_NEW(width ? "(reverb_room_width > 100 meters, setting to maximum of 100 meters)"
								: "(reverb_room_length > 100 meters, setting to maximum of 100 meters)");
			metres = 100.0f;
		}
		(width ? _WM_reverb_room_width : _WM_reverb_room_length) = metres;
	}
	else if (strcasecmp(key, "reverb_listener_posx") == 0)
	{
		float metres;
		if (!ReadMetres(arg, metres))
			return fatal = "(syntax error in reverb_listen_posx line)", false;
		// Positions are checked against the room size already set, so they must follow any width
		// or length lines; an outside x is reset to mid-width.
		if (metres > _WM_reverb_room_width || metres < 0.0f)
		{
			_WM_ERROR_NEW("(reverb_listen_posx set outside of room)");
			metres = _WM_reverb_room_width / 2.0f;
		}
		_WM_reverb_listen_posx = metres;
	}
	else if (strcasecmp(key, "reverb_listener_posy") == 0)
	{
		float metres;
		if (!ReadMetres(arg, metres))
			return fatal = "(syntax error in reverb_listen_posy line)", false;
		// An outside y is reset to three quarters of the room's length.
		if (metres > _WM_reverb_room_length || metres < 0.0f)
		{
			_WM_ERROR_NEW("(reverb_listen_posy set outside of room)");
			metres = _WM_reverb_room_length * 0.75f;
		}
		_WM_reverb_listen_posy = metres;
	}
	else if (strcasecmp(key, "guspat_editor_author_cant_read_so_fix_release_time_for_me") == 0)
		_WM_fix_release = 1;
	else if (strcasecmp(key, "auto_amp") == 0)
		_WM_auto_amp = 1;
	else if (strcasecmp(key, "auto_amp_with_amp") == 0)
	{
		_WM_auto_amp = 1;
		_WM_auto_amp_with_amp = 1;
	}
	else if (isdigit(uint8_t(key[0])))
		return ReadPatchLine(state, dir, words, fatal);
	return true;
}

int LoadConfigFile(const char *config_file, bool mainfile, ConfigState &state)
{
	unsigned long size = 0;
	uint8_t *buffer = _WM_BufferFile(config_file, &size, mainfile ? 1 : 0);
	if (buffer == nullptr)
	{
		free_patches();
		WM_ERROR(WM_ERR_LOAD, config_file);
		return -1;
	}
	std::unique_ptr<uint8_t, decltype(&free)> owner(buffer, &free);

	std::string dir;
	// Only '/' separates directories here; a path with just backslashes gives an empty dir.
	if (const char *slash = strrchr(config_file, '/'))
		dir.assign(config_file, size_t(slash - config_file + 1));

	// The buffer ends in a zero byte; lines end at CR or LF.
	char *text = reinterpret_cast<char *>(buffer);
	for (unsigned long pos = 0; pos < size;)
	{
		char *line = text + pos;
		// A CR LF pair yields an empty line between the two, which has no words and is skipped.
		// The last line stops at the zero byte _WM_BufferFile adds at index size.
		size_t len = strcspn(line, "\r\n");
		pos += len + 1;
		line[len] = '\0';
		// A '#' starts a comment anywhere on the line, even inside quotes, since it is cut before
		// tokenizing.
		if (char *hash = strchr(line, '#'))
			*hash = '\0';

		const std::vector<std::string> words = TokenizeLine(line);
		if (words.empty())
			continue;
		const char *fatal = nullptr;
		// Unknown keywords pass; only failures returned by ReadConfigLine end the file.
		if (!ReadConfigLine(state, dir, words, fatal))
		{
			// A failed source has told its own story; each file around
			// it still names itself.
			if (fatal != nullptr)
				WM_ERROR(WM_ERR_CORUPT, fatal);
			// Each enclosing file adds its own load error, and all patches parsed so far are
			// freed, so a failure anywhere fails the whole configuration.
			WM_ERROR(WM_ERR_LOAD, config_file);
			free_patches();
			return -1;
		}
	}
	return 0;
}
} // namespace

#ifdef THYRREL_TEST_HOOKS
// Exposes the library's search list to tests.
const PathExpander &_WM_search_list()
{
	return wm_sfreader;
}
#endif

uint8_t *_WM_BufferFile(const char *filename, unsigned long *size, int mainfile)
{
	// Only the main file resets the search list, to lumps plus three system directories.
	if (mainfile)
	{
		wm_sfreader.OpenMode = PathExpander::OM_LUMP;
		wm_sfreader.clearPathlist();
		wm_sfreader.addToPathlist("/usr/local/lib/timidity");
		wm_sfreader.addToPathlist("/etc/timidity");
		wm_sfreader.addToPathlist("/etc");
	}
	int lumpnum = -1;
	std::unique_ptr<FileReader> reader(wm_sfreader.openFileReader(filename, &lumpnum));
	if (reader == nullptr)
		return nullptr;
	// After the main file is found, later calls search the same way: lumps only when it came from
	// a lump, files otherwise.
	if (mainfile)
	{
		if (lumpnum > 0)
		{
			wm_sfreader.OpenMode = PathExpander::OM_LUMPONLY;
			wm_sfreader.clearPathlist();
		}
		else
			wm_sfreader.OpenMode = PathExpander::OM_FILE;
	}

	reader->Seek(0, SEEK_END);
	const long length = reader->Tell();
	reader->Seek(0, SEEK_SET);
	if (length < 0)
	{
		WM_ERROR(WM_ERR_READ, filename);
		return nullptr;
	}
	// Files longer than 0x1FFFFFFF bytes are refused.
	if (length > 0x1FFFFFFF)
	{
		WM_ERROR(WM_ERR_LONGFIL, filename);
		return nullptr;
	}
	// One extra byte holds the terminating zero that LoadConfigFile's line splitting relies on;
	// size excludes it.
	auto *data = static_cast<uint8_t *>(malloc(size_t(length) + 1));
	if (data == nullptr)
	{
		_WM_ERROR(__FUNCTION__, __LINE__, WM_ERR_MEM, nullptr, errno);
		WM_ERROR(WM_ERR_LOAD, filename);
		return nullptr;
	}
	if (reader->Read(data, length) != length)
	{
		free(data);
		WM_ERROR(WM_ERR_READ, filename);
		return nullptr;
	}
	data[length] = 0;
	*size = (unsigned long)length;
	return data;
}

int WM_LoadConfig(const char *config_file)
{
	// Parsing starts in bank 0, melodic, at depth 0.
	ConfigState state;
	return LoadConfigFile(config_file, true, state);
}

_patch *get_patch(unsigned short patchid)
{
	_WM_patch_lock.Enter();
	_patch *found = nullptr, *fallback = nullptr;
	// Only the bucket of the requested program is searched.
	for (_patch *p = _WM_patch[patchid & 0x7F]; p != nullptr; p = p->next)
	{
		if (p->patchid == patchid)
		{
			found = p;
			break;
		}
		// A patch whose id equals the low byte, bank 0 with the same drum bit and program, serves
		// as the fallback.
		if (p->patchid == (patchid & 0x00FF))
			fallback = p;
	}
	_WM_patch_lock.Leave();
	if (found != nullptr)
		return found;
	// The fallback is used only when a nonzero bank was asked for: 0x0524 falls back to 0x0024,
	// while a missing 0x0024 returns null.
	return (patchid & 0xFF00) != 0 ? fallback : nullptr;
}

void free_patches()
{
	_WM_patch_lock.Enter();
	// Each chain's samples, filename and node are freed, leaving every bucket null for the next
	// configuration.
	for (_patch *&bucket : _WM_patch)
	{
		while (bucket != nullptr)
		{
			_patch *next = bucket->next;
			_WM_free_samples(bucket->first_sample);
			free(bucket->filename);
			free(bucket);
			bucket = next;
		}
	}
	_WM_patch_lock.Leave();
}
