// What scripts reach of the world: actors by thing ID, counting and
// classifying them, spawning, flats and wall textures, sides and lines,
// texture tests, screen fades, fonts, masters, pitch and the scripted
// marine's functions.

#include <algorithm>

#include "acs/p_acs.h"

#include "actors/info.h"
#include "combat/a_flashfader.h"
#include "console/g_state.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/p_things.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"
#include "playsim/p_tidhash.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "textures/textures.h"
#include "video/v_font.h"

namespace
{

// Bits of DoClassifyActor's answer.
enum
{
	// DoClassifyActor returns ACTOR_WORLD only for ID 0 with no activator, and ACTOR_NONE (0) when
	// a nonzero ID finds no actor; otherwise these bits combine, e.g. a living player gives 0x22.
	ACTOR_NONE = 0x00000000,
	ACTOR_WORLD = 0x00000001,
	ACTOR_PLAYER = 0x00000002,
	ACTOR_BOT = 0x00000004,
	ACTOR_VOODOODOLL = 0x00000008,
	ACTOR_MONSTER = 0x00000010,
	ACTOR_ALIVE = 0x00000020,
	ACTOR_DEAD = 0x00000040,
	ACTOR_MISSILE = 0x00000080,
	ACTOR_GENERIC = 0x00000100,
};

// Texture positions of SetLineTexture.
enum
{
	// Any other position value changes nothing on the side.
	TEXTURE_TOP = 0,
	TEXTURE_MIDDLE = 1,
	TEXTURE_BOTTOM = 2,
};

// Script numbers are 16.16 fixed point: 65536 is 1.0, and 98304 gives 1.5.
double ACSToDouble(int value)
{
	return value * (1. / 65536);
}

// Byte angles: 256 a full turn.
DAngle ByteAngle(int angle)
{
	// 64 gives 90 degrees and 128 gives 180; values above 255 are not wrapped here.
	return DAngle(angle * (360. / 256));
}

// Every actor of the ID, in its hash chain's order; the next one is taken
// before the visit, which may move the current actor.
template<class Visit>
void ForEachActorWithTID(int tid, Visit visit)
{
	// The bucket is the ID's low seven bits, so IDs 5 and 133 share bucket 5 and each actor's tid
	// must still be compared.
	for (AActor *actor = AActor::TIDHash[tid & 127], *next; actor != nullptr; actor = next)
	{
		next = actor->tidnext;
		if (actor->tid == tid)
			visit(actor);
	}
}

bool CountsAsKill(const AActor *actor)
{
	// A friendly monster is left out of the kill count even when it is flagged for counting.
	return (actor->flags & MF_COUNTKILL) && !(actor->flags & MF_FRIENDLY);
}

// Whether the actor counts for ThingCount: alive, of exactly the class (any
// class for none), in a sector of the tag, and no owned inventory item.
bool CountedThing(AActor *actor, PClassActor *kind, int tag)
{
	// An actor with health 0 or below is never counted.
	if (actor->health <= 0 || (kind != nullptr && actor->GetClass() != kind))
		return false;
	// A tag of -1 means any sector; an actor with no sector fails any other tag.
	if (tag != -1 && (actor->Sector == nullptr || !tagManager.SectorHasTag(actor->Sector, tag)))
		return false;
	// An item held by an owner is not counted as a thing in the world.
	if (actor->IsKindOf(RUNTIME_CLASS(AInventory)) && static_cast<AInventory *>(actor)->Owner != nullptr)
		return false;
	return true;
}

int CountThings(PClassActor *kind, int tid, int tag)
{
	int count = 0;
	// A nonzero ID walks only that ID's hash bucket; zero walks every actor thinker instead.
	if (tid != 0)
	{
		ForEachActorWithTID(tid, [&](AActor *actor) { count += CountedThing(actor, kind, tag); });
		return count;
	}
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	while (DThinker *thinker = it.Next())
		count += CountedThing(static_cast<AActor *>(thinker), kind, tag);
	return count;
}

// The players a fade is for: the activator's alone when there is one (none
// when it is no player's), else every player in the game.
template<class Visit>
void ForEachFadeTarget(AActor *activator, Visit visit)
{
	if (activator != nullptr)
	{
		if (activator->player != nullptr)
			visit(activator->player);
		return;
	}
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i])
			visit(&players[i]);
	}
}

