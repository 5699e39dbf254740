// The automap's actors: the players' arrows, the keys lying in the world,
// the things under the cheat or the scanner, the author's map markers and
// the user's marks.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "console/g_state.h"
#include "core/colormatcher.h"
#include "core/numconv.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "network/d_netinfo.h"
#include "objects/dobjtype.h"
#include "objects/dthinker.h"
#include "player/a_keys.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "screens/am_map.h"
#include "textures/r_sprites.h"
#include "actors/sprites.h"
#include "video/r_renderstyle.h"
#include "video/v_palette.h"
#include "video/v_video.h"

namespace
{

// Actor flag bits the passes read.
constexpr uint32_t ThingSpecial = 0x1;
constexpr uint32_t ThingCorpse = 0x100000;
constexpr uint32_t ThingCountKill = 0x400000;
constexpr uint32_t ThingCountItem = 0x800000;
constexpr uint32_t ThingFriendly = 0x08000000;
constexpr uint32_t ThingDormant = 0x10000000;   // flags2
constexpr uint32_t ThingIsMonster = 0x2000;     // flags3
constexpr uint32_t ThingNotOnMap = 0x40000000;  // flags6
// The sector more-flag the renderer sets when it drew the sector.
constexpr uint16_t SectorSeen = 0x80;
// The thinker list the author's markers live in.
constexpr int MapMarkerStat = 41;

// The thing triangle, drawn 16 times larger, and the box, drawn as many
// times larger as the thing's radius.
const mline_t ThingTriangle[] = {
    {{-0.5, -0.7}, {1, 0}},
    {{1, 0}, {-0.5, 0.7}},
    {{-0.5, 0.7}, {-0.5, -0.7}},
};
const mline_t ThingBox[] = {
    {{-1, -1}, {1, -1}},
    {{1, -1}, {1, 1}},
    {{1, 1}, {-1, 1}},
    {{-1, 1}, {-1, -1}},
};

// Pairs the colour matcher's nearest palette index with the opaque RGB. The top byte is dropped
// first, so 0x12ff8000 is matched as red 255, green 128, blue 0.
AMColor MatchedThingColor(uint32_t rgb)
{
	rgb &= 0xffffff;
	return {ColorMatcher.Pick(int(rgb >> 16), int((rgb >> 8) & 0xff), int(rgb & 0xff)), 0xff000000u | rgb};
}

// Returns 90 when there is no camera. That makes every yaw-minus-90 offset below vanish.
double ViewYaw()
{
	const AActor *camera = players[consoleplayer].camera;
	return camera != nullptr ? camera->angle.Degrees : 90;
}

// The displacement of an actor's group as seen from the map's group.
DVector2 ActorDisplacement(const AActor *actor)
{
	// An actor with no sector counts as group 0.
	const int group = actor->Sector != nullptr ? actor->Sector->PortalGroup : 0;
	const int groups = Displacements.dimension;
	// The offset is zero when the actor is in the map's own group, or when either index falls
	// outside the displacement table. The unsigned casts send negative groups to that zero case as
	// well.
	if (group == map_portal_group || unsigned(group) >= unsigned(groups) ||
	    unsigned(map_portal_group) >= unsigned(groups))
		return DVector2(0., 0.);
	return Displacements(group, map_portal_group).offset;
}

// The world point is the map point unless the map rotates with the view.
mpoint_t MapPoint(double x, double y)
{
	mpoint_t pt = {x, y};
	if (AM_Rotating())
		AM_rotatePoint(&pt.x, &pt.y);
	return pt;
}

// The class is looked up by name on every call. When no such class exists, KeyClass is null, IsKey
// answers false and AM_drawKeys draws nothing.
PClass *KeyClass()
{
	return PClass::FindClass(NAME_Key);
}

bool IsKey(const AActor *actor)
{
	PClass *key = KeyClass();
	return key != nullptr && actor->IsKindOf(key);
}

// A key whose map colour comes back negative is drawn in the counted-item colour.
AMColor KeyColor(AActor *key)
{
	const int rgb = P_GetMapColorForKey(dyn_cast<AInventory>(key));
	return rgb >= 0 ? MatchedThingColor(uint32_t(rgb)) : current_colorset[AutomapColorSet::ThingColor_CountItem];
}

// When this is true, AM_drawThings draws no triangle for a key, so the same key is not drawn
// twice.
bool KeysPassDrawsKeys()
{
	return G_SkillProperty(SKILLP_EasyKey) != 0 || am_showkeys_always;
}

// A texture id the texture manager knows, through its translation table;
// null when there is none.
FTexture *UsableMapTexture(FTextureID id)
{
	// The index is checked against the manager's count before TexMan is indexed.
	if (!id.isValid() || id.GetIndex() >= TexMan.NumTextures())
		return nullptr;
	return TexMan(id);
}

// The rotation of a sprite seen at angle a (degrees), 0 to 15: a kept as a
// 32-bit binary fraction of a full turn, wrapping as the angle does.
int SpriteRotation(double a)
{
	// Worked example: a = 405 gives 1.125 × 2^32. The uint32_t cast keeps 0.125 × 2^32, which is
	// 45 degrees, and 45 / 22.5 gives rotation 2. a = -22.5 wraps to 337.5 degrees, which gives
	// rotation 15.
	const int64_t fraction = std::llround(a * 4294967296.0 / 360);
	const uint32_t b = uint32_t(uint64_t(fraction));
	return TruncToInt32(b * 360.0 / 4294967296.0 / 22.5);
}

// The picture of a thing shown as a sprite, found by lowering the mode
// until a usable texture turns up; null when none does.
FTexture *ThingSprite(AActor *thing, bool &flip)
{
	// A sprite index outside the sprite table has no picture.
	if (unsigned(thing->sprite) >= sprites.Size())
		return nullptr;
	const spritedef_t &sprite = sprites[unsigned(thing->sprite)];
	// Each pass tries one mode and drops to the next lower one on failure. Mode 3 and up uses the
	// thing's frame and rotation. Mode 2 uses the frame with rotation slot 0. Mode 1 uses frame 0
	// with slot 0.
	for (int mode = am_showthingsprites; mode > 0; mode--)
	{
		const unsigned frame = mode == 1 ? 0 : thing->frame;
		// A state naming a frame its sprite lacks has no picture here; the
		// lower modes fall back to frame 0.
		if (frame >= sprite.numFrames || size_t(sprite.firstFrame) + frame >= SpriteFrames.Size())
			continue;
		const spriteframe_t &sf = SpriteFrames[sprite.firstFrame + frame];
		// Angle 0 with equal first slots gives 292.5 / 22.5, which is rotation 13. Frames whose
		// first two slots differ add half a 22.5-degree step.
		double a = 292.5 - thing->angle.Degrees;
		if (sf.rotations[0] != sf.rotations[1])
			a += 11.25;
		// On a rotating map the view's yaw is added, so the picture turns with the view.
		if (AM_Rotating())
			a += ViewYaw() - 90;
		const int rot = SpriteRotation(a);
		if (FTexture *tex = UsableMapTexture(sf.rotations[mode >= 3 ? rot : 0]))
		{
			flip = (sf.flipBits >> rot) & 1;
			return tex;
		}
	}
	return nullptr;
}

void DrawMapPicture(FTexture *tex, const mpoint_t &pt, double width, double height, bool flip, uint32_t translation,
    double alpha, uint32_t fillcolor, uint32_t style, int up = 0)
{
	// Draws the texture at the map point's pixel, raised by up pixels. It is clipped to the
	// automap window and drawn with the caller's size, flip, translation, alpha, fill colour and
	// style.
	screen->DrawTexture(tex, AM_MapToPixelX(pt.x), AM_MapToPixelY(pt.y) - up,
	    {{DTA_DestWidthF, width}, {DTA_DestHeightF, height}, {DTA_ClipTop, win_y},
	        {DTA_ClipBottom, win_y + win_h}, {DTA_ClipLeft, win_x}, {DTA_ClipRight, win_x + win_w},
	        {DTA_FlipX, flip ? 1 : 0}, {DTA_Translation, translation}, {DTA_Alpha, alpha},
	        {DTA_FillColor, fillcolor}, {DTA_RenderStyle, style}});
}

// Whether a marked actor's place has been seen, as the marker's second
// argument asks.
bool MarkerTargetShown(const AActor *marker, const AActor *target)
{
	// args[1] 0 always shows the target. 1 shows it once the renderer has drawn its subsector
	// (with GL nodes) or else its sector. Any other value never shows it.
	switch (marker->args[1])
	{
	case 0:
		return true;
	case 1:
		if (hasglnodes)
			return target->subsector != nullptr && (target->subsector->flags & SSECF_DRAWN);
		return target->Sector != nullptr && (target->Sector->MoreFlags & SectorSeen);
	default:
		return false;
	}
}

} // namespace

