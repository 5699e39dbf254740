// Starting sounds: the start procedure behind every start function, the
// positions of sources relative to the listener, the per-frame update and
// the restarting of evicted records.

#include <cmath>
#include <cstddef>

#include "console/g_state.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"
#include "maploader/r_defs.h"
#include "mapspecials/po_man.h"
#include "mapspecials/portal.h"
#include "music/i_music.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "sound/i_sound.h"
#include "sound/s_channel.h"
#include "sound/s_playlist.h"
#include "sound/s_sound.h"
#include "sound/s_soundcore.h"
#include "sound/world/s_sndseq.h"

namespace
{

// The sector flag that silences every actor standing in it.
constexpr uint32_t SECF_SILENT = 0x1;

// The console player's camera; a destroyed one is cleared and is none.
AActor *SoundCamera()
{
	// The unsigned cast makes a negative consoleplayer fail the same test as one past MAXPLAYERS:
	// -1 becomes a huge value.
	if (unsigned(consoleplayer) >= unsigned(MAXPLAYERS))
		return nullptr;
	player_t &player = players[consoleplayer];
	AActor *camera = player.camera.Get();
	// Get gives null for a destroyed camera while ForceGet still sees the old pointer; clearing
	// the pointer lets later calls find null directly.
	if (camera == nullptr && player.camera.ForceGet() != nullptr)
		player.camera = nullptr;
	return camera;
}

int SectorGroup(const sector_t *sector)
{
	// A missing sector counts as portal group 0, the same group a listener with no sector gets.
	return sector != nullptr ? sector->PortalGroup : 0;
}

// Counts the playing records of the sound near pos, up to the limit; true
// when the limit is reached.
bool S_CheckSoundLimit(const sfxinfo_t *sfx, const TVector3<float> &pos, int near_limit, float limit_range,
	int sourcetype, const AActor *actor, int channel, float attenuation)
{
	int count = 0;
	for (FSoundChan *chan = Channels; chan != nullptr; chan = chan->NextChan)
	{
		if (chan->ChanFlags & SCF_EVICTED)
			continue;
		const int id = chan->SoundID.GetIndex();
		// Only records of this very definition count; ids outside the table are skipped.
		if (id <= 0 || unsigned(id) >= S_sfx.Size() || &S_sfx[id] != sfx)
			continue;
		// A sound restarting on its own channel always passes.
		if (sourcetype == SRC_ACTOR && chan->SourceType == SRC_ACTOR && chan->Actor == actor &&
		    chan->EntChannel == channel)
			return false;
		TVector3<float> chanorigin;
		S_CalcChanPosVel(chan, &chanorigin, nullptr);
		// The smaller distance scale of the two is used, and the range is divided by it: with
		// limit_range 256 and a scale of 0.5, records within a squared distance of 512 count. A
		// scale of 0 or less counts a record at any distance.
		const float distscale = chan->DistanceScale < attenuation ? chan->DistanceScale : attenuation;
		const TVector3<float> delta = chanorigin - pos;
		const float dist2 = delta.X * delta.X + delta.Y * delta.Y + delta.Z * delta.Z;
		if (distscale <= 0 || dist2 <= limit_range / distscale)
		{
			// With near_limit 2, the second matching record already reaches the limit.
			if (++count >= near_limit)
				return true;
		}
	}
	return false;
}

// Maps record flags onto the renderer's start flags; UI sounds are treated like no-pause ones.
int StartFlags(int chanflags)
{
	int startflags = 0;
	if (chanflags & SCF_LOOP)
		startflags |= SSF_LOOP;
	if (chanflags & (SCF_UI | SCF_NOPAUSE))
		startflags |= SSF_NOPAUSE;
	if (chanflags & SCF_AREA)
		startflags |= SSF_AREA;
	return startflags;
}

} // namespace

