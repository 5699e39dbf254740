// The test game's door heard, in-process: a mod gives the game an SNDSEQ
// whose door sequence plays the game's hum while the door moves and its
// drip when it stops. The game starts from the console, the player presses
// use through its tic command, and each tic ends with the frame's sound
// update, as the program's loop does; the starts reach the recording back
// end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/testgame_session_testing.h"
#include "mapspecials/p_doors.h"
#include "network/d_net.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"
#include "playsim/p_maputl.h"
#include "program/g_ticker.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "sound/world/s_sndseq.h"
#include "sound/world/s_sndseq_compiled.h"
#include "support/archive_builder.h"
#include "support/sound_harness.h"
#include "support/temp_dir.h"

namespace
{

constexpr const char *DoorSequences = ":DoorNormal\n"
                                      "\tdoor 0\n"
                                      "\tplayuntildone world/hum\n"
                                      "\tstopsound world/drip\n"
                                      "end\n";

class DoorSoundTestGameTest : public TestGameSessionTest
{
protected:
	std::vector<std::string> ExtraFiles() override
	{
		WadBuilder mod;
		mod.Lump("SNDSEQ", TextBytes(DoorSequences));
		return {WriteArchive(Dir, "doorsound.wad", mod.Build())};
	}

	static void SetCommands(const ticcmd_t &cmd)
	{
		for (ticcmd_t &slot : netcmds[0])
			slot = cmd;
	}
	// One tic of the game, then the frame's sound update.
	static void Tic()
	{
		G_Ticker();
		S_UpdateSounds(players[0].camera);
	}

	TempDir Dir;
};

TEST_F(DoorSoundTestGameTest, TheDoorsSequencePlaysWhileItMovesAndStopsWithIt)
{
	ASSERT_EQ(Error, "") << Printed;
	FSoundHarness sound;
	// The definitions as start-up reads them: the game's SNDINFO, then the
	// SNDSEQ lumps.
	S_InitData();
	const FSoundID hum("world/hum"), drip("world/drip");
	ASSERT_NE(hum, FSoundID(0));
	ASSERT_GE(S_FindSequence(FName("DoorNormal")), 0);

	C_DoCommand("map MAP02");
	Tic();
	Tic();
	ASSERT_EQ(gamestate, InLevel);
	AActor *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);
	line_t *face = nullptr;
	for (line_t &line : level.lines)
	{
		if (line.v1->x == 576 && line.v2->x == 576 && line.special != 0)
			face = &line;
	}
	ASSERT_NE(face, nullptr);
	sector_t *door = face->backsector;
	ASSERT_NE(door, nullptr);
	ASSERT_TRUE(P_TeleportMove(pawn, DVector3(548, 128, face->frontsector->floorplane.ZatPoint(548, 128)), false));
	pawn->angle = DAngle(0.);
	pawn->Vel = DVector3(0, 0, 0);
	Tic();
	// The level's start has read the definitions again.
	sound.AllPlayable();
	sound.ForgetSounds();

	ticcmd_t use{};
	use.ucmd.buttons = BT_USE;
	SetCommands(use);
	Tic();
	SetCommands(ticcmd_t{});
	ASSERT_NE(dynamic_cast<DDoor *>(door->ceilingdata.Get()), nullptr);
	DSeqNode *node = SN_CheckSequence(door, CHAN_CEILING);
	ASSERT_NE(node, nullptr);
	EXPECT_EQ(node->GetSequenceName(), FName("DoorNormal"));
	const FSoundStart moving = ExpectSound(door, int(CHAN_CEILING) | int(SCF_AREA), hum, 1, 1.001f);
	const FSoundStart stopped = ExpectSound(door, int(CHAN_CEILING) | int(SCF_AREA), drip, 1, 1.001f);
	EXPECT_EQ(sound.Sounds(), std::vector<FSoundStart>{moving});

	// Up, wait, down: the hum starts with each move and the drip ends it.
	for (int tics = 0; tics < 600 && door->ceilingdata != nullptr; tics++)
		Tic();
	ASSERT_EQ(door->ceilingdata, nullptr);
	EXPECT_EQ(sound.Sounds(), (std::vector<FSoundStart>{moving, stopped, moving, stopped}));
	EXPECT_EQ(SN_CheckSequence(door, CHAN_CEILING), nullptr);
	EXPECT_EQ(ActiveSequences, 0);
}

} // namespace
