// The level-start pass over a freshly loaded map: sector special numbers
// become damage, secrets, friction, pushing, doors and scrollers; the lines
// that only describe the map (transfers, links, portals, static properties)
// are applied once; then the map's open scripts start.

#include <algorithm>

#include "acs/p_acs.h"
#include "console/g_state.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/p_edata.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dmidtex.h"
#include "mapspecials/p_doors.h"
#include "mapspecials/p_friction.h"
#include "mapspecials/p_levelportals.h"
#include "mapspecials/p_lights.h"
#include "mapspecials/p_lighttransfers.h"
#include "mapspecials/p_linkedsectors.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_pusher.h"
#include "mapspecials/p_scroll.h"
#include "mapspecials/p_spec.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/portal.h"
#include "objects/dobjtype.h"
#include "objects/dthinker.h"
#include "playsim/actor.h"

#ifdef THYRREL_TEST_HOOKS
FSpecialsTestHooks SpecialsTestHooks;
#endif

namespace
{

// Sector Flags of the special bits and the damage kinds.
enum : uint32_t
{
	SpecFlagFriction = 0x10,
	SpecFlagPush = 0x20,
	SpecFlagTerrainSplash = 0x80,
	SpecFlagEndGodMode = 0x100,
	SpecFlagEndLevel = 0x200,
	SpecFlagHazard = 0x400,
	// 0x780 is 0x80 | 0x100 | 0x200 | 0x400, the four kinds above, so SetSpecialDamage clears all
	// of them before setting the ones it is given; the friction and push bits lie outside it and
	// stay.
	SpecFlagDamageKinds = 0x780,
};

// Sector MoreFlags a height transfer sets.
enum : uint16_t
{
	HeightFakeFloorOnly = 2,
	HeightFakeCeilingOnly = 4,
	HeightClipFakePlanes = 8,
	HeightNoFakeLight = 16,
	HeightIgnoreHeightSec = 32,
	HeightUnderwater = 64,
	// Set by sector special 195 rather than by a height transfer.
	SpecialUnderwaterMask = 0x100,
};

// A sky of the level's own for sectors that show the sky of a line.
constexpr int SectorSkyFlag = 0x40000000;

// Damage from a sector special; a text map's own damage wins, as the map
// gave it explicitly.
void SetSpecialDamage(sector_t *sector, int amount, FName type, int interval, int leak, uint32_t flags = 0)
{
	// Any nonzero amount blocks the whole call, including type, interval and leak, so the first
	// damage given wins. Special 0x200 | 80 gets 10 Slime with no leak from its bits, and case 80
	// then changes nothing.
	if (sector->damageamount != 0)
		return;
	sector->damageamount = amount;
	sector->damagetype = type;
	sector->damageinterval = int16_t(interval);
	sector->leakydamage = int16_t(leak);
	sector->Flags = (sector->Flags & ~SpecFlagDamageKinds) | (flags & SpecFlagDamageKinds);
}

// The floor scroll speeds of specials 201 to 229, in units per tic.
struct FloorScrollSpeed
{
	double x, y;
};
// Indexed by special minus 201, with 29 entries for 201 to 229: special 215 takes entry 14, {2,
// 2}.
constexpr FloorScrollSpeed FloorScrollSpeeds[] = {
    {0, 0.5}, {0, 1}, {0, 2}, {-0.5, 0}, {-1, 0}, {-2, 0}, {0, -0.5}, {0, -1}, {0, -2}, {0.5, 0},
    {1, 0}, {2, 0}, {0.5, 0.5}, {1, 1}, {2, 2}, {-0.5, 0.5}, {-1, 1}, {-2, 2}, {-0.5, -0.5}, {-1, -1},
    {-2, -2}, {0.5, -0.5}, {1, -1}, {2, -2}, {-0.5, 0}, {-1, 0}, {-2, 0}, {-4, 0}, {-8, 0},
};
constexpr int FirstFloorScrollSpecial = 201;

// The length of the line, which several specials read as a number argument.
double LineLength(const line_t &line)
{
	return DVector2(line.dx, line.dy).Length();
}

// Each Sector_SetFriction line sets friction and move factor on the sectors tagged by its first
// argument. The amount comes from its second argument capped at 200, or from its length when that
// is 0: a 128-unit line gives 128.
void ApplyFrictionLines()
{
	for (line_t &line : level.lines)
	{
		if (line.special != Sector_SetFriction)
			continue;
		const int amount = line.args[1] != 0 ? std::min(line.args[1], 200) : TruncToInt32(LineLength(line));
		double friction, movefactor;
		P_FrictionOfAmount(amount, friction, movefactor);
		// The flag comes from the sector special's friction bit alone.
		FSectorTagIterator it(line.args[0]);
		for (int s; (s = it.Next()) >= 0;)
		{
			level.sectors[unsigned(s)].friction = friction;
			level.sectors[unsigned(s)].movefactor = movefactor;
		}
		// With its special 0 the line can no longer be activated in play.
		line.special = 0;
	}
}

// If a SkyCamCompat class exists, every thinker of it becomes a skybox; without the class nothing
// happens.
void SpawnSkyCamCompats()
{
	PClass *cls = PClass::FindClass("SkyCamCompat");
	if (cls == nullptr)
		return;
	FThinkerIterator it(cls);
	for (DThinker *thinker; (thinker = it.Next()) != nullptr;)
		P_SpawnSkybox(static_cast<AActor *>(thinker));
}

// The first argument tags the sectors and the second picks the property; unlike SetSpecialDamage,
// the damage here overwrites whatever the sector had.
void ApplyStaticInit(line_t &line, int linenum)
{
	FSectorTagIterator it(line.args[0]);
	switch (line.args[1])
	{
	case Init_Gravity: {
		// A 100-unit line gives gravity 1.
		const double gravity = LineLength(line) / 100;
		for (int s; (s = it.Next()) >= 0;)
			level.sectors[unsigned(s)].gravity = gravity;
		break;
	}
	case Init_Damage: {
		const int damage = TruncToInt32(LineLength(line));
		for (int s; (s = it.Next()) >= 0;)
		{
			sector_t &sector = level.sectors[unsigned(s)];
			sector.damageamount = damage;
			sector.damagetype = NAME_None;
			// Three tiers by damage: a 40-unit line gives 40 damage at interval 32 with leak 5,
			// and 50 or more gives interval 1 with leak 256.
			if (damage < 20)
			{
				sector.leakydamage = 0;
				sector.damageinterval = 32;
			}
			else if (damage < 50)
			{
				sector.leakydamage = 5;
				sector.damageinterval = 32;
			}
			else
			{
				sector.leakydamage = 256;
				sector.damageinterval = 1;
			}
		}
		break;
	}
	case Init_SectorLink:
		// Links are made only when the fourth argument is 0.
		if (line.args[3] == 0)
			P_AddSectorLinksByID(line.frontsector, line.args[0], line.args[2]);
		break;
	case Init_TransferSky:
		for (int s; (s = it.Next()) >= 0;)
			level.sectors[unsigned(s)].sky = (linenum + 1) | SectorSkyFlag;
		break;
	default:
		break;
	}
}

// The bits of the second argument map onto MoreFlags with two of them crossed: 8 sets
// IgnoreHeightSec (32) and 32 sets ClipFakePlanes (8). This function only adds flags.
void ApplyHeightTransfer(line_t &line)
{
	sector_t *control = line.frontsector;
	const int bits = line.args[1];
	if (bits & 2)
		control->MoreFlags |= HeightFakeFloorOnly;
	if (bits & 4)
		control->MoreFlags |= HeightFakeCeilingOnly;
	// forcewater reaches only a control sector without the ignore bit, the same test its change
	// handler uses.
	if (bits & 8)
		control->MoreFlags |= HeightIgnoreHeightSec;
	else if (forcewater)
		control->MoreFlags |= HeightUnderwater;
	if (bits & 16)
		control->MoreFlags |= HeightNoFakeLight;
	if (bits & 32)
		control->MoreFlags |= HeightClipFakePlanes;
	FSectorTagIterator it(line.args[0]);
	// Each tagged sector takes the control sector and is listed among its fake-floor sectors when
	// the control has extra data; the floor clip is recomputed once the new heightsec is in place.
	for (int s; (s = it.Next()) >= 0;)
	{
		sector_t &sector = level.sectors[unsigned(s)];
		sector.heightsec = control;
		if (control->e != nullptr)
			control->e->FakeFloor.Sectors.Push(&sector);
		sector.AdjustFloorClip();
	}
}

// One pass over every line; the index is handed on only to Static_Init, whose sky transfer stores
// it.
void ApplyLoadTimeLines()
{
	for (unsigned i = 0; i < level.lines.Size(); i++)
	{
		line_t &line = level.lines[i];
		// Every line of a loaded map has a front side; a line that lost it
		// has nothing to take its settings from.
		if (line.frontsector == nullptr)
			continue;
		switch (line.special)
		{
		case Transfer_WallLight:
			new DWallLightTransfer(line.frontsector, line.args[0], uint8_t(line.args[1]));
			break;
		case Sector_Attach3dMidtex:
			P_Attach3dMidtexLinesToSector(line.frontsector, line.args[0], line.args[1], line.args[2] != 0);
			break;
		case Sector_SetLink:
			// Only links whose first argument is 0 are added here.
			if (line.args[0] == 0)
				P_AddSectorLinks(line.frontsector, line.args[1], line.args[2], line.args[3]);
			break;
		case Sector_SetPortal:
			P_SpawnSectorPortalLine(&line);
			break;
		case Line_SetPortal:
			P_SpawnLinePortal(&line);
			break;
		case Static_Init:
			ApplyStaticInit(line, int(i));
			break;
		case Transfer_Heights:
			ApplyHeightTransfer(line);
			break;
		case Transfer_FloorLight:
			new DLightTransfer(line.frontsector, line.args[0], true);
			break;
		case Transfer_CeilingLight:
			new DLightTransfer(line.frontsector, line.args[0], false);
			break;
		default:
			break;
		}
	}
}

} // namespace