// Each line is scaled, then rotated about the origin, then moved to (x, y). A scale of 0 leaves
// the shape at its own size. For example, the triangle tip (1, 0) at scale 16 and angle 0 lands at
// (x + 16, y).
void AM_drawLineCharacter(const mline_t *lineguy, size_t lineguylines, double scale, DAngle angle,
    const AMColor &color, double x, double y)
{
	for (size_t i = 0; i < lineguylines; i++)
	{
		mline_t l = lineguy[i];
		if (scale != 0)
		{
			l.a.x *= scale;
			l.a.y *= scale;
			l.b.x *= scale;
			l.b.y *= scale;
		}
		if (angle.Degrees != 0)
		{
			AM_rotate(&l.a.x, &l.a.y, angle);
			AM_rotate(&l.b.x, &l.b.y, angle);
		}
		l.a.x += x;
		l.a.y += y;
		l.b.x += x;
		l.b.y += y;
		AM_drawMline(&l, color);
	}
}

void AM_drawPlayers()
{
	// The things pass draws the players as sprites then.
	if ((am_cheat == 2 || am_cheat == 3 || am_cheat >= 5) && am_showthingsprites >= 1)
		return;

	// In single player only the console player's camera is drawn, in the own-player colour. The
	// cheat arrow replaces the normal one when a cheat is on and the cheat arrow has lines.
	if (!multiplayer)
	{
		// A camera not linked into the level has no place on the map.
		AActor *camera = players[consoleplayer].camera;
		if (camera == nullptr || (camera->ObjFlags & ObjDestroyed) || camera->Sector == nullptr)
			return;
		DVector3 pos = camera->pos;
		// With the portal overlay, the camera's position is carried through portals at view
		// height.
		if (am_portaloverlay)
			pos = camera->GetPortalTransition(players[consoleplayer].viewheight);
		mpoint_t pt = {pos.X, pos.Y};
		DAngle angle = camera->angle;
		// A rotating map turns with the view, so the own arrow always points up.
		if (AM_Rotating())
		{
			AM_rotatePoint(&pt.x, &pt.y);
			angle = DAngle(90.);
		}
		const TArray<mline_t> &arrow = am_cheat != 0 && CheatMapArrow.Size() > 0 ? CheatMapArrow : MapArrow;
		AM_drawLineCharacter(arrow.Data(), arrow.Size(), 0, angle, current_colorset[AutomapColorSet::YourColor],
		    pt.x, pt.y);
		return;
	}

	AActor *mine = players[consoleplayer].mo;
	// This skips absent players and destroyed bodies. It skips every other player when dmflags2
	// hides allies. In a deathmatch that is not a demo, it skips anyone who is not a teammate,
	// unless the console player is watching that actor.
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		player_t &p = players[i];
		AActor *actor = p.mo;
		if (actor == nullptr || (actor->ObjFlags & ObjDestroyed))
			continue;
		if ((dmflags2 & DF2_NO_AUTOMAP_ALLIES) && i != consoleplayer)
			continue;
		if (deathmatch && !demoplayback && mine != nullptr && !actor->IsTeammate(mine) &&
		    players[consoleplayer].camera != actor)
			continue;

		AMColor color;
		// Translucent bodies fade into the background colour. Others get their player colour,
		// converted from HSV with each channel clamped to 0–255; for example 0.5 truncates to 127.
		if (actor->Alpha < 1)
		{
			color = current_colorset[AutomapColorSet::AlmostBackgroundColor];
		}
		else
		{
			float h, s, v, r, g, b;
			D_GetPlayerColor(i, &h, &s, &v, nullptr);
			HSVtoRGB(&r, &g, &b, h, s, v);
			auto channel = [](float c) { return uint32_t(std::clamp(TruncToInt32(c * 255.), 0, 255)); };
			color = MatchedThingColor(channel(r) << 16 | channel(g) << 8 | channel(b));
		}
		const DVector2 offset = ActorDisplacement(actor);
		mpoint_t pt = {actor->pos.X + offset.X, actor->pos.Y + offset.Y};
		DAngle angle = actor->angle;
		if (AM_Rotating())
		{
			AM_rotatePoint(&pt.x, &pt.y);
			// The angle becomes relative to the view. For example, an actor at 180 with the view
			// yaw at 90 is drawn at 180.
			angle = DAngle(actor->angle.Degrees - ViewYaw() + 90);
		}
		AM_drawLineCharacter(MapArrow.Data(), MapArrow.Size(), 0, angle, color, pt.x, pt.y);
	}
}

