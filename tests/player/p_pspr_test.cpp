// Weapon sprite layers: the list of a player, state changes, the per-tic
// countdown and layer pass, the statistics page and the savegame form.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/actionparams.h"
#include "actors/info.h"
#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "core/i_error.h"
#include "core/stats.h"
#include "gameflow/g_players.h"
#include "objects/dobjgc.h"
#include "objects/serializer.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "playsim/actor.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"
#include "support/compressed_text.h"
#include "support/native_records.h"
#include "support/print_capture.h"
#include "support/state_table_driver.h"
#include "support/stream_twin.h"
#include "support/world_standins.h"

// sv_fastweapons changes how SetState shortens tics. SetUp saves it and sets it to 0, and TearDown
// restores it.
EXTERN_CVAR(Int, sv_fastweapons)

namespace
{

// What the recording actions saw, call by call.
struct FLayerCall
{
	AActor *Self;
	AActor *Invoker;
	// Copied by value, so it stays readable after the action's frame is gone.
	FStateParamInfo Info;
};
// Filled by the recording actions. SetUp clears it, and so do the tests that count calls.
std::vector<FLayerCall> LayerCalls;
// State that LayerJumpingAction returns once; null means no jump.
FState *LayerJumpTo;

// Reads the three implicit arguments: self, invoker and state info (Native sets ImplicitArgs to
// 3). With fewer arguments it still records an all-null entry, so call counts stay right. It
// returns 0 results.
int LayerRecordingAction(VMValue *params, TArray<VMValue> &, int numparams, VMReturn *, int)
{
	FLayerCall call = {};
	if (numparams >= 3)
	{
		call.Self = static_cast<AActor *>(static_cast<DObject *>(params[0].a));
		call.Invoker = ActionInvoker(params);
		// Info may be absent; the recorded Info then stays zeroed.
		if (FStateParamInfo *info = ActionStateInfo(params))
			call.Info = *info;
	}
	LayerCalls.push_back(call);
	return 0;
}

// Jumps once, to LayerJumpTo, then never again.
int LayerJumpingAction(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	LayerRecordingAction(params, defaults, numparams, rets, numrets);
	// A state is returned only when the caller reserved a result slot. Native arranges this by
	// giving the function a state return type when jumps is true.
	if (numrets > 0)
		rets[0].SetPointer(LayerJumpTo);
	// Cleared after the first call, so a later run returns null and the layer carries on without
	// jumping.
	LayerJumpTo = nullptr;
	return numrets;
}

// Ends its own layer.
int LayerDestroyingAction(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	LayerRecordingAction(params, defaults, numparams, rets, numrets);
	// This action needs the state info and a self with a player record; both hold when it runs
	// from a layer.
	FStateParamInfo *info = ActionStateInfo(params);
	AActor *self = static_cast<AActor *>(static_cast<DObject *>(params[0].a));
	// Destroying the running layer is how JumpsAndSelfDestroyingActionsEndTheRun stops the chain.
	if (DPSprite *pspr = self->player->FindPSprite(info->LayerID))
		pspr->Destroy();
	return 0;
}

// An item class of a fixed name, made once per program.
PClassActor *NamedItemClass(const char *name)
{
	// Classes live for the whole program, so a call from a later test finds the class made earlier
	// instead of deriving it again.
	PClass *found = PClass::FindClass(name);
	if (found != nullptr)
		return static_cast<PClassActor *>(found);
	auto *parent = static_cast<PClassActor *>(RUNTIME_CLASS(AInventory));
	// Derived from AInventory with the parent's size, under the given name; the tests derive their
	// own item classes from it.
	auto *cls = static_cast<PClassActor *>(parent->CreateDerivedClass(FName(name), parent->Size));
	GiveNativeActorClassesDefaults();
	return cls;
}

// States of the layer tests, by index in the gun's array.
enum
{
	GunReady,      // 5 tics, weapon and overlay
	GunChain,      // three 0-tic states, then GunChainEnd
	// "Chain" has frames B, C and D, which become three states at indices 1 to 3. That places its
	// 3-tic E state at GunChain + 3.
	GunChainEnd = GunChain + 3, // 3 tics
	GunBare,       // flagged for neither
	GunOverlay,    // flagged for overlays only
	GunLoop,       // 0 tics, its own next state
	GunEnd,        // 0 tics, no next state
	GunForever,    // -1 tics
	GunCount
};

// Fixture: player 0 has a pawn and a ready gun, and the gun class holds the states indexed by the
// enum. Item and Thing provide callers that are not weapons.
class PSpriteTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		EnsureActorClasses();
		ResetWorldStandIns();
		LayerCalls.clear();
		LayerJumpTo = nullptr;
		savedFast = sv_fastweapons;
		// With 0, the expected tics come straight from the states.
		sv_fastweapons = 0;
		Pawn = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "LayerPawn");
		Gun = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "LayerGun");
		Item = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "LayerItem");
		Thing = NewActorClass(RootActorClass(), "LayerThing");
		const uint8_t both = SUF_WEAPON | SUF_OVERLAY;
		DefineStates(Gun, {{.Label = "Ready", .Frames = "TNT1 A 5", .Stop = true, .UseFlags = both},
		                      {.Label = "Chain", .Frames = "TNT1 BCD 0", .UseFlags = both},
		                      {.Frames = "TNT1 E 3", .Stop = true, .UseFlags = both},
		                      {.Label = "Bare", .Frames = "TNT1 F 2", .Stop = true, .UseFlags = SUF_ACTOR},
		                      {.Label = "OverlayOnly", .Frames = "TNT1 G 2", .Stop = true, .UseFlags = SUF_OVERLAY},
		                      {.Label = "Looping", .Frames = "TNT1 H 0", .Loop = true, .UseFlags = both},
		                      {.Label = "End", .Frames = "TNT1 I 0", .Stop = true, .UseFlags = both},
		                      {.Label = "Forever", .Frames = "TNT1 J -1", .Stop = true, .UseFlags = both},
		                      // Every weapon class needs these; no test runs them.
		                      {.Label = "Select", .Goto = "Ready"}, {.Label = "Deselect", .Goto = "Ready"},
		                      {.Label = "Fire", .Goto = "Ready"}});
		States = Gun->StateArray;
		PawnActor = static_cast<APlayerPawn *>(MakePlayer(0, Pawn, "pawn"));
		GunActor = static_cast<AWeapon *>(MakeActor(Gun, "gun"));
		GunActor->Owner = PawnActor;
		players[0].ReadyWeapon = GunActor;
	}
	void TearDown() override
	{
		// Every record is cleared, because tests also put layers on players 3, 4 and 5.
		for (int i = 0; i < MAXPLAYERS; i++)
			players[i].DestroyPSprites();
		sv_fastweapons = savedFast;
		ResetWorldStandIns();
	}

	// Makes a native function usable as a state action. ImplicitArgs 3 gives it self, invoker and
	// state info. jumps adds a state return type, so a state it returns becomes a jump.
	VMNativeFunction *Native(VMNativeCall call, bool jumps = false, const char *name = "LayerAct")
	{
		auto *func = new VMNativeFunction(call, FName(name));
		TArray<PType *> rettypes, argtypes;
		if (jumps)
			rettypes.Push(TypeState);
		func->Proto = NewPrototype(rettypes, argtypes);
		func->ImplicitArgs = 3;
		// PrintableName is the name shown in the unsafe-call message.
		func->PrintableName = name;
		return func;
	}

	static std::vector<int> IDs(player_t &p)
	{
		std::vector<int> ids;
		for (DPSprite *pspr = p.psprites; pspr != nullptr; pspr = pspr->Next)
			ids.push_back(pspr->ID);
		return ids;
	}

	PClassActor *Pawn = nullptr;
	PClassActor *Gun = nullptr;
	PClassActor *Item = nullptr;
	PClassActor *Thing = nullptr;
	FState *States = nullptr;
	APlayerPawn *PawnActor = nullptr;
	AWeapon *GunActor = nullptr;
	int savedFast = 0;
	FScopedFunctions Functions;
};

