#pragma once
// The music names that stand for a track of an audio CD: ",CD," and the
// track number, then optionally "," and the disc's identity in hexadecimal.

// False for a name that is not of that form. The track is read as C reads
// integer constants (decimal, octal after 0, hexadecimal after 0x); a
// missing track reads as 0, the whole disc, and a missing identity as 0,
// any disc.
bool S_ParseCDMusicName(const char *name, int *track, unsigned int *id);
