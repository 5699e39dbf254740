// Switching a player's view to another actor.

#include <string>
#include <vector>

#include "support/attack_fixture.h"

namespace
{

using Log = std::vector<std::string>;

class CameraTest : public AttackTest
{
protected:
	void SetCamera(AActor *self, AActor *cam, bool revert)
	{
		StandInLog.Calls.Clear();
		Caller.CallAction("AActor", "SetCamera", self, self, &OnActor,
		    {VMValue(static_cast<DObject *>(cam)), VMValue(revert)}, ZeroCells(2));
	}
};

TEST_F(CameraTest, OnlyThePawnMovesItsPlayersView)
{
	MakeShooterPlayer();
	player_t *player = Player->player;
	player->camera = Player;

	AActor *doll = MakeActor(Pawn, "doll");
	doll->player = player;
	SetCamera(doll, Victim, true);
	EXPECT_EQ(player->camera, Player);
	EXPECT_EQ(player->cheats, 0);

	SetCamera(Player, Victim, false);
	EXPECT_EQ(player->camera, Victim);
	EXPECT_EQ(player->cheats, 0);
	EXPECT_EQ(StandInCalls(), Log{ExpectCall("R_ClearPastViewer", Victim)});

	// The same camera again changes nothing.
	SetCamera(Player, Victim, true);
	EXPECT_EQ(player->cheats, 0x80);
	EXPECT_TRUE(StandInCalls().empty());

	SetCamera(Player, nullptr, false);
	EXPECT_EQ(player->camera, Player);
	EXPECT_EQ(StandInCalls(), Log{ExpectCall("R_ClearPastViewer", Player)});
}

} // namespace