TEST_F(PSpriteTest, LayersJoinTheListByIDAndReplaceTheirNamesakes)
{
	player_t &p = players[0];
	auto *five = new DPSprite(&p, GunActor, 5);
	new DPSprite(&p, GunActor, LAYER_FLASH);
	new DPSprite(&p, GunActor, LAYER_WEAPON);
	new DPSprite(&p, PawnActor, LAYER_PAWN);
	new DPSprite(&p, GunActor, 0);
	new DPSprite(&p, GunActor, 0);
	// Inserted in the order 5, FLASH, WEAPON, PAWN, 0, 0, the layers end up sorted by ID, and both
	// 0 layers are kept.
	EXPECT_EQ(IDs(p), (std::vector<int>{LAYER_PAWN, 0, 0, LAYER_WEAPON, 5, LAYER_FLASH}));

	// A second layer 5 destroys the first and takes its place, so the list still holds a single 5.
	auto *replacement = new DPSprite(&p, GunActor, 5);
	EXPECT_TRUE(five->ObjFlags & ObjDestroyed);
	EXPECT_EQ(IDs(p), (std::vector<int>{LAYER_PAWN, 0, 0, LAYER_WEAPON, 5, LAYER_FLASH}));
	EXPECT_EQ(p.FindPSprite(5), replacement);
	// FindPSprite finds no layer 0, although two exist.
	EXPECT_EQ(p.FindPSprite(0), nullptr);
	EXPECT_EQ(p.FindPSprite(6), nullptr);

	// A fresh layer.
	EXPECT_EQ(replacement->x, 0.);
	EXPECT_TRUE(replacement->firstTic);
	// A new layer is pending, so it counts down on its first pass.
	EXPECT_TRUE(replacement->processPending);
	EXPECT_EQ(replacement->CurState, nullptr);
	EXPECT_EQ(replacement->Owner, &p);
	EXPECT_EQ(replacement->Caller, GunActor);
}