// Clears the actor's pointer when it is destroyed or when drop says so.
template<class Drop>
void ForgetIf(TGCPtr<AActor> &pointer, Drop drop)
{
	// drop is never called with null.
	AActor *other = pointer;
	if (other != nullptr && drop(other))
		pointer = nullptr;
}

int SideIndex(const line_t *line, int side)
{
	if (line == nullptr || line->sidedef[side] == nullptr)
		return -1;
	// The index is the side's offset in the level's side array, or -1 when the line or that side
	// is absent.
	return int(line->sidedef[side] - &level.sides[0]);
}

} // namespace

//===========================================================================
// Actors by thing ID
//===========================================================================

AActor *FirstActorByTID(int tid)
{
	// ID 0 never names an actor here; the callers in this file take the activator for it instead.
	if (tid == 0)
		return nullptr;
	AActor *found = nullptr;
	// The chain is still walked to its end after a match; found keeps the first one in chain
	// order.
	ForEachActorWithTID(tid, [&](AActor *actor) {
		if (found == nullptr)
			found = actor;
	});
	return found;
}

int DLevelScript::Random(int min, int max)
{
	// Swapped bounds give the same span, so Random(10, 1) draws from 1 to 10.
	if (max < min)
		std::swap(min, max);
	// The whole 32-bit span wraps to 0: nothing to draw from.
	const uint32_t range = uint32_t(max) - uint32_t(min) + 1;
	if (range == 0)
		return min;
	// Unsigned arithmetic keeps wide spans exact: min -5 and max 5 give range 11, so the result is
	// -5 plus 0 to 10.
	return int(uint32_t(min) + pr_acs.GenRand32() % range);
}

//===========================================================================
// Counting and classifying
//===========================================================================

int DLevelScript::ThingCount(int type, int stringid, int tid, int tag)
{
	PClassActor *kind = nullptr;
	// A positive type is a spawn number; otherwise a non-negative stringid names the class; with
	// neither, kind stays null and every class counts.
	if (type > 0)
	{
		kind = P_GetSpawnableType(type);
		// An unknown type counts nothing, rather than falling through to counting everything.
		if (kind == nullptr)
			return 0;
	}
	else if (stringid >= 0)
	{
		const char *name = FBehavior::StaticLookupString(uint32_t(stringid));
		if (name == nullptr)
			return 0;
		kind = PClass::FindActor(name);
		if (kind == nullptr)
			return 0;
	}

	int count = CountThings(kind, tid, tag);
	if (kind != nullptr)
	{
		// Actors of a replaced class appear as their replacement.
		PClassActor *replacement = kind->GetReplacement();
		// Without the inequality, a class that is its own replacement would be counted twice.
		if (replacement != nullptr && replacement != kind)
			count += CountThings(replacement, tid, tag);
	}
	return count;
}

int DLevelScript::CountPlayers()
{
	int count = 0;
	for (int i = 0; i < MAXPLAYERS; i++)
		count += playeringame[i];
	return count;
}

int DLevelScript::DoClassifyActor(int tid)
{
	AActor *actor;
	// ID 0 classifies the activator, or reports the world when the script has none.
	if (tid == 0)
	{
		actor = GetActivator();
		if (actor == nullptr)
			return ACTOR_WORLD;
	}
	else
	{
		actor = FirstActorByTID(tid);
		if (actor == nullptr)
			return ACTOR_NONE;
	}

	int classify = ACTOR_NONE;
	if (actor->player != nullptr)
	{
		classify |= ACTOR_PLAYER;
		// A player's life comes from its player state, not from its health.
		classify |= actor->player->playerstate == EPlayerState::Dead ? ACTOR_DEAD : ACTOR_ALIVE;
		// An actor linked to a player but not that player's body is a voodoo doll.
		if (actor->player->mo != actor)
			classify |= ACTOR_VOODOODOLL;
		if (actor->player->Bot != nullptr)
			classify |= ACTOR_BOT;
	}
	else if (actor->flags3 & MF3_ISMONSTER)
	{
		// Monsters are tested before missiles, so a monster that also has MF_MISSILE is classed
		// only as a monster.
		classify |= ACTOR_MONSTER | (actor->health <= 0 ? ACTOR_DEAD : ACTOR_ALIVE);
	}
	else if (actor->flags & MF_MISSILE)
	{
		classify |= ACTOR_MISSILE;
	}
	else
	{
		classify |= ACTOR_GENERIC;
	}
	return classify;
}

