// A player's body in a level: the start items of its class, the weapon
// slots of the real body, where a voodoo doll stands, and the morph form's
// weapon.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/info.h"
#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "objects/dthinker.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/weaponslots.h"
#include "support/grid_level.h"
#include "support/item_scripts.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"

namespace
{

// A class that can be spawned: a spawn state and its defaults.
void PawnSpawnGiveSpawnState(PClassActor *cls)
{
	DefineStates(cls, {{.Label = "Spawn", .Frames = "TNT1 A -1", .Stop = true, .UseFlags = SUF_ACTOR}});
}

// The bytes the slot set-up wrote to the net command stream.
std::vector<uint8_t> PawnSpawnSlotBytes()
{
	const TArray<uint8_t> &stream = Net_LocalStream();
	return std::vector<uint8_t>(stream.begin(), stream.end());
}

class PawnSpawnTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ResetWorldStandIns();
		SavedConsole = consoleplayer;
		Pawn = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "PawnSpawnBody");
		Potion = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "PawnSpawnPotion");
		Gun = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "PawnSpawnGun");
		Spare = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "PawnSpawnSpare");
		Rock = NewActorClass(RootActorClass(), "PawnSpawnRock");
		for (PClassActor *cls : {Potion, Gun, Spare, Rock})
			PawnSpawnGiveSpawnState(cls);
		Grid = std::make_unique<GridLevel>();
		Body = static_cast<APlayerPawn *>(MakePlayer(0, Pawn, "body"));
		Body->health = 100;
		InstallItemScripts();
	}
	void TearDown() override
	{
		consoleplayer = SavedConsole;
		players[0].ReadyWeapon = nullptr;
		players[0].PendingWeapon = nullptr;
		// Whatever was spawned into the level leaves before it.
		// Collected first: destroying unlinks a thinker from the list walked.
		std::vector<DThinker *> spawned;
		for (int stat = 0; stat <= MAX_STATNUM; stat++)
		{
			FThinkerIterator it(RUNTIME_CLASS(AActor), stat);
			while (DThinker *thinker = it.Next())
				spawned.push_back(thinker);
		}
		for (DThinker *thinker : spawned)
		{
			if (!(thinker->ObjFlags & ObjDestroyed))
				thinker->Destroy();
		}
		if (!(Body->ObjFlags & ObjDestroyed))
			Body->Destroy();
		Grid.reset();
		ResetWorldStandIns();
	}

	FActorClassesScope Scope;
	PClassActor *Pawn = nullptr, *Potion = nullptr, *Gun = nullptr, *Spare = nullptr, *Rock = nullptr;
	std::unique_ptr<GridLevel> Grid;
	APlayerPawn *Body = nullptr;
	int SavedConsole = 0;
};

TEST_F(PawnSpawnTest, WithoutTheArmourClassesTheStartItemsAreStillGiven)
{
	// Neither "OrsekArmor" nor "BasicArmor" needs to exist for this; a
	// test program may have the native basic armour only.
	auto *potions = static_cast<AInventory *>(MakeActor(Potion, "potions"));
	potions->Amount = 3;
	potions->MaxAmount = 10;
	Body->AddInventory(potions);
	static_cast<AInventory *>(GetDefaultByType(Potion))->Amount = 4;
	static_cast<AInventory *>(GetDefaultByType(Potion))->MaxAmount = 10;

	FDropItem spare = {nullptr, Spare->TypeIdent, 255, 1};
	FDropItem gun = {&spare, Gun->TypeIdent, 255, 1};
	FDropItem more = {&gun, Potion->TypeIdent, 255, 0};
	FDropItem rock = {&more, Rock->TypeIdent, 255, 1};
	FDropItem missing = {&rock, FName("PawnSpawnNoSuchClass"), 255, 1};
	FDropItem first = {&missing, Potion->TypeIdent, 255, 2};
	Pawn->SetDropItems(&first);

	FPrintCapture capture;
	Body->GiveDefaultInventory();
	// The unknown name is passed over silently; the rock is reported.
	EXPECT_EQ(capture.Text(), "\x1cI" + std::string(Rock->TypeIdent.GetChars()) +
	                              " is not an inventory item and cannot be given to a player as start item.\n");
	// 3 held, plus 2, plus the class default's 4 for an amount of 0, at
	// most 10.
	EXPECT_EQ(potions->Amount, 9);
	// Both weapons can fire: the last of the list is raised.
	AWeapon *raised = players[0].ReadyWeapon;
	ASSERT_NE(raised, nullptr);
	EXPECT_EQ(raised->GetClass(), Spare);
	EXPECT_EQ(players[0].PendingWeapon, raised);
	EXPECT_TRUE(raised->ItemFlags & IF_IGNORESKILL);
	EXPECT_EQ(raised->Amount, 1);
	EXPECT_EQ(raised->AmmoGive1, 0);
	EXPECT_EQ(raised->AmmoGive2, 0);
}

