// The kill announcer: which message and voice a kill gets, for whom the
// voice plays, how often, and the random draws every machine must share.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/g_state.h"
#include "core/m_random.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "network/a_announcer.h"
#include "player/d_player.h"
#include "playsim/tick_testing.h"
#include "sound/s_sound.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"
#include "support/stream_twin.h"

// Declared elsewhere; SetUp switches it on and TearDown switches it off again, so any case that
// changes it needs no cleanup of its own.
EXTERN_CVAR(Bool, cl_bbannounce)

namespace
{

struct Entry
{
	const char *key;
	const char *sound;
};

// The order is what the tests check against: a kill's entry is picked by index from the drawn
// byte, r % 31 for a male victim and r % 30 otherwise, so the last entry can only come up for
// males. For example, r = 30 gives the last entry for a male victim but the first entry (30 % 30 =
// 0) for anyone else.
const Entry Kills[31] = {
    {"BBA_BONED", "BONED.SFX"},     {"BBA_CREAMED", "CREAMED.SFX"},   {"BBA_DECIMAT", "DECIMAT.SFX"},
    {"BBA_DESTRO", "DESTRO.SFX"},   {"BBA_DICED", "DICED.SFX"},       {"BBA_DISEMBO", "DISEMBO.SFX"},
    {"BBA_FLATTE", "FLATTE.SFX"},   {"BBA_JUSTICE", "JUSTICE.SFX"},   {"BBA_MADNESS", "MADNESS.SFX"},
    {"BBA_KILLED", "KILLED.SFX"},   {"BBA_MINCMEAT", "MINCMEAT.SFX"}, {"BBA_MASSACR", "MASSACR.SFX"},
    {"BBA_MUTILA", "MUTILA.SFX"},   {"BBA_REAMED", "REAMED.SFX"},     {"BBA_RIPPED", "RIPPED.SFX"},
    {"BBA_SLAUGHT", "SLAUGHT.SFX"}, {"BBA_SMASHED", "SMASHED.SFX"},   {"BBA_SODOMIZ", "SODOMIZ.SFX"},
    {"BBA_SPLATT", "SPLATT.SFX"},   {"BBA_SQUASH", "SQUASH.SFX"},     {"BBA_THROTTL", "THROTTL.SFX"},
    {"BBA_WASTED", "WASTED.SFX"},   {"BBA_BODYBAG", "VO10.SFX"},      {"BBA_HOSED", "VO25.SFX"},
    {"BBA_TOAST", "VO27.SFX"},      {"BBA_HELL", "VO28.SFX"},         {"BBA_SPRAYED", "VO35.SFX"},
    {"BBA_DOGMEAT", "VO36.SFX"},    {"BBA_BEATEN", "VO39.SFX"},       {"BBA_SNUFF", "VO41.SFX"},
    {"BBA_CASTRA", "CASTRA.SFX"},
};
// Indexed by r & 3, so all four entries can come up whatever the victim's gender.
const Entry Suicides[4] = {
    {"BBA_SUICIDE", "VO13.SFX"}, {"BBA_SUICIDE", "VO5.SFX"}, {"BBA_POPULATION", "VO12.SFX"}, {"BBA_DARWIN", "VO16.SFX"}};
// Indexed by r % 3 for a male victim and by r & 1 otherwise, so only males can reach the third
// entry.
const Entry WorldKills[3] = {{"BBA_EXCREMENT", "VO7.SFX"}, {"BBA_HAMBURGER", "VO8.SFX"}, {"BBA_SCROTUM", "VO9.SFX"}};
// Picked by the announcer's byte % 7.
const char *const Telefrags[7] = {"VO29.SFX", "VO34.SFX", "VO40.SFX", "VO42.SFX", "VO43.SFX", "VO38.SFX", "VO14.SFX"};
// Picked by an M_Random byte % 3, not by the announcer's own stream.
const char *const SpreeLosses[3] = {"VO17.SFX", "VO18.SFX", "VO37.SFX"};
const char *const Multikills[3] = {"VO22.SFX", "VO23.SFX", "VO44.SFX"};

// Left out of the string table: its kill prints nothing.
const char *const MissingKey = "BBA_SNUFF";

// Two players in a deathmatch: Ann is player 0 and the console player, so she is the viewed one.
// Bo is player 1. The string table holds each key followed by %o and %k, so a printed line shows
// the key and the names.
class AnnouncerTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		LoadLevel();
		for (const Entry &e : Kills)
		{
			// Skipping this key means its kill prints nothing and AnnounceKill returns false.
			if (strcmp(e.key, MissingKey) != 0)
				GStrings.SetString(e.key, (std::string(e.key) + " %o by %k").c_str());
		}
		for (const Entry &e : Suicides)
			GStrings.SetString(e.key, (std::string(e.key) + " %o by %k").c_str());
		for (const Entry &e : WorldKills)
			GStrings.SetString(e.key, (std::string(e.key) + " %o").c_str());
		GStrings.SetString("OB_MPTELEFRAG", "%o telefragged by %k");
		// Each player gets Name and Gender cvars inserted into userinfo. The fixture owns them and
		// deletes them in TearDown.
		for (int i = 0; i < 2; i++)
		{
			Names[i] = new FStringCVar(nullptr, i == 0 ? "Ann" : "Bo", 0);
			Genders[i] = new FIntCVar(nullptr, 0, 0);
			players[i].userinfo.Insert(FName("Name"), Names[i]);
			players[i].userinfo.Insert(FName("Gender"), Genders[i]);
			playeringame[i] = true;
		}
		Ann = PlayerBody(0, 0, 0);
		Bo = PlayerBody(64, 0, 1);
		consoleplayer = 0;
		players[0].camera = Ann;
		players[1].camera = Bo;
		deathmatch = 1;
		multiplayer = true;
		cl_bbannounce = true;
		// Every voice the announcer can pick is made playable, so that Heard can report it by
		// name.
		for (const Entry &e : Kills)
			Sound.Playable({e.sound});
		for (const Entry &e : Suicides)
			Sound.Playable({e.sound});
		for (const Entry &e : WorldKills)
			Sound.Playable({e.sound});
		for (const char *const *list : {Telefrags, SpreeLosses, Multikills})
		{
			// The arrays decay to bare pointers in this list, so the sizes have to be restored by
			// hand: 7 for Telefrags and 3 for the others.
			const int count = list == Telefrags ? 7 : 3;
			for (int i = 0; i < count; i++)
				Sound.Playable({list[i]});
		}
		Sound.Playable({"VO1.SFX"});
		Sound.Playable({"VO2.SFX"});
		level.time = 100;
		AnnounceGameStart(); // no voice yet: the time is forgotten
		Sound.ForgetSounds();
	}

	void TearDown() override
	{
		cl_bbannounce = false;
		deathmatch = 0;
		multiplayer = false;
		for (int i = 0; i < 2; i++)
		{
			players[i].camera = nullptr;
			playeringame[i] = false;
			// Each entry is removed from userinfo before its cvar is deleted, so no player is left
			// holding a deleted cvar.
			players[i].userinfo.Remove(FName("Name"));
			players[i].userinfo.Remove(FName("Gender"));
			delete Names[i];
			delete Genders[i];
		}
		TickTest::TearDown();
	}

	// Writes through the cvar held in userinfo. The tests treat 0 as male and 1 and 2 as not male.
	void SetGender(int player, int gender) { *Genders[player] = gender; }

	// The announcer's named stream. Tests seed it and compare it with an FStreamTwin to count how
	// many bytes a call draws.
	static FRandom &Announce() { return *FRandom::StaticFindRNG("BBAnnounce"); }

	// The voices heard since the last call, by name.
	std::vector<std::string> Heard()
	{
		std::vector<std::string> names;
		for (const FSoundStart &start : Sound.Sounds())
		{
			names.push_back(S_sfx[start.Sound.GetIndex()].Name.GetChars());
			EXPECT_EQ(start.Channel, 2);
			EXPECT_EQ(start.Volume, 1.f);
			EXPECT_EQ(start.Attenuation, 0.f);
		}
		Sound.ForgetSounds();
		return names;
	}

	FSoundHarness Sound;
	FStringCVar *Names[2] = {};
	FIntCVar *Genders[2] = {};
	AActor *Ann = nullptr;
	AActor *Bo = nullptr;
};

