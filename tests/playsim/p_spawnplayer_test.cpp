// A player's body: the services of the player code called in order, the
// spot it appears at, what it takes over from the old body and which
// scripts start.

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/calltrace.h"
#include "core/colormatcher.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_bodyque.h"
#include "gameflow/g_game.h"
#include "support/sound_harness.h"
#include "video/gi.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "objects/symbols.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "playsim/actor_random.h"
#include "playsim/mapthing_testing.h"
#include "scripting/vm/vmfunction.h"
#include "scripting/vm/vmvirtual.h"
#include "statusbar/sbar.h"
#include "support/net_command_runner.h"
#include "support/palette_builder.h"
#include "textures/r_sprites.h"
#include "video/r_translate.h"
#include "video/v_palette.h"

namespace
{

// The bodies a script OnRespawn ran for.
std::vector<AActor *> Respawned;

int OnRespawnOverride(VMValue *params, TArray<VMValue> &, int numparams, VMReturn *, int)
{
	EXPECT_EQ(numparams, 1);
	Respawned.push_back(static_cast<AActor *>(static_cast<DObject *>(params[0].a)));
	return 0;
}

// A status bar of the game data: which players it was attached to.
struct FRecordingBar : DBaseStatusBar
{
	void AttachToPlayer(player_t *player) override { Attached.push_back(player); }
	std::vector<player_t *> Attached;
};

class SpawnPlayerTest : public MapThingTest
{
protected:
	void SetUp() override
	{
		MapThingTest::SetUp();
		Respawned.clear();
		// The smoothing reset of prediction notes its calls in the trace.
		CallTrace.Start();
		// The pawn class declares OnRespawn in slot 0, as the engine's
		// scripts would, before the first body looks it up.
		PClass *pawn = RUNTIME_CLASS(APlayerPawn);
		if (pawn->TypeSymbols.FindSymbol(FName("OnRespawn"), false) == nullptr)
		{
			auto *impl = new VMNativeFunction([](VMValue *, TArray<VMValue> &, int, VMReturn *, int) { return 0; },
			    FName("OnRespawn"));
			impl->VirtualIndex = 0;
			auto *symbol = new PFunction(pawn, FName("OnRespawn"));
			TArray<uint32_t> flags;
			TArray<FName> argnames;
			symbol->AddVariant(nullptr, flags, argnames, impl, 0, 0);
			pawn->TypeSymbols.AddSymbol(symbol);
		}
	}
	void TearDown() override
	{
		for (TGCPtr<AActor> &slot : bodyque)
			slot = nullptr;
		gameaction = EGameAction::Nothing;
		i_compatflags2 = 0;
		StatusBar = nullptr;
		demoplayback = demorecording = false;
		chasedemo = false;
		for (player_t &player : players)
			player.cheats = 0;
		CallTrace.Stop();
		MapThingTest::TearDown();
	}

	FPlayerStart Start(int column, int row, int16_t angle = 0) const
	{
		FPlayerStart start;
		start.pos = DVector3(Grid->CenterX(column), Grid->CenterY(row), 0);
		start.angle = angle;
		start.type = 1;
		return start;
	}

	// The calls of the player and script services, in order.
	static std::vector<std::string> Services()
	{
		static const std::set<std::string> names = {"P_PredictionLerpReset",
		    "FBehavior::StaticStartTypedScripts",
		    "FBehavior::StaticStopMyScripts"};
		std::vector<std::string> calls;
		// The reset comes before every other service of a spawn.
		for (const FString &call : CallTrace.Calls)
		{
			if (call.Compare("P_PredictionLerpReset") == 0)
				calls.push_back(Call("P_PredictionLerpReset"));
		}
		for (const std::string &call : Calls())
		{
			if (names.count(call.substr(0, call.find('('))) != 0)
				calls.push_back(call);
		}
		return calls;
	}

