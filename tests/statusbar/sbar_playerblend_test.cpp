/*
 * Tests V_AddPlayerBlend, which adds a player's screen tints into a four-float accumulator of red,
 * green, blue and alpha. The fixture gives the player a pawn and sets the game's pickup colour and
 * the level's hazard colours. Each test then sets counters, cvars, paletteflash, pain flashes or
 * inventory, and reads the result of Blend. Items get their tints through a replaced GetBlend
 * virtual that reads ItemTints. TearDown puts the shared globals back and destroys items and pawn,
 * so no test sees another's state.
 */
#include "statusbar/sbar_playerblend.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "actors/info.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "objects/dobjgc.h"
#include "objects/dobjtype.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "statusbar/sbar.h"
#include "support/item_virtuals.h"
#include "video/gi.h"
#include "video/v_screenblend.h"

#include <map>

EXTERN_CVAR(Float, blood_fade_scalar)
EXTERN_CVAR(Float, pickup_fade_scalar)

namespace
{

// The tint each item's GetBlend answers.
std::map<AInventory *, PalEntry> ItemTints;

// Serves as AInventory's GetBlend: finds the item in params[0] in ItemTints and returns its tint
// as one int, with alpha, red, green and blue packed from the high byte down. An item missing from
// the map is added by operator[] with a default PalEntry.
int TintOf(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	auto *item = static_cast<AInventory *>(static_cast<DObject *>(params[0].a));
	const PalEntry tint = ItemTints[item];
	return ReturnInt(rets, numrets, int(uint32_t(tint.a) << 24 | uint32_t(tint.r) << 16 | uint32_t(tint.g) << 8 | tint.b));
}

class PlayerBlendTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// Class registration runs only once, when no DObject class exists yet.
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		Pawn = new APlayerPawn;
		Player.mo = Pawn;
		gameinfo.pickupcolor = PalEntry{0, 0, 255, 0};
		level.HazardColor = PalEntry{0, 255, 0, 0};
		level.HazardFlash = PalEntry{255, 0, 0, 0};
	}
	void TearDown() override
	{
		// These globals outlive the fixture, so each one is reset here for the next test.
		paletteflash = 0;
		blood_fade_scalar = 1.f;
		pickup_fade_scalar = 1.f;
		PainFlashes.Clear();
		Player.mo = nullptr;
		// Items are destroyed before the pawn that links them; FullGC then collects them all.
		for (AInventory *item : Items)
			item->Destroy();
		ItemTints.clear();
		Pawn->Destroy();
		GC::FullGC();
	}

	AInventory *Give(PalEntry tint)
	{
		// Installed on every Give, so any test that gives an item blends through TintOf.
		SetItemVirtual(RUNTIME_CLASS(AInventory), "GetBlend", TintOf);
		auto *item = new AInventory;
		ItemTints[item] = tint;
		// Follows the Inv links to the tail, so items stay in the order they were given.
		TGCPtr<AInventory> *link = &Pawn->Inv;
		while (*link != nullptr)
			link = &(*link)->Inv;
		*link = item;
		Items.push_back(item);
		return item;
	}

	// The accumulator after the player's blends, from empty.
	std::array<float, 4> Blend(float maxinvalpha = 1.f, int maxpainblend = 228)
	{
		// Starts from zero, so the result holds only the player's own blends.
		std::array<float, 4> blend = {0, 0, 0, 0};
		V_AddPlayerBlend(&Player, blend.data(), maxinvalpha, maxpainblend);
		return blend;
	}

	player_t Player;
	APlayerPawn *Pawn = nullptr;
	std::vector<AInventory *> Items;
};

