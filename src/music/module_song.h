#pragma once
// Tracker modules rendered into a stream.

class FileReader;
class MusInfo;

// Null when no module reader accepts the data; the reader is then back
// where it was.
MusInfo *MOD_OpenSong(FileReader &reader);
