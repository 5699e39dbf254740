// Switching a player's view to another actor.

#include <string>
#include <vector>

#include "support/attack_fixture.h"
#include "support/sound_harness.h"
#include "swrenderer/scene/r_utility.h"
#include "textures/r_sprites.h"

namespace
{


class CameraTest : public AttackTest
{
protected:
	void SetCamera(AActor *self, AActor *cam, bool revert)
	{
		HeardLog().Clear();
		Caller.CallAction("AActor", "SetCamera", self, self, &OnActor,
		    {VMValue(static_cast<DObject *>(cam)), VMValue(revert)}, ZeroCells(2));
	}

	void TearDown() override
	{
		R_FreePastViewers();
		AttackTest::TearDown();
	}

	// Whether the view remembers where the actor was as a camera.
	static bool CameraRemembered(const AActor *actor)
	{
		for (const InterpolationViewer &viewer : ViewerHistory)
		{
			if (viewer.actor == actor)
				return true;
		}
		return false;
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

	// Both were cameras once; a new camera starts its view afresh.
	FindPastViewer(Victim);
	FindPastViewer(Player);
	SetCamera(Player, Victim, false);
	EXPECT_EQ(player->camera, Victim);
	EXPECT_EQ(player->cheats, 0);
	EXPECT_FALSE(CameraRemembered(Victim));
	EXPECT_TRUE(CameraRemembered(Player));
	EXPECT_TRUE(StandInCalls().empty());

	// The same camera again changes nothing.
	FindPastViewer(Victim);
	SetCamera(Player, Victim, true);
	EXPECT_EQ(player->cheats, 0x80);
	EXPECT_TRUE(CameraRemembered(Victim));
	EXPECT_TRUE(StandInCalls().empty());

	SetCamera(Player, nullptr, false);
	EXPECT_EQ(player->camera, Player);
	EXPECT_FALSE(CameraRemembered(Player));
	EXPECT_TRUE(CameraRemembered(Victim));
	EXPECT_TRUE(StandInCalls().empty());
}

TEST_F(CameraTest, SkinOfAnotherGame)
{
	TArray<FPlayerSkin> saved = Skins;
	Skins.Clear();
	Skins.Resize(2);
	MakeShooterPlayer();
	auto check = [this](AActor *self) {
		int result = -1;
		Caller.CallMethod("AActor", "PlayerSkinCheck", self, {}, {}, &result);
		return result;
	};
	// The player's skin is entry 0 while its user information names none.
	EXPECT_EQ(check(Player), 0);
	Skins[0].othergame = true;
	EXPECT_EQ(check(Player), 1);
	EXPECT_EQ(check(Victim), 0); // no player
	Skins.Clear();
	EXPECT_EQ(check(Player), 0); // no skin table
	Skins = saved;
}

TEST_F(CameraTest, CrouchFactorOfTheSelectedActorsPlayer)
{
	MakeShooterPlayer();
	players[0].crouchfactor = 0.5;
	auto factor = [this](AActor *self, int ptr) {
		double result = -1;
		VMReturn ret;
		ret.FloatAt(&result);
		Caller.CallMethod("AActor", "GetCrouchFactor", self, {VMValue(ptr)}, ZeroCells(1), &ret);
		return result;
	};
	EXPECT_EQ(factor(Player, 0), 0.5);
	EXPECT_EQ(factor(Victim, 0), 1.);  // no player
	Victim->target = Player;
	EXPECT_EQ(factor(Victim, 2), 0.5); // its target's player
	EXPECT_EQ(factor(Victim, 4), 1.);  // nobody selected
}

} // namespace