TEST_F(PSpriteTest, TheCallersClassGivesTheFirstFlags)
{
	struct Case
	{
		AActor *caller;
		int flags;
	} cases[] = {{GunActor, 0xF}, {PawnActor, 0xF}, {MakeActor(Item, "item"), 0}, {MakeActor(Thing, "thing"), 0}};
	int id = 10;
	for (const Case &c : cases)
	{
		auto *pspr = new DPSprite(&players[0], c.caller, id++);
		EXPECT_EQ(pspr->Flags, c.flags) << c.caller->GetClass()->TypeIdent.GetChars();
	}
}

TEST_F(PSpriteTest, GetPSpriteChoosesTheCallerByID)
{
	player_t &p = players[0];
	// The lens derives from the PowerTargeter class and sits in the pawn's inventory. The three
	// targeter layers take it as their caller.
	PClassActor *targeter = NewActorClass(NamedItemClass("PowerTargeter"), "SharperTargeter");
	AActor *lens = MakeActor(targeter, "lens");
	static_cast<AInventory *>(lens)->Owner = PawnActor;
	PawnActor->Inv = static_cast<AInventory *>(lens);

	// LAYER_PAWN takes the pawn as caller, with flags 0xF, y 32 and no state.
	DPSprite *pawnlayer = p.GetPSprite(LAYER_PAWN);
	ASSERT_NE(pawnlayer, nullptr);
	EXPECT_EQ(pawnlayer->Caller, PawnActor);
	EXPECT_EQ(pawnlayer->Flags, 0xF);
	EXPECT_EQ(pawnlayer->y, 32.);
	EXPECT_EQ(pawnlayer->CurState, nullptr);

	DPSprite *weapon = p.GetPSprite(LAYER_WEAPON);
	EXPECT_EQ(weapon->Caller, GunActor);
	EXPECT_EQ(weapon->Flags, 0xF);
	EXPECT_EQ(p.GetPSprite(LAYER_FLASH)->Caller, GunActor);
	// Another positive ID, here 77, also takes the ready weapon.
	EXPECT_EQ(p.GetPSprite(PSPLayers(77))->Caller, GunActor);
	for (PSPLayers id : {LAYER_TARGETER1, LAYER_TARGETER2, LAYER_TARGETER3})
	{
		DPSprite *layer = p.GetPSprite(id);
		EXPECT_EQ(layer->Caller, lens);
		// Targeter layers get flags 0xC.
		EXPECT_EQ(layer->Flags, 0xC);
	}

	// Asked again with the same caller, the layer stays as it is.
	weapon->Flags = 0x40;
	weapon->firstTic = false;
	EXPECT_EQ(p.GetPSprite(LAYER_WEAPON), weapon);
	EXPECT_EQ(weapon->Flags, 0x40);
	EXPECT_FALSE(weapon->firstTic);
	// A new ready weapon is a new caller.
	AWeapon *other = static_cast<AWeapon *>(MakeActor(Gun, "other"));
	p.ReadyWeapon = other;
	// The same layer object comes back, but with the new caller its flags return to 0xF and
	// firstTic is set again.
	EXPECT_EQ(p.GetPSprite(LAYER_WEAPON), weapon);
	EXPECT_EQ(weapon->Caller, other);
	EXPECT_EQ(weapon->Flags, 0xF);
	EXPECT_TRUE(weapon->firstTic);

	// ID 0 makes a new layer each time.
	DPSprite *zero1 = p.GetPSprite(PSPLayers(0));
	DPSprite *zero2 = p.GetPSprite(PSPLayers(0));
	EXPECT_NE(zero1, zero2);
	EXPECT_EQ(IDs(p), (std::vector<int>{LAYER_PAWN, 0, 0, LAYER_WEAPON, 77, LAYER_FLASH, LAYER_TARGETER1,
	                      LAYER_TARGETER2, LAYER_TARGETER3}));
	// Takes the lens out of the pawn's inventory before teardown.
	PawnActor->Inv = nullptr;
}

TEST_F(PSpriteTest, WithoutACallerNoLayerIsMade)
{
	player_t &p = players[0];
	// With no ready weapon and no targeter in the inventory, these IDs have no caller.
	p.ReadyWeapon = nullptr;
	EXPECT_EQ(p.GetPSprite(LAYER_WEAPON), nullptr);
	EXPECT_EQ(p.GetPSprite(LAYER_TARGETER1), nullptr);
	// P_SetPsprite makes no layer without a caller, and with a null player it does nothing; the
	// list stays empty.
	P_SetPsprite(&p, LAYER_WEAPON, &States[GunReady]);
	P_SetPsprite(nullptr, LAYER_WEAPON, &States[GunReady]);
	EXPECT_EQ(p.psprites, nullptr);
	// An existing layer is handed back as it is.
	auto *weapon = new DPSprite(&p, GunActor, LAYER_WEAPON);
	// An existing layer is returned without its caller being refreshed, so its caller stays null.
	EXPECT_EQ(p.GetPSprite(LAYER_WEAPON), weapon);
	EXPECT_EQ(weapon->Caller, nullptr);
}