// Positions come out in the renderer's order, map X, height, map Y, so every constructor here
// swaps Y and Z. Each source is moved by the portal displacement between the listener's group and
// its own. The position starts as the listener's own, so a SRC_NONE source, or a null pointer for
// its kind, sounds at the listener.
void S_CalcSourcePosVel(int type, const AActor *actor, const sector_t *sector, const FPolyObj *poly, const float pt[3],
	int channum, int chanflags, TVector3<float> *pos, TVector3<float> *vel)
{
	if (pos != nullptr)
	{
		AActor *listener = SoundCamera();
		// Without a listener, everything is measured from the origin in group 0.
		DVector3 listenpos(0., 0., 0.);
		int pgroup = 0;
		if (listener != nullptr)
		{
			listenpos = listener->pos;
			pgroup = SectorGroup(listener->Sector);
		}
		*pos = TVector3<float>(float(listenpos.X), float(listenpos.Z), float(listenpos.Y));
		// When set, the height is replaced by the listener's at the end, so only the horizontal
		// distance counts.
		bool listenerheight = (chanflags & SCF_LISTENERHEIGHT) != 0;

		switch (type)
		{
		case SRC_POINT:
			if (pt != nullptr)
			{
				// The subsector is looked up from map X and Y (pt[0] and pt[2]); pt[1] is the
				// height.
				subsector_t *ss = P_PointInSubsector(pt[0], pt[2]);
				const DVector2 disp =
					Displacements.OffsetBetween(pgroup, SectorGroup(ss != nullptr ? ss->sector : nullptr));
				pos->X = pt[0] - float(disp.X);
				pos->Y = listenerheight ? float(listenpos.Z) : pt[1];
				pos->Z = pt[2] - float(disp.Y);
			}
			// Points keep the height they got.
			listenerheight = false;
			break;

		case SRC_SECTOR:
			if (sector != nullptr)
			{
				const DVector2 disp = Displacements.OffsetBetween(pgroup, SectorGroup(sector));
				// An area sound comes from the listener's own spot when that spot lies inside the
				// sector, otherwise from the sector's closest point; with the compatibility flag
				// it always comes from the center spot.
				if (chanflags & SCF_AREA)
				{
					const DVector2 shifted(listenpos.X + disp.X, listenpos.Y + disp.Y);
					DVector2 origin;
					if (i_compatflags & COMPATF_SECTORSOUNDS)
					{
						origin = sector->centerspot;
					}
					else
					{
						subsector_t *ss = P_PointInSubsector(shifted.X, shifted.Y);
						if (ss != nullptr && ss->sector == sector)
							origin = shifted;
						else
							sector->ClosestPoint(shifted, origin);
					}
					const double floorz = sector->floorplane.ZatPoint(shifted.X, shifted.Y);
					const double ceilz = sector->ceilingplane.ZatPoint(shifted.X, shifted.Y);
					double height = listenpos.Z;
					// The channel picks the height: 1 the floor (or the listener when below it), 2
					// the ceiling (or the listener when above it), 4 the listener clamped between
					// the two, any other channel the listener's height. Channel 4 with floor 0 and
					// ceiling 128: a listener at 200 gives 128, one at -10 gives 0.
					if (channum == 1)
						height = std::min(listenpos.Z, floorz);
					else if (channum == 2)
						height = std::max(listenpos.Z, ceilz);
					else if (channum == 4)
						height = listenpos.Z <= floorz ? floorz : std::min(listenpos.Z, ceilz);
					*pos = TVector3<float>(float(origin.X + disp.X), float(height), float(origin.Y + disp.Y));
				}
				else
				{
					*pos = TVector3<float>(float(sector->centerspot.X - disp.X), float(listenpos.Z),
						float(sector->centerspot.Y - disp.Y));
					// Non-area sector sounds come from the center spot, and the flag makes the end
					// of the function keep the listener's height.
					listenerheight = true;
				}
			}
			break;

		case SRC_POLYOBJ:
			if (poly != nullptr)
			{
				// The polyobject's group comes from its centroid subsector; the sound comes from
				// its closest point to the listener, clamped between the floor and ceiling of the
				// sector behind the nearest side.
				const subsector_t *center = poly->centroidSubsector;
				const DVector2 disp =
					Displacements.OffsetBetween(pgroup, SectorGroup(center != nullptr ? center->sector : nullptr));
				const DVector2 shifted(listenpos.X + disp.X, listenpos.Y + disp.Y);
				DVector2 closest;
				side_t *side = nullptr;
				poly->ClosestPoint(shifted, closest, &side);
				double height = listenpos.Z;
				const sector_t *sec = side != nullptr ? side->sector : nullptr;
				if (sec != nullptr)
				{
					const double floorz = sec->floorplane.ZatPoint(shifted.X, shifted.Y);
					const double ceilz = sec->ceilingplane.ZatPoint(shifted.X, shifted.Y);
					height = listenpos.Z <= floorz ? floorz : std::min(listenpos.Z, ceilz);
				}
				*pos = TVector3<float>(float(closest.X + disp.X), float(height), float(closest.Y + disp.Y));
			}
			break;

		case SRC_ACTOR:
			if (actor != nullptr)
			{
				const DVector2 disp = Displacements.OffsetBetween(pgroup, SectorGroup(actor->Sector));
				*pos = TVector3<float>(float(actor->pos.X - disp.X), float(actor->pos.Z), float(actor->pos.Y - disp.Y));
			}
			break;

		default:
			break;
		}
		if (listenerheight && listener != nullptr)
			pos->Y = float(listenpos.Z);
	}
	if (vel != nullptr)
	{
		// Actor velocity is per tic; multiplying by TICRATE gives units per second. Other sources
		// are treated as still.
		if (type == SRC_ACTOR && actor != nullptr)
			*vel = TVector3<float>(float(actor->Vel.X * TICRATE), float(actor->Vel.Z * TICRATE), float(actor->Vel.Y * TICRATE));
		else
			*vel = TVector3<float>(0.f, 0.f, 0.f);
	}
}

