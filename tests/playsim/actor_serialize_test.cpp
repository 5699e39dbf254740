// Saving and restoring actors: the keys, their order and spelling, the
// default rule, the fixed arrays, full saves, and what PostSerialize builds
// again after a load.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "mapspecials/portal.h"
#include "objects/serializer_testing.h"
#include "actors/states.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "sound/s_sound.h"
#include "textures/r_sprites.h"
#include "playsim/p_thingspecial.h"
#include "playsim/p_tidhash.h"
#include "playsim/playsim_testing.h"
#include "support/fixed_class.h"

namespace
{

// Every key an actor writes, in order, and whether it holds an object
// pointer (written only when set).
struct FKey
{
	const char *Name;
	// True for keys that hold an object pointer. Even a full save leaves these out while they are
	// null, so AFullSaveWritesEveryKeyButTheSprite skips them when it builds its expected list.
	bool Object;
};
// The keys are listed in the order the actor writes them and with their stored spelling, such as
// "posiondamage" and "waveindexxy". The full-save test compares against this sequence exactly, so
// one moved or respelled entry fails it.
const FKey ActorKeys[] = {
    {"sprite", false}, {"pos", false}, {"angles", false}, {"frame", false}, {"scale", false},
    {"renderstyle", false}, {"renderflags", false}, {"picnum", false}, {"floorpic", false},
    {"ceilingpic", false}, {"tidtohate", false}, {"lastlookpn", false}, {"lastlookactor", true},
    {"effects", false}, {"fountaincolor", false}, {"alpha", false}, {"fillcolor", false}, {"sector", false},
    {"floorz", false}, {"ceilingz", false}, {"dropoffz", false}, {"floorsector", false},
    {"ceilingsector", false}, {"radius", false}, {"renderradius", false}, {"height", false},
    {"ppassheight", false}, {"vel", false}, {"tics", false}, {"state", false}, {"damage", false},
    {"floorterrain", false}, {"projectilekickback", false}, {"flags", false}, {"flags2", false},
    {"flags3", false}, {"flags4", false}, {"flags5", false}, {"flags6", false}, {"flags7", false},
    {"flags8", false}, {"weaponspecial", false}, {"special1", false}, {"special2", false},
    {"specialf1", false}, {"specialf2", false}, {"health", false}, {"movedir", false}, {"visdir", false},
    {"movecount", false}, {"strafecount", false}, {"target", true}, {"lastenemy", true},
    {"lastheard", true}, {"reactiontime", false}, {"threshold", false}, {"player", false},
    {"spawnpoint", false}, {"spawnangle", false}, {"starthealth", false}, {"skillrespawncount", false},
    {"tracer", true}, {"floorclip", false}, {"tid", false}, {"special", false}, {"args", false},
    {"accuracy", false}, {"stamina", false}, {"goal", true}, {"waterlevel", false},
    {"minmissilechance", false}, {"spawnflags", false}, {"inventory", true}, {"inventoryid", false},
    {"floatbobphase", false}, {"translation", false}, {"bloodcolor", false}, {"bloodtranslation", false},
    {"seesound", false}, {"attacksound", false}, {"paimsound", false}, {"deathsound", false},
    {"activesound", false}, {"usesound", false}, {"bouncesound", false}, {"wallbouncesound", false},
    {"crushpainsound", false}, {"speed", false}, {"floatspeed", false}, {"mass", false},
    {"painchance", false}, {"spawnstate", false}, {"seestate", false}, {"meleestate", false},
    {"missilestate", false}, {"maxdropoffheight", false}, {"maxstepheight", false}, {"bounceflags", false},
    {"bouncefactor", false}, {"wallbouncefactor", false}, {"bouncecount", false}, {"maxtargetrange", false},
    {"meleethreshold", false}, {"meleerange", false}, {"damagetype", false}, {"damagetypereceived", false},
    {"paintype", false}, {"deathtype", false}, {"gravity", false}, {"fastchasestrafecount", false},
    {"master", true}, {"smokecounter", false}, {"blockingmobj", true}, {"blockingline", false},
    {"visibletoteam", false}, {"pushfactor", false}, {"species", false}, {"score", false},
    {"designatedteam", false}, {"lastpush", false}, {"lastbump", false}, {"painthreshold", false},
    {"damagefactor", false}, {"damagemultiply", false}, {"waveindexxy", false}, {"weaveindexz", false},
    {"pdmgreceived", false}, {"pdurreceived", false}, {"ppreceived", false}, {"poisoner", true},
    {"posiondamage", false}, {"poisonduration", false}, {"poisonperiod", false},
    {"poisondamagetype", false}, {"poisondmgtypereceived", false}, {"conversationroot", false},
    {"conversation", false}, {"friendplayer", false}, {"telefogsourcetype", false},
    {"telefogdesttype", false}, {"ripperlevel", false}, {"riplevelmin", false}, {"riplevelmax", false},
    {"devthreshold", false}, {"spriteangle", false}, {"spriterotation", false}, {"alternative", true},
    {"cameraheight", false}, {"tag", false}, {"visiblestartangle", false}, {"visibleendangle", false},
    {"visiblestartpitch", false}, {"visibleendpitch", false}, {"woundhealth", false}, {"rdfactor", false},
    {"selfdamagefactor", false}, {"stealthalpha", false}, {"friction", false}, {"activationtype", false},
};

class ActorSerializeTest : public GridLevelTest
{
protected:
	// Each test starts on a loaded grid level with full saves off. Cls is the derived class that
	// Make uses when it is given none, so an unchanged field is judged against the SerialTestActor
	// defaults.
	void SetUp() override
	{
		GridLevelTest::SetUp();
		Load();
		save_full = false;
		Cls = FixedClass("SerialTestActor", RUNTIME_CLASS(AActor));
	}
	// Full saves are switched off again and every player body is detached, because a pawn test
	// points players[0].mo at an actor it made.
	void TearDown() override
	{
		save_full = false;
		for (int i = 0; i < MAXPLAYERS; i++)
			players[i].mo = nullptr;
		GridLevelTest::TearDown();
	}

