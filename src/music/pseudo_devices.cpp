// The whole-song devices: the sound system's own MIDI playback, and the
// external TiMidity++ program fed through a temporary file and read back
// through a pipe.

#include "music/pseudo_devices.h"

#include <fcntl.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/files.h"
#include "core/printhook.h"
#include "music/midistreamer.h"
#include "music/musinfo.h"
#include "sound/i_sound.h"
#include "sound/i_soundrenderer.h"

std::atomic<int> ChildQuit{0};

namespace
{
// The TiMidity++ child the handler may reap; -1 while none runs.
std::atomic<int> ReapableChild{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the SIGCHLD handler needs lock-free atomics");

// Reaps the child when it has exited; true when this call reaped it.
bool ReapChild(int pid)
{
	int status;
	if (pid <= 0 || waitpid(pid, &status, WNOHANG) != pid)
		return false;
	ChildQuit = pid;
	return true;
}

// A pipe above this many bytes is no buffer a stream can hold.
constexpr int64_t MaxPipeBytes = 1 << 20;
} // namespace

//===========================================================================
// Console variables
//===========================================================================

CVAR(String, timidity_exe, "timidity", CVF_ARCHIVE | CVF_GLOBAL)
CVAR(String, timidity_extargs, "", CVF_ARCHIVE | CVF_GLOBAL)
CVAR(String, timidity_chorus, "0", CVF_ARCHIVE | CVF_GLOBAL)
CVAR(String, timidity_reverb, "0", CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, timidity_stereo, true, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, timidity_8bit, false, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Bool, timidity_byteswap, false, CVF_ARCHIVE | CVF_GLOBAL)

CUSTOM_CVAR(Float, timidity_mastervolume, 1.0f, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (self < 0.f)
		self = 0.f;
	else if (self > 4.f)
		self = 4.f;
	else if (currSong != nullptr)
		currSong->TimidityVolumeChanged();
}

CUSTOM_CVAR(Int, timidity_pipe, 90, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (self < 0)
		self = 0;
}

CUSTOM_CVAR(Int, timidity_frequency, 44100, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (self < 4000)
		self = 4000;
	else if (self > 65000)
		self = 65000;
}

//===========================================================================
// PseudoMIDIDevice
//===========================================================================

PseudoMIDIDevice::~PseudoMIDIDevice()
{
	Close();
}

void PseudoMIDIDevice::Close()
{
	delete Stream;
	Stream = nullptr;
	Running = false;
}

bool PseudoMIDIDevice::IsOpen() const
{
	return Stream != nullptr;
}

int PseudoMIDIDevice::GetTechnology() const
{
	return TECH_MIDIPORT;
}

int PseudoMIDIDevice::SetTempo(int)
{
	return 0;
}

int PseudoMIDIDevice::SetTimeDiv(int)
{
	return 0;
}

int PseudoMIDIDevice::StreamOut(MIDIHDR *)
{
	return 0;
}

int PseudoMIDIDevice::StreamOutSync(MIDIHDR *)
{
	return 0;
}

int PseudoMIDIDevice::Resume()
{
	if (Running)
		return 0;
	if (Stream != nullptr && Stream->Play(LoopStream, 1.f))
	{
		Running = true;
		return 0;
	}
	return 1;
}

void PseudoMIDIDevice::Stop()
{
	if (Running)
	{
		if (Stream != nullptr)
			Stream->Stop();
		Running = false;
	}
}

bool PseudoMIDIDevice::Pause(bool paused)
{
	if (Stream != nullptr)
		return Stream->SetPaused(paused);
	return true;
}

FString PseudoMIDIDevice::GetStats()
{
	if (Stream != nullptr)
		return Stream->GetStats();
	return "Pseudo MIDI device not open";
}

//===========================================================================
// SndSysMIDIDevice
//===========================================================================

int SndSysMIDIDevice::Open(MidiCallback, void *)
{
	return 0;
}

bool SndSysMIDIDevice::Preprocess(MIDIStreamer *song, bool looping)
{
	MemoryArrayReader *reader = new MemoryArrayReader(nullptr, 0);
	song->CreateSMF(reader->GetByteArray(), looping ? 0 : 1);
	reader->SyncLength();
	LoopStream = looping;
	if (GSnd != nullptr)
		Stream = GSnd->OpenStream(reader, looping ? STREAMF_LOOP : 0); // takes the reader
	else
		delete reader;
	return false;
}

//===========================================================================
// TimidityPPMIDIDevice
//===========================================================================

TimidityPPMIDIDevice::TimidityPPMIDIDevice(const char *)
{
	if (TempFile.GetName() == nullptr)
	{
		// Without the file there is nothing to play: the command line stays
		// empty, which Preprocess and Resume take as a device that failed.
		Printf(MSG_BOLD, "Could not create temp music file\n");
		return;
	}
	CommandLine.Format("%s %s -EFchorus=%s -EFreverb=%s -s%d ", *timidity_exe, *timidity_extargs, *timidity_chorus,
		*timidity_reverb, *timidity_frequency);
}

TimidityPPMIDIDevice::~TimidityPPMIDIDevice()
{
	// The stream's fills read the pipe, so the stream goes first: a fill
	// must never read a descriptor that was closed and given to another.
	Close();
	EndChild();
	if (PipeWrite >= 0)
		close(PipeWrite);
	if (PipeRead >= 0)
		close(PipeRead);
	PipeWrite = PipeRead = -1;
}

int TimidityPPMIDIDevice::Open(MidiCallback, void *)
{
	if (CommandLine.IsEmpty())
		return 0;

	static const char note[] = "If your soundcard cannot play more than one\nwave at a time, you will hear no music.\n";
	const bool stereo = timidity_stereo;
	const bool eightBit = timidity_8bit;
	int pipes[2];
	PipeOutput = false;
	if (pipe(pipes) != 0)
	{
		Printf(MSG_BOLD, "Could not create a data pipe for TiMidity++.\n");
		Printf(MSG_BOLD, note);
	}
	else
	{
		PipeRead = pipes[0];
		PipeWrite = pipes[1];
		// Worked out wide: a long pipe time at a high rate must not wrap.
		const int64_t bytes = (int64_t(*timidity_pipe) * *timidity_frequency / 1000) << ((eightBit ? 0 : 1) + (stereo ? 1 : 0));
		if (bytes > 0 && bytes <= MaxPipeBytes && GSnd != nullptr)
		{
			Stream = GSnd->CreateStream(FillStream, int(bytes), (stereo ? 0 : STREAMF_MONO) | (eightBit ? STREAMF_8BIT : 0),
				*timidity_frequency, this);
			if (Stream == nullptr)
				Printf(MSG_BOLD, "Could not create music stream.\n");
		}
		if (Stream == nullptr)
		{
			close(PipeRead);
			close(PipeWrite);
			PipeRead = PipeWrite = -1;
			Printf(MSG_BOLD, note);
		}
		else
		{
			PipeOutput = true;
		}
	}

	FrameSize = (stereo ? 2 : 1) * (eightBit ? 1 : 2);
	PartialBytes = 0;
	CommandLine += PipeOutput ? "-o - -Ors" : "-Od";
	CommandLine += stereo ? "S" : "M";
	CommandLine += eightBit ? "8" : "1";
	if (timidity_byteswap)
		CommandLine += "x";
	LoopFlagPos = CommandLine.Len() + 4;
	CommandLine += " -idl ";
	CommandLine += TempFile.GetName();
	return 0;
}

bool TimidityPPMIDIDevice::Preprocess(MIDIStreamer *song, bool looping)
{
	if (CommandLine.IsEmpty())
		return false;

	Looping = looping;
	if (LoopFlagPos < CommandLine.Len())
	{
		char *text = CommandLine.LockBuffer();
		text[LoopFlagPos] = looping ? 'l' : ' ';
		CommandLine.UnlockBuffer();
	}

	TArray<uint8_t> midi;
	song->CreateSMF(midi, looping ? 0 : 1);
	FILE *f = fopen(TempFile.GetName(), "wb");
	if (f == nullptr)
	{
		Printf(MSG_BOLD, "Could not open temp music file\n");
		return false;
	}
	const size_t written = fwrite(midi.Data(), 1, midi.Size(), f);
	if (fclose(f) != 0 || written != midi.Size())
		Printf(MSG_BOLD, "Could not write temp music file\n");
	return false;
}

std::vector<FString> TimidityPPMIDIDevice::ArgumentWords() const
{
	std::vector<FString> words;
	words.push_back(*timidity_exe);
	const char *extra = *timidity_extargs;
	while (*extra != '\0')
	{
		while (*extra == ' ' || *extra == '\t')
			extra++;
		const char *start = extra;
		while (*extra != '\0' && *extra != ' ' && *extra != '\t')
			extra++;
		if (extra > start)
			words.push_back(FString(start, size_t(extra - start)));
	}
	FString word;
	word.Format("-EFchorus=%s", *timidity_chorus);
	words.push_back(word);
	word.Format("-EFreverb=%s", *timidity_reverb);
	words.push_back(word);
	word.Format("-s%d", *timidity_frequency);
	words.push_back(word);

	// The mode letters are those Open wrote after the output option.
	FString mode = timidity_stereo ? "S" : "M";
	mode += timidity_8bit ? "8" : "1";
	if (timidity_byteswap)
		mode += "x";
	if (PipeOutput)
	{
		words.push_back("-o");
		words.push_back("-");
		words.push_back(FString("-Ors") + mode);
	}
	else
	{
		words.push_back(FString("-Od") + mode);
	}
	words.push_back(Looping ? "-idl" : "-id");
	words.push_back(TempFile.GetName());
	return words;
}

int TimidityPPMIDIDevice::Resume()
{
	if (Running)
		return 0;
	if (CommandLine.IsEmpty())
		return 1;

	DPrintf(3, "cmd: \x1cG%s\n", CommandLine.GetChars());

	// Everything the child needs is made before the fork: between fork and
	// exec it may only make calls that are safe in a copy of a threaded
	// process.
	const std::vector<FString> words = ArgumentWords();
	std::vector<char *> argv;
	for (const FString &word : words)
		argv.push_back(const_cast<char *>(word.GetChars()));
	argv.push_back(nullptr);
	static const char failed[] = "execvp failed\n";

	const pid_t pid = fork();
	if (pid == 0)
	{
		if (PipeRead >= 0)
			close(PipeRead);
		if (PipeWrite >= 0)
			dup2(PipeWrite, STDOUT_FILENO);
		const int null = open("/dev/null", O_RDONLY);
		if (null >= 0)
			dup2(null, STDIN_FILENO);
		if (PipeWrite >= 0)
			close(PipeWrite);
		execvp(argv[0], argv.data());
		ssize_t ignored = write(STDERR_FILENO, failed, sizeof(failed) - 1);
		(void)ignored;
		_exit(0);
	}

	if (pid < 0)
	{
		Printf(MSG_BOLD, "Could not fork when trying to start timidity\n");
	}
	else
	{
		ChildPid = pid;
		ReapableChild = pid;
		// A child that ended before the handler knew its id was not reaped
		// by it: reap it now, so its end is seen all the same.
		ReapChild(pid);
		if (PipeWrite >= 0)
		{
			close(PipeWrite);
			PipeWrite = -1;
		}
	}

	if (pid < 0)
		return 1;
	if (Stream != nullptr && !Stream->Play(true, timidity_mastervolume))
		return 1;
	Running = true;
	return 0;
}

void TimidityPPMIDIDevice::EndChild()
{
	const int pid = ChildPid;
	if (pid == -1)
		return;
	// From here on the handler leaves this child to us.
	ReapableChild = -1;
	if (ChildQuit != pid)
	{
		if (kill(pid, SIGTERM) != 0)
			kill(pid, SIGKILL);
		int status;
		while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
		{
		}
	}
	else
	{
		ChildQuit = 0;
	}
	ChildPid = -1;
}

void TimidityPPMIDIDevice::Stop()
{
	if (!Running)
		return;
	if (Stream != nullptr)
		Stream->Stop();
	EndChild();
	Running = false;
}

bool TimidityPPMIDIDevice::IsOpen() const
{
	const int pid = ChildPid;
	if (pid == -1)
		return false;
	if (ChildQuit == pid)
		return false;
	int status;
	const int result = waitpid(pid, &status, WNOHANG);
	if (result == pid || (result < 0 && errno == ECHILD))
	{
		// Reaped here, or by the handler in the meantime.
		if (result == pid)
			ChildQuit = pid;
		return false;
	}
	return true;
}

void TimidityPPMIDIDevice::TimidityVolumeChanged()
{
	if (Stream != nullptr)
		Stream->SetVolume(timidity_mastervolume);
}

bool TimidityPPMIDIDevice::FillStream(SoundStream *, void *buff, int len, void *userdata)
{
	return static_cast<TimidityPPMIDIDevice *>(userdata)->Fill(buff, len);
}

bool TimidityPPMIDIDevice::Fill(void *buff, int len)
{
	uint8_t *out = static_cast<uint8_t *>(buff);
	const int pid = ChildPid;
	// What the program wrote before it ended is still played: only an
	// empty pipe ends the stream.
	const bool gone = pid == -1 || ChildQuit == pid;

	int have = PartialBytes <= len ? PartialBytes : 0;
	memcpy(out, PartialFrame, size_t(have));
	PartialBytes = 0;

	long got = 0;
	if (PipeRead >= 0 && have < len)
	{
		fd_set reads;
		FD_ZERO(&reads);
		FD_SET(PipeRead, &reads);
		timeval wait = {0, 50};
		if (select(PipeRead + 1, &reads, nullptr, nullptr, &wait) > 0)
		{
			const ssize_t r = read(PipeRead, out + have, size_t(len - have));
			got = r > 0 ? long(r) : 0;
		}
	}

	if (gone && got == 0)
	{
		if (pid != -1)
		{
			ChildQuit = 0;
			static const char message[] = "child gone\n";
			ssize_t ignored = write(STDERR_FILENO, message, sizeof(message) - 1);
			(void)ignored;
			ChildPid = -1;
			ReapableChild = -1;
		}
		memset(out, 0, size_t(len));
		return false;
	}

	const int total = have + int(got);
	const int whole = total - total % FrameSize;
	PartialBytes = total - whole;
	memcpy(PartialFrame, out + whole, size_t(PartialBytes));
	memset(out + whole, 0, size_t(len - whole));
	return true;
}

void ChildSigHandler(int)
{
	const int saved = errno;
	ReapChild(ReapableChild);
	errno = saved;
}
