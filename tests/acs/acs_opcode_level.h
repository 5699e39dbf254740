#pragma once
// Scripts run on a small grid level for the tests of the game, player,
// inventory and actor opcodes: classes made at run time, actors standing in
// the level's cells, items that really join their toucher's inventory, and
// a run of one script body whose answer is kept.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acs/acs_testing.h"
#include "acs/p_acs.h"
#include "acs/p_acsopframe.h"
#include "actors/info.h"
#include "console/g_state.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_skill.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/p_things.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "support/acs_run_harness.h"
#include "support/grid_level.h"
#include "support/item_scripts.h"
#include "support/net_command_runner.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"

namespace acs_opcode_level
{

// The pickup of these tests: the item joins the toucher's inventory, or
// adds to the one of its class held, as a game's own pickup script would.
inline int JoinToucher(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	auto *item = static_cast<AInventory *>(static_cast<DObject *>(params[0].a));
	auto *toucher = static_cast<AActor *>(static_cast<DObject *>(params[1].a));
	StandInLog.Record("AInventory::CallTryPickup", item, toucher);
	// A held one of the class takes the amount over.
	if (AInventory *held = toucher->FindInventory(static_cast<PClassActor *>(item->GetClass())))
	{
		held->Amount += item->Amount;
		item->Destroy();
	}
	else
		toucher->AddInventory(item);
	if (numrets > 0)
		rets[0].SetInt(1);
	if (numrets > 1)
		rets[1].SetPointer(toucher);
	return numrets < 2 ? numrets : 2;
}

inline void InstallJoiningPickup()
{
	PClass *inventory = RUNTIME_CLASS(AInventory);
	if (inventory->TypeSymbols.FindSymbol(FName("CallTryPickup"), false) != nullptr)
		return;
	auto *impl = new VMNativeFunction(JoinToucher, FName("CallTryPickup"));
	auto *symbol = new PFunction(inventory, FName("CallTryPickup"));
	TArray<uint32_t> flags;
	TArray<FName> argnames;
	symbol->AddVariant(nullptr, flags, argnames, impl, 0, 0);
	inventory->TypeSymbols.AddSymbol(symbol);
}

} // namespace acs_opcode_level

class ACSOpcodeLevelTest : public ACSTest
{
	FActorClassesScope ActorClasses;

protected:
	static constexpr int32_t NoAnswer = -777;

