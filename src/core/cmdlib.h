#pragma once
// Small utilities for file names and paths, existence tests, directory
// creation and scanning, escape sequences, wildcards, natural-order
// comparison, number tests, GUID and time formatting and temporary files.

#include <cstddef>
#include <cstdio>

#include "core/fstring.h"
#include "core/tarray.h"

struct FScriptPosition;
struct _GUID;

// The program's folder with a trailing '/', set by the entry point; "$progdir"
// in a search path stands for it.
extern FString progdir;

// Strings and paths

// Turns every backslash into '/'; returns the terminating NUL.
char *FixPathSeperator(char *path);
// A copy in a new character array (array delete); null gives "".
char *copystring(const char *s);
// Replaces the array *ptr owns with a copy of str.
void ReplaceString(char **ptr, const char *str);

// Appends the extension (dot included) unless the name already has one. The
// buffer must have room for it.
void DefaultExtension(char *path, const char *extension);
void DefaultExtension(FString &path, const char *extension);
FString ExtractFilePath(const char *path);
FString ExtractFileBase(const char *path, bool keep_extension = false);

// Cuts off a colour escape left incomplete at the end of the text.
char *CleanseString(char *str);
bool IsNum(const char *str);
int ParseHex(const char *hex, FScriptPosition *sc = nullptr);
// The value of a hexadecimal digit, -1 for any other character.
int HexValue(char c);

// Backslash escapes decoded in place; returns the new length.
size_t strbin(char *str);
FString strbin1(const char *start);
FString ExpandEnvVars(const char *searchpathstring);
FString NicePath(const char *path);

bool CheckWildcards(const char *pattern, const char *text);
int strnatcmp(const char *a, const char *b);
int strnatcasecmp(const char *a, const char *b);

// Files and directories

bool FileExists(const char *filename);
bool DirEntryExists(const char *pathname);
// Where a file that is replaced by renaming a new one over it must go: the
// place its symbolic links lead to, so that a link stays a link; the path
// itself when it does not exist yet.
FString ReplacementTarget(const char *path);

// A new version of a file, written under a fresh name in the folder of the
// file it replaces and renamed over it only once every byte is on the disk,
// so that a failed write, a crash or a power loss leaves the old file whole.
// The temporary file is always a newly made one (mkstemp), so a link someone
// planted under a likely name is never written through. It takes the old
// file's permissions, or those any newly created file would get. Left
// uncommitted, the temporary file is removed when the object dies.
class FFileReplacement
{
public:
	// Opens the temporary file beside ReplacementTarget(path). File() is
	// null when that failed, and errno says why.
	explicit FFileReplacement(const char *path);
	~FFileReplacement();
	FFileReplacement(const FFileReplacement &) = delete;
	FFileReplacement &operator=(const FFileReplacement &) = delete;

	FILE *File() const { return TempFile; }
	// Flushes the new contents to the disk and renames them over the target.
	// On failure the old file is untouched, the temporary file is removed and
	// errno says why, for the caller's strerror(errno).
	bool Commit();
	// Closes and removes the temporary file; errno is kept, so a caller can
	// still report the error that made it give up.
	void Discard();

private:
	FString Target;
	FString TempName;
	FILE *TempFile = nullptr;
};

long Q_filelength(FILE *f);
void CreatePath(const char *fn);

struct FFileList
{
	FString Filename;
	bool isDirectory;
};
template<> struct IsRelocatable<FFileList> : std::true_type {};

// Appends the tree under dirpath (which ends in '/'), each directory before
// its contents. Symbolic links are listed as they are, never followed, so a
// link back to an ancestor cannot make the walk endless.
void ScanDirectory(TArray<FFileList> &list, const char *dirpath);

// The name of a temporary file in the system's temporary directory; the file
// is removed when the object dies.
class FTempFileName
{
public:
	explicit FTempFileName(const char *prefix = nullptr);
	~FTempFileName();
	FTempFileName(const FTempFileName &) = delete;
	FTempFileName &operator=(const FTempFileName &) = delete;

	// Null when no name could be made.
	const char *GetName() const { return Name; }
	operator const char *() const { return Name; }

private:
	char *Name;
};

// Formatting

int FormatGUID(char *buffer, size_t buffsize, const _GUID &guid);
// The local time as "%F %T", in a buffer the next call overwrites.
const char *myasctime();
