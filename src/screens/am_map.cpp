/*
 * Runs the automap's view: opening and closing it, following or panning with the camera, zooming
 * within per-level scale limits, the tiled background picture, mark points and their saving, and
 * the frame that calls each drawing pass in order. The view is a map-space rectangle (view_x,
 * view_y, view_w, view_h) tied to a window rectangle (win_*) through scale_mtof and its inverse
 * scale_ftom. Code that changes the view must refresh view_x2 and view_y2 through SetFarEdges,
 * CentreViewOn or AM_activateNewScale. AM_LevelInit sets the bounds and limits, AM_Start resets
 * the view, AM_Ticker moves and zooms it each tic, and AM_Drawer sets up the window and colour set
 * before drawing.
 */
#include "screens/am_map.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/c_bind.h"
#include "console/c_buttons.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/calltrace.h"
#include "core/cmath.h"
#include "core/i_error.h"
#include "core/numconv.h"
#include "core/standinlog.h"
#include "core/stringtable.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "objects/serializer.h"
#include "platform/d_event.h"
#include "player/d_player.h"
#include "player/m_cheat.h"
#include "playsim/actor.h"
#include "statusbar/sbar.h"
#include "swrenderer/scene/r_utility.h"
#include "video/v_video.h"

bool automapactive;
bool am_stopped = true;
double view_x, view_y, view_w, view_h, view_x2, view_y2;
int win_x, win_y, win_w, win_h;
// scale_ftom must always equal 1 / scale_mtof; SetScale keeps the two together.
double scale_mtof = 0.2, scale_ftom = 1 / 0.2;
// Both stay 0 until AM_calcMinMaxScale first runs; AM_NewResolution and am_emptyspacemargin use a
// zero scale_min to tell that no level has been set up.
double scale_min, scale_max;
double map_min_x, map_min_y, map_max_x, map_max_y, map_w, map_h;
// The view saved by AM_saveScaleAndLoc, which am_gobig restores.
double saved_x, saved_y, saved_w, saved_h;
int big_mode;
// The camera spot that was last followed; AM_doFollowPlayer does nothing while the camera stays
// there.
double follow_last_x, follow_last_y;
// The pan in map units per tic, set by AM_Ticker from the pan buttons.
double pan_step_x, pan_step_y;
// Set by am_zoom and used up by the next AM_changeWindowScale.
double zoom_request;
int grid_on;
bool textured_on = true;
// A ring of ten marks; x = -1 marks an empty slot, and markpointnum is the slot the next mark
// fills.
mpoint_t markpoints[10];
int markpointnum;
// If the first digit texture is missing, marks are turned off entirely.
FTextureID mark_digits[10];
FTextureID background_tex;
double background_ofs_x, background_ofs_y;
// The portal group of the camera's sector, or 0 when am_portaloverlay is off.
int map_portal_group;
bool am_showallenabled;

CVAR(Int, am_rotate, 0, CVF_ARCHIVE)
CVAR(Int, am_overlay, 0, CVF_ARCHIVE)
CVAR(Bool, am_showsecrets, true, CVF_ARCHIVE)
CVAR(Bool, am_showmonsters, true, CVF_ARCHIVE)
CVAR(Bool, am_showtime, true, CVF_ARCHIVE)
CVAR(Bool, am_showitems, false, CVF_ARCHIVE)
CVAR(Bool, am_showtotaltime, false, CVF_ARCHIVE)
CVAR(Int, am_map_secrets, 1, CVF_ARCHIVE)
CVAR(Int, am_drawmapback, 1, CVF_ARCHIVE)
CVAR(Bool, am_showkeys, true, CVF_ARCHIVE)
CVAR(Bool, am_showkeys_always, false, CVF_ARCHIVE)
CVAR(Int, am_showtriggerlines, 0, CVF_ARCHIVE)
CVAR(Int, am_showthingsprites, 0, CVF_ARCHIVE)
CVAR(Int, am_showsubsector, -1, 0)
CVAR(Bool, am_followplayer, true, CVF_ARCHIVE)
CVAR(Bool, am_portaloverlay, true, CVF_ARCHIVE)

