/*
 * Registers the actor class and its object-pointer fields, and defines the gravity and effect
 * console variables, the actor's life-cycle hooks, small queries, portal-aware geometry helpers
 * and a console dump of an actor's state. Geometry goes through PosRelative, which shifts a
 * position by the displacement between two portal groups, so distances and angles to another actor
 * are measured as if both stood in one group. OnDestroy tears the actor down in a fixed order:
 * events and render lists, inventory, hash, world links, then sound, before the base class runs.
 */
#include "playsim/actor.h"

#include "actors/info.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/stringtable.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/portal.h"
#include "player/a_pickups.h"
#include "scripting/vm/events.h"
#include "scripting/vm/thingdef.h"
#include "sound/s_sound.h"
#include "swrenderer/view/r_renderer.h"

// The fields named below are registered as the class's object pointers.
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

// A change writes straight into the current level's gravity, so it takes effect at once.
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
	// Syncing PrevAngles makes the first frame interpolate angles from where the actor starts.
	PrevAngles = {pitch, angle, roll};
}

void AActor::CallPostBeginPlay()
{
	// The base class's hook runs before the world-spawned event goes out.
	Super::CallPostBeginPlay();
	E_WorldThingSpawned(this);
}

void AActor::OnDestroy()
{
	// The event goes out first, while the actor is still linked and holds its inventory.
	E_WorldThingDestroyed(this);
	ClearRenderSectorList();
	ClearRenderLineList();
	DestroyAllInventory();
	RemoveFromHash();
	// With a null context the touching-sector lists are freed at once; setting the two flags
	// afterwards makes any later link or unlink skip the thing lists and the blockmap.
	UnlinkFromWorld(nullptr);
	flags |= MF_NOSECTOR | MF_NOBLOCKMAP;
	S_RelinkSound(this, nullptr);
	Super::OnDestroy();
}

void AActor::MarkPrecacheSounds() const
{
	// Each of the nine sound fields is marked used only when its index lies within the sound
	// table.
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
	// The drop list belongs to the class, so all actors of one class share it.
	return static_cast<PClassActor *>(GetClass())->DropItems;
}

double AActor::GetCameraHeight() const
{
	// A CameraHeight equal to -2147483648.0 means none is set, and half the height is used: height
	// 56 gives 28.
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
		// A tag starting with '$' is looked up in the string table by the rest of its text; with
		// no tag, def comes next and then the class name.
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
	// A null sector counts as group 0.
	return sec != nullptr ? sec->PortalGroup : 0;
}

} // namespace

DVector3 AActor::PosRelative(int group) const
{
	// Only X and Y are shifted by the displacement from the actor's own group to the given one; Z
	// stays.
	DVector2 offset = Displacements.OffsetBetween(PortalGroupOf(Sector), group);
	return pos + DVector3(offset.X, offset.Y, 0.);
}

DVector3 AActor::PosRelative(const sector_t *sec) const
{
	return PosRelative(PortalGroupOf(sec));
}

DVector3 AActor::PosRelative(const AActor *other) const
{
	// The other actor's group is used, giving this actor's position as seen from there.
	return PosRelative(PortalGroupOf(other->Sector));
}

double AActor::Distance2D(AActor *other, bool absolute) const
{
	// Unless absolute, the other actor's position is moved into this actor's group, so the
	// distance across a linked portal is the short way; Z is ignored.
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
	// X and Y are replaced and Z is left alone, where Thrust adds to them instead.
	Vel.X = speed * angle.Cos();
	Vel.Y = speed * angle.Sin();
}

void AActor::Thrust(DAngle thrustangle, double speed)
{
	Vel.X += speed * thrustangle.Cos();
	Vel.Y += speed * thrustangle.Sin();
}

namespace
{

// The flag word's set bits by name, lowest bit first.
void PrintFlagNames(uint32_t value, int word)
{
	// Each word's names are found through its offset in the flag table.
	const int offset = FoundationImports.ActorFlag.Words[word].Offset;
	for (int bit = 0; bit < 32; bit++)
	{
		if (value & (1u << bit))
			Printf(" %s", GetFlagName(1u << bit, offset));
	}
}

// The number of the first legacy style the actor's style equals, or
// STYLE_Count when it is none of them.
int LegacyStyleIndex(const FRenderStyle &style)
{
	// The first match wins; STYLE_Count means none, which PrintMiscActorInfo prints as Unknown.
	for (int i = STYLE_None; i < STYLE_Count; i++)
	{
		if (LegacyRenderStyles[i] == style)
			return i;
	}
	return STYLE_Count;
}

} // namespace

void PrintMiscActorInfo(AActor *query)
{
	if (query == nullptr)
		return;
	static const char *const renderstyles[] = {"None", "Normal", "Fuzzy", "SoulTrans", "OptFuzzy", "Stencil",
	    "Translucent", "Add", "Shaded", "TranslucentStencil", "Shadow", "Subtract", "AddStencil", "AddShaded"};
	// Keeps the name table in step with the number of styles.
	static_assert(sizeof(renderstyles) / sizeof(renderstyles[0]) == STYLE_Count);

	const uint32_t words[] = {query->flags, query->flags2, query->flags3, query->flags4, query->flags5,
	    query->flags6, query->flags7, query->flags8};
	Printf("%s @ %p has the following flags:\n   flags: %x", query->GetTag(), static_cast<void *>(query), words[0]);
	PrintFlagNames(words[0], FW_flags);
	// Words after the first print as flags2 to flags8, each with names looked up through FW_flags
	// + i.
	for (int i = 1; i < 8; i++)
	{
		Printf("\n   flags%d: %x", i + 1, words[i]);
		PrintFlagNames(words[i], FW_flags + i);
	}
	Printf("\nBounce flags: %x\nBounce factors: f:%f, w:%f", unsigned(query->bounceflags), query->bouncefactor,
	    query->wallbouncefactor);
	const int style = LegacyStyleIndex(query->RenderStyle);
	Printf("\nRender style = %i:%s, alpha %f\nRender flags: %x", style,
	    style < STYLE_Count ? renderstyles[style] : "Unknown", query->Alpha, query->renderflags);
	// A special with no entry prints as None.
	const FLineSpecial *special = P_GetLineSpecialInfo(query->special);
	Printf("\nSpecial+args: %s(%i, %i, %i, %i, %i)\nspecial1: %i, special2: %i.",
	    special != nullptr ? special->name : "None", query->args[0], query->args[1], query->args[2], query->args[3],
	    query->args[4], query->special1, query->special2);
	Printf("\nTID: %d", query->tid);
	Printf("\nCoord= x: %f, y: %f, z:%f, floor:%f, ceiling:%f, height= %f", query->pos.X, query->pos.Y, query->pos.Z,
	    query->floorz, query->ceilingz, query->Height);
	Printf("\nSpeed= %f, velocity= x:%f, y:%f, z:%f, combined:%f.\n", query->Speed, query->Vel.X, query->Vel.Y,
	    query->Vel.Z, query->Vel.Length());
	Printf("Scale: x:%f, y:%f\n", query->Scale.X, query->Scale.Y);
}
