#pragma once
// The fixture of the autoaim tests: generated levels with two-sided inner
// lines, shooters and monsters, and the player's "Autoaim" setting.

#include <cmath>

#include "console/c_cvars.h"
#include "gameflow/d_dmflags.h"
#include "player/a_weapons.h"
#include "playsim/move_testing.h"
#include "playsim/p_aim.h"
#include "support/net_command_runner.h"

EXTERN_CVAR(Int, sv_smartaim)
EXTERN_CVAR(Bool, cl_doautoaim)
EXTERN_CVAR(Bool, aimdebug)

inline constexpr double RadToDeg = 57.29577951308232;

class AimTest : public MoveTest
{
protected:
	void TearDown() override
	{
		SetServerVar(sv_smartaim, 0);
		cl_doautoaim = false;
		aimdebug = false;
		SetServerVar(dmflags, 0);
		SetServerVar(dmflags2, 0);
		if (Autoaim != nullptr)
		{
			players[0].userinfo.Remove(FName("Autoaim"));
			delete Autoaim;
		}
		players[0].ReadyWeapon = nullptr;
		MoveTest::TearDown();
	}

	// One open room of 1024 by 1024 with a high ceiling.
	void LoadRoom()
	{
		GridLevelDesc desc;
		desc.columns = desc.rows = 1;
		desc.cellsize = 1024;
		desc.originx = desc.originy = -300;
		desc.ceiling = 512;
		Load(desc);
	}

	// The level, with its lines between two cells marked two-sided as the
	// map's translator would mark them: without a translator lump the
	// binary line flags are not carried over.
	void LoadTwoSided(const GridLevelDesc &desc = GridLevelDesc())
	{
		Load(desc);
		for (line_t &line : level.lines)
		{
			if (line.backsector != nullptr)
				line.flags |= ML_TWOSIDED;
		}
	}

	AActor *Shooter(double x, double y, double z = 0.)
	{
		AActor *shooter = Place(x, y, 16., z);
		shooter->flags |= MF_SOLID;
		return shooter;
	}

	AActor *Monster(double x, double y, double z = 0., uint32_t flags = MF_SHOOTABLE)
	{
		AActor *monster = Place(x, y, 20., z);
		monster->flags |= flags;
		monster->flags3 |= MF3_ISMONSTER;
		return monster;
	}

	void SetAutoaim(float value)
	{
		if (Autoaim == nullptr)
		{
			Autoaim = C_CreateCVar(nullptr, CVT_Float, 0);
			players[0].userinfo.Insert(FName("Autoaim"), Autoaim);
		}
		UCVarValue v;
		v.AsFloat = value;
		Autoaim->ForceSet(v, CVT_Float);
	}

	// The pitch from a shot at height shootz to height h at distance d.
	static double PitchTo(double shootz, double h, double d) { return -atan2(h - shootz, d) * RadToDeg; }

	FBaseCVar *Autoaim = nullptr;
};
