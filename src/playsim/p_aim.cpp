// Autoaim: the path of a shot is walked nearest first; every wall, plane
// and 3D floor it passes narrows the window of pitches still open, and the
// first actor that fits in the window ends the aim. Portals continue the
// aim with a copy of it, whose finds merge back by distance.

#include "playsim/p_aim.h"

#include <algorithm>

#include "combat/p_enemy.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/cmath.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_bsp.h"
#include "maploader/p_lineindex.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/portal.h"
#include "objects/dobjtype.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/p_lineopening.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_traverse.h"
#include "scripting/vm/vm.h"

// 0 turns smart aim off. Any other value skips friends and actors that are neither monsters nor
// players as targets: friends are kept as fallback candidates only at 1, and the others only below
// 3.
CVAR(Int, sv_smartaim, 0, CVF_ARCHIVE | CVF_SERVERINFO)
CVAR(Bool, cl_doautoaim, false, CVF_ARCHIVE)
CVAR(Bool, aimdebug, false, 0)

namespace
{

// CrossLine ends the aim at a line with this bit, or at any line that is not two-sided.
constexpr uint32_t ML_BLOCKEVERYTHING = 0x8000;

// A 3D floor blocks shots when it exists and lacks F3D_SHOTPASS.
bool BlocksShots(const F3DFloor *rover)
{
	return (rover->flags & (F3D_EXISTS | F3D_SHOTPASS)) == F3D_EXISTS;
}

// Null when the sector has no 3D floors, so callers test for their presence with a single check.
const TArray<F3DFloor *> *FloorsOf(const sector_t *sec)
{
	return sec->e != nullptr && sec->e->XFloor.ffloors.Size() > 0 ? &sec->e->XFloor.ffloors : nullptr;
}

} // namespace

namespace
{

// The work of one aim that only the aim itself needs.
class AimWalker
{
public:
	// All narrowing and all results go straight into the referenced aim.
	explicit AimWalker(aim_t &aim) : a(aim) {}

	void Run();

private:
	// Pitch of a point at height h and horizontal distance d from the shot.
	double PitchOf(double h, double d) const { return -c_atan2(h - a.shootZ, d) * RadToDeg; }
	// The horizontal point at fraction frac of the whole trace; 0.5 is midway.
	DVector2 PointAt(double frac) const { return a.startPos.XY() + a.aimTrace * frac; }

	// A candidate is replaced only by a nearer find. The angle stored is the one from the start
	// position to the target's position.
	void SetResult(AimCandidate &res, double frac, AActor *th, double pitch) const
	{
		if (res.fraction <= frac)
			return;
		res.linetarget = th;
		res.fraction = frac;
		res.pitch = pitch;
		res.unlinkedPortal = a.unlinked;
		res.sourceAngle = res.attackAngle =
		    DAngle(c_atan2(th->pos.Y - a.startPos.Y, th->pos.X - a.startPos.X) * RadToDeg);
	}
	// Keeps the nearest find of each kind from a portal copy. The copy's fractions continue from
	// where it was entered, so they compare directly with this aim's fractions.
	void Merge(const aim_t &from)
	{
		auto take = [](AimCandidate &mine, const AimCandidate &theirs) {
			if (theirs.fraction < mine.fraction)
				mine = theirs;
		};
		take(a.target, from.target);
		take(a.friendCandidate, from.friendCandidate);
		take(a.otherCandidate, from.otherCandidate);
	}
	void Debug(const char *kind, AActor *th) const
	{
		if (aimdebug)
			Printf("Hit %s %s at %f,%f,%f\n", kind, th->GetClass()->TypeIdent.GetChars(), th->pos.X, th->pos.Y,
			    th->pos.Z);
	}