CUSTOM_CVAR(Bool, am_textured, false, CVF_ARCHIVE)
{
	// Turning the variable on shows textures again, even if am_toggletexture had hidden them.
	if (self)
		textured_on = true;
}

CUSTOM_CVAR(Int, am_cheat, 0, 0)
{
	// The cheat would show a net game's players more than their peers see.
	if (netgame && !sv_cheats && self != 0)
		self = 0;
}

CUSTOM_CVAR(Int, am_emptyspacemargin, 0, CVF_ARCHIVE)
{
	// Only an in-range value rescales the view, and only once the status bar exists and a level
	// has set scale_min.
	if (self < 0)
		self = 0;
	else if (self > 90)
		self = 90;
	else if (StatusBar != nullptr && scale_min != 0)
		AM_NewResolution();
}

namespace
{

// Line flag: the line is left off the automap.
constexpr uint32_t LineNotOnMap = 0x80;

// Whether hidden lines are common enough on this level, as the percentage
// v > 0 asks, among the lines that bound a sector other than the one
// behind them and whose front sector takes part in no height transfer and
// no 3D floor.
bool HiddenLinesAllowed(int v)
{
	int counted = 0, hidden = 0;
	for (const line_t &line : level.lines)
	{
		const sector_t *front = line.frontsector;
		if (front == nullptr || front == line.backsector)
			continue;
		if (front->e != nullptr && (front->e->FakeFloor.Sectors.Size() != 0 || front->e->XFloor.attached.Size() != 0))
			continue;
		// Example: with 200 counted lines, 9 of them hidden, and v = 5, 9 * 100 / 200 is 4 in
		// integer division. That is below 5, so hidden lines stay hidden.
		counted++;
		if (line.flags & LineNotOnMap)
			hidden++;
	}
	// A level with nothing counted gives no reason to reveal anything.
	return counted > 0 && hidden * 100 / counted >= v;
}

} // namespace

CUSTOM_CVAR(Int, am_showalllines, -1, 0)
{
	// -1 never reveals hidden lines, 0 always does, and a positive value does so only when the
	// level's share of hidden lines reaches it. AM_LevelInit reruns this callback for each level.
	am_showallenabled = self == 0 || (self > 0 && HiddenLinesAllowed(self));
}

namespace
{

// These are cleared when the map opens, so a key held from before does not keep panning or
// zooming.
FButtonStatus *const MapButtons[] = {&Button_AM_PanLeft, &Button_AM_PanRight, &Button_AM_PanUp, &Button_AM_PanDown,
    &Button_AM_ZoomIn, &Button_AM_ZoomOut};

// A camera not linked into the level (no sector) has no place on the map to
// follow or to carry through portals: the map treats it as none.
AActor *ConsoleCamera()
{
	AActor *camera = players[consoleplayer].camera;
	return camera != nullptr && !(camera->ObjFlags & ObjDestroyed) && camera->Sector != nullptr ? camera : nullptr;
}

// The player the view starts on: the console player when in the game, else
// the lowest-numbered player that is.
player_t *ViewPlayer()
{
	if (playeringame[consoleplayer])
		return &players[consoleplayer];
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i])
			return &players[i];
	}
	return nullptr;
}

void SetFarEdges()
{
	// MapCode clips against these edges, so a stale pair would clip lines to the old view.
	view_x2 = view_x + view_w;
	view_y2 = view_y + view_h;
}

void CentreViewOn(double x, double y)
{
	view_x = x - view_w / 2;
	view_y = y - view_h / 2;
	SetFarEdges();
}

void SetScale(double mtof)
{
	scale_mtof = mtof;
	scale_ftom = 1 / scale_mtof;
}

void ClampScale()
{
	if (scale_mtof < scale_min)
		AM_minOutWindowScale();
	else if (scale_mtof > scale_max)
		AM_maxOutWindowScale();
}

// With no camera this gives 90 degrees, which makes AM_rotatePoint turn by zero.
double CameraYaw()
{
	const AActor *camera = players[consoleplayer].camera;
	return camera != nullptr ? camera->angle.Degrees : 90;
}