TEST_F(PlayerBlendTest, CountersGiveTheirTints)
{
	struct Case
	{
		const char *name;
		int bonus, damage, poison, hazard, flags;
		float alpha;
		float r, g, b;
	};
	// Each case sets the counters and flags and gives the expected alpha and colour; the colour is
	// checked only when alpha is above zero.
	const Case cases[] = {
	    {"nothing", 0, 0, 0, 0, 0, 0, 0, 0, 0},
	    {"pickup 6", 6, 0, 0, 0, 0, 48 / 255.f, 1, 0, 0},
	    {"pickup 17", 17, 0, 0, 0, 0, 0.5f, 1, 0, 0},
	    {"poison 8", 0, 0, 8, 0, 0, 8 / 93.25714f, 0.04f, 0.2571f, 0},
	    {"poison 64", 0, 0, 64, 0, 0, 0.6862745f, 0.04f, 0.2571f, 0},
	    {"poison 9 flashing", 0, 0, 9, 0, pf_poison, 0.2f, 44 / 255.f, 92 / 255.f, 36 / 255.f},
	    {"poison 64 flashing", 0, 0, 64, 0, pf_poison, 0.8f, 44 / 255.f, 92 / 255.f, 36 / 255.f},
	    {"hazard 80", 0, 0, 0, 80, 0, 10 / 93.25714f, 0, 1, 0},
	    {"hazard 7", 0, 0, 0, 7, 0, 0, 0, 0, 0},
	    {"hazard flash on", 0, 0, 0, 8, pf_hazard, 0.125f, 0, 0, 1},
	    {"hazard flash off", 0, 0, 0, 16, pf_hazard, 0, 0, 0, 0},
	    {"hazard flash long", 0, 0, 0, 561, pf_hazard, 0.125f, 0, 0, 1},
	};
	for (const Case &c : cases)
	{
		Player.bonuscount = c.bonus;
		Player.damagecount = c.damage;
		Player.poisoncount = c.poison;
		Player.hazardcount = c.hazard;
		paletteflash = c.flags;
		const std::array<float, 4> blend = Blend();
		EXPECT_NEAR(blend[3], c.alpha, 1e-6f) << c.name;
		if (c.alpha > 0)
		{
			EXPECT_NEAR(blend[0], c.r, 1e-6f) << c.name;
			EXPECT_NEAR(blend[1], c.g, 1e-6f) << c.name;
			EXPECT_NEAR(blend[2], c.b, 1e-6f) << c.name;
		}
	}
}

TEST_F(PlayerBlendTest, PainFollowsTheCurveAndTheClassFlash)
{
	Pawn->DamageFade = PalEntry{0, 0, 255, 255};
	Player.damagecount = 100;
	// With the default cap of 228, a damage count of 100 gives 226/255. Halving blood_fade_scalar
	// halves this to 113, and a cap of 100 limits it to 100/255.
	EXPECT_NEAR(Blend()[3], 226 / 255.f, 1e-6f);
	blood_fade_scalar = 0.5f;
	EXPECT_NEAR(Blend()[3], 113 / 255.f, 1e-6f);
	blood_fade_scalar = 1.f;
	EXPECT_NEAR(Blend(1.f, 100)[3], 100 / 255.f, 1e-6f);
	// Far past the table's end, and a counter below zero.
	Player.damagecount = 100000;
	EXPECT_NEAR(Blend()[3], 228 / 255.f, 1e-6f);
	Player.damagecount = -50;
	EXPECT_EQ(Blend()[3], 0.f);

	// The class's flash for the damage type replaces the fade colour.
	Player.damagecount = 100;
	Pawn->DamageTypeReceived = FName("Fire");
	// An entry for the pawn's own class and damage type, so its colour is used instead of
	// DamageFade.
	PainFlashes.Push({static_cast<PClassActor *>(Pawn->GetClass()), FName("Fire"), PalEntry{0, 255, 0, 255}});
	const std::array<float, 4> blend = Blend();
	EXPECT_NEAR(blend[1], 1.f, 1e-6f);
	EXPECT_NEAR(blend[0], 0.f, 1e-6f);
}

TEST_F(PlayerBlendTest, ItemsIceAndTheCap)
{
	Give(PalEntry{0, 0, 255, 128});
	// The cap asked for is 0.25, but the item's alpha is above it.
	std::array<float, 4> blend = Blend(0.25f);
	EXPECT_NEAR(blend[0], 1.f, 1e-6f);
	// An item's tint raises the cap to its own alpha.
	EXPECT_NEAR(blend[3], 128 / 255.f, 1e-6f);

	Give(PalEntry{255, 0, 0, 255});
	EXPECT_NEAR(Blend(0.25f)[3], 1.f, 1e-6f);
	// The walk ends at a destroyed item.
	Items[0]->Destroy();
	// Removed from Items so that TearDown does not destroy it a second time.
	Items.erase(Items.begin());
	EXPECT_EQ(Blend()[3], 0.f);

	// With the inventory cleared, only the ice tint from DamageType is left.
	Pawn->Inv = nullptr;
	Pawn->DamageType = NAME_Ice;
	blend = Blend();
	EXPECT_NEAR(blend[3], 0.4f, 1e-6f);
	EXPECT_NEAR(blend[2], 0.853f, 1e-6f);
	// With pf_ice set, the ice blend uses its other alpha and blue.
	paletteflash = pf_ice;
	blend = Blend();
	EXPECT_NEAR(blend[3], 0.5f, 1e-6f);
	EXPECT_NEAR(blend[2], 224 / 255.f, 1e-6f);
	// Without a pawn only the player's counters count.
	Player.mo = nullptr;
	Player.bonuscount = 17;
	EXPECT_NEAR(Blend()[3], 0.5f, 1e-6f);
	Pawn->DamageType = NAME_None;
}

} // namespace
