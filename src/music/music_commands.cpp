// The console commands that write the current song to a file. None of them
// stops or moves the running song.

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "music/midistreamer.h"
#include "music/musinfo.h"

namespace
{

// A dumper writes the whole song when played, and is done with after.
void PlayDumper(MusInfo *dumper)
{
	std::unique_ptr<MusInfo> owned(dumper);
	owned->Play(false, 0);
}

} // namespace

UNSAFE_CCMD(writewave)
{
	if (currSong == nullptr)
	{
		Printf("No song is currently playing.\n");
		return;
	}
	if (argv.argc() < 2 || argv.argc() > 3)
	{
		Printf("Usage: writewave <filename> [sample rate]");
		return;
	}
	const int rate = argv.argc() == 3 ? int(strtol(argv[2], nullptr, 10)) : 0;
	MusInfo *dumper = currSong->GetWaveDumper(argv[1], rate);
	if (dumper == nullptr)
	{
		Printf("Current song cannot be saved as wave data.\n");
		return;
	}
	PlayDumper(dumper);
}

UNSAFE_CCMD(writeopl)
{
	if (currSong == nullptr)
	{
		Printf("No song is currently playing.\n");
		return;
	}
	if (argv.argc() != 2)
	{
		Printf("Usage: writeopl <filename>\n");
		return;
	}
	MusInfo *dumper = currSong->GetOPLDumper(argv[1]);
	if (dumper == nullptr)
	{
		Printf("Current song cannot be saved as OPL data.\n");
		return;
	}
	PlayDumper(dumper);
}

UNSAFE_CCMD(writemidi)
{
	if (currSong == nullptr)
	{
		Printf("No song is currently playing.\n");
		return;
	}
	if (argv.argc() != 2)
	{
		Printf("Usage: writemidi <filename>");
		return;
	}
	if (!currSong->IsMIDI())
	{
		Printf("Current song is not MIDI-based.\n");
		return;
	}
	// Exporting rewinds and reads the song to its end, so it runs on the
	// reader's own copy: the playing song keeps its place, and a mixer
	// thread refilling from it is never raced.
	std::unique_ptr<MusInfo> copy(currSong->GetWaveDumper(argv[1], 0));
	MIDIStreamer *song = dynamic_cast<MIDIStreamer *>(copy.get());
	if (song == nullptr)
	{
		Printf("Current song is not MIDI-based.\n");
		return;
	}
	TArray<uint8_t> midi;
	song->CreateSMF(midi, 1);

	FILE *f = fopen(argv[1], "wb");
	if (f == nullptr)
	{
		Printf("Could not open %s.\n", argv[1]);
		return;
	}
	const size_t written = fwrite(midi.Data(), 1, midi.Size(), f);
	const bool closed = fclose(f) == 0;
	if (written != midi.Size() || !closed)
		Printf("Could not write to music file.\n");
}