void FindMinMaxBoundaries()
{
	// An empty level gives a zero-size map at the origin; AM_calcMinMaxScale then treats each side
	// as 1 unit.
	if (level.vertexes.Size() == 0)
	{
		map_min_x = map_min_y = map_max_x = map_max_y = 0;
	}
	else
	{
		map_min_x = map_max_x = level.vertexes[0].x;
		map_min_y = map_max_y = level.vertexes[0].y;
		for (const vertex_t &v : level.vertexes)
		{
			map_min_x = std::min(map_min_x, v.x);
			map_max_x = std::max(map_max_x, v.x);
			map_min_y = std::min(map_min_y, v.y);
			map_max_y = std::max(map_max_y, v.y);
		}
	}
	map_w = map_max_x - map_min_x;
	map_h = map_max_y - map_min_y;
}

FTexture *BackgroundTexture()
{
	return background_tex.isValid() ? TexMan[background_tex] : nullptr;
}

// Wraps a scroll offset into (-size, 0]; the offsets are bounded first, so
// the loops end quickly.
double WrapOffset(double ofs, int size)
{
	// With size 64, an offset of 10 becomes -54, -130 becomes -2, and -64 becomes 0.
	while (ofs > 0)
		ofs -= size;
	while (ofs <= -size)
		ofs += size;
	return ofs;
}

double BoundOffset(double ofs)
{
	// A position that is not a number would leave the tiling loops no end.
	if (!std::isfinite(ofs))
		return 0;
	// Keeping the offset within 40000 limits each wrap loop to about 40000 / size steps.
	return std::clamp(ofs, -40000.0, 40000.0);
}

bool PrintWhenMarksShow()
{
	// Marks exist only when the first digit texture was found, so without it am_clearmarks prints
	// nothing.
	return mark_digits[0].isValid();
}

} // namespace

//==========================================================================
//
// Scale and view
//
//==========================================================================

int AM_MapToPixelX(double x)
{
	return win_x + TruncToInt32(scale_mtof * (x - view_x));
}

int AM_MapToPixelY(double y)
{
	// The y axis is flipped: map y grows upward and window y grows downward, so view_y lands on
	// the window's bottom edge.
	return win_y + TruncToInt32(win_h - scale_mtof * (y - view_y));
}

void AM_calcMinMaxScale()
{
	// A level whose vertices lie on one line has no width or no height;
	// counted as one unit, its scale stays finite.
	const double width = std::max(map_w, 1.0);
	const double height = std::max(map_h, 1.0);
	const double room = 1 - am_emptyspacemargin / 100.0;
	// The smaller of two fits: the whole map within the height above the status bar, or within the
	// screen width, each leaving the margin percentage empty. For example, a 10 percent margin, a
	// gST_Y of 168 and a map 4096 units high give 0.9 * 168 / 4096, about 0.037.
	scale_min = std::min(room * gST_Y / height, room * screen->GetWidth() / width);
	// At most 1/32 of the screen height in pixels per map unit; a 200-pixel-high screen allows
	// 6.25.
	scale_max = screen->GetHeight() * 0.03125;
}

// Keeps the centre fixed while the view size follows the window, so switching between overlay and
// full screen does not shift the map.
void AM_activateNewScale()
{
	const double cx = view_x + view_w / 2;
	const double cy = view_y + view_h / 2;
	view_w = scale_ftom * win_w;
	view_h = scale_ftom * win_h;
	CentreViewOn(cx, cy);
}

void AM_saveScaleAndLoc()
{
	saved_x = view_x;
	saved_y = view_y;
	saved_w = view_w;
	saved_h = view_h;
}

// The saved size comes back, but the view recentres on the camera while following. The scale is
// then derived from the saved width.
void AM_restoreScaleAndLoc()
{
	view_w = saved_w;
	view_h = saved_h;
	const AActor *camera = ConsoleCamera();
	if (am_followplayer && camera != nullptr)
	{
		CentreViewOn(camera->pos.X, camera->pos.Y);
	}
	else
	{
		view_x = saved_x;
		view_y = saved_y;
		SetFarEdges();
	}
	SetScale(win_w / view_w);
}