void S_CalcChanPosVel(const FSoundChan *chan, TVector3<float> *pos, TVector3<float> *vel)
{
	// Only the field matching SourceType is passed, so a stale pointer left from another kind is
	// never read.
	S_CalcSourcePosVel(chan->SourceType, chan->SourceType == SRC_ACTOR ? chan->Actor : nullptr,
		chan->SourceType == SRC_SECTOR ? chan->Sector : nullptr, chan->SourceType == SRC_POLYOBJ ? chan->Poly : nullptr,
		chan->SourceType == SRC_POINT ? chan->Point : nullptr, chan->EntChannel, chan->ChanFlags, pos, vel);
}

void S_ListenerFromActor(AActor *listenactor, SoundListener *listener)
{
	// A destroyed actor is treated as no listener, which yields an invalid listener at the origin.
	if (listenactor != nullptr && (listenactor->ObjFlags & ObjDestroyed))
		listenactor = nullptr;
	if (listenactor != nullptr)
	{
		listener->angle = float(listenactor->angle.Radians());
		listener->velocity = TVector3<float>(0.f, 0.f, 0.f);
		listener->position = TVector3<float>(float(listenactor->pos.X), float(listenactor->pos.Z), float(listenactor->pos.Y));
		// Only a waterlevel of 3 counts as underwater.
		listener->underwater = listenactor->waterlevel == 3;
		listener->environment = nullptr;
		// The environment is taken from the zone table only when the sector's zone number is
		// inside it.
		if (listenactor->Sector != nullptr && listenactor->Sector->ZoneNumber < Zones.Size())
			listener->environment = Zones[listenactor->Sector->ZoneNumber].environment;
		listener->valid = true;
	}
	else
	{
		listener->angle = 0;
		listener->position = TVector3<float>(0.f, 0.f, 0.f);
		listener->velocity = TVector3<float>(0.f, 0.f, 0.f);
		listener->underwater = false;
		listener->environment = nullptr;
		listener->valid = false;
	}
}

