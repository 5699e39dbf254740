// A bot playing real tics on a generated level: each tic its slot's command
// is read where a peer's would arrive, the player code runs it, and the
// thinkers run, the brain among them writing the command of the next tic.

#include "network/bot_brain_testing.h"

#include <cmath>

#include "player/p_user.h"
#include "support/pawn_virtuals.h"

namespace
{

class BotPlayTest : public BotBrainTest
{
protected:
	void SetUp() override
	{
		BotBrainTest::SetUp();
		for (const char *name : {"PlayIdle", "PlayRunning", "PlayAttacking", "PlayAttacking2", "MorphPlayerThink"})
			PawnVirtualSlot(name);
		SavedGamestate = gamestate;
		gamestate = InLevel;
		consoleplayer = 0;
	}
	void TearDown() override
	{
		gamestate = SavedGamestate;
		players[1] = player_t();
		BotBrainTest::TearDown();
	}

	// A bot in slot 1 on a walking pawn class, as a join leaves it.
	DBot *Player(double x, double y, double yaw)
	{
		static FName pawnName = NAME_None;
		PClassActor *cls = KeptClass(pawnName, [] {
			PClassActor *made = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "BotPlayPawn");
			SetUpClass(made, {{.Label = "Spawn", .Frames = "THNG A 100"}});
			auto *defaults = static_cast<APlayerPawn *>(Defaults(made));
			defaults->radius = 16;
			defaults->Height = 56;
			defaults->flags |= MF_SOLID | MF_SHOOTABLE | MF_PICKUP;
			defaults->ViewHeight = 40;
			defaults->Speed = 1;
			defaults->ForwardMove1 = defaults->ForwardMove2 = 1;
			defaults->SideMove1 = defaults->SideMove2 = 1;
			defaults->health = 100;
			defaults->MaxHealth = 100;
			return made;
		});
		auto *pawn = static_cast<APlayerPawn *>(Spawn(cls, x, y));
		player_t &player = players[1];
		playeringame[1] = true;
		pawn->player = &player;
		pawn->angle = DAngle(yaw);
		pawn->FullHeight = 56;
		player.mo = pawn;
		player.playerstate = EPlayerState::Live;
		player.crouchfactor = 1;
		player.health = pawn->health = 100;
		player.viewheight = pawn->ViewHeight;
		player.MinPitch = -90;
		player.MaxPitch = 90;
		player.camera = pawn;

		auto *bot = new DBot();
		bot->player = &player;
		bot->old = DVector2(x, y);
		bot->skill.aiming = 100;
		bot->skill.reaction = 100;
		bot->skill.isp = 90;
		player.Bot = bot;
		Brains.push_back(bot);
		bglobal.BotCount = 1;
		return bot;
	}

	// One game tic: the slot's command for this tic, the player code, the
	// thinkers.
	ticcmd_t Tic()
	{
		player_t &player = players[1];
		const ticcmd_t cmd = netcmds[1][(gametic / ticdup) % BACKUPTICS];
		player.oldbuttons = player.cmd.ucmd.buttons;
		player.cmd = cmd;
		// The weapon code's firing is not this test's: the attack button
		// is read from the command itself.
		player.cmd.ucmd.buttons &= ~uint32_t(BT_ATTACK);
		P_PlayerThink(&player);
		DThinker::RunThinkers();
		gametic++;
		level.time++;
		level.maptime++;
		return cmd;
	}

	int SavedGamestate = Startup;
};

TEST_F(BotPlayTest, TheBotTurnsToItsEnemyMovesAndFires)
{
	OpenRoom();
	DBot *bot = Player(-300, 0, 0);
	Hold(1, WeaponClass("BotPlayGun"), 0, 200);
	// Far off to the north-east, in view: a monster to fight.
	AActor *monster = Monster(100, 250);
	const DVector3 start = players[1].mo->pos;
	bool fired = false;
	int turned = 0;
	for (int tic = 0; tic < 60; tic++)
	{
		const ticcmd_t cmd = Tic();
		fired |= (cmd.ucmd.buttons & BT_ATTACK) != 0;
		turned += cmd.ucmd.yaw != 0;
	}
	AActor *pawn = players[1].mo;
	EXPECT_EQ(bot->enemy, monster);
	const double toward = pawn->AngleTo(monster).Degrees;
	EXPECT_LT(std::fabs((pawn->angle - DAngle(toward)).Normalized180().Degrees), 35.) << "facing it, give or take the aim";
	EXPECT_GT(turned, 0);
	EXPECT_GT((pawn->pos - start).Length(), 30.) << "it moved";
	EXPECT_TRUE(fired);
}

TEST_F(BotPlayTest, AFrozenWorldLeavesTheCommandsEmpty)
{
	OpenRoom();
	Player(-300, 0, 0);
	Monster(100, 0);
	bglobal.Freeze = true;
	for (int tic = 0; tic < 5; tic++)
	{
		Tic();
		const ticcmd_t &next = netcmds[1][(gametic / ticdup) % BACKUPTICS];
		EXPECT_EQ(next.ucmd.forwardmove, 0);
		EXPECT_EQ(next.ucmd.buttons, 0u);
	}
	EXPECT_EQ(players[1].mo->pos, DVector3(-300, 0, 0));
}

} // namespace
