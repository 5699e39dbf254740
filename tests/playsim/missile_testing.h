#pragma once
// The fixture of the missile tests: an open room, missile classes with the
// death states an explosion chooses between, shooters and targets, and a
// script native called the way the virtual machine calls it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/dthinker.h"
#include "playsim/p_attacks.h"
#include "playsim/p_explodemissile.h"
#include "playsim/tick_testing.h"
#include "support/native_lookup.h"

class MissileTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		GridLevelDesc room;
		room.columns = room.rows = 1;
		room.cellsize = 1024;
		room.originx = room.originy = -300;
		room.ceiling = 512;
		LoadLevel(room);
	}
	void TearDown() override
	{
		// What the spawns made leaves with the level.
		std::vector<AActor *> actors;
		FThinkerIterator it(RUNTIME_CLASS(AActor));
		while (DThinker *thinker = it.Next())
			actors.push_back(static_cast<AActor *>(thinker));
		for (AActor *actor : actors)
		{
			if (!(actor->ObjFlags & ObjDestroyed))
				actor->Destroy();
		}
		TickTest::TearDown();
	}

	// A missile class of speed 10 with a state under each label an
	// explosion may choose.
	static PClassActor *MissileClass(const char *stem = "Missile")
	{
		PClassActor *cls = Class(stem, {{.Label = "Spawn", .Frames = "THNG A 100"},
		                                   {.Label = "Death", .Frames = "THNG A 50"},
		                                   {.Label = "Death.Extreme", .Frames = "THNG A 40"},
		                                   {.Label = "Death.Sky", .Frames = "THNG A 30"},
		                                   {.Label = "Crash", .Frames = "THNG A 20"}});
		AActor *defaults = Defaults(cls);
		defaults->flags |= MF_MISSILE | MF_NOGRAVITY | MF_DROPOFF;
		defaults->radius = 4;
		defaults->Height = 8;
		defaults->Speed = 10;
		return cls;
	}
	static FState *StateOf(PClassActor *cls, const char *label)
	{
		return cls->FindStateByString(label, true);
	}

	// A solid actor of radius 16 and height 56.
	AActor *Shooter(double x, double y, double z = 0.)
	{
		static FName shooterName = NAME_None;
		PClassActor *cls = KeptClass(shooterName, [] {
			PClassActor *made = Class("Shooter");
			Defaults(made)->radius = 16;
			Defaults(made)->Height = 56;
			Defaults(made)->flags |= MF_SOLID;
			return made;
		});
		return Spawn(cls, x, y, z);
	}
	// A shootable, solid monster of radius 20 and height 56.
	AActor *Target(double x, double y, double z = 0.)
	{
		AActor *target = Shooter(x, y, z);
		target->UnlinkFromWorld();
		target->radius = 20;
		target->flags |= MF_SHOOTABLE;
		target->flags3 |= MF3_ISMONSTER;
		target->LinkToWorld();
		return target;
	}

	// The live actors of exactly that class.
	static int Live(PClass *cls)
	{
		int n = 0;
		for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
			n += obj->GetClass() == cls && !(obj->ObjFlags & ObjDestroyed);
		return n;
	}

	// Calls the native of class Actor with the parameters, the omitted ones
	// taken from defaults; the object result, if any.
	static AActor *CallNative(const char *name, std::vector<VMValue> params, int numrets = 1, AActor **second = nullptr)
	{
		const AFuncDesc *desc = FindNativeRecord("AActor", name);
		EXPECT_NE(desc, nullptr) << name;
		if (desc == nullptr)
			return nullptr;
		TArray<VMValue> defaults;
		defaults.Resize(unsigned(params.size()));
		for (unsigned i = 0; i < params.size(); i++)
			defaults[i] = params[i];
		AActor *results[2] = {nullptr, nullptr};
		VMReturn rets[2];
		rets[0].PointerAt(reinterpret_cast<void **>(&results[0]));
		rets[1].PointerAt(reinterpret_cast<void **>(&results[1]));
		desc->Function(params.data(), defaults, int(params.size()), rets, numrets);
		if (second != nullptr)
			*second = results[1];
		return results[0];
	}
	static VMValue Obj(AActor *actor) { return VMValue(static_cast<DObject *>(actor)); }
	static VMValue Ptr(void *p) { return VMValue(p); }
};