int DLevelScript::GetPlayerInput(int playernum, int inputnum)
{
	player_t *player;
	// A negative player number means the activator's player; a world script or a non-player
	// activator reads 0.
	if (playernum < 0)
	{
		AActor *who = GetActivator();
		if (who == nullptr)
			return 0;
		player = who->player;
	}
	else if (playernum >= MAXPLAYERS || !playeringame[playernum])
	{
		return 0;
	}
	else
	{
		player = &players[playernum];
	}
	return player != nullptr ? P_Thing_CheckInputNum(player, inputnum) : 0;
}

//===========================================================================
// Spawning
//===========================================================================

int DLevelScript::DoSpawn(int type, const DVector3 &pos, int tid, DAngle angle, bool force)
{
	// type is a string index naming the class, not a spawn number.
	const char *name = FBehavior::StaticLookupString(uint32_t(type));
	if (name == nullptr)
		return 0;
	PClassActor *info = PClass::FindActor(name);
	if (info == nullptr)
		return 0;
	// The replacement is taken before the monster test, so the test applies to the class that will
	// actually spawn.
	info = info->GetReplacement();
	if (info == nullptr)
		return 0;
	// Monsters are refused when either the game's flag or the level's flag forbids them.
	if ((GetDefaultByType(info)->flags3 & MF3_ISMONSTER) &&
	    ((dmflags & DF_NO_MONSTERS) || (level.flags2 & LEVEL2_NOMONSTERS)))
		return 0;

	AActor *actor = AActor::StaticSpawn(info, pos, ALLOW_REPLACE);
	if (actor == nullptr)
		return 0;
	const uint32_t oldFlags2 = actor->flags2;
	// The flag is set for the position test only; the saved flags are put back once the actor is
	// placed.
	actor->flags2 |= MF2_CANPASS;
	// With force the fit test is skipped, so the actor is kept wherever it spawned.
	if (!force && !P_TestMobjLocation(actor))
	{
		// The spawn counted the actor as a kill, an item or a secret.
		actor->ClearCounters();
		actor->Destroy();
		return 0;
	}
	actor->angle = angle;
	actor->tid = tid;
	// The ID is set before AddToHash so that the actor lands in its ID's bucket and
	// ForEachActorWithTID can find it.
	actor->AddToHash();
	// A dropped item does not come back in a game with respawning items.
	if (actor->flags & MF_SPECIAL)
		actor->flags |= MF_DROPPED;
	actor->flags2 = oldFlags2;
	// Each spawned actor returns 1, so spot spawns can add up how many were placed.
	return 1;
}

int DLevelScript::DoSpawn(int type, int x, int y, int z, int tid, int angle, bool force)
{
	// The coordinates are 16.16 and the angle is a byte angle, e.g. angle 64 faces 90 degrees.
	return DoSpawn(type, DVector3(ACSToDouble(x), ACSToDouble(y), ACSToDouble(z)), tid, ByteAngle(angle), force);
}

int DLevelScript::DoSpawnSpot(int type, int spot, int tid, int angle, bool force)
{
	// Spot 0 spawns at the activator; a world script spawns nothing.
	if (spot == 0)
	{
		AActor *who = GetActivator();
		return who != nullptr ? DoSpawn(type, who->pos, tid, ByteAngle(angle), force) : 0;
	}
	int spawned = 0;
	// One spawn is tried per actor with the spot ID; the sum counts those that fitted.
	ForEachActorWithTID(spot, [&](AActor *at) { spawned += DoSpawn(type, at->pos, tid, ByteAngle(angle), force); });
	return spawned;
}

int DLevelScript::DoSpawnSpotFacing(int type, int spot, int tid, bool force)
{
	if (spot == 0)
	{
		AActor *who = GetActivator();
		// The facing variant copies each spot's own angle instead of taking one.
		return who != nullptr ? DoSpawn(type, who->pos, tid, who->angle, force) : 0;
	}
	int spawned = 0;
	ForEachActorWithTID(spot, [&](AActor *at) { spawned += DoSpawn(type, at->pos, tid, at->angle, force); });
	return spawned;
}