	void EnterSectorPortal(int position, double frac, sector_t *entersec, double newtop, double newbottom);
	void EnterLinePortal(line_t *li, double frac);
	void StartPlanes();
	// False when a 3D floor fills the window at the line.
	bool Traverse3DFloors(const line_t *li, double frac, double dist, int frontflag, int &planestocheck);
	// False when the aim ends here.
	bool CrossLine(intercept_t *in);
	// 1 the aim ends, 0 the actor was skipped or taken.
	bool TestThing(intercept_t *in, const divline_t &trace);
	double ExitFraction(const AActor *th, const divline_t &trace) const;

	aim_t &a;
};

// A portal plane beyond limitZ (a ceiling below it or a floor above it) is ignored. Otherwise a
// copy walks on from the far side: only up or down, with the given window, start shifted by the
// portal displacement, and limitZ set to the plane.
void AimWalker::EnterSectorPortal(int position, double frac, sector_t *entersec, double newtop, double newbottom)
{
	const double portalz = entersec->GetPortalPlaneZ(position);
	if (position == sector_t::ceiling ? portalz < a.limitZ : portalz > a.limitZ)
		return;
	aim_t next = a;
	next.aimDir = position == sector_t::ceiling ? aim_t::aim_up : aim_t::aim_down;
	next.topPitch = newtop;
	next.bottomPitch = newbottom;
	const DVector2 disp = entersec->GetPortalDisplacement(position);
	next.startPos = DVector3(a.startPos.X + disp.X, a.startPos.Y + disp.Y, a.startPos.Z);
	// 1/attackRange is the fraction of one map unit, so the copy starts just past the crossing
	// point.
	next.startFrac = frac + 1. / a.attackRange;
	next.limitZ = portalz;
	const DVector2 at = next.startPos.XY() + next.aimTrace * next.startFrac;
	next.lastSector = P_PointInSubsector(at.X, at.Y)->sector;
	const char *name = position == sector_t::ceiling ? "ceiling" : "floor";
	if (aimdebug)
		Printf("-----Entering %s portal from sector %d to sector %d\n", name, entersec->sectornum,
		    next.lastSector->sectornum);
	next.AimTraverse();
	Merge(next);
	if (aimdebug)
		Printf("-----Exiting %s portal\n", name);
}

void AimWalker::EnterLinePortal(line_t *li, double frac)
{
	const FLinePortal &port = linePortals[li->portalindex];
	aim_t next = a;
	// A non-linked portal marks the copy unlinked, and SetResult passes that mark on to any find
	// made there.
	next.unlinked = port.mType != LinePortalLinked;
	P_TranslatePortalXY(li, next.startPos.X, next.startPos.Y);
	P_TranslatePortalZ(li, next.startPos.Z);
	P_TranslatePortalVXVY(li, next.aimTrace.X, next.aimTrace.Y);
	P_TranslatePortalZ(li, next.limitZ);
	next.startFrac = frac + 1. / a.attackRange;
	const DVector2 at = next.startPos.XY() + next.aimTrace * next.startFrac;
	next.lastSector = P_PointInSubsector(at.X, at.Y)->sector;
	if (aimdebug)
		Printf("-----Entering line portal from sector %d to sector %d\n", a.lastSector->sectornum,
		    next.lastSector->sectornum);
	next.AimTraverse();
	Merge(next);
}

// For 3D floors in the start sector that block shots, one at or above the shooter's top becomes
// lastCeilingPlane, and one at or below its feet becomes lastFloorPlane. When several match, the
// last in the array wins.
void AimWalker::StartPlanes()
{
	const TArray<F3DFloor *> *floors = FloorsOf(a.lastSector);
	if (floors == nullptr)
		return;
	for (F3DFloor *rover : *floors)
	{
		if (!BlocksShots(rover))
			continue;
		if (rover->bottom.plane->ZatPoint(a.startPos.X, a.startPos.Y) >= a.startPos.Z + a.shooter->Height)
		{
			a.lastCeilingPlane = rover->bottom.plane;
			continue;
		}
		if (rover->top.plane->ZatPoint(a.startPos.X, a.startPos.Y) <= a.startPos.Z)
			a.lastFloorPlane = rover->top.plane;
	}
}

bool AimWalker::Traverse3DFloors(const line_t *li, double frac, double dist, int frontflag, int &planestocheck)
{
	// Both sector portals stay allowed unless an entered 3D floor closes one.
	planestocheck = aim_t::aim_up | aim_t::aim_down;
	if (li->backsector == nullptr || (FloorsOf(li->frontsector) == nullptr && FloorsOf(li->backsector) == nullptr))
		return true;
	a.crossed3DFloors = true;
	const DVector2 cross = PointAt(frac);
	secplane_t *nextTop = nullptr, *nextBottom = nullptr;
	sector_t *const sides[2] = {li->frontsector, li->backsector};
	for (int i = 0; i < 2; i++)
	{
		const TArray<F3DFloor *> *floors = FloorsOf(sides[i]);
		if (floors == nullptr)
			continue;
		// The sector on the far side of the line from the start is the one being entered.
		const bool entering = i != frontflag;
		for (F3DFloor *rover : *floors)
		{
			if (!BlocksShots(rover))
				continue;
			// Pitch grows downward, so a higher plane gives a smaller pitch.
			const double highpitch = PitchOf(rover->top.plane->ZatPoint(cross.X, cross.Y), dist);
			const double lowpitch = PitchOf(rover->bottom.plane->ZatPoint(cross.X, cross.Y), dist);
			// If the floor reaches the window top and its bottom reaches the window bottom, the
			// window is filled. If only its bottom lies in the window, the window top moves down
			// to the bottom. If only its top lies in the window, the window bottom moves up to the
			// top.
			if (highpitch <= a.topPitch)
			{
				if (lowpitch >= a.bottomPitch)
					return false;
				if (lowpitch > a.topPitch)
				{
					a.topPitch = lowpitch;
					if (entering)
					{
						nextTop = rover->bottom.plane;
						planestocheck &= ~aim_t::aim_up;
					}
				}
			}
			else if (lowpitch >= a.bottomPitch && highpitch < a.bottomPitch)
			{
				a.bottomPitch = highpitch;
				if (entering)
				{
					nextBottom = rover->top.plane;
					planestocheck &= ~aim_t::aim_down;
				}
			}
			// On the side being left, the planes remembered for that sector narrow the window too.
			if (!entering && sides[i] == a.lastSector)
			{
				if (rover->bottom.plane == a.lastCeilingPlane && lowpitch > a.topPitch)
					a.topPitch = lowpitch;
				if (rover->top.plane == a.lastFloorPlane && highpitch < a.bottomPitch)
					a.bottomPitch = highpitch;
			}
			if (a.topPitch >= a.bottomPitch)
				return false;
		}
	}
	// Remembered for the entered sector; null when no entered 3D floor bounds the window.
	a.lastCeilingPlane = nextTop;
	a.lastFloorPlane = nextBottom;
	return true;
}

bool AimWalker::CrossLine(intercept_t *in)
{
	line_t *li = in->d.line;
	const divline_t dl = P_LineDivline(li);
	const int frontflag = P_PointOnDivlineSide(a.startPos.X, a.startPos.Y, &dl);
	if (aimdebug)
		Printf("Found line %d: toppitch = %f, bottompitch = %f\n", LineIndex(li), a.topPitch, a.bottomPitch);

	// A passable line portal met from the front continues in a copy. This walk ends at that line
	// either way, and a non-linked portal under AIM_PORTAL_RESTRICT ends it with no copy.
	if (li->portalindex < linePortals.Size() && frontflag == 0 &&
	    (linePortals[li->portalindex].mFlags & PortalFlagPassable))
	{
		if (linePortals[li->portalindex].mType != LinePortalLinked && (a.flags & AIM_PORTAL_RESTRICT))
			return false;
		EnterLinePortal(li, in->fraction);
		return false;
	}

	if ((li->flags & (ML_BLOCKEVERYTHING | ML_TWOSIDED)) != ML_TWOSIDED)
		return false;

	const double dist = a.attackRange * in->fraction;
	FLineOpening open;
	P_LineOpening(open, nullptr, li, PointAt(in->fraction), nullptr, FLOORCEIL_NODROPOFF);
	if (open.range <= 0 || open.bottom >= open.top)
		return false;
	// LINEOPEN_MIN and LINEOPEN_MAX mean the opening has no limit on that side, so the window is
	// left alone there.
	if (open.bottom != LINEOPEN_MIN)
		a.bottomPitch = std::min(a.bottomPitch, PitchOf(open.bottom, dist));
	if (open.top != LINEOPEN_MAX)
		a.topPitch = std::max(a.topPitch, PitchOf(open.top, dist));
	if (a.topPitch >= a.bottomPitch)
		return false;

	int planestocheck;
	if (!Traverse3DFloors(li, in->fraction, dist, frontflag, planestocheck))
		return false;
	if (aimdebug)
		Printf("After line %d: toppitch = %f, bottompitch = %f, planestocheck = %d\n", LineIndex(li), a.topPitch,
		    a.bottomPitch, planestocheck);

	sector_t *entersec = frontflag != 0 ? li->frontsector : li->backsector;
	a.lastSector = entersec;
	// The ceiling portal is tried only when the window reaches above level (topPitch < 0), the
	// opening has a real top, and no entered 3D floor closed it. The copy's window is capped at
	// level pitch.
	if ((planestocheck & aim_t::aim_up) && (a.aimDir & aim_t::aim_up) && a.topPitch < 0 &&
	    open.top != LINEOPEN_MAX && !entersec->PortalBlocksMovement(sector_t::ceiling))
		EnterSectorPortal(sector_t::ceiling, in->fraction, entersec, a.topPitch, std::min(0., a.bottomPitch));
	if ((planestocheck & aim_t::aim_down) && (a.aimDir & aim_t::aim_down) && a.bottomPitch > 0 &&
	    open.bottom != LINEOPEN_MIN && !entersec->PortalBlocksMovement(sector_t::floor))
		EnterSectorPortal(sector_t::floor, in->fraction, entersec, std::max(0., a.topPitch), a.bottomPitch);
	return true;
}

// Gives the fraction where the trace leaves the actor's square box, taken from the first candidate
// edge it crosses, capped at 1; 0 when it crosses none.
double AimWalker::ExitFraction(const AActor *th, const divline_t &trace) const
{
	const double x = th->pos.X, y = th->pos.Y, r = th->radius;
	struct Edge
	{
		bool test;
		divline_t line;
	};
	// Each edge is tested only if the trace start lies on its inner side, which makes it a
	// possible exit edge.
	const Edge edges[] = {
	    {trace.y <= y + r, {x + r, y + r, -2 * r, 0}},
	    {trace.x <= x + r, {x + r, y - r, 0, 2 * r}},
	    {trace.y >= y - r, {x - r, y - r, 2 * r, 0}},
	    {trace.x >= x - r, {x - r, y + r, 0, -2 * r}},
	};
	for (const Edge &edge : edges)
	{
		if (!edge.test)
			continue;
		const divline_t &e = edge.line;
		if (P_PointOnDivlineSide(e.x, e.y, &trace) != P_PointOnDivlineSide(e.x + e.dx, e.y + e.dy, &trace))
			return std::min(1., P_InterceptVector(&trace, &e));
	}
	return 0;
}

bool AimWalker::TestThing(intercept_t *in, const divline_t &trace)
{
	AActor *th = in->d.thing;
	// The shooter is never aimed at, and with an aimTarget set, only that actor counts.
	if (th == a.shooter || (a.aimTarget != nullptr && th != a.aimTarget))
		return false;
	// The shootable and ghost checks are skipped for conversation aims at actors with a
	// conversation, and under AIM_NONSHOOTABLE.
	if (!((a.flags & AIM_CONVERSATION) && th->Conversation != nullptr) && !(a.flags & AIM_NONSHOOTABLE))
	{
		if (!(th->flags & MF_SHOOTABLE))
			return false;
		player_t *player = a.shooter->player;
		if ((th->flags3 & MF3_GHOST) && player != nullptr && player->ReadyWeapon != nullptr &&
		    (player->ReadyWeapon->flags2 & MF2_THRUGHOST))
			return false;
	}
	if (!cl_doautoaim && (th->flags6 & MF6_NOTAUTOAIMED))
		return false;

	const double dist = a.attackRange * in->fraction;
	// In a sector with 3D floors, the remembered planes, taken at the actor's position, narrow the
	// window first.
	if (th->Sector == a.lastSector && FloorsOf(a.lastSector) != nullptr)
	{
		if (a.lastCeilingPlane != nullptr)
			a.topPitch = std::max(a.topPitch, PitchOf(a.lastCeilingPlane->ZatPoint(th->pos.X, th->pos.Y), dist));
		if (a.lastFloorPlane != nullptr)
			a.bottomPitch = std::min(a.bottomPitch, PitchOf(a.lastFloorPlane->ZatPoint(th->pos.X, th->pos.Y), dist));
	}

	// The actor's top pitch greater than the window bottom means its top lies below the window.
	const double thtop = th->pos.Z + th->Height;
	double thingtoppitch = PitchOf(thtop, dist);
	if (thingtoppitch > a.bottomPitch)
	{
		// Below the window where the path enters its box; a shot from above
		// may still reach its top at the far edge.
		if (!(a.shootZ > thtop && (a.flags & AIM_CHECK_3D)))
			return false;
		const double exitfrac = ExitFraction(th, trace);
		if (exitfrac <= 0)
			return false;
		thingtoppitch = PitchOf(thtop, exitfrac * a.attackRange);
		if (thingtoppitch > a.bottomPitch)
			return false;
	}
	double thingbottompitch = PitchOf(th->pos.Z, dist);
	if (thingbottompitch < a.topPitch)
	{
		if (!(th->pos.Z > a.shootZ && (a.flags & AIM_CHECK_3D)))
			return false;
		const double exitfrac = ExitFraction(th, trace);
		if (exitfrac <= 0)
			return false;
		thingbottompitch = PitchOf(th->pos.Z, exitfrac * a.attackRange);
		if (thingbottompitch < a.topPitch)
			return false;
	}

	// Once the path has crossed 3D floors, a linked aim also needs sight. A hidden actor only
	// closes its part of the window, and the aim ends if nothing remains open.
	if (a.crossed3DFloors && !a.unlinked && !P_CheckSight(a.shooter, th, 9))
	{
		// Hidden behind a 3D floor: the part of the window it covers closes.
		if (a.topPitch > thingtoppitch && a.topPitch < thingbottompitch)
			a.topPitch = thingbottompitch;
		else if (a.topPitch <= thingtoppitch && thingbottompitch > a.bottomPitch && a.bottomPitch > thingtoppitch)
			a.bottomPitch = thingtoppitch;
		return a.bottomPitch <= a.topPitch;
	}

	// The midpoint of the overlap: for example, a window from -10 to 10 and an actor spanning -5
	// to 20 gives (-5 + 10)/2 = 2.5.
	const double pitch =
	    (std::max(a.topPitch, thingtoppitch) + std::min(a.bottomPitch, thingbottompitch)) / 2;
	// With AIM_CHECK_3D, an actor whose distance along the sloped shot exceeds attackRange ends
	// the aim without a target.
	if (a.flags & AIM_CHECK_3D)
	{
		const double cosp = DAngle(pitch).Cos();
		if (cosp != 0 && a.aimTrace.Length() * in->fraction / cosp > a.attackRange)
			return true;
	}
	if ((a.flags & AIM_NO_FRIENDS) && a.friender->IsFriend(th) && a.aimTarget == nullptr)
		return false;

	// Smart aim skips friends and bystanders as the real target. It may keep them as fallbacks,
	// which are used only when no real target is found.
	if (sv_smartaim != 0 && !(a.flags & AIM_NO_SMART) && a.aimTarget == nullptr)
	{
		if (a.friender->IsFriend(th))
		{
			if (sv_smartaim == 1 && a.friendCandidate.fraction > in->fraction)
			{
				SetResult(a.friendCandidate, in->fraction, th, pitch);
				Debug("friend", th);
			}
			return false;
		}
		if (!(th->flags3 & MF3_ISMONSTER) && th->player == nullptr)
		{
			if (sv_smartaim < 3 && a.otherCandidate.fraction > in->fraction)
			{
				SetResult(a.otherCandidate, in->fraction, th, pitch);
				Debug("other", th);
			}
			return false;
		}
	}
	if (a.target.fraction > in->fraction)
	{
		SetResult(a.target, in->fraction, th, pitch);
		Debug("target", th);
	}
	return true;
}

void AimWalker::Run()
{
	// Results are reset at every walk, so a portal copy starts empty and only its finds are merged
	// back.
	a.target = a.friendCandidate = a.otherCandidate = AimCandidate();
	a.lastFloorPlane = a.lastCeilingPlane = nullptr;
	a.crossed3DFloors = FloorsOf(a.lastSector) != nullptr;
	if (aimdebug)
		Printf("Start AimTraverse, start = %f,%f,%f, vect = %f,%f\n", a.startPos.X, a.startPos.Y, a.startPos.Z,
		    a.aimTrace.X, a.aimTrace.Y);

	const bool up = (a.aimDir & aim_t::aim_up) && a.topPitch < 0 &&
	    !a.lastSector->PortalBlocksMovement(sector_t::ceiling);
	const bool down = (a.aimDir & aim_t::aim_down) && a.bottomPitch > 0 &&
	    !a.lastSector->PortalBlocksMovement(sector_t::floor);
	// Must run before the portal tests below, which rely on the planes it sets.
	StartPlanes();
	// A 3D floor over (under) the shooter closes the portal above (below).
	if (up && a.lastCeilingPlane == nullptr)
		EnterSectorPortal(sector_t::ceiling, 0, a.lastSector, a.topPitch, std::min(0., a.bottomPitch));
	if (down && a.lastFloorPlane == nullptr)
		EnterSectorPortal(sector_t::floor, 0, a.lastSector, std::max(0., a.topPitch), a.bottomPitch);

	FPathTraverse it(a.startPos.X, a.startPos.Y, a.aimTrace.X, a.aimTrace.Y,
	    TRAVERSE_LINES | TRAVERSE_THINGS | TRAVERSE_COMPAT | TRAVERSE_DELTA, a.startFrac);
	const divline_t trace = it.Trace();
	intercept_t *in;
	while ((in = it.Next()) != nullptr)
	{
		// Once a target is held, anything farther along the path cannot beat it.
		if (a.target.linetarget != nullptr && in->fraction > a.target.fraction)
			return;
		if (in->isLine ? !CrossLine(in) : TestThing(in, trace))
			return;
	}
}

} // namespace