// Every thinker of the key class is visited. Only keys with the ThingSpecial bit set are drawn,
// all with the easy-key shape.
void AM_drawKeys()
{
	PClass *keyclass = KeyClass();
	if (keyclass == nullptr)
		return;
	FThinkerIterator it(keyclass);
	while (DThinker *thinker = it.Next())
	{
		auto *key = static_cast<AActor *>(thinker);
		if (!(key->flags & ThingSpecial))
			continue;
		const DVector2 offset = ActorDisplacement(key);
		const mpoint_t pt = MapPoint(key->pos.X + offset.X, key->pos.Y + offset.Y);
		AM_drawLineCharacter(EasyKey.Data(), EasyKey.Size(), 0, DAngle(0.), KeyColor(key), pt.x, pt.y);
	}
}

void AM_drawThings()
{
	const AutomapColorSet &set = current_colorset;
	// Every sector's thing list is walked. Things flagged not-on-map show only when am_cheat is
	// above 0.
	for (sector_t &sector : level.sectors)
	{
		for (AActor *t = sector.thinglist; t != nullptr; t = t->snext)
		{
			if (am_cheat <= 0 && (t->flags6 & ThingNotOnMap))
				continue;
			const DVector2 offset = ActorDisplacement(t);
			const mpoint_t pt = MapPoint(t->pos.X + offset.X, t->pos.Y + offset.Y);

			if (am_showthingsprites >= 1 && t->sprite > 0)
			{
				bool flip = false;
				// Once a sprite is found, the thing is done even when its use type is null and
				// nothing gets drawn. Things with no sprite fall through to the line shapes.
				if (FTexture *tex = ThingSprite(t, flip))
				{
					if (tex->UseType != TEXUSE_Null)
					{
						// The size follows the map zoom (scale_mtof) and the thing's own scale,
						// unlike the author markers and user marks.
						const double width = tex->GetScaledWidthDouble() * CleanXfac * 0.625 * scale_mtof * t->Scale.X;
						const double height =
						    tex->GetScaledHeightDouble() * CleanYfac * 0.625 * scale_mtof * t->Scale.Y;
						DrawMapPicture(tex, pt, width, height, flip, t->Translation, 1., 0,
						    LegacyRenderStyles[STYLE_Normal].PackedValue);
					}
					continue;
				}
			}

			DAngle angle = t->angle;
			if (AM_Rotating())
				angle = DAngle(angle.Degrees + 90 - ViewYaw());
			AMColor color = set[AutomapColorSet::ThingColor];
			bool triangle = true;
			// Live monsters are coloured friendly, counted or uncounted. Special keys follow the
			// key options. Other specials use the counted-item or item colour. Everything else
			// keeps ThingColor.
			if ((t->flags3 & ThingIsMonster) && !(t->flags & ThingCorpse))
			{
				color = (t->flags & ThingFriendly)    ? set[AutomapColorSet::ThingColor_Friend]
				        : (t->flags & ThingCountKill) ? set[AutomapColorSet::ThingColor_Monster]
				                                      : set[AutomapColorSet::ThingColor_NocountMonster];
			}
			else if ((t->flags & ThingSpecial) && IsKey(t))
			{
				if (KeysPassDrawsKeys())
				{
					triangle = false;
				}
				else if (am_showkeys)
				{
					color = KeyColor(t);
					AM_drawLineCharacter(CheatKey.Data(), CheatKey.Size(), 0, DAngle(0.), color, pt.x, pt.y);
					triangle = false;
				}
				else
				{
					color = set[AutomapColorSet::ThingColor_Item];
				}
			}
			else if (t->flags & ThingSpecial)
			{
				color = (t->flags & ThingCountItem) ? set[AutomapColorSet::ThingColor_CountItem]
				                                    : set[AutomapColorSet::ThingColor_Item];
			}

			// A colour with index -1 draws no triangle.
			if (triangle && color.Index != -1)
				AM_drawLineCharacter(ThingTriangle, 3, 16, angle, color, pt.x, pt.y);

			// Cheat levels 3 and 6 add a box scaled by the thing's radius. Its angle keeps only
			// the view-rotation offset, so on a map that does not rotate the box stays square to
			// the world axes.
			if (am_cheat == 3 || am_cheat == 6)
			{
				// A key the keys pass draws keeps only the colour's RGB,
				// which the line drawer matches.
				const AMColor box = triangle ? color : AMColor{-1, color.RGB};
				AM_drawLineCharacter(ThingBox, 4, t->radius, DAngle(angle.Degrees - t->angle.Degrees), box, pt.x,
				    pt.y);
			}
		}
	}
}

