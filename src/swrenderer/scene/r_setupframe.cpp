// The view of one frame: from which actor, where between the last two tics,
// shaken by quakes and tinted by the sector the eye is in.

#include <algorithm>
#include <cmath>
#include <limits>

#include "combat/a_quake.h"
#include "console/g_state.h"
#include "core/m_random.h"
#include "core/numconv.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "platform/i_system.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_aimcamera.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/view/r_interpolate.h"
#include "swrenderer/view/r_renderer.h"
#include "video/v_colormaps.h"
#include "video/v_palette.h"
#include "video/v_video.h"

EXTERN_CVAR(Bool, cl_capfps)
EXTERN_CVAR(Bool, cl_noprediction)

double ViewSin, ViewCos;
double ViewTanSin, ViewTanCos;
bool r_showviewer;
DVector3 ViewPath[2];
int extralight;

namespace
{

FRandom pr_torchflicker("TorchFlicker");
// The random clear colour.
FRandom pr_hom;

// The game state of the title level.
constexpr int SetupFrameTitleLevel = 7;

// The player's extra light is written by scripts and savegames, so it is
// bounded once here for every shade of the frame. The smallest int is the
// request for the inverse colormap and passes unchanged; where the colormap
// set-up cannot honour it, it shifts into an extra light of 0, as it did in
// 32-bit arithmetic.
int SetupFrameExtraLight(const player_t *player)
{
	if (player == nullptr)
		return 0;
	if (player->extralight == std::numeric_limits<int>::min())
		return player->extralight;
	return std::clamp(player->extralight, -ExtraLightLimit, ExtraLightLimit);
}

// Degrees into -180..180 through a 32-bit binary angle rounded to nearest
// (ties to even). The binary angle is taken from a 64-bit integer, so an
// angle of any size the play simulation makes wraps as the 32-bit angle
// did; one too large for 64 bits, or not finite, is 0.
DAngle SetupFrameNormalize(double degrees)
{
	const double units = std::nearbyint(degrees * 4294967296.0 / 360.0);
	if (!std::isfinite(units) || std::fabs(units) >= 9223372036854775808.0)
		return DAngle(0.);
	const uint32_t bam = uint32_t(uint64_t(int64_t(units)));
	return DAngle(int32_t(bam) * (360.0 / 4294967296.0));
}

DAngle SetupFrameDelta(DAngle from, DAngle to)
{
	return SetupFrameNormalize(to.Degrees - from.Degrees);
}

sector_t *SetupFrameSectorAt(const DVector3 &pos)
{
	return R_PointInSubsector(FloatToFixed(pos.X), FloatToFixed(pos.Y))->sector;
}

bool SetupFramePassablePortal(const sector_t *sector, int plane)
{
	return (sector->planes[plane].Flags & PLANEF_PORTALMASK) == PLANEF_LINKED;
}

// The view moved along the portal path of the tic: the segments run from
// the old position to the first exit point, then from each entry point to
// the next exit point, and from the last entry to the new position.
void SetupFrameWalkPath(InterpolationViewer *iview, double frac, DAngle &oviewangle, DAngle &nviewangle)
{
	const DVector3 &from = iview->from.pos;
	const DVector3 &to = iview->to.pos;
	PortalPathPoints.Push({DVector3(to.X, to.Y, 0.), DAngle(0.)});
	const DVector3a start0 = {DVector3(from.X, from.Y, 0.), DAngle(0.)};
	const unsigned count = PortalPathPoints.Size();
	auto segStart = [&](unsigned k) -> const DVector3a & { return k == 0 ? start0 : PortalPathPoints[k - 1]; };

	double pathlen = 0, totalzdiff = 0;
	DAngle totaladiff(0.);
	for (unsigned k = 0; k < count; k += 2)
	{
		const DVector3a &start = segStart(k);
		pathlen += (PortalPathPoints[k].point - start.point).Length();
		totalzdiff += start.point.Z;
		totaladiff += start.turn;
	}

	double l = frac * pathlen;
	double zdiff = 0;
	DAngle adiff(0.);
	bool placed = false;
	for (unsigned k = 0; k < count; k += 2)
	{
		const DVector3a &start = segStart(k);
		const DVector3a &end = PortalPathPoints[k];
		zdiff += start.point.Z;
		adiff += start.turn;
		const double seglen = (end.point - start.point).Length();
		if (seglen <= l)
		{
			l -= seglen;
			continue;
		}
		const double g = l / seglen;
		const double oldz = from.Z + zdiff;
		const double newz = to.Z - (totalzdiff - zdiff);
		oviewangle += adiff;
		nviewangle -= totaladiff - adiff;
		ViewPos.X = start.point.X + g * (end.point.X - start.point.X);
		ViewPos.Y = start.point.Y + g * (end.point.Y - start.point.Y);
		ViewPos.Z = oldz + frac * (newz - oldz);
		placed = true;
		break;
	}
	if (!placed)
	{
		// The whole path is behind the view (a fraction of 1, or a path of
		// no length): the view is at its end.
		oviewangle += totaladiff;
		ViewPos = to;
	}
	PortalPathPoints.Pop();

	ViewPath[0] = from;
	ViewPath[1] = from;
	const DVector2 toward(PortalPathPoints[0].point.X - from.X, PortalPathPoints[0].point.Y - from.Y);
	const double distance = toward.Length();
	// A first point at the old position itself gives no direction.
	if (distance > 0)
	{
		ViewPath[1].X += toward.X / distance * pathlen;
		ViewPath[1].Y += toward.Y / distance * pathlen;
	}
}

// The console player's own view turns with the input not yet sent in a tic
// command, without waiting for the next tic.
bool SetupFramePredictsAngles(player_t *player, const InterpolationViewer *iview)
{
	return player != nullptr && !(player->cheats & CHEAT_INTERPVIEW) && player == &players[consoleplayer] &&
	    player->mo != nullptr && camera == player->mo && !demoplayback && iview->to.pos.X == player->mo->pos.X &&
	    iview->to.pos.Y == player->mo->pos.Y && !(player->cheats & (CHEAT_TOTALLYFROZEN | CHEAT_FROZEN)) &&
	    player->playerstate == EPlayerState::Live && player->mo->reactiontime == 0 && !NoInterpolateView &&
	    !paused && (!netgame || !cl_noprediction) && !LocalKeyboardTurner;
}

void SetupFrameAngles(player_t *player, double frac, InterpolationViewer *iview, DAngle oviewangle,
    DAngle nviewangle)
{
	const DRotator &from = iview->from.angles;
	const DRotator &to = iview->to.angles;
	if (SetupFramePredictsAngles(player, iview))
	{
		const double turn = double(uint32_t(LocalViewAngle) & 0xFFFF0000u) * (360.0 / 4294967296.0);
		ViewAngle = SetupFrameNormalize(nviewangle.Degrees + turn);
		const double look =
		    player->centering ? 0. : double(int32_t(uint32_t(LocalViewPitch) & 0xFFFF0000u)) * (360.0 / 4294967296.0);
		const double pitch = SetupFrameNormalize(to.Pitch.Degrees - look).Degrees;
		ViewPitch = DAngle(std::min(std::max(pitch, player->MinPitch), player->MaxPitch));
		ViewRoll = SetupFrameNormalize(to.Roll.Degrees);
		return;
	}
	ViewPitch = SetupFrameNormalize(from.Pitch.Degrees + frac * SetupFrameDelta(from.Pitch, to.Pitch).Degrees);
	ViewAngle = SetupFrameNormalize(oviewangle.Degrees + frac * SetupFrameDelta(oviewangle, nviewangle).Degrees);
	ViewRoll = SetupFrameNormalize(from.Roll.Degrees + frac * SetupFrameDelta(from.Roll, to.Roll).Degrees);
}

// Moves the eye through the linked portal of the plane while it is beyond
// the portal's height; whether it moved. A map whose portals lead in a
// circle stops after as many moves as it has sectors.
bool SetupFrameCrossPortals(int plane)
{
	bool moved = false;
	for (unsigned moves = 0; moves <= level.sectors.Size() && SetupFramePassablePortal(viewsector, plane); moves++)
	{
		const double planez = viewsector->GetPortalPlaneZ(plane);
		if (plane == sector_t::ceiling ? !(ViewPos.Z > planez) : !(ViewPos.Z < planez))
			break;
		const DVector2 disp = viewsector->GetPortalDisplacement(plane);
		ViewPos.X += disp.X;
		ViewPos.Y += disp.Y;
		viewsector = SetupFrameSectorAt(ViewPos);
		moved = true;
	}
	return moved;
}

void SetupFrameQuakes()
{
	FQuakeJiggers jiggers;
	if (DEarthquake::StaticGetQuakeIntensities(camera, jiggers) <= 0)
		return;
	const double quakefactor = r_quakeintensity;
	auto power = [quakefactor](double intensity, double offset) {
		double r = 0;
		if (intensity != 0)
		{
			const double u = pr_torchflicker.GenRand32() / 4294967296.0;
			r = u * 2 * intensity - intensity;
		}
		return quakefactor * (offset + r);
	};
	if (jiggers.RollShake != 0 || jiggers.RollWaveOffset != 0)
		ViewRoll += DAngle(power(jiggers.RollShake, jiggers.RollWaveOffset));
	if (jiggers.RelativeShakeIntensity.X != 0 || jiggers.RelativeWaveOffset.X != 0)
	{
		const double move = power(jiggers.RelativeShakeIntensity.X, jiggers.RelativeWaveOffset.X);
		ViewPos.X += camera->angle.Cos() * move;
		ViewPos.Y += camera->angle.Sin() * move;
	}
	if (jiggers.RelativeShakeIntensity.Y != 0 || jiggers.RelativeWaveOffset.Y != 0)
	{
		const DAngle side = camera->angle + DAngle(90.);
		const double move = power(jiggers.RelativeShakeIntensity.Y, jiggers.RelativeWaveOffset.Y);
		ViewPos.X += side.Cos() * move;
		ViewPos.Y += side.Sin() * move;
	}
	if (jiggers.RelativeShakeIntensity.Z != 0 || jiggers.RelativeWaveOffset.Z != 0)
		ViewPos.Z += power(jiggers.RelativeShakeIntensity.Z, jiggers.RelativeWaveOffset.Z);
	if (jiggers.ShakeIntensity.X != 0 || jiggers.WaveOffset.X != 0)
		ViewPos.X += power(jiggers.ShakeIntensity.X, jiggers.WaveOffset.X);
	if (jiggers.ShakeIntensity.Y != 0 || jiggers.WaveOffset.Y != 0)
		ViewPos.Y += power(jiggers.ShakeIntensity.Y, jiggers.WaveOffset.Y);
	if (jiggers.ShakeIntensity.Z != 0 || jiggers.WaveOffset.Z != 0)
		ViewPos.Z += power(jiggers.ShakeIntensity.Z, jiggers.WaveOffset.Z);
}

double SetupFramePlaneDist(const secplane_t &plane, const DVector3 &pos)
{
	return plane.normal.X * pos.X + plane.normal.Y * pos.Y + plane.normal.Z * pos.Z + plane.D;
}

// The blend of the view from the sector the eye is in: a colour with alpha
// or a fake colormap number; 0 for none.
uint32_t SetupFrameSectorBlend()
{
	constexpr double epsilon = 1. / 65536.;
	const TArray<lightentry_t> *lightlist = viewsector->e != nullptr ? &viewsector->e->XFloor.lightlist : nullptr;
	if (lightlist != nullptr && lightlist->Size() > 0)
	{
		const unsigned count = lightlist->Size();
		for (unsigned i = 0; i < count; i++)
		{
			const secplane_t &below = i + 1 < count ? (*lightlist)[i + 1].plane : viewsector->floorplane;
			const double dist = SetupFramePlaneDist(below, ViewPos);
			const bool above = below.normal.Z < 0 ? dist < -epsilon : dist > epsilon;
			if (!above)
				continue;
			uint32_t blend = (*lightlist)[i].blend;
			// A colour with no alpha is drawn half through.
			if (blend != 0 && (blend & 0xFF000000u) == 0)
				blend |= 0x80000000u;
			return blend;
		}
		return 0;
	}
	const sector_t *heightsec = viewsector->GetHeightSec();
	if (heightsec == nullptr)
		return 0;
	uint32_t blend;
	if (SetupFramePlaneDist(heightsec->floorplane, ViewPos) < -epsilon)
		blend = heightsec->bottommap;
	else if (SetupFramePlaneDist(heightsec->ceilingplane, ViewPos) < -epsilon)
		blend = heightsec->topmap;
	else
		blend = heightsec->midmap;
	if (blend < 0x1000000u && blend >= numfakecmaps)
		blend = 0;
	return blend;
}

void SetupFrameApplyBlend(uint32_t newblend)
{
	if (R_OldBlend == int(newblend))
		return;
	R_OldBlend = int(newblend);
	if ((newblend & 0xFF000000u) != 0)
	{
		BaseBlendR = (newblend >> 16) & 0xFF;
		BaseBlendG = (newblend >> 8) & 0xFF;
		BaseBlendB = newblend & 0xFF;
		BaseBlendA = float(newblend >> 24) / 255.f;
		NormalLight.LightMaps = realcolormaps.Data();
	}
	else
	{
		BaseBlendR = BaseBlendG = BaseBlendB = 0;
		BaseBlendA = 0.f;
		// 32 light levels of 256 entries per fake colormap.
		NormalLight.LightMaps = realcolormaps.Data() + size_t(newblend) * 8192;
	}
}

void SetupFrameClearBuffer()
{
	int color;
	switch (int(r_clearbuffer))
	{
	case 1:
		color = GPalette.NearestBlack;
		break;
	case 2:
		color = GPalette.NearestWhite;
		break;
	case 3:
		color = (I_FPSTime() & 128) ? GPalette.NearestWhite : GPalette.NearestBlack;
		break;
	case 4:
		color = (I_FPSTime() / 32) % 256;
		break;
	default:
		color = pr_hom();
		break;
	}
	Renderer->ClearBuffer(color);
}

} // namespace

