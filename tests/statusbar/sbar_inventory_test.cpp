// What the concrete bars share of the base: the window an inventory bar of n
// slots shows, and the ammunition of the ready weapon.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameflow/g_players.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "statusbar/sbar.h"
#include "support/hud_harness.h"
#include "support/state_table_driver.h"

namespace
{

// A pawn carrying items A to F, every one shown on the inventory bar.
class SBarInventoryTest : public ::testing::Test
{
protected:
	// Builds six bar items A to F linked through Inv in order, with the pawn's Inv at A, and makes
	// the pawn the console player's body; the pawn is a soft root, so the collector keeps it until
	// TearDown drops it.
	void SetUp() override
	{
		EnsureActorClasses();
		Pawn = new APlayerPawn;
		GC::AddSoftRoot(Pawn);
		for (int i = 0; i < 6; i++)
		{
			auto *item = new AInventory;
			item->ItemFlags |= IF_INVBAR;
			item->Owner = Pawn;
			Items.push_back(item);
		}
		// The bound i + 1 < size links A to B through E to F and never reads past the last item.
		for (size_t i = 0; i + 1 < Items.size(); i++)
			Items[i]->Inv = Items[i + 1];
		Pawn->Inv = Items[0];
		players[consoleplayer].mo = Pawn;
	}
	// Detaches the pawn from the player and cuts every Inv link before destroying anything, so no
	// destroyed item is still reached from the pawn or from another item.
	void TearDown() override
	{
		players[consoleplayer].mo = nullptr;
		players[consoleplayer].ReadyWeapon = nullptr;
		Pawn->Inv = nullptr;
		for (AInventory *item : Items)
		{
			item->Inv = nullptr;
			item->Destroy();
		}
		GC::DelSoftRoot(Pawn);
		Pawn->Destroy();
	}

	// The letter of an item of the chain, "-" for null.
	std::string Letter(AInventory *item) const
	{
		// Linear search by address: Items[2] gives "C"; an item outside the chain, such as the
		// stray below, gives "?".
		for (size_t i = 0; i < Items.size(); i++)
		{
			if (Items[i] == item)
				return std::string(1, char('A' + i));
		}
		return item == nullptr ? "-" : "?";
	}
	// '-' gives null; any other letter indexes directly, so only 'A' to 'F' are valid (for
	// example, 'D' gives Items[3]).
	AInventory *Item(char letter) const { return letter == '-' ? nullptr : Items[size_t(letter - 'A')]; }

	APlayerPawn *Pawn = nullptr;
	std::vector<AInventory *> Items;
};

TEST_F(SBarInventoryTest, TheWindowOfTheInventoryBar)
{
	FHudHarness hud(320, 200);
	DBaseStatusBar *bar = hud.MakeBar();
	// Before AttachToPlayer the bar has no player to take a window from.
	EXPECT_EQ(bar->ValidateInvFirst(3), nullptr) << "nobody shown";
	bar->AttachToPlayer(&players[consoleplayer]);
	struct Case
	{
		const char *name;
		char first, selected;
		int slots;
		char expected;
	};
	// Worked case: first A, selection D, 3 slots. The window A to C lacks D, so it moves one item
	// to B and D sits in the last slot. With first E, only E and F follow, so the window starts at
	// D to fill three slots.
	const Case cases[] = {
	    {"no first: the first bar item", '-', '-', 3, 'A'},
	    {"fewer than three follow E: back to D", 'E', '-', 3, 'D'},
	    {"F with ten slots: back to the start", 'F', 'F', 10, 'A'},
	    {"selection inside", 'B', 'C', 3, 'B'},
	    {"selection at the window's end", 'B', 'D', 3, 'B'},
	    {"selection one past", 'A', 'D', 3, 'B'},
	    {"selection two past: it sits in the last slot", 'A', 'E', 3, 'C'},
	    {"selection before: found from the start", 'C', 'A', 3, 'A'},
	    {"selection before, not first", 'D', 'B', 2, 'B'},
	};
	for (const Case &c : cases)
	{
		Pawn->InvFirst = Item(c.first);
		Pawn->InvSel = Item(c.selected);
		EXPECT_EQ(Letter(bar->ValidateInvFirst(c.slots)), std::string(1, c.expected)) << c.name;
		// ValidateInvFirst only answers; InvFirst keeps the value set above.
		EXPECT_EQ(Letter(Pawn->InvFirst), std::string(1, c.first)) << c.name << ": the result is not stored";
	}

	// A selection the chain does not hold leaves the window where it is.
	auto *stray = new AInventory;
	stray->ItemFlags |= IF_INVBAR;
	Pawn->InvFirst = Item('B');
	Pawn->InvSel = stray;
	EXPECT_EQ(Letter(bar->ValidateInvFirst(3)), "B");
	Pawn->InvSel = nullptr;
	stray->Destroy();

	// Nothing for the bar: no window.
	for (AInventory *item : Items)
		item->ItemFlags &= ~IF_INVBAR;
	Pawn->InvFirst = nullptr;
	EXPECT_EQ(bar->ValidateInvFirst(3), nullptr);
}

TEST_F(SBarInventoryTest, TheReadyWeaponsAmmunition)
{
	FHudHarness hud(320, 200);
	DBaseStatusBar *bar = hud.MakeBar();
	bar->AttachToPlayer(&players[consoleplayer]);
	auto *weapon = static_cast<AWeapon *>(RUNTIME_CLASS(AWeapon)->CreateNew());
	GC::AddSoftRoot(weapon);
	// These amounts are the counts expected for ammo A and ammo B.
	Items[0]->Amount = 5;
	Items[1]->Amount = 7;

	struct Case
	{
		const char *name;
		bool ready;
		char ammo1, ammo2;
		char got1, got2;
		int count1, count2;
	};
	// With Ammo1 empty, the second ammo is reported in the first slot: B with 7, and the second
	// slot is null with 0.
	const Case cases[] = {
	    {"both", true, 'A', 'B', 'A', 'B', 5, 7},
	    {"the second alone is the first", true, '-', 'B', 'B', '-', 7, 0},
	    {"the first alone", true, 'A', '-', 'A', '-', 5, 0},
	    {"none", true, '-', '-', '-', '-', 0, 0},
	    {"no ready weapon", false, 'A', 'B', '-', '-', 0, 0},
	};
	for (const Case &c : cases)
	{
		weapon->Ammo1 = Item(c.ammo1);
		weapon->Ammo2 = Item(c.ammo2);
		players[consoleplayer].ReadyWeapon = c.ready ? weapon : nullptr;
		// The outputs start as F and -1, so each case shows that GetCurrentAmmo overwrites all
		// four outputs, including when it reports none.
		AInventory *ammo1 = Items[5], *ammo2 = Items[5];
		int count1 = -1, count2 = -1;
		bar->GetCurrentAmmo(ammo1, ammo2, count1, count2);
		EXPECT_EQ(Letter(ammo1), std::string(1, c.got1)) << c.name;
		EXPECT_EQ(Letter(ammo2), std::string(1, c.got2)) << c.name;
		EXPECT_EQ(count1, c.count1) << c.name;
		EXPECT_EQ(count2, c.count2) << c.name;
	}
	players[consoleplayer].ReadyWeapon = nullptr;
	GC::DelSoftRoot(weapon);
	weapon->Destroy();
}

} // namespace
