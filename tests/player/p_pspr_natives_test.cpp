// The overlay actions of actors and the layer natives of a player, called
// as the virtual machine calls them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/info.h"
#include "gameflow/g_players.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "playsim/actor.h"
#include "support/action_caller.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"

namespace
{

// Fixture: player 0 gets a pawn and a ready weapon whose class has one runnable "Ready" state.
// Loner is made with MakeActor instead of MakePlayer, and the tests use it as a self that gets no
// results.
class LayerNativesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureActorClasses();
		ResetWorldStandIns();
		Pawn = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "NativesPawn");
		Gun = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "NativesGun");
		// Every weapon class needs the four states; only "Ready" runs here.
		DefineStates(Gun, {{.Label = "Ready", .Frames = "TNT1 A 5", .Stop = true, .UseFlags = SUF_WEAPON | SUF_OVERLAY},
		                      {.Label = "Select", .Goto = "Ready"}, {.Label = "Deselect", .Goto = "Ready"},
		                      {.Label = "Fire", .Goto = "Ready"}});
		// Setting both the weapon's Owner and the record's ReadyWeapon makes the gun player 0's
		// current weapon before any layer is made.
		Player = static_cast<APlayerPawn *>(MakePlayer(0, Pawn, "pawn"));
		Weapon = static_cast<AWeapon *>(MakeActor(Gun, "gun"));
		Weapon->Owner = Player;
		players[0].ReadyWeapon = Weapon;
		Loner = MakeActor(RootActorClass(), "loner");
	}
	void TearDown() override
	{
		// Player 0's layers are destroyed first, so each test starts with an empty list.
		players[0].DestroyPSprites();
		ResetWorldStandIns();
	}

	// Reads player 0's layer IDs in list order. The layer constructor keeps the list sorted by ID,
	// so the results compare directly with ascending tables.
	std::vector<int> IDs()
	{
		std::vector<int> ids;
		for (DPSprite *pspr = players[0].psprites; pspr != nullptr; pspr = pspr->Next)
			ids.push_back(pspr->ID);
		return ids;
	}

	// Makes a layer on player 0 with the weapon as caller. The constructor alone links it into the
	// list, and the Ready state (5 tics, flagged for weapons and overlays) gives it a running
	// state.
	DPSprite *Layer(int id)
	{
		auto *pspr = new DPSprite(&players[0], Weapon, id);
		pspr->SetState(&Gun->StateArray[0]);
		return pspr;
	}

	PClassActor *Pawn = nullptr;
	PClassActor *Gun = nullptr;
	APlayerPawn *Player = nullptr;
	AWeapon *Weapon = nullptr;
	AActor *Loner = nullptr;
	FActionCaller Caller;
};

TEST_F(LayerNativesTest, ClearOverlaysTakesItsRangeAndSparesTheEngineLayersWithSafety)
{
	// The table is in ascending ID order; the statistics test shows LAYER_PAWN, LAYER_WEAPON and
	// LAYER_FLASH are -1, 1 and 1000. Start and stop both 0 cover every layer: with safety, 5, 50
	// and 2000 go (3); without it, 8 go. Layer 0 stays in every case. Range 5..1000 takes 5, 50
	// and LAYER_FLASH. Range -5..50 with safety reaches -1, 0, 1, 5 and 50 but takes only 5 and
	// 50.
	const std::vector<int> all = {LAYER_PAWN, 0, LAYER_WEAPON, 5, 50, LAYER_FLASH, 2000, LAYER_TARGETER1,
	    LAYER_TARGETER3};
	struct Case
	{
		int start, stop;
		bool safety;
		int cleared;
		std::vector<int> left;
	} cases[] = {
	    {0, 0, true, 3, {LAYER_PAWN, 0, LAYER_WEAPON, LAYER_FLASH, LAYER_TARGETER1, LAYER_TARGETER3}},
	    {0, 0, false, 8, {0}},
	    {5, 1000, false, 3, {LAYER_PAWN, 0, LAYER_WEAPON, 2000, LAYER_TARGETER1, LAYER_TARGETER3}},
	    {-5, 50, true, 2, {LAYER_PAWN, 0, LAYER_WEAPON, LAYER_FLASH, 2000, LAYER_TARGETER1, LAYER_TARGETER3}},
	};
	for (const Case &c : cases)
	{
		// Each case rebuilds the full list, because the previous call removed part of it.
		players[0].DestroyPSprites();
		for (int id : all)
			Layer(id);
		ASSERT_EQ(IDs(), all);
		int result = -1;
		// The arguments are start, stop and safety as an int; result receives the number of layers
		// removed.
		Caller.CallMethod("AActor", "A_ClearOverlays", Player,
		    {VMValue(c.start), VMValue(c.stop), VMValue(c.safety ? 1 : 0)}, ZeroCells(3), &result);
		EXPECT_EQ(result, c.cleared) << c.start << " " << c.stop;
		EXPECT_EQ(IDs(), c.left) << c.start << " " << c.stop;
	}
	int result = -1;
	// With Loner as self nothing is cleared, and the count is 0.
	Caller.CallMethod("AActor", "A_ClearOverlays", Loner, {VMValue(0), VMValue(0), VMValue(1)}, ZeroCells(3), &result);
	EXPECT_EQ(result, 0);
}

