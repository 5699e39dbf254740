// File names and paths, escape sequences, wildcards, natural order, and the
// file-system helpers beneath the archive loader and the configuration.

#include "core/cmdlib.h"

#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/guid.h"
#include "core/i_error.h"
#include "core/printhook.h"
#include "core/sc_man.h"
#include "core/stringformat.h"

FString progdir;

namespace
{

constexpr char TEXTCOLOR_ESCAPE = '\034';

// The program runs in the C locale; these take any char without the
// negative-value trap of the <cctype> functions.
int LowerCase(char c)
{
	return tolower(static_cast<unsigned char>(c));
}

int UpperCase(char c)
{
	return toupper(static_cast<unsigned char>(c));
}

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

bool IsSpace(char c)
{
	return isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDirectory(const char *path)
{
	struct stat info;
	return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Where a name is cut into its directory and its last part: just after the
// last '/' that comes before the final character. The final character itself
// is never a cut, so "a/b/" gives "a/" and "b/".
const char *LastComponent(const char *path)
{
	const char *src = path + strlen(path);
	if (src == path)
		return path;
	src--;
	while (src != path && src[-1] != '/')
		src--;
	return src;
}

// Whether the name has an extension: a '.' met before any '/' while scanning
// back from the last character to the second. The first character is left
// out on purpose, so ".cfg" is a name without extension.
bool HasExtension(const char *path, size_t length)
{
	if (length == 0)
		return false;
	for (const char *src = path + length - 1; src != path && *src != '/'; src--)
	{
		if (*src == '.')
			return true;
	}
	return false;
}

// One escape sequence after a backslash. p points at the character after the
// backslash, which is not the end of the text; the result is the decoded byte
// (or -1 for none) and p is left on the last character consumed.
int DecodeEscape(const char *&p)
{
	switch (*p)
	{
	case 'a': return '\a';
	case 'b': return '\b';
	case 'c': return TEXTCOLOR_ESCAPE;
	case 'f': return '\f';
	case 'n': return '\n';
	case 'r': return '\r';
	case 't': return '\t';
	case 'v': return '\v';
	case '?': return '?';
	case '\n': return -1;

	case 'x':
	case 'X':
	{
		int value = 0;
		for (int i = 0; i < 2 && HexValue(p[1]) >= 0; i++)
			value = (value << 4) + HexValue(*++p);
		return value;
	}

	// The leading digit only announces the escape; the next one or two
	// octal digits carry the value, so "\101" is 1, not 'A'. Scripts
	// written for the engine depend on this.
	case '0': case '1': case '2': case '3':
	case '4': case '5': case '6': case '7':
	{
		int value = 0;
		for (int i = 0; i < 2 && p[1] >= '0' && p[1] <= '7'; i++)
			value = (value << 3) + (*++p - '0');
		return value;
	}

	default:
		return static_cast<unsigned char>(*p);
	}
}

// Calls emit for every decoded byte of the text.
template<class Emit>
void DecodeEscapes(const char *p, Emit emit)
{
	for (; *p != '\0'; p++)
	{
		if (*p != '\\')
		{
			emit(*p);
			continue;
		}
		if (p[1] == '\0')
			break; // a final backslash is dropped
		p++;
		int c = DecodeEscape(p);
		if (c >= 0)
			emit(static_cast<char>(c));
	}
}

// The published natural-order comparison: digit runs compare as numbers,
// runs with a leading zero as fractions, and whitespace is ignored.

// Right-aligned: the longer run wins, else the first difference.
int CompareRight(const char *a, const char *b)
{
	int bias = 0;
	for (;; a++, b++)
	{
		if (!IsDigit(*a) && !IsDigit(*b))
			return bias;
		if (!IsDigit(*a))
			return -1;
		if (!IsDigit(*b))
			return 1;
		if (*a < *b)
		{
			if (bias == 0)
				bias = -1;
		}
		else if (*a > *b)
		{
			if (bias == 0)
				bias = 1;
		}
	}
}

// Left-aligned: the first difference decides; the run that ends first is
// smaller.
int CompareLeft(const char *a, const char *b)
{
	for (;; a++, b++)
	{
		if (!IsDigit(*a) && !IsDigit(*b))
			return 0;
		if (!IsDigit(*a))
			return -1;
		if (!IsDigit(*b))
			return 1;
		if (*a < *b)
			return -1;
		if (*a > *b)
			return 1;
	}
}

int NaturalCompare(const char *a, const char *b, bool foldCase)
{
	for (;;)
	{
		while (IsSpace(*a))
			a++;
		while (IsSpace(*b))
			b++;
		char ca = *a, cb = *b;

		if (IsDigit(ca) && IsDigit(cb))
		{
			int result = (ca == '0' || cb == '0') ? CompareLeft(a, b) : CompareRight(a, b);
			if (result != 0)
				return result;
		}
		if (ca == '\0' && cb == '\0')
			return 0;
		if (foldCase)
		{
			ca = static_cast<char>(UpperCase(ca));
			cb = static_cast<char>(UpperCase(cb));
		}
		if (ca < cb)
			return -1;
		if (ca > cb)
			return 1;
		a++;
		b++;
	}
}

// The directory tempnam would pick: $TMPDIR when it names a directory, else
// the system's default.
const char *TempDirectory()
{
	const char *dir = getenv("TMPDIR");
	if (dir != nullptr && *dir != '\0' && IsDirectory(dir))
		return dir;
	return P_tmpdir;
}

} // namespace

int HexValue(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

//==========================================================================
//
// Strings and paths
//
//==========================================================================

char *FixPathSeperator(char *path)
{
	for (; *path != '\0'; path++)
	{
		if (*path == '\\')
			*path = '/';
	}
	return path;
}

char *copystring(const char *s)
{
	if (s == nullptr)
		s = "";
	size_t len = strlen(s) + 1;
	char *b = new char[len];
	memcpy(b, s, len);
	return b;
}

void ReplaceString(char **ptr, const char *str)
{
	if (*ptr == str)
		return;
	// Copy before freeing: the new text may be a part of the old one.
	char *copy = copystring(str);
	delete[] *ptr;
	*ptr = copy;
}

void DefaultExtension(char *path, const char *extension)
{
	if (!HasExtension(path, strlen(path)))
		strcat(path, extension);
}

void DefaultExtension(FString &path, const char *extension)
{
	if (!HasExtension(path.GetChars(), path.Len()))
		path += extension;
}

FString ExtractFilePath(const char *path)
{
	return FString(path, size_t(LastComponent(path) - path));
}

FString ExtractFileBase(const char *path, bool keep_extension)
{
	const char *src = LastComponent(path);
	if (!keep_extension)
	{
		const char *dot = strrchr(src, '.');
		if (dot != nullptr)
			return FString(src, size_t(dot - src));
	}
	return FString(src);
}

char *CleanseString(char *str)
{
	char *escape = strrchr(str, TEXTCOLOR_ESCAPE);
	if (escape != nullptr)
	{
		if (escape[1] == '\0' || (escape[1] == '[' && strchr(escape + 2, ']') == nullptr))
			*escape = '\0';
	}
	return str;
}

bool IsNum(const char *str)
{
	for (; *str != '\0'; str++)
	{
		if (!IsDigit(*str) && *str != '-')
			return false;
	}
	return true;
}

int ParseHex(const char *hex, FScriptPosition *sc)
{
	// Digits past the eighth shift the first ones out, as a 32-bit int does.
	uint32_t num = 0;
	for (const char *str = hex; *str != '\0'; str++)
	{
		int digit = HexValue(*str);
		if (digit < 0)
		{
			if (sc != nullptr)
				sc->Message(SEVERITY_WARNING, "Bad hex number: %s", hex);
			else
				CorePrintf("Bad hex number: %s\n", hex);
			return 0;
		}
		num = (num << 4) + uint32_t(digit);
	}
	return int(num);
}

size_t strbin(char *str)
{
	// Decoding never lengthens the text, so writing behind the reader is safe.
	char *out = str;
	DecodeEscapes(str, [&](char c) { *out++ = c; });
	*out = '\0';
	return size_t(out - str);
}

FString strbin1(const char *start)
{
	FString result;
	DecodeEscapes(start, [&](char c) { result += c; });
	return result;
}

FString ExpandEnvVars(const char *searchpathstring)
{
	static const char envvarnamechars[] =
		"01234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

	if (searchpathstring == nullptr)
		return FString("");

	const char *dollar = strchr(searchpathstring, '$');
	if (dollar == nullptr)
		return FString(searchpathstring);

	FString out(searchpathstring, size_t(dollar - searchpathstring));
	const char *rest = dollar;
	while (dollar != nullptr)
	{
		size_t length = strspn(dollar + 1, envvarnamechars);
		if (length == 0)
		{
			out += '$';
		}
		else
		{
			FString varname(dollar + 1, length);
			if (varname.CompareNoCase("progdir") == 0)
			{
				out += progdir;
			}
			else
			{
				const char *value = getenv(varname.GetChars());
				if (value != nullptr)
					out += value;
			}
		}
		rest = dollar + 1 + length;
		dollar = strchr(rest, '$');
		if (dollar != nullptr)
			out.AppendCStrPart(rest, size_t(dollar - rest));
	}
	out += rest;
	return out;
}

FString NicePath(const char *path)
{
	if (path == nullptr || *path == '\0')
		return FString("");
	if (*path != '~')
		return ExpandEnvVars(path);

	const passwd *pwstruct;
	const char *slash;
	if (path[1] == '/' || path[1] == '\0')
	{
		// HOME is where the user keeps per-user folders; the password
		// database answers only when it is unset, so that a program started
		// with another HOME (a sandbox, a second profile) never writes into
		// the real one.
		slash = path + 1;
		const char *home = getenv("HOME");
		if (home != nullptr && *home != '\0')
		{
			FString where(home);
			if (*slash != '\0')
				where += ExpandEnvVars(slash);
			return where;
		}
		pwstruct = getpwuid(getuid());
	}
	else
	{
		slash = strchr(path, '/');
		if (slash == nullptr)
			slash = path + strlen(path);
		FString who(path + 1, size_t(slash - path - 1));
		pwstruct = getpwnam(who.GetChars());
	}
	if (pwstruct == nullptr)
		return ExpandEnvVars(path);

	FString where(pwstruct->pw_dir);
	if (*slash != '\0')
		where += ExpandEnvVars(slash);
	return where;
}

bool CheckWildcards(const char *pattern, const char *text)
{
	if (pattern == nullptr || text == nullptr)
		return true;

	// After a '*' the rest of the pattern is tried at each later place in the
	// text, the earliest first. Only the latest '*' needs retrying: any match
	// an earlier one could still find, the latest one finds too.
	const char *starPattern = nullptr;
	const char *starText = nullptr;
	while (*text != '\0')
	{
		if (*pattern == '*')
		{
			starPattern = ++pattern;
			starText = text;
		}
		else if (*pattern != '\0' && (*pattern == '?' || LowerCase(*pattern) == LowerCase(*text)))
		{
			pattern++;
			text++;
		}
		else if (starPattern != nullptr)
		{
			pattern = starPattern;
			text = ++starText;
		}
		else
		{
			return false;
		}
	}
	while (*pattern == '*')
		pattern++;
	return *pattern == '\0';
}

int strnatcmp(const char *a, const char *b)
{
	return NaturalCompare(a, b, false);
}

int strnatcasecmp(const char *a, const char *b)
{
	return NaturalCompare(a, b, true);
}

//==========================================================================
//
// Files and directories
//
//==========================================================================

bool FileExists(const char *filename)
{
	if (filename == nullptr || *filename == '\0')
		return false;
	struct stat info;
	return stat(filename, &info) == 0 && !S_ISDIR(info.st_mode);
}

bool DirEntryExists(const char *pathname)
{
	if (pathname == nullptr || *pathname == '\0')
		return false;
	struct stat info;
	return stat(pathname, &info) == 0;
}

FString ReplacementTarget(const char *path)
{
	FString target = path;
	if (char *resolved = realpath(path, nullptr))
	{
		target = resolved;
		free(resolved);
	}
	return target;
}

FFileReplacement::FFileReplacement(const char *path) : Target(ReplacementTarget(path)), TempName(Target + ".XXXXXX")
{
	mode_t mode;
	struct stat info;
	if (stat(Target.GetChars(), &info) == 0)
	{
		mode = info.st_mode & 07777;
	}
	else
	{
		// The only way to read the mask is to set it; it is put back at once.
		mode_t mask = umask(0);
		umask(mask);
		mode = 0666 & ~mask;
	}

	int fd = mkstemp(TempName.LockBuffer());
	int error = errno;
	TempName.UnlockBuffer();
	if (fd < 0)
	{
		errno = error;
		return;
	}
	// mkstemp makes the file 0600; the permissions are set on the open file,
	// never by name, so nothing can be swapped in between.
	TempFile = fchmod(fd, mode) == 0 ? fdopen(fd, "w") : nullptr;
	if (TempFile == nullptr)
	{
		error = errno;
		close(fd);
		unlink(TempName.GetChars());
		errno = error;
	}
}

FFileReplacement::~FFileReplacement()
{
	Discard();
}

bool FFileReplacement::Commit()
{
	assert(TempFile != nullptr);
	FILE *file = TempFile;
	TempFile = nullptr;

	// Without the fsync a crash soon after the rename can leave the new name
	// pointing at a file whose blocks never reached the disk.
	bool ok = fflush(file) == 0 && !ferror(file) && fsync(fileno(file)) == 0;
	int error = ok ? 0 : errno;
	if (fclose(file) != 0 && ok)
	{
		ok = false;
		error = errno;
	}
	if (ok && rename(TempName.GetChars(), Target.GetChars()) != 0)
	{
		ok = false;
		error = errno;
	}
	if (!ok)
	{
		unlink(TempName.GetChars());
		errno = error;
	}
	return ok;
}

void FFileReplacement::Discard()
{
	if (TempFile == nullptr)
		return;
	int error = errno;
	// Nothing of the temporary file is kept, so how its closing went does
	// not matter; the error the caller reports is the one that came before.
	fclose(TempFile);
	TempFile = nullptr;
	unlink(TempName.GetChars());
	errno = error;
}

long Q_filelength(FILE *f)
{
	long pos = ftell(f);
	fseek(f, 0, SEEK_END);
	long end = ftell(f);
	fseek(f, pos, SEEK_SET);
	return end;
}

void CreatePath(const char *fn)
{
	if (*fn == '\0' || (fn[0] == '/' && fn[1] == '\0'))
		return;

	char *path = copystring(fn);
	// The first character is never a cut, so "/usr" starts with "/usr" and
	// not with the empty name before the root.
	char *p = path;
	do
	{
		p = strchr(p + 1, '/');
		if (p != nullptr)
			*p = '\0';
		if (!IsDirectory(path) && mkdir(path, 0755) != 0)
			break;
		if (p != nullptr)
			*p = '/';
	} while (p != nullptr && p[1] != '\0');
	delete[] path;
}

void ScanDirectory(TArray<FFileList> &list, const char *dirpath)
{
	DIR *dir = opendir(dirpath);
	if (dir == nullptr)
		return;

	while (const dirent *entry = readdir(dir))
	{
		if (entry->d_name[0] == '.')
			continue;

		FFileList fl;
		fl.Filename = FString(dirpath, entry->d_name);
		// lstat: a link to a directory is an entry of its own, not a place
		// to descend into.
		struct stat info;
		fl.isDirectory = lstat(fl.Filename.GetChars(), &info) == 0 && S_ISDIR(info.st_mode);
		list.Push(fl);

		if (fl.isDirectory)
		{
			FString subdir = fl.Filename + "/";
			ScanDirectory(list, subdir.GetChars());
		}
	}
	closedir(dir);
}

// mkstemp in place of tempnam: it claims the name by creating the file, so
// no other program can take the name between our choosing and our using it.
FTempFileName::FTempFileName(const char *prefix)
	: Name(nullptr)
{
	FString pattern;
	pattern.Format("%s/%sXXXXXX", TempDirectory(), prefix != nullptr ? prefix : "");
	char *buffer = copystring(pattern.GetChars());
	int fd = mkstemp(buffer);
	if (fd < 0)
	{
		delete[] buffer;
		return;
	}
	close(fd);
	Name = buffer;
}

FTempFileName::~FTempFileName()
{
	if (Name != nullptr)
	{
		unlink(Name);
		delete[] Name;
	}
}

//==========================================================================
//
// Formatting
//
//==========================================================================

int FormatGUID(char *buffer, size_t buffsize, const _GUID &guid)
{
	return mysnprintf(buffer, long(buffsize), "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
		unsigned(guid.Data1), unsigned(guid.Data2), unsigned(guid.Data3),
		guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
		guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

const char *myasctime()
{
	static char readabletime[50];
	time_t clock = time(nullptr);
	const tm *lt = localtime(&clock);
	if (lt == nullptr)
		return "Unknown\n";
	strftime(readabletime, sizeof(readabletime), "%F %T", lt);
	return readabletime;
}