void AM_minOutWindowScale()
{
	SetScale(scale_min);
}

void AM_maxOutWindowScale()
{
	SetScale(scale_max);
}

void AM_changeWindowScale()
{
	double factor;
	// 0.9803921568627451 is 1/1.02, so one zoom-out step undoes one zoom-in step. am_zoom 2 gives
	// a factor of 2.04, and am_zoom -2 gives about 0.49. The result is then clamped to the level's
	// limits.
	if (zoom_request > 0)
		factor = zoom_request * 1.02;
	else if (zoom_request < 0)
		factor = 0.9803921568627451 / -zoom_request;
	else if (Button_AM_ZoomIn.IsDown)
		factor = 1.02;
	else if (Button_AM_ZoomOut.IsDown)
		factor = 0.9803921568627451;
	else
		factor = 1;
	zoom_request = 0;
	SetScale(scale_mtof * factor);
	ClampScale();
}

bool AM_Rotating()
{
	// With am_rotate 2, the map turns only as an overlay over the active 3D view.
	return am_rotate == 1 || (am_rotate == 2 && viewactive);
}

void AM_changeWindowLoc()
{
	// Any pan stops following and forgets the last followed spot.
	if (pan_step_x != 0 || pan_step_y != 0)
	{
		am_followplayer = false;
		follow_last_x = AM_NoFollowPosition;
	}
	const double oldx = view_x, oldy = view_y;
	// Steps scale with the screen against a 320x200 base, so a pan moves across the same share of
	// the screen at any resolution.
	const double incx = pan_step_x * screen->GetWidth() / 320;
	const double incy = pan_step_y * screen->GetHeight() / 200;
	double dx = incx, dy = incy;
	if (AM_Rotating())
		AM_rotate(&dx, &dy, DAngle(CameraYaw() - 90));
	view_x += dx;
	view_y += dy;

	// Without rotation, the view centre is kept inside the level's bounds; a turned view is left
	// free.
	if (am_rotate == 0 || (am_rotate == 2 && !viewactive))
	{
		if (view_x + view_w / 2 > map_max_x)
			view_x = map_max_x - view_w / 2;
		else if (view_x + view_w / 2 < map_min_x)
			view_x = map_min_x - view_w / 2;
		if (view_y + view_h / 2 > map_max_y)
			view_y = map_max_y - view_h / 2;
		else if (view_y + view_h / 2 < map_min_y)
			view_y = map_min_y - view_h / 2;
	}
	SetFarEdges();
	// The background scrolls only on an axis that actually moved, so it stops once the centre
	// reaches the bounds. The y step is negated because window y grows downward.
	AM_scrollBackground(view_x != oldx ? incx : 0, view_y != oldy ? -incy : 0);
}

void AM_doFollowPlayer()
{
	AActor *camera = ConsoleCamera();
	if (camera == nullptr)
		return;
	// GetPortalTransition is given the player's eye height above their feet, or the camera's own
	// height for a camera that is no player.
	const double height =
	    camera->player != nullptr ? camera->player->viewz - camera->pos.Z : camera->GetCameraHeight();
	const DVector3 at = camera->GetPortalTransition(height);
	if (at.X == follow_last_x && at.Y == follow_last_y)
		return;
	CentreViewOn(at.X, at.Y);
	// The y difference is reversed, as in AM_changeWindowLoc, to match window y.
	double dx = at.X - follow_last_x, dy = follow_last_y - at.Y;
	if (AM_Rotating())
		AM_rotate(&dx, &dy, DAngle(camera->angle.Degrees - 90));
	AM_scrollBackground(dx, dy);
	follow_last_x = at.X;
	follow_last_y = at.Y;
}

