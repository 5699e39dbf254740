// The player record's savegame form: its 77 keys in their order, a round
// trip, and documents edited by hand or broken.

#include <gtest/gtest.h>

#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "gameflow/g_players.h"
#include "objects/serializer.h"
#include "network/b_bot.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "support/compressed_text.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"

namespace
{

// The keys of the savegame form, in their order; the user information sits
// between "cmd" and "desiredfov".
const char *const SerializeKeys[] = {"class", "mo", "camera", "playerstate", "cmd", "userinfo", "desiredfov", "fov",
    "viewz", "viewheight", "deltaviewheight", "bob", "vel", "centering", "health", "inventorytics", "fragcount",
    "spreecount", "multicount", "lastkilltime", "readyweapon", "pendingweapon", "cheats", "refire", "inconsistant",
    "killcount", "itemcount", "secretcount", "damagecount", "bonuscount", "hazardcount", "poisoncount", "poisoner",
    "attacker", "extralight", "fixedcolormap", "fixedlightlevel", "morphTics", "morphedplayerclass", "morphstyle",
    "morphexitflash", "premorphweapon", "chickenpeck", "jumptics", "respawntime", "airfinished", "turnticks",
    "oldbuttons", "hazardtype", "hazardinterval", "bot", "blendr", "blendg", "blendb", "blenda", "weaponstate",
    "logtext", "conversionnpc", "conversionpc", "conversionnpcangle", "conversionfacetalker", "frags", "psprites",
    "currentplayerclass", "crouchfactor", "crouching", "crouchdir", "crouchviewdelta", "original_cmd",
    "original_oldbuttons", "poisontype", "poisonpaintype", "timefreezer", "settings_controller", "onground",
    "musinfoactor", "musinfotics"};
// Writes player_t records through FSerializer, reads written or hand-built documents back, and
// checks the key order, the values that survive a round trip and how reading treats missing,
// mistyped, short or overlong entries. Write serializes one record under a "player" object and
// unpacks the compressed output into text. Read opens the text, reads its objects, serializes into
// the record and returns the error count. FillValues gives each plain saved field a distinct
// value, so a field read into the wrong place or skipped shows up against a second record filled
// the same way. The assert keeps the key table at 77 entries.
static_assert(sizeof(SerializeKeys) / sizeof(SerializeKeys[0]) == 77);

// Fixture that makes two actor classes for each test: SavedPawn under APlayerPawn and SavedThing
// under the root actor class, used as the class and actor values of the record.
class PlayerSerializeTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// EnsureActorClasses runs first because both test classes are derived from existing actor
		// classes.
		EnsureActorClasses();
		ResetWorldStandIns();
		Pawn = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "SavedPawn");
		Thing = NewActorClass(RootActorClass(), "SavedThing");
	}
	void TearDown() override { ResetWorldStandIns(); }

	// Sets the record's own copy of the key, giving the record its copies
	// first when it has none; the record frees them.
	FBaseCVar *Copy(player_t &p, const char *key, ECVarType type, const char *value)
	{
		if (p.userinfo.CheckKey(FName(key)) == nullptr)
			p.userinfo.Reset();
		FBaseCVar *copy = *p.userinfo.CheckKey(FName(key));
		EXPECT_EQ(copy->GetRealType(), type) << key;
		// The value is set from its string form, so "3" becomes the integer 3 for an integer key
		// such as Team.
		copy->ForceSet(FBaseCVar::FromString(value, CVT_String), CVT_String);
		return copy;
	}

	static std::string Write(player_t &p)
	{
		FSerializer arc;
		EXPECT_TRUE(arc.OpenWriter(false));
		arc.BeginObject("player");
		p.Serialize(arc);
		arc.EndObject();
		// GetCompressedOutput hands back a payload that is freed here with delete[] once it has
		// been unpacked to text.
		FCompressedBuffer buffer = arc.GetCompressedOutput();
		std::string text = Unpack(buffer);
		delete[] buffer.Payload;
		arc.Close();
		return text;
	}

	// The number of errors reading counted.
	static int Read(player_t &p, const std::string &text)
	{
		FSerializer arc;
		EXPECT_TRUE(arc.OpenReader(text.data(), text.size())) << text;
		// ReadObjects runs before the player object is entered; a document without a "player" key
		// serializes nothing into the record.
		arc.ReadObjects(false);
		if (arc.BeginObject("player"))
		{
			p.Serialize(arc);
			arc.EndObject();
		}
		// The count is taken and ErrorCount zeroed before Close.
		int errors = arc.ErrorCount;
		arc.ErrorCount = 0;
		arc.Close();
		return errors;
	}

	// Fills every saved field that is no object with a value of its own.
	void FillValues(player_t &p)
	{
		p.cls = Pawn;
		p.playerstate = EPlayerState::Reborn;
		p.cmd.ucmd = {0x21, 10, -20, 3, 400, -500, 60};
		p.cmd.consistancy = 1234;
		p.DesiredFOV = 95.5f;
		p.FOV = 91.25f;
		p.viewz = 44.5;
		p.viewheight = 41;
		p.deltaviewheight = -1.5;
		p.bob = 2.25;
		p.Vel = DVector2(3.5, -4.5);
		p.centering = true;
		p.health = 88;
		p.inventorytics = 12;
		p.fragcount = 7;
		p.spreecount = 200;
		p.multicount = 3;
		p.lastkilltime = 999;
		p.cheats = CHEAT_GODMODE | CHEAT_NOCLIP;
		p.refire = -2;
		p.inconsistent = 5;
		p.killcount = 11;
		p.itemcount = 12;
		p.secretcount = 13;
		p.damagecount = 14;
		p.bonuscount = 15;
		p.hazardcount = 16;
		p.poisoncount = 17;
		// INT_MIN is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
		p.extralight = -2147483647 - 1;
		p.fixedcolormap = -1;
		p.fixedlightlevel = 32000;
		p.morphTics = 18;
		p.MorphedPlayerClass = Pawn;
		p.MorphStyle = 3;
		p.MorphExitFlash = Thing;
		p.chickenPeck = 19;
		p.jumpTics = -18;
		p.respawn_time = 20;
		p.air_finished = 21;
		p.turnticks = 22;
		p.oldbuttons = 0x1234;
		p.hazardtype = FName("Slime");
		p.hazardinterval = 23;
		p.BlendR = 0.25f;
		p.BlendG = 0.5f;
		p.BlendB = 0.75f;
		p.BlendA = 1.f;
		p.WeaponState = 0xF090;
		p.LogText = "a \"quoted\" log";
		p.ConversationNPCAngle = 45.5;
		p.ConversationFaceTalker = true;
		// Frags start at -5 and rise by 3, so each slot differs: slot 0 is -5 and slot 7 is 16.
		for (int i = 0; i < MAXPLAYERS; i++)
			p.frags[i] = i * 3 - 5;
		p.CurrentPlayerClass = 2;
		p.crouchfactor = 0.75;
		p.crouching = -1;
		p.crouchdir = 1;
		p.crouchviewdelta = -7.5;
		p.original_cmd = {0x8, -1, 2, -3, 4, -5, 6};
		p.original_oldbuttons = 0x5678;
		p.poisontype = FName("Poison");
		p.poisonpaintype = FName("PoisonPain");
		p.timefreezer = 24;
		p.settings_controller = true;
		p.onground = true;
		p.MUSINFOtics = 30;
	}

	PClassActor *Pawn = nullptr;
	PClassActor *Thing = nullptr;
};

