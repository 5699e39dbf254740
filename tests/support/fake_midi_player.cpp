// Stands in for an external MIDI player in the tests of the device that runs
// one. It writes its arguments, one per line, to the file named by the
// variable FAKE_MIDI_PLAYER_ARGS (and its process id to the file named by
// FAKE_MIDI_PLAYER_PID); then a known ramp of 16-bit stereo frames
// to standard output in pieces of the sizes FAKE_MIDI_PLAYER_PIECES lists
// ("3,5,7"), pausing between them; then it exits, or with
// FAKE_MIDI_PLAYER_WAIT set waits for a signal to end it.
//
// Sample k of the ramp (two per frame) is 1 + k % 30000, so no frame of it
// is silent and a test can drop the silence a reader put between pieces.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
	if (const char *path = getenv("FAKE_MIDI_PLAYER_PID"))
	{
		FILE *f = fopen(path, "w");
		if (f == nullptr)
			return 2;
		fprintf(f, "%d\n", int(getpid()));
		fclose(f);
	}
	if (const char *path = getenv("FAKE_MIDI_PLAYER_ARGS"))
	{
		FILE *f = fopen(path, "w");
		if (f == nullptr)
			return 2;
		for (int i = 0; i < argc; i++)
			fprintf(f, "%s\n", argv[i]);
		fclose(f);
	}

	const char *framesText = getenv("FAKE_MIDI_PLAYER_FRAMES");
	const long frames = framesText != nullptr ? strtol(framesText, nullptr, 10) : 1000;
	std::vector<unsigned char> ramp;
	for (long k = 0; k < frames * 2; k++)
	{
		const int sample = 1 + int(k % 30000);
		ramp.push_back(static_cast<unsigned char>(sample & 0xFF));
		ramp.push_back(static_cast<unsigned char>(sample >> 8));
	}

	std::vector<size_t> pieces;
	const char *piecesText = getenv("FAKE_MIDI_PLAYER_PIECES");
	for (const char *p = piecesText != nullptr ? piecesText : "4096"; *p != '\0';)
	{
		char *end;
		const long size = strtol(p, &end, 10);
		if (end == p)
			break;
		if (size > 0)
			pieces.push_back(size_t(size));
		p = *end == ',' ? end + 1 : end;
	}
	if (pieces.empty())
		pieces.push_back(4096);

	size_t at = 0;
	for (size_t n = 0; at < ramp.size(); n++)
	{
		size_t size = pieces[n % pieces.size()];
		if (size > ramp.size() - at)
			size = ramp.size() - at;
		if (write(STDOUT_FILENO, ramp.data() + at, size) != ssize_t(size))
			return 3;
		at += size;
		usleep(100);
	}

	if (getenv("FAKE_MIDI_PLAYER_WAIT") != nullptr)
	{
		for (;;)
			pause();
	}
	return 0;
}
