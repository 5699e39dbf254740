// A player's body landing: the view bounce, falling damage and the grunt
// and land sounds.

#include <algorithm>
#include <string>
#include <vector>

#include "gameflow/d_dmflags.h"
#include "gameflow/g_players.h"
#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
#include "player/d_player.h"
#include "playsim/p_playerlanded.h"
#include "core/standinlog.h"
#include "sound/s_sound.h"
#include "spawn_testing.h"
#include "support/net_command_runner.h"
#include "support/sound_harness.h"

namespace
{

class PlayerLandedTest : public SpawnTest
{
protected:
	void SetUp() override
	{
		SpawnTest::SetUp();
		SavedTerrains = Terrains;
		Terrains.Clear();
		Terrains.Push(FTerrainDef());
		FTerrainDef liquid;
		liquid.IsLiquid = true;
		liquid.FootClip = 10;
		Terrains.Push(liquid);
		SavedSounds = S_sfx;
		// The old falling damage: a fall from 20 hurts, one from 19 not.
		SavedDmflags = *dmflags;
		SetServerVar(dmflags, DF_OLD_FALLDAMAGE);
		Sounds({"*grunt", "*land"});
		Load();

		PClassActor *cls = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "Jumper");
		DefineStates(cls, {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR}});
		Defaults(cls)->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		Defaults(cls)->radius = 16;
		Defaults(cls)->Height = 56;
		reinterpret_cast<APlayerPawn *>(Defaults(cls))->GruntSpeed = 12;
		Body = static_cast<APlayerPawn *>(Spawn(cls, DVector3(Grid->CenterX(0), Grid->CenterY(0), 0.)));
		Body->health = 100;
		Player.mo = Body;
		Body->player = &Player;
		Other = Place(Grid->CenterX(2), Grid->CenterY(1));
	}
	void TearDown() override
	{
		Body->player = nullptr;
		SpawnTest::TearDown();
		Terrains = SavedTerrains;
		S_sfx = SavedSounds;
		S_HashSounds();
		SetServerVar(dmflags, SavedDmflags);
		HeardLog().Clear();
	}

	// The sound table holds exactly these names after the empty entry 0.
	static void Sounds(std::initializer_list<const char *> names)
	{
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

	std::vector<std::string> Land(double velz, AActor *landedon)
	{
		HeardLog().Clear();
		Body->Vel.Z = velz;
		P_PlayerLanded(Body, landedon);
		std::vector<std::string> calls;
		for (const FString &call : HeardLog())
			calls.emplace_back(call.GetChars());
		return calls;
	}

	// What the falling damage of the body does at that speed: nothing at 19
	// or slower, else the landing sound, the alarm and the damage.
	std::vector<std::string> Damage(double velz) const
	{
		const double v = -velz;
		if (v <= 19)
			return {};
		const int damage = std::max(1, int((v * v * (11 / 128.) - 30) / 2));
		return {LandSound(), StandInCall("P_NoiseAlert", Body, Body, false, 0.).GetChars(),
		    StandInCall("P_DamageMobj", Body, nullptr, nullptr, damage, FName(NAME_Falling), 0, DAngle(0.)).GetChars()};
	}
	static std::vector<std::string> Then(std::vector<std::string> first, std::initializer_list<std::string> rest)
	{
		first.insert(first.end(), rest.begin(), rest.end());
		return first;
	}
	std::string Grunt() const
	{
		return StandInCall("S_Sound", Body, 2, FSoundID("*grunt"), 1., 1.).GetChars();
	}
	// Asked for on channel 0; a second one while the falling damage's still
	// plays takes the first free automatic channel, 7.
	std::string LandSound(int channel = 0) const
	{
		return StandInCall("S_Sound", Body, channel, FSoundID("*land"), 1., 1.).GetChars();
	}

	TArray<FTerrainDef> SavedTerrains;
	TArray<sfxinfo_t> SavedSounds;
	int SavedDmflags = 0;
	player_t Player;
	APlayerPawn *Body = nullptr;
	AActor *Other = nullptr;
};

