// Tells the flag tables where the actor's flag words are, and declares the
// actor's members that scripts may declare native.

#include <cstddef>

#include "playsim/actor.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vm.h"

namespace
{

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define FLAG_WORD(word) ActorFlagHooks.Words[FW_##word] = {int(offsetof(AActor, word)), int(sizeof(AActor::word))}

// Exists only for its constructor: the single global actorFlagWords is built during static
// initialization, which fills ActorFlagHooks with no explicit call from elsewhere.
struct ActorFlagWords
{
	ActorFlagWords()
	{
		// Stores AActor's registration info in the hooks next to the word table, tying these
		// offsets to the actor class.
		ActorFlagHooks.Actor = &AActor::RegistrationInfo;
		// These eleven words are the only ones given a slot; a flag word added to AActor gets no
		// entry in Words unless it gets a line here and a matching FW_ index.
		FLAG_WORD(flags);
		FLAG_WORD(flags2);
		FLAG_WORD(flags3);
		FLAG_WORD(flags4);
		FLAG_WORD(flags5);
		FLAG_WORD(flags6);
		FLAG_WORD(flags7);
		FLAG_WORD(flags8);
		// renderflags, effects and bounceflags are flag words too, so flags kept in them are
		// located the same way as the flagsN words.
		FLAG_WORD(renderflags);
		FLAG_WORD(effects);
		FLAG_WORD(bounceflags);
	}
} actorFlagWords;

#undef FLAG_WORD
#pragma GCC diagnostic pop

} // namespace

// The actor's fields as scripts see them. The component views (x, y, z;
// velx and the older momx; scalex) read one double of the vector, and the
// script's "CurSector" is the sector member.
DEFINE_FIELD_RECORD(AActor, AActor, accuracy, accuracy, 0);
// A switchable thing toggles activationtype on use and Serialize saves it, so a script writing it
// changes state that persists into savegames.
DEFINE_FIELD_RECORD(AActor, AActor, activationtype, activationtype, 0);
DEFINE_FIELD_RECORD(AActor, AActor, ActiveSound, ActiveSound, 0);
DEFINE_FIELD_RECORD(AActor, AActor, Alpha, Alpha, 0);
DEFINE_FIELD_RECORD(AActor, AActor, alternative, alternative, 0);
DEFINE_FIELD_RECORD(AActor, AActor, angle, angle, 0);
DEFINE_FIELD_RECORD(AActor, AActor, args, args, 0);
DEFINE_FIELD_RECORD(AActor, AActor, AttackSound, AttackSound, 0);
DEFINE_FIELD_RECORD(AActor, AActor, BlockingLine, BlockingLine, 0);
// BlockingMobj is saved through a plain pointer rather than the traced object path used for target
// or tracer.
DEFINE_FIELD_RECORD(AActor, AActor, BlockingMobj, BlockingMobj, 0);
DEFINE_FIELD_RECORD(AActor, AActor, BloodColor, BloodColor, 0);
DEFINE_FIELD_RECORD(AActor, AActor, BloodTranslation, BloodTranslation, 0);
DEFINE_FIELD_RECORD(AActor, AActor, BloodType, BloodType, 0);
DEFINE_FIELD_RECORD(AActor, AActor, BloodType2, BloodType2, 0);
DEFINE_FIELD_RECORD(AActor, AActor, BloodType3, BloodType3, 0);
DEFINE_FIELD_RECORD(AActor, AActor, bouncecount, bouncecount, 0);
DEFINE_FIELD_RECORD(AActor, AActor, bouncefactor, bouncefactor, 0);
DEFINE_FIELD_RECORD(AActor, AActor, BounceSound, BounceSound, 0);
DEFINE_FIELD_RECORD(AActor, AActor, BurnHeight, BurnHeight, 0);
DEFINE_FIELD_RECORD(AActor, AActor, CameraHeight, CameraHeight, 0);
DEFINE_FIELD_RECORD(AActor, AActor, ceilingpic, ceilingpic, 0);
DEFINE_FIELD_RECORD(AActor, AActor, ceilingsector, ceilingsector, 0);
DEFINE_FIELD_RECORD(AActor, AActor, ceilingz, ceilingz, 0);
DEFINE_FIELD_RECORD(AActor, AActor, Conversation, Conversation, 0);
DEFINE_FIELD_RECORD(AActor, AActor, ConversationRoot, ConversationRoot, 0);
DEFINE_FIELD_RECORD(AActor, AActor, CrushPainSound, CrushPainSound, 0);
DEFINE_FIELD_RECORD(AActor, AActor, CurSector, Sector, 0);
DEFINE_FIELD_RECORD(AActor, AActor, curstate, curstate, 0);
DEFINE_FIELD_RECORD(AActor, AActor, Damage, Damage, 0);
DEFINE_FIELD_RECORD(AActor, AActor, DamageFactor, DamageFactor, 0);
DEFINE_FIELD_RECORD(AActor, AActor, DamageMultiply, DamageMultiply, 0);
DEFINE_FIELD_RECORD(AActor, AActor, DamageType, DamageType, 0);
DEFINE_FIELD_RECORD(AActor, AActor, DamageTypeReceived, DamageTypeReceived, 0);
DEFINE_FIELD_RECORD(AActor, AActor, DeathHeight, DeathHeight, 0);
DEFINE_FIELD_RECORD(AActor, AActor, DeathSound, DeathSound, 0);
DEFINE_FIELD_RECORD(AActor, AActor, DeathType, DeathType, 0);
DEFINE_FIELD_RECORD(AActor, AActor, DecalGenerator, DecalGenerator, 0);
DEFINE_FIELD_RECORD(AActor, AActor, DefThreshold, DefThreshold, 0);
// GetTeam reads DesignatedTeam before falling back to FriendPlayer's team, and 255 means none; a
// script setting 2 puts a non-player actor on team 2 for IsTeammate, IsFriend and IsHostile in
// teamplay.
DEFINE_FIELD_RECORD(AActor, AActor, DesignatedTeam, DesignatedTeam, 0);
DEFINE_FIELD_RECORD(AActor, AActor, DontHurtShooter, DontHurtShooter, 0);
DEFINE_FIELD_RECORD(AActor, AActor, dropoffz, dropoffz, 0);
DEFINE_FIELD_RECORD(AActor, AActor, ExplosionDamage, ExplosionDamage, 0);
DEFINE_FIELD_RECORD(AActor, AActor, ExplosionRadius, ExplosionRadius, 0);
DEFINE_FIELD_RECORD(AActor, AActor, FastChaseStrafeCount, FastChaseStrafeCount, 0);
DEFINE_FIELD_RECORD(AActor, AActor, fillcolor, fillcolor, 0);
DEFINE_FIELD_RECORD(AActor, AActor, FloatBobPhase, FloatBobPhase, 0);
DEFINE_FIELD_RECORD(AActor, AActor, FloatSpeed, FloatSpeed, 0);
DEFINE_FIELD_RECORD(AActor, AActor, Floorclip, Floorclip, 0);
DEFINE_FIELD_RECORD(AActor, AActor, floorpic, floorpic, 0);
// After a load, floorsector and ceilingsector fall back to Sector when they were saved as none.
DEFINE_FIELD_RECORD(AActor, AActor, floorsector, floorsector, 0);
DEFINE_FIELD_RECORD(AActor, AActor, floorterrain, floorterrain, 0);
DEFINE_FIELD_RECORD(AActor, AActor, floorz, floorz, 0);
DEFINE_FIELD_RECORD(AActor, AActor, fountaincolor, fountaincolor, 0);
DEFINE_FIELD_RECORD(AActor, AActor, frame, frame, 0);
DEFINE_FIELD_RECORD(AActor, AActor, Friction, Friction, 0);
// FriendPlayer is a one-based player number: 0 means tied to no player and 3 means players[2],
// whose body decides friendship and attack rules in actor_relations.cpp.
DEFINE_FIELD_RECORD(AActor, AActor, FriendPlayer, FriendPlayer, 0);
DEFINE_FIELD_RECORD(AActor, AActor, goal, goal, 0);
DEFINE_FIELD_RECORD(AActor, AActor, Gravity, Gravity, 0);
// CopyFriendliness may overwrite health with SpawnHealth when asked to refill it.
DEFINE_FIELD_RECORD(AActor, AActor, health, health, 0);
DEFINE_FIELD_RECORD(AActor, AActor, Height, Height, 0);
// Inv is the head of the inventory chain; each item links to the next through its own Inv, and
// ObtainInventory moves the whole chain by this one pointer and then re-owns each item.
DEFINE_FIELD_RECORD(AActor, AActor, Inv, Inv, 0);
DEFINE_FIELD_RECORD(AActor, AActor, lastbump, lastbump, 0);
DEFINE_FIELD_RECORD(AActor, AActor, lastenemy, lastenemy, 0);
DEFINE_FIELD_RECORD(AActor, AActor, LastHeard, LastHeard, 0);
// LastLookActor and LastLookPlayerNumber are copied by CopyFriendliness together with TIDtoHate.
DEFINE_FIELD_RECORD(AActor, AActor, LastLookActor, LastLookActor, 0);
DEFINE_FIELD_RECORD(AActor, AActor, LastLookPlayerNumber, LastLookPlayerNumber, 0);
DEFINE_FIELD_RECORD(AActor, AActor, lastpush, lastpush, 0);
DEFINE_FIELD_RECORD(AActor, AActor, Mass, Mass, 0);
DEFINE_FIELD_RECORD(AActor, AActor, master, master, 0);
DEFINE_FIELD_RECORD(AActor, AActor, MaxDropOffHeight, MaxDropOffHeight, 0);
DEFINE_FIELD_RECORD(AActor, AActor, MaxStepHeight, MaxStepHeight, 0);
DEFINE_FIELD_RECORD(AActor, AActor, maxtargetrange, maxtargetrange, 0);
DEFINE_FIELD_RECORD(AActor, AActor, meleerange, meleerange, 0);
DEFINE_FIELD_RECORD(AActor, AActor, MeleeState, MeleeState, 0);
DEFINE_FIELD_RECORD(AActor, AActor, meleethreshold, meleethreshold, 0);
DEFINE_FIELD_RECORD(AActor, AActor, MinMissileChance, MinMissileChance, 0);
DEFINE_FIELD_RECORD(AActor, AActor, MissileState, MissileState, 0);
// momx, momy and momz are the same three doubles as velx, vely and velz and the Vel vector, so a
// write through any one of them is seen by the others.
DEFINE_FIELD_RECORD(AActor, AActor, momx, Vel.X, 0);
DEFINE_FIELD_RECORD(AActor, AActor, momy, Vel.Y, 0);
DEFINE_FIELD_RECORD(AActor, AActor, momz, Vel.Z, 0);
DEFINE_FIELD_RECORD(AActor, AActor, movecount, movecount, 0);
DEFINE_FIELD_RECORD(AActor, AActor, movedir, movedir, 0);
DEFINE_FIELD_RECORD(AActor, AActor, PainChance, PainChance, 0);
DEFINE_FIELD_RECORD(AActor, AActor, PainSound, PainSound, 0);
DEFINE_FIELD_RECORD(AActor, AActor, PainThreshold, PainThreshold, 0);
DEFINE_FIELD_RECORD(AActor, AActor, PainType, PainType, 0);
DEFINE_FIELD_RECORD(AActor, AActor, picnum, picnum, 0);
DEFINE_FIELD_RECORD(AActor, AActor, pitch, pitch, 0);
// player points into the players array, or is null for non-players; PostSerialize recovers the
// player number as player - players, and the relation tests branch on whether it is null.
DEFINE_FIELD_RECORD(AActor, AActor, player, player, 0);
DEFINE_FIELD_RECORD(AActor, AActor, PoisonDamage, PoisonDamage, 0);
DEFINE_FIELD_RECORD(AActor, AActor, PoisonDamageReceived, PoisonDamageReceived, 0);
DEFINE_FIELD_RECORD(AActor, AActor, PoisonDamageType, PoisonDamageType, 0);
DEFINE_FIELD_RECORD(AActor, AActor, PoisonDamageTypeReceived, PoisonDamageTypeReceived, 0);
DEFINE_FIELD_RECORD(AActor, AActor, PoisonDuration, PoisonDuration, 0);
DEFINE_FIELD_RECORD(AActor, AActor, PoisonDurationReceived, PoisonDurationReceived, 0);
DEFINE_FIELD_RECORD(AActor, AActor, Poisoner, Poisoner, 0);
DEFINE_FIELD_RECORD(AActor, AActor, PoisonPeriod, PoisonPeriod, 0);
DEFINE_FIELD_RECORD(AActor, AActor, PoisonPeriodReceived, PoisonPeriodReceived, 0);
DEFINE_FIELD_RECORD(AActor, AActor, pos, pos, 0);
// PostSerialize resets Prev to pos after a load, so right after a load scripts read the current
// position here.
DEFINE_FIELD_RECORD(AActor, AActor, Prev, Prev, 0);
DEFINE_FIELD_RECORD(AActor, AActor, projectileKickback, projectileKickback, 0);
DEFINE_FIELD_RECORD(AActor, AActor, projectilepassheight, projectilepassheight, 0);
DEFINE_FIELD_RECORD(AActor, AActor, pushfactor, pushfactor, 0);
DEFINE_FIELD_RECORD(AActor, AActor, radius, radius, 0);
DEFINE_FIELD_RECORD(AActor, AActor, RadiusDamageFactor, RadiusDamageFactor, 0);
DEFINE_FIELD_RECORD(AActor, AActor, reactiontime, reactiontime, 0);
DEFINE_FIELD_RECORD(AActor, AActor, renderradius, renderradius, 0);
DEFINE_FIELD_RECORD(AActor, AActor, RenderStyle, RenderStyle, 0);
DEFINE_FIELD_RECORD(AActor, AActor, RipLevelMax, RipLevelMax, 0);
DEFINE_FIELD_RECORD(AActor, AActor, RipLevelMin, RipLevelMin, 0);
DEFINE_FIELD_RECORD(AActor, AActor, RipperLevel, RipperLevel, 0);
DEFINE_FIELD_RECORD(AActor, AActor, roll, roll, 0);
DEFINE_FIELD_RECORD(AActor, AActor, Scale, Scale, 0);
DEFINE_FIELD_RECORD(AActor, AActor, scalex, Scale.X, 0);
DEFINE_FIELD_RECORD(AActor, AActor, scaley, Scale.Y, 0);
DEFINE_FIELD_RECORD(AActor, AActor, Score, Score, 0);
DEFINE_FIELD_RECORD(AActor, AActor, SeeSound, SeeSound, 0);
DEFINE_FIELD_RECORD(AActor, AActor, SeeState, SeeState, 0);
DEFINE_FIELD_RECORD(AActor, AActor, SelfDamageFactor, SelfDamageFactor, 0);
DEFINE_FIELD_RECORD(AActor, AActor, skillrespawncount, skillrespawncount, 0);
DEFINE_FIELD_RECORD(AActor, AActor, smokecounter, smokecounter, 0);
DEFINE_FIELD_RECORD(AActor, AActor, snext, snext, 0);
DEFINE_FIELD_RECORD(AActor, AActor, SpawnAngle, SpawnAngle, 0);
DEFINE_FIELD_RECORD(AActor, AActor, SpawnFlags, SpawnFlags, 0);
DEFINE_FIELD_RECORD(AActor, AActor, SpawnPoint, SpawnPoint, 0);
DEFINE_FIELD_RECORD(AActor, AActor, SpawnState, SpawnState, 0);
DEFINE_FIELD_RECORD(AActor, AActor, special, special, 0);
DEFINE_FIELD_RECORD(AActor, AActor, special1, special1, 0);
DEFINE_FIELD_RECORD(AActor, AActor, special2, special2, 0);
DEFINE_FIELD_RECORD(AActor, AActor, specialf1, specialf1, 0);
DEFINE_FIELD_RECORD(AActor, AActor, specialf2, specialf2, 0);
// GetSpecies treats NAME_None as not yet known and caches its answer here, so a script that sets
// Species fixes the species, and setting it back to none makes the next call walk the class chain
// again.
DEFINE_FIELD_RECORD(AActor, AActor, Species, Species, 0);
// For a player body, PostSerialize replaces a saved Speed of 0 with the class default's Speed.
DEFINE_FIELD_RECORD(AActor, AActor, Speed, Speed, 0);
DEFINE_FIELD_RECORD(AActor, AActor, sprite, sprite, 0);
DEFINE_FIELD_RECORD(AActor, AActor, SpriteAngle, SpriteAngle, 0);
DEFINE_FIELD_RECORD(AActor, AActor, SpriteRotation, SpriteRotation, 0);
DEFINE_FIELD_RECORD(AActor, AActor, stamina, stamina, 0);
DEFINE_FIELD_RECORD(AActor, AActor, StartHealth, StartHealth, 0);
DEFINE_FIELD_RECORD(AActor, AActor, StealthAlpha, StealthAlpha, 0);
DEFINE_FIELD_RECORD(AActor, AActor, strafecount, strafecount, 0);
DEFINE_FIELD_RECORD(AActor, AActor, subsector, subsector, 0);
// For a seeker missile, IsOkayToAttack takes target as the owner, and CopyFriendliness may set
// target together with LastHeard.
DEFINE_FIELD_RECORD(AActor, AActor, target, target, 0);
DEFINE_FIELD_RECORD(AActor, AActor, TeleFogDestType, TeleFogDestType, 0);
DEFINE_FIELD_RECORD(AActor, AActor, TeleFogSourceType, TeleFogSourceType, 0);
DEFINE_FIELD_RECORD(AActor, AActor, threshold, threshold, 0);
DEFINE_FIELD_RECORD(AActor, AActor, tics, tics, 0);
DEFINE_FIELD_RECORD(AActor, AActor, tid, tid, 0);
DEFINE_FIELD_RECORD(AActor, AActor, TIDtoHate, TIDtoHate, 0);
// For an actor with MF5_SUMMONEDMONSTER, IsOkayToAttack takes tracer as the owner whose friends it
// spares.
DEFINE_FIELD_RECORD(AActor, AActor, tracer, tracer, 0);
DEFINE_FIELD_RECORD(AActor, AActor, Translation, Translation, 0);
DEFINE_FIELD_RECORD(AActor, AActor, UseSound, UseSound, 0);
DEFINE_FIELD_RECORD(AActor, AActor, Vel, Vel, 0);
DEFINE_FIELD_RECORD(AActor, AActor, velx, Vel.X, 0);
DEFINE_FIELD_RECORD(AActor, AActor, vely, Vel.Y, 0);
DEFINE_FIELD_RECORD(AActor, AActor, velz, Vel.Z, 0);
DEFINE_FIELD_RECORD(AActor, AActor, visdir, visdir, 0);
// The visible angle and pitch bounds may be given in either order, since IsInsideVisibleAngles
// takes the smaller as the low end, and both ends are inclusive.
DEFINE_FIELD_RECORD(AActor, AActor, VisibleEndAngle, VisibleEndAngle, 0);
DEFINE_FIELD_RECORD(AActor, AActor, VisibleEndPitch, VisibleEndPitch, 0);
DEFINE_FIELD_RECORD(AActor, AActor, VisibleStartAngle, VisibleStartAngle, 0);
DEFINE_FIELD_RECORD(AActor, AActor, VisibleStartPitch, VisibleStartPitch, 0);
// VisibleToTeam is one-based with 0 for every team: in teamplay a value of 2 shows the actor only
// to a local viewer on team 1; savegames store it as a 32-bit unsigned integer.
DEFINE_FIELD_RECORD(AActor, AActor, VisibleToTeam, VisibleToTeam, 0);
DEFINE_FIELD_RECORD(AActor, AActor, wallbouncefactor, wallbouncefactor, 0);
DEFINE_FIELD_RECORD(AActor, AActor, WallBounceSound, WallBounceSound, 0);
DEFINE_FIELD_RECORD(AActor, AActor, waterlevel, waterlevel, 0);
DEFINE_FIELD_RECORD(AActor, AActor, weaponspecial, weaponspecial, 0);
DEFINE_FIELD_RECORD(AActor, AActor, WeaveIndexXY, WeaveIndexXY, 0);
DEFINE_FIELD_RECORD(AActor, AActor, WeaveIndexZ, WeaveIndexZ, 0);
DEFINE_FIELD_RECORD(AActor, AActor, WoundHealth, WoundHealth, 0);
// x, y and z read and write the same doubles as pos, the vector that PostSerialize copies into
// Prev after a load.
DEFINE_FIELD_RECORD(AActor, AActor, x, pos.X, 0);
DEFINE_FIELD_RECORD(AActor, AActor, y, pos.Y, 0);
DEFINE_FIELD_RECORD(AActor, AActor, z, pos.Z, 0);
