// The obituary line of a dead player: which text is chosen, and whose
// names fill it in.

#include <gtest/gtest.h>

#include <string>

#include "actors/damagetypes.h"
#include "combat/p_interaction.h"
#include "combat/p_obituary.h"
#include "core/m_random.h"
#include "core/stringtable.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "playsim/tick_testing.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"
#include "support/stream_twin.h"
#include "support/world_standins.h"

EXTERN_CVAR(Bool, show_obituaries)

namespace
{

class ObituaryTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		LoadLevel();
		const char *texts[][2] = {
		    {"OB_CRUSH", "%o was squished"},
		    {"OB_LAVA", "%o burned"},
		    {"OB_SLIME", "%o melted"},
		    {"OB_EXIT", "%o tried to leave"},
		    {"OB_VOODOO", "%o was pricked"},
		    {"OB_KILLEDSELF", "%o undid %h"},
		    {"OB_DEFAULT", "%o died, %k says"},
		};
		for (auto &text : texts)
			GStrings.SetString(text[0], text[1]);
		for (int i = 0; i < 2; i++)
		{
			Names[i] = new FStringCVar(nullptr, i == 0 ? "Ann" : "Bo", 0);
			Genders[i] = new FIntCVar(nullptr, i == 0 ? 1 : 0, 0);
			players[i].userinfo.Insert(FName("Name"), Names[i]);
			players[i].userinfo.Insert(FName("Gender"), Genders[i]);
		}
	}
	void TearDown() override
	{
		SetObituaries(true);
		for (int i = 0; i < 2; i++)
		{
			players[i].userinfo.Remove(FName("Name"));
			players[i].userinfo.Remove(FName("Gender"));
			delete Names[i];
			delete Genders[i];
		}
		TickTest::TearDown();
	}

	static void SetObituaries(bool on)
	{
		UCVarValue v;
		v.AsBool = on;
		show_obituaries.ForceSet(v, CVT_Bool);
	}

	AActor *Body(int num) { return PlayerBody(num * 64, 0, num); }

	std::string Obituary(AActor *victim, AActor *inflictor, AActor *attacker, FName type)
	{
		MeansOfDeath = type;
		FPrintCapture capture;
		ClientObituary(victim, inflictor, attacker, 0);
		return capture.Text();
	}

	// A line printed at the medium message level, which carries its colour.
	static std::string Medium(const char *line) { return std::string("\034F") + line + "\n"; }

	FBaseCVar *Names[2] = {};
	FBaseCVar *Genders[2] = {};
};

TEST_F(ObituaryTest, TextsByTheWayThePlayerDied)
{
	AActor *ann = Body(0);
	AActor *bo = Body(1);
	AActor *monster = Spawn(Class("ObituaryMonster"), 128, 0);
	EXPECT_EQ(Obituary(ann, nullptr, nullptr, NAME_Crush), Medium("Ann was squished"));
	EXPECT_EQ(Obituary(ann, nullptr, nullptr, NAME_Fire), Medium("Ann burned"));
	EXPECT_EQ(Obituary(ann, nullptr, nullptr, NAME_Exit), Medium("Ann tried to leave"));
	// Self: the pronoun is the victim's.
	EXPECT_EQ(Obituary(ann, ann, ann, NAME_None), Medium("Ann undid her"));
	// A player's kill names the killer; a monster's names the victim twice.
	EXPECT_EQ(Obituary(ann, bo, bo, NAME_None), Medium("Ann died, Bo says"));
	EXPECT_EQ(Obituary(ann, monster, monster, NAME_None), Medium("Ann died, Ann says"));
	// A missing key falls back to the default.
	EXPECT_EQ(Obituary(ann, nullptr, nullptr, NAME_Drowning), Medium("Ann died, Ann says"));
}

TEST_F(ObituaryTest, AVoodooDollClearsTheTypeAndIsNamed)
{
	AActor *ann = Body(0);
	AActor *doll = Spawn(static_cast<PClassActor *>(ann->GetClass()), 200, 0);
	doll->player = &players[0];
	EXPECT_EQ(Obituary(ann, doll, nullptr, NAME_Crush), Medium("Ann was pricked"));
	EXPECT_EQ(MeansOfDeath, NAME_None);
	// Only the player's own body gets an obituary.
	EXPECT_EQ(Obituary(doll, nullptr, nullptr, NAME_Crush), "");
}

TEST_F(ObituaryTest, NothingWhenSwitchedOffOrForNonPlayers)
{
	AActor *ann = Body(0);
	SetObituaries(false);
	EXPECT_EQ(Obituary(ann, nullptr, nullptr, NAME_Crush), "");
	SetObituaries(true);
	AActor *monster = Spawn(Class("ObituaryBystander"), 128, 0);
	EXPECT_EQ(Obituary(monster, nullptr, nullptr, NAME_Crush), "");
	// The announcer is asked first for a telefrag: it draws its byte even
	// while it is switched off.
	FRandom *announce = FRandom::StaticFindRNG("BBAnnounce");
	ASSERT_NE(announce, nullptr);
	FStreamTwin twin(*announce, 7);
	Obituary(ann, nullptr, nullptr, NAME_Telefrag);
	twin.Byte();
	EXPECT_EQ((*announce)(), twin.Byte());
}

} // namespace