	// Builds a live actor of cls, or of Cls when none is given, and records it in Made.
	AActor *Make(PClass *cls = nullptr)
	{
		auto *actor = static_cast<AActor *>((cls != nullptr ? cls : Cls)->CreateNew());
		Made.push_back(actor);
		return actor;
	}

	// The document of one actor under the key "actor".
	static std::string Save(AActor *actor)
	{
		// The actor goes in as an object reference. The document holds its index under "actor",
		// and the object itself goes in the "objects" table that Keys and the hand-written
		// documents below use.
		return WriteDocument([&](FSerializer &arc) { Serialize(arc, "actor", actor, static_cast<AActor **>(nullptr)); });
	}

	// The keys of the first object of the document's table, in order.
	static std::vector<std::string> Keys(const std::string &text)
	{
		std::vector<std::string> keys;
		FSerializer arc;
		// Text that fails to parse is recorded here as a test failure.
		EXPECT_TRUE(arc.OpenReader(text.data(), text.size()));
		// Only the first entry of the table is read. The target test shows that this entry is the
		// saved actor itself and that the actors it points to come after it.
		if (arc.BeginArray("objects") && arc.BeginObject(nullptr))
		{
			// GetKey yields the remaining keys in document order and returns null after the last
			// one.
			while (const char *key = arc.GetKey())
				keys.push_back(key);
			arc.EndObject();
			arc.EndArray();
		}
		arc.Close();
		return keys;
	}

	// Reads the document's actor and hands it to check while the reader is
	// open (closing it destroys an actor that no thinker list claims).
	template<class Check>
	static void Load(const std::string &text, Check check)
	{
		FSerializer arc;
		OpenDocument(arc, text);
		AActor *loaded = nullptr;
		// Reading the index under "actor" rebuilds the whole object table. Any actor the saved one
		// pointed to therefore comes back as a new copy, not the original.
		Serialize(arc, "actor", loaded, static_cast<AActor **>(nullptr));
		// The error count is reported together with the document text, so a failing read shows
		// what was parsed.
		EXPECT_EQ(arc.ErrorCount, 0) << text;
		ASSERT_NE(loaded, nullptr) << text;
		check(loaded);
		arc.Close();
	}
	using GridLevelTest::Load;