//===========================================================================
// Map geometry
//===========================================================================

void DLevelScript::ChangeFlat(int tag, int name, bool floorOrCeiling)
{
	const char *flatname = FBehavior::StaticLookupString(uint32_t(name));
	if (flatname == nullptr)
		return;
	const FTextureID flat = TexMan.GetTexture(flatname, TEXUSE_Flat, TEXLOOKUP_Overridable);
	// true selects the ceiling and false the floor.
	const int pos = floorOrCeiling ? sector_t::ceiling : sector_t::floor;
	FSectorTagIterator it(tag);
	// Next returns -1 once every sector with the tag has been visited.
	for (int secnum; (secnum = it.Next()) >= 0;)
	{
		sector_t &sector = level.sectors[unsigned(secnum)];
		sector.SetTexture(pos, flat);
		// A floor's terrain decides how deep its actors stand in it.
		if (pos == sector_t::floor)
			sector.AdjustFloorClip();
	}
}

void DLevelScript::SetLineTexture(int lineid, int side, int position, int name)
{
	const char *texname = FBehavior::StaticLookupString(uint32_t(name));
	if (texname == nullptr)
		return;
	const FTextureID texture = TexMan.GetTexture(texname, TEXUSE_Wall, TEXLOOKUP_Overridable);
	// Any nonzero side selects sidedef 1, the back side.
	const int which = side != 0 ? 1 : 0;
	FLineIdIterator it(lineid);
	for (int linenum; (linenum = it.Next()) >= 0;)
	{
		side_t *sidedef = level.lines[unsigned(linenum)].sidedef[which];
		// Lines that lack the chosen side are skipped.
		if (sidedef == nullptr)
			continue;
		switch (position)
		{
		case TEXTURE_TOP:
			sidedef->SetTexture(side_t::top, texture);
			break;
		case TEXTURE_MIDDLE:
			sidedef->SetTexture(side_t::mid, texture);
			break;
		case TEXTURE_BOTTOM:
			sidedef->SetTexture(side_t::bottom, texture);
			break;
		default:
			break;
		}
	}
}

int DLevelScript::SideFromID(int id, int side)
{
	// Only 0 and 1 are valid sides; any other value gives -1.
	if (side != 0 && side != 1)
		return -1;
	// ID 0 means the line that activated the script, or -1 when there is none.
	if (id == 0)
		return SideIndex(activationline, side);
	// Only the first line with the ID is used.
	const int line = FLineIdIterator(id).Next();
	return line >= 0 ? SideIndex(&level.lines[unsigned(line)], side) : -1;
}

int DLevelScript::LineFromID(int id)
{
	// ID 0 gives the activating line's index, or -1 with none; otherwise the first line with the
	// ID, or -1 when no line has it.
	if (id == 0)
		return activationline != nullptr ? int(activationline - &level.lines[0]) : -1;
	return FLineIdIterator(id).Next();
}

int DLevelScript::DoCheckActorTexture(int tid, AActor *activator, int string, bool floor)
{
	// ID 0 tests the activator passed in rather than looking up an actor.
	AActor *actor = tid == 0 ? activator : FirstActorByTID(tid);
	if (actor == nullptr || actor->Sector == nullptr)
		return 0;
	const char *name = FBehavior::StaticLookupString(uint32_t(string));
	if (name == nullptr)
		return 0;
	// With NoCreate an unknown name is not added as a texture; it fails Exists and the test gives
	// 0.
	const FTextureID tex = TexMan.CheckForTexture(name, TEXUSE_Flat,
	    TEXLOOKUP_TryAny | TEXLOOKUP_Overridable | TEXLOOKUP_NoCreate);
	if (!tex.Exists())
		return 0;

	sector_t *resultsec = nullptr;
	F3DFloor *resffloor = nullptr;
	FTextureID secpic;
	if (floor)
	{
		// The floor found under the actor may belong to a 3D floor, whose top texture then wins
		// over the sector's floor.
		actor->Sector->NextLowestFloorAt(actor->pos.X, actor->pos.Y, actor->pos.Z, 0, actor->MaxStepHeight,
		    &resultsec, &resffloor);
		if (resffloor != nullptr && resffloor->top.texture != nullptr)
			secpic = *resffloor->top.texture;
		else
			secpic = (resultsec != nullptr ? resultsec : actor->Sector)->GetTexture(sector_t::floor);
	}
	else
	{
		// The ceiling found above the actor's head may be a 3D floor's underside, whose bottom
		// texture then wins.
		actor->Sector->NextHighestCeilingAt(actor->pos.X, actor->pos.Y, actor->pos.Z, actor->pos.Z + actor->Height,
		    0, &resultsec, &resffloor);
		if (resffloor != nullptr && resffloor->bottom.texture != nullptr)
			secpic = *resffloor->bottom.texture;
		else
			secpic = (resultsec != nullptr ? resultsec : actor->Sector)->GetTexture(sector_t::ceiling);
	}
	// The result is 1 on a match and 0 otherwise.
	return tex == secpic;
}

