#pragma once
// User playlists of music files: plain lists of paths, one a line, and the
// pls form that names its songs "FileN=path".

#include <cstdio>

#include "core/fstring.h"
#include "core/tarray.h"

class FPlayList
{
public:
	// Reads the list at once (see ChangeList).
	explicit FPlayList(const char *path);
	FPlayList(const FPlayList &) = delete;
	FPlayList &operator=(const FPlayList &) = delete;

	// Replaces the songs with those of the file and goes back to the first.
	// False, with a message naming the path and the system's reason, when
	// the file cannot be opened; otherwise whether it held a song.
	bool ChangeList(const char *path);
	void Shuffle();
	int GetNumSongs() const;
	// A position at or past the end (negative ones too) becomes 0.
	int SetPosition(int position);
	int GetPosition() const;
	// The next song, wrapping to the first, and the one before, wrapping to
	// the last; each returns the new position.
	int Advance();
	int Backup();
	// Null when the index is not below the count.
	const char *GetSong(int position) const;

private:
	void ReadLines(FILE *file, const char *path);

	int Position = 0;
	TArray<FString> Songs;
};

// The playlist that plays; null when none. While one is set, music changes
// that are not forced are refused.
extern FPlayList *ActivePlayList;

// Stops the music and plays the playlist's current song; a song that fails
// moves the playlist on (or back when backwards) until one plays. When the
// search comes round to where it began, the playlist is deleted.
void S_PlayFromPlayList(bool backwards);
// Deletes the active playlist, if any.
void S_DeletePlayList();