	// Set in SetUp. It is the class of every actor Make builds without an argument, and the class
	// the hand-written documents name as SerialTestActor.
	PClassActor *Cls = nullptr;
};

TEST_F(ActorSerializeTest, AnActorAsItsClassMadeItWritesOnlyTheBaseKeys)
{
	AActor *actor = Make();
	std::vector<std::string> keys = Keys(Save(actor));
	ASSERT_FALSE(keys.empty());
	// "classtype" heads every object. "justspawned" is the only other key an unchanged actor may
	// write.
	EXPECT_EQ(keys[0], "classtype");
	for (const std::string &key : keys)
		EXPECT_TRUE(key == "classtype" || key == "justspawned") << key;

	// Set object pointers are written without a default.
	AActor *other = Make();
	// Object pointers have no class default to match, so each one is written whenever it is set.
	// They appear in table order, so target comes before master.
	actor->target = other;
	actor->master = other;
	keys = Keys(Save(actor));
	std::vector<std::string> actorkeys;
	for (const std::string &key : keys)
	{
		if (key != "classtype" && key != "justspawned")
			actorkeys.push_back(key);
	}
	EXPECT_EQ(actorkeys, (std::vector<std::string>{"target", "master"}));
}

TEST_F(ActorSerializeTest, ChangedFieldsWriteTheirKeysInTheStoredOrderAndSpelling)
{
	AActor *actor = Make();
	// These fields come from the start, the middle and the end of the key table. The expected list
	// below therefore checks both the order and stored spellings such as "posiondamage" for
	// PoisonDamage and "devthreshold" for DefThreshold.
	actor->pos = DVector3(1, 2, 3);
	actor->flags5 = 0x40;
	actor->health = 33;
	actor->SpawnPoint = DVector3(4, 5, 6);
	actor->WeaveIndexXY = 9;
	actor->PoisonDamage = 12;
	actor->DefThreshold = 8;
	actor->SpriteAngle = DAngle(45.);
	actor->Friction = 0.5;
	actor->activationtype = 0x30;
	std::vector<std::string> keys = Keys(Save(actor));
	std::vector<std::string> actorkeys;
	for (const std::string &key : keys)
	{
		if (key != "classtype" && key != "justspawned")
			actorkeys.push_back(key);
	}
	EXPECT_EQ(actorkeys,
	    (std::vector<std::string>{"pos", "flags5", "health", "spawnpoint", "waveindexxy", "posiondamage",
	        "devthreshold", "spriteangle", "friction", "activationtype"}));

	// Each changed value must come back exactly. Fields left at the default are absent from the
	// document and are filled from the class default.
	Load(Save(actor), [&](AActor *loaded) {
		EXPECT_EQ(loaded->pos, actor->pos);
		EXPECT_EQ(loaded->flags5, 0x40u);
		EXPECT_EQ(loaded->health, 33);
		EXPECT_EQ(loaded->SpawnPoint, actor->SpawnPoint);
		EXPECT_EQ(loaded->WeaveIndexXY, 9);
		EXPECT_EQ(loaded->PoisonDamage, 12);
		EXPECT_EQ(loaded->DefThreshold, 8);
		EXPECT_EQ(loaded->SpriteAngle.Degrees, 45.);
		EXPECT_EQ(loaded->Friction, 0.5);
		EXPECT_EQ(loaded->activationtype, 0x30);
	});
}

TEST_F(ActorSerializeTest, FieldsOfEveryKindRoundTrip)
{
	AActor *actor = Make();
	AActor *other = Make();
	actor->pitch = DAngle(10.);
	actor->angle = DAngle(90.);
	actor->roll = DAngle(-5.);
	actor->Scale = DVector2(2, 0.5);
	actor->RenderStyle.BlendOp = 3;
	actor->RenderStyle.Flags = 2;
	actor->Vel = DVector3(-1, 0.25, 8);
	actor->Sector = Grid->Cell(2, 1);
	actor->LastLookPlayerNumber = -3;
	actor->movecount = -200;
	actor->SpawnAngle = 40000;
	// The test expects 0x30 back as r and 0x10 as b, so the braces fill PalEntry's members in the
	// order b, g, r, a.
	actor->BloodColor = PalEntry{0x10, 0x20, 0x30, 0xFF};
	actor->VisibleToTeam = 3;
	actor->DamageType = FName("Fire");
	actor->special = 80;
	actor->args[0] = 7;
	actor->args[4] = -9;
	actor->tracer = other;
	actor->BlockingMobj = other;
	// A line shared by two neighbouring cells. It is stored as a reference into the level and must
	// resolve to the very same line after the load.
	actor->BlockingLine = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	ASSERT_NE(actor->BlockingLine, nullptr);
	// A class pointer must come back as the same PClassActor, not as a copy.
	actor->TeleFogSourceType = Cls;
	Load(Save(actor), [&](AActor *loaded) {
		EXPECT_EQ(loaded->pitch.Degrees, 10.);
		EXPECT_EQ(loaded->angle.Degrees, 90.);
		EXPECT_EQ(loaded->roll.Degrees, -5.);
		EXPECT_EQ(loaded->Scale, DVector2(2, 0.5));
		EXPECT_EQ(loaded->RenderStyle, actor->RenderStyle);
		EXPECT_EQ(loaded->Vel, actor->Vel);
		EXPECT_EQ(loaded->Sector, Grid->Cell(2, 1));
		EXPECT_EQ(loaded->LastLookPlayerNumber, -3);
		EXPECT_EQ(loaded->movecount, -200);
		EXPECT_EQ(loaded->SpawnAngle, 40000);
		EXPECT_EQ(loaded->BloodColor.r, 0x30);
		EXPECT_EQ(loaded->BloodColor.g, 0x20);
		EXPECT_EQ(loaded->BloodColor.b, 0x10);
		EXPECT_EQ(loaded->BloodColor.a, 0xFF);
		EXPECT_EQ(loaded->VisibleToTeam, 3);
		EXPECT_EQ(loaded->DamageType, FName("Fire"));
		EXPECT_EQ(loaded->args[0], 7);
		EXPECT_EQ(loaded->args[4], -9);
		ASSERT_NE(loaded->tracer, nullptr);
		EXPECT_NE(loaded->tracer, other); // a restored copy of it
		// tracer and BlockingMobj named one actor. After the load both point at its single
		// restored copy rather than at two separate copies.
		EXPECT_EQ(loaded->BlockingMobj, loaded->tracer.Get());
		EXPECT_EQ(loaded->BlockingLine, actor->BlockingLine);
		EXPECT_EQ(loaded->TeleFogSourceType, Cls);
	});
}

TEST_F(ActorSerializeTest, AFullSaveWritesEveryKeyButTheSprite)
{
	AActor *actor = Make();
	// A full save writes each field whether or not it matches the class default.
	save_full = true;
	std::vector<std::string> keys = Keys(Save(actor));
	save_full = false;
	std::vector<std::string> expected = {"classtype", "justspawned"};
	for (const FKey &key : ActorKeys)
	{
		// The sprite is never written, and the object-pointer keys are null here. The expected
		// keys are therefore the rest of the table, in table order, after the two header keys.
		if (!key.Object && std::string(key.Name) != "sprite")
			expected.push_back(key.Name);
	}
	EXPECT_EQ(keys, expected);
}

TEST_F(ActorSerializeTest, FixedArraysReadWhatBothSidesHave)
{
	PClassActor *cls = FixedClass("SerialTestRaised", RUNTIME_CLASS(AActor));
	// A class default with z = 7 shows which array elements the reader takes from the default when
	// the document's array is too short.
	reinterpret_cast<AActor *>(cls->DefaultInstance)->pos = DVector3(0, 0, 7);
	struct Case
	{
		const char *pos;
		DVector3 expected;
	} cases[] = {
	    {"[1.5,2.5]", DVector3(1.5, 2.5, 7)},
	    {"[]", DVector3(0, 0, 7)},
	    {"[1.0,2.0,3.0,4.0]", DVector3(1, 2, 3)},
	};
	// "[1.5,2.5]" keeps z = 7 from the default, and "[]" keeps all three default values. A
	// four-element array fills X, Y and Z, and its fourth value is dropped.
	for (const Case &c : cases)
	{
		// A hand-written document in which the actor is object 0 of the table. vel has a single
		// element, so Y and Z keep the default zero velocity.
		std::string text = std::string("{\"actor\":0,\"objects\":[{\"classtype\":\"SerialTestRaised\",\"pos\":") +
		                   c.pos + ",\"vel\":[5.0]}]}";
		Load(text, [&](AActor *loaded) {
			EXPECT_EQ(loaded->pos, c.expected) << c.pos;
			EXPECT_EQ(loaded->Vel, DVector3(5, 0, 0));
		});
	}
	// The class default is shared with later runs, so it is put back at the origin.
	reinterpret_cast<AActor *>(cls->DefaultInstance)->pos = DVector3(0, 0, 0);
}

// The style is four bytes in field order; a shorter array keeps the
// default's other bytes.
TEST_F(ActorSerializeTest, TheRenderStyleIsItsFourBytesInFieldOrder)
{
	AActor *actor = Make();
	actor->RenderStyle = FRenderStyle(FRenderStyle::BLEND_RevSub, FACTOR_Src, FACTOR_One, STYLEF_FixedColor);
	const std::string text = Save(actor);
	// BLEND_RevSub, FACTOR_Src, FACTOR_One and STYLEF_FixedColor are written as 3, 2, 1 and 8, one
	// number per byte.
	EXPECT_NE(text.find("\"renderstyle\":[3,2,1,8]"), std::string::npos) << text;
	// In the packed word BlendOp 3 is the lowest byte and Flags 8 the highest, which gives
	// 0x08010203.
	Load(text, [&](AActor *loaded) { EXPECT_EQ(loaded->RenderStyle.PackedValue, 0x08010203u); });

	// A full save of an untouched actor shows the default style's four bytes in the same field
	// order.
	save_full = true;
	AActor *plain = Make();
	const std::string full = Save(plain);
	save_full = false;
	const FRenderStyle def = plain->RenderStyle;
	const std::string bytes = "[" + std::to_string(def.BlendOp) + "," + std::to_string(def.SrcAlpha) + "," +
	                          std::to_string(def.DestAlpha) + "," + std::to_string(def.Flags) + "]";
	EXPECT_NE(full.find("\"renderstyle\":" + bytes), std::string::npos) << full;

	// Only two bytes are given here. BlendOp becomes 7 and SrcAlpha becomes 3, while DestAlpha and
	// Flags keep the class default's values.
	Load("{\"actor\":0,\"objects\":[{\"classtype\":\"SerialTestActor\",\"renderstyle\":[7,3]}]}",
	    [&](AActor *loaded) {
		    EXPECT_EQ(loaded->RenderStyle, FRenderStyle(7, 3, def.DestAlpha, def.Flags));
	    });
}

TEST_F(ActorSerializeTest, ASwitchedActivationSurvivesAndOlderSavesReadTheDefault)
{
	PClassActor *cls = FixedClass("SerialTestSwitch", RUNTIME_CLASS(AActor));
	// deftype is 0x101.
	const int deftype = 0x100 | 0x1;
	reinterpret_cast<AActor *>(cls->DefaultInstance)->activationtype = deftype;
	AActor *actor = Make(cls);
	// One use of a switchable thing swaps its activate and deactivate bits.
	actor->activationtype ^= 0x1 | 0x2;
	// 0x101 ^ 0x3 is 0x102. That differs from the default, so it is written and read back.
	Load(Save(actor), [&](AActor *loaded) { EXPECT_EQ(loaded->activationtype, deftype ^ 0x3); });

	// This document has no activationtype key, as older saves lack it, so the field must come from
	// the class default 0x101 while health 5 still loads.
	const std::string older = "{\"actor\":0,\"objects\":[{\"classtype\":\"SerialTestSwitch\",\"health\":5}]}";
	Load(older, [&](AActor *loaded) {
		EXPECT_EQ(loaded->activationtype, deftype);
		EXPECT_EQ(loaded->health, 5);
	});
	// The class is reused, so its default is reset.
	reinterpret_cast<AActor *>(cls->DefaultInstance)->activationtype = 0;
}

// Used once, a switchable thing is on; after a save and a load the next use
// switches it off rather than on again.
TEST_F(ActorSerializeTest, ASwitchUsedOnceDeactivatesOnItsNextUseAfterALoad)
{
	PClassActor *cls = FixedClass("SerialTestToggle", RUNTIME_CLASS(AActor));
	reinterpret_cast<AActor *>(cls->DefaultInstance)->activationtype = THINGSPEC_Switch;
	AActor *actor = Make(cls);
	actor->activationtype = THINGSPEC_Switch;
	// The first use succeeds and leaves the switch holding its deactivate bit.
	ASSERT_TRUE(P_ActivateThingSpecial(actor, nullptr));
	EXPECT_EQ(actor->activationtype, THINGSPEC_Switch | THINGSPEC_Deactivate);
	Load(Save(actor), [&](AActor *loaded) {
		// The restored copy carries on from the saved bit. Its next use flips to the activate bit
		// instead of repeating the first use.
		ASSERT_TRUE(P_ActivateThingSpecial(loaded, nullptr));
		EXPECT_EQ(loaded->activationtype, THINGSPEC_Switch | THINGSPEC_Activate);
	});
	reinterpret_cast<AActor *>(cls->DefaultInstance)->activationtype = 0;
}

TEST_F(ActorSerializeTest, AfterTheLoadTheActorIsLinkedHashedAndNotInterpolated)
{
	AActor *actor = Make();
	actor->radius = 20;
	actor->Height = 56;
	// Clearing both flags lets SetOrigin link the actor into the sector list and the blockmap,
	// which the load must then rebuild.
	actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	actor->SetOrigin(Grid->CenterX(2), Grid->CenterY(1), 0, false);
	actor->tid = 4242;
	actor->angle = DAngle(30.);
	// A previous position far from the actor. The copy's Prev must not end up here.
	actor->Prev = DVector3(-1000, -1000, 0);
	std::string text = Save(actor);
	// The original is destroyed first, so the sector list, the blockmap and the TID hash can only
	// hold the copy.
	actor->Destroy();

	Load(text, [&](AActor *loaded) {
		// Set to a value no save holds, so the check below proves that PostSerialize itself resets
		// Prev to pos.
		loaded->Prev = DVector3(99, 99, 99);
		loaded->PostSerialize();
		EXPECT_EQ(loaded->Sector, Grid->Cell(2, 1));
		EXPECT_NE(loaded->touchingSectors, nullptr);
		bool insector = false;
		for (AActor *mo = Grid->Cell(2, 1)->thinglist; mo != nullptr; mo = mo->snext)
			insector |= mo == loaded;
		EXPECT_TRUE(insector);
		EXPECT_NE(loaded->BlockLinks, nullptr);
		EXPECT_TRUE(P_IsTIDUsed(4242));
		// 4242 & 127 is 18, so the copy must head bucket 18.
		EXPECT_EQ(AActor::TIDHash[4242 & 127], loaded);
		// Interpolation starts from where the actor is. Prev equals pos, PrevAngles takes the
		// saved yaw of 30, and PrevPortalGroup takes the group of its sector.
		EXPECT_EQ(loaded->Prev, loaded->pos);
		EXPECT_EQ(loaded->PrevAngles.Yaw.Degrees, 30.);
		EXPECT_EQ(loaded->PrevPortalGroup, Grid->Cell(2, 1)->PortalGroup);
	});
	// Closing the reader destroyed the copy, and with it the TID left the hash.
	EXPECT_FALSE(P_IsTIDUsed(4242));
}

TEST_F(ActorSerializeTest, ALoadedPlayerBodyWithoutSpeedGetsItsClassSpeed)
{
	PClassActor *cls = FixedClass("SerialTestPawn", RUNTIME_CLASS(APlayerPawn));
	reinterpret_cast<AActor *>(cls->DefaultInstance)->Speed = 1.25;
	auto *pawn = static_cast<APlayerPawn *>(Make(cls));
	pawn->player = &players[0];
	players[0].mo = pawn;
	// A player body with zero speed, while its class default is 1.25.
	pawn->Speed = 0;
	PClassActor *runner = FixedClass("SerialTestRunner", RUNTIME_CLASS(AActor));
	reinterpret_cast<AActor *>(runner->DefaultInstance)->Speed = 2;
	AActor *monster = Make(runner);
	// A non-player actor with the same zero speed and a nonzero class default, to show that the
	// rule depends on the player link.
	monster->Speed = 0;
	Load(Save(pawn), [&](AActor *loaded) {
		EXPECT_EQ(loaded->player, &players[0]);
		// The load alone keeps Speed at 0. Only PostSerialize puts in the class speed of 1.25.
		EXPECT_EQ(loaded->Speed, 0.);
		loaded->PostSerialize();
		EXPECT_EQ(loaded->Speed, 1.25);
		// Unlinked from players[0] before Close destroys the copy.
		loaded->player = nullptr;
	});
	Load(Save(monster), [&](AActor *loaded) {
		loaded->PostSerialize();
		EXPECT_EQ(loaded->Speed, 0.); // no player: kept
	});
}

TEST_F(ActorSerializeTest, ALoadedPlayerBodyInItsClassSpriteWearsThePlayersSkin)
{
	PClassActor *cls = FixedClass("SerialTestSkinned", RUNTIME_CLASS(APlayerPawn));
	static FState standing = {};
	standing.sprite = 5;
	standing.UseFlags = SUF_ACTOR;
	standing.Tics = -1;
	reinterpret_cast<AActor *>(cls->DefaultInstance)->SpawnState = &standing;
	reinterpret_cast<AActor *>(cls->DefaultInstance)->sprite = 5;
	FState other = standing;
	other.sprite = 6;
	// Skins is swapped for a one-entry table whose skin uses sprite 9, and it is restored at the
	// end.
	TArray<FPlayerSkin> savedskins = Skins;
	Skins.Clear();
	FPlayerSkin skin;
	skin.sprite = 9;
	Skins.Push(skin);
	players[0].cls = cls;

	struct Case
	{
		const char *name;
		bool ingame, noskin;
		FState *state;
		int sprite;
	} cases[] = {
	    {"the class sprite", true, false, &standing, 9},
	    {"not in the game", false, false, &standing, 5},
	    {"no skins for it", true, true, &standing, 5},
	    {"another sprite", true, false, &other, 5},
	};
	// Only the first case meets every condition: the player is in the game, there is no
	// MF4_NOSKIN, and the current state shows the class sprite 5. It alone gets the skin's 9. Each
	// other case breaks one condition and keeps 5.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		playeringame[0] = c.ingame;
		auto *pawn = static_cast<APlayerPawn *>(Make(cls));
		pawn->player = &players[0];
		// A nonzero speed keeps the class-speed rule of the previous test out of the way.
		pawn->Speed = 1;
		if (c.noskin)
			pawn->flags4 |= MF4_NOSKIN;
		Load(Save(pawn), [&](AActor *loaded) {
			// curstate is set on the copy just before PostSerialize, so each case picks the state
			// whose sprite is compared.
			loaded->curstate = c.state;
			loaded->PostSerialize();
			EXPECT_EQ(loaded->sprite, c.sprite);
			// Both links are cleared so that Close destroys a copy no longer tied to players[0] or
			// to a state on this stack.
			loaded->player = nullptr;
			loaded->curstate = nullptr;
		});
		pawn->player = nullptr;
	}
	// The shared player and skin state goes back as it was.
	playeringame[0] = false;
	players[0].cls = nullptr;
	Skins = savedskins;
	reinterpret_cast<AActor *>(cls->DefaultInstance)->SpawnState = nullptr;
}