void AM_drawAuthorMarkers()
{
	// Markers are found by class name and only in stat list 41. Dormant ones are skipped.
	PClass *markerclass = PClass::FindClass(FName("MapMarker"));
	if (markerclass == nullptr)
		return;
	FThinkerIterator it(markerclass, MapMarkerStat);
	while (DThinker *thinker = it.Next())
	{
		auto *mark = static_cast<AActor *>(thinker);
		if (mark->flags2 & ThingDormant)
			continue;

		FTexture *tex = nullptr;
		bool flip = false;
		// A valid picnum is used first. If that texture stands for a sprite frame (its Rotations
		// is set), the frame's slot-0 picture replaces it. Otherwise the marker's own sprite frame
		// is used, also at slot 0.
		if (mark->picnum.isValid())
		{
			tex = UsableMapTexture(mark->picnum);
			if (tex != nullptr && tex->Rotations != FTexture::NoRotations)
			{
				if (tex->Rotations >= SpriteFrames.Size())
					continue;
				const spriteframe_t &sf = SpriteFrames[tex->Rotations];
				tex = UsableMapTexture(sf.rotations[0]);
				flip = sf.flipBits & 1;
			}
		}
		else
		{
			if (unsigned(mark->sprite) >= sprites.Size())
				continue;
			const spritedef_t &sprite = sprites[unsigned(mark->sprite)];
			if (mark->frame >= sprite.numFrames || size_t(sprite.firstFrame) + mark->frame >= SpriteFrames.Size())
				continue;
			const spriteframe_t &sf = SpriteFrames[sprite.firstFrame + mark->frame];
			tex = UsableMapTexture(sf.rotations[0]);
			flip = sf.flipBits & 1;
		}
		if (tex == nullptr || tex->UseType == TEXUSE_Null)
			continue;

		// Without scale_mtof, markers keep the same pixel size at every zoom.
		const double width = mark->Scale.X * tex->GetScaledWidthDouble() * CleanXfac;
		const double height = mark->Scale.Y * tex->GetScaledHeightDouble() * CleanYfac;
		auto draw = [&](AActor *target) {
			if (!MarkerTargetShown(mark, target))
				return;
			const mpoint_t pt = MapPoint(target->pos.X, target->pos.Y);
			DrawMapPicture(tex, pt, width, height, flip, mark->Translation, mark->Alpha, mark->fillcolor,
			    mark->RenderStyle.PackedValue);
		};
		// args[0] of 0 draws the marker at its own place. Otherwise it is drawn at every actor
		// with that tid. The walk covers one TID hash bucket; for example, tid 130 uses bucket 2.
		if (mark->args[0] == 0)
		{
			draw(mark);
			continue;
		}
		for (AActor *target = AActor::TIDHash[uint32_t(mark->args[0]) & 127]; target != nullptr;
		     target = target->tidnext)
		{
			if (target->tid == mark->args[0])
				draw(target);
		}
	}
}

void AM_drawMarks()
{
	// There are ten mark slots, and an x of -1 marks an empty slot. Each mark is drawn with its
	// digit picture, raised 3 pixels.
	for (int i = 0; i < 10; i++)
	{
		if (markpoints[i].x == -1)
			continue;
		FTexture *tex = UsableMapTexture(mark_digits[i]);
		if (tex == nullptr || tex->UseType == TEXUSE_Null)
			continue;
		const mpoint_t pt = MapPoint(markpoints[i].x, markpoints[i].y);
		DrawMapPicture(tex, pt, tex->GetScaledWidthDouble() * CleanXfac, tex->GetScaledHeightDouble() * CleanYfac,
		    false, 0, 1., 0, LegacyRenderStyles[STYLE_Normal].PackedValue, 3);
	}
}