TEST_F(PSpriteTest, SettingAStateTakesItsLookTicsAndOffsets)
{
	player_t &p = players[0];
	FState &ready = States[GunReady];
	// The state's Misc1 and Misc2 become the offsets when the weapon layer takes the state.
	ready.Misc1 = 12;
	ready.Misc2 = -7;
	auto *weapon = new DPSprite(&p, GunActor, LAYER_WEAPON);
	p.WeaponState = 0xFFFF;
	// A second argument of true makes the layer pending. Only the weapon layer writes WeaponState,
	// which the test expects to go from 0xFFFF to 0xF090.
	weapon->SetState(&ready, true);
	EXPECT_EQ(p.WeaponState, 0xF090);
	EXPECT_EQ(weapon->CurState, &ready);
	EXPECT_EQ(weapon->Tics, 5);
	EXPECT_EQ(weapon->Sprite, ready.sprite);
	EXPECT_EQ(weapon->Frame, 0);
	EXPECT_TRUE(weapon->processPending);
	EXPECT_EQ(weapon->x, 12.);
	EXPECT_EQ(weapon->oldx, 12.);
	EXPECT_EQ(weapon->y, -7.);
	EXPECT_EQ(weapon->oldy, -7.);

	// The flash keeps its offsets, and another layer's WeaponState is left.
	auto *flash = new DPSprite(&p, GunActor, LAYER_FLASH);
	p.WeaponState = 0xFFFF;
	// The default second argument leaves processPending false. The flash takes no offsets and
	// leaves WeaponState alone.
	flash->SetState(&ready);
	EXPECT_EQ(p.WeaponState, 0xFFFF);
	EXPECT_EQ(flash->x, 0.);
	EXPECT_FALSE(flash->processPending);

	// The fixed sprites and the kept frame.
	FState &chainEnd = States[GunChainEnd];
	weapon->Sprite = 99;
	weapon->Frame = 9;
	// Sprite index 1 in the state keeps both the layer's sprite 99 and its frame 9.
	chainEnd.sprite = 1;
	weapon->SetState(&chainEnd);
	EXPECT_EQ(weapon->Sprite, 99);
	EXPECT_EQ(weapon->Frame, 9);
	// Sprite index 2 keeps the sprite but takes the state's frame.
	chainEnd.sprite = 2;
	weapon->SetState(&chainEnd);
	EXPECT_EQ(weapon->Sprite, 99);
	EXPECT_EQ(weapon->Frame, chainEnd.Frame);
	chainEnd.sprite = ready.sprite;
	// With a normal sprite and bSameFrame, the state's sprite is taken and frame 9 is kept.
	chainEnd.FlagBits |= FState::bSameFrame;
	weapon->Frame = 9;
	weapon->SetState(&chainEnd);
	EXPECT_EQ(weapon->Sprite, ready.sprite);
	EXPECT_EQ(weapon->Frame, 9);

	// A random range adds a draw of the state tics stream.
	chainEnd.TicRange = 3;
	// draws gives the bytes the state-tics stream will draw. Each tic count is 3 plus a byte
	// modulo TicRange + 1, so it ranges from 3 to 6.
	FStreamTwin draws(FState::pr_statetics, 11);
	for (int i = 0; i < 8; i++)
	{
		weapon->SetState(&chainEnd);
		EXPECT_EQ(weapon->Tics, 3 + draws.Byte() % 4);
	}
}

TEST_F(PSpriteTest, FastWeaponsShortenFlaggedLayers)
{
	player_t &p = players[0];
	FState &ready = States[GunReady];
	FState &forever = States[GunForever];
	VMNativeFunction *action = Native(LayerRecordingAction);
	struct Case
	{
		int setting;
		int id;
		FState *state;
		bool withAction;
		int flags;
		int tics;
	} cases[] = {
	    {0, LAYER_WEAPON, &ready, false, 0xF, 5},
	    {1, LAYER_WEAPON, &ready, false, 0xF, 1},
	    {1, LAYER_WEAPON, &ready, false, 0x7, 5}, // not bCVarFast
	    {2, LAYER_WEAPON, &ready, true, 0xF, 1},
	    {2, LAYER_WEAPON, &ready, false, 0xF, 0},
	    {2, 5, &ready, false, 0xF, 1},
	    {3, LAYER_WEAPON, &ready, false, 0xF, 1},
	    {3, LAYER_WEAPON, &forever, false, 0xF, 1},
	    {7, 5, &forever, false, 0xF, 1},
	};
	// Setting 0 leaves 5 tics. Setting 1 cuts a flagged layer to 1, but not a layer whose flags
	// are 0x7. Setting 2 gives 0 for the weapon layer when the state has no action, and 1 with an
	// action or on layer 5. Settings 3 and 7 give 1, even for a -1 state.
	for (const Case &c : cases)
	{
		sv_fastweapons = c.setting;
		// The action is attached per case and removed afterwards, so it does not carry over into
		// the next case.
		c.state->Action = c.withAction ? action : nullptr;
		auto *layer = new DPSprite(&p, GunActor, c.id);
		layer->Flags = c.flags;
		layer->SetState(c.state);
		if (c.tics == 0)
		{
			// No tics: the state's next state, none here, ends the layer.
			EXPECT_TRUE(layer->ObjFlags & ObjDestroyed) << c.setting;
		}
		else
		{
			EXPECT_EQ(layer->Tics, c.tics) << c.setting << " " << c.id;
		}
		c.state->Action = nullptr;
	}
}

