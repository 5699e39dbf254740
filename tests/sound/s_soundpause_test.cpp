// Pausing and resuming sound and music for menus, the pause command and the
// window's focus.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/g_state.h"
#include "core/calltrace.h"
#include "gameflow/g_game.h"
#include "music/musinfo.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "support/sound_harness.h"

namespace
{

// A song that always reports itself valid and playing, and records only its Pause and Resume
// calls. Play and Stop do nothing.
class FRecordingSong : public MusInfo
{
public:
	void Play(bool, int) override {}
	void Pause() override { Calls.push_back("Pause"); }
	void Resume() override { Calls.push_back("Resume"); }
	void Stop() override {}
	bool IsPlaying() override { return true; }
	bool IsValid() const override { return true; }
	std::vector<std::string> Calls;
};

class SoundPauseTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// Gathers the four globals the tests change. gamestate is held as an int.
		Saved = {paused, gamestate, netgame, pauseext};
		paused = 0;
		netgame = false;
		MusicIsPaused = false;
		EffectsPaused = false;
		// Points the current music at the member song. TearDown resets this pointer to null before
		// the member is destroyed.
		CurrentMusic.Song = &Song;
	}
	void TearDown() override
	{
		CurrentMusic.Song = nullptr;
		MusicIsPaused = false;
		EffectsPaused = false;
		paused = Saved.Paused;
		gamestate = Saved.State;
		netgame = Saved.Net;
		pauseext = Saved.Ext;
		// Stopped here because the tests start the trace without always stopping it.
		CallTrace.Stop();
	}
	std::vector<std::string> Trace()
	{
		std::vector<std::string> out;
		for (const FString &call : CallTrace.Calls)
			out.push_back(call.GetChars());
		return out;
	}
	struct
	{
		int Paused, State;
		bool Net, Ext;
	} Saved;
	FSoundHarness Sound;
	FRecordingSong Song;
};

TEST_F(SoundPauseTest, PauseAndResumeFollowTheirFlags)
{
	CallTrace.Start();
	S_PauseSound(true, false); // a menu in a level that lets the music play
	EXPECT_TRUE(Song.Calls.empty());
	EXPECT_FALSE(MusicIsPaused);
	EXPECT_TRUE(EffectsPaused);
	EXPECT_EQ(Trace(), std::vector<std::string>{"SetSfxPaused 1 0"});

	S_PauseSound(false, false);
	S_PauseSound(false, false); // a paused song is not paused twice
	EXPECT_EQ(Song.Calls, std::vector<std::string>{"Pause"});
	EXPECT_TRUE(MusicIsPaused);

	CallTrace.Start();
	S_ResumeSound(false);
	EXPECT_EQ(Song.Calls, (std::vector<std::string>{"Pause", "Resume"}));
	EXPECT_FALSE(MusicIsPaused);
	EXPECT_FALSE(EffectsPaused);
	EXPECT_EQ(Trace(), std::vector<std::string>{"SetSfxPaused 0 0"});

	// Effects left alone either way.
	S_PauseSound(false, true);
	EXPECT_FALSE(EffectsPaused);
	CallTrace.Start();
	S_ResumeSound(true);
	EXPECT_TRUE(Trace().empty());
	EXPECT_EQ(Song.Calls.back(), "Resume");
}

TEST_F(SoundPauseTest, AStoppedSongLeavesTheFlagForTheNextSong)
{
	// With no song left, resuming keeps MusicIsPaused set, so the next song that arrives is
	// resumed instead.
	S_PauseSound(false, false);
	CurrentMusic.Song = nullptr; // the song was stopped
	S_ResumeSound(false);
	EXPECT_TRUE(MusicIsPaused);
	FRecordingSong next;
	CurrentMusic.Song = &next;
	S_ResumeSound(false);
	EXPECT_EQ(next.Calls, std::vector<std::string>{"Resume"});
	EXPECT_FALSE(MusicIsPaused);
	CurrentMusic.Song = &Song;
}

TEST_F(SoundPauseTest, FocusHaltsInLevelsAndSilencesElsewhere)
{
	struct Case
	{
		int State;
		SoundRenderer::EInactiveState Lost;
	};
	// The cases probe both ends of the range: InLevel and TitleLevel halt the renderer, while the
	// states just outside them silence it.
	const Case cases[] = {
	    {InLevel, SoundRenderer::Halted},
	    {TitleLevel, SoundRenderer::Halted},
	    {TitleLevel - 1, SoundRenderer::Silenced},
	    {InLevel + 1, SoundRenderer::Silenced},
	};
	for (const Case &c : cases)
	{
		gamestate = c.State;
		Sound.Renderer.Inactive.clear();
		Song.Calls.clear();
		// Losing focus (0) sets pauseext and pauses the song. Regaining it (1) clears pauseext,
		// makes the renderer audible and resumes the song.
		S_SetSoundPaused(0);
		EXPECT_TRUE(pauseext);
		S_SetSoundPaused(1);
		EXPECT_FALSE(pauseext);
		EXPECT_EQ(Sound.Renderer.Inactive,
		    (std::vector<SoundRenderer::EInactiveState>{c.Lost, SoundRenderer::Audible})) << c.State;
		EXPECT_EQ(Song.Calls, (std::vector<std::string>{"Pause", "Resume"}));
	}
}

TEST_F(SoundPauseTest, APausedOrNetworkGameKeepsItsState)
{
	paused = 1;
	// In a paused game, losing focus leaves the renderer and the song untouched but still sets
	// pauseext.
	S_SetSoundPaused(0);
	EXPECT_TRUE(Sound.Renderer.Inactive.empty());
	EXPECT_TRUE(Song.Calls.empty());
	EXPECT_TRUE(pauseext);

	paused = 0;
	// In a network game pauseext stays false, yet the renderer is still told once.
	netgame = true;
	pauseext = false;
	S_SetSoundPaused(0);
	EXPECT_FALSE(pauseext);
	EXPECT_EQ(Sound.Renderer.Inactive.size(), 1u);
}

} // namespace