TEST_F(PlayerSerializeTest, EveryKeyIsWrittenInItsOrder)
{
	auto p = std::make_unique<player_t>();
	FillValues(*p);
	Copy(*p, "Name", CVT_String, "Saver");
	AActor *thing = MakeActor(Thing, "thing");
	AActor *pawn = MakeActor(Pawn, "pawn");
	p->mo = static_cast<APlayerPawn *>(pawn);
	// Each actor pointer the record saves is given an actor, so every object key has something to
	// write.
	for (TGCPtr<AActor> *field : {&p->camera, &p->poisoner, &p->attacker, &p->ConversationNPC, &p->ConversationPC,
	         &p->MUSINFOactor})
		*field = thing;
	// SavedGun is derived from AWeapon so that it can stand in the weapon fields.
	PClassActor *gunclass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "SavedGun");
	auto *gun = static_cast<AWeapon *>(MakeActor(gunclass, "gun"));
	p->ReadyWeapon = gun;
	p->PendingWeapon = WP_NOCHANGE;
	p->PremorphWeapon = gun;
	// Bot and psprites are made with CreateNew and destroyed at the end of the test.
	p->Bot = static_cast<DBot *>(RUNTIME_CLASS(DBot)->CreateNew());
	p->psprites = static_cast<DPSprite *>(RUNTIME_CLASS(DPSprite)->CreateNew());

	std::string text = Write(*p);
	size_t inside = text.find("\"player\":{");
	ASSERT_NE(inside, std::string::npos) << text;
	size_t end = text.find("\"objects\"");
	size_t last = inside;
	// Each key is searched for from where the previous one was found, so a key written before its
	// predecessor is not found, and every key must also come before the "objects" section.
	for (const char *key : SerializeKeys)
	{
		size_t at = text.find("\"" + std::string(key) + "\":", last);
		ASSERT_NE(at, std::string::npos) << key << " in " << text;
		EXPECT_LT(at, end) << key;
		last = at;
	}
	p->Bot->Destroy();
	p->psprites->Destroy();
}

