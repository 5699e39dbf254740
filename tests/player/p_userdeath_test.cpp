// The action functions of a player's death: the scream chosen by how the
// player died, the head that leaves the body as the player's new pawn, and
// the removal of a body no player is in.

#include <cmath>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameflow/d_dmflags.h"
#include "core/standinlog.h"
#include "playsim/tick_testing.h"
#include "sound/s_sound.h"
#include "support/action_caller.h"
#include "support/sound_harness.h"

namespace
{

// Fixture for the death actions on a loaded level. Player 0 starts as a default-constructed
// player, dmflags as 0 and the heard-call log as empty. The sound table and dmflags are saved here
// and restored in TearDown, because the cases replace both.
class PlayerDeathActionsTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// Saved whole so TearDown can put the table back after DeathSounds has rebuilt it.
		SavedSounds = S_sfx;
		SavedDmflags = *dmflags;
		// No flags by default, so only a case that sets DF_OLD_FALLDAMAGE gets the falling-damage
		// choice.
		dmflags = 0;
		players[0] = DeathBlank();
		LoadLevel();
		// Cleared after LoadLevel so only calls made by the test itself are counted.
		HeardLog().Clear();
	}
	void TearDown() override
	{
		players[0] = DeathBlank();
		players[1] = DeathBlank();
		// DeathBody and the skull test mark slots 0 and 1 as in game; both are reset for the next
		// test.
		playeringame[0] = playeringame[1] = false;
		S_sfx = SavedSounds;
		// Name lookups go through the hash, so it is rebuilt over the restored table.
		S_HashSounds();
		dmflags = SavedDmflags;
		TickTest::TearDown();
	}

	// One default-constructed player, copied over a slot to reset it.
	static const player_t &DeathBlank()
	{
		static const player_t blank;
		return blank;
	}

	// The sound table holds exactly these names after the empty entry 0.
	static void DeathSounds(const std::vector<const char *> &names)
	{
		// Entry 0 stays empty, so the named sounds take indices 1 and up in list order.
		S_sfx.Clear();
		S_sfx.Push(sfxinfo_t());
		for (const char *name : names)
		{
			sfxinfo_t sfx;
			sfx.Name = name;
			S_sfx.Push(sfx);
		}
		S_HashSounds();
		HearAllSounds();
	}

	// A pawn class of exactly that name, derived from parent.
	static PClassActor *DeathPawnClass(const char *name, PClassActor *parent)
	{
		// A class already registered under the name is returned as is, whatever its parent, so
		// repeated cases and tests share one class.
		if (PClass *found = PClass::FindClass(name))
			return static_cast<PClassActor *>(found);
		// Given the parent's Size so its instances keep the parent's layout.
		auto *cls = static_cast<PClassActor *>(parent->CreateDerivedClass(FName(name), parent->Size));
		// A single long Spawn state gives the spawned actor a valid state.
		SetUpClass(cls, {{.Label = "Spawn", .Frames = "THNG A 100"}});
		return cls;
	}

	APlayerPawn *DeathBody()
	{
		PClassActor *cls = DeathPawnClass("DeathTestPawn", static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)));
		auto *body = static_cast<APlayerPawn *>(Spawn(cls, Grid->CenterX(0), Grid->CenterY(0)));
		// Made solid so the skull test can see the body lose MF_SOLID.
		body->flags |= MF_SOLID;
		// Linked both ways and marked in game, as a living player's pawn would be.
		body->player = &players[0];
		players[0].mo = body;
		playeringame[0] = true;
		return body;
	}

	// Keeps the heard calls whose text starts with prefix, in the order they were made. "S_Sound"
	// does not match "S_StopSound", so the two can be counted apart.
	std::vector<std::string> DeathCalls(const char *prefix) const
	{
		std::vector<std::string> calls;
		for (const FString &call : HeardLog())
		{
			if (strncmp(call.GetChars(), prefix, strlen(prefix)) == 0)
				calls.emplace_back(call.GetChars());
		}
		return calls;
	}

	FActionCaller Caller;
	TArray<sfxinfo_t> SavedSounds;
	int SavedDmflags = 0;
};

