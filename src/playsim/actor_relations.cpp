// Who is a teammate, friend or enemy of whom, what an actor may attack on
// its owner's behalf, species, and the visibility tests of the renderer.

#include <cmath>

#include "actors/info.h"
#include "combat/p_enemy.h"
#include "console/g_state.h"
#include "core/cmath.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_playdefs.h"

namespace
{

// GetTeam returns 255 when an actor has no team, and SameTeam never matches it, so two teamless
// actors are not teammates.
constexpr int NoTeam = 255;

// The body of a one-based player number; null for 0 or an empty slot.
AActor *FriendBody(int friendplayer)
{
	// FriendPlayer counts from 1, so 3 selects players[2]; any value outside 1 to MAXPLAYERS
	// yields null.
	if (friendplayer <= 0 || friendplayer > MAXPLAYERS)
		return nullptr;
	return players[friendplayer - 1].mo;
}

bool SameTeam(AActor *a, AActor *b)
{
	int team = a->GetTeam();
	return team != NoTeam && team == b->GetTeam();
}

// Whether the bodies of the two players that two monsters are friendly to
// are teammates.
bool BodiesAreTeammates(int friendplayer1, int friendplayer2)
{
	AActor *body = FriendBody(friendplayer1);
	// A null first body gives false; the second may be null, since IsTeammate returns false for a
	// null argument.
	return body != nullptr && body->IsTeammate(FriendBody(friendplayer2));
}

const AActor *ClassDefaults(const PClass *cls)
{
	return reinterpret_cast<const AActor *>(cls->DefaultInstance);
}

bool DefaultsAreMonster(const PClass *cls)
{
	const AActor *defaults = ClassDefaults(cls);
	return defaults != nullptr && (defaults->flags3 & MF3_ISMONSTER);
}

// The bounds may come in either order and both ends count: start 90 and end -90 accept 45 and also
// -90.
bool InRange(double value, DAngle a, DAngle b)
{
	double lo = std::min(a.Degrees, b.Degrees);
	double hi = std::max(a.Degrees, b.Degrees);
	return value >= lo && value <= hi;
}

} // namespace

// The first match wins: a player's chosen team, then DesignatedTeam, then the team of the player
// this actor is friendly to.
int AActor::GetTeam()
{
	if (player != nullptr)
		return player->userinfo.GetTeam();
	if (DesignatedTeam != NoTeam)
		return DesignatedTeam;
	if (AActor *body = FriendBody(FriendPlayer); body != nullptr && body->player != nullptr)
		return body->player->userinfo.GetTeam();
	return NoTeam;
}

bool AActor::IsTeammate(AActor *other)
{
	if (other == nullptr)
		return false;
	// Outside deathmatch any two players are teammates, whatever teams they picked.
	if (!deathmatch && player != nullptr && other->player != nullptr)
		return true;
	return teamplay && SameTeam(this, other);
}

bool AActor::IsFriend(AActor *other)
{
	// The three-way AND is nonzero only when both actors carry MF_FRIENDLY.
	if (other == nullptr || !(flags & other->flags & MF_FRIENDLY))
		return false;
	if (!deathmatch)
		return true;
	if (teamplay)
	{
		if (SameTeam(this, other))
			return true;
		return FriendPlayer != 0 && other->FriendPlayer != 0 &&
		    BodiesAreTeammates(FriendPlayer, other->FriendPlayer);
	}
	// Free-for-all deathmatch: a friendly tied to no player, or two tied to the same player, are
	// friends; otherwise their players' bodies must be teammates.
	if (FriendPlayer == 0 || other->FriendPlayer == 0 || FriendPlayer == other->FriendPlayer)
		return true;
	return BodiesAreTeammates(FriendPlayer, other->FriendPlayer);
}