//===========================================================================
// Fades
//===========================================================================

void DLevelScript::DoFadeTo(int r, int g, int b, int a, int time)
{
	// A start alpha of -1 makes the fade begin from each player's current blend.
	DoFadeRange(0, 0, 0, -1, r, g, b, a, time);
}

void DLevelScript::DoFadeRange(int r1, int g1, int b1, int a1, int r2, int g2, int b2, int a2, int time)
{
	// time is 16.16 fixed point: 32768 gives 0.5.
	const float ftime = float(time) / 65536.f;
	// A negative start alpha fades from where the player's blend is now.
	const bool fadingFrom = a1 >= 0;
	// The target colours are clamped to 0-255 and its alpha to 0-1, e.g. a2 of 98304 (1.5) becomes
	// 1.0.
	const float fr2 = float(std::clamp(r2, 0, 255)) / 255.f;
	const float fg2 = float(std::clamp(g2, 0, 255)) / 255.f;
	const float fb2 = float(std::clamp(b2, 0, 255)) / 255.f;
	const float fa2 = std::clamp(float(a2) / 65536.f, 0.f, 1.f);

	ForEachFadeTarget(GetActivator(), [&](player_t *viewer) {
		// A time of zero or less sets the blend at once and creates no fader.
		if (ftime <= 0.f)
		{
			viewer->BlendR = fr2;
			viewer->BlendG = fg2;
			viewer->BlendB = fb2;
			viewer->BlendA = fa2;
			return;
		}
		float fr1, fg1, fb1, fa1;
		if (fadingFrom)
		{
			fr1 = float(r1) / 255.f;
			fg1 = float(g1) / 255.f;
			fb1 = float(b1) / 255.f;
			fa1 = float(a1) / 65536.f;
		}
		else if (viewer->BlendA > 0.f)
		{
			fr1 = viewer->BlendR;
			fg1 = viewer->BlendG;
			fb1 = viewer->BlendB;
			fa1 = viewer->BlendA;
		}
		else
		{
			fr1 = fr2;
			fg1 = fg2;
			fb1 = fb2;
			fa1 = 0.f;
		}
		// One fader is made per target player, tied to that player's body.
		new DFlashFader(fr1, fg1, fb1, fa1, fr2, fg2, fb2, fa2, ftime, viewer->mo);
	});
}

//===========================================================================
// Other
//===========================================================================

void DLevelScript::DoSetFont(int fontnum)
{
	const char *fontname = FBehavior::StaticLookupString(uint32_t(fontnum));
	// A missing string or an unknown font falls back to SmallFont.
	activefont = fontname != nullptr ? V_GetFont(fontname) : nullptr;
	if (activefont == nullptr)
		activefont = SmallFont;
}