FSoundChan *S_StartSoundOnChannel(AActor *actor, const sector_t *sec, const FPolyObj *poly, const DVector3 *pt,
	int channel, FSoundID sound_id, float volume, float attenuation, FRolloffInfo *forcedrolloff)
{
	// A volume that is no number would poison the mix: refused like 0.
	if (!(volume > 0) || !std::isfinite(volume) || nosfx || nosound || GSnd == nullptr)
		return nullptr;
	// Index 0 and any index past the table are refused.
	int org_id = sound_id.GetIndex();
	if (org_id < 1 || unsigned(org_id) >= S_sfx.Size())
		return nullptr;

	// The first non-null source wins, in the order actor, sector, polyobject, point.
	const int type = actor != nullptr ? SRC_ACTOR : sec != nullptr ? SRC_SECTOR : poly != nullptr ? SRC_POLYOBJ :
		pt != nullptr ? SRC_POINT : SRC_NONE;
	// Stored as X, height, Y, the same order used for positions.
	float point[3] = {};
	if (pt != nullptr)
	{
		point[0] = float(pt->X);
		point[1] = float(pt->Z);
		point[2] = float(pt->Y);
	}

	// The low three bits are the channel 0–7 and the rest are record flags: 9 gives channel 1 and
	// keeps 8 as flags.
	int chanflags = channel & ~7;
	channel &= 7;

	TVector3<float> pos, vel;
	S_CalcSourcePosVel(type, actor, sec, poly, point, channel, chanflags, &pos, &vel);

	if (i_compatflags & COMPATF_SOUNDSLOTS)
	{
		// Every sound then shares channel 1.
		channel = 1;
	}
	else if ((chanflags & SCF_PICKUPLOCAL) && (i_compatflags & COMPATF_SILENTPICKUP) && actor != nullptr)
	{
		// A local pickup sound only plays for the actor the console player is viewing.
		if (SoundCamera() != actor)
			return nullptr;
	}

	sfxinfo_t *sfx = &S_sfx[org_id];
	// Capped at 1: 0.8 with a definition volume of 1.5 gives 1.0 rather than 1.2.
	volume = std::min(volume * sfx->Volume, 1.f);
	if (!(volume > 0))
		return nullptr;

	// The limits and rolloff of the requested definition are kept along the link walk unless it
	// left them unset (near_limit below 0, NearDist 0); a player-reserved link replaces them
	// outright.
	int near_limit = sfx->NearLimit;
	const int pitchmask = sfx->PitchMask;
	float limit_range = sfx->LimitRange;
	FRolloffInfo *rolloff = &sfx->Rolloff;
	int id = org_id;

	// "$playeralias" may enter any sound for a reference, another reference
	// included: a walk longer than the table has records is a cycle, and
	// the sound is refused rather than hanging the game.
	unsigned steps = 0;
	while (sfx->Link != sfxinfo_t::NO_LINK)
	{
		if (++steps > S_sfx.Size())
			return nullptr;
		if (sfx->IsPlayerReserved)
		{
			id = S_FindSkinnedSound(actor, FSoundID(id)).GetIndex();
			if (id <= 0 || unsigned(id) >= S_sfx.Size())
				return nullptr;
			near_limit = S_sfx[id].NearLimit;
			limit_range = S_sfx[id].LimitRange;
			rolloff = &S_sfx[id].Rolloff;
		}
		else
		{
			if (sfx->IsRandomList)
			{
				// Each random list multiplies attenuation, and the final definition multiplies it
				// once more below: 1 × 0.5 for the list × 2 for the pick gives 1.
				attenuation *= sfx->Attenuation;
				id = S_PickReplacement(FSoundID(id)).GetIndex();
			}
			else
			{
				id = int(sfx->Link);
			}
			if (id <= 0 || unsigned(id) >= S_sfx.Size())
				return nullptr;
			if (near_limit < 0)
			{
				near_limit = S_sfx[id].NearLimit;
				limit_range = S_sfx[id].LimitRange;
			}
			if (rolloff->NearDist == 0)
				rolloff = &S_sfx[id].Rolloff;
		}
		sfx = &S_sfx[id];
	}
	attenuation *= sfx->Attenuation;

	// Rolloff order: a forced rolloff with a nonzero near distance, then the definition's, then
	// the global S_Rolloff.
	if (forcedrolloff != nullptr && forcedrolloff->NearDist != 0)
		rolloff = forcedrolloff;
	else if (rolloff->NearDist == 0)
		rolloff = &S_Rolloff;

	// A singular sound that S_CheckSingular reports is flagged evicted instead of starting a
	// second copy.
	if (sfx->IsSingular && S_CheckSingular(id))
		chanflags |= SCF_EVICTED;

	AActor *camera = SoundCamera();
	// Unpositioned sounds and the camera's own sounds have no near limit.
	if (type == SRC_NONE || actor == camera)
		near_limit = 0;
	if (near_limit > 0 && S_CheckSoundLimit(sfx, pos, near_limit, limit_range, type, actor, channel, attenuation))
		chanflags |= SCF_EVICTED;

	// Evicted sounds that don't loop are dropped; looping ones go on as silent records so a later
	// restart can pick them up.
	if ((chanflags & (SCF_EVICTED | SCF_LOOP)) == SCF_EVICTED)
		return nullptr;

	sfxinfo_t *playing = S_LoadSound(sfx);
	if (playing == nullptr || playing->LumpNum == sfx_empty)
		return nullptr;

	// Unpositioned sounds and the camera's own get priority 80, all others 0.
	const int basepriority = type == SRC_NONE || actor == camera ? 80 : 0;

	bool channelused = false;
	if (type == SRC_ACTOR)
	{
		// A bit for each entity channel this actor already has a record on.
		unsigned used = 0;
		for (FSoundChan *chan = Channels; chan != nullptr; chan = chan->NextChan)
		{
			if (chan->SourceType == SRC_ACTOR && chan->Actor == actor)
				used |= 1u << chan->EntChannel;
		}
		// The auto channel with bit 0 of the mask set looks downward from 7 for a free slot: with
		// 0, 7 and 6 busy it takes 5; with 1 to 7 all busy the sound is refused.
		if (channel == ECHAN_AUTO && (used & 1))
		{
			channel = 7;
			while (channel > 0 && (used & (1u << channel)))
				channel--;
			if (channel == 0)
				return nullptr;
		}
		channelused = (used & (1u << channel)) != 0;
	}

	// A new sound on a source's channel stops the record already there. For non-actor sources
	// channel 0 never replaces; for actors only a busy slot does. Only the first match is stopped.
	if (type != SRC_NONE && ((actor == nullptr && channel != 0) || (actor != nullptr && channelused)))
	{
		for (FSoundChan *chan = Channels; chan != nullptr; chan = chan->NextChan)
		{
			if (chan->SourceType != type || chan->EntChannel != channel)
				continue;
			bool same = false;
			switch (type)
			{
			case SRC_ACTOR: same = chan->Actor == actor; break;
			case SRC_SECTOR: same = chan->Sector == sec; break;
			case SRC_POLYOBJ: same = chan->Poly == poly; break;
			case SRC_POINT:
				same = chan->Point[0] == point[0] && chan->Point[1] == point[1] && chan->Point[2] == point[2];
				break;
			default: break;
			}
			if (same)
			{
				S_StopChannel(chan);
				break;
			}
		}
	}

	// While effects are paused, only UI, no-pause and looping sounds go on; all others are
	// dropped.
	if (EffectsPaused && !(chanflags & (SCF_UI | SCF_NOPAUSE | SCF_LOOP)))
		return nullptr;

	int pitch = 128;
	if (pitchmask != 0)
	{
		const uint32_t r1 = M_Random.GenRand32();
		const uint32_t r2 = M_Random.GenRand32();
		// 128 plus the difference of two masked random values: a mask of 15 gives 113 to 143,
		// clustered around 128.
		pitch = 128 + int(r2 & unsigned(pitchmask)) - int(r1 & unsigned(pitchmask));
	}

	FSoundChan *chan;
	if (chanflags & SCF_EVICTED)
	{
		// An evicted sound gets a record with no renderer channel, and only its start time is
		// marked.
		chan = S_GetChannel(nullptr);
		GSnd->MarkStartTime(chan);
	}
	else
	{
		int startflags = StartFlags(chanflags);
		if (chanflags & SCF_UI)
			startflags |= SSF_NOREVERB;
		FISoundChannel *started;
		// A positive attenuation starts a 3D sound heard from the camera; 0 starts a plain one.
		if (attenuation > 0)
		{
			S_LoadMonoSound(playing);
			SoundListener listener;
			S_ListenerFromActor(camera, &listener);
			started = GSnd->StartSound3D(playing->Sample3D, &listener, volume, rolloff, attenuation, pitch,
				basepriority, pos, vel, channel, startflags, nullptr);
		}
		else
		{
			started = GSnd->StartSound(playing->Sample, volume, pitch, startflags, nullptr);
		}
		// The renderer's channel is the record itself, so the result is cast back to FSoundChan.
		chan = static_cast<FSoundChan *>(started);
		if (chan == nullptr)
		{
			// A failed start gives up a one-shot sound, but a loop is kept as an evicted record to
			// be retried.
			if (!(chanflags & SCF_LOOP))
				return nullptr;
			chan = S_GetChannel(nullptr);
			GSnd->MarkStartTime(chan);
			chanflags |= SCF_EVICTED;
		}
	}

	// 3D records are moved on each update; plain ones stay at listener height. SCF_JUSTSTARTED
	// lasts until the next S_UpdateSounds.
	chan->ChanFlags |= chanflags | (attenuation > 0 ? SCF_3D | SCF_JUSTSTARTED : SCF_LISTENERHEIGHT | SCF_JUSTSTARTED);
	chan->Volume = volume;
	chan->Pitch = int16_t(pitch);
	chan->LimitRange = limit_range;
	chan->NearLimit = int16_t(near_limit);
	// SoundID is the resolved definition that plays; OrgID is the one asked for.
	chan->SoundID = FSoundID(id);
	chan->OrgID = FSoundID(org_id);
	chan->EntChannel = uint8_t(channel);
	chan->DistanceScale = attenuation;
	chan->Priority = int8_t(basepriority);
	chan->SourceType = uint8_t(type);
	switch (type)
	{
	case SRC_ACTOR: chan->Actor = actor; break;
	case SRC_SECTOR: chan->Sector = sec; break;
	case SRC_POLYOBJ: chan->Poly = poly; break;
	case SRC_POINT:
		chan->Point[0] = point[0];
		chan->Point[1] = point[1];
		chan->Point[2] = point[2];
		break;
	default: break;
	}
	return chan;
}