bool AActor::IsHostile(AActor *other)
{
	if (other == nullptr)
		return false;
	// A friendly and an unfriendly actor are always hostile; two unfriendly ones never are, nor
	// are two friendly ones outside deathmatch.
	bool mine = flags & MF_FRIENDLY, theirs = other->flags & MF_FRIENDLY;
	if (mine != theirs)
		return true;
	if (!mine || !deathmatch)
		return false;
	if (teamplay)
	{
		if (SameTeam(this, other))
			return false;
		// On different teams in teamplay, a friendly tied to no player is hostile to the other
		// friendly.
		if (FriendPlayer == 0 || other->FriendPlayer == 0)
			return true;
		return !BodiesAreTeammates(FriendPlayer, other->FriendPlayer);
	}
	if (FriendPlayer == 0 || other->FriendPlayer == 0 || FriendPlayer == other->FriendPlayer)
		return false;
	return !BodiesAreTeammates(FriendPlayer, other->FriendPlayer);
}

bool AActor::IsOkayToAttack(AActor *candidate)
{
	if (candidate == nullptr || candidate == this)
		return false;
	// Only players, summoned monsters and seeker missiles pick targets through this test.
	if (player == nullptr && !(flags5 & MF5_SUMMONEDMONSTER) && !(flags2 & MF2_SEEKERMISSILE))
		return false;
	if (candidate->player == nullptr && !(candidate->flags3 & MF3_ISMONSTER))
		return false;
	if (!(candidate->flags & MF_SHOOTABLE) || (candidate->flags2 & MF2_DORMANT))
		return false;

	AActor *owner;
	// The owner whose friends are spared: the player itself, a summoned monster's tracer, or a
	// seeker missile's target.
	if (player != nullptr)
		owner = this;
	else if (flags5 & MF5_SUMMONEDMONSTER)
		owner = tracer;
	else if (flags2 & MF2_SEEKERMISSILE)
		owner = target;
	else if ((flags & MF_FRIENDLY) && FriendPlayer != 0)
		owner = FriendBody(FriendPlayer);
	else
		return false;
	if (owner == nullptr || owner == candidate)
		return false;

	if (owner->IsFriend(candidate))
		return false;
	if ((candidate->flags5 & MF5_SUMMONEDMONSTER) && candidate->tracer == owner)
		return false;
	// In cooperative multiplayer, anything owned by a player spares other players.
	if (multiplayer && !deathmatch && candidate->player != nullptr && owner->player != nullptr)
		return false;
	if ((flags & candidate->flags & MF_FRIENDLY) && IsFriend(candidate))
		return false;

	if (!P_CheckSight(this, candidate, 0))
		return false;
	if (flags3 & MF3_SCREENSEEKER)
	{
		// The offset between the owner's facing and its bearing to the candidate, normalized to
		// about ±180: with the owner facing 90 and the candidate at bearing 105 the offset is 15
		// and passes; at 120 it is 30 and fails.
		DAngle off = (owner->AngleTo(candidate) - owner->angle).Normalized180();
		return std::fabs(off.Degrees) < 21.333333333333336;
	}
	return true;
}

FName AActor::GetSpecies()
{
	if (Species != NAME_None)
		return Species;
	PClass *cls = GetClass();
	if (DefaultsAreMonster(cls))
	{
		// Climbs while the parent's defaults are still a monster: for monster C derived from
		// monster B derived from non-monster A, the species is B's type; the answer is cached in
		// Species.
		while (cls->Parent != nullptr && DefaultsAreMonster(cls->Parent))
			cls = cls->Parent;
	}
	return Species = cls->TypeIdent;
}