TEST_F(LayerNativesTest, OverlayStartsALayerOfTheInvokerUnlessTold)
{
	// Layer 5 already exists. With the third argument 1, A_Overlay leaves it alone and returns 0.
	// With 0, it replaces it and returns 1.
	Layer(5);
	// The state argument is a label index registered in StateLabels; the table is cleared at the
	// end so later tests start without it.
	int label = int(StateLabels.AddPointer(&Gun->StateArray[0]));
	// The call appears to run from the weapon layer's Ready state.
	FStateParamInfo info = {&Gun->StateArray[0], STATE_Psprite, LAYER_WEAPON};
	VMReturn ret;
	int result = -1;
	// ret writes into result, so each call below overwrites the value the previous one left.
	ret.IntAt(&result);
	Caller.CallAction("AActor", "A_Overlay", Player, Weapon, &info, {VMValue(5), VMValue(label), VMValue(1)},
	    ZeroCells(3), &ret);
	EXPECT_EQ(result, 0);
	DPSprite *old = players[0].FindPSprite(5);
	Caller.CallAction("AActor", "A_Overlay", Player, Weapon, &info, {VMValue(5), VMValue(label), VMValue(0)},
	    ZeroCells(3), &ret);
	EXPECT_EQ(result, 1);
	DPSprite *now = players[0].FindPSprite(5);
	EXPECT_NE(now, old);
	// The new layer's caller is the invoker passed to the action, not self.
	EXPECT_EQ(now->Caller, Weapon);
	EXPECT_EQ(now->CurState, &Gun->StateArray[0]);
	// With Loner as self, the request for layer 6 returns 0.
	Caller.CallAction("AActor", "A_Overlay", Loner, Weapon, &info, {VMValue(6), VMValue(label), VMValue(0)},
	    ZeroCells(3), &ret);
	EXPECT_EQ(result, 0);
	StateLabels.Clear();
}

TEST_F(LayerNativesTest, OffsetsAreSetOrAddedPerAxis)
{
	DPSprite *layer = Layer(5);
	DPSprite *weapon = Layer(LAYER_WEAPON);
	// Calls marked as coming from layer 5 let ID 0 stand for that layer.
	FStateParamInfo onLayer = {nullptr, STATE_Psprite, 5};
	struct Case
	{
		int id;
		int flags;
		double x, y, oldx, oldy;
	} cases[] = {
	    {5, 0, 3, 4, 3, 4},
	    {5, OVOF_ADD, 4, 6, 4, 6},
	    {5, OVOF_KEEPX | OVOF_INTERPOLATE, 1, 4, 1, 1},
	    {0, OVOF_KEEPY, 3, 2, 3, 1}, // 0: the calling layer
	    {5, OVOF_KEEPX | OVOF_KEEPY, 1, 2, 1, 1},
	};
	// Each case starts from x=1, y=2, oldx=oldy=1 and passes 3 and 4. A plain set gives 3,4 and
	// copies them into the old values. OVOF_ADD gives 1+3=4 and 2+4=6. OVOF_KEEPX leaves x at 1,
	// and OVOF_INTERPOLATE leaves both old values at 1. OVOF_KEEPY with ID 0 changes only x and
	// oldx. Both keep flags change nothing.
	for (const Case &c : cases)
	{
		layer->x = layer->oldx = layer->oldy = 1;
		layer->y = 2;
		Caller.CallAction("AActor", "A_OverlayOffset", Player, Weapon, &onLayer,
		    {VMValue(c.id), VMValue(3.), VMValue(4.), VMValue(c.flags)}, ZeroCells(4));
		EXPECT_EQ(layer->x, c.x) << c.flags;
		EXPECT_EQ(layer->y, c.y) << c.flags;
		EXPECT_EQ(layer->oldx, c.oldx) << c.flags;
		EXPECT_EQ(layer->oldy, c.oldy) << c.flags;
	}
	// x is set to a value that no later call should produce, so the last check shows layer 5 was
	// untouched.
	layer->x = 3;

	// The weapon's own form, and nothing for the dead.
	Caller.CallMethod("AActor", "A_WeaponOffset", Player, {VMValue(2.), VMValue(9.), VMValue(0)}, ZeroCells(3));
	EXPECT_EQ(weapon->x, 2.);
	EXPECT_EQ(weapon->oldy, 9.);
	// While the player is dead the call leaves x at 2.
	players[0].playerstate = EPlayerState::Dead;
	Caller.CallMethod("AActor", "A_WeaponOffset", Player, {VMValue(5.), VMValue(5.), VMValue(0)}, ZeroCells(3));
	EXPECT_EQ(weapon->x, 2.);
	players[0].playerstate = EPlayerState::Live;
	// Layer 0 outside a layer names none.
	FStateParamInfo onActor = {nullptr, STATE_Actor, 1};
	Caller.CallAction("AActor", "A_OverlayOffset", Player, Weapon, &onActor, {VMValue(0), VMValue(8.), VMValue(8.),
	    VMValue(0)}, ZeroCells(4));
	EXPECT_EQ(weapon->x, 2.);
	EXPECT_EQ(layer->x, 3.);
}

