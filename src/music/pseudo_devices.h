#pragma once
// The devices that play a whole exported song instead of the event stream:
// through the sound system, and through the external TiMidity++ program,
// whose audio comes back through a pipe into a sound stream.

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/cmdlib.h"
#include "core/fstring.h"
#include "music/mididevice.h"

class SoundStream;

class PseudoMIDIDevice : public MIDIDevice
{
public:
	PseudoMIDIDevice() = default;
	~PseudoMIDIDevice() override;

	void Close() override;
	bool IsOpen() const override;
	int GetTechnology() const override;
	int SetTempo(int tempo) override;
	int SetTimeDiv(int timediv) override;
	int StreamOut(MIDIHDR *data) override;
	int StreamOutSync(MIDIHDR *data) override;
	int Resume() override;
	void Stop() override;
	bool Pause(bool paused) override;
	FString GetStats() override;

protected:
	SoundStream *Stream = nullptr; // owned
	bool Running = false;
	// Whether Resume plays the stream looping.
	bool LoopStream = true;
};

class SndSysMIDIDevice : public PseudoMIDIDevice
{
public:
	int Open(MidiCallback callback, void *userdata) override;
	bool Preprocess(MIDIStreamer *song, bool looping) override;
};

class TimidityPPMIDIDevice : public PseudoMIDIDevice
{
public:
	// The program is always the user's timidity_exe: a song's device
	// argument comes from game data, which must not choose what to run.
	explicit TimidityPPMIDIDevice(const char *args);
	~TimidityPPMIDIDevice() override;

	int Open(MidiCallback callback, void *userdata) override;
	bool Preprocess(MIDIStreamer *song, bool looping) override;
	int Resume() override;
	void Stop() override;
	bool IsOpen() const override;
	void TimidityVolumeChanged() override;

	static bool FillStream(SoundStream *stream, void *buff, int len, void *userdata);

protected:
	// Ends the child when it still runs and waits for it; nothing once the
	// SIGCHLD handler has reaped it, as its id may then be another's.
	void EndChild();
	// The program's arguments, each taken literally: no shell, no expansion.
	std::vector<FString> ArgumentWords() const;
	bool Fill(void *buff, int len);

	FTempFileName TempFile{"ymid"};
	int PipeRead = -1;
	int PipeWrite = -1;
	mutable std::atomic<int> ChildPid{-1};
	FString CommandLine;
	// The "l" of " -idl " in CommandLine, which a song that does not loop
	// turns into a blank.
	size_t LoopFlagPos = 0;
	bool Looping = true;
	bool PipeOutput = false;
	// A pipe read may stop inside a sample frame; its bytes wait here for
	// the next fill, so the stream only ever gets whole frames.
	int FrameSize = 4;
	uint8_t PartialFrame[4] = {};
	int PartialBytes = 0;
};

// The id of the last TiMidity++ child the SIGCHLD handler reaped.
extern std::atomic<int> ChildQuit;

// Installed for SIGCHLD at music start-up. It reaps only the running
// TiMidity++ child, so other children keep their exit status for their
// own waits.
void ChildSigHandler(int signum);