TEST_F(PlayerSerializeTest, ARecordReadBackHasTheValuesItWasSavedWith)
{
	auto saved = std::make_unique<player_t>();
	FillValues(*saved);
	Copy(*saved, "Name", CVT_String, "Saver");
	Copy(*saved, "Team", CVT_Int, "3");
	// MinPitch, attackdown, LastDamageType, waiting and a weapon slot entry are set only on the
	// saved record; the loaded record has to come back without them because they are not written.
	saved->MinPitch = -30;
	saved->attackdown = true;
	saved->LastDamageType = FName("Fire");
	saved->waiting = true;
	saved->weapons.Slots[1].Entries.Push({Pawn, 1});
	// Kept before writing because Write resets the live button fields.
	const uint32_t oldbuttons = saved->oldbuttons;
	const uint32_t originalold = saved->original_oldbuttons;

	std::string text = Write(*saved);
	// The live record forgets its buttons; the document keeps them.
	EXPECT_EQ(saved->oldbuttons, 0xFFFFFFFFu);
	EXPECT_EQ(saved->original_oldbuttons, 0xFFFFFFFFu);
	EXPECT_NE(text.find("\"oldbuttons\":" + std::to_string(oldbuttons)), std::string::npos) << text;
	EXPECT_NE(text.find("\"original_oldbuttons\":" + std::to_string(originalold)), std::string::npos) << text;

	auto loaded = std::make_unique<player_t>();
	// The loader's own Name and Team have to be replaced by the saved "Saver" and 3.
	Copy(*loaded, "Name", CVT_String, "Loader");
	Copy(*loaded, "Team", CVT_Int, "255");
	EXPECT_EQ(Read(*loaded, text), 0);

	// A second record filled by FillValues gives the expected values, since writing changed the
	// saved one.
	auto expected = std::make_unique<player_t>();
	FillValues(*expected);
	const player_t &l = *loaded;
	const player_t &e = *expected;
	EXPECT_EQ(l.cls, e.cls);
	EXPECT_EQ(l.playerstate, e.playerstate);
	EXPECT_EQ(memcmp(&l.cmd.ucmd, &e.cmd.ucmd, sizeof(usercmd_t)), 0);
	EXPECT_EQ(l.cmd.consistancy, e.cmd.consistancy);
	EXPECT_STREQ(l.userinfo.GetName(), "Saver");
	EXPECT_EQ(l.userinfo.GetTeam(), 3);
	EXPECT_EQ(l.DesiredFOV, e.DesiredFOV);
	EXPECT_EQ(l.FOV, e.FOV);
	EXPECT_EQ(l.viewz, e.viewz);
	EXPECT_EQ(l.viewheight, e.viewheight);
	EXPECT_EQ(l.deltaviewheight, e.deltaviewheight);
	EXPECT_EQ(l.bob, e.bob);
	EXPECT_EQ(l.Vel, e.Vel);
	EXPECT_EQ(l.centering, e.centering);
	EXPECT_EQ(l.health, e.health);
	EXPECT_EQ(l.inventorytics, e.inventorytics);
	EXPECT_EQ(l.fragcount, e.fragcount);
	EXPECT_EQ(l.spreecount, e.spreecount);
	EXPECT_EQ(l.multicount, e.multicount);
	EXPECT_EQ(l.lastkilltime, e.lastkilltime);
	EXPECT_EQ(l.cheats, e.cheats);
	EXPECT_EQ(l.refire, e.refire);
	EXPECT_EQ(l.inconsistent, e.inconsistent);
	EXPECT_EQ(l.killcount, e.killcount);
	EXPECT_EQ(l.itemcount, e.itemcount);
	EXPECT_EQ(l.secretcount, e.secretcount);
	EXPECT_EQ(l.damagecount, e.damagecount);
	EXPECT_EQ(l.bonuscount, e.bonuscount);
	EXPECT_EQ(l.hazardcount, e.hazardcount);
	EXPECT_EQ(l.poisoncount, e.poisoncount);
	EXPECT_EQ(l.extralight, e.extralight);
	EXPECT_EQ(l.fixedcolormap, e.fixedcolormap);
	EXPECT_EQ(l.fixedlightlevel, e.fixedlightlevel);
	EXPECT_EQ(l.morphTics, e.morphTics);
	EXPECT_EQ(l.MorphedPlayerClass, e.MorphedPlayerClass);
	EXPECT_EQ(l.MorphStyle, e.MorphStyle);
	EXPECT_EQ(l.MorphExitFlash, e.MorphExitFlash);
	EXPECT_EQ(l.chickenPeck, e.chickenPeck);
	EXPECT_EQ(l.jumpTics, e.jumpTics);
	EXPECT_EQ(l.respawn_time, e.respawn_time);
	EXPECT_EQ(l.air_finished, e.air_finished);
	EXPECT_EQ(l.turnticks, e.turnticks);
	EXPECT_EQ(l.oldbuttons, oldbuttons);
	EXPECT_EQ(l.hazardtype, e.hazardtype);
	EXPECT_EQ(l.hazardinterval, e.hazardinterval);
	EXPECT_EQ(l.BlendR, e.BlendR);
	EXPECT_EQ(l.BlendG, e.BlendG);
	EXPECT_EQ(l.BlendB, e.BlendB);
	EXPECT_EQ(l.BlendA, e.BlendA);
	EXPECT_EQ(l.WeaponState, e.WeaponState);
	EXPECT_STREQ(l.LogText.GetChars(), e.LogText.GetChars());
	EXPECT_EQ(l.ConversationNPCAngle, e.ConversationNPCAngle);
	EXPECT_EQ(l.ConversationFaceTalker, e.ConversationFaceTalker);
	for (int i = 0; i < MAXPLAYERS; i++)
		EXPECT_EQ(l.frags[i], e.frags[i]) << i;
	EXPECT_EQ(l.CurrentPlayerClass, e.CurrentPlayerClass);
	EXPECT_EQ(l.crouchfactor, e.crouchfactor);
	EXPECT_EQ(l.crouching, e.crouching);
	EXPECT_EQ(l.crouchdir, e.crouchdir);
	EXPECT_EQ(l.crouchviewdelta, e.crouchviewdelta);
	EXPECT_EQ(memcmp(&l.original_cmd, &e.original_cmd, sizeof(usercmd_t)), 0);
	EXPECT_EQ(l.original_oldbuttons, originalold);
	EXPECT_EQ(l.poisontype, e.poisontype);
	EXPECT_EQ(l.poisonpaintype, e.poisonpaintype);
	EXPECT_EQ(l.timefreezer, e.timefreezer);
	EXPECT_EQ(l.settings_controller, e.settings_controller);
	EXPECT_EQ(l.onground, e.onground);
	EXPECT_EQ(l.MUSINFOtics, e.MUSINFOtics);
	// Not saved.
	EXPECT_EQ(l.MinPitch, 0.);
	EXPECT_FALSE(l.attackdown);
	EXPECT_FALSE(l.waiting);
	EXPECT_EQ(l.LastDamageType, NAME_None);
	EXPECT_EQ(l.weapons.Slots[1].Entries.Size(), 0u);
}

