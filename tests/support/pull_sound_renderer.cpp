/*
 * Test sound back end whose streams record each control call as text and run their fill callback
 * only when a test calls Pull or PullLatest. Each stream adds itself to its renderer's Streams
 * list when constructed and removes itself when destroyed, both under the renderer's recursive
 * PullLock, which Pull also holds. The newest entry in that list is the one Latest and PullLatest
 * act on. The answers to Play, SetPaused, SetPosition and SetOrder come from flags the test sets
 * on the renderer.
 */
#include "support/pull_sound_renderer.h"

#include <algorithm>
#include <cstdio>

#include "core/files.h"

namespace
{
// Both numbers pass through varargs as doubles, so callers hand in bools and integers and format
// them with %.0f; true gives "1".
std::string CallText(const char *format, double a, double b = 0)
{
	char text[64];
	snprintf(text, sizeof(text), format, a, b);
	return text;
}
} // namespace

FPullStream::FPullStream(FPullSoundRenderer &owner, StreamFillFunc fill, int bytes, int flags, int rate, void *context)
	: Fill(fill), Bytes(bytes), Flags(flags), Rate(rate), Context(context), Buffer(size_t(bytes) / 4), Owner(owner)
{
	std::lock_guard<std::recursive_mutex> guard(Owner.PullLock);
	Owner.Streams.push_back(this);
}

// Holding PullLock keeps the stream alive until a Pull running on another thread has finished with
// it.
FPullStream::~FPullStream()
{
	std::lock_guard<std::recursive_mutex> guard(Owner.PullLock);
	Owner.Streams.erase(std::find(Owner.Streams.begin(), Owner.Streams.end(), this));
}

bool FPullStream::Play(bool loop, float volume)
{
	Calls.push_back(CallText("Play %.0f %.2f", loop, volume));
	Playing = Owner.StreamPlayResult;
	return Owner.StreamPlayResult;
}

void FPullStream::Stop()
{
	Calls.push_back("Stop");
	Playing = false;
}

void FPullStream::SetVolume(float volume)
{
	Calls.push_back(CallText("SetVolume %.2f", volume));
}

// Paused changes only when the renderer lets pausing succeed.
bool FPullStream::SetPaused(bool paused)
{
	Calls.push_back(CallText("SetPaused %.0f", paused));
	if (Owner.StreamPauseResult)
		Paused = paused;
	return Owner.StreamPauseResult;
}

bool FPullStream::SetPosition(unsigned int ms)
{
	Calls.push_back(CallText("SetPosition %.0f", ms));
	return Owner.StreamPlayResult;
}

bool FPullStream::SetOrder(int order)
{
	Calls.push_back(CallText("SetOrder %.0f", order));
	return Owner.StreamPlayResult;
}

bool FPullStream::Pull()
{
	std::lock_guard<std::recursive_mutex> guard(Owner.PullLock);
	if (Ended || Fill == nullptr)
		return false;
	// A false return ends the stream for good; streams from OpenStream have no fill and never
	// pull.
	if (!Fill(this, Buffer.data(), Bytes, Context))
		Ended = true;
	return !Ended;
}

SoundStream *FPullSoundRenderer::CreateStream(StreamFillFunc fill, int bytes, int flags, int rate, void *context)
{
	if (RefuseStreams)
		return nullptr;
	return new FPullStream(*this, fill, bytes, flags, rate, context);
}

SoundStream *FPullSoundRenderer::OpenStream(FileReader *reader, int flags)
{
	OpenedFlags = flags;
	OpenedBytes.clear();
	uint8_t chunk[4096];
	long got;
	while ((got = reader->Read(chunk, sizeof(chunk))) > 0)
		OpenedBytes.insert(OpenedBytes.end(), chunk, chunk + got);
	// The reader is read to its end and then deleted here.
	delete reader;
	if (OpenGivesStream)
		return new FPullStream(*this, nullptr, 0, flags, 0, nullptr);
	return nullptr;
}

SoundStream *FPullSoundRenderer::OpenStream(const char *url, int flags)
{
	OpenedFlags = flags;
	OpenedURL = url != nullptr ? url : "";
	if (OpenGivesStream)
		return new FPullStream(*this, nullptr, 0, flags, 0, nullptr);
	return nullptr;
}

MIDIDevice *FPullSoundRenderer::CreateMIDIDevice() const
{
	return MakeMIDIDevice ? MakeMIDIDevice() : nullptr;
}

FPullStream *FPullSoundRenderer::Latest()
{
	std::lock_guard<std::recursive_mutex> guard(PullLock);
	return Streams.empty() ? nullptr : Streams.back();
}

bool FPullSoundRenderer::PullLatest()
{
	std::lock_guard<std::recursive_mutex> guard(PullLock);
	if (Streams.empty() || !Streams.back()->Playing || Streams.back()->Paused)
		return false;
	return Streams.back()->Pull();
}