bool DoSetMaster(AActor *self, AActor *master)
{
	// Only a monster takes a master, and the master must be a monster, a player's actor, or null
	// to free self.
	if (self == nullptr || !(self->flags3 & MF3_ISMONSTER))
		return false;
	if (master != nullptr && !(master->flags3 & MF3_ISMONSTER) && master->player == nullptr)
		return false;

	// The kill total is taken off before and put back after, because the friendly flag may change:
	// a counted hostile monster given a player master lowers the total by one.
	level.total_monsters -= CountsAsKill(self);
	if (master == nullptr)
	{
		self->master = nullptr;
		self->FriendPlayer = 0;
		// Back to the friendliness of its kind, and to its kind's enemies.
		self->flags = (self->flags & ~MF_FRIENDLY) | (GetDefaultByType(self->GetClass())->flags & MF_FRIENDLY);
		// IsHostile is asked after the flags are reset, so it judges by the restored friendliness.
		auto befriended = [self](AActor *other) { return !self->IsHostile(other); };
		ForgetIf(self->target, befriended);
		ForgetIf(self->lastenemy, befriended);
		ForgetIf(self->LastHeard, befriended);
	}
	else if (master->flags3 & MF3_ISMONSTER)
	{
		self->FriendPlayer = 0;
		self->master = master;
		// self takes on the monster master's friendliness.
		self->flags = (self->flags & ~MF_FRIENDLY) | (master->flags & MF_FRIENDLY);
	}
	else
	{
		self->master = nullptr;
		self->flags |= MF_FRIENDLY;
		// FriendPlayer stores the player's number plus one, so player 0 is stored as 1 and 0 means
		// no player.
		self->FriendPlayer = uint8_t(int(master->player - players) + 1);
		AActor *attacker = master->player->attacker;
		// The new friend goes after whoever hurt its player, if that attacker is alive and either
		// unfriendly or, in deathmatch, the friend of another player.
		if (attacker != nullptr && attacker->health > 0 &&
		    (!(attacker->flags & MF_FRIENDLY) ||
		        (deathmatch && attacker->FriendPlayer != 0 && attacker->FriendPlayer != self->FriendPlayer)))
		{
			self->target = attacker;
			self->LastHeard = attacker;
		}
	}
	if (master != nullptr)
	{
		// Never go for the new master.
		auto isMaster = [master](AActor *other) { return other == master; };
		ForgetIf(self->target, isMaster);
		ForgetIf(self->lastenemy, isMaster);
		ForgetIf(self->LastHeard, isMaster);
	}
	level.total_monsters += CountsAsKill(self);
	return true;
}

int DoGetMasterTID(AActor *self)
{
	AActor *master = self->master;
	// A dead or absent master gives way to the friend player's actor.
	if (master != nullptr && master->health > 0)
		return master->tid;
	// FriendPlayer values 1 to MAXPLAYERS map back to player indices 0 to MAXPLAYERS-1.
	if (self->FriendPlayer != 0 && self->FriendPlayer <= MAXPLAYERS)
	{
		AActor *mo = players[self->FriendPlayer - 1].mo;
		if (mo != nullptr)
			return mo->tid;
	}
	return 0;
}

void DoSetActorPitch(AActor *activator, int tid, int angle, bool interpolate)
{
	// A fixed angle, 65536 a turn, brought into -180 to 180 degrees.
	const DAngle pitch = DAngle(angle * (360. / 65536)).Normalized180();
	// For example, 49152 is 270 degrees and becomes -90; ID 0 sets only the activator's pitch, if
	// there is one.
	if (tid == 0)
	{
		if (activator != nullptr)
			activator->SetPitch(pitch, interpolate);
		return;
	}
	ForEachActorWithTID(tid, [&](AActor *actor) { actor->SetPitch(pitch, interpolate); });
}

void SetMarineWeapon(AActor *marine, int weapon)
{
	// The lookup is kept in a static after it first succeeds; a failed lookup is tried again on
	// the next call.
	static VMFunction *smw = nullptr;
	if (smw == nullptr)
		PClass::FindFunction(&smw, NAME_ScriptedMarine, NAME_SetWeapon);
	if (smw == nullptr)
		return;
	// The marine goes first as self, then the weapon number; no return slots are asked for.
	VMValue params[2] = {VMValue(static_cast<DObject *>(marine)), VMValue(weapon)};
	GlobalVMStack.Call(smw, params, 2, nullptr, 0);
}

void SetMarineSprite(AActor *marine, PClassActor *source)
{
	static VMFunction *sms = nullptr;
	if (sms == nullptr)
		PClass::FindFunction(&sms, NAME_ScriptedMarine, NAME_SetSprite);
	if (sms == nullptr)
		return;
	// The class is passed as a raw pointer argument after the marine.
	VMValue params[2] = {VMValue(static_cast<DObject *>(marine)), VMValue(static_cast<void *>(source))};
	GlobalVMStack.Call(sms, params, 2, nullptr, 0);
}