TEST_F(PlayerSerializeTest, ShortAndLongArraysFillWhatTheyHave)
{
	struct Case
	{
		const char *vel;
		const char *frags;
		DVector2 velResult;
		int frag0, frag7;
	} cases[] = {
	    {"[1.5]", "[1,2,3,4,5,6,7,8,9,10]", DVector2(1.5, -2), 1, 8},
	    {"[]", "[]", DVector2(-1, -2), -9, -9},
	    {"[1.5,2.5,3.5]", "[4]", DVector2(1.5, 2.5), 4, -9},
	};
	// Vel starts at (-1, -2) and every frag at -9, so unfilled slots keep those values. "[1.5]"
	// sets only x; ten frags fill every slot the record has, making frags[7] 8; empty arrays
	// change nothing; three velocity values set x and y and drop the third. No case counts an
	// error.
	for (const Case &c : cases)
	{
		auto p = std::make_unique<player_t>();
		p->Vel = DVector2(-1, -2);
		for (int &frag : p->frags)
			frag = -9;
		std::string text = std::string("{\"player\":{\"vel\":") + c.vel + ",\"frags\":" + c.frags + "}}";
		EXPECT_EQ(Read(*p, text), 0) << text;
		EXPECT_EQ(p->Vel, c.velResult) << text;
		EXPECT_EQ(p->frags[0], c.frag0) << text;
		EXPECT_EQ(p->frags[7], c.frag7) << text;
	}
}