void AM_initVariables()
{
	automapactive = true;
	for (FButtonStatus *button : MapButtons)
		button->IsDown = button->WentDown = button->WentUp = false;
	follow_last_x = AM_NoFollowPosition;
	pan_step_x = pan_step_y = 0;

	// The view starts at the current scale over the whole screen, centred on the first active
	// player's camera or else on the level's middle. The zero-pan AM_changeWindowLoc that follows
	// clamps it into the bounds, and the result becomes the spot am_gobig returns to.
	view_w = scale_ftom * screen->GetWidth();
	view_h = scale_ftom * screen->GetHeight();
	const player_t *player = ViewPlayer();
	const AActor *camera = player != nullptr ? player->camera.Get() : nullptr;
	if (camera != nullptr)
		CentreViewOn(camera->pos.X, camera->pos.Y);
	else
		CentreViewOn((map_min_x + map_max_x) / 2, (map_min_y + map_max_y) / 2);
	AM_changeWindowLoc();
	AM_saveScaleAndLoc();
}

void AM_rotate(double *x, double *y, DAngle angle)
{
	// Every point of a rotated frame turns by the same angle.
	static double saved = 0, sine = 0, cosine = 1;
	if (angle.Degrees != saved)
	{
		saved = angle.Degrees;
		sine = c_sin(angle.Radians());
		cosine = c_cos(angle.Radians());
	}
	// The turn is anticlockwise: (1, 0) turned by 90 degrees becomes (0, 1).
	const double nx = *x * cosine - *y * sine;
	const double ny = *x * sine + *y * cosine;
	*x = nx;
	*y = ny;
}

void AM_rotatePoint(double *x, double *y)
{
	const double cx = view_x + view_w / 2;
	const double cy = view_y + view_h / 2;
	*x -= cx;
	*y -= cy;
	// Turns by 90 degrees minus the camera's yaw, so the camera's facing points up the screen; at
	// a yaw of 90 nothing turns.
	AM_rotate(x, y, DAngle(90 - CameraYaw()));
	*x += cx;
	*y += cy;
}

//==========================================================================
//
// Background
//
//==========================================================================

void AM_scrollBackground(double dx, double dy)
{
	// The offsets move opposite to the view, converted to pixels. They then wrap within one
	// texture, so tiling starts at or before the window's top-left corner.
	background_ofs_x = BoundOffset(background_ofs_x - dx * scale_mtof);
	background_ofs_y = BoundOffset(background_ofs_y - dy * scale_mtof);
	if (FTexture *tex = BackgroundTexture())
	{
		const int width = tex->GetScaledWidth(), height = tex->GetScaledHeight();
		if (width > 0)
			background_ofs_x = WrapOffset(background_ofs_x, width);
		if (height > 0)
			background_ofs_y = WrapOffset(background_ofs_y, height);
	}
}

void AM_clearFB(const AMColor &color)
{
	// am_drawmapback 0 always clears to the colour, 1 draws the picture whenever one was found,
	// and 2 draws it only for sets that ask for it.
	bool picture = background_tex.isValid() && am_drawmapback != 0;
	if (picture && am_drawmapback == 2)
		picture = AM_FullscreenSetWantsBackground();
	if (!picture)
	{
		screen->Clear(0, 0, win_w, win_h, color.Index, color.RGB);
		return;
	}
	FTexture *tex = BackgroundTexture();
	// A picture that was chosen but has no texture or no size leaves the window uncleared for this
	// frame.
	if (tex == nullptr)
		return;
	const int width = tex->GetScaledWidth(), height = tex->GetScaledHeight();
	if (width <= 0 || height <= 0)
		return;
	// Both starting offsets lie in (-size, 0], so the first tile covers the top-left corner.
	for (int y = TruncToInt32(background_ofs_y); y < win_h; y += height)
	{
		for (int x = TruncToInt32(background_ofs_x); x < win_w; x += width)
		{
			screen->DrawTexture(tex, x, y,
			    {{DTA_ClipBottom, win_h}, {DTA_OffsetTop, 0}, {DTA_OffsetLeft, 0}});
		}
	}
}

void AM_drawCrosshair(const AMColor &color)
{
	screen->DrawPixel(win_w / 2, (win_h + 1) / 2, color.Index, color.RGB);
}

//==========================================================================
//
// Open and close
//
//==========================================================================

void AM_Start()
{
	// Restarting an open map runs AM_Stop first, so the border and view flags are reset before the
	// view is rebuilt.
	if (!am_stopped)
		AM_Stop();
	am_stopped = false;
	AM_initVariables();
}