#ifdef THYRREL_TEST_HOOKS
// Holds the last listener passed to S_UpdateSounds, for tests.
AActor *S_ListenerActor;
#endif

// The actor forms: nothing for a null actor or one in a silent sector.
static void S_ActorSound(AActor *ent, int channel, FSoundID sound_id, float volume, float attenuation,
	FRolloffInfo *rolloff = nullptr)
{
	if (ent == nullptr || (ent->Sector != nullptr && (ent->Sector->Flags & SECF_SILENT)))
		return;
	S_StartSoundOnChannel(ent, nullptr, nullptr, nullptr, channel, sound_id, volume, attenuation, rolloff);
}

void S_Sound(int channel, FSoundID sound_id, float volume, float attenuation)
{
	S_StartSoundOnChannel(nullptr, nullptr, nullptr, nullptr, channel, sound_id, volume, attenuation);
}

void S_Sound(AActor *ent, int channel, FSoundID sound_id, float volume, float attenuation)
{
	S_ActorSound(ent, channel, sound_id, volume, attenuation);
}

void S_Sound(const sector_t *sec, int channel, FSoundID sfxid, float volume, float attenuation)
{
	S_StartSoundOnChannel(nullptr, sec, nullptr, nullptr, channel, sfxid, volume, attenuation);
}