// Each gender and kill kind runs through 40 seeds. The expected entry, text and voice are all
// derived from the first byte of the twin stream.
TEST_F(AnnouncerTest, AKillTakesItsEntryFromTheDrawnByteAndTheVictimsGender)
{
	struct Case
	{
		int gender;
		bool suicide;
		bool world;
	};
	const Case cases[] = {
	    {0, false, false}, {1, false, false}, {2, false, false},
	    {0, true, false},  {1, true, false},
	    {0, false, true},  {1, false, true},  {2, false, true},
	};
	for (const Case &c : cases)
	{
		SetGender(1, c.gender);
		for (uint32_t seed = 1; seed <= 40; seed++)
		{
			SCOPED_TRACE(testing::Message() << "gender " << c.gender << " suicide " << c.suicide << " world "
			                                << c.world << " seed " << seed);
			FStreamTwin twin(Announce(), seed);
			// The twin replays the same seeded stream: its first byte is the one AnnounceKill
			// draws, and its second is the one left for the next draw.
			const int r = twin.Byte();
			const bool male = c.gender == 0;
			// Example: with r = 45, a male victim of a player gets Kills[45 % 31 = 14], while any
			// other victim gets Kills[45 % 30 = 15].
			const Entry &e = c.world     ? WorldKills[male ? r % 3 : r & 1]
			                 : c.suicide ? Suicides[r & 3]
			                             : Kills[male ? r % 31 : r % 30];
			std::string expected;
			if (strcmp(e.key, MissingKey) != 0)
			{
				// Printed at the medium level, in its colour.
				expected = "\034F" + std::string(e.key) + " Bo";
				if (!c.world)
					expected += c.suicide ? " by Bo" : " by Ann";
				expected += "\n";
			}
			// Ten tics apart, so the five-tic wait between voices never silences a case.
			level.time += 10;
			FPrintCapture out;
			const bool printed = AnnounceKill(c.world ? nullptr : c.suicide ? Bo : Ann, Bo);
			EXPECT_EQ(out.Text(), expected);
			EXPECT_EQ(printed, !expected.empty());
			// Ann is the viewed player: the sample plays when she kills,
			// never for Bo's own or the world's doing.
			const bool heard = !c.world && !c.suicide;
			EXPECT_EQ(Heard(), heard ? std::vector<std::string>{e.sound} : std::vector<std::string>{});
			// Exactly one byte is consumed per kill, whatever the kind of kill.
			EXPECT_EQ(Announce()(), twin.Byte()) << "one byte drawn";
		}
	}
}