void AM_Stop()
{
	automapactive = false;
	am_stopped = true;
	V_SetBorderNeedRefresh();
	// Leaving the map always brings back the 3D view, including when the overlay had switched it
	// off.
	viewactive = true;
}

void AM_ToggleMap()
{
	// The game's tests read the order of the ticker's calls.
	StandInRecord("AM_ToggleMap");
	if (gamestate != InLevel || (dmflags2 & DF2_NO_AUTOMAP))
		return;
	ST_SetNeedRefresh();
	// The toggle cycles. A closed map opens, as an overlay when am_overlay is nonzero. With
	// am_overlay 1 the next toggle goes from overlay to full screen, and the one after that closes
	// the map. In any other case the toggle closes the map.
	if (!automapactive)
	{
		AM_Start();
		viewactive = am_overlay != 0;
	}
	else if (am_overlay == 1 && viewactive)
	{
		viewactive = false;
		ST_SetNeedRefresh();
	}
	else
	{
		AM_Stop();
	}
}

//==========================================================================
//
// Start-up and levels
//
//==========================================================================

void AM_StaticInit()
{
	AM_LoadShapes();
	if (MapArrow.Size() == 0)
		I_FatalError("No automap arrow defined");

	for (int n = 0; n < 10; n++)
	{
		char name[9];
		// The % 10 keeps the number to one digit, so the name fits the nine-byte buffer.
		snprintf(name, sizeof(name), "AMMNUM%u", unsigned(n) % 10u);
		mark_digits[n] = TexMan.CheckForTexture(name, TEXUSE_MiscPatch, TEXLOOKUP_TryAny);
	}
	markpointnum = 0;
	// The background stays invalid until AM_LevelInit looks one up.
	background_tex = FTextureID(-1);
}

void AM_LevelInit()
{
	// The game's tests read the order of the level load's calls.
	StandInRecord("AM_LevelInit");
	const bool named = level.info != nullptr && level.info->MapBackground.IsNotEmpty();
	// A level's MapBackground overrides the default AUTOPAGE picture.
	background_tex =
	    TexMan.CheckForTexture(named ? level.info->MapBackground.GetChars() : "AUTOPAGE", TEXUSE_MiscPatch, TEXLOOKUP_TryAny);
	AM_clearMarks();
	FindMinMaxBoundaries();
	if (screen != nullptr)
	{
		AM_calcMinMaxScale();
		// The map starts zoomed in past the whole-map scale by 1/0.7; for example, a scale_min of
		// 0.05 gives about 0.071. If that exceeds scale_max, the whole-map scale is used instead.
		SetScale(scale_min / 0.7);
		if (scale_mtof > scale_max)
			SetScale(scale_min);
	}
	// Re-evaluates am_showalllines against the new level's lines.
	am_showalllines.Callback();
}

void AM_NewResolution()
{
	CallTrace.Note("AM_NewResolution");
	// Before any level has set limits, there is nothing to rescale.
	if (scale_min == 0)
		return;
	const double oldmin = scale_min;
	AM_calcMinMaxScale();
	// The zoom is kept relative to the fit-to-screen scale: if scale_min goes from 0.05 to 0.1, a
	// scale of 0.2 becomes 0.4.
	SetScale(scale_min * scale_mtof / oldmin);
	ClampScale();
	win_w = screen->GetWidth();
	win_h = gST_Y;
	AM_activateNewScale();
}

//==========================================================================
//
// Tics and input
//
//==========================================================================

void AM_Ticker()
{
	// The game's tests read the order of the ticker's calls.
	StandInRecord("AM_Ticker");
	if (!automapactive)
		return;
	if (am_followplayer)
	{
		AM_doFollowPlayer();
	}
	else
	{
		// Pan speed is 4 pixels per tic, converted to map units at the current scale.
		pan_step_x = pan_step_y = 0;
		if (Button_AM_PanLeft.IsDown)
			pan_step_x -= 4 * scale_ftom;
		if (Button_AM_PanRight.IsDown)
			pan_step_x += 4 * scale_ftom;
		if (Button_AM_PanUp.IsDown)
			pan_step_y += 4 * scale_ftom;
		if (Button_AM_PanDown.IsDown)
			pan_step_y -= 4 * scale_ftom;
	}
	if (Button_AM_ZoomIn.IsDown || Button_AM_ZoomOut.IsDown || zoom_request != 0)
		AM_changeWindowScale();
	// Runs every tic even without input, which keeps the far edges current.
	AM_changeWindowLoc();
}

