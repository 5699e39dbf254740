// The built-in functions that play and stop sounds, shake the ground, put
// decals and particles into the level, change the music volume, start
// scripts by name through their line specials and keep the running
// script's HUD clip rectangle.

#include <algorithm>
#include <cstdlib>

#include "acs/p_acsfuncs.h"
#include "combat/a_decals.h"
#include "combat/decallib.h"
#include "combat/p_effects.h"
#include "combat/p_particles.h"
#include "core/name.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/po_man.h"
#include "music/i_music.h"
#include "objects/types.h"
#include "playsim/actor.h"
#include "sound/s_sound.h"
#include "sound/world/s_sndseq.h"
#include "video/v_font.h"

namespace
{

// The sound a script names; none for a missing text.
FSoundID NamedSound(int32_t handle)
{
	const char *name = FACSCall::Text(handle);
	// A missing text gives the empty sound ID without looking up a name.
	return name != nullptr ? S_FindSound(name) : FSoundID();
}

// Every actor whose ID matches, whatever its class; the activator (even
// none) for ID 0.
template<class Visit>
void ForEachTarget(const FACSCall &call, int tid, Visit visit)
{
	// Unlike FACSActorsOfTID, tid 0 visits the activator even when it is null, so every visitor
	// must accept null.
	if (tid == 0)
	{
		visit(call.Activator());
		return;
	}
	for (AActor *actor = AActor::TIDHash[tid & 127], *next; actor != nullptr; actor = next)
	{
		// The next actor is read before the visit, so the visitor can unlink the current one. No
		// class test is made.
		next = actor->tidnext;
		if (actor->tid == tid)
			visit(actor);
	}
}

int StartQuake(const FACSCall &call)
{
	P_StartQuake(call.Activator(), call[0], call[1], call[2], call[3], call[4], NamedSound(call[5]));
	return 0;
}

int StartQuakeXYZ(const FACSCall &call)
{
	// Arguments 8 to 15 are optional. Arguments 9 to 11 default to 65536, which is 1.0 in fixed
	// point.
	const bool started = P_StartQuakeXYZ(call.Activator(), call[0], call[1], call[2], call[3], call[4], call[5],
	    call[6], NamedSound(call[7]), call.Or(8, 0), FACSCall::Fixed(call.Or(9, 65536)), FACSCall::Fixed(call.Or(10, 65536)),
	    FACSCall::Fixed(call.Or(11, 65536)), call.Or(12, 0), call.Or(13, 0), FACSCall::Fixed(call.Or(14, 0)), FACSCall::Fixed(call.Or(15, 0)));
	return started ? 1 : 0;
}

int SectorSequence(const FACSCall &call)
{
	const char *name = FACSCall::Text(call[1]);
	if (name == nullptr)
		return 0;
	// Every sector carrying tag call[0] gets the sequence.
	FSectorTagIterator it(call[0]);
	for (int index; (index = it.Next()) >= 0;)
		SN_StartSequence(&level.sectors[index], call[2], name, 0);
	return 0;
}

int ActorSequence(const FACSCall &call)
{
	const char *name = FACSCall::Text(call[1]);
	if (name == nullptr)
		return 0;
	// The false argument drops the class test, so every object of the tid is visited.
	FACSActorsOfTID actors(call[0], call.Activator(), false);
	while (AActor *actor = actors.Next())
		SN_StartSequence(actor, name, 0);
	return 0;
}

int PolyobjSequence(const FACSCall &call)
{
	const char *name = FACSCall::Text(call[1]);
	FPolyObj *poly = PO_GetPolyobj(call[0]);
	// A missing name or an unknown polyobject does nothing.
	if (name != nullptr && poly != nullptr)
		SN_StartSequence(poly, name, 0);
	return 0;
}

// The script-starting line specials, the script given by name.
int NamedScriptSpecial(const FACSCall &call, int funcIndex)
{
	static const int Specials[] = {80, 81, 82, 83, 85, 84, 226};
	// Functions 39 to 45 index the table in order. Note that 43 maps to 85 and 44 to 84.
	const int special = Specials[funcIndex - 39];
	// The script is given as minus its name's index, the form acsdefered_t uses for named scripts.
	const int script = -FName(FACSCall::TextOrEmpty(call[0])).GetIndex();
	DLevelScript *self = call.Script;
	// The running script's own activation line and side are passed on, so the special acts as if
	// triggered from them.
	return P_ExecuteSpecial(special, self->activationline, call.Activator(), self->backside, script, call[1],
	    call[2], call[3], call[4]);
}

int SetClipRect(const FACSCall &call)
{
	DLevelScript *self = call.Script;
	self->cliprectleft = call[0];
	self->cliprectop = call[1];
	self->cliprectwidth = call[2];
	self->cliprectheight = call[3];
	self->wrapwidth = call[4];
	// HandleAspect is true unless a sixth argument says otherwise.
	self->HandleAspect = call.Size() >= 6 ? call[5] != 0 : true;
	return 0;
}

// The sound in one of an actor's numbered slots; none for a number that
// names no slot.
FSoundID SlotSound(AActor *actor, int slot)
{
	switch (slot)
	{
	case 0: return actor->SeeSound;
	case 1: return actor->AttackSound;
	case 2: return actor->PainSound;
	case 3: return actor->DeathSound;
	case 4: return actor->ActiveSound;
	case 5: return actor->UseSound;
	case 6: return actor->BounceSound;
	case 7: return actor->WallBounceSound;
	case 8: return actor->CrushPainSound;
	case 9:
		// The howl sound is read from a script field; a class with no sound field of that name
		// gives no sound.
		if (void *howl = ACS_ScriptField(actor, NAME_HowlSound, TypeSound))
			return *static_cast<FSoundID *>(howl);
		return FSoundID();
	default: return FSoundID();
	}
}

int PlaySound(const FACSCall &call, bool fromSlot)
{
	FSoundID named;
	if (!fromSlot)
	{
		named = NamedSound(call[1]);
		// An unknown named sound returns before any actor is visited.
		if (named == 0)
			return 0;
	}
	// The defaults are channel 4, volume 1.0, no looping, attenuation 1.0 and not local.
	const int channel = call.Or(2, 4);
	const float volume = call.Size() >= 4 ? float(FACSCall::Fixed(call[3])) : 1.0f;
	const bool loop = call.Or(4, 0) != 0;
	const float attenuation = call.Size() >= 6 ? float(FACSCall::Fixed(call[5])) : 1.0f;
	const bool local = call.Or(6, 0) != 0;
	ForEachTarget(call, call[0], [&](AActor *target) {
		FSoundID sound = named;
		if (fromSlot)
		{
			// Slot sounds need an actor, so a null activator is skipped. Named sounds are played
			// even with a null target.
			if (target == nullptr)
				return;
			sound = SlotSound(target, call[1]);
			if (sound == 0)
				return;
		}
		if (!loop)
			S_PlaySound(target, channel, sound, volume, attenuation, local);
		else if (!S_IsActorPlayingSomething(target, channel & 7, sound))
			S_PlaySound(target, channel | 0x100, sound, volume, attenuation, local);
	});
	return 0;
}

int StopSound(const FACSCall &call)
{
	const int channel = call.Or(1, 4);
	ForEachTarget(call, call[0], [&](AActor *target) { S_StopSound(target, channel); });
	return 0;
}

int ChangeSoundVolume(const FACSCall &call)
{
	const float volume = float(FACSCall::Fixed(call[2]));
	ForEachTarget(call, call[0], [&](AActor *target) { S_ChangeSoundVolume(target, call[1], volume); });
	return 0;
}

int SpawnDecal(const FACSCall &call)
{
	// An unknown decal name, or a base without a template, returns 0 before any actor is visited.
	const FDecalBase *base = DecalLibrary.GetDecalByName(FACSCall::Text(call[1]));
	const FDecalTemplate *tpl = base != nullptr ? base->GetDecal() : nullptr;
	if (tpl == nullptr)
		return 0;
	const int flags = call.Or(2, 0);
	const DAngle angle = DAngle(call.Or(3, 0) * (360. / 65536));
	const int zoffset = call.Or(4, 0);
	const int distance = call.Or(5, 64);
	int placed = 0;
	FACSActorsOfTID actors(call[0], call.Activator());
	while (AActor *actor = actors.Next())
	{
		// Flag bit 1 makes the angle absolute. Otherwise it is added to the actor's facing, so 90
		// degrees on an actor facing 90 shoots toward 180.
		const DAngle direction = (flags & 1) ? angle : angle + actor->angle;
		// The decal is shot from the actor's mid-height, lowered by its floor clip and raised by
		// its bob offset and zoffset.
		const double z = actor->Height * 0.5 + actor->pos.Z - actor->Floorclip + actor->GetBobOffset(0) + zoffset;
		if (ShootDecal(tpl, actor, actor->Sector, actor->pos.X, actor->pos.Y, z, direction, distance,
		        (flags & 2) != 0) != nullptr)
			placed++;
	}
	// The count includes only the decals that ShootDecal actually placed.
	return placed;
}

int SpawnParticle(const FACSCall &call)
{
	const uint32_t colour = uint32_t(call[0]);
	const bool fullbright = call.Or(1, 0) != 0;
	const int lifetime = call.Or(2, 35);
	const int size = call.Or(3, 1);
	const DVector3 pos(FACSCall::Fixed(call[4]), FACSCall::Fixed(call[5]), FACSCall::Fixed(call[6]));
	const DVector3 vel(FACSCall::Fixed(call[7]), FACSCall::Fixed(call[8]), FACSCall::Fixed(call[9]));
	const DVector3 accel(FACSCall::Fixed(call[10]), FACSCall::Fixed(call[11]), FACSCall::Fixed(call[12]));
	const int alpha = std::clamp(call.Or(13, 255), 0, 255);
	const int fade = call.Or(14, -1);
	const int sizestep = call.Or(15, -1);
	// A lifetime of zero or less spawns nothing.
	if (lifetime <= 0)
		return 0;
	// A negative fade gives a step of -1/255. Otherwise the fade is capped at 255 and scaled, so
	// 51 gives 0.2.
	const double fadestep = fade < 0 ? -1. / 255 : std::min(fade, 255) / 255.;
	// The lifetime is capped at 255, the size is taken as a magnitude, and alpha is scaled from
	// 0–255 to 0–1.
	P_SpawnParticle(pos, vel, accel, colour, alpha / 255., std::min(lifetime, 255), std::abs(double(size)),
	    fadestep, double(sizestep), fullbright ? SPF_FULLBRIGHT : 0);
	return 0;
}

} // namespace