void S_Sound(const FPolyObj *poly, int channel, FSoundID sfxid, float volume, float attenuation)
{
	S_StartSoundOnChannel(nullptr, nullptr, poly, nullptr, channel, sfxid, volume, attenuation);
}

void S_Sound(const DVector3 &pos, int channel, FSoundID sfxid, float volume, float attenuation)
{
	S_StartSoundOnChannel(nullptr, nullptr, nullptr, &pos, channel, sfxid, volume, attenuation);
}

void S_SoundMinMaxDist(AActor *ent, int channel, FSoundID sound_id, float volume, float mindist, float maxdist)
{
	FRolloffInfo rolloff;
	// A curve kind of 1 with the caller's near and far distances, passed as the forced rolloff at
	// attenuation 1.
	rolloff.CurveKind = 1;
	rolloff.NearDist = mindist;
	rolloff.FarDist = maxdist;
	S_ActorSound(ent, channel, sound_id, volume, 1.f, &rolloff);
}

void S_PlaySound(AActor *a, int chan, FSoundID sid, float vol, float atten, bool local)
{
	if (a == nullptr)
		return;
	// A non-local sound goes through the actor path with its silent-sector check; a local one
	// plays unpositioned, only when the console player views through the actor.
	if (!local)
		S_ActorSound(a, chan, sid, vol, atten);
	else if (a->CheckLocalView(consoleplayer))
		S_StartSoundOnChannel(nullptr, nullptr, nullptr, nullptr, chan, sid, vol, 0.f);
}

