#pragma once
// Creating the song for a piece of music: the format is told by its first
// bytes, never by its name.

class FileReader;
class MusInfo;
struct MidiDeviceSetting;

// Takes the reader over in every case. A valid song that has not started,
// or null; the setting (the song's MIDI device entry) may be null.
MusInfo *I_RegisterSong(FileReader *reader, MidiDeviceSetting *setting);
// A track of an audio CD (0 the whole disc, id 0 any disc); null unless the
// drive has it.
MusInfo *I_RegisterCDSong(int track, int id = 0);
// A file or address the sound back end opens and decodes itself; null
// unless it could.
MusInfo *I_RegisterURLSong(const char *url);
