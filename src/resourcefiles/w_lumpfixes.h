#pragma once
// Published base-game files that need their lumps changed before use,
// identified by exact size and MD5 digest of the whole file.

#include <span>

enum class EKnownFileFix
{
	Talvo,     // the sequel expansion whose map and intermission lumps collide
	MacOrsek,  // the third-game edition carrying another edition's lumps
};

struct FKnownGameFile
{
	EKnownFileFix Fix;
	long Size;
	const char *MD5;  // lower-case hexadecimal, bytes as computed
	// MacOrsek: the lumps at the end of the file that stay reachable.
	int KeepLast;
};

// The table the fixes consult. It names the published files; tests point it
// at files they generate.
extern std::span<const FKnownGameFile> KnownGameFiles;
extern const std::span<const FKnownGameFile> PublishedGameFiles;