	template<class... Args>
	static std::string Call(const char *service, const Args &...args)
	{
		return StandInCall(service, args...).GetChars();
	}
};

TEST_F(SpawnPlayerTest, NoBodyForWhatIsNotThere)
{
	Join(0);
	FPlayerStart start = Start(1, 0);
	EXPECT_EQ(SpawnPlayer(nullptr, 0), nullptr);
	EXPECT_EQ(SpawnPlayer(&start, -1), nullptr);
	EXPECT_EQ(SpawnPlayer(&start, MAXPLAYERS), nullptr);
	EXPECT_EQ(SpawnPlayer(&start, 1), nullptr); // not in the game
	EXPECT_EQ(players[1].mo, nullptr);
	EXPECT_EQ(Services(), std::vector<std::string>());
}

TEST_F(SpawnPlayerTest, EnteringTheLevel)
{
	PClassActor *pawn = Join(0);
	players[0].playerstate = EPlayerState::Enter;
	players[0].fixedcolormap = 3;
	players[0].damagecount = 9;
	// A layer left from before and a change to no weapon: the new body's
	// weapon layers start afresh, with no weapon coming.
	new DPSprite(&players[0], nullptr, 5);
	players[0].PendingWeapon = nullptr;
	FPlayerStart start = Start(1, 0, 90);
	AActor *body = SpawnPlayer(&start, 0);
	ASSERT_NE(body, nullptr);
	EXPECT_EQ(players[0].psprites, nullptr);
	EXPECT_EQ(players[0].PendingWeapon.ForceGet(), WP_NOCHANGE);
	EXPECT_EQ(players[0].ReadyWeapon, nullptr);

	EXPECT_EQ(body->GetClass(), pawn);
	EXPECT_EQ(body->pos, DVector3(start.pos.XY(), 0.));
	EXPECT_EQ(body->angle.Degrees, 90.);
	EXPECT_EQ(body->FriendPlayer, 1);
	EXPECT_EQ(body->player, &players[0]);
	EXPECT_EQ(players[0].mo, body);
	EXPECT_EQ(players[0].camera, body);
	EXPECT_EQ(players[0].playerstate, EPlayerState::Live);
	// The record was reset for the new life: buttons held through the
	// entry do nothing until they are let go.
	EXPECT_EQ(players[0].oldbuttons, ~0u);
	EXPECT_TRUE(players[0].attackdown);
	EXPECT_EQ(players[0].viewheight, 41.);
	EXPECT_EQ(players[0].fixedcolormap, -1);
	EXPECT_EQ(players[0].damagecount, 0);

	const std::vector<std::string> expected = {
	    Call("P_PredictionLerpReset"),
	    Call("FBehavior::StaticStartTypedScripts", 4, body, true, 0, false),
	};
	EXPECT_EQ(Services(), expected);
}

TEST_F(SpawnPlayerTest, ATemporaryBodyRunsNoScriptsTakesNoWeaponsAndNoInventory)
{
	Join(0);
	FPlayerStart start = Start(1, 0);
	AActor *old = SpawnPlayer(&start, 0);
	ASSERT_NE(old, nullptr);

	// A live player with a body of its own: the new body takes its place.
	HeardLog().Clear();
	CallTrace.Calls.Clear();
	FPlayerStart second = Start(2, 1);
	AActor *body = SpawnPlayer(&second, 0, SPF_WEAPONFULLYUP);
	ASSERT_NE(body, nullptr);
	std::vector<std::string> expected = {
	    Call("P_PredictionLerpReset"),
	    Call("FBehavior::StaticStopMyScripts", old),
	    Call("FBehavior::StaticStartTypedScripts", 4, body, true, 0, false),
	};
	EXPECT_EQ(Services(), expected);

	HeardLog().Clear();
	CallTrace.Calls.Clear();
	AActor *travel = SpawnPlayer(&start, 0, SPF_TEMPPLAYER);
	ASSERT_NE(travel, nullptr);
	expected = {Call("P_PredictionLerpReset")};
	EXPECT_EQ(Services(), expected);

	// Restoring a savegame starts no enter scripts for a live player.
	savegamerestore = true;
	HeardLog().Clear();
	CallTrace.Calls.Clear();
	AActor *restored = SpawnPlayer(&start, 0);
	savegamerestore = false;
	ASSERT_NE(restored, nullptr);
	for (const std::string &call : Services())
		EXPECT_EQ(call.find("StaticStartTypedScripts"), std::string::npos) << call;
}

TEST_F(SpawnPlayerTest, ARebornPlayerTakesTheOldBodysPlace)
{
	Join(0);
	FPlayerStart start = Start(1, 0);
	AActor *old = SpawnPlayer(&start, 0);
	ASSERT_NE(old, nullptr);
	AActor *hunter = Place(Grid->CenterX(2), Grid->CenterY(1));
	hunter->LastHeard = old;
	hunter->target = old;
	Grid->Cell(0, 0)->SoundTarget = old;
	bodyque[3] = old;

	players[0].playerstate = EPlayerState::Reborn;
	HeardLog().Clear();
	CallTrace.Calls.Clear();
	AActor *body = SpawnPlayer(&start, 0);
	ASSERT_NE(body, nullptr);
	// What heard the old body forgets it; what aimed at it aims at the new
	// one; the corpse queue keeps the corpse.
	EXPECT_EQ(hunter->LastHeard, nullptr);
	EXPECT_EQ(hunter->target, body);
	EXPECT_EQ(Grid->Cell(0, 0)->SoundTarget, nullptr);
	EXPECT_EQ(bodyque[3], old);
	EXPECT_EQ(players[0].mo, body);

	const std::vector<std::string> expected = {
	    Call("P_PredictionLerpReset"),
	    Call("FBehavior::StaticStartTypedScripts", 2, body, true, 0, false),
	};
	EXPECT_EQ(Services(), expected);
}

TEST_F(SpawnPlayerTest, TheInventoryRulesOfTheGameMode)
{
	Join(0);
	FPlayerStart start = Start(1, 0);
	AActor *old = SpawnPlayer(&start, 0);
	ASSERT_NE(old, nullptr);

	struct Case
	{
		const char *what;
		bool multi;
		int dm;
		bool allowrespawn;
		const char *service; // null: none
	} cases[] = {
	    {"deathmatch", true, 1, false, "APlayerPawn::GiveDeathmatchInventory"},
	    {"cooperative", true, 0, false, "APlayerPawn::FilterCoopRespawnInventory"},
	    {"single player with respawning", false, 0, true, "APlayerPawn::FilterCoopRespawnInventory"},
	    {"single player", false, 0, false, nullptr},
	};
	for (const Case &c : cases)
	{
		multiplayer = c.multi;
		SetServerVar(deathmatch, c.dm);
		level.flags2 = c.allowrespawn ? uint32_t(LEVEL2_ALLOWRESPAWN) : 0u;
		players[0].playerstate = EPlayerState::Reborn;
		players[0].mo = static_cast<APlayerPawn *>(old);
		// Only a cooperative respawn moves the old body's items over.
		auto *item = static_cast<AInventory *>(RUNTIME_CLASS(AInventory)->CreateNew());
		old->AddInventory(item);
		AActor *body = SpawnPlayer(&start, 0);
		ASSERT_NE(body, nullptr) << c.what;
		// Otherwise the old body's items go with it.
		const bool moved = c.service != nullptr && strcmp(c.service, "APlayerPawn::FilterCoopRespawnInventory") == 0;
		EXPECT_EQ(!(item->ObjFlags & ObjDestroyed), moved) << c.what;
		EXPECT_EQ(body->Inv == item, moved) << c.what;
		if (moved)
		{
			EXPECT_EQ(item->Owner, body) << c.what;
			item->Destroy();
		}
	}
}

TEST_F(SpawnPlayerTest, TheSameSpawnSpotNeedsAllSixConditions)
{
	Join(0);
	FPlayerStart start = Start(1, 0);
	const DVector2 fell(Grid->CenterX(2) + 5, Grid->CenterY(1) - 7);
	AActor *killer = Place(Grid->CenterX(0), Grid->CenterY(0));
	sector_t *where = Grid->Cell(2, 1);

	enum Broken
	{
		None,
		NoFlag,
		NotReborn,
		Deathmatch,
		WorldDone,
		NoRespawnSector,
		NoAttacker,
		Telefragged,
	};
	struct Case
	{
		Broken broken;
		bool onthespot;
	} cases[] = {{None, true}, {NoFlag, false}, {NotReborn, false}, {Deathmatch, false}, {WorldDone, false},
	    {NoRespawnSector, false}, {NoAttacker, false}, {Telefragged, false}};
	for (const Case &c : cases)
	{
		players[0].playerstate = EPlayerState::Live;
		AActor *old = SpawnPlayer(&start, 0);
		ASSERT_NE(old, nullptr);
		old->SetOrigin(fell.X, fell.Y, 0, false);
		old->angle = DAngle(33.);
		SetServerVar(dmflags2, c.broken == NoFlag ? 0 : DF2_SAME_SPAWN_SPOT);
		players[0].playerstate = c.broken == NotReborn ? EPlayerState::Live : EPlayerState::Reborn;
		SetServerVar(deathmatch, c.broken == Deathmatch ? 1 : 0);
		gameaction = c.broken == WorldDone ? EGameAction::WorldDone : EGameAction::Nothing;
		where->Flags = c.broken == NoRespawnSector ? uint32_t(SECF_NORESPAWN) : 0u;
		players[0].attacker = c.broken == NoAttacker ? nullptr : killer;
		where->damageamount = c.broken == Telefragged ? 1000000 : 999999;

		AActor *body = SpawnPlayer(&start, 0);
		ASSERT_NE(body, nullptr) << c.broken;
		if (c.onthespot)
		{
			EXPECT_EQ(body->pos.XY(), fell) << c.broken;
			EXPECT_EQ(body->angle.Degrees, 33.) << c.broken;
		}
		else
		{
			EXPECT_EQ(body->pos.XY(), start.pos.XY()) << c.broken;
			EXPECT_EQ(body->angle.Degrees, 0.) << c.broken;
		}
	}
	where->Flags = 0;
	where->damageamount = 0;
	SetServerVar(dmflags2, 0);
	SetServerVar(deathmatch, 0);
}

TEST_F(SpawnPlayerTest, AnglesFogAndALowCeiling)
{
	GridLevelDesc desc;
	desc.heights = {{0, 128}, {0, 128}, {0, 40}, {0, 128}, {0, 128}, {0, 128}};
	// The fixture's level goes before this one is loaded in its place.
	Grid.reset();
	Load(desc);
	Join(0);

	FPlayerStart start = Start(1, 0, 90);
	i_compatflags2 = COMPATF2_BADANGLES;
	EXPECT_EQ(SpawnPlayer(&start, 0)->angle.Degrees, 90. + 0.01);
	i_compatflags2 = 0;

	// Other machines see fog 20 units in front of a new body, lifted by the
	// game's fog height and aimed at the body.
	PClassActor *fogClass = Shown("ArrivalFog");
	Defaults(players[0].cls)->TeleFogDestType = fogClass;
	multiplayer = true;
	AActor *body = SpawnPlayer(&start, 0);
	multiplayer = false;
	Defaults(players[0].cls)->TeleFogDestType = nullptr;
	const DVector3 fog(body->pos.X + body->angle.Cos() * 20., body->pos.Y + body->angle.Sin() * 20.,
	    body->pos.Z + gameinfo.telefogheight);
	std::vector<AActor *> fogs;
	FThinkerIterator it(fogClass);
	while (DThinker *thinker = it.Next(true))
		fogs.push_back(static_cast<AActor *>(thinker));
	ASSERT_EQ(fogs.size(), 1u);
	EXPECT_EQ(fogs[0]->pos, fog);
	EXPECT_EQ(fogs[0]->target.Get(), body);
	fogs[0]->Destroy();

	// A body taller than the room hangs from the ceiling.
	FPlayerStart low = Start(2, 0);
	AActor *squeezed = SpawnPlayer(&low, 0);
	EXPECT_EQ(squeezed->pos.Z, 40. - 56.);
}

TEST_F(SpawnPlayerTest, ADeathmatchPlayerWithoutAChoiceGetsARandomClass)
{
	Join(0);
	PClassActor *second = Shown("Second", static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)));
	PlayerClasses.Push({second});
	multiplayer = true;
	SetServerVar(deathmatch, 1);
	FPlayerStart start = Start(1, 0);
	for (int seed : {3, 4, 5, 6})
	{
		players[0].cls = nullptr;
		pr_multiclasschoice.Init(seed);
		const int expected = int(pr_multiclasschoice() % 2);
		pr_multiclasschoice.Init(seed);
		AActor *body = SpawnPlayer(&start, 0);
		ASSERT_NE(body, nullptr);
		EXPECT_EQ(players[0].CurrentPlayerClass, expected) << seed;
		EXPECT_EQ(body->GetClass(), PlayerClasses[expected].Type) << seed;
	}
}

