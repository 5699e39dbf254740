// A bot's brain in a level snapshot: its keys in their order, and every
// field and pointer back after the level is loaded anew and read.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gameflow/g_levelexit.h"
#include "gameflow/newgame_testing.h"
#include "network/b_bot.h"
#include "objects/rapidjson_config.h"
#include "objects/serializer.h"
#include "player/d_player.h"

namespace
{

// Each test starts in MAP01 of the first room with the level loaded, so players[0] has a pawn to
// point at; the bot count is saved on set-up and restored on tear-down.
class BotSaveTest : public NewGameTest
{
protected:
	void SetUp() override
	{
		NewGameTest::SetUp();
		LoadFirstRoom();
		level.MapName = "MAP01";
		gamestate = InLevel;
		G_DoLoadLevel(0, false);
		gameaction = EGameAction::Nothing;
		SavedBots = bglobal.BotCount;
		players[0].userinfo.Reset();
	}
	void TearDown() override
	{
		// Destroys whichever brain slot 0 holds at the end, unless it is already destroyed, as the
		// test's first brain is before the read.
		if (DBot *bot = players[0].Bot.ForceGet(); bot != nullptr && !(bot->ObjFlags & ObjDestroyed))
			bot->Destroy();
		players[0].Bot = nullptr;
		bglobal.BotCount = SavedBots;
		players[0].userinfo = userinfo_t();
		NewGameTest::TearDown();
	}

	// Serializes the level and returns the snapshot as uncompressed JSON text; the buffer's
	// payload is freed here after decompressing.
	static std::string WriteSnapshot()
	{
		FSerializer arc;
		EXPECT_TRUE(arc.OpenWriter(false));
		G_SerializeLevel(arc, false);
		FCompressedBuffer buffer = arc.GetCompressedOutput();
		std::string text(buffer.UnpackedSize, '\0');
		EXPECT_TRUE(buffer.Decompress(text.data()));
		delete[] buffer.Payload;
		return text;
	}

	// The level is loaded anew before reading, so the snapshot is read into fresh objects, not
	// into the ones it was written from.
	static void ReadSnapshot(const std::string &text)
	{
		G_DoLoadLevel(0, false);
		FSerializer arc;
		ASSERT_TRUE(arc.OpenReader(text.data(), text.size()));
		G_SerializeLevel(arc, false);
		arc.Close();
	}

	int SavedBots = 0;
};

TEST_F(BotSaveTest, TheBrainComesBackWithItsPointers)
{
	AActor *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);
	auto *bot = new DBot;
	bot->player = &players[0];
	players[0].Bot = bot;
	// Every field gets its own distinct value, so a field read back into the wrong place shows up
	// as a mismatch.
	bot->angle = DAngle(123.5);
	bot->dest = pawn;
	bot->mate = pawn;
	bot->skill = {11, 22, 33, 44};
	bot->active = 1;
	bot->respawn = 2;
	bot->strafe = 3;
	bot->react = 4;
	bot->fight = 5;
	bot->roam = 6;
	bot->rocket = 7;
	bot->firstshot = false;
	bot->sleft = true;
	bot->allround = true;
	bot->increase = true;
	bot->old = DVector2(-12.25, 40.5);
	const DVector3 where = pawn->pos;

	const std::string text = WriteSnapshot();

	// The keys in their order, after the thinker's own.
	rapidjson::Document doc;
	doc.Parse(text.c_str(), text.size());
	ASSERT_FALSE(doc.HasParseError());
	const rapidjson::Value *saved = nullptr;
	// Scans every saved object for the DBot class name; if more than one matches, the last one is
	// kept.
	for (const rapidjson::Value &object : doc["objects"].GetArray())
	{
		if (object.IsObject() && object.HasMember("classtype") && std::string(object["classtype"].GetString()) == RUNTIME_CLASS(DBot)->TypeIdent.GetChars())
			saved = &object;
	}
	ASSERT_NE(saved, nullptr) << text.substr(0, 2000);
	std::vector<std::string> keys;
	for (auto it = saved->MemberBegin(); it != saved->MemberEnd(); ++it)
		keys.push_back(it->name.GetString());
	const std::vector<std::string> order = {"player", "angle", "dest", "prev", "enemy", "missile", "mate",
	    "lastmate", "skill", "active", "respawn", "strafe", "react", "fight", "roam", "rocket", "firstshot",
	    "sleft", "allround", "increase", "old"};
	// The brain's keys in saved order are compared with the format order filtered to the same
	// keys. If the snapshot held player, dest, angle, then ours would be player, dest, angle but
	// present player, angle, dest, and the check fails. Keys that are missing are left out of both
	// lists.
	std::vector<std::string> ours;
	for (const std::string &key : keys)
	{
		if (std::find(order.begin(), order.end(), key) != order.end())
			ours.push_back(key);
	}
	std::vector<std::string> present;
	for (const std::string &key : order)
	{
		if (std::find(ours.begin(), ours.end(), key) != ours.end())
			present.push_back(key);
	}
	EXPECT_EQ(ours, present) << "in the order of the format";
	for (const char *key : {"player", "angle", "dest", "mate", "skill", "old", "roam", "sleft"})
		EXPECT_TRUE(saved->HasMember(key)) << key;
	// The player is saved as its slot number, not as a pointer.
	EXPECT_EQ((*saved)["player"].GetInt(), 0);
	EXPECT_EQ((*saved)["skill"]["isp"].GetInt(), 44);
	EXPECT_EQ((*saved)["old"].GetArray().Size(), 2u);

	// The first brain is detached and destroyed and the count zeroed, so whatever slot 0 holds
	// after the read must come from the snapshot.
	players[0].Bot = nullptr;
	bot->Destroy();
	bglobal.BotCount = 0;
	ReadSnapshot(text);

	DBot *loaded = players[0].Bot;
	ASSERT_NE(loaded, nullptr);
	EXPECT_NE(loaded, bot);
	EXPECT_EQ(loaded->player, &players[0]);
	ASSERT_NE(players[0].mo, nullptr);
	EXPECT_EQ(players[0].mo->pos, where);
	// The saved pointers are expected to resolve to the pawn the read created, not to the one that
	// was written.
	EXPECT_EQ(loaded->dest, players[0].mo) << "the pointer names the loaded pawn";
	EXPECT_EQ(loaded->mate, players[0].mo);
	EXPECT_EQ(loaded->enemy, nullptr);
	EXPECT_EQ(loaded->angle.Degrees, 123.5);
	EXPECT_EQ(loaded->skill.aiming, 11);
	EXPECT_EQ(loaded->skill.perfection, 22);
	EXPECT_EQ(loaded->skill.reaction, 33);
	EXPECT_EQ(loaded->skill.isp, 44);
	EXPECT_EQ(loaded->active, 1);
	EXPECT_EQ(loaded->respawn, 2);
	EXPECT_EQ(loaded->strafe, 3);
	EXPECT_EQ(loaded->react, 4);
	EXPECT_EQ(loaded->fight, 5);
	EXPECT_EQ(loaded->roam, 6);
	EXPECT_EQ(loaded->rocket, 7);
	EXPECT_FALSE(loaded->firstshot);
	EXPECT_TRUE(loaded->sleft);
	EXPECT_TRUE(loaded->allround);
	EXPECT_TRUE(loaded->increase);
	EXPECT_EQ(loaded->old, DVector2(-12.25, 40.5));
}

} // namespace