// A player's pawn writes its own keys after the actor's, in savegame order
// and spelling, each only when it differs from the class default.
TEST_F(ActorSerializeTest, APawnWritesItsOwnKeysAfterTheActorsInOrder)
{
	PClassActor *pawnclass = FixedClass("SerialTestPawn", RUNTIME_CLASS(APlayerPawn));
	auto *pawn = static_cast<APlayerPawn *>(Make(pawnclass));
	// The pawn's own keys, in document order.
	const std::vector<std::string> pawnorder = {"jumpz", "maxhealth", "bonushealth", "runhealth", "spawnmask",
	    "forwardmove1", "forwardmove2", "sidemove1", "sidemove2", "scoreicon", "invfirst", "invsel", "morphweapon",
	    "damagefade", "playerflags", "flechettetype", "gruntspeed", "fallingscreammin", "fallingscreammaxn",
	    "userange", "aircapacity", "viewheight", "viewbob", "fullheight"};
	// Picks the pawn's own keys out of a document's keys. Comparing with reverse iterators checks
	// that they are exactly the last keys written.
	auto pawnkeys = [&](const std::vector<std::string> &keys) {
		std::vector<std::string> own;
		for (const std::string &key : keys)
		{
			if (std::find(pawnorder.begin(), pawnorder.end(), key) != pawnorder.end())
				own.push_back(key);
		}
		// They come last, after every key of the actor.
		EXPECT_TRUE(std::equal(own.rbegin(), own.rend(), keys.rbegin()));
		return own;
	};
	// An unchanged pawn writes none of its own keys.
	EXPECT_EQ(pawnkeys(Keys(Save(pawn))), std::vector<std::string>());

	auto *item = static_cast<AInventory *>(Make(RUNTIME_CLASS(AInventory)));
	pawn->JumpZ = 12.5;
	pawn->FallingScreamMaxSpeed = 40;
	pawn->InvSel = item;
	pawn->DamageFade = {1, 2, 3, 4};
	const std::string text = Save(pawn);
	// The four keys follow document order, not the order they were set. fallingscreammaxn for
	// FallingScreamMaxSpeed therefore lands after damagefade.
	EXPECT_EQ(pawnkeys(Keys(text)), (std::vector<std::string>{"jumpz", "invsel", "damagefade", "fallingscreammaxn"}));
	Load(text, [&](AActor *loaded) {
		auto *copy = static_cast<APlayerPawn *>(loaded);
		EXPECT_EQ(copy->JumpZ, 12.5);
		EXPECT_EQ(copy->FallingScreamMaxSpeed, 40.);
		EXPECT_EQ(copy->DamageFade.r, 3);
		EXPECT_EQ(copy->DamageFade.a, 4);
		// InvSel is an object pointer, so the copy gets a restored item rather than the original.
		EXPECT_NE(copy->InvSel, nullptr);
	});

	// Cleared so the full save below has both inventory pointers null.
	pawn->InvSel = nullptr;
	save_full = true;
	const std::vector<std::string> full = pawnkeys(Keys(Save(pawn)));
	save_full = false;
	// The full save holds every pawn key except invfirst and invsel, because null object pointers
	// stay out even then.
	EXPECT_EQ(full, (std::vector<std::string>{"jumpz", "maxhealth", "bonushealth", "runhealth", "spawnmask",
	                    "forwardmove1", "forwardmove2", "sidemove1", "sidemove2", "scoreicon", "morphweapon",
	                    "damagefade", "playerflags", "flechettetype", "gruntspeed", "fallingscreammin",
	                    "fallingscreammaxn", "userange", "aircapacity", "viewheight", "viewbob", "fullheight"}));
}

