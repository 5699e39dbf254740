// Doors and their specials' entry point: a ceiling mover that opens, waits
// and closes, reopens for what stands in the way, and lights tagged sectors
// as it opens.

#include "mapspecials/p_doors.h"

#include <cfloat>

#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "video/gi.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_lights.h"
#include "mapspecials/p_plats.h"
#include "mapspecials/p_tags.h"
#include "network/b_bot.h"
#include "objects/dobjtype.h"
#include "objects/serializer.h"
#include "player/a_keys.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_playdefs.h"
#include "sound/world/s_sndseq.h"
#include "sound/s_sound.h"
#include "textures/textures.h"

IMPLEMENT_CLASS(DDoor, false, false)

namespace
{

// The D of a plane parallel to this one through the spot at height z; a
// sector without lines has no spot, and its flat planes need none.
double DoorPlaneDist(const secplane_t &plane, const vertex_t *spot, double z)
{
	return spot != nullptr ? plane.PointToDist(spot->x, spot->y, z) : plane.PointToDist(0., 0., z);
}

double DoorFloorAt(const sector_t *sector, const vertex_t *spot)
{
	return spot != nullptr ? sector->floorplane.ZatPoint(spot->x, spot->y) : sector->floorplane.ZatPoint(0., 0.);
}

// A lift under the door carries the floor away; the door then closes onto
// the lift's lowest ceiling point instead of following the floor.
bool DoorLiftUnder(sector_t *sector)
{
	const DPlat *plat = dyn_cast<DPlat>(sector->floordata.Get());
	return plat != nullptr && plat->IsLift();
}

// A countdown that runs for ever when started at 0 must not overflow.
int DoorCountDown(int count)
{
	return int(unsigned(count) - 1u);
}

// The Calvur game's door sounds follow the door's look: the front upper
// texture of its two-sided lines, the last matching line deciding.
FName CalvurDoorSequence(const sector_t *sector)
{
	const char *name = "DoorSmallMetal";
	for (int i = 0; i < sector->linecount; i++)
	{
		const line_t *line = sector->Lines[i];
		if (line->backsector == nullptr || line->sidedef[0] == nullptr)
			continue;
		const FTexture *tex = TexMan[line->sidedef[0]->GetTexture(side_t::top)];
		if (tex == nullptr)
			continue;
		const char *texname = tex->Name.GetChars();
		if (tex->Name.Len() < 4 || texname[0] != 'D' || texname[1] != 'O' || texname[2] != 'R')
			continue;
		const char size = tex->Name.Len() >= 5 ? texname[4] : '\0';
		switch (texname[3])
		{
		case 'S':
			name = "DoorStone";
			break;
		case 'W':
			name = size == 'L' ? "DoorLargeWood" : "DoorSmallWood";
			break;
		case 'M':
			if (size == 'L')
				name = "DoorLargeMetal";
			break;
		default:
			break;
		}
	}
	return FName(name);
}

} // namespace

DDoor::DDoor(sector_t *sector, EVlDoor type, double speed, int delay, int lightTag, int topcountdown)
    : DMovingCeiling(sector, true), type(type), speed(speed), topwait(delay), topcountdown(topcountdown),
      lighttag(lightTag)
{
	if (i_compatflags & COMPATF_NODOORLIGHT)
		lighttag = 0;

	vertex_t *spot = nullptr;
	const double height = sector->FindLowestCeilingSurrounding(&spot);
	// Without a neighbour there is no ceiling to open up to: the search
	// answers the largest float, and a door heading there would never
	// arrive. It opens no further than it is.
	topdist = height >= FLT_MAX ? sector->ceilingplane.D : DoorPlaneDist(sector->ceilingplane, spot, height - 4);

	switch (type)
	{
	case doorClose:
		direction = -1;
		DoorSound(false);
		break;
	case doorOpen:
	case doorRaise:
		direction = 1;
		if (topdist != sector->ceilingplane.D)
			DoorSound(true);
		break;
	case doorWaitRaise:
		direction = 2;
		break;
	case doorCloseWaitOpen:
		direction = -1;
		topdist = sector->ceilingplane.D;
		DoorSound(false);
		break;
	case doorWaitClose:
		direction = 0;
		this->type = doorRaise;
		topdist = sector->ceilingplane.D;
		break;
	}

	const double bottom =
	    DoorLiftUnder(sector) ? sector->FindLowestCeilingPoint(&botspot) : sector->FindHighestFloorPoint(&botspot);
	botdist = DoorPlaneDist(sector->ceilingplane, botspot, bottom);
	oldfloordist = sector->floorplane.D;
}

void DDoor::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	SerializeField(arc, "type", type);
	SerializeField(arc, "topdist", topdist);
	::Serialize(arc, "botspot", botspot, static_cast<vertex_t **>(nullptr));
	SerializeField(arc, "botdist", botdist);
	SerializeField(arc, "oldfloordist", oldfloordist);
	SerializeField(arc, "speed", speed);
	SerializeField(arc, "direction", direction);
	SerializeField(arc, "topwait", topwait);
	SerializeField(arc, "topcountdown", topcountdown);
	SerializeField(arc, "lighttag", lighttag);
}

void DDoor::LightStep()
{
	const double floorD = sector->floorplane.D;
	if (lighttag != 0 && topdist != -floorD)
		EV_LightTurnOnPartway(lighttag, (sector->ceilingplane.D + floorD) / (topdist + floorD));
}