#ifdef THYRREL_TEST_HOOKS
FRelinkSoundStandIn RelinkSoundStandIn;
#endif

// Records point at their actors: a removed actor's sounds must let go of
// it, finishing where it stood or ending when they loop.
void S_RelinkSound(AActor *from, AActor *to)
{
#ifdef THYRREL_TEST_HOOKS
	// Every call is recorded and passed to the observer, even a null from that returns early.
	RelinkSoundStandIn.Calls.Push({from, to});
	if (RelinkSoundStandIn.Observer != nullptr)
		RelinkSoundStandIn.Observer(from, to);
#endif
	if (from == nullptr)
		return;
	FSoundChan *next;
	for (FSoundChan *chan = Channels; chan != nullptr; chan = next)
	{
		// The next record is taken first because S_StopChannel may unlink this one.
		next = chan->NextChan;
		if (chan->SourceType != SRC_ACTOR || chan->Actor != from)
			continue;
		if (to != nullptr)
		{
			// The sound follows the new actor from here on.
			chan->Actor = to;
		}
		else if (!(chan->ChanFlags & SCF_LOOP) && !(compatflags2 & COMPATF2_SOUNDCUTOFF))
		{
			// The sound becomes a point at the actor's last spot, stored as X, height, Y.
			chan->SourceType = SRC_POINT;
			chan->Point[0] = float(from->pos.X);
			chan->Point[1] = float(from->pos.Z);
			chan->Point[2] = float(from->pos.Y);
		}
		else
		{
			// Loops, and every sound under the cutoff compatibility flag, are stopped.
			S_StopChannel(chan);
		}
	}
}

void S_RestartSound(FSoundChan *chan)
{
	// A bad id, a singular sound already playing or one with no data leave the record evicted.
	const int id = chan->SoundID.GetIndex();
	if (id <= 0 || unsigned(id) >= S_sfx.Size())
		return;
	sfxinfo_t *sfx = &S_sfx[id];
	if (sfx->IsSingular && S_CheckSingular(id))
		return;
	sfxinfo_t *playing = S_LoadSound(sfx);
	if (playing == nullptr || playing->LumpNum == sfx_empty)
		return;

	// The flags are kept so a failed start can restore them and leave the record evicted for
	// another try.
	const int oldflags = chan->ChanFlags;
	int startflags = StartFlags(chan->ChanFlags);
	if (chan->ChanFlags & SCF_ATPOSITION)
		startflags |= SSF_ATPOSITION;

	FISoundChannel *ochan;
	if (chan->ChanFlags & SCF_3D)
	{
		TVector3<float> pos, vel;
		S_CalcChanPosVel(chan, &pos, &vel);
		// The near limit is checked again, without the same-actor exception.
		if (chan->NearLimit > 0 &&
		    S_CheckSoundLimit(sfx, pos, chan->NearLimit, chan->LimitRange, SRC_NONE, nullptr, 0, chan->DistanceScale))
			return;
		S_LoadMonoSound(playing);
		SoundListener listener;
		S_ListenerFromActor(SoundCamera(), &listener);
		// Cleared before the start call that receives chan as its record; restored below if that
		// start fails.
		chan->ChanFlags &= ~(SCF_EVICTED | SCF_ATPOSITION);
		ochan = GSnd->StartSound3D(playing->Sample3D, &listener, chan->Volume, &chan->Rolloff, chan->DistanceScale,
			chan->Pitch, chan->Priority, pos, vel, chan->EntChannel, startflags, chan);
	}
	else
	{
		chan->ChanFlags &= ~(SCF_EVICTED | SCF_ATPOSITION);
		ochan = GSnd->StartSound(playing->Sample, chan->Volume, chan->Pitch, startflags, chan);
	}
	if (ochan == nullptr)
		chan->ChanFlags = oldflags;
}

