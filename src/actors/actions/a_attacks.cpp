/*
 * Looks up actor classes by name, aims a missile at the puff its bullet left, and applies the
 * damage-or-heal step the family actions run on each matching actor. AimMissileAtPuff takes the
 * flag values from its caller, so each attack keeps its own flag bits.
 */
#include "actors/actions/a_attacks.h"

#include "actors/actions/a_family.h"
#include "actors/info.h"
#include "combat/p_enemy.h"
#include "combat/p_interaction.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"

PClassActor *ActorClassNamed(FName name)
{
	PClass *cls = PClass::FindClass(name);
	if (cls == nullptr)
		return nullptr;
	// A class that exists but is not an actor class also gives null.
	return dyn_cast<PClassActor>(static_cast<DObject *>(cls));
}

PClassActor *PuffOrBulletPuff(PClassActor *pufftype)
{
	return pufftype != nullptr ? pufftype : ActorClassNamed(NAME_BulletPuff);
}

void AimMissileAtPuff(AActor *missile, AActor *puff, bool temporary, int flags, int targetflag, int masterflag,
    int tracerflag)
{
	if (missile != nullptr && puff != nullptr)
	{
		A_Face(missile, puff, DAngle(0.), DAngle(0.), DAngle(0.), DAngle(0.), FACE_BOTTOM);
		// Velocity is rebuilt from the facing A_Face just set, so the missile keeps its speed but
		// heads at the puff.
		const double horizontal = missile->pitch.Cos() * missile->Speed;
		missile->Vel = DVector3(horizontal * missile->angle.Cos(), horizontal * missile->angle.Sin(),
		    -missile->pitch.Sin() * missile->Speed);
		if (!temporary)
		{
			if (flags & targetflag)
				missile->target = puff;
			if (flags & masterflag)
				missile->master = puff;
			if (flags & tracerflag)
				missile->tracer = puff;
		}
	}
	// Runs even without a missile, so a temporary puff never outlives the call.
	if (temporary && puff != nullptr)
		puff->Destroy();
}

void DamageMatchingActor(AActor *victim, int amount, FName damagetype, int flags, PClassActor *filter,
    FName species, AActor *inflictor, AActor *source)
{
	if (!PassesFamilyFilter(victim, filter, species, DMSS_EXFILTER, DMSS_EXSPECIES, DMSS_EITHER, flags))
		return;

	int dmgflags = 0;
	if (flags & DMSS_FOILINVUL)
		dmgflags |= HURT_THROUGH_INVULNERABILITY;
	if (flags & DMSS_FOILBUDDHA)
		dmgflags |= HURT_THROUGH_BUDDHA;
	if (flags & (DMSS_KILL | DMSS_NOFACTOR))
		dmgflags |= HURT_IGNORE_TYPE_FACTOR;
	// Killing bypasses armour even when armour was asked to absorb.
	if (!(flags & DMSS_AFFECTARMOR) || (flags & DMSS_KILL))
		dmgflags |= HURT_BYPASS_ARMOUR;
	if (flags & DMSS_NOPROTECT)
		dmgflags |= HURT_IGNORE_MODIFIERS;
	// Adds current health, e.g. amount 0 on a victim at 50 health becomes 50.
	if (flags & DMSS_KILL)
		amount += victim->health;
	if ((flags & DMSS_INFLICTORDMGTYPE) && inflictor != nullptr)
		damagetype = inflictor->DamageType;

	// Zero does nothing; a negative amount heals by its size.
	if (amount > 0)
		P_DamageMobj(victim, inflictor, source, amount, damagetype, dmgflags, DAngle(0.));
	else if (amount < 0)
		P_GiveBody(victim, -amount, 0);
}