TEST_F(PawnSpawnTest, AStartItemSumIsClampedToTheItemsLimits)
{
	auto *potions = static_cast<AInventory *>(MakeActor(Potion, "potions"));
	potions->MaxAmount = 2000000000;
	Body->AddInventory(potions);
	struct Case
	{
		int held, start, expected;
	} cases[] = {
	    {1900000000, 1900000000, 2000000000},
	    {5, -20, 0},
	    {5, 7, 12},
	};
	for (const Case &c : cases)
	{
		potions->Amount = c.held;
		FDropItem item = {nullptr, Potion->TypeIdent, 255, c.start};
		Pawn->SetDropItems(&item);
		Body->GiveDefaultInventory();
		EXPECT_EQ(potions->Amount, c.expected) << c.held << " " << c.start;
	}
	Pawn->SetDropItems(nullptr);
}

TEST_F(PawnSpawnTest, ARefusedStartItemIsDestroyedAndAWeaponWithoutAmmoIsNotRaised)
{
	FDropItem gun = {nullptr, Gun->TypeIdent, 255, 1};
	Pawn->SetDropItems(&gun);
	ItemScripts.PickedUp = false;
	Body->GiveDefaultInventory();
	EXPECT_EQ(players[0].ReadyWeapon, nullptr);
	ItemScripts.PickedUp = true;
	// A shot of the gun uses ammunition that the body does not have.
	auto *gundefaults = static_cast<AWeapon *>(GetDefaultByType(Gun));
	gundefaults->AmmoUse1 = 1;
	Body->GiveDefaultInventory();
	EXPECT_EQ(players[0].ReadyWeapon, nullptr);
	gundefaults->AmmoUse1 = 0;
	Pawn->SetDropItems(nullptr);

	// Nothing at all for a body without a player.
	auto *loner = static_cast<APlayerPawn *>(MakeActor(Pawn, "loner"));
	Pawn->SetDropItems(&gun);
	HeardLog().Clear();
	loner->GiveDefaultInventory();
	EXPECT_TRUE(StandInCalls().empty());
	Pawn->SetDropItems(nullptr);
	loner->Destroy();
}

TEST_F(PawnSpawnTest, OnlyTheRealBodySetsUpSlotsAndADollStandsOnItsFloor)
{
	// Every machine builds the slots the class lists; only the console
	// player's own machine sends its key-configuration changes.
	P_SetupWeapons_ntohton();
	static_cast<APlayerPawn *>(GetDefaultByType(Pawn))->Slot[2] = Gun->TypeIdent;
	KeyConfWeapons.Clear();
	KeyConfWeapons.Push(FString("setslot 4 ") + Spare->TypeIdent.GetChars());
	Net_ResetLocalStream();
	players[0].weapons.Clear();
	consoleplayer = 1;
	Body->PostBeginPlay();
	ASSERT_EQ(players[0].weapons.Slots[2].Entries.Size(), 1u);
	EXPECT_EQ(players[0].weapons.Slots[2].Entries[0].WeaponClass, Gun);
	EXPECT_EQ(players[0].weapons.Slots[4].LocateWeapon(Spare), -1);
	EXPECT_TRUE(PawnSpawnSlotBytes().empty());

	// The console player's own configuration is sent as differences: slot
	// 4 with the spare gun, nothing for the slots that agree.
	consoleplayer = 0;
	const int savedstate = gamestate;
	gamestate = InLevel; // the replayed commands run at once in a level
	Body->SetupWeaponSlots();
	gamestate = savedstate;
	const int spare = *Weapons_hton.CheckKey(Spare);
	ASSERT_LT(spare, 128);
	EXPECT_EQ(PawnSpawnSlotBytes(), (std::vector<uint8_t>{DEM_SETSLOT, 4, 1, uint8_t(spare)}));
	EXPECT_EQ(players[0].weapons.Slots[4].LocateWeapon(Spare), -1); // only once the command runs
	KeyConfWeapons.Clear();
	static_cast<APlayerPawn *>(GetDefaultByType(Pawn))->Slot[2] = NAME_None;
	Net_ResetLocalStream();

	auto *doll = static_cast<APlayerPawn *>(MakeActor(Pawn, "doll"));
	doll->player = &players[0];
	doll->radius = 16;
	doll->Height = 56;
	doll->SetOrigin(Grid->CenterX(0), Grid->CenterY(0), 40, false);
	players[0].weapons.Clear();
	doll->PostBeginPlay();
	EXPECT_EQ(doll->pos.Z, 0.);
	// A doll sets up no slots for the player it shows.
	for (const FWeaponSlot &slot : players[0].weapons.Slots)
		EXPECT_EQ(slot.Entries.Size(), 0u);
	doll->Destroy();
}