TEST_F(SpawnPlayerTest, EnteringAndRebornBodiesRunTheScriptOnRespawn)
{
	PClassActor *pawn = Join(0);
	ASSERT_EQ(pawn->VirtualTable.Size(), 0u);
	pawn->VirtualTable.Push(new VMNativeFunction(OnRespawnOverride, FName("OnRespawn")));
	FPlayerStart start = Start(1, 0);
	struct Case
	{
		EPlayerState state;
		bool runs;
	} cases[] = {{EPlayerState::Enter, true}, {EPlayerState::Reborn, true}, {EPlayerState::Live, false}};
	for (const Case &c : cases)
	{
		Respawned.clear();
		players[0].playerstate = c.state;
		AActor *body = SpawnPlayer(&start, 0);
		ASSERT_NE(body, nullptr);
		EXPECT_EQ(Respawned, c.runs ? std::vector<AActor *>{body} : std::vector<AActor *>{}) << int(c.state);
	}
}

TEST_F(SpawnPlayerTest, TheStatusBarFollowsTheConsolePlayerOrThePlayerItShows)
{
	Join(0);
	Join(1);
	consoleplayer = 0;
	FPlayerStart start = Start(1, 0);
	FPlayerStart other = Start(2, 1);
	// Without a bar a body still comes.
	ASSERT_NE(SpawnPlayer(&start, 0), nullptr);

	auto *bar = new FRecordingBar;
	StatusBar = bar;
	ASSERT_NE(SpawnPlayer(&start, 0), nullptr);
	ASSERT_NE(SpawnPlayer(&other, 1), nullptr);
	EXPECT_EQ(bar->Attached, std::vector<player_t *>{&players[0]});
	// The bar shows the other player: its new body takes the bar.
	bar->ShownPlayer = &players[1];
	ASSERT_NE(SpawnPlayer(&other, 1), nullptr);
	EXPECT_EQ(bar->Attached, std::vector<player_t *>({&players[0], &players[1]}));
	StatusBar = nullptr;
	bar->Destroy();
}