TEST_F(PlayerDeathActionsTest, TheScreamFollowsHowThePlayerDied)
{
	struct Case
	{
		const char *what;
		std::vector<const char *> sounds;
		int style;
		double velz;
		int special1;
		int health;
		const char *want;
		int channel;
	};
	// Each case sets the fall speed, special1 and health, and names the one sound and channel it
	// expects. With DF_OLD_FALLDAMAGE, -39 gives the splat and -38 does not, so the cut-off lies
	// between them. Health -60 gives the crazy death and -100 the extreme one.
	const Case cases[] = {
	    {"a hard fall", {"*splat", "*death"}, DF_OLD_FALLDAMAGE, -39, 20, 0, "*splat", 4},
	    {"a hard fall without falling damage", {"*splat", "*death"}, 0, -39, 20, 0, "*death", 2},
	    {"a slow fall", {"*splat", "*death"}, DF_OLD_FALLDAMAGE, -38, 20, 0, "*death", 2},
	    {"a weak death by fire", {"*wimpydeath", "*wimpydeath-Fire"}, 0, 0, 5, 0, "*wimpydeath-Fire", 2},
	    {"a weak death", {"*wimpydeath"}, 0, 0, 5, 0, "*wimpydeath", 2},
	    {"torn apart", {"*crazydeath", "*xdeath"}, 0, 0, 20, -60, "*crazydeath", 2},
	    {"torn to bits", {"*crazydeath", "*xdeath"}, 0, 0, 20, -100, "*xdeath", 2},
	    {"gibbed", {"*gibbed", "*death"}, 0, 0, 20, -60, "*gibbed", 4},
	    {"gibbed without the sound", {"*death"}, 0, 0, 20, -60, "*death", 4},
	};
	for (const Case &c : cases)
	{
		DeathSounds(c.sounds);
		APlayerPawn *body = DeathBody();
		dmflags = c.style;
		body->Vel.Z = c.velz;
		body->special1 = c.special1;
		body->health = c.health;
		// Fire is the damage type in every case. Only the fire case's table holds the suffixed
		// name, so the others fall back to the plain name.
		players[0].LastDamageType = FName("Fire");
		// Cleared after DeathBody so only the scream's own calls are checked.
		HeardLog().Clear();
		Caller.CallMethod("AActor", "A_PlayerScream", body, {}, {});
		const std::vector<std::string> played = DeathCalls("S_Sound");
		ASSERT_EQ(played.size(), 1u) << c.what;
		EXPECT_EQ(played[0], StandInCall("S_Sound", body, c.channel, S_FindSound(c.want), 1., 1.).GetChars()) << c.what;
		// A body sound cuts the other channels short.
		EXPECT_EQ(DeathCalls("S_StopSound").size(), c.channel == 4 ? 6u : 0u) << c.what;
		// The body is removed and the slot blanked so the next case starts with a fresh pawn.
		body->Destroy();
		players[0] = DeathBlank();
	}
}

TEST_F(PlayerDeathActionsTest, ABodyWithItsOwnDeathSoundOrNoPlayerUsesIt)
{
	// The first call uses the body's own death sound. The second call, with no player and no own
	// sound, gets *death on channel 2.
	DeathSounds({"*death", "*splat", "monster/die"});
	APlayerPawn *body = DeathBody();
	body->DeathSound = S_FindSound("monster/die");
	Caller.CallMethod("AActor", "A_PlayerScream", body, {}, {});
	body->DeathSound = FSoundID(0);
	body->player = nullptr;
	Caller.CallMethod("AActor", "A_PlayerScream", body, {}, {});
	EXPECT_EQ(DeathCalls("S_Sound"),
	    (std::vector<std::string>{StandInCall("S_Sound", body, 2, S_FindSound("monster/die"), 1., 1.).GetChars(),
	        StandInCall("S_Sound", body, 2, S_FindSound("*death"), 1., 1.).GetChars()}));
}

TEST_F(PlayerDeathActionsTest, TheSkullPopsOffAndTakesThePlayer)
{
	// PlayerChunk and BloodySkull, derived from it, are registered so A_SkullPop has a default
	// skull class to fall back to.
	PClassActor *chunk = DeathPawnClass("PlayerChunk", static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)));
	PClassActor *skull = DeathPawnClass("BloodySkull", chunk);
	APlayerPawn *body = DeathBody();
	body->health = -20;
	body->angle = DAngle(30.);
	// Player 1 watches the body, so the test can check that the camera follows the head.
	players[1].camera = body;
	playeringame[1] = true;

	// A class that is no chunk gives the default skull.
	Caller.CallMethod("AActor", "A_SkullPop", body, {ClassCell(Class("DeathNotAChunk"))}, ZeroCells(1));
	// The pop hands player 0 over to the new actor.
	AActor *popped = players[0].mo;
	ASSERT_NE(popped, body);
	EXPECT_EQ(popped->GetClass(), skull);
	EXPECT_EQ(popped->pos, body->pos + DVector3(0, 0, 48));
	// The bounds allow up to 255/128 either way horizontally, and 2 plus up to 255/1024 upward.
	EXPECT_LE(std::fabs(popped->Vel.X), 255 / 128.);
	EXPECT_LE(std::fabs(popped->Vel.Y), 255 / 128.);
	EXPECT_GE(popped->Vel.Z, 2.);
	EXPECT_LE(popped->Vel.Z, 2 + 255 / 1024.);
	EXPECT_EQ(popped->player, &players[0]);
	EXPECT_EQ(popped->health, -20);
	EXPECT_EQ(popped->angle.Degrees, 30.);
	EXPECT_EQ(body->player, nullptr);
	EXPECT_FALSE(body->flags & MF_SOLID);
	EXPECT_EQ(players[0].damagecount, 32);
	EXPECT_EQ(players[1].camera, popped);

	// The old body, empty now, goes; the new one stays.
	Caller.CallMethod("AActor", "A_CheckPlayerDone", body, {}, {});
	EXPECT_TRUE(body->ObjFlags & ObjDestroyed);
	Caller.CallMethod("AActor", "A_CheckPlayerDone", popped, {}, {});
	EXPECT_FALSE(popped->ObjFlags & ObjDestroyed);
	// The links are cleared before Destroy so that no player points at a destroyed actor.
	players[1].camera = nullptr;
	players[0].mo = nullptr;
	popped->player = nullptr;
	popped->Destroy();
}

} // namespace