void S_RestoreEvictedChannel(FSoundChan *chan)
{
	if (chan == nullptr)
		return;
	if (chan->ChanFlags & SCF_EVICTED)
	{
		S_RestartSound(chan);
		// Looping records that failed to restart stay evicted for the next pass.
		if (!(chan->ChanFlags & SCF_LOOP))
		{
			// A one-shot that failed to restart is returned; one that restarted and is not fresh
			// is flagged forget.
			if (chan->ChanFlags & SCF_EVICTED)
				S_ReturnChannel(chan);
			else if (!(chan->ChanFlags & SCF_JUSTSTARTED))
				chan->ChanFlags |= SCF_FORGET;
		}
	}
	else if (chan->SysChannel == nullptr && (chan->ChanFlags & (SCF_FORGET | SCF_LOOP)) == SCF_FORGET)
	{
		// A forget record with no renderer channel that doesn't loop has finished and is returned.
		S_ReturnChannel(chan);
	}
}

// The record whose NextChan is that link.
static FSoundChan *S_ChannelOfLink(FSoundChan **link)
{
	// The offset of NextChan is found once from a default-constructed probe; subtracting it from a
	// link's address gives the record that holds it.
	static const FSoundChan probe = FSoundChan();
	static const ptrdiff_t offset =
		reinterpret_cast<const char *>(&probe.NextChan) - reinterpret_cast<const char *>(&probe);
	return reinterpret_cast<FSoundChan *>(reinterpret_cast<char *>(link) - offset);
}

void S_RestoreEvictedChannels()
{
	if (GSnd == nullptr)
		return;
	// Oldest first: from the tail of the list to its head. A restart keeps
	// its record where it is, and a dropped one only leaves, so the
	// previous record is taken before each is handled.
	FSoundChan *tail = Channels;
	if (tail == nullptr)
		return;
	while (tail->NextChan != nullptr)
		tail = tail->NextChan;
	while (tail != nullptr)
	{
		// PrevChan points at the previous record's NextChan, or at Channels for the head record,
		// which has no previous record.
		FSoundChan *prev = tail->PrevChan == &Channels ? nullptr : S_ChannelOfLink(tail->PrevChan);
		S_RestoreEvictedChannel(tail);
		tail = prev;
	}
}

void S_UpdateSounds(AActor *listenactor)
{
#ifdef THYRREL_TEST_HOOKS
	S_ListenerActor = listenactor;
#endif
	I_UpdateMusic();
	// A playlist moves on when its song has ended.
	if (ActivePlayList != nullptr && CurrentMusic.Song != nullptr && !CurrentMusic.Song->IsPlaying())
	{
		// The playlist moves to its next entry before that entry is played.
		ActivePlayList->Advance();
		S_PlayFromPlayList(false);
	}

	SoundListener listener;
	S_ListenerFromActor(listenactor, &listener);

	if (GSnd != nullptr)
	{
		for (FSoundChan *chan = Channels; chan != nullptr; chan = chan->NextChan)
		{
			// Only 3D records that are actually playing are moved; evicted ones have no renderer
			// channel.
			if ((chan->ChanFlags & (SCF_EVICTED | SCF_3D)) == SCF_3D)
			{
				TVector3<float> pos, vel;
				S_CalcChanPosVel(chan, &pos, &vel);
				GSnd->UpdateSoundParams3D(&listener, chan, (chan->ChanFlags & SCF_AREA) != 0, pos, vel);
			}
			// Every record loses SCF_JUSTSTARTED at its first update.
			chan->ChanFlags &= ~SCF_JUSTSTARTED;
		}
	}

	// Sequences are updated after the channel positions and before the listener and renderer are
	// updated.
	SN_UpdateActiveSequences();

	if (GSnd != nullptr)
	{
		GSnd->UpdateListener(&listener);
		GSnd->UpdateSounds();
	}

	if (level.time >= EvictionRestartTime)
	{
		// Set to 0 after the first pass, so later updates keep passing this test whenever
		// level.time is 0 or more.
		EvictionRestartTime = 0;
		S_RestoreEvictedChannels();
	}
}