void AActor::CopyFriendliness(AActor *other, bool taketarget, bool refillhealth)
{
	// The kill is taken out of the count before the flags change and put back after, so
	// total_monsters follows whatever CountsAsKill says under the new friendliness.
	if (CountsAsKill(this))
		level.total_monsters--;
	TIDtoHate = other->TIDtoHate;
	LastLookActor = other->LastLookActor;
	LastLookPlayerNumber = other->LastLookPlayerNumber;
	flags = (flags & ~MF_FRIENDLY) | (other->flags & MF_FRIENDLY);
	// Only these bits are copied; the rest of flags3 and flags4 keep their values.
	constexpr uint32_t flags3bits = MF3_NOSIGHTCHECK | MF3_HUNTPLAYERS;
	constexpr uint32_t flags4bits = MF4_NOHATEPLAYERS | MF4_BOSSSPAWNED;
	flags3 = (flags3 & ~flags3bits) | (other->flags3 & flags3bits);
	flags4 = (flags4 & ~flags4bits) | (other->flags4 & flags4bits);
	FriendPlayer = other->FriendPlayer;
	DesignatedTeam = other->DesignatedTeam;
	if (taketarget)
	{
		AActor *theirs = other->target;
		// Only a living target that may be targeted is taken, and it becomes both target and
		// LastHeard.
		if (theirs != nullptr && theirs->health > 0 && !(theirs->flags3 & MF3_NOTARGET) &&
		    !(theirs->flags7 & MF7_NEVERTARGET))
			target = LastHeard = theirs;
	}
	if (refillhealth)
		health = SpawnHealth();
	if (CountsAsKill(this))
		level.total_monsters++;
}

bool AActor::CheckLocalView(int playernum) const
{
	if (playernum < 0 || playernum >= MAXPLAYERS)
		return false;
	const player_t &p = players[playernum];
	AActor *camera = p.camera;
	if (camera == this)
		return true;
	// The player's own body also counts when the camera is a living actor that is neither a player
	// nor a monster.
	return p.mo == this && camera != nullptr && camera->player == nullptr &&
	    !(camera->flags3 & MF3_ISMONSTER) && camera->health > 0;
}

bool AActor::IsVisibleToPlayer() const
{
	AActor *camera = players[consoleplayer].camera;
	if (camera == nullptr)
		return true;
	// VisibleToTeam counts from 1 and 0 means every team: with 2, only a local viewer on team 1
	// sees the actor in teamplay.
	if (VisibleToTeam != 0 && teamplay && VisibleToTeam - 1 != players[consoleplayer].userinfo.GetTeam())
		return false;
	if (camera->player == nullptr || camera->player->mo == nullptr)
		return true;
	// An empty list sets no restriction; otherwise the viewing body must be one of the listed
	// classes or derive from one.
	const TArray<PClassActor *> &allowed = static_cast<PClassActor *>(GetClass())->VisibleToPlayerClass;
	if (allowed.Size() == 0)
		return true;
	for (PClassActor *cls : allowed)
	{
		if (camera->player->mo->IsKindOf(cls))
			return true;
	}
	return false;
}

bool AActor::IsInsideVisibleAngles() const
{
	if (!(renderflags & RF_MASKROTATION))
		return true;
	AActor *camera = players[consoleplayer].camera;
	if (camera == nullptr)
		return true;
	DVector3 view = camera->pos;
	DVector3 diff = view - pos;
	// Bearing from the actor to the camera, made relative to the actor's facing unless
	// RF_ABSMASKANGLE is set: facing 90 with the camera due east (bearing 0) gives -90.
	DAngle viewangle = DAngle::FromRadians(c_atan2(diff.Y, diff.X));
	if (!(renderflags & RF_ABSMASKANGLE))
		viewangle = (viewangle - angle).Normalized180();
	if (!InRange(viewangle.Degrees, VisibleStartAngle, VisibleEndAngle))
		return false;
	double dist2d = DVector2(diff.X, diff.Y).Length();
	// Elevation of the camera as seen from the actor: 100 units away horizontally and 100 units
	// higher gives 45.
	DAngle viewpitch = DAngle::FromRadians(c_atan2(diff.Z, dist2d));
	if (!(renderflags & RF_ABSMASKPITCH))
		viewpitch = (viewpitch - pitch).Normalized180();
	return InRange(viewpitch.Degrees, VisibleStartPitch, VisibleEndPitch);
}

bool AActor::CanSeek(AActor *seektarget) const
{
	if (seektarget->flags5 & MF5_CANTSEEK)
		return false;
	if (flags2 & MF2_DONTSEEKINVISIBLE)
	{
		if ((seektarget->flags & MF_SHADOW) || (seektarget->renderflags & RF_INVISIBLE) ||
		    !seektarget->RenderStyle.IsVisible(seektarget->Alpha))
			return false;
	}
	return true;
}