void DDoor::Tick()
{
	if (sector->floorplane.D != oldfloordist && !DoorLiftUnder(sector))
	{
		oldfloordist = sector->floorplane.D;
		botdist = DoorPlaneDist(sector->ceilingplane, botspot, DoorFloorAt(sector, botspot));
	}

	switch (direction)
	{
	case 0:
		topcountdown = DoorCountDown(topcountdown);
		if (topcountdown == 0)
		{
			if (type == doorRaise)
			{
				direction = -1;
				DoorSound(false);
			}
			else if (type == doorCloseWaitOpen)
			{
				direction = 1;
				DoorSound(true);
			}
		}
		break;

	case 2:
		topcountdown = DoorCountDown(topcountdown);
		if (topcountdown == 0 && type == doorWaitRaise)
		{
			direction = 1;
			type = doorRaise;
			DoorSound(true);
		}
		break;

	case 1:
	{
		const PlaneMoveResult res = sector->MoveCeiling(speed, topdist, -1, 1, false);
		LightStep();
		if (res == PlaneMoveResult::Arrived)
		{
			SN_StopSequence(sector, CHAN_CEILING);
			if (type == doorOpen || type == doorCloseWaitOpen)
			{
				sector->ceilingdata = nullptr;
				Destroy();
			}
			else if (type == doorRaise)
			{
				direction = 0;
				topcountdown = topwait;
			}
		}
		else if (res == PlaneMoveResult::Crushed && (type == doorRaise || type == doorWaitRaise))
		{
			direction = -1;
			DoorSound(false);
		}
		break;
	}

	case -1:
	{
		const PlaneMoveResult res = sector->MoveCeiling(speed, botdist, -1, -1, false);
		LightStep();
		if (res == PlaneMoveResult::Arrived)
		{
			SN_StopSequence(sector, CHAN_CEILING);
			if (type == doorClose || type == doorRaise)
			{
				sector->ceilingdata = nullptr;
				Destroy();
			}
			else if (type == doorCloseWaitOpen)
			{
				direction = 0;
				topcountdown = topwait;
			}
		}
		else if (res == PlaneMoveResult::Crushed && type != doorClose)
		{
			direction = 1;
			DoorSound(true);
		}
		break;
	}

	default:
		break;
	}
}

void DDoor::DoorSound(bool raise, DSeqNode *curseq) const
{
	if (sector->Flags & SECF_SILENTMOVE)
		return;
	const int mode = (raise ? 0 : 1) + (speed >= 8 ? 2 : 0);

	if (sector->seqType >= 0)
	{
		if (curseq == nullptr || !SN_AreModesSame(sector->seqType, SEQ_DOOR, mode, curseq->ModeNum))
			SN_StartSequence(sector, CHAN_CEILING, sector->seqType, SEQ_DOOR, mode);
		return;
	}

	FName name = sector->SeqName;
	if (name == NAME_None)
	{
		if (gameinfo.gametype & GAME_Valtrin)
			name = FName("ValtrinDoor");
		else if (gameinfo.gametype & GAME_Calvur)
			name = CalvurDoorSequence(sector);
		else
			name = FName("DoorNormal");
	}
	if (curseq == nullptr || !SN_AreModesSame(name, mode, curseq->ModeNum))
		SN_StartSequence(sector, CHAN_CEILING, name, mode);
}

bool EV_DoDoor(int type, line_t *line, AActor *thing, int tag, double speed, int delay, int lock, int lightTag,
    bool boomgen, int topcountdown)
{
	if (lock != 0 && !P_CheckKeys(thing, lock, tag != 0))
		return false;
	// No special passes another type, and a door of an unknown type would
	// keep its ceiling busy for good.
	if (type < DDoor::doorClose || type > DDoor::doorWaitClose)
		return false;
	const auto doorType = DDoor::EVlDoor(type);

	if (tag == 0)
	{
		if (line == nullptr)
			return false;
		if (line->sidedef[1] == nullptr)
		{
			// Scripts run door lines with no activator to hear it.
			if (thing != nullptr)
				S_Sound(thing, CHAN_VOICE, FSoundID("*usefail"), 1, ATTN_NORM);
			return false;
		}
		sector_t *sec = line->sidedef[1]->sector;
		if (!sec->PlaneMoving(sector_t::ceiling))
		{
			new DDoor(sec, doorType, speed, delay, lightTag, topcountdown);
			return true;
		}
		if (boomgen)
			return false;
		DDoor *door = dyn_cast<DDoor>(sec->ceilingdata.Get());
		if (door == nullptr || door->type != DDoor::doorRaise || doorType != DDoor::doorRaise)
			return false;
		if (door->direction == -1)
		{
			door->direction = 1;
			door->DoorSound(true);
			return false;
		}
		if (line->activation & (SPAC_Push | SPAC_MPush))
			return false;
		if (thing == nullptr || thing->player == nullptr || thing->player->Bot.Get() != nullptr)
			return false;
		door->direction = -1;
		door->DoorSound(false, SN_CheckSequence(sec, CHAN_CEILING));
		return true;
	}

	bool made = false;
	FSectorTagIterator it(tag);
	for (int secnum; (secnum = it.Next()) >= 0;)
	{
		sector_t *sec = &level.sectors[secnum];
		if (sec->PlaneMoving(sector_t::ceiling))
			continue;
		made = true;
		new DDoor(sec, doorType, speed, delay, lightTag, topcountdown);
	}
	return made;
}