TEST_F(PSpriteTest, StatesNotMeantForLayersEndTheLayer)
{
	player_t &p = players[0];
	AActor *item = MakeActor(Item, "item");
	struct Case
	{
		AActor *caller;
		int state;
		const char *message;
	} cases[] = {
	    {GunActor, GunBare, "\034GState %s.%d not flagged for use in overlays or weapons\n"},
	    {item, GunBare, "\034GState %s.%d not flagged for use in overlays or weapons\n"},
	    {GunActor, GunOverlay, "\034GState %s.%d not flagged for use in weapons\n"},
	};
	for (const Case &c : cases)
	{
		auto *layer = new DPSprite(&p, c.caller, 5);
		// A current state is set first, so the test can show that it is cleared.
		layer->CurState = &States[GunReady];
		FPrintCapture prints;
		layer->SetState(&States[c.state]);
		FString expected;
		// The message names the gun class and the state's index. GunBare is flagged for actors
		// only and fails for any caller. GunOverlay fails only for a weapon caller.
		expected.Format(c.message, Gun->TypeIdent.GetChars(), c.state);
		EXPECT_EQ(prints.Text(), std::string(expected.GetChars())) << c.state;
		EXPECT_TRUE(layer->ObjFlags & ObjDestroyed);
		EXPECT_EQ(layer->CurState, nullptr);
		// The failed layer is also gone from the list.
		EXPECT_EQ(p.FindPSprite(5), nullptr);
	}
	// An overlay-only state is fine for an item's layer.
	auto *overlay = new DPSprite(&p, item, 6);
	overlay->SetState(&States[GunOverlay]);
	EXPECT_EQ(overlay->CurState, &States[GunOverlay]);
	// A null state ends the layer.
	overlay->SetState(nullptr);
	EXPECT_TRUE(overlay->ObjFlags & ObjDestroyed);
}

TEST_F(PSpriteTest, ActionsRunWithThePawnTheCallerAndTheLayer)
{
	player_t &p = players[0];
	VMNativeFunction *record = Native(LayerRecordingAction);
	for (int i = GunChain; i <= GunChainEnd; i++)
		States[i].Action = record;
	auto *layer = new DPSprite(&p, GunActor, 7);
	// SetState runs the zero-tic states one after another, calling each action, until it reaches
	// GunChainEnd, which has tics.
	layer->SetState(&States[GunChain]);
	// The whole zero-tic chain ran in one call.
	ASSERT_EQ(LayerCalls.size(), 4u);
	for (int i = 0; i < 4; i++)
	{
		EXPECT_EQ(LayerCalls[i].Self, PawnActor);
		EXPECT_EQ(LayerCalls[i].Invoker, GunActor);
		EXPECT_EQ(LayerCalls[i].Info.RunningState, &States[GunChain + i]);
		EXPECT_EQ(LayerCalls[i].Info.StateKind, STATE_Psprite);
		EXPECT_EQ(LayerCalls[i].Info.LayerID, 7);
	}
	EXPECT_EQ(layer->CurState, &States[GunChainEnd]);
	EXPECT_EQ(layer->Tics, 3);

	// Without a pawn nothing runs.
	LayerCalls.clear();
	// With no pawn the actions are skipped, but the chain still advances to GunChainEnd.
	p.mo = nullptr;
	layer->SetState(&States[GunChain]);
	EXPECT_TRUE(LayerCalls.empty());
	EXPECT_EQ(layer->CurState, &States[GunChainEnd]);
	p.mo = PawnActor;

	// A zero-tic state without a next state ends the layer.
	layer->SetState(&States[GunEnd]);
	EXPECT_TRUE(layer->ObjFlags & ObjDestroyed);
}

TEST_F(PSpriteTest, JumpsAndSelfDestroyingActionsEndTheRun)
{
	player_t &p = players[0];
	// Ready's action returns GunChainEnd, so the layer stops there with 3 tics instead of Ready's
	// 5.
	States[GunReady].Action = Native(LayerJumpingAction, true, "Jumper");
	LayerJumpTo = &States[GunChainEnd];
	auto *layer = new DPSprite(&p, GunActor, 7);
	layer->SetState(&States[GunReady]);
	EXPECT_EQ(layer->CurState, &States[GunChainEnd]);
	EXPECT_EQ(layer->Tics, 3);

	// The chain states have no action in this test, so GunChainEnd's destroying action is the only
	// recorded call. The run stops with the layer gone.
	States[GunChainEnd].Action = Native(LayerDestroyingAction);
	LayerCalls.clear();
	layer->SetState(&States[GunChain]);
	EXPECT_TRUE(layer->ObjFlags & ObjDestroyed);
	EXPECT_EQ(LayerCalls.size(), 1u);
}