bool ACS_EffectFunction(FACSCall &call, int funcIndex, int &result)
{
	// Unknown numbers return false so the caller can try another family.
	switch (funcIndex)
	{
	case 26: result = StartQuake(call); return true;
	case 30: result = ActorSequence(call); return true;
	case 31: result = SectorSequence(call); return true;
	case 32: result = PolyobjSequence(call); return true;
	case 39:
	case 40:
	case 41:
	case 42:
	case 43:
	case 44:
	case 45: result = NamedScriptSpecial(call, funcIndex); return true;
	case 51: result = SetClipRect(call); return true;
	case 52:
		call.Script->wrapwidth = call[0];
		result = 0;
		return true;
	case 61: result = PlaySound(call, false); return true;
	case 62: result = StopSound(call); return true;
	case 70: result = ChangeSoundVolume(call); return true;
	case 71: result = PlaySound(call, true); return true;
	case 72: result = SpawnDecal(call); return true;
	case 73: result = V_GetFont(FACSCall::TextOrEmpty(call[0])) != nullptr ? 1 : 0; return true;
	case 91: result = StartQuakeXYZ(call); return true;
	case 96: result = SpawnParticle(call); return true;
	case 97:
		// The volume is fixed point, so 65536 sets 1.0.
		I_SetMusicVolume(float(FACSCall::Fixed(call[0])));
		result = 0;
		return true;
	case 210: result = ACS_CallScriptFunction(call); return true;
	default: return false;
	}
}
