// Items dropped by dying monsters: spawned at the body by chance, tossed
// into the air, and worth less than items placed in the map.

#include "combat/p_dropitem.h"

#include <algorithm>

#include "actors/actions/actionargs.h"
#include "actors/info.h"
#include "combat/p_enemy.h"
#include "console/c_cvars.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_skill.h"
#include "video/gi.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"

CVAR(Int, sv_dropstyle, 0, CVF_ARCHIVE | CVF_SERVERINFO)

namespace
{

FRandom pr_dropitem("DropItem");
FVirtualSlot SpecialDropActionSlot = {"SpecialDropAction"};

// 0 asks for the game's own style.
int DropStyle()
{
	return *sv_dropstyle != 0 ? int(*sv_dropstyle) : gameinfo.defaultdropstyle;
}

bool NoTossDrops()
{
	return (i_compatflags & COMPATF_NOTOSSDROPS) != 0;
}

// Whether the item's class is the named one or derives from it.
bool IsKindOfName(AInventory *item, FName name)
{
	return item->GetClass()->FindParentClass(name) != nullptr;
}

} // namespace

AInventory *P_DropItem(AActor *source, PClassActor *type, int dropamount, int chance)
{
	if (type == nullptr || int(pr_dropitem()) > chance)
		return nullptr;
	double spawnz = 0;
	if (!NoTossDrops())
		spawnz = DropStyle() == 2 ? 24. : source->Height / 2;
	AActor *mo = AActor::StaticSpawn(type, source->pos + DVector3(0, 0, spawnz), ALLOW_REPLACE);
	if (mo == nullptr)
		return nullptr;
	mo->flags |= MF_DROPPED;
	mo->flags &= ~MF_NOGRAVITY;
	if (!NoTossDrops())
		P_TossItem(mo);
	// Anything else a monster drops stays in the world on its own.
	if (!mo->IsKindOf(RUNTIME_CLASS(AInventory)))
		return nullptr;
	auto *item = static_cast<AInventory *>(mo);
	ModifyDropAmount(item, dropamount);
	item->ItemFlags |= IF_TOSSED;
	if (VMFunction *func = FindScriptOverride(item, RUNTIME_CLASS(AInventory), SpecialDropActionSlot))
	{
		if (CallOverrideWithResult<int>(func, item, static_cast<DObject *>(source)) != 0)
		{
			item->Destroy();
			return nullptr;
		}
	}
	return item;
}

void P_TossItem(AActor *item)
{
	// The draws are one sequence: the order of the terms is the order of
	// the draws.
	if (DropStyle() == 2)
	{
		int r1 = pr_dropitem(), r2 = pr_dropitem();
		item->Vel.X += (r1 & 7) - (r2 & 7);
		int r3 = pr_dropitem(), r4 = pr_dropitem();
		item->Vel.Y += (r3 & 7) - (r4 & 7);
		return;
	}
	int r1 = pr_dropitem(), r2 = pr_dropitem();
	item->Vel.X += (r1 - r2) / 256.;
	int r3 = pr_dropitem(), r4 = pr_dropitem();
	item->Vel.Y += (r3 - r4) / 256.;
	item->Vel.Z = 5. + pr_dropitem() / 64.;
}

void ModifyDropAmount(AInventory *item, int dropamount)
{
	double factor = G_SkillProperty(SKILLP_DropAmmoFactor);
	int mask = IF_IGNORESKILL;
	// A skill without a factor of its own halves ammunition, and the pickup
	// still scales the rest by the skill's ammunition factor.
	if (factor == -1)
	{
		factor = 0.5;
		mask = 0;
	}
	if (dropamount > 0)
	{
		if (mask != 0 && IsKindOfName(item, NAME_Ammo))
		{
			item->Amount = TruncToInt32(dropamount * factor);
			item->ItemFlags |= IF_IGNORESKILL;
		}
		else
			item->Amount = dropamount;
		return;
	}
	if (IsKindOfName(item, NAME_Ammo))
	{
		int amount = *static_cast<int *>(item->ScriptVar(FName("DropAmount"), TypeSInt32));
		if (amount < 1)
			amount = std::max(1, TruncToInt32(item->Amount * factor));
		item->Amount = amount;
		item->ItemFlags |= mask;
	}
	else if (IsKindOfName(item, NAME_WeaponGiver))
	{
		*static_cast<double *>(item->ScriptVar(FName("AmmoFactor"), TypeFloat64)) = factor;
		item->ItemFlags |= mask;
	}
	else if (item->IsKindOf(RUNTIME_CLASS(AWeapon)))
	{
		auto *weapon = static_cast<AWeapon *>(item);
		weapon->AmmoGive1 = TruncToInt32(factor * weapon->AmmoGive1);
		weapon->AmmoGive2 = TruncToInt32(factor * weapon->AmmoGive2);
		item->ItemFlags |= mask;
	}
	else if (IsKindOfName(item, FName("DehackedPickup")))
	{
		*static_cast<bool *>(item->ScriptVar(FName("droppedbymonster"), TypeBool)) = true;
	}
}

// void ModifyDropAmount(int dropamount), of the item itself.
int AInventory_ModifyDropAmount(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	auto *item = VMReadObjectNotNull<AInventory>(params, defaults, numparams, 0, "self");
	ModifyDropAmount(item, VMReadInt(params, defaults, numparams, 1));
	return 0;
}

REGISTER_ACTION_NATIVE(AInventory, ModifyDropAmount);