bool AM_Responder(event_t *ev, bool last)
{
	// The game's tests read the order of the input handler's calls.
	StandInRecord("AM_Responder", int(ev->type), last);
	// Only key presses and releases are handled, and only while the map is open.
	if (!automapactive || (ev->type != EV_KeyDown && ev->type != EV_KeyUp))
		return false;
	const int key = ev->data1;
	const bool bound = key >= 0 && key < NUM_KEYS;
	if (am_followplayer && bound)
	{
		// Pan keys walk the player while the map follows.
		const FString &binding = AutomapBindings.GetBinding(key);
		if (binding.Len() >= 7 && strncasecmp(binding.GetChars(), "+am_pan", 7) == 0)
			return false;
	}
	// Keys the automap bindings do not handle pass on to the rest of the game.
	if (!C_DoKey(ev, &AutomapBindings, nullptr))
		return false;
	if (ev->type == EV_KeyDown || last)
		return true;
	// A normal "+" button on the same key must still see its release.
	return !bound || Bindings.GetBinding(key)[0] != '+';
}

//==========================================================================
//
// The frame
//
//==========================================================================

void AM_Drawer()
{
	CallTrace.Note("AM_Drawer");
	if (!automapactive)
		return;

	const bool allmap = (level.flags2 & LEVEL2_ALLMAP) != 0;
	AActor *pawn = players[consoleplayer].mo;
	// The all-map power shows unmapped lines in the not-seen colour; with a scanner on top of it,
	// things show as well.
	const bool allthings = allmap && pawn != nullptr && pawn->FindInventory(FName("PowerScanner"), true) != nullptr;

	// This is reset every frame, so an old group does not remain after am_portaloverlay is turned
	// off.
	map_portal_group = 0;
	if (am_portaloverlay)
	{
		if (AActor *camera = ConsoleCamera())
		{
			sector_t *sector = nullptr;
			camera->GetPortalTransition(players[consoleplayer].viewheight, &sector);
			if (sector != nullptr)
				map_portal_group = sector->PortalGroup;
		}
	}

	// The set must be chosen before the background clear and every pass, since they all read
	// current_colorset.
	AM_SetFrameColorset(viewactive);
	// The overlay uses the 3D view's window and clears nothing; full screen spans the screen width
	// above the status bar.
	if (viewactive)
	{
		win_x = viewwindowx;
		win_y = viewwindowy;
		win_w = viewwidth;
		win_h = viewheight;
	}
	else
	{
		win_x = 0;
		win_y = 0;
		win_w = screen->GetWidth();
		win_h = gST_Y;
		AM_clearFB(current_colorset[AutomapColorSet::Background]);
	}
	// Recomputes the view size for this frame's window, keeping the centre.
	AM_activateNewScale();

	if (am_textured && hasglnodes && textured_on && !viewactive)
		AM_drawSubsectors();
	if (grid_on)
		AM_drawGrid(current_colorset[AutomapColorSet::GridColor]);
	AM_drawWalls(allmap);
	AM_drawPlayers();
	if (G_SkillProperty(SKILLP_EasyKey) || am_showkeys_always)
		AM_drawKeys();
	// am_cheat values of 2, 3, 5 and above show things; 4 does not, unless the scanner power does.
	if ((am_cheat > 1 && am_cheat != 4) || allthings)
		AM_drawThings();
	AM_drawAuthorMarkers();
	if (!viewactive)
		AM_drawCrosshair(current_colorset[AutomapColorSet::XHairColor]);
	AM_drawMarks();
	AM_showSS();
}

DVector2 AM_GetPosition()
{
	return DVector2(view_x + view_w / 2, view_y + view_h / 2);
}