TEST_F(PSpriteTest, UnsafeActionsAreReportedOnceAndRemoved)
{
	player_t &p = players[0];
	VMNativeFunction *unsafe = Native(LayerRecordingAction, false, "Sneaky");
	// An unsafe action is not run. SetState prints the message once and clears the state's Action,
	// so the second SetState prints nothing.
	unsafe->Unsafe = true;
	States[GunReady].Action = unsafe;
	auto *layer = new DPSprite(&p, GunActor, 7);
	{
		FPrintCapture prints;
		layer->SetState(&States[GunReady]);
		FString expected;
		expected.Format("\034GUnsafe state call in state %s.%d to Sneaky which accesses user variables. The action "
		                "function has been removed from this state\n",
		    Gun->TypeIdent.GetChars(), int(GunReady));
		EXPECT_EQ(prints.Text(), std::string(expected.GetChars()));
	}
	EXPECT_TRUE(LayerCalls.empty());
	EXPECT_EQ(States[GunReady].Action, nullptr);
	FPrintCapture prints;
	layer->SetState(&States[GunReady]);
	EXPECT_EQ(prints.Text(), "");
}

TEST_F(PSpriteTest, AnEndlessZeroTicLoopStopsWithAnError)
{
	auto *layer = new DPSprite(&players[0], GunActor, 9);
	// GunLoop has 0 tics and is its own next state. SetState throws a CRecoverableError naming the
	// layer ID, the class and the state index.
	ASSERT_EQ(States[GunLoop].NextState, &States[GunLoop]);
	try
	{
		layer->SetState(&States[GunLoop]);
		FAIL() << "no error";
	}
	catch (const CRecoverableError &err)
	{
		FString expected;
		expected.Format("Weapon layer 9 is stuck in an endless zero-tic state loop at %s.%d",
		    Gun->TypeIdent.GetChars(), int(GunLoop));
		EXPECT_STREQ(err.GetMessage(), expected.GetChars());
	}
}

TEST_F(PSpriteTest, TicksCountDownOnlyWhenPending)
{
	player_t &p = players[0];
	auto *layer = new DPSprite(&p, GunActor, LAYER_WEAPON);
	// false leaves processPending off, so Tick does nothing until the flag is set.
	layer->SetState(&States[GunChainEnd], false); // 3 tics, next none
	layer->Tick();
	EXPECT_EQ(layer->Tics, 3);
	layer->processPending = true;
	layer->Tick();
	EXPECT_EQ(layer->Tics, 2);

	// Double firing speed: twice, but not past 0.
	PClassActor *power = NewActorClass(NamedItemClass("PowerDoubleFiringSpeed"), "FasterFiring");
	auto *item = static_cast<AInventory *>(MakeActor(power, "power"));
	item->Owner = PawnActor;
	// With the double-firing-speed item in the pawn's inventory and PSPF_POWDOUBLE set, each tick
	// takes 2: 5 becomes 3. Without the flag it takes 1: 3 becomes 2.
	PawnActor->Inv = item;
	layer->SetState(&States[GunReady], true); // 5 tics
	layer->Tick();
	EXPECT_EQ(layer->Tics, 3);
	layer->Flags &= ~PSPF_POWDOUBLE;
	layer->Tick();
	EXPECT_EQ(layer->Tics, 2);
	layer->Flags |= PSPF_POWDOUBLE;
	// From 1, a double step stops at 0. At 0 the layer moves to its next state, which is none, and
	// is destroyed.
	layer->Tics = 1;
	layer->Tick();
	// Ran out: the next state, none, ends the layer.
	EXPECT_TRUE(layer->ObjFlags & ObjDestroyed);
	PawnActor->Inv = nullptr;

	// A -1 state never counts down.
	auto *forever = new DPSprite(&p, GunActor, 5);
	forever->SetState(&States[GunForever], true);
	forever->Tick();
	EXPECT_EQ(forever->Tics, -1);
}

TEST_F(PSpriteTest, NewTickMarksEveryLayerOfThePlayersInTheGame)
{
	// MakePlayer put player 0 in the game, and player 3 is not in it. NewTick marks only in-game
	// layers pending and copies their x and y into oldx and oldy.
	auto *inGame = new DPSprite(&players[0], GunActor, 5);
	auto *outside = new DPSprite(&players[3], GunActor, 5);
	for (DPSprite *layer : {inGame, outside})
	{
		layer->processPending = false;
		layer->x = 4;
		layer->y = 6;
	}
	DPSprite::NewTick();
	EXPECT_TRUE(inGame->processPending);
	EXPECT_EQ(inGame->oldx, 4.);
	EXPECT_EQ(inGame->oldy, 6.);
	EXPECT_FALSE(outside->processPending);
	EXPECT_EQ(outside->oldx, 0.);
}