TEST_F(SpawnPlayerTest, ADemoWithTheChaseCameraSetsExactlyThatCheat)
{
	Join(0);
	FPlayerStart start = Start(1, 0);
	struct Case
	{
		bool playback, recording, chase;
		int cheats;
	} cases[] = {
	    {true, false, true, CHEAT_CHASECAM},
	    {false, true, true, CHEAT_CHASECAM},
	    {false, false, true, CHEAT_GODMODE | CHEAT_NOCLIP2},
	    {true, false, false, CHEAT_GODMODE | CHEAT_NOCLIP2},
	};
	for (const Case &c : cases)
	{
		demoplayback = c.playback;
		demorecording = c.recording;
		chasedemo = c.chase;
		players[0].cheats = CHEAT_GODMODE | CHEAT_NOCLIP2;
		ASSERT_NE(SpawnPlayer(&start, 0), nullptr);
		EXPECT_EQ(players[0].cheats, c.cheats) << c.playback << c.recording << c.chase;
	}
}

TEST_F(SpawnPlayerTest, TheBodyWearsTheUsersSkinAndThePlayersTranslation)
{
	PClassActor *pawn = Join(0);
	const TArray<FPlayerSkin> savedskins = Skins;
	Skins.Clear();
	// The class's own skin first, then two skins the class may wear.
	ASSERT_GE(PlayerClasses.Size(), 1u);
	const TArray<int> savedlist = PlayerClasses[0].Skins;
	PlayerClasses[0].Skins.Clear();
	for (int skin : {1, 2, 0})
		PlayerClasses[0].Skins.Push(skin);
	const char *names[] = {"base", "Rider", "Ghost"};
	const int skinsprites[] = {5, 7, 9};
	for (int i = 0; i < 3; i++)
	{
		FPlayerSkin skin;
		skin.SkinName = names[i];
		skin.sprite = skinsprites[i];
		Skins.Push(skin);
	}
	FBaseCVar *userskin = C_CreateCVar(nullptr, CVT_Int, 0);
	players[0].userinfo.Insert(FName("Skin"), userskin);
	FPlayerStart start = Start(1, 0);

	struct Case
	{
		int chosen;
		bool noskin, donttranslate;
		int skin, sprite;
	} cases[] = {
	    {2, false, false, 2, 9},
	    {1, false, false, 1, 7},
	    {0, false, false, 0, 5},
	    // A skin number beyond the table falls back to the class's own.
	    {7, false, false, 0, 5},
	    // A body that wears no skin keeps the sprite of its state.
	    {2, true, false, 2, -1},
	    {2, false, true, 2, 9},
	};
	const int ownsprite = TestSpriteIndex("THNG");
	for (const Case &c : cases)
	{
		UCVarValue value;
		value.AsInt = c.chosen;
		userskin->ForceSet(value, CVT_Int);
		AActor *defaults = Defaults(pawn);
		defaults->flags4 = c.noskin ? (defaults->flags4 | MF4_NOSKIN) : (defaults->flags4 & ~MF4_NOSKIN);
		defaults->flags2 =
		    c.donttranslate ? (defaults->flags2 | MF2_DONTTRANSLATE) : (defaults->flags2 & ~MF2_DONTTRANSLATE);
		defaults->Translation = 0;
		AActor *body = SpawnPlayer(&start, 0);
		ASSERT_NE(body, nullptr) << c.chosen;
		EXPECT_EQ(players[0].userinfo.GetSkin(), c.skin) << c.chosen;
		EXPECT_EQ(body->sprite, c.sprite < 0 ? ownsprite : c.sprite) << c.chosen;
		EXPECT_EQ(body->Translation, c.donttranslate ? 0u : uint32_t(TRANSLATION(TRANSLATION_Players, 0)))
		    << c.chosen;
	}
	players[0].userinfo.Remove(FName("Skin"));
	delete userskin;
	Skins = savedskins;
	PlayerClasses[0].Skins = savedlist;
}