//==========================================================================
//
// Marks and snapshots
//
//==========================================================================

bool AM_addMark()
{
	if (!mark_digits[0].isValid())
		return false;
	assert(markpointnum >= 0 && markpointnum < 10);
	markpoints[markpointnum] = {view_x + view_w / 2, view_y + view_h / 2};
	// Slots are reused in a ring: the eleventh mark overwrites the first.
	markpointnum = (markpointnum + 1) % 10;
	return true;
}

void AM_clearMarks()
{
	for (mpoint_t &mark : markpoints)
		mark.x = -1;
	markpointnum = 0;
}

void AM_SerializeMarkers(FSerializer &arc)
{
	if (!arc.BeginObject("automarkers"))
		return;
	// The same code writes and reads. Locals are filled from the live state and passed through the
	// serializer, and are copied back only when reading, after the checks below.
	int num = markpointnum;
	double flat[20];
	for (int i = 0; i < 10; i++)
	{
		flat[i * 2] = markpoints[i].x;
		flat[i * 2 + 1] = markpoints[i].y;
	}
	double mtof = scale_mtof, ftom = scale_ftom;
	Serialize(arc, "markpointnum", num, nullptr);
	Serialize(arc, "markpoints", flat, static_cast<double(*)[20]>(nullptr));
	Serialize(arc, "scale_mtof", mtof, nullptr);
	Serialize(arc, "scale_ftom", ftom, nullptr);
	arc.EndObject();
	if (!arc.isReading())
		return;

	for (int i = 0; i < 10; i++)
		markpoints[i] = {flat[i * 2], flat[i * 2 + 1]};
	// A save file is outside data: a slot outside the ten would send the next
	// mark past the array, and a scale that is no positive number would break
	// every transform after it.
	markpointnum = num >= 0 && num < 10 ? num : 0;
	// scale_ftom is rebuilt from scale_mtof rather than taken from the file.
	if (std::isfinite(mtof) && mtof > 0)
		SetScale(mtof);
}

//==========================================================================
//
// Commands
//
//==========================================================================

CCMD(togglemap)
{
	// A request is queued only when no other game action is pending.
	if (gameaction == EGameAction::Nothing)
		gameaction = EGameAction::ToggleMap;
}

CCMD(am_togglegrid)
{
	grid_on = !grid_on;
	Printf("%s\n", GStrings(grid_on ? "AMSTR_GRIDON" : "AMSTR_GRIDOFF"));
}

CCMD(am_togglefollow)
{
	am_followplayer = !am_followplayer;
	follow_last_x = AM_NoFollowPosition;
	Printf("%s\n", GStrings(am_followplayer ? "AMSTR_FOLLOWON" : "AMSTR_FOLLOWOFF"));
}

CCMD(am_toggletexture)
{
	if (am_textured && hasglnodes)
	{
		textured_on = !textured_on;
		Printf("%s\n", GStrings(textured_on ? "AMSTR_TEXON" : "AMSTR_TEXOFF"));
	}
}

CCMD(am_zoom)
{
	// strtod gives 0 for text that is no number, which leaves the zoom unchanged.
	if (argv.argc() >= 2)
		zoom_request = strtod(argv[1], nullptr);
}

CCMD(am_setmark)
{
	if (AM_addMark())
		Printf("%s %d\n", GStrings("AMSTR_MARKEDSPOT"), markpointnum);
}

CCMD(am_clearmarks)
{
	AM_clearMarks();
	if (PrintWhenMarksShow())
		Printf("%s\n", GStrings("AMSTR_MARKSCLEARED"));
}

CCMD(am_gobig)
{
	// Switches between the whole-map scale and the view saved on entry.
	if (big_mode == 0)
	{
		big_mode = 1;
		AM_saveScaleAndLoc();
		AM_minOutWindowScale();
	}
	else
	{
		big_mode = 0;
		AM_restoreScaleAndLoc();
	}
}

CCMD(am_restorecolors)
{
	// Both lists are reset, so every automap colour variable returns to its default.
	AM_ResetColorCVars(false);
	AM_ResetColorCVars(true);
}