TEST_F(LayerNativesTest, LayerQueriesAnswerOnlyFromALayer)
{
	DPSprite *layer = Layer(5);
	layer->x = 6;
	layer->y = 7;
	FStateParamInfo onLayer = {nullptr, STATE_Psprite, 5};
	FStateParamInfo onActor = {nullptr, STATE_Actor, 1};
	// Runs a query as an action and returns its float result; the number of cells follows the
	// number of arguments.
	auto number = [&](const char *name, AActor *self, FStateParamInfo *info, std::vector<VMValue> args) {
		double result = -1;
		VMReturn ret;
		ret.FloatAt(&result);
		Caller.CallAction("AActor", name, self, Weapon, info, args, ZeroCells(int(args.size())), &ret);
		return result;
	};
	// OverlayID takes no arguments and returns an int.
	auto id = [&](AActor *self, FStateParamInfo *info) {
		int result = -1;
		VMReturn ret;
		ret.IntAt(&result);
		Caller.CallAction("AActor", "OverlayID", self, Weapon, info, {}, {}, &ret);
		return result;
	};
	// ID 0 means the calling layer 5, and ID 9 has no layer. A call of actor kind, or a self
	// without the layer, gives 0.
	EXPECT_EQ(number("OverlayX", Player, &onLayer, {VMValue(0)}), 6.);
	EXPECT_EQ(number("OverlayY", Player, &onLayer, {VMValue(5)}), 7.);
	EXPECT_EQ(number("OverlayX", Player, &onLayer, {VMValue(9)}), 0.);
	EXPECT_EQ(number("OverlayX", Player, &onActor, {VMValue(5)}), 0.);
	EXPECT_EQ(number("OverlayX", Loner, &onLayer, {VMValue(5)}), 0.);
	// OverlayID gives the layer's ID only when called from a layer; actor kind or null info give
	// 0.
	EXPECT_EQ(id(Player, &onLayer), 5);
	EXPECT_EQ(id(Player, &onActor), 0);
	EXPECT_EQ(id(Player, nullptr), 0);

	// The layer starts with flags 0xF from its weapon caller. Setting 0x41 through ID 0, meaning
	// layer 5, gives 0x4F.
	Caller.CallAction("AActor", "A_OverlayFlags", Player, Weapon, &onLayer, {VMValue(0), VMValue(0x41), VMValue(1)},
	    ZeroCells(3));
	EXPECT_EQ(layer->Flags, 0xF | 0x41);
	// A third argument of 0 clears the bits: 0x4F without 0x3 is 0x4C, written as 0xC | 0x40.
	Caller.CallAction("AActor", "A_OverlayFlags", Player, Weapon, &onLayer, {VMValue(5), VMValue(0x3), VMValue(0)},
	    ZeroCells(3));
	EXPECT_EQ(layer->Flags, 0xC | 0x40);
	// From an actor state the call leaves the flags as they were.
	Caller.CallAction("AActor", "A_OverlayFlags", Player, Weapon, &onActor, {VMValue(5), VMValue(0x3), VMValue(1)},
	    ZeroCells(3));
	EXPECT_EQ(layer->Flags, 0xC | 0x40);
}

} // namespace