TEST_F(PlayerSerializeTest, MissingKeysLeaveValuesAndBrokenOnesAreCounted)
{
	auto p = std::make_unique<player_t>();
	p->health = 50;
	p->playerstate = EPlayerState::Dead;
	// An empty player object changes nothing and counts no errors.
	EXPECT_EQ(Read(*p, "{\"player\":{}}"), 0);
	EXPECT_EQ(p->health, 50);
	EXPECT_EQ(p->playerstate, EPlayerState::Dead);

	{
		// A player state no game has keeps the one the record had.
		auto q = std::make_unique<player_t>();
		q->playerstate = EPlayerState::Enter;
		// Captures and throws away the error text printed while reading.
		testing::internal::CaptureStdout();
		int errors = Read(*q, "{\"player\":{\"playerstate\":200}}");
		testing::internal::GetCapturedStdout();
		EXPECT_GE(errors, 1);
		EXPECT_EQ(q->playerstate, EPlayerState::Enter);
	}
	{
		// Wrong types are errors and change nothing.
		auto q = std::make_unique<player_t>();
		q->health = 5;
		q->Vel = DVector2(1, 1);
		testing::internal::CaptureStdout();
		// Each of the four keys has the wrong kind of value: a string for health, an object for
		// vel, a number for frags and an array for logtext.
		int errors = Read(*q, "{\"player\":{\"health\":\"lots\",\"vel\":{\"x\":3},\"frags\":7,\"logtext\":[1]}}");
		testing::internal::GetCapturedStdout();
		EXPECT_GE(errors, 1);
		EXPECT_EQ(q->health, 5);
		EXPECT_EQ(q->Vel, DVector2(1, 1));
	}
	{
		// A huge array is read no further than the record holds.
		std::string frags = "[", vel = "[";
		// Each array gets 100000 entries; only the ones the record has room for are stored, and
		// the rest are passed over without an error.
		for (int i = 0; i < 100000; i++)
		{
			frags += (i != 0 ? ",7" : "7");
			vel += (i != 0 ? ",7.5" : "7.5");
		}
		frags += "]";
		vel += "]";
		auto q = std::make_unique<player_t>();
		EXPECT_EQ(Read(*q, "{\"player\":{\"frags\":" + frags + ",\"vel\":" + vel + "}}"), 0);
		EXPECT_EQ(q->frags[7], 7);
		EXPECT_EQ(q->Vel, DVector2(7.5, 7.5));
	}
}

TEST_F(PlayerSerializeTest, TheSavedSkinIsResolvedForTheLoadedClass)
{
	auto saved = std::make_unique<player_t>();
	// The saved record has skin 0 and class index 1; the loaded record starts with skin 5.
	Copy(*saved, "Skin", CVT_Int, "0");
	saved->CurrentPlayerClass = 1;
	std::string text = Write(*saved);

	auto loaded = std::make_unique<player_t>();
	Copy(*loaded, "Skin", CVT_Int, "5");
	EXPECT_EQ(Read(*loaded, text), 0);
	// Without skins of its own the name is the class's own skin, which is
	// the skin of the loaded record's class.
	EXPECT_NE(text.find("\"skin\":\"base\""), std::string::npos) << text;
	EXPECT_EQ(loaded->userinfo.GetSkin(), 1);

	// No skin saved: nothing to resolve, the copy keeps its default.
	auto bare = std::make_unique<player_t>();
	bare->CurrentPlayerClass = 1;
	EXPECT_EQ(Read(*bare, "{\"player\":{\"userinfo\":{\"skin\":\"\"}}}"), 0);
	EXPECT_EQ(bare->userinfo.GetSkin(), 0);
}

} // namespace