void aim_t::AimTraverse()
{
	AimWalker(*this).Run();
}

DAngle P_AimLineAttack(AActor *t1, DAngle angle, double distance, FTranslatedLineTarget *pLineTarget, DAngle vrange,
    int flags, AActor *target, AActor *friender)
{
	// The shot starts at mid-height minus Floorclip. Players add AttackZOffset scaled by
	// crouchfactor, and other actors add 8.
	double shootz = t1->pos.Z + t1->Height / 2 - t1->Floorclip;
	if (t1->player != nullptr && t1->player->mo != nullptr)
		shootz += t1->player->mo->AttackZOffset * t1->player->crouchfactor;
	else
		shootz += 8;

	// A vrange of 0 asks for the default: 35 without a player or freelook, 0.5 for a no-autoaim
	// weapon or dmflag, otherwise the user's autoaim clamped. For example, 50 or -1 gives 35, 0.2
	// gives 0.5, and 20 stays 20.
	if (vrange == DAngle(0.))
	{
		if (t1->player == nullptr || !level.IsFreelookAllowed())
			vrange = DAngle(35.);
		else
		{
			AWeapon *weapon = t1->player->ReadyWeapon;
			if ((weapon != nullptr && (weapon->WeaponFlags & WIF_NOAUTOAIM)) || (dmflags2 & DF2_NO_AUTOAIM))
				vrange = DAngle(0.5);
			else
			{
				const double autoaim = t1->player->userinfo.GetAutoaim();
				vrange = DAngle(autoaim > 35 || autoaim < 0 ? 35. : autoaim <= 0.5 ? 0.5 : autoaim);
			}
		}
	}

	aim_t aim;
	aim.defaultPitch = t1->pitch.Degrees;
	aim.attackRange = distance;
	aim.shootZ = aim.limitZ = shootz;
	aim.shooter = t1;
	aim.friender = friender != nullptr ? friender : t1;
	aim.aimTarget = target;
	// The window spans the shooter's pitch plus or minus vrange; smaller pitches are higher.
	aim.topPitch = (t1->pitch - vrange).Degrees;
	aim.bottomPitch = (t1->pitch + vrange).Degrees;
	aim.flags = flags;
	aim.lastSector = t1->Sector;
	aim.aimDir = aim_t::aim_up | aim_t::aim_down;
	aim.startPos = t1->pos;
	aim.aimTrace = DVector2(angle.Cos() * distance, angle.Sin() * distance);
	aim.startFrac = 0;
	aim.unlinked = false;
	aim.AimTraverse();

	// A real target wins, then a bystander candidate, then a friend candidate.
	const AimCandidate *result = aim.target.linetarget != nullptr ? &aim.target
	    : aim.otherCandidate.linetarget != nullptr                 ? &aim.otherCandidate
	                                                               : &aim.friendCandidate;
	if (pLineTarget != nullptr)
		*pLineTarget = static_cast<const FTranslatedLineTarget &>(*result);
	// Without any find, the shooter's own pitch is returned.
	return result->linetarget != nullptr ? DAngle(result->pitch) : t1->pitch;
}