// Over 300 seeds per gender, neither a player kill nor a world kill of a non-male victim ever
// prints a male-only key.
TEST_F(AnnouncerTest, OnlyMaleVictimsGetTheTwoMaleEntries)
{
	for (int gender : {1, 2})
	{
		SetGender(0, gender);
		for (uint32_t seed = 1; seed <= 300; seed++)
		{
			Announce().Init(seed);
			FPrintCapture out;
			AnnounceKill(Bo, Ann);
			AnnounceKill(nullptr, Ann);
			const std::string text = out.Text();
			EXPECT_EQ(text.find("BBA_CASTRA"), std::string::npos) << seed;
			EXPECT_EQ(text.find("BBA_SCROTUM"), std::string::npos) << seed;
		}
	}
}

TEST_F(AnnouncerTest, TheVoiceWaitsFiveTicsButTheMessagesDoNot)
{
	level.time += 10;
	// A stream whose first four draws name present keys.
	uint32_t seed = 1;
	// Ann is set female below, so her entries are r % 30. The loop searches for a seed whose four
	// bytes all avoid the missing key, so every call prints and the count comes to 4 lines.
	for (;; seed++)
	{
		FStreamTwin twin(Announce(), seed);
		bool present = true;
		for (int i = 0; i < 4; i++)
			present &= strcmp(Kills[twin.Byte() % 30].key, MissingKey) != 0;
		if (present)
			break;
	}
	Announce().Init(seed);
	SetGender(0, 1);
	FPrintCapture out;
	EXPECT_TRUE(AnnounceKill(Bo, Ann));
	EXPECT_TRUE(AnnounceKill(Bo, Ann));
	EXPECT_EQ(Heard().size(), 1u) << "two kills in one tic, one voice";
	// Four tics after the voice, a kill is still silent. One more tic reaches the five-tic gap and
	// the next voice plays.
	level.time += 4;
	EXPECT_TRUE(AnnounceKill(Bo, Ann));
	EXPECT_EQ(Heard().size(), 0u);
	level.time += 1;
	EXPECT_TRUE(AnnounceKill(Bo, Ann));
	EXPECT_EQ(Heard().size(), 1u) << "five tics after the first";
	size_t lines = 0;
	for (char ch : out.Text())
		lines += ch == '\n';
	EXPECT_EQ(lines, 4u);
}

