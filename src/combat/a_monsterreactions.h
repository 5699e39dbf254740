#pragma once
// The sounds and attacks of monster states that work on the calling actor
// alone.

class AActor;

// The pain sound: a monster's own, or a player's by health and the damage
// type that hurt it last.
void A_Pain(AActor *self);
// The death sound, heard everywhere for bosses.
void A_Scream(AActor *self);
// The gib sound.
void A_XScream(AActor *self);
void A_ActiveSound(AActor *self);
// A radius explosion as strong and as wide as the missile damage.
void A_Detonate(AActor *self);
// A rail at the target, aimed where a moving target was going.
void A_MonsterRail(AActor *self);
// Five times the health once, in cooperative games.
void A_ClassBossHealth(AActor *self);