// An item writes its own keys after the actor's; the owner always, the rest
// only when they differ from the class default. The pickup flash and the
// alternative HUD icon are not saved.
TEST_F(ActorSerializeTest, AnItemWritesItsOwnKeysAfterTheActorsInOrder)
{
	PClassActor *itemclass = FixedClass("SerialTestItem", RUNTIME_CLASS(AInventory));
	auto *item = static_cast<AInventory *>(Make(itemclass));
	const std::vector<std::string> itemorder = {"owner", "amount", "maxamount", "interhubamount", "respawntics",
	    "itemflags", "icon", "pickupsound", "spawnpointclass", "droptime"};
	auto itemkeys = [&](const std::vector<std::string> &keys) {
		std::vector<std::string> own;
		for (const std::string &key : keys)
		{
			if (std::find(itemorder.begin(), itemorder.end(), key) != itemorder.end())
				own.push_back(key);
		}
		EXPECT_TRUE(std::equal(own.rbegin(), own.rend(), keys.rbegin()));
		return own;
	};
	// An unchanged item without an owner writes none of its own keys.
	EXPECT_EQ(itemkeys(Keys(Save(item))), std::vector<std::string>());

	AActor *owner = Make();
	item->Owner = owner;
	item->Amount = 7;
	item->ItemFlags = IF_INVBAR | IF_TOSSED;
	item->DropTime = 12;
	item->SpawnPointClass = static_cast<PClassActor *>(Cls);
	// PickupFlash and AltHUDIcon differ from the default but have no key. They are absent from the
	// list below, and the copy's PickupFlash comes back null.
	item->PickupFlash = static_cast<PClassActor *>(Cls);
	item->AltHUDIcon = FTextureID(5);
	const std::string text = Save(item);
	EXPECT_EQ(itemkeys(Keys(text)), (std::vector<std::string>{"owner", "amount", "itemflags", "spawnpointclass", "droptime"}));
	Load(text, [&](AActor *loaded) {
		auto *copy = static_cast<AInventory *>(loaded);
		EXPECT_EQ(copy->Amount, 7);
		EXPECT_EQ(copy->ItemFlags, uint32_t(IF_INVBAR | IF_TOSSED));
		EXPECT_EQ(copy->DropTime, 12);
		EXPECT_EQ(copy->SpawnPointClass, Cls);
		// The owner comes back as a restored copy, so only its presence is checked.
		EXPECT_NE(copy->Owner, nullptr);
		EXPECT_EQ(copy->PickupFlash, nullptr);
	});
	item->Owner = nullptr;
}