TEST_F(PSpriteTest, TheLayerPassEndsLayersWhoseCallerLeftAndTicksTheRest)
{
	player_t &p = players[0];
	AWeapon *holstered = static_cast<AWeapon *>(MakeActor(Gun, "holstered"));
	holstered->Owner = PawnActor;
	auto *carried = static_cast<AInventory *>(MakeActor(Item, "carried"));
	carried->Owner = PawnActor;
	auto *dropped = static_cast<AInventory *>(MakeActor(Item, "dropped"));
	AActor *condemned = MakeActor(Thing, "condemned");

	struct Case
	{
		AActor *caller;
		int id;
		bool survives;
	} cases[] = {{GunActor, LAYER_WEAPON, true}, {holstered, 2, false}, {carried, 3, true}, {dropped, 4, false},
	    {PawnActor, LAYER_PAWN, true}, {condemned, 6, false}};
	std::vector<DPSprite *> layers;
	for (const Case &c : cases)
	{
		auto *layer = new DPSprite(&p, c.caller, c.id);
		layer->SetState(&States[GunReady], true);
		layers.push_back(layer);
	}
	// The actor is destroyed after its layer is made, so the pass finds a dead caller.
	condemned->Destroy();
	p.TickPSprites();
	for (size_t i = 0; i < layers.size(); i++)
	{
		EXPECT_EQ(!(layers[i]->ObjFlags & ObjDestroyed), cases[i].survives) << cases[i].id;
		if (cases[i].survives)
		{
			EXPECT_EQ(layers[i]->Tics, 4) << cases[i].id;
		}
	}
	EXPECT_EQ(IDs(p), (std::vector<int>{LAYER_PAWN, LAYER_WEAPON, 3}));
}

// Starts layer 50 with a pending countdown and layer 60 without, both in
// the gun's ready state.
PClassActor *LayerSpawnerGun;

// A native with no capture, so it reads the gun class from the global LayerSpawnerGun.
int LayerSpawningAction(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	AActor *self = static_cast<AActor *>(static_cast<DObject *>(params[0].a));
	AActor *invoker = ActionInvoker(params);
	for (int id : {50, 60})
	{
		auto *layer = new DPSprite(self->player, invoker, id);
		// Only layer 50 is made pending.
		layer->SetState(&LayerSpawnerGun->StateArray[GunReady], id == 50);
	}
	return 0;
}

TEST_F(PSpriteTest, ALayerMadeDuringThePassIsReachedWhenItComesLater)
{
	player_t &p = players[0];
	LayerSpawnerGun = Gun;
	States[GunChainEnd].Action = Native(LayerSpawningAction);
	// The weapon's last tic in a state whose next state starts the layers.
	auto *weapon = new DPSprite(&p, GunActor, LAYER_WEAPON);
	// Chain + 2 is the last zero-tic chain state. Its next state is GunChainEnd, whose action here
	// starts layers 50 and 60.
	weapon->CurState = &States[GunChain + 2];
	weapon->Tics = 1;
	// The weapon's last tic runs out and it moves to GunChainEnd. The new layers come later in the
	// list and are reached in the same pass: 50 ticks to 4, while 60, not pending, stays at 5.
	p.TickPSprites();
	EXPECT_EQ(IDs(p), (std::vector<int>{LAYER_WEAPON, 50, 60}));
	EXPECT_EQ(weapon->CurState, &States[GunChainEnd]);
	EXPECT_EQ(p.FindPSprite(50)->Tics, 4);
	EXPECT_EQ(p.FindPSprite(60)->Tics, 5);
}

