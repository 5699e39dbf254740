#pragma once
// The fixture of the bot brain, movement and weapon tests: the world's
// tick fixture with bots whose pawns stand on a generated level, weapon
// classes named as the bots' hints name them, and the bots' named streams
// reseeded through twins.

#include <gtest/gtest.h>

#include <vector>

#include "console/g_state.h"
#include "core/m_random.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/tick_testing.h"
#include "support/stream_twin.h"

class BotBrainTest : public TickTest
{
protected:
	void TearDown() override
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			DBot *bot = players[i].Bot.ForceGet();
			players[i].Bot = nullptr;
			if (bot != nullptr && !(bot->ObjFlags & ObjDestroyed))
				bot->Destroy();
			players[i].ReadyWeapon = nullptr;
			players[i].damagecount = 0;
			playeringame[i] = false;
		}
		for (DBot *bot : Brains)
		{
			if (!(bot->ObjFlags & ObjDestroyed))
				bot->Destroy();
		}
		Brains.clear();
		for (auto &slot : netcmds)
		{
			for (ticcmd_t &cmd : slot)
				cmd = ticcmd_t{};
		}
		deathmatch = 0;
		teamplay = false;
		bot_observer = false;
		ticdup = 1;
		gametic = 0;
		// The markers are the level's actors like any other.
		for (TGCPtr<AActor> *marker : {&bglobal.Body1, &bglobal.Body2})
		{
			if (AActor *body = marker->Get())
				body->Destroy();
			*marker = nullptr;
		}
		bglobal.ItemScanStart = nullptr;
		TickTest::TearDown();
	}

	// One open room of 1024 units, its light bright.
	void OpenRoom(int light = 160)
	{
		GridLevelDesc desc;
		desc.columns = desc.rows = 1;
		desc.cellsize = 1024;
		desc.originx = desc.originy = -512;
		desc.ceiling = 256;
		LoadLevel(desc);
		for (sector_t &sec : level.sectors)
			sec.lightlevel = int16_t(light);
	}

	// A pawn of slot num in the game, alive, looking at yaw degrees.
	AActor *Body(int num, double x, double y, double yaw = 0, double z = 0)
	{
		playeringame[num] = true;
		AActor *body = PlayerBody(x, y, num, z);
		body->health = 100;
		body->angle = DAngle(yaw);
		body->flags |= MF_SHOOTABLE | MF_PICKUP;
		Visible(body);
		return body;
	}

	// A bot driving slot num through a pawn at the point.
	DBot *Bot(int num, double x, double y, double yaw = 0)
	{
		AActor *body = Body(num, x, y, yaw);
		DBot *bot = new DBot();
		bot->player = &players[num];
		bot->old = DVector2(body->pos.X - 10, body->pos.Y);
		players[num].Bot = bot;
		Brains.push_back(bot);
		return bot;
	}

	// A native weapon class of exactly that name, made once per program;
	// its defaults as the class made them.
	static PClassActor *WeaponClass(const char *name)
	{
		if (PClass *found = PClass::FindClass(name))
			return static_cast<PClassActor *>(found);
		auto *base = static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon));
		auto *cls = static_cast<PClassActor *>(base->CreateDerivedClass(FName(name), base->Size));
		SetUpClass(cls, {{.Label = "Spawn", .Frames = "THNG A 100"}});
		return cls;
	}

	// A weapon of the class in the player's hands, with the flags, combat
	// distance and projectile given.
	AWeapon *Hold(int num, PClassActor *cls, uint32_t flags, double combat = 0, PClassActor *projectile = nullptr)
	{
		auto *weapon = static_cast<AWeapon *>(Spawn(cls, 0, 0));
		weapon->WeaponFlags = flags;
		weapon->MoveCombatDist = combat;
		weapon->ProjectileType = projectile;
		players[num].ReadyWeapon = weapon;
		return weapon;
	}

	// An inventory item lying at the point, to be picked up.
	AActor *Item(double x, double y)
	{
		static FName itemName = NAME_None;
		PClassActor *cls = KeptClass(itemName, [] {
			PClassActor *made = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "BotBrainItem");
			SetUpClass(made, {{.Label = "Spawn", .Frames = "THNG A 100"}});
			return made;
		});
		AActor *item = Spawn(cls, x, y);
		item->flags |= MF_SPECIAL;
		return item;
	}

	// Seen without the roll for the invisible.
	static AActor *Visible(AActor *actor)
	{
		actor->RenderStyle = FRenderStyle(STYLE_Normal);
		actor->Alpha = 1;
		return actor;
	}

	// A monster that can be shot, standing at the point.
	AActor *Monster(double x, double y)
	{
		AActor *mo = Spawn(Class("BotBrainMonster"), x, y);
		mo->flags |= MF_SOLID | MF_SHOOTABLE;
		mo->flags3 |= MF3_ISMONSTER;
		mo->health = 60;
		return Visible(mo);
	}

	static FRandom &Stream(const char *name)
	{
		FRandom *rng = FRandom::StaticFindRNG(name);
		EXPECT_NE(rng, nullptr) << name;
		return *rng;
	}

	// The command of the slot for the next tic, as Think writes it.
	static ticcmd_t &NextCommand(int num) { return netcmds[num][((gametic + 1) / ticdup) % BACKUPTICS]; }

	std::vector<DBot *> Brains;
};