// A weapon writes its own keys after the item's; the ammunition and sister
// links always, the rest only when they differ from the class default. The
// ammunition, projectile and sister classes, the slot and the combat
// distance are not saved.
TEST_F(ActorSerializeTest, AWeaponWritesItsOwnKeysAfterTheItemsInOrder)
{
	PClassActor *weaponclass = FixedClass("SerialTestWeapon", RUNTIME_CLASS(AWeapon));
	PClassActor *ammoclass = FixedClass("SerialTestAmmo", RUNTIME_CLASS(AInventory));
	auto *weapon = static_cast<AWeapon *>(Make(weaponclass));
	const std::vector<std::string> weaponorder = {"weaponflags", "ammogive1", "ammogive2", "minammo1", "minammo2",
	    "ammouse1", "ammouse2", "kickback", "yadjust", "upsound", "readysound", "selectionorder", "ammo1", "ammo2",
	    "sisterweapon", "givenasmorphweapon", "altfire", "reloadcounter", "bobstyle", "bobspeed", "bobrangex",
	    "bobrangey", "fovscale", "crosshair", "minselammo1", "minselammo2"};
	auto weaponkeys = [&](const std::vector<std::string> &keys) {
		std::vector<std::string> own;
		for (const std::string &key : keys)
		{
			if (std::find(weaponorder.begin(), weaponorder.end(), key) != weaponorder.end())
				own.push_back(key);
		}
		// The weapon's keys come last.
		EXPECT_TRUE(std::equal(own.rbegin(), own.rend(), keys.rbegin()));
		return own;
	};
	EXPECT_EQ(weaponkeys(Keys(Save(weapon))), std::vector<std::string>());

	auto *ammo = static_cast<AInventory *>(Make(ammoclass));
	auto *sister = static_cast<AWeapon *>(Make(weaponclass));
	weapon->Ammo1 = ammo;
	weapon->SisterWeapon = sister;
	weapon->WeaponFlags = WIF_POWERED_UP | WIF_DEHAMMO;
	weapon->AmmoUse1 = 3;
	weapon->YAdjust = 1.5f;
	// Sounds are saved by name.
	const TArray<sfxinfo_t> savedsounds = S_sfx;
	// An empty table first gets an entry of its own, so the test sound never takes index 0.
	if (S_sfx.Size() == 0)
		S_AddSoundLump("{ no sound }", -1);
	const FSoundID upsound(S_AddSoundLump("serialtest/up", -1));
	// Rehashed so that the new name can be found when the upsound key is read back.
	S_HashSounds();
	weapon->UpSound = upsound;
	weapon->bAltFire = true;
	weapon->FOVScale = 0.75f;
	weapon->MinSelAmmo2 = 4;
	// These three are changed but have no key. They are missing from the expected list, and the
	// copy shows the class default instead.
	weapon->AmmoType1 = ammoclass;
	weapon->MoveCombatDist = 99.;
	weapon->SlotNumber = 3;
	const std::string text = Save(weapon);
	EXPECT_EQ(weaponkeys(Keys(text)), (std::vector<std::string>{"weaponflags", "ammouse1", "yadjust", "upsound",
	                                      "ammo1", "sisterweapon", "altfire", "fovscale", "minselammo2"}));
	Load(text, [&](AActor *loaded) {
		auto *copy = static_cast<AWeapon *>(loaded);
		EXPECT_EQ(copy->WeaponFlags, uint32_t(WIF_POWERED_UP | WIF_DEHAMMO));
		EXPECT_EQ(copy->AmmoUse1, 3);
		EXPECT_EQ(copy->YAdjust, 1.5f);
		EXPECT_EQ(copy->UpSound, upsound);
		EXPECT_TRUE(copy->bAltFire);
		EXPECT_EQ(copy->FOVScale, 0.75f);
		EXPECT_EQ(copy->MinSelAmmo2, 4);
		ASSERT_NE(copy->Ammo1, nullptr);
		EXPECT_EQ(copy->Ammo1->GetClass(), ammoclass);
		// Ammo2 was never set, so nothing is written for it and it stays null.
		EXPECT_EQ(copy->Ammo2, nullptr);
		ASSERT_NE(copy->SisterWeapon, nullptr);
		EXPECT_EQ(copy->SisterWeapon->GetClass(), weaponclass);
		// Class data, from the default.
		EXPECT_EQ(copy->AmmoType1, nullptr);
		EXPECT_EQ(copy->MoveCombatDist, 0.);
		EXPECT_EQ(copy->SlotNumber, 0);
	});
	// The sound table and its hash go back to their state before the test.
	S_sfx = savedsounds;
	S_HashSounds();

	// A file that puts the "no change" marker (-1) behind the ammunition or
	// the sister weapon has invalid references, read as none.
	std::string hostile = text;
	for (const char *key : {"\"ammo1\":", "\"sisterweapon\":"})
	{
		// Each key is found in the saved text, and the object index after its colon is replaced
		// with -1.
		const size_t at = hostile.find(key);
		ASSERT_NE(at, std::string::npos) << key;
		const size_t start = at + strlen(key);
		// The digits and spaces after the colon form the index. The search stops at the comma or
		// brace that follows it.
		const size_t end = hostile.find_first_not_of("0123456789 ", start);
		hostile.replace(start, end - start, "-1");
	}
	FSerializer arc;
	OpenDocument(arc, hostile);
	AActor *loaded = nullptr;
	std::string failure;
	try
	{
		// Each bad reference is counted as an error, and the read goes on instead of stopping.
		Serialize(arc, "actor", loaded, static_cast<AActor **>(nullptr));
		// The errors fail the load as it ends.
		arc.Close();
	}
	catch (const CRecoverableError &err)
	{
		failure = err.GetMessage();
	}
	// Two bad references give two errors, reported through the exception that Close throws.
	EXPECT_EQ(failure, "2 errors parsing JSON") << hostile;
}

} // namespace
