// The weapon's melee attack, with life steal as health or as armour.

#include "actors/actions/a_attacks.h"
#include "actors/actions/actionargs.h"
#include "actors/actions/actionrandom.h"
#include "combat/p_enemy.h"
#include "core/numconv.h"
#include "gameflow/g_players.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "sound/s_sound.h"

namespace
{

// Flags of A_CustomPunch.
enum
{
	CPF_USEAMMO = 0x1,
	CPF_DAGGER = 0x2,
	CPF_PULLIN = 0x4,
	CPF_NORANDOMPUFFZ = 0x8,
	CPF_NOTURN = 0x10,
	CPF_STEALARMOR = 0x20,
};

// Armour made from the stolen life, offered to the attacker like a dropped
// pickup. Only an inventory class can be picked up; any other class gives
// nothing.
void StealArmor(AActor *self, PClassActor *armortype, int amount, int lifestealmax)
{
	if (armortype == nullptr)
		armortype = ActorClassNamed(FName("ArmorBonus", true));
	if (armortype == nullptr || !armortype->InheritsFrom(RUNTIME_CLASS(AInventory)))
		return;
	auto *armor = static_cast<AInventory *>(AActor::StaticSpawn(armortype, DVector3(0., 0., 0.), NO_REPLACE));
	if (armor == nullptr)
		return;
	int *saveamount = static_cast<int *>(armor->ScriptVar(NAME_SaveAmount, nullptr));
	*saveamount = SaturateToInt32(double(*saveamount) * amount);
	if (lifestealmax > 0)
		*static_cast<int *>(armor->ScriptVar(FName("MaxSaveAmount"), nullptr)) = lifestealmax;
	armor->flags |= MF_DROPPED;
	armor->ClearCounters();
	if (!armor->CallTryPickup(self))
		armor->Destroy();
}

} // namespace

// A_CustomPunch(int damage, bool norandom, int flags, class pufftype, double range, double lifesteal,
// int lifestealmax, class armorbonustype, sound meleesound, sound misssound)
int AStateProvider_A_CustomPunch(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = ACTION_ARGS;
	int damage = args.Int(0);
	const bool norandom = args.Bool(1);
	const int flags = args.Int(2);
	PClassActor *pufftype = args.Class(3);
	double range = args.Float(4);
	const double lifesteal = args.Float(5);
	const int lifestealmax = args.Int(6);
	PClassActor *armorbonustype = args.Class(7);
	const FSoundID meleesound = args.Sound(8);
	const FSoundID misssound = args.Sound(9);

	player_t *player = self->player;
	if (player == nullptr)
		return 0;
	AWeapon *weapon = player->ReadyWeapon;

	if (!norandom)
		damage *= (pr_cwpunch() & 7) + 1;
	const DAngle angle = self->angle + DAngle(pr_cwpunch.Random2() * (5.625 / 256.));
	if (range == 0)
		range = DEFMELEERANGE;
	FTranslatedLineTarget t;
	const DAngle pitch = P_AimLineAttack(self, angle, range, &t, DAngle(0.), AIM_CHECK_3D);

	// Ammunition only for a blow that lands.
	if ((flags & CPF_USEAMMO) && t.linetarget != nullptr && weapon != nullptr &&
	    ActionOnWeaponLayer(params, numparams))
	{
		if (!weapon->DepleteAmmo(weapon->bAltFire))
			return 0;
	}

	pufftype = PuffOrBulletPuff(pufftype);
	const int laflags = LAF_ISMELEEATTACK | ((flags & CPF_NORANDOMPUFFZ) ? LAF_NORANDOMPUFFZ : 0);
	int actualdamage = 0;
	P_LineAttack(self, angle, range, pitch, damage, NAME_Melee, pufftype, laflags, &t, &actualdamage);

	if (t.linetarget == nullptr)
	{
		S_Sound(self, CHAN_WEAPON, misssound, 1, ATTN_NORM);
		return 0;
	}

	if (lifesteal > 0 && !(t.linetarget->flags5 & MF5_DONTDRAIN))
	{
		const int stolen = TruncToInt32(actualdamage * lifesteal);
		if (flags & CPF_STEALARMOR)
			StealArmor(self, armorbonustype, stolen, lifestealmax);
		else
			P_GiveBody(self, stolen, lifestealmax);
	}
	if (weapon != nullptr)
		S_Sound(self, CHAN_WEAPON, meleesound.GetIndex() != 0 ? meleesound : weapon->AttackSound, 1, ATTN_NORM);
	if (!(flags & CPF_NOTURN))
		self->angle = t.sourceAngle;
	if (flags & CPF_PULLIN)
		self->flags |= MF_JUSTATTACKED;
	if (flags & CPF_DAGGER)
		P_DaggerAlert(self, t.linetarget);
	return 0;
}

REGISTER_ACTION_NATIVE(AStateProvider, A_CustomPunch);