	void SetUp() override
	{
		ResetWorldStandIns();
		GridLevelDesc desc;
		// Cell (2,1) stands higher and lower than the rest.
		desc.heights.assign(6, {0, 128});
		desc.heights[5] = {16, 100};
		Grid = std::make_unique<GridLevel>(desc);
		Thing = NewActorClass(RootActorClass(), "Thing");
		Monster = NewActorClass(RootActorClass(), "Monster");
		AActor *monster = GetDefaultByType(Monster);
		monster->flags3 |= MF3_ISMONSTER;
		monster->flags |= MF_COUNTKILL | MF_SOLID | MF_SHOOTABLE;
		monster->flags &= ~(MF_NOBLOCKMAP | MF_NOSECTOR);
		monster->health = 100;
		monster->radius = 20;
		monster->Height = 56;
		Item = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "Gem");
		static_cast<AInventory *>(GetDefaultByType(Item))->MaxAmount = 9;
		Pawn = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "Pawn");
		for (PClassActor *cls : {Thing, Monster, Item, Pawn})
		{
			if (GetDefaultByType(cls)->health <= 0)
				GetDefaultByType(cls)->health = 1;
		}
		Saved.Monsters = level.total_monsters;
		Saved.Time = level.time;
		Saved.GameState = gamestate;
		Saved.Multiplayer = multiplayer;
		Saved.Netgame = netgame;
		Saved.Deathmatch = *deathmatch;
		Saved.Dmflags2 = *dmflags2;
		Saved.Skill = *gameskill;
		Saved.Skills = AllSkills;
		Saved.ConsolePlayer = consoleplayer;
		gamestate = InLevel;
	}

	void TearDown() override
	{
		DThinker::DestroyAllThinkers();
		FBehavior::StaticUnloadModules();
		SpawnableThings.Clear();
		tagManager.Reset();
		Grid.reset();
		level.total_monsters = Saved.Monsters;
		level.time = Saved.Time;
		gamestate = Saved.GameState;
		multiplayer = Saved.Multiplayer;
		netgame = Saved.Netgame;
		SetLatched(deathmatch, Saved.Deathmatch);
		SetLatched(gameskill, Saved.Skill);
		AllSkills = Saved.Skills;
		SetServerVar(dmflags2, Saved.Dmflags2);
		consoleplayer = Saved.ConsolePlayer;
		for (player_t &player : players)
		{
			player.playerstate = EPlayerState::Live;
			player.mo = nullptr;
			player.camera = nullptr;
			player.ReadyWeapon = nullptr;
			player.PendingWeapon = nullptr;
			player.cheats = 0;
		}
		ResetWorldStandIns();
		ACSTest::TearDown();
	}

	// A server variable that waits for the next game while one runs, set
	// now as the start-up would.
	template<class Var>
	static void SetLatched(Var &var, int value)
	{
		const int state = gamestate;
		gamestate = Startup;
		SetServerVar(var, value);
		gamestate = state;
	}
	// One skill, the current one, with the level's defaults.
	static void UseOneSkill(const FSkillInfo &skill = FSkillInfo())
	{
		AllSkills.Clear();
		AllSkills.Push(skill);
		SetLatched(gameskill, 0);
	}

	// Items given to actors join their inventory; uses and depletions are
	// logged by the item scripts of the test support.
	void UseJoiningPickups()
	{
		acs_opcode_level::InstallJoiningPickup();
		InstallItemScripts();
	}

	static int Handle(const char *text) { return GlobalACSStrings.AddString(text); }
	static int Handle(PClass *cls) { return Handle(cls->TypeIdent.GetChars()); }
	static const char *Name(PClass *cls) { return cls->TypeIdent.GetChars(); }

	// An actor of the class standing in the cell's middle, with that ID.
	AActor *At(PClassActor *cls, int column, int row, int tid = 0)
	{
		AActor *actor = MakeActor(cls, "actor");
		actor->radius = 20;
		actor->Height = 56;
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->SetOrigin(Grid->CenterX(column), Grid->CenterY(row), Grid->Desc.heights[row * 3 + column].first, false);
		actor->tid = tid;
		if (tid != 0)
			actor->AddToHash();
		return actor;
	}

	// The actor holds amount of the item class.
	AInventory *Hold(AActor *owner, PClassActor *cls, int amount)
	{
		auto *item = static_cast<AInventory *>(MakeActor(cls, "held"));
		item->Amount = amount;
		owner->AddInventory(item);
		return item;
	}

	static std::vector<AActor *> WithTID(int tid)
	{
		std::vector<AActor *> found;
		for (AActor *actor = AActor::TIDHash[tid & 127]; actor != nullptr; actor = actor->tidnext)
		{
			if (actor->tid == tid)
				found.push_back(actor);
		}
		return found;
	}

	// Script 1 runs the code, with the module's strings, and stores the top
	// of the stack into world variable 0. Below the code's operands lies
	// NoAnswer, which a code that leaves nothing leaves on top.
	ACSRunOutcome Run(const std::function<void(AcsAssembler &)> &emit, AActor *activator = nullptr,
	    const std::vector<std::string> &strings = {})
	{
		// The actors of the case stay; only the scripts of the last run go.
		if (DACSThinker *thinker = DACSThinker::Active())
			thinker->Destroy();
		FBehavior::StaticUnloadModules();
		ACS_WorldVars[0] = -12345;
		AcsAssembler acs(AcsAssembler::Header::Enhanced);
		for (const std::string &text : strings)
			acs.String(text);
		acs.Label("one");
		acs.Op(3).Int(NoAnswer);
		emit(acs);
		acs.Op(27).Index(0).Op(1);
		acs.Script(1, 0, 0, "one");
		EXPECT_NE(LoadBehavior(acs.Build()), nullptr);
		int none = 0;
		if (P_StartScript(activator, nullptr, 1, nullptr, &none, 0, 0) == 0)
			return {};
		DLevelScript **found = DACSThinker::Active()->RunningScripts.CheckKey(1);
		return found != nullptr ? RunOnce(*found) : ACSRunOutcome{};
	}
	// The answer of the code's last push, from world variable 0.
	int32_t Answer(const std::function<void(AcsAssembler &)> &emit, AActor *activator = nullptr,
	    const std::vector<std::string> &strings = {})
	{
		Run(emit, activator, strings);
		return ACS_WorldVars[0];
	}
	// Pushes the values in order, then the opcode.
	static std::function<void(AcsAssembler &)> Call(int opcode, std::vector<int32_t> values)
	{
		return [opcode, values](AcsAssembler &acs) {
			for (int32_t value : values)
				acs.Op(3).Int(value);
			acs.Op(opcode);
		};
	}

	std::unique_ptr<GridLevel> Grid;
	PClassActor *Thing = nullptr, *Monster = nullptr, *Item = nullptr, *Pawn = nullptr;
	struct
	{
		int Monsters = 0, Time = 0, GameState = 0, ConsolePlayer = 0;
		bool Multiplayer = false, Netgame = false;
		int Deathmatch = 0, Dmflags2 = 0, Skill = 0;
		TArray<FSkillInfo> Skills;
	} Saved;
};