namespace
{

// AimLineAttack(angle, distance, result, vrange, flags, target, friender)
int AActor_AimLineAttack(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	auto *self = VMReadObject<AActor>(params, defaults, numparams, 0);
	const DAngle angle(VMReadFloat(params, defaults, numparams, 1));
	const double distance = VMReadFloat(params, defaults, numparams, 2);
	auto *result = static_cast<FTranslatedLineTarget *>(VMReadPointer(params, defaults, numparams, 3));
	const DAngle vrange(VMReadFloat(params, defaults, numparams, 4));
	const int flags = VMReadInt(params, defaults, numparams, 5);
	auto *target = VMReadObject<AActor>(params, defaults, numparams, 6);
	auto *friender = VMReadObject<AActor>(params, defaults, numparams, 7);
	const DAngle pitch = P_AimLineAttack(self, angle, distance, result, vrange, flags, target, friender);
	if (numret > 0)
		ret[0].SetFloat(pitch.Degrees);
	// The pitch is written only when the caller asks for a result.
	return numret > 0 ? 1 : 0;
}

VMNativeFunction *AActor_AimLineAttack_VMPtr;
const AFuncDesc AActor_AimLineAttack_Desc = {"AActor", "AimLineAttack", AActor_AimLineAttack,
    &AActor_AimLineAttack_VMPtr};

} // namespace

AREG_RECORD(AActor_AimLineAttack_Desc);
