#pragma once
// The fixture of the sound sequence tests: a grid level of two sectors,
// three playable sounds, compiled sequences made in code, the recording
// back end and a level time that each tic advances.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/m_random.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "playsim/tick_testing.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "sound/world/s_sndseq.h"
#include "sound/world/s_sndseq_compiled.h"
#include "support/sequence_defs.h"
#include "support/sound_harness.h"


constexpr float StartAtten = 1.001f;

class SndSeqRunTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 1;
		LoadLevel(desc);
		SavedSize = S_sfx.Size();
		if (S_sfx.Size() == 0)
			S_AddSoundLump("{ no sound }", -1);
		A = FSoundID(S_AddSoundLump("seq/a", -1));
		B = FSoundID(S_AddSoundLump("seq/b", -1));
		Stop = FSoundID(S_AddSoundLump("seq/stop", -1));
		S_HashSounds();
		Harness.emplace();
		Harness->Playable({A, B, Stop});
		Sec = &level.sectors[0];
		level.time = 100;
		paused = 0;
		FRandom::StaticClearRandom();
	}
	void TearDown() override
	{
		SN_StopAllSequences();
		Harness.reset();
		S_sfx.Resize(SavedSize);
		S_HashSounds();
		paused = 0;
		TickTest::TearDown();
	}

	// One sound update at the next tic.
	void Tic()
	{
		level.time++;
		SN_UpdateActiveSequences();
	}
	std::vector<FSoundStart> Heard()
	{
		std::vector<FSoundStart> heard = Harness->Sounds();
		Harness->ForgetSounds();
		return heard;
	}
	static ptrdiff_t Offset(const DSeqNode *node)
	{
		return SN_GetSequenceOffset(node->SequenceNum, node->ScriptPos);
	}
	static uint32_t W(uint32_t cmd, int arg = 0) { return MakeSeqWord(cmd, arg); }
	uint32_t Sound(FSoundID id) const { return uint32_t(id.GetIndex()); }
	static int SecChan(int chan, int flags = 0) { return chan | SCF_AREA | flags; }

	FSoundID A, B, Stop;
	sector_t *Sec = nullptr;
	std::optional<FSoundHarness> Harness;
	FTestSequences Seqs;
	unsigned SavedSize = 0;
};