void R_SetViewAngle()
{
	ViewSin = ViewAngle.Sin();
	ViewCos = ViewAngle.Cos();
	ViewTanSin = FocalTangent * ViewSin;
	ViewTanCos = FocalTangent * ViewCos;
}

void R_InterpolateView(player_t *player, double frac, InterpolationViewer *iview)
{
	if (NoInterpolateView)
	{
		PortalPathPoints.Clear();
		NoInterpolateView = false;
		iview->from = iview->to;
	}
	const DVector3 &from = iview->from.pos;
	const DVector3 &to = iview->to.pos;
	const int oldgroup = SetupFrameSectorAt(from)->PortalGroup;
	const int newgroup = SetupFrameSectorAt(to)->PortalGroup;
	DAngle oviewangle = iview->from.angles.Yaw;
	DAngle nviewangle = iview->to.angles.Yaw;

	if (cl_capfps)
	{
		ViewPos = to;
		ViewPath[0] = ViewPath[1] = to;
	}
	else if ((from.X == to.X && from.Y == to.Y) || PortalPathPoints.Size() == 0 || r_showviewer)
	{
		// A chase camera follows its own line, not the path of the actor
		// it looks at: it moves across the portal's displacement as well.
		const DVector2 disp = Displacements.OffsetBetween(oldgroup, newgroup);
		ViewPos.X = from.X + (to.X - from.X - disp.X) * frac;
		ViewPos.Y = from.Y + (to.Y - from.Y - disp.Y) * frac;
		ViewPos.Z = from.Z + (to.Z - from.Z) * frac;
		ViewPath[0] = ViewPath[1] = to;
	}
	else
	{
		SetupFrameWalkPath(iview, frac, oviewangle, nviewangle);
	}

	SetupFrameAngles(player, frac, iview, oviewangle, nviewangle);

	viewsector = SetupFrameSectorAt(ViewPos);
	if (!SetupFrameCrossPortals(sector_t::ceiling))
		SetupFrameCrossPortals(sector_t::floor);
}