TEST_F(PSpriteTest, DestroyingLayersKeepsWalksGoing)
{
	player_t &p = players[0];
	auto *a = new DPSprite(&p, GunActor, 1);
	auto *b = new DPSprite(&p, GunActor, 2);
	auto *c = new DPSprite(&p, GunActor, 3);
	// Destroying a layer unlinks it but keeps its Next, so a walk standing on it can still step
	// forward.
	b->Destroy();
	EXPECT_EQ(IDs(p), (std::vector<int>{1, 3}));
	EXPECT_EQ(b->Next.ForceGet(), c);
	a->Destroy();
	// Destroying the head moves psprites on to the next layer.
	EXPECT_EQ(p.psprites, c);

	// DestroyPSprites destroys every layer and clears each Next.
	p.DestroyPSprites();
	EXPECT_EQ(p.psprites, nullptr);
	EXPECT_TRUE(c->ObjFlags & ObjDestroyed);
	EXPECT_EQ(c->Next.ForceGet(), nullptr);

	// A record destroyed and built anew in place leaves no layer alive.
	auto *d = new DPSprite(&players[5], GunActor, 1);
	auto *e = new DPSprite(&players[5], GunActor, 2);
	// Running the destructor and building a fresh record in place destroys the old record's
	// layers.
	players[5].~player_t();
	new (&players[5]) player_t;
	EXPECT_TRUE(d->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(e->ObjFlags & ObjDestroyed);
	EXPECT_EQ(players[5].psprites, nullptr);
}

TEST_F(PSpriteTest, TheStatisticsPageListsEveryPlayersLayers)
{
	for (int id : {LAYER_PAWN, LAYER_WEAPON, LAYER_FLASH})
		new DPSprite(&players[0], GunActor, id);
	MakePlayer(2, Pawn, "second");
	new DPSprite(&players[2], GunActor, LAYER_WEAPON);
	new DPSprite(&players[4], GunActor, LAYER_WEAPON); // not in the game
	// Only players in the game are listed, so player 4 is left out. The text shows LAYER_PAWN,
	// LAYER_WEAPON and LAYER_FLASH as -1, 1 and 1000, each followed by a comma and a space.
	FStat *page = FStat::FindStat("psprites");
	ASSERT_NE(page, nullptr);
	EXPECT_STREQ(page->GetStats().GetChars(),
	    "[psprites] player: 0 | layers: -1, 1, 1000, \n[psprites] player: 2 | layers: 1, \n");
}

TEST_F(PSpriteTest, AListOnlyTheRecordHoldsSurvivesACollection)
{
	auto *weapon = new DPSprite(&players[0], GunActor, LAYER_WEAPON);
	auto *flash = new DPSprite(&players[0], GunActor, LAYER_FLASH);
	// After two full collections, layers reachable only through players[0].psprites are still
	// alive, with their links and caller intact.
	GC::FullGC();
	GC::FullGC();
	EXPECT_FALSE(weapon->ObjFlags & ObjDestroyed);
	EXPECT_EQ(players[0].psprites, weapon);
	EXPECT_EQ(weapon->Next, flash);
	EXPECT_EQ(flash->Caller, GunActor);
}

TEST_F(PSpriteTest, ASavedListReadsBackWithItsStatesAndOffsets)
{
	player_t &p = players[0];
	auto *weapon = new DPSprite(&p, GunActor, LAYER_WEAPON);
	weapon->SetState(&States[GunReady]);
	weapon->x = 3.5;
	weapon->y = -2;
	weapon->oldx = 1;
	weapon->oldy = 2;
	auto *flash = new DPSprite(&p, GunActor, LAYER_FLASH);
	flash->SetState(&States[GunChainEnd]);
	// Flags are set after SetState, so the saved value is 0x41.
	flash->Flags = 0x41;

	FSerializer writer;
	ASSERT_TRUE(writer.OpenWriter(false));
	::Serialize(writer, "psprites", p.psprites, static_cast<TGCPtr<DPSprite> *>(nullptr));
	FCompressedBuffer buffer = writer.GetCompressedOutput();
	std::string text = Unpack(buffer);
	// The test frees the payload with delete[] after unpacking it to text, which the key searches
	// below use.
	delete[] buffer.Payload;
	writer.Close();
	for (const char *key : {"\"next\"", "\"caller\"", "\"owner\"", "\"flags\"", "\"state\"", "\"tics\"", "\"sprite\"",
	         "\"id\"", "\"x\"", "\"y\"", "\"oldx\"", "\"oldy\""})
		EXPECT_NE(text.find(key), std::string::npos) << key << " in " << text;
	// firstTic is not part of the save.
	EXPECT_EQ(text.find("firstTic"), std::string::npos);

	// The layers are destroyed before reading, so the list read back is built anew.
	p.DestroyPSprites();
	FSerializer reader;
	ASSERT_TRUE(reader.OpenReader(text.data(), text.size()));
	reader.ReadObjects(false);
	TGCPtr<DPSprite> head;
	::Serialize(reader, "psprites", head, static_cast<TGCPtr<DPSprite> *>(nullptr));
	EXPECT_EQ(reader.ErrorCount, 0);
	reader.Close();
	ASSERT_NE(head, nullptr);
	EXPECT_EQ(head->ID, LAYER_WEAPON);
	EXPECT_EQ(head->CurState, &States[GunReady]);
	EXPECT_EQ(head->Tics, 5);
	EXPECT_EQ(head->x, 3.5);
	EXPECT_EQ(head->y, -2.);
	EXPECT_EQ(head->oldx, 1.);
	EXPECT_EQ(head->oldy, 2.);
	// Owner is restored to player 0's record.
	EXPECT_EQ(head->Owner, &p);
	ASSERT_NE(head->Next, nullptr);
	EXPECT_EQ(head->Next->ID, LAYER_FLASH);
	EXPECT_EQ(head->Next->CurState, &States[GunChainEnd]);
	EXPECT_EQ(head->Next->Flags, 0x41);
	// The list read back is handed to player 0, so TearDown destroys it.
	p.psprites = head;
}

} // namespace