TEST_F(SpawnPlayerTest, TheSlotsTranslationIsBuiltUnlessTheBodyRefusesOne)
{
	PClassActor *pawn = Join(0);
	// Greys throughout, so that the recoloured range shows as a change.
	PaletteBytes pal = GreyPalette();
	GPalette.SetPalette(pal.data());
	ColorMatcher.SetPalette(GPalette.Colors);
	const int savedgame = gameinfo.gametype;
	gameinfo.gametype = 2;
	const TArray<FPlayerSkin> savedskins = Skins;
	Skins.Clear();
	FPlayerSkin skin;
	skin.SkinName = "base";
	skin.range0start = 112;
	skin.range0end = 127;
	Skins.Push(skin);
	FBaseCVar *color = C_CreateCVar(nullptr, CVT_Int, 0);
	UCVarValue value;
	value.AsInt = 0xFFFFFF;
	color->ForceSet(value, CVT_Int);
	players[0].userinfo.Insert(FName("Color"), color);
	FPlayerStart start = Start(1, 0);

	for (bool refuses : {false, true})
	{
		R_InitTranslationTables();
		AActor *defaults = Defaults(pawn);
		defaults->flags2 = refuses ? (defaults->flags2 | MF2_DONTTRANSLATE) : (defaults->flags2 & ~MF2_DONTTRANSLATE);
		ASSERT_NE(SpawnPlayer(&start, 0), nullptr);
		EXPECT_EQ(translationtables[TRANSLATION_Players][0]->IsIdentity(), refuses) << refuses;
		// Other slots are left alone.
		EXPECT_TRUE(translationtables[TRANSLATION_Players][1]->IsIdentity()) << refuses;
		R_DeinitTranslationTables();
	}

	players[0].userinfo.Remove(FName("Color"));
	delete color;
	Skins = savedskins;
	gameinfo.gametype = savedgame;
	ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
}

// Every new body starts with the level's air supply scaled by its class's
// capacity; without one the air never runs out.
TEST_F(SpawnPlayerTest, ANewBodyStartsWithAFullAirSupply)
{
	PClassActor *pawn = Join(0);
	FPlayerStart start = Start(1, 0);
	auto *defaults = reinterpret_cast<APlayerPawn *>(Defaults(pawn));
	const double savedcapacity = defaults->AirCapacity;
	const int savedtime = level.time, savedair = level.airsupply;
	defaults->AirCapacity = 0.5;
	level.time = 10;
	level.airsupply = 700;
	players[0].air_finished = 0;
	AActor *body = SpawnPlayer(&start, 0);
	ASSERT_NE(body, nullptr);
	EXPECT_EQ(players[0].air_finished, 10 + 350);

	level.airsupply = 0;
	AActor *temp = SpawnPlayer(&start, 0, SPF_TEMPPLAYER);
	ASSERT_NE(temp, nullptr);
	EXPECT_EQ(players[0].air_finished, INT_MAX);
	defaults->AirCapacity = savedcapacity;
	level.time = savedtime;
	level.airsupply = savedair;
}

} // namespace