TEST_F(PawnSpawnTest, TheMorphFormTakesUpItsOwnWeapon)
{
	auto *old = static_cast<AWeapon *>(MakeActor(Spare, "old"));
	players[0].ReadyWeapon = old;
	Body->MorphWeapon = Gun->TypeIdent;
	Body->ActivateMorphWeapon();
	AWeapon *morphed = players[0].ReadyWeapon;
	ASSERT_NE(morphed, nullptr);
	EXPECT_EQ(morphed->GetClass(), Gun);
	EXPECT_TRUE(morphed->GivenAsMorphWeapon);
	EXPECT_EQ(players[0].PendingWeapon.ForceGet(), WP_NOCHANGE);

	// One already carried is taken as it is.
	auto *carried = static_cast<AWeapon *>(MakeActor(Gun, "carried"));
	Body->AddInventory(carried);
	Body->ActivateMorphWeapon();
	EXPECT_EQ(players[0].ReadyWeapon, carried);
	EXPECT_FALSE(carried->GivenAsMorphWeapon);

	// No weapon class: empty hands.
	for (FName name : {FName(NAME_None), Potion->TypeIdent, FName("PawnSpawnNoSuchClass")})
	{
		Body->MorphWeapon = name;
		Body->ActivateMorphWeapon();
		EXPECT_EQ(players[0].ReadyWeapon, nullptr) << name.GetChars();
		EXPECT_EQ(players[0].PendingWeapon.ForceGet(), WP_NOCHANGE);
	}
	old->Destroy();
}

TEST_F(PawnSpawnTest, ADeathmatchBodyIsOfferedEveryKeyThatOpensSomething)
{
	PClassActor *keybase = dyn_cast<PClassActor>(static_cast<DObject *>(PClass::FindClass("Key")));
	if (keybase == nullptr)
	{
		PClass *inventory = RUNTIME_CLASS(AInventory);
		keybase = static_cast<PClassActor *>(inventory->CreateDerivedClass(FName("Key"), inventory->Size));
	}
	PClassActor *opens = NewActorClass(keybase, "PawnSpawnRedKey");
	PClassActor *opensnothing = NewActorClass(keybase, "PawnSpawnDullKey");
	PawnSpawnGiveSpawnState(opens);
	PawnSpawnGiveSpawnState(opensnothing);
	GetDefaultByType(opens)->special1 = 1;
	GetDefaultByType(opensnothing)->special1 = 0;
	ItemScripts.PickedUp = false;
	Body->GiveDeathmatchInventory();
	std::vector<std::string> offered;
	for (const std::string &call : StandInCalls())
	{
		if (call.rfind("AInventory::CallTryPickup", 0) == 0)
			offered.push_back(call);
	}
	ASSERT_EQ(offered.size(), 1u);
	EXPECT_NE(offered[0].find(opens->TypeIdent.GetChars()), std::string::npos) << offered[0];
	// Refused: the key is gone again.
	FThinkerIterator it(opens);
	EXPECT_EQ(it.Next(), nullptr);
}

} // namespace
