// Line activation: who may set off a line's special, from where, within
// what reach and with which key; running it; and what a used line shows and
// keeps afterwards.

#include "mapspecials/p_spec.h"

#include <cmath>

#include "combat/p_interaction.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "maploader/p_lineindex.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_switch.h"
#include "mapspecials/p_tags.h"
#include "player/a_keys.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_lineopening.h"
#include "playsim/p_maputl.h"
#include "playsim/p_traverse.h"

EXTERN_CVAR(Bool, cl_predict_specials)

namespace
{

constexpr uint32_t ML_SECRET = 0x20;
constexpr uint32_t ML_MONSTERSCANACTIVATE = 0x2000;

constexpr int Door_Raise = 12;
constexpr int Plat_DownWaitUpStay = 62;
constexpr int Teleport = 70;
constexpr int Teleport_NoFog = 71;
constexpr int Plat_DownWaitUpStayLip = 206;

// 3D floor bits of a floor that shows a side's upper or lower texture.
constexpr unsigned FF_EXISTS_UPPERTEXTURE = 0x20001;
constexpr unsigned FF_EXISTS_LOWERTEXTURE = 0x40001;
// A tolerance that lets a user exactly at a plane's height still count as reaching it.
constexpr double SwitchRangeSlack = 1 / 65536.;

// The line's activation bits with the ones its other bits imply.
uint32_t EffectiveActivation(const line_t *line, const AActor *mo, int activationType)
{
	// UseThrough implies Use, and AnyCross implies both Cross and MCross. A Teleport line with
	// Cross also answers a missile's PCross, but only when UseThrough is unset.
	uint32_t bits = line->activation;
	if (bits & SPAC_UseThrough)
		bits |= SPAC_Use;
	else if (line->special == Teleport && (bits & SPAC_Cross) && activationType == SPAC_PCross && mo != nullptr &&
	    (mo->flags & MF_MISSILE))
		bits |= SPAC_PCross; // projectiles use the teleport lines of players
	if (bits & SPAC_AnyCross)
		bits |= SPAC_Cross | SPAC_MCross;
	return bits;
}

// The short list of player specials a monster may set off on a level with
// lax activation: slow doors without a tag and the teleporters by use and
// push; slow doors, lifts and teleporters by crossing.
bool LaxMonsterSpecial(const line_t *line, int activationType)
{
	// Use and push allow Door_Raise with first argument 0 and second at most 63, plus both
	// teleports. MCross allows Door_Raise whatever its tag, the two Plat specials and three
	// teleports. Any other activation passes.
	const int special = line->special;
	if (activationType == SPAC_Use || activationType == SPAC_Push)
	{
		return (special == Door_Raise && line->args[0] == 0 && line->args[1] <= 63) || special == Teleport ||
		    special == Teleport_NoFog;
	}
	if (activationType == SPAC_MCross)
	{
		return (special == Door_Raise && line->args[1] <= 63) || special == Plat_DownWaitUpStay ||
		    special == Teleport || special == Teleport_NoFog || special == Plat_DownWaitUpStayLip ||
		    special == Teleport_Line;
	}
	return true;
}

// Whether the activation may run the special, locks aside: the first eight
// steps of an activation.
bool CanActivate(line_t *line, AActor *mo, int side, int activationType, const DVector3 *optpos)
{
	if ((line->flags & ML_FIRSTSIDEONLY) && side == 1)
		return false;
	if (line->special == 0)
		return false;

	const uint32_t bits = EffectiveActivation(line, mo, activationType);
	const bool monster = mo != nullptr && mo->player == nullptr;

	// Use checks reach before anything else, so an out-of-range use fails even on a line a monster
	// may use. A monster with MF4_CANUSEWALLS on an MUse line then skips all later checks.
	if (activationType == SPAC_Use || activationType == SPAC_UseBack)
	{
		if (!P_CheckSwitchRange(mo, line, side, optpos))
			return false;
		if (activationType == SPAC_Use && (bits & SPAC_MUse) && monster && (mo->flags4 & MF4_CANUSEWALLS))
			return true;
	}

	if (activationType == SPAC_Push)
	{
		if ((bits & SPAC_MPush) && monster && (mo->flags2 & MF2_CANPUSHWALLS))
			return true;
		if (!(bits & SPAC_Push))
			return false;
	}
	else if (bits & uint32_t(activationType))
	{
		// A line bit matching the activation lets it on, and AnyCross ends here. An MCross on a
		// line whose bits are exactly Cross also falls through to the checks below.
		if (activationType == SPAC_AnyCross)
			return true;
	}
	else if (!(activationType == SPAC_MCross && bits == SPAC_Cross))
	{
		return false;
	}

	// Players, missiles, a null activator and lines flagged for monsters end here. For them an
	// MCross still needs the line's MCross bit or the flag, so a missile's MCross on a plain Cross
	// line fails.
	if (mo == nullptr || mo->player != nullptr || (mo->flags & MF_MISSILE) || (line->flags & ML_MONSTERSCANACTIVATE))
	{
		return activationType != SPAC_MCross || (bits & SPAC_MCross) || (line->flags & ML_MONSTERSCANACTIVATE);
	}

	// A monster at a line not marked for monsters.
	if (activationType == SPAC_MCross && (bits & SPAC_MCross))
		return true;
	// Beyond a line's own MCross, a monster needs a level with lax activation and, for use or
	// push, a line not marked secret.
	if (!(level.flags2 & LEVEL2_LAXMONSTERACTIVATION))
		return false;
	if ((activationType == SPAC_Use || activationType == SPAC_Push) && (line->flags & ML_SECRET))
		return false;
	return LaxMonsterSpecial(line, activationType);
}

// The doors, whose lock message speaks of the door itself.
bool IsLocalLock(int special)
{
	return special == 7 || special == 8 || (special >= 11 && special <= 14);
}

bool AnySectorHasTag(int tag)
{
	FSectorTagIterator it(tag);
	return it.Next() >= 0;
}

// True when some 3D floor with all the given bits overlaps the user's height at the hit point,
// with its top no lower than the user's feet less the slack.
bool ReachesThreeDFloor(const AActor *user, const sector_t *sector, unsigned bits, const DVector2 &hit, bool upper)
{
	if (sector == nullptr || sector->e == nullptr)
		return false;
	for (const F3DFloor *rover : sector->e->XFloor.ffloors)
	{
		if ((rover->flags & bits) != bits)
			continue;
		const double top = rover->top.plane->ZatPoint(hit.X, hit.Y);
		const double bottom = rover->bottom.plane->ZatPoint(hit.X, hit.Y);
		if (user->pos.Z > top + SwitchRangeSlack)
			continue;
		if (upper ? user->pos.Z + user->Height < bottom : bottom > user->pos.Z + user->Height)
			continue;
		return true;
	}
	return false;
}

} // namespace