// Even when nothing is announced, the kill still draws its byte, so every machine's stream stays
// in step. The twin's first byte is discarded and the second must match the next draw.
TEST_F(AnnouncerTest, SwitchedOffOrOutsideDeathmatchTheKillStillDrawsItsByte)
{
	struct Case
	{
		const char *name;
		bool on;
		int dm;
	};
	const Case cases[] = {{"off", false, 1}, {"cooperative", true, 0}};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		cl_bbannounce = c.on;
		deathmatch = c.dm;
		FStreamTwin twin(Announce(), 5);
		FPrintCapture out;
		EXPECT_FALSE(AnnounceKill(Bo, Ann));
		EXPECT_EQ(out.Text(), "");
		EXPECT_TRUE(Heard().empty());
		twin.Byte();
		EXPECT_EQ(Announce()(), twin.Byte());
	}
}

// A telefrag needs only multiplayer, not deathmatch. Its voice is Telefrags[byte % 7], and single
// play gets neither text nor voice.
TEST_F(AnnouncerTest, ATelefragIsAnnouncedInAnyMultiplayerGame)
{
	deathmatch = 0;
	for (uint32_t seed = 1; seed <= 10; seed++)
	{
		SCOPED_TRACE(seed);
		FStreamTwin twin(Announce(), seed);
		level.time += 10;
		FPrintCapture out;
		EXPECT_TRUE(AnnounceTelefrag(Bo, Ann));
		EXPECT_EQ(out.Text(), "\034FAnn telefragged by Bo\n");
		EXPECT_EQ(Heard(), std::vector<std::string>{Telefrags[twin.Byte() % 7]});
	}
	multiplayer = false;
	FPrintCapture out;
	EXPECT_FALSE(AnnounceTelefrag(Bo, Ann));
	EXPECT_EQ(out.Text(), "");
	EXPECT_TRUE(Heard().empty());
}

// An odd byte greets with VO2 and an even one with VO1. The call returns false even though a voice
// plays.
TEST_F(AnnouncerTest, ALevelStartGreetsADeathmatchByTheByteParity)
{
	for (uint32_t seed = 1; seed <= 6; seed++)
	{
		SCOPED_TRACE(seed);
		FStreamTwin twin(Announce(), seed);
		EXPECT_FALSE(AnnounceGameStart());
		EXPECT_EQ(Heard(), std::vector<std::string>{(twin.Byte() & 1) ? "VO2.SFX" : "VO1.SFX"});
	}
	// A kill right after the greeting has to wait: the greeting's time is
	// the last one.
	AnnounceKill(Bo, Ann);
	EXPECT_TRUE(Heard().empty());

	// Outside deathmatch the greeting is silent, and it draws no byte from the announcer's stream.
	deathmatch = 0;
	FStreamTwin twin(Announce(), 3);
	AnnounceGameStart();
	EXPECT_TRUE(Heard().empty());
	EXPECT_EQ(Announce()(), twin.Byte()) << "nothing drawn outside deathmatch";
}

// Both calls draw from M_Random. For Bo nothing is drawn, and for Ann one byte % 3 picks the
// voice.
TEST_F(AnnouncerTest, SpreesAndMultikillsSpeakOnlyForTheViewedPlayer)
{
	struct Case
	{
		bool (*announce)(AActor *);
		const char *const *sounds;
	};
	const Case cases[] = {{AnnounceSpreeLoss, SpreeLosses}, {AnnounceMultikill, Multikills}};
	for (const Case &c : cases)
	{
		FStreamTwin twin(M_Random, 9);
		level.time += 10;
		EXPECT_FALSE(c.announce(Bo));
		EXPECT_TRUE(Heard().empty());
		EXPECT_EQ(M_Random(), twin.Byte()) << "no draw for another player";
		level.time += 10;
		EXPECT_FALSE(c.announce(Ann));
		EXPECT_EQ(Heard(), std::vector<std::string>{c.sounds[twin.Byte() % 3]});
	}
	// With this setup, AnnounceSpree for the viewed player plays nothing and returns false.
	EXPECT_FALSE(AnnounceSpree(Ann));
	EXPECT_TRUE(Heard().empty());
}

// The cvar must carry CVF_ARCHIVE and default to false.
TEST_F(AnnouncerTest, TheSwitchIsAnArchivedBooleanOffByDefault)
{
	FBaseCVar *var = FindCVar("cl_bbannounce", nullptr);
	ASSERT_NE(var, nullptr);
	EXPECT_EQ(var->GetFlags() & CVF_ARCHIVE, uint32_t(CVF_ARCHIVE));
	EXPECT_FALSE(cl_bbannounce.GetDefault());
}

} // namespace
