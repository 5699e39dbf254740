#pragma once
// The fixture of the teleport tests: a grid level with the destination
// classes the teleporters look up by name ("TeleportDest", its subclass
// "TeleportDest2", "MapSpot"), a fog class pair, a player whose pawn leaves
// those fogs, and the settings the teleports read put back afterwards.

#include <vector>

#include "console/c_cvars.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "video/gi.h"
#include "maploader/compatibility.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/p_teleport.h"
#include "player/d_player.h"
#include "playsim/p_map.h"
#include "playsim/spawn_testing.h"
#include "support/scripted_classes.h"

EXTERN_CVAR(Bool, telezoom)

class TeleportTest : public SpawnTest
{
protected:
	// Script cases before may have left the native classes bound to
	// functions that are gone: each case starts on a fresh class system.
	FScriptedClassesScope FreshClasses;

protected:
	void SetUp() override
	{
		SpawnTest::SetUp();
		SavedFogHeight = gameinfo.telefogheight;
		SavedCompat2 = i_compatflags2;
		SavedConsoleplayer = consoleplayer;
		consoleplayer = 0;
		ib_compatflags = 0;
		level.gravity = 800;
		gameinfo.telefogheight = 0;
		telezoom = true;
		Load();
		Dest = Named("TeleportDest", RootActorClass());
		Dest2 = Named("TeleportDest2", Dest);
		Spot = Named("MapSpot", RootActorClass());
		SourceFog = Named("TeleTestSourceFog", RootActorClass());
		DestFog = Named("TeleTestDestFog", RootActorClass());
		for (PClassActor *cls : {Dest, Dest2, Spot, SourceFog, DestFog})
			Defaults(cls)->flags |= MF_NOGRAVITY;
	}
	void TearDown() override
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			players[i].mo = nullptr;
			players[i].camera = nullptr;
			players[i].cheats = 0;
			players[i].FOV = players[i].DesiredFOV = 0;
			players[i].viewz = 0;
		}
		playeringame[0] = false;
		DThinker::DestroyAllThinkers();
		Made.clear();
		AActor::ClearTIDHashes();
		tagManager.Reset();
		gameinfo.telefogheight = SavedFogHeight;
		i_compatflags2 = SavedCompat2;
		ib_compatflags = 0;
		consoleplayer = SavedConsoleplayer;
		telezoom = true;
		SpawnTest::TearDown();
	}

	// The class of exactly that name under parent, made once per class
	// system.
	static PClassActor *Named(const char *name, PClassActor *parent)
	{
		if (PClass *found = PClass::FindClass(name))
			return static_cast<PClassActor *>(found);
		auto *cls = static_cast<PClassActor *>(parent->CreateDerivedClass(FName(name), parent->Size));
		Shape(cls);
		return cls;
	}

	// Every class of these tests spawns linked, 16 wide and 32 tall.
	static void Shape(PClassActor *cls)
	{
		DefineStates(cls, Rows());
		AActor *defaults = Defaults(cls);
		defaults->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		defaults->radius = 16;
		defaults->Height = 32;
		defaults->Gravity = 1;
		defaults->MaxStepHeight = 24;
		defaults->MaxDropOffHeight = 24;
	}
	static std::vector<StateRow> Rows() { return {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR}}; }
	static PClassActor *Class(const char *stem)
	{
		PClassActor *cls = NewActorClass(RootActorClass(), stem);
		Shape(cls);
		return cls;
	}
	AActor *Spawn(PClassActor *cls, double x, double y, double z = 0.)
	{
		return SpawnTest::Spawn(cls, DVector3(x, y, z));
	}

	// An actor of the class at the point, filed under tid, facing yaw.
	AActor *With(PClassActor *cls, int tid, double x, double y, double z = 0., double yaw = 0.)
	{
		AActor *actor = Spawn(cls, x, y, z);
		actor->tid = tid;
		actor->AddToHash();
		actor->angle = DAngle(yaw);
		return actor;
	}

	// Player 0 in the game with a pawn at the point that leaves the fog
	// pair, its view height 41.
	AActor *Player(double x, double y, double z = 0.)
	{
		PClassActor *pawnClass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "TelePawn");
		Shape(pawnClass);
		Defaults(pawnClass)->Height = 56;
		Defaults(pawnClass)->health = 100;
		Defaults(pawnClass)->flags |= MF_SOLID;
		// Made without the spawn: a pawn's begin-play may be bound to a
		// script of an earlier case.
		auto *body = static_cast<AActor *>(pawnClass->CreateNew());
		body->SetOrigin(x, y, z, false);
		P_FindFloorCeiling(body);
		Made.push_back(body);
		body->player = &players[0];
		players[0].mo = static_cast<APlayerPawn *>(body);
		playeringame[0] = true;
		body->TeleFogSourceType = SourceFog;
		body->TeleFogDestType = DestFog;
		players[0].camera = body;
		players[0].viewheight = 41;
		players[0].DesiredFOV = 90;
		players[0].FOV = 90;
		return body;
	}

	// The actors of the class in the level, in thinker order.
	static std::vector<AActor *> All(PClassActor *cls)
	{
		std::vector<AActor *> found;
		FThinkerIterator it(cls);
		for (DThinker *th = it.Next(true); th != nullptr; th = it.Next(true))
			found.push_back(static_cast<AActor *>(th));
		return found;
	}

	double SavedFogHeight = 0;
	int SavedCompat2 = 0;
	int SavedConsoleplayer = 0;
	PClassActor *Dest = nullptr, *Dest2 = nullptr, *Spot = nullptr;
	PClassActor *SourceFog = nullptr, *DestFog = nullptr;
};