void R_SetupFrame(AActor *actor)
{
	if (actor == nullptr)
		I_Error("Tried to render from a NULL actor.");

	player_t *player = actor->player;
	if (player != nullptr && actor == player->mo)
	{
		if (player->camera == nullptr)
			player->camera = actor;
		camera = player->camera;
	}
	else
	{
		camera = actor;
	}

	InterpolationViewer *iview = FindPastViewer(camera);
	const int nowtic = I_GetTime(false);
	if (iview->lastTic != -1 && nowtic > iview->lastTic)
	{
		iview->lastTic = nowtic;
		iview->from = iview->to;
	}

	if (player != nullptr && gamestate != SetupFrameTitleLevel &&
	    ((player->cheats & CHEAT_CHASECAM) || (r_deathcamera && camera->health <= 0)))
	{
		const sector_t *oldsector = SetupFrameSectorAt(iview->from.pos);
		DVector3 campos;
		DAngle camangle;
		bool unlinked = false;
		P_AimCamera(camera, campos, camangle, viewsector, unlinked);
		iview->to.pos = campos;
		iview->to.angles.Yaw = camangle;
		r_showviewer = true;
		const DVector2 jump(iview->to.pos.X - iview->from.pos.X, iview->to.pos.Y - iview->from.pos.Y);
		// A camera that came out in another part of the map is not drawn
		// sliding there.
		if (viewsector->PortalGroup != oldsector->PortalGroup || (unlinked && jump.LengthSquared() > 256. * 256.))
		{
			iview->from = iview->to;
			iview->lastTic = nowtic;
			r_NoInterpolate = true;
		}
	}
	else
	{
		const double eyez =
		    camera->player != nullptr ? camera->player->viewz : camera->pos.Z + camera->GetCameraHeight();
		iview->to.pos = DVector3(camera->pos.X, camera->pos.Y, eyez);
		viewsector = camera->Sector;
		r_showviewer = false;
	}
	iview->to.angles = DRotator{camera->pitch, camera->angle, camera->roll};

	if (camera->player != nullptr)
		player = camera->player;

	if (iview->lastTic == -1 || r_NoInterpolate)
	{
		PortalPathPoints.Clear();
		NoInterpolateView = true;
		iview->lastTic = nowtic;
	}

	r_TicFracF = I_GetTimeFrac(&r_FrameTime);
	if (cl_capfps || r_NoInterpolate)
		r_TicFracF = 1.;

	R_InterpolateView(player, r_TicFracF, iview);
	R_SetViewAngle();

	interpolator.DoInterpolations(r_TicFracF);

	// The eye stays inside its sector unless a plane lets it through.
	if (!SetupFramePassablePortal(viewsector, sector_t::ceiling))
		ViewPos.Z = std::min(ViewPos.Z, viewsector->ceilingplane.ZatPoint(ViewPos.X, ViewPos.Y) - 4);
	if (!SetupFramePassablePortal(viewsector, sector_t::floor))
		ViewPos.Z = std::max(ViewPos.Z, viewsector->floorplane.ZatPoint(ViewPos.X, ViewPos.Y) + 4);

	if (!paused)
		SetupFrameQuakes();

	extralight = SetupFrameExtraLight(camera->player);

	SetupFrameApplyBlend(SetupFrameSectorBlend());

	if (Renderer != nullptr)
	{
		Renderer->CopyStackedViewParameters();
		Renderer->SetupFrame(player);
	}

	ValidCountNext();

	if (RenderTarget == screen && r_clearbuffer != 0 && Renderer != nullptr)
		SetupFrameClearBuffer();
}
