// Player morphing on a grid level, with the classes that morphs look up by
// name written in YScript on the engine archive: who may be morphed, what
// the new pawn takes over, the return (blocked, forced, by death), the
// weapons and armour of each form, and the player record's natives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/p_morph.h"
#include "core/i_error.h"
#include "gameflow/g_players.h"
#include "video/gi.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/checkposition_testing.h"
#include "playsim/tick_testing.h"
#include "spawned_actors.h"
#include "objects/symbols.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmfunction.h"
#include "support/native_records.h"
#include "support/print_capture.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"

namespace
{

// SetUp compiles this into a temporary archive before each test. Tests look the classes up by name
// with Named, and SetUp then adjusts the pawn classes' defaults in C++ instead of in script
// default blocks.
constexpr const char *MorphScript = "version \"2.4\"\n"
                                    "class TeleportFog : Actor\n"
                                    "{\n"
                                    "\tstates { Spawn: TNT1 A 20; stop; }\n"
                                    "}\n"
                                    "class MorphFlash : Actor\n"
                                    "{\n"
                                    "\tstates { Spawn: TNT1 A 20; stop; }\n"
                                    "}\n"
                                    // Powerups record the body they were on at each hook.
                                    "class Powerup : Inventory\n"
                                    "{\n"
                                    "\tint endedon;\n"
                                    "\tint startedon;\n"
                                    "\tvirtual void InitEffect() {}\n"
                                    "\tvirtual void EndEffect() {}\n"
                                    "}\n"
                                    "class MorphHaste : Powerup\n"
                                    "{\n"
                                    "\toverride void InitEffect() { startedon = Owner.health; }\n"
                                    "\toverride void EndEffect() { endedon = Owner.health; }\n"
                                    "}\n"
                                    "class PowerWeaponLevel2 : Powerup {}\n"
                                    "class PowerMorph : Powerup {}\n"
                                    "class Armor : Inventory\n"
                                    "{\n"
                                    "\toverride void DepleteOrDestroy() { Amount = 0; }\n"
                                    "}\n"
                                    "class OrsekArmor : Armor\n"
                                    "{\n"
                                    "\tdouble Slots[5];\n"
                                    "}\n"
                                    "class MorphBeak : Weapon {}\n"
                                    "class MorphStaff : Weapon {}\n"
                                    "class MorphPawn : PlayerPawn\n"
                                    "{\n"
                                    "\tstates { Spawn: THNG A -1; stop; }\n"
                                    "}\n"
                                    "class MorphBird : PlayerPawn\n"
                                    "{\n"
                                    "\tstates { Spawn: THNG A -1; stop; }\n"
                                    "}\n"
                                    "class MorphRock : Actor\n"
                                    "{\n"
                                    "\tstates { Spawn: THNG A -1; stop; }\n"
                                    "}\n"
                                    // Morphs and restores players from script code.
                                    "class MorphCaster : Actor\n"
                                    "{\n"
                                    "\tbool Curse(PlayerInfo victim, PlayerInfo asker) { return victim.MorphPlayer(asker, 'MorphBird', 100, 0); }\n"
                                    "\tbool Lift(PlayerInfo asker, PlayerInfo victim) { return asker.UndoPlayerMorph(victim, 0, true); }\n"
                                    "}\n";

// The pickup of the game's item scripts, which the engine archive does not
// hold: the toucher takes the item into its inventory.
int AttachingTryPickup(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	// Native body of CallTryPickup. params[0] is the item the call is made on and params[1] is the
	// toucher. The item goes straight into the toucher's inventory, with no test of whether it may
	// be picked up.
	auto *item = static_cast<AInventory *>(static_cast<DObject *>(params[0].a));
	auto *toucher = static_cast<AActor *>(static_cast<DObject *>(params[1].a));
	toucher->AddInventory(item);
	// Only as many return slots are filled as the caller asked for: the first reports success as
	// 1, the second hands back the toucher.
	if (numrets > 0)
		rets[0].SetInt(1);
	if (numrets > 1)
		rets[1].SetPointer(toucher);
	// Reports how many returns were filled, capped at the two this native provides; a caller
	// asking for none gets 0.
	return numrets < 2 ? numrets : 2;
}

// Supplies the inventory pickup that the engine archive lacks by registering AttachingTryPickup as
// CallTryPickup on the inventory class.
void InstallAttachingPickup()
{
	PClass *inventory = RUNTIME_CLASS(AInventory);
	// The lookup is limited to the inventory class itself, so repeated SetUp calls add the
	// function at most once.
	if (inventory->TypeSymbols.FindSymbol(FName("CallTryPickup"), false) != nullptr)
		return;
	auto *impl = new VMNativeFunction(AttachingTryPickup, FName("CallTryPickup"));
	auto *symbol = new PFunction(inventory, FName("CallTryPickup"));
	TArray<uint32_t> flags;
	TArray<FName> argnames;
	// One variant with no prototype, flags or argument names; the native reads its arguments
	// straight from params by position.
	symbol->AddVariant(nullptr, flags, argnames, impl, 0, 0);
	inventory->TypeSymbols.AddSymbol(symbol);
}

// Each test starts on a loaded grid level with the morph classes compiled and the pawn defaults
// set. TearDown empties both player records so no morph state carries into the next test.
class PlayerMorphTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// The defaults are built only by a SetUp that finds them missing.
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		// Compile errors land in Error and compiler output in Printed; every test first asserts
		// that Error is empty and shows Printed on failure.
		ScriptedClasses.Compile(Dir, "morphs.wad", MorphScript, Error, Printed);
		InstallAttachingPickup();
		LoadLevel();
		gameinfo.telefogheight = 8;
		// Both pawn classes get a solid, shootable body of radius 16 and height 56; the ceiling
		// test later shrinks the bird so that the two sizes differ.
		for (const char *name : {"MorphPawn", "MorphBird"})
		{
			auto *defaults = static_cast<APlayerPawn *>(Defaults(Named(name)));
			defaults->radius = 16;
			defaults->Height = 56;
			defaults->flags |= MF_SOLID | MF_SHOOTABLE;
		}
		// These are the values a morph hands over: the player's health becomes 30 and the beak
		// becomes the weapon in hand.
		auto *bird = static_cast<APlayerPawn *>(Defaults(Named("MorphBird")));
		bird->health = 30;
		bird->ViewHeight = 20;
		bird->MorphWeapon = FName("MorphBeak");
		// These are the values a return brings back: health 100 and view height 41. The restore
		// test reads the first OrsekArmor value, 15, back from the armour's fifth slot.
		auto *pawn = static_cast<APlayerPawn *>(Defaults(Named("MorphPawn")));
		pawn->health = 100;
		pawn->ViewHeight = 41;
		pawn->OrsekArmor[0] = 15;
	}
	void TearDown() override
	{
		// Resets the globals SetUp changed and empties both player records, which still point at
		// actors destroyed just after.
		gameinfo.telefogheight = 0;
		players[0] = player_t();
		players[1] = player_t();
		playeringame[0] = playeringame[1] = false;
		DestroySpawnedActors();
		TickTest::TearDown();
	}

	// A missing class fails the test but still returns null to the caller.
	static PClassActor *Named(const char *name)
	{
		PClassActor *cls = PClass::FindActor(name);
		EXPECT_NE(cls, nullptr) << name;
		return cls;
	}

	// Finds a script-declared field by name, searching the class and its parents, and returns a
	// reference at that field's offset from the object's start. T must match the script type: int
	// for endedon, double for Slots.
	template<class T> static T &Field(DObject *obj, const char *name)
	{
		auto *field = dyn_cast<PField>(obj->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(field, nullptr) << name;
		return *reinterpret_cast<T *>(reinterpret_cast<char *>(obj) + field->FieldOffset);
	}

	// Player num in the game in a body of the test's own pawn class.
	APlayerPawn *Hero(int num = 0, double x = 0)
	{
		// The body stands at the centre of column 1, moved x along X; the invulnerability test
		// puts the second player 64 away so the two bodies do not overlap.
		auto *pawn = static_cast<APlayerPawn *>(Spawn(Named("MorphPawn"), Grid->CenterX(1) + x, Grid->CenterY(0)));
		pawn->player = &players[num];
		players[num].mo = pawn;
		// The record and the body both start at 100, the pawn class default, so a return to full
		// health reads as 100 on both.
		players[num].health = pawn->health = 100;
		players[num].camera = pawn;
		playeringame[num] = true;
		return pawn;
	}

	AInventory *Give(AActor *owner, const char *cls)
	{
		// The item is kept so tests can check its owner and fields after the morph moves it
		// between bodies.
		return owner->GiveInventoryType(Named(cls));
	}

	// Collects the thinkers of the given class in iteration order; the flash checks count them to
	// see that exactly one flash appeared.
	static std::vector<AActor *> Present(PClassActor *cls)
	{
		std::vector<AActor *> found;
		FThinkerIterator it(cls);
		while (DThinker *thinker = it.Next(true))
			found.push_back(static_cast<AActor *>(thinker));
		return found;
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(PlayerMorphTest, SomePlayersAndClassesCannotBeMorphed)
{
	ASSERT_EQ(Error, "") << Printed;
	// Each case is one morph attempt with duration 0 and no flashes. self chooses the activator,
	// and style carries MRF_WHENINVULNERABLE in the cases that test it.
	struct Case
	{
		const char *what;
		const char *cls;     // null: no class
		uint32_t flags2;     // of the pawn
		uint32_t flags3;
		int health;          // the player's
		bool self;           // the player asks for its own morph
		int style;
		bool morphs;
	} const cases[] = {
	    {"a pawn class", "MorphBird", 0, 0, 100, false, 0, true},
	    {"no class", nullptr, 0, 0, 100, false, 0, false},
	    {"not a pawn class", "MorphRock", 0, 0, 100, false, 0, false},
	    {"the current class", "MorphPawn", 0, 0, 100, false, 0, false},
	    {"a dead player", "MorphBird", 0, 0, 0, false, 0, false},
	    {"a player below zero", "MorphBird", 0, 0, -20, false, 0, false},
	    {"a pawn that does not morph", "MorphBird", 0, MF3_DONTMORPH, 100, false, 0, false},
	    {"invulnerable", "MorphBird", MF2_INVULNERABLE, 0, 100, false, MRF_WHENINVULNERABLE, false},
	    {"invulnerable and not by itself", "MorphBird", MF2_INVULNERABLE, 0, 100, true, 0, false},
	    {"invulnerable by itself when allowed", "MorphBird", MF2_INVULNERABLE, 0, 100, true, MRF_WHENINVULNERABLE, true},
	};
	for (const Case &c : cases)
	{
		// A fresh body for each case, since the previous case destroyed its body and emptied the
		// record.
		APlayerPawn *pawn = Hero();
		pawn->flags2 |= c.flags2;
		pawn->flags3 |= c.flags3;
		// Only the record's health is set, so the cases at 0 and -20 are dead players even though
		// the body keeps 100.
		players[0].health = c.health;
		PClassActor *cls = c.cls != nullptr ? Named(c.cls) : nullptr;
		// The activator is the player itself when self is set, and null otherwise. Of the three
		// invulnerable cases, only a self-morph with MRF_WHENINVULNERABLE gets past
		// MF2_INVULNERABLE.
		const bool morphed = P_MorphPlayer(c.self ? &players[0] : nullptr, &players[0], cls, 0, c.style, nullptr, nullptr);
		EXPECT_EQ(morphed, c.morphs) << c.what;
		// The record's body changes exactly when the morph succeeds, and only then is morphTics
		// set, to MORPHTICS for a duration of 0.
		EXPECT_EQ(players[0].mo.Get() != pawn, c.morphs) << c.what;
		EXPECT_EQ(players[0].morphTics, c.morphs ? MORPHTICS : 0) << c.what;
		if (morphed)
		{
			// The forced undo puts the old pawn back into players[0].mo, so the destroy below hits
			// the original body in both outcomes.
			ASSERT_TRUE(P_UndoPlayerMorph(&players[0], &players[0], 0, true)) << c.what;
		}
		players[0].mo->Destroy();
		players[0] = player_t();
	}
}

TEST_F(PlayerMorphTest, TheNewPawnTakesThePlayerAndTheOldOneWaitsHidden)
{
	ASSERT_EQ(Error, "") << Printed;
	APlayerPawn *pawn = Hero();
	// The foe is both target and tracer of the pawn, so both pointers can be seen to carry over.
	AActor *foe = Spawn(Named("MorphRock"), Grid->CenterX(0), Grid->CenterY(0));
	pawn->angle = DAngle(30.);
	pawn->target = foe;
	pawn->tracer = foe;
	pawn->FriendPlayer = 2;
	pawn->DesignatedTeam = 3;
	pawn->Score = 77;
	pawn->ScoreIcon = FTextureID(5);
	pawn->Translation = 0x10007;
	pawn->flags |= MF_SHADOW | MF_NOGRAVITY;
	pawn->flags2 |= MF2_FLY;
	pawn->flags3 |= MF3_GHOST;
	pawn->renderflags |= RF_INVISIBLE;
	pawn->tid = 12;
	pawn->AddToHash();
	players[0].viewheight = 41;
	players[0].Vel = DVector2(3, 4);
	AInventory *haste = Give(pawn, "MorphHaste");
	AInventory *vest = Give(pawn, "Armor");
	vest->Amount = 50;
	AActor *watcher = Spawn(Named("MorphRock"), Grid->CenterX(2), Grid->CenterY(0));
	watcher->target = pawn;

	// With no enter flash given, the default TeleportFog is spawned; MorphFlash is only stored for
	// the return. The two styles carry over the translation and the tid.
	ASSERT_TRUE(P_MorphPlayer(nullptr, &players[0], Named("MorphBird"), 0,
	    MRF_TRANSFERTRANSLATION | MRF_NEWTIDBEHAVIOUR, nullptr, Named("MorphFlash")));
	auto *bird = players[0].mo.Get();
	ASSERT_NE(bird, pawn);
	EXPECT_EQ(bird->GetClass(), Named("MorphBird"));
	EXPECT_EQ(bird->player, &players[0]);
	EXPECT_EQ(bird->pos, pawn->pos);
	EXPECT_EQ(bird->angle, pawn->angle);
	EXPECT_EQ(bird->target.Get(), foe);
	EXPECT_EQ(bird->tracer.Get(), foe);
	EXPECT_EQ(bird->FriendPlayer, 2);
	EXPECT_EQ(bird->DesignatedTeam, 3);
	EXPECT_EQ(bird->Score, 77);
	EXPECT_EQ(bird->ScoreIcon, FTextureID(5));
	EXPECT_EQ(bird->Translation, 0x10007u);
	// With MRF_NEWTIDBEHAVIOUR the tid moves: the bird holds 12 and the hidden pawn holds none.
	EXPECT_EQ(bird->tid, 12);
	EXPECT_EQ(pawn->tid, 0);
	EXPECT_TRUE(bird->flags & MF_SHADOW);
	EXPECT_TRUE(bird->flags & MF_NOGRAVITY);
	EXPECT_TRUE(bird->flags2 & MF2_FLY);
	EXPECT_TRUE(bird->flags3 & MF3_GHOST);
	// The two bodies point at each other through alternative, and a return follows this link back
	// to the hidden pawn.
	EXPECT_EQ(bird->alternative.Get(), pawn);
	// The old flags, with JUSTHIT for the invisible pawn.
	EXPECT_TRUE(bird->special2 & MF_JUSTHIT);
	// The saved flags in special2 keep SOLID from SetUp even though the hidden pawn itself loses
	// it below.
	EXPECT_TRUE(bird->special2 & MF_SOLID);
	// Pointers to the old pawn follow the player.
	EXPECT_EQ(watcher->target.Get(), bird);
	// The camera followed the player, like the watcher's target.
	EXPECT_EQ(players[0].camera.Get(), bird);

	// The hidden pawn has no player, is invisible, is neither solid nor shootable, and is flagged
	// MF_UNMORPHED.
	EXPECT_EQ(pawn->player, nullptr);
	EXPECT_EQ(pawn->alternative.Get(), bird);
	EXPECT_TRUE(pawn->renderflags & RF_INVISIBLE);
	EXPECT_FALSE(pawn->flags & (MF_SOLID | MF_SHOOTABLE));
	EXPECT_TRUE(pawn->flags & MF_UNMORPHED);

	EXPECT_EQ(players[0].morphTics, MORPHTICS);
	EXPECT_EQ(players[0].MorphedPlayerClass, Named("MorphBird"));
	EXPECT_EQ(players[0].MorphStyle, MRF_TRANSFERTRANSLATION | MRF_NEWTIDBEHAVIOUR);
	EXPECT_EQ(players[0].MorphExitFlash, Named("MorphFlash"));
	// The record takes the bird's default health of 30, and its velocity is cleared to zero.
	EXPECT_EQ(players[0].health, 30);
	EXPECT_EQ(players[0].Vel, DVector2(0, 0));

	// The inventory moved; armour is gone, powerups went on.
	EXPECT_EQ(haste->Owner.Get(), bird);
	// Each hook ran on its body, told apart by health.
	EXPECT_EQ(Field<int>(haste, "endedon"), 100);
	// 100 is the pawn's health and 30 the bird's, so EndEffect ran before the player left the pawn
	// and InitEffect ran after the bird took it.
	EXPECT_EQ(Field<int>(haste, "startedon"), 30);
	// Armor's DepleteOrDestroy sets Amount to 0, so 0 here (from 50) shows that the morph called
	// it on the armour.
	EXPECT_EQ(vest->Amount, 0);
	// The morph weapon is in hand.
	ASSERT_NE(players[0].ReadyWeapon.Get(), nullptr);
	EXPECT_EQ(players[0].ReadyWeapon->GetClass(), Named("MorphBeak"));
	EXPECT_TRUE(players[0].ReadyWeapon->GivenAsMorphWeapon);

	// The default flash, raised by the game's height, aims at the new pawn.
	const std::vector<AActor *> fogs = Present(Named("TeleportFog"));
	ASSERT_EQ(fogs.size(), 1u);
	// The fog stands 8 above the old position, 8 being the telefogheight that SetUp set.
	EXPECT_EQ(fogs[0]->pos, pawn->pos + DVector3(0, 0, 8));
	EXPECT_EQ(fogs[0]->target.Get(), bird);
}

TEST_F(PlayerMorphTest, AMorphedPlayerMorphedAgainOnlyGrowsStronger)
{
	ASSERT_EQ(Error, "") << Printed;
	struct Case
	{
		const char *what;
		bool supermorph;
		const char *cls;
		int duration;
		int tics;    // left of the first morph
		bool stronger;
	} const cases[] = {
	    {"fresh enough", true, "MorphBird", 0, 1364, true},
	    {"too fresh", true, "MorphBird", 0, 1365, false},
	    {"by its own duration", true, "MorphBird", 100, 64, true},
	    {"too fresh for its duration", true, "MorphBird", 100, 65, false},
	    {"not of that kind", false, "MorphBird", 0, 10, false},
	    {"another class", true, "MorphPawn", 0, 10, false},
	};
	for (const Case &c : cases)
	{
		Hero();
		// Each case starts from a fresh bird that the player morphed itself into.
		ASSERT_TRUE(P_MorphPlayer(&players[0], &players[0], Named("MorphBird"), 0, 0, nullptr, nullptr));
		APlayerPawn *bird = players[0].mo;
		// PPF_CANSUPERMORPH is a flag on the bird itself; without it a second morph gives nothing.
		bird->PlayerFlags = c.supermorph ? PPF_CANSUPERMORPH : 0;
		// morphTics is set as if part of the first morph had already run. The cases pin the edge:
		// with duration 100 the power comes at 64 tics left but not at 65, and with the default
		// duration at 1364 but not at 1365.
		players[0].morphTics = c.tics;
		// A second morph never changes the body and always reports false, even when it gives
		// PowerWeaponLevel2.
		EXPECT_FALSE(P_MorphPlayer(&players[0], &players[0], Named(c.cls), c.duration, 0, nullptr, nullptr)) << c.what;
		EXPECT_EQ(players[0].mo.Get(), bird) << c.what;
		EXPECT_EQ(bird->FindInventory(Named("PowerWeaponLevel2")) != nullptr, c.stronger) << c.what;
		// Given once only.
		EXPECT_FALSE(P_MorphPlayer(&players[0], &players[0], Named(c.cls), c.duration, 0, nullptr, nullptr));
		// Counts items of exactly that class by walking the bird's inventory chain.
		int count = 0;
		for (AInventory *item = bird->Inv; item != nullptr; item = item->Inv)
			count += item->GetClass() == Named("PowerWeaponLevel2");
		EXPECT_EQ(count, c.stronger ? 1 : 0) << c.what;
		// The return takes the power away.
		ASSERT_TRUE(P_UndoPlayerMorph(&players[0], &players[0], 0, true));
		EXPECT_EQ(players[0].mo->FindInventory(Named("PowerWeaponLevel2")), nullptr) << c.what;
		// After the forced return, mo is the old pawn again, so this destroys the pawn; the record
		// is emptied for the next case.
		players[0].mo->Destroy();
		players[0] = player_t();
	}
}

TEST_F(PlayerMorphTest, TheReturnIsBlockedByAnActorOnTheSpotUnlessForced)
{
	ASSERT_EQ(Error, "") << Printed;
	APlayerPawn *pawn = Hero();
	ASSERT_TRUE(P_MorphPlayer(nullptr, &players[0], Named("MorphBird"), 0, 0, nullptr, nullptr));
	APlayerPawn *bird = players[0].mo;
	// Something solid where the old pawn would stand.
	AActor *rock = Spawn(Named("MorphRock"), bird->pos.X + 20, bird->pos.Y);
	rock->flags |= MF_SOLID;
	rock->radius = 16;
	rock->Height = 56;
	// An unforced return fails: morphTics becomes 70 so the next attempt waits, the bird keeps the
	// player, and the old pawn stays non-solid.
	EXPECT_FALSE(P_UndoPlayerMorph(&players[0], &players[0], 0, false));
	EXPECT_EQ(players[0].morphTics, 70);
	EXPECT_EQ(players[0].mo.Get(), bird);
	EXPECT_FALSE(pawn->flags & MF_SOLID);
	EXPECT_TRUE(bird->flags & MF_SOLID);

	// Forced, the same spot takes the old pawn back and the bird is destroyed.
	EXPECT_TRUE(P_UndoPlayerMorph(&players[0], &players[0], 0, true));
	EXPECT_EQ(players[0].mo.Get(), pawn);
	EXPECT_TRUE(Gone(bird));
}

TEST_F(PlayerMorphTest, TheReturnIsBlockedByACeilingTooLowForTheOldPawn)
{
	ASSERT_EQ(Error, "") << Printed;
	APlayerPawn *pawn = Hero();
	ASSERT_TRUE(P_MorphPlayer(nullptr, &players[0], Named("MorphBird"), 0, 0, nullptr, nullptr));
	APlayerPawn *bird = players[0].mo;
	// At height 24 the bird fits under the lowered ceiling, while the 56-high pawn does not.
	bird->Height = 24;
	// The room closes down to 40 over the small body.
	Grid->Cell(1, 0)->ceilingplane.ChangeHeight(-88);
	// A timed-out, unforced return fails on the height just as it does on an actor: morphTics
	// becomes 70 and the pawn stays hidden.
	EXPECT_FALSE(P_UndoPlayerMorph(&players[0], &players[0], MORPH_UNDOBYTIMEOUT, false));
	EXPECT_EQ(players[0].morphTics, 70);
	EXPECT_EQ(players[0].mo.Get(), bird);
	EXPECT_TRUE(pawn->flags & MF_UNMORPHED);
	// Raising the ceiling by the same 88 gives the room back, and the identical call now succeeds.
	Grid->Cell(1, 0)->ceilingplane.ChangeHeight(88);
	EXPECT_TRUE(P_UndoPlayerMorph(&players[0], &players[0], MORPH_UNDOBYTIMEOUT, false));
	EXPECT_EQ(players[0].mo.Get(), pawn);
}

TEST_F(PlayerMorphTest, TheReturnRestoresTheOldPawn)
{
	ASSERT_EQ(Error, "") << Printed;
	APlayerPawn *pawn = Hero();
	pawn->tid = 9;
	pawn->AddToHash();
	AInventory *haste = Give(pawn, "MorphHaste");
	AInventory *orsek = Give(pawn, "OrsekArmor");
	auto *staff = static_cast<AWeapon *>(Give(pawn, "MorphStaff"));
	players[0].ReadyWeapon = staff;
	// MRF_NEWTIDBEHAVIOUR moves tid 9 to the bird, and the return is expected to bring it back to
	// the pawn.
	ASSERT_TRUE(P_MorphPlayer(nullptr, &players[0], Named("MorphBird"), 0, MRF_NEWTIDBEHAVIOUR, nullptr, Named("MorphFlash")));
	APlayerPawn *bird = players[0].mo;
	// Score, yaw, position, inventory and health are changed on the bird after the morph; the
	// return must carry each back or discard it.
	bird->Score = 5;
	bird->angle = DAngle(90.);
	bird->SetOrigin(bird->pos + DVector3(10, 0, 0), false);
	Give(bird, "PowerMorph");
	AActor *beak = players[0].ReadyWeapon;
	ASSERT_NE(beak, nullptr);
	// 12 is living health, so the return gives full health back instead of keeping 12.
	players[0].health = bird->health = 12;

	ASSERT_TRUE(P_UndoPlayerMorph(&players[0], &players[0], 0, false));
	EXPECT_EQ(players[0].mo.Get(), pawn);
	EXPECT_EQ(pawn->player, &players[0]);
	EXPECT_TRUE(Gone(bird));
	// The pawn comes back where the bird stood, 10 along X from where it was hidden.
	EXPECT_EQ(pawn->pos, bird->pos);
	EXPECT_EQ(pawn->angle, DAngle(90.));
	EXPECT_EQ(pawn->Score, 5);
	EXPECT_EQ(pawn->tid, 9);
	EXPECT_EQ(pawn->reactiontime, 18);
	EXPECT_TRUE(pawn->flags & MF_SOLID);
	EXPECT_FALSE(pawn->flags & MF_UNMORPHED);
	EXPECT_FALSE(pawn->renderflags & RF_INVISIBLE);
	// The link to the bird is cleared on the restored pawn.
	EXPECT_EQ(pawn->alternative.Get(), nullptr);
	// A living player comes back at full health.
	EXPECT_EQ(players[0].health, 100);
	EXPECT_EQ(pawn->health, 100);
	EXPECT_EQ(players[0].morphTics, 0);
	EXPECT_EQ(players[0].MorphedPlayerClass, nullptr);
	EXPECT_EQ(players[0].MorphStyle, 0);
	// 41 is the pawn class's ViewHeight from SetUp, not the bird's 20.
	EXPECT_EQ(players[0].viewheight, 41);
	EXPECT_EQ(players[0].camera.Get(), pawn);
	// Powerups come back with their effect; the morph's own power is gone.
	EXPECT_EQ(haste->Owner.Get(), pawn);
	// InitEffect ran again on the pawn at its restored 100 health, overwriting the 30 it recorded
	// on the bird.
	EXPECT_EQ(Field<int>(haste, "startedon"), 100);
	EXPECT_EQ(pawn->FindInventory(Named("PowerMorph")), nullptr);
	// The weapon of before is raised, the morph's weapon is gone.
	EXPECT_EQ(players[0].ReadyWeapon.Get(), staff);
	EXPECT_TRUE(Gone(beak));
	// The slot armour's fifth slot is the class's first value.
	EXPECT_EQ(Field<double>(orsek, "Slots"), 0.);
	// 15 is the OrsekArmor value that SetUp put on the pawn class.
	EXPECT_EQ((&Field<double>(orsek, "Slots"))[4], 15.);
	// The flash comes 20 in front along the restored yaw.
	const std::vector<AActor *> flashes = Present(Named("MorphFlash"));
	ASSERT_EQ(flashes.size(), 1u);
	// With the yaw at 90 degrees, 20 in front is 20 times (cos 90, sin 90) = (0, 20), so X stays
	// and Y grows by 20. Z rises by the telefogheight, 8.
	EXPECT_NEAR(flashes[0]->pos.X, bird->pos.X, 1e-9);
	EXPECT_NEAR(flashes[0]->pos.Y, bird->pos.Y + 20, 1e-9);
	EXPECT_EQ(flashes[0]->pos.Z, bird->pos.Z + 8);
	EXPECT_EQ(flashes[0]->target.Get(), pawn);
}

TEST_F(PlayerMorphTest, WeaponsOfTheFormAreTakenByTheStyle)
{
	ASSERT_EQ(Error, "") << Printed;
	for (bool loseActual : {false, true})
	{
		APlayerPawn *pawn = Hero();
		// Only the style differs between the two runs.
		ASSERT_TRUE(P_MorphPlayer(nullptr, &players[0], Named("MorphBird"), 0, loseActual ? MRF_LOSEACTUALWEAPON : 0,
		    nullptr, nullptr));
		AWeapon *beak = players[0].ReadyWeapon;
		ASSERT_NE(beak, nullptr);
		// Something else in hand when the morph ends.
		auto *staff = static_cast<AWeapon *>(Give(players[0].mo, "MorphStaff"));
		players[0].ReadyWeapon = staff;
		ASSERT_TRUE(P_UndoPlayerMorph(&players[0], &players[0], 0, true));
		// Nothing was in hand before the morph.
		EXPECT_EQ(players[0].ReadyWeapon.Get(), nullptr) << loseActual;
		EXPECT_EQ(players[0].PendingWeapon.Get(), nullptr) << loseActual;
		// The morph class's weapon goes with the actual style, else the
		// weapon in hand.
		EXPECT_EQ(Gone(beak), loseActual) << loseActual;
		EXPECT_EQ(Gone(staff), !loseActual) << loseActual;
		// The return made pawn the player's body again, so destroying it and emptying the record
		// clears the run.
		pawn->Destroy();
		players[0] = player_t();
	}
}

TEST_F(PlayerMorphTest, ADeadPlayerComesBackWithFullHealthOnlyWhenTheStyleSaves)
{
	ASSERT_EQ(Error, "") << Printed;
	for (bool saves : {false, true})
	{
		APlayerPawn *pawn = Hero();
		ASSERT_TRUE(P_MorphPlayer(nullptr, &players[0], Named("MorphBird"), 0, saves ? MRF_UNDOBYDEATHSAVES : 0,
		    nullptr, nullptr));
		// Both the record and the bird read 0 when the forced return runs.
		players[0].health = players[0].mo->health = 0;
		ASSERT_TRUE(P_UndoPlayerMorph(&players[0], &players[0], 0, true));
		// Without MRF_UNDOBYDEATHSAVES the dead player comes back still at 0; with it, at the
		// pawn's 100.
		EXPECT_EQ(players[0].health, saves ? 100 : 0) << saves;
		EXPECT_EQ(pawn->health, saves ? 100 : 0) << saves;
		pawn->Destroy();
		players[0] = player_t();
	}
}

TEST_F(PlayerMorphTest, AnInvulnerableMorphedPlayerReturnsOnlyByAStandardWayOrItsStyle)
{
	ASSERT_EQ(Error, "") << Printed;
	struct Case
	{
		const char *what;
		bool self;
		int style;
		int unmorphflag;
		bool returns;
	} const cases[] = {
	    {"asked by another", false, MRF_WHENINVULNERABLE, MORPH_UNDOBYTIMEOUT, false},
	    {"by itself, plainly", true, 0, 0, false},
	    {"by itself, the time ran out", true, 0, MORPH_UNDOBYTIMEOUT, true},
	    {"by itself, a tome", true, 0, MRF_UNDOBYTOMEOFPOWER, true},
	    {"by itself, a chaos device", true, 0, MRF_UNDOBYCHAOSDEVICE, true},
	    {"by itself with the style", true, MRF_WHENINVULNERABLE, 0, true},
	};
	for (const Case &c : cases)
	{
		Hero();
		// The second player, 64 along X, is the other asker in the first case.
		Hero(1, 64);
		ASSERT_TRUE(P_MorphPlayer(nullptr, &players[0], Named("MorphBird"), 0, c.style, nullptr, nullptr));
		// Invulnerability is set on the bird after the morph, so it affects only the return.
		players[0].mo->flags2 |= MF2_INVULNERABLE;
		// Every case is forced, so only invulnerability decides. Another asker is refused even
		// with the style; the player itself needs the style or one of the timeout, tome or
		// chaos-device flags.
		const bool returned = P_UndoPlayerMorph(c.self ? &players[0] : &players[1], &players[0], c.unmorphflag, true);
		EXPECT_EQ(returned, c.returns) << c.what;
		if (!returned)
		{
			// A refused return is repeated the way the cases show succeeds, by the player itself
			// on timeout, so each case ends unmorphed.
			ASSERT_TRUE(P_UndoPlayerMorph(&players[0], &players[0], MORPH_UNDOBYTIMEOUT, true));
		}
		players[0].mo->Destroy();
		players[1].mo->Destroy();
		players[0] = player_t();
		players[1] = player_t();
	}
}

TEST_F(PlayerMorphTest, ScriptsMorphAndRestorePlayersThroughTheirRecords)
{
	ASSERT_EQ(Error, "") << Printed;
	APlayerPawn *pawn = Hero();
	AActor *caster = Spawn(Named("MorphCaster"), Grid->CenterX(0), Grid->CenterY(0));
	// Calls a MorphCaster method by name with the caster as self and two player record pointers;
	// result stays -1 unless the call writes its int return.
	auto call = [&](const char *name, player_t *first, player_t *second) {
		PFunction *func = dyn_cast<PFunction>(caster->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(func, nullptr) << name;
		VMValue params[] = {VMValue(static_cast<DObject *>(caster)), VMValue(static_cast<void *>(first)),
		    VMValue(static_cast<void *>(second))};
		int result = -1;
		VMReturn ret;
		ret.IntAt(&result);
		GlobalVMStack.Call(func->VariantList[0].Impl, params, 3, &ret, 1);
		return result;
	};
	// Curse passes duration 100, which shows in morphTics in place of MORPHTICS.
	EXPECT_EQ(call("Curse", &players[0], nullptr), 1);
	EXPECT_EQ(players[0].mo->GetClass(), Named("MorphBird"));
	EXPECT_EQ(players[0].morphTics, 100);
	{
		// No player to restore aborts the script.
		FPrintCapture capture;
		bool aborted = false;
		try
		{
			// Lift calls UndoPlayerMorph on the asker with a null victim, inside the capture so
			// the printed abort message can be searched.
			call("Lift", &players[0], nullptr);
		}
		catch (const CYelkError &)
		{
			aborted = true;
		}
		EXPECT_TRUE(aborted);
		const std::string text = capture.Text();
		// The message names the native's player parameter, the one that was null.
		EXPECT_NE(text.find("In function parameter \"player\""), std::string::npos) << text;
		EXPECT_EQ(players[0].mo->GetClass(), Named("MorphBird"));
	}
	EXPECT_EQ(call("Lift", &players[0], &players[0]), 1);
	EXPECT_EQ(players[0].mo.Get(), pawn);
}

} // namespace