bool P_CheckSwitchRange(AActor *user, line_t *line, int sideno, const DVector3 *optpos)
{
	side_t *side = line->sidedef[sideno];
	// A missing side, or a line with neither a usable 3D middle texture nor the range flag, is
	// always in range.
	if (side == nullptr)
		return true;

	uint32_t flags = line->flags;
	if (!side->GetTexture(side_t::mid).isValid())
		flags &= ~ML_3DMIDTEX;
	if (!(flags & (ML_3DMIDTEX | ML_CHECKSWITCHRANGE)))
		return true;

	const DVector3 check = optpos != nullptr ? *optpos : user->PosRelative(line->frontsector);
	const divline_t dll = P_LineDivline(line);
	divline_t dlu;
	dlu.x = check.X;
	dlu.y = check.Y;
	dlu.dx = user->angle.Cos();
	dlu.dy = user->angle.Sin();
	// inter is the fraction along the line where the user's facing meets it; since hit = v1 + d *
	// inter, 0.5 is the line's midpoint.
	double inter = P_InterceptVector(&dll, &dlu);

	sector_t *sector = side->sector;
	if (side->Flags & WALLF_POLYOBJ)
	{
		// A polyobject side stands inside another sector: look just past it.
		inter += 0.01;
		// inter stays increased, so the hit below is this same point past the side.
		const DVector2 past(line->v1->x + line->dx * inter, line->v1->y + line->dy * inter);
		sector = P_PointInSectorBuggy(past.X, past.Y);
	}
	const DVector2 hit(line->v1->x + line->dx * inter, line->v1->y + line->dy * inter);
	const double top = user->pos.Z + user->Height;

	if (line->sidedef[1] != nullptr && !(line->sidedef[0]->Flags & WALLF_POLYOBJ))
	{
		FLineOpening open;
		const DVector2 ref = check.XY();
		P_LineOpening(open, user, line, hit, &ref);
		// Within an opening, a switch on the upper texture needs the user's head above the opening
		// top, and one on the lower texture needs the feet below its bottom, unless a matching 3D
		// floor on the other side is reached. With top 64, feet at 20 and height 56, the head is
		// at 76, which is in range.
		if (open.range > 0)
		{
			const sector_t *other = line->sidedef[1 - sideno]->sector;
			if (TexMan.FindSwitch(side->GetTexture(side_t::top)) != nullptr)
			{
				if (ReachesThreeDFloor(user, other, FF_EXISTS_UPPERTEXTURE, hit, true))
					return true;
				return top > open.top;
			}
			if (TexMan.FindSwitch(side->GetTexture(side_t::bottom)) != nullptr)
			{
				if (ReachesThreeDFloor(user, other, FF_EXISTS_LOWERTEXTURE, hit, false))
					return true;
				return user->pos.Z < open.bottom;
			}
			// With no switch texture and no 3D middle, either end beyond the opening will do.
			if (!(flags & ML_3DMIDTEX) && TexMan.FindSwitch(side->GetTexture(side_t::mid)) == nullptr)
				return top > open.top || user->pos.Z < open.bottom - SwitchRangeSlack;
			double textop, texbot;
			// Otherwise the user must overlap the middle texture's span; if no span is found, the
			// user is out of range.
			return P_GetMidTexturePosition(line, sideno, &textop, &texbot) &&
			    textop - SwitchRangeSlack > user->pos.Z && top > texbot;
		}
	}
	// One-sided and polyobject lines, and closed openings, need the user to overlap the sector's
	// floor and ceiling at the hit point.
	return top >= sector->floorplane.ZatPoint(hit.X, hit.Y) && user->pos.Z <= sector->ceilingplane.ZatPoint(hit.X, hit.Y);
}

