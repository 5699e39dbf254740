#include "playsim/actor.h"

#include "actors/info.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/stringtable.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "player/a_pickups.h"
#include "scripting/vm/events.h"
#include "sound/s_sound.h"
#include "swrenderer/scene/r_renderer.h"

IMPLEMENT_CLASS(AActor, false, true)
IMPLEMENT_POINTERS_START(AActor)
IMPLEMENT_POINTER(target)
IMPLEMENT_POINTER(lastenemy)
IMPLEMENT_POINTER(LastHeard)
IMPLEMENT_POINTER(LastLookActor)
IMPLEMENT_POINTER(alternative)
IMPLEMENT_POINTER(tracer)
IMPLEMENT_POINTER(master)
IMPLEMENT_POINTER(goal)
IMPLEMENT_POINTER(Poisoner)
IMPLEMENT_POINTER(Inv)
IMPLEMENT_POINTERS_END

FSharedStringArena AActor::mStringPropertyData;

CUSTOM_CVAR(Float, sv_gravity, 800.f, CVF_SERVERINFO | CVF_UNSAVED)
{
	level.gravity = self;
}

CVAR(Bool, cl_missiledecals, true, CVF_ARCHIVE)
CVAR(Bool, addrocketexplosion, false, CVF_ARCHIVE)
CVAR(Int, cl_pufftype, 0, CVF_ARCHIVE)
CVAR(Int, cl_bloodtype, 0, CVF_ARCHIVE)

//===========================================================================
// Life cycle
//===========================================================================

void AActor::PostBeginPlay()
{
	// The base hook is empty, so calling it is the same as not calling it.
	if (Renderer != nullptr)
		Renderer->StateChanged(this);
	flags7 |= MF7_HANDLENODELAY;
	PrevAngles = {pitch, angle, roll};
}

void AActor::CallPostBeginPlay()
{
	Super::CallPostBeginPlay();
	E_WorldThingSpawned(this);
}

void AActor::OnDestroy()
{
	E_WorldThingDestroyed(this);
	ClearRenderSectorList();
	ClearRenderLineList();
	DestroyAllInventory();
	RemoveFromHash();
	UnlinkFromWorld(nullptr);
	flags |= MF_NOSECTOR | MF_NOBLOCKMAP;
	S_RelinkSound(this, nullptr);
	Super::OnDestroy();
}

void AActor::MarkPrecacheSounds() const
{
	for (const FSoundID *sound : {&SeeSound, &AttackSound, &PainSound, &DeathSound, &ActiveSound, &UseSound,
	         &BounceSound, &WallBounceSound, &CrushPainSound})
	{
		unsigned index = unsigned(sound->GetIndex());
		if (index < S_sfx.Size())
			S_sfx[index].MarkUsed();
	}
}

void AActor::Touch(AActor *)
{
}

//===========================================================================
// Small operations
//===========================================================================

FDropItem *AActor::GetDropItems() const
{
	return static_cast<PClassActor *>(GetClass())->DropItems;
}

double AActor::GetCameraHeight() const
{
	return CameraHeight == -2147483648.0 ? Height / 2 : CameraHeight;
}

bool AActor::IsSentient() const
{
	return health > 0 && SeeState != nullptr;
}

const char *AActor::GetTag(const char *def) const
{
	if (tag != nullptr)
	{
		const char *text = tag->GetChars();
		if (text[0] == '$')
			return GStrings(text + 1);
		return text;
	}
	if (def != nullptr)
		return def;
	return GetClass()->TypeIdent.GetChars();
}

//===========================================================================
// Geometry
//===========================================================================

namespace
{

int PortalGroupOf(const sector_t *sec)
{
	return sec != nullptr ? sec->PortalGroup : 0;
}

} // namespace

DVector3 AActor::PosRelative(int group) const
{
	DVector2 offset = Displacements.getOffset(PortalGroupOf(Sector), group);
	return pos + DVector3(offset.X, offset.Y, 0.);
}

DVector3 AActor::PosRelative(const sector_t *sec) const
{
	return PosRelative(PortalGroupOf(sec));
}

DVector3 AActor::PosRelative(const AActor *other) const
{
	return PosRelative(PortalGroupOf(other->Sector));
}

double AActor::Distance2D(AActor *other, bool absolute) const
{
	DVector3 otherpos = absolute ? other->pos : other->PosRelative(this);
	return DVector2(otherpos.X - pos.X, otherpos.Y - pos.Y).Length();
}

DAngle AActor::AngleTo(AActor *other, bool absolute) const
{
	DVector3 otherpos = absolute ? other->pos : other->PosRelative(this);
	return DAngle::FromRadians(c_atan2(otherpos.Y - pos.Y, otherpos.X - pos.X));
}

void AActor::VelFromAngle(double speed)
{
	Vel.X = speed * angle.Cos();
	Vel.Y = speed * angle.Sin();
}

void AActor::Thrust(DAngle thrustangle, double speed)
{
	Vel.X += speed * thrustangle.Cos();
	Vel.Y += speed * thrustangle.Sin();
}

// Of the full dump, the parts whose fields exist so far: the first flag word
// (without the bit names of the flag table) and the thing ID.
void PrintMiscActorInfo(AActor *query)
{
	if (query == nullptr)
		return;
	Printf("%s @ %p has the following flags:\n   flags: %x", query->GetClass()->TypeIdent.GetChars(),
	    static_cast<void *>(query), query->flags);
	Printf("\nTID: %d\n", query->tid);
}