// Sectors under a height transfer become water, unless the transfer keeps
// its control sector out of it; at once in a running level.
CUSTOM_CVAR(Bool, forcewater, false, CVF_ARCHIVE | CVF_SERVERINFO)
{
	// Outside a level the value is only read by ApplyHeightTransfer at load. Here each control
	// sector reached through heightsec is changed once per sector pointing at it, which repeats
	// the same change.
	if (gamestate != InLevel)
		return;
	for (sector_t &sector : level.sectors)
	{
		sector_t *control = sector.heightsec;
		if (control == nullptr || (control->MoreFlags & HeightIgnoreHeightSec))
			continue;
		if (self)
			control->MoreFlags |= HeightUnderwater;
		else
			control->MoreFlags &= uint16_t(~HeightUnderwater);
	}
}

// The high bits are taken first: 0x400 is a counted secret, 0x800 friction, 0x1000 push, and 0x300
// one of three damages. Only the low byte stays in special for the lights and the cases below.
void P_InitSectorSpecial(sector_t *sector, int special)
{
	if (special & 0x400)
	{
		sector->Flags |= SECF_SECRET | SECF_WASSECRET;
		level.total_secrets++;
	}
	if (special & 0x800)
		sector->Flags |= SpecFlagFriction;
	if (special & 0x1000)
		sector->Flags |= SpecFlagPush;
	switch (special & 0x300)
	{
	case 0x100:
		SetSpecialDamage(sector, 5, FName("Fire"), 32, 0);
		break;
	case 0x200:
		SetSpecialDamage(sector, 10, FName("Slime"), 32, 0);
		break;
	case 0x300:
		SetSpecialDamage(sector, 20, FName("Slime"), 32, 5);
		break;
	default:
		break;
	}
	sector->special = int16_t(special & 0xff);
	P_SpawnLights(sector);

	// Most handled cases clear the special afterwards; case 84 and every low byte not handled,
	// floor scrollers included, keep it.
	const int lowByte = sector->special;
	bool keep = false;
	switch (lowByte)
	{
	case 68:
	case 80:
		SetSpecialDamage(sector, 20, FName("Slime"), 32, 5);
		break;
	case 69:
		SetSpecialDamage(sector, 10, FName("Slime"), 32, 0);
		break;
	case 71:
	case 104:
		SetSpecialDamage(sector, 5, FName("Slime"), 32, 0);
		break;
	case 74:
		new DDoor(sector, DDoor::doorWaitClose, 2, 0, 0, 35 * 30);
		break;
	case 75:
		SetSpecialDamage(sector, 20, NAME_None, 32, 256, SpecFlagEndGodMode | SpecFlagEndLevel);
		break;
	case 78:
		new DDoor(sector, DDoor::doorWaitRaise, 2, 150, 0, 35 * 300);
		break;
	case 79:
		sector->Flags |= SpecFlagFriction;
		sector->friction = 0.97265625;
		sector->movefactor = 0.0094146728515625;
		break;
	case 82:
		SetSpecialDamage(sector, 5, FName("Fire"), 16, 256, SpecFlagTerrainSplash);
		break;
	case 83:
		SetSpecialDamage(sector, 8, FName("Fire"), 16, 256, SpecFlagTerrainSplash);
		break;
	case 84:
		SetSpecialDamage(sector, 5, FName("Fire"), 16, 256, SpecFlagTerrainSplash);
		P_CreateScroller(sc_floor, -4, 0, -1, sector->sectornum, 0);
		keep = true;
		break;
	case 85:
		SetSpecialDamage(sector, 4, FName("Slime"), 32, 0);
		break;
	case 105:
		SetSpecialDamage(sector, 2, FName("Slime"), 32, 0, SpecFlagHazard);
		break;
	case 115:
		SetSpecialDamage(sector, 1000000, FName("InstantDeath"), 1, 256);
		break;
	case 116:
		SetSpecialDamage(sector, 4, FName("Slime"), 32, 0, SpecFlagHazard);
		break;
	case 195:
		sector->MoreFlags |= SpecialUnderwaterMask;
		break;
	case 196:
		// An amount of -1 is nonzero, so a later SetSpecialDamage call leaves it.
		SetSpecialDamage(sector, -1, NAME_None, 32, 0);
		break;
	case 200:
		sector->sky = SectorSkyFlag;
		break;
	default:
		// Low bytes 201 to 229 pick a floor scroller from the table.
		if (lowByte >= FirstFloorScrollSpecial && lowByte < FirstFloorScrollSpecial + int(std::size(FloorScrollSpeeds)))
		{
			const FloorScrollSpeed &speed = FloorScrollSpeeds[lowByte - FirstFloorScrollSpecial];
			P_CreateScroller(sc_floor, speed.x, speed.y, -1, sector->sectornum, 0);
		}
		keep = true;
		break;
	}
	if (!keep)
		sector->special = 0;
}

// Order matters where passes touch the same sectors: the friction lines run after the sector pass,
// so their values overwrite those that special 79 set on a tagged sector.
void P_SpawnSpecials()
{
	P_ObserveSetupStep("P_SpawnSpecials");
	P_SetupPortals();
	for (sector_t &sector : level.sectors)
	{
		if (sector.special != 0)
			P_InitSectorSpecial(&sector, sector.special);
	}
	ProcessEDSectors();
	P_SpawnScrollers();
	ApplyFrictionLines();
	P_SpawnPushers();
	SpawnSkyCamCompats();
	ApplyLoadTimeLines();
	// Nobody activates the open scripts, and nothing forces them past a
	// script already running.
	FBehavior::StaticStartTypedScripts(SCRIPT_Open, nullptr, false, 0, false);
}