// The same test as activation, without keys and without running anything.
bool P_TestActivateLine(line_t *line, AActor *mo, int side, int activationType, DVector3 *optpos)
{
	return CanActivate(line, mo, side, activationType, optpos);
}

bool P_ActivateLine(line_t *line, AActor *mo, int side, int activationType, DVector3 *optpos)
{
	if (!CanActivate(line, mo, side, activationType, optpos))
		return false;
	// Lock numbers of 0 or below mean no lock; the door specials pass false as the third argument
	// and the others pass true.
	if (line->locknumber > 0 && !P_CheckKeys(mo, line->locknumber, !IsLocalLock(line->special)))
		return false;

	const bool repeat = (line->flags & ML_REPEAT_SPECIAL) != 0;
	const int result = P_ExecuteSpecial(line->special, line, mo, side == 1, line->args[0], line->args[1],
	    line->args[2], line->args[3], line->args[4]);

	// The special may have changed the line's special.
	const int special = line->special;
	// A one-shot line loses its special only when the special succeeded.
	if (!repeat && result != 0)
		line->special = 0;

	// A failed special still counts as handled. The dummy-switch case needs an impact on a
	// non-repeating line on a level with the dummy-switch flag, a nonzero low byte outside 200 to
	// 205, and a first argument that is an ID the line itself carries but no sector uses; such a
	// line gets its switch set as used for good.
	if (result == 0)
	{
		// An impact that opened nothing still marks a shootable switch of
		// the older games as used when its argument names only lines.
		const int low = special & 0xFF;
		if (activationType == SPAC_Impact && (level.flags2 & LEVEL2_DUMMYSWITCHES) && !repeat && low != 0 &&
		    !(low >= 200 && low <= 205) && line->args[0] != 0 && tagManager.LineHasID(line, line->args[0]) &&
		    !AnySectorHasTag(line->args[0]))
		{
			P_ChangeSwitchTexture(line->sidedef[0], 0, uint8_t(low));
			line->special = 0;
		}
		return true;
	}

	// Only use, impact and push turn the switch texture; crossed lines keep theirs. The low byte
	// comes from the special as read after running.
	if (activationType == SPAC_Use || activationType == SPAC_Impact || activationType == SPAC_Push)
		P_ChangeSwitchTexture(line->sidedef[0], repeat, uint8_t(special & 0xFF));
	if (developer > 3)
		Printf("Line special %d activated on line %i\n", special & 0xFF, LineIndex(line));
	return true;
}

// Only Teleport and Teleport_Line are predicted, and only when prediction is on and the line has
// no lock; true means the special was run, whatever it returned.
bool P_PredictLine(line_t *line, AActor *mo, int side, int activationType)
{
	if (line->special != Teleport && line->special != Teleport_Line)
		return false;
	if (!CanActivate(line, mo, side, activationType, nullptr))
		return false;
	if (!cl_predict_specials || line->locknumber > 0)
		return false;
	const int result = P_ExecuteSpecial(line->special, line, mo, side == 1, line->args[0], line->args[1],
	    line->args[2], line->args[3], line->args[4]);
	if (developer > 3 && result != 0)
		Printf("Line special %d predicted on line %i\n", line->special, LineIndex(line));
	return true;
}

// A null activator may always exit. Kill-all refuses while monsters live, and no-exit kills the
// activator with damage type Exit and refuses; a dead single player may not leave for a map of the
// same hub cluster.
bool CheckIfExitIsGood(AActor *self, level_info_t *info)
{
	if (self == nullptr)
		return true;
	if ((dmflags2 & DF2_KILL_ALL_MONSTERS) && level.killed_monsters != level.total_monsters)
		return false;
	if ((deathmatch || alwaysapplydmflags) && (dmflags & DF_NO_EXIT))
	{
		P_DamageMobj(self, self, self, 1000000, FName("Exit"));
		return false;
	}
	if (self->health <= 0 && !multiplayer && info != nullptr && info->cluster == level.cluster &&
	    (FindClusterInfo(level.cluster)->flags & CLUSTER_HUB))
		return false;
	if (deathmatch && gameaction != EGameAction::Completed && self->player != nullptr)
		Printf("%s exited the level.\n", self->player->userinfo.GetName());
	return true;
}