TEST_F(PlayerLandedTest, SoundsByFallSpeedAndGround)
{
	struct Case
	{
		const char *what;
		double velz;
		int floorterrain;
		int sectorterrain;
		bool onactor;
		bool grunt, land;
	} cases[] = {
	    {"a soft landing on solid ground", -8, 0, 0, false, false, true},
	    {"exactly the grunt speed", -12, 0, 0, false, false, true},
	    {"a hard landing", -20, 0, 0, false, true, true},
	    {"a soft landing in liquid", -8, 1, 0, false, false, false},
	    {"a hard landing in liquid", -20, 1, 0, false, true, false},
	    {"liquid under the sector's floor", -8, -1, 1, false, false, false},
	    {"solid sector floor", -8, -1, 0, false, false, true},
	    {"on an actor over liquid", -8, 1, 1, true, false, true},
	};
	for (const Case &c : cases)
	{
		Body->floorterrain = c.floorterrain;
		Body->Sector->terrainnum[sector_t::floor] = c.sectorterrain;
		std::vector<std::string> expected = Damage(c.velz);
		if (c.grunt)
			expected.push_back(Grunt());
		if (c.land)
			expected.push_back(LandSound(Damage(c.velz).empty() ? 0 : 7));
		EXPECT_EQ(Land(c.velz, c.onactor ? Other : nullptr), expected) << c.what;
		// The view bounces with the fall.
		EXPECT_EQ(Player.deltaviewheight, c.velz / 8) << c.what;
	}
	Body->Sector->terrainnum[sector_t::floor] = 0;
}

TEST_F(PlayerLandedTest, AGruntThatSoundsLikeTheLandingPlaysAlone)
{
	Body->floorterrain = 0;
	// Neither name is in the table: both are the same sound, 0, which
	// nobody hears.
	Sounds({});
	std::vector<std::string> silent = Damage(-20);
	silent.erase(silent.begin());
	EXPECT_EQ(Land(-20, nullptr), silent);
	// Only a grunt: it is heard; the landing asked for after it is sound 0.
	Sounds({"*grunt"});
	EXPECT_EQ(Land(-20, nullptr), Then(silent, {Grunt()}));
}

TEST_F(PlayerLandedTest, WhoLandsDecidesWhatHappens)
{
	Body->floorterrain = 0;

	// While predicting only the view bounces.
	Player.cheats = CHEAT_PREDICTING;
	EXPECT_EQ(Land(-20, nullptr), std::vector<std::string>());
	EXPECT_EQ(Player.deltaviewheight, -2.5);
	Player.cheats = 0;

	// The dead and the morphed take the damage, nothing more.
	Body->health = 0;
	EXPECT_EQ(Land(-20, nullptr), Damage(-20));
	Body->health = 100;
	Player.morphTics = 5;
	EXPECT_EQ(Land(-20, nullptr), Damage(-20));
	Player.morphTics = 0;

	// A second body of the player (a doll) does not move the view.
	Player.deltaviewheight = 7;
	auto *real = static_cast<APlayerPawn *>(
	    Spawn(static_cast<PClassActor *>(Body->GetClass()), DVector3(Grid->CenterX(1), Grid->CenterY(0), 0.)));
	real->GruntSpeed = 30;
	Player.mo = real;
	// The grunt speed is the player's own body's.
	EXPECT_EQ(Land(-20, nullptr), Then(Damage(-20), {LandSound(7)}));
	EXPECT_EQ(Player.deltaviewheight, 7.);
	Player.mo = Body;

	// Without a player nothing happens.
	Body->player = nullptr;
	EXPECT_EQ(Land(-20, nullptr), std::vector<std::string>());
	EXPECT_EQ(Player.deltaviewheight, 7.);
	Body->player = &Player;
}

} // namespace
