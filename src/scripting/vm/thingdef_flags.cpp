// The actor flag tables: every flag name that DECORATE and YScript know,
// with the flag word and bit it sets, and the two lookups over them.

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "objects/dobjtype.h"
#include "objects/varflags.h"
#include "scripting/vm/thingdef.h"

namespace
{

// A definition as written: the word is resolved to its owner's offset and
// size when the tables are set up. Without a word, Bit is the
// compatibility code (0 for a name that has no effect).
constexpr int NO_WORD = -1;

// One row of a flag table as written in source; SetupFlagTables turns each row into the FFlagDef
// at the same index of its group.
struct FFlagSource
{
	// Index into FoundationImports.ActorFlag.Words naming the flag word, or NO_WORD when the name
	// owns no bit in any word.
	int Word;
	// Bit position within the word, which setup shifts into a mask; for a NO_WORD row it is copied
	// unchanged.
	unsigned Bit;
	const char *Name;
	// Variable flags, copied to the definition as they stand.
	unsigned FieldFlags;
};

// Public actor flags, which FindFlag finds both unqualified and as Actor.NAME. Row order here does
// not affect lookup, because SortFlagTables sorts the built definitions by name.
const FFlagSource ActorFlagSources[] = {
	{FW_flags, 0, "SPECIAL", VFLAG_Native},
	{FW_flags, 1, "SOLID", VFLAG_Native},
	{FW_flags, 2, "SHOOTABLE", VFLAG_Native},
	{FW_flags, 3, "NOSECTOR", VFLAG_Native | VFLAG_ReadOnly | VFLAG_Internal},
	{FW_flags, 4, "NOBLOCKMAP", VFLAG_Native | VFLAG_ReadOnly | VFLAG_Internal},
	{FW_flags, 5, "AMBUSH", VFLAG_Native},
	{FW_flags, 6, "JUSTHIT", VFLAG_Native},
	{FW_flags, 7, "JUSTATTACKED", VFLAG_Native},
	{FW_flags, 8, "SPAWNCEILING", VFLAG_Native},
	{FW_flags, 9, "NOGRAVITY", VFLAG_Native},
	{FW_flags, 10, "DROPOFF", VFLAG_Native},
	{FW_flags, 11, "PICKUP", VFLAG_Native},
	{FW_flags, 12, "NOCLIP", VFLAG_Native},
	{FW_flags, 14, "FLOAT", VFLAG_Native},
	{FW_flags, 15, "TELEPORT", VFLAG_Native},
	{FW_flags, 16, "MISSILE", VFLAG_Native},
	{FW_flags, 17, "DROPPED", VFLAG_Native},
	{FW_flags, 18, "SHADOW", VFLAG_Native},
	{FW_flags, 19, "NOBLOOD", VFLAG_Native},
	{FW_flags, 20, "CORPSE", VFLAG_Native},
	{FW_flags, 21, "INFLOAT", VFLAG_Native},
	{FW_flags, 22, "COUNTKILL", VFLAG_Native},
	{FW_flags, 23, "COUNTITEM", VFLAG_Native},
	{FW_flags, 24, "SKULLFLY", VFLAG_Native},
	{FW_flags, 25, "NOTDMATCH", VFLAG_Native},
	{FW_flags, 26, "SPAWNSOUNDSOURCE", VFLAG_Native},
	{FW_flags, 27, "FRIENDLY", VFLAG_Native},
	{FW_flags, 29, "NOLIFTDROP", VFLAG_Native},
	{FW_flags, 30, "STEALTH", VFLAG_Native},
	{FW_flags, 31, "ICECORPSE", VFLAG_Native},
	{FW_flags2, 0, "DONTREFLECT", VFLAG_Native},
	{FW_flags2, 1, "WINDTHRUST", VFLAG_Native},
	{FW_flags2, 2, "DONTSEEKINVISIBLE", VFLAG_Native},
	{FW_flags2, 3, "BLASTED", VFLAG_Native},
	{FW_flags2, 5, "FLOORCLIP", VFLAG_Native},
	{FW_flags2, 6, "SPAWNFLOAT", VFLAG_Native},
	{FW_flags2, 7, "NOTELEPORT", VFLAG_Native},
	{FW_flags2, 8, "RIPPER", VFLAG_Native},
	{FW_flags2, 9, "PUSHABLE", VFLAG_Native},
	{FW_flags2, 10, "SLIDESONWALLS", VFLAG_Native},
	{FW_flags2, 12, "CANPASS", VFLAG_Native},
	{FW_flags2, 13, "CANNOTPUSH", VFLAG_Native},
	{FW_flags2, 14, "THRUGHOST", VFLAG_Native},
	{FW_flags2, 15, "BOSS", VFLAG_Native},
	{FW_flags2, 16, "DONTTRANSLATE", VFLAG_Native},
	{FW_flags2, 17, "NODAMAGETHRUST", VFLAG_Native},
	{FW_flags2, 18, "TELESTOMP", VFLAG_Native},
	{FW_flags2, 19, "FLOATBOB", VFLAG_Native},
	{FW_flags2, 20, "THRUACTORS", VFLAG_Native},
	{FW_flags2, 21, "ACTIVATEIMPACT", VFLAG_Native},
	{FW_flags2, 22, "CANPUSHWALLS", VFLAG_Native},
	{FW_flags2, 23, "ACTIVATEMCROSS", VFLAG_Native},
	{FW_flags2, 24, "ACTIVATEPCROSS", VFLAG_Native},
	{FW_flags2, 25, "CANTLEAVEFLOORPIC", VFLAG_Native},
	{FW_flags2, 26, "NONSHOOTABLE", VFLAG_Native},
	{FW_flags2, 27, "INVULNERABLE", VFLAG_Native},
	{FW_flags2, 28, "DORMANT", VFLAG_Native},
	{FW_flags2, 30, "SEEKERMISSILE", VFLAG_Native},
	{FW_flags2, 31, "REFLECTIVE", VFLAG_Native},
	{FW_flags3, 0, "FLOORHUGGER", VFLAG_Native},
	{FW_flags3, 1, "CEILINGHUGGER", VFLAG_Native},
	{FW_flags3, 2, "NORADIUSDMG", VFLAG_Native},
	{FW_flags3, 3, "GHOST", VFLAG_Native},
	{FW_flags3, 4, "ALWAYSPUFF", VFLAG_Native},
	{FW_flags3, 5, "SPECIALFLOORCLIP", VFLAG_Native},
	{FW_flags3, 6, "DONTSPLASH", VFLAG_Native},
	{FW_flags3, 8, "DONTOVERLAP", VFLAG_Native},
	{FW_flags3, 9, "DONTMORPH", VFLAG_Native},
	{FW_flags3, 10, "DONTSQUASH", VFLAG_Native},
	{FW_flags3, 11, "EXPLOCOUNT", VFLAG_Native},
	{FW_flags3, 12, "FULLVOLACTIVE", VFLAG_Native},
	{FW_flags3, 13, "ISMONSTER", VFLAG_Native},
	{FW_flags3, 14, "SKYEXPLODE", VFLAG_Native},
	{FW_flags3, 15, "STAYMORPHED", VFLAG_Native},
	{FW_flags3, 16, "DONTBLAST", VFLAG_Native},
	{FW_flags3, 17, "CANBLAST", VFLAG_Native},
	{FW_flags3, 18, "NOTARGET", VFLAG_Native},
	{FW_flags3, 19, "DONTGIB", VFLAG_Native},
	{FW_flags3, 20, "NOBLOCKMONST", VFLAG_Native},
	{FW_flags3, 22, "FULLVOLDEATH", VFLAG_Native},
	{FW_flags3, 23, "AVOIDMELEE", VFLAG_Native},
	{FW_flags3, 24, "SCREENSEEKER", VFLAG_Native},
	{FW_flags3, 25, "FOILINVUL", VFLAG_Native},
	{FW_flags3, 26, "NOTELEOTHER", VFLAG_Native},
	{FW_flags3, 27, "BLOODLESSIMPACT", VFLAG_Native},
	{FW_flags3, 28, "NOEXPLODEFLOOR", VFLAG_Native},
	{FW_flags3, 30, "PUFFONACTORS", VFLAG_Native},
	{FW_flags4, 1, "QUICKTORETALIATE", VFLAG_Native},
	{FW_flags4, 2, "NOICEDEATH", VFLAG_Native},
	{FW_flags4, 3, "BOSSDEATH", VFLAG_Native},
	{FW_flags4, 4, "RANDOMIZE", VFLAG_Native},
	{FW_flags4, 5, "NOSKIN", VFLAG_Native},
	{FW_flags4, 6, "FIXMAPTHINGPOS", VFLAG_Native},
	{FW_flags4, 7, "ACTLIKEBRIDGE", VFLAG_Native},
	{FW_flags4, 8, "CALVURDAMAGE", VFLAG_Native},
	{FW_flags4, 9, "CANUSEWALLS", VFLAG_Native},
	{FW_flags4, 10, "MISSILEMORE", VFLAG_Native},
	{FW_flags4, 11, "MISSILEEVENMORE", VFLAG_Native},
	{FW_flags4, 12, "FORCERADIUSDMG", VFLAG_Native},
	{FW_flags4, 13, "DONTFALL", VFLAG_Native},
	{FW_flags4, 14, "SEESDAGGERS", VFLAG_Native},
	{FW_flags4, 15, "INCOMBAT", VFLAG_Native},
	{FW_flags4, 16, "LOOKALLAROUND", VFLAG_Native},
	{FW_flags4, 17, "STANDSTILL", VFLAG_Native},
	{FW_flags4, 18, "SPECTRAL", VFLAG_Native},
	{FW_flags4, 20, "NOSPLASHALERT", VFLAG_Native},
	{FW_flags4, 21, "SYNCHRONIZED", VFLAG_Native},
	{FW_flags4, 22, "NOTARGETSWITCH", VFLAG_Native},
	{FW_flags4, 24, "DONTHARMCLASS", VFLAG_Native},
	{FW_flags4, 25, "SHIELDREFLECT", VFLAG_Native},
	{FW_flags4, 26, "DEFLECT", VFLAG_Native},
	{FW_flags4, 27, "ALLOWPARTICLES", VFLAG_Native},
	{FW_flags4, 28, "NOEXTREMEDEATH", VFLAG_Native},
	{FW_flags4, 29, "EXTREMEDEATH", VFLAG_Native},
	{FW_flags4, 30, "FRIGHTENED", VFLAG_Native},
	{FW_flags5, 0, "DONTDRAIN", VFLAG_Native},
	{FW_flags5, 1, "GETOWNER", VFLAG_Native},
	{FW_flags5, 2, "NODROPOFF", VFLAG_Native},
	{FW_flags5, 3, "NOFORWARDFALL", VFLAG_Native},
	{FW_flags5, 4, "COUNTSECRET", VFLAG_Native},
	{FW_flags5, 6, "NODAMAGE", VFLAG_Native},
	{FW_flags5, 8, "BLOODSPLATTER", VFLAG_Native},
	{FW_flags5, 9, "OLDRADIUSDMG", VFLAG_Native},
	{FW_flags5, 10, "DEHEXPLOSION", VFLAG_Native},
	{FW_flags5, 11, "PIERCEARMOR", VFLAG_Native},
	{FW_flags5, 12, "NOBLOODDECALS", VFLAG_Native},
	{FW_flags5, 13, "USESPECIAL", VFLAG_Native},
	{FW_flags5, 14, "NOPAIN", VFLAG_Native},
	{FW_flags5, 15, "ALWAYSFAST", VFLAG_Native},
	{FW_flags5, 16, "NEVERFAST", VFLAG_Native},
	{FW_flags5, 17, "ALWAYSRESPAWN", VFLAG_Native},
	{FW_flags5, 18, "NEVERRESPAWN", VFLAG_Native},
	{FW_flags5, 19, "DONTRIP", VFLAG_Native},
	{FW_flags5, 20, "NOINFIGHTING", VFLAG_Native},
	{FW_flags5, 21, "NOINTERACTION", VFLAG_Native},
	{FW_flags5, 22, "NOTIMEFREEZE", VFLAG_Native},
	{FW_flags5, 23, "PUFFGETSOWNER", VFLAG_Native},
	{FW_flags5, 24, "SPECIALFIREDAMAGE", VFLAG_Native},
	{FW_flags5, 25, "SUMMONEDMONSTER", VFLAG_Native},
	{FW_flags5, 26, "NOVERTICALMELEERANGE", VFLAG_Native},
	{FW_flags5, 27, "BRIGHT", VFLAG_Native},
	{FW_flags5, 28, "CANTSEEK", VFLAG_Native},
	{FW_flags5, 30, "PAINLESS", VFLAG_Native},
	{FW_flags5, 31, "MOVEWITHSECTOR", VFLAG_Native},
	{FW_flags6, 0, "NOBOSSRIP", VFLAG_Native},
	{FW_flags6, 1, "THRUSPECIES", VFLAG_Native},
	{FW_flags6, 2, "MTHRUSPECIES", VFLAG_Native},
	{FW_flags6, 3, "FORCEPAIN", VFLAG_Native},
	{FW_flags6, 4, "NOFEAR", VFLAG_Native},
	{FW_flags6, 5, "BUMPSPECIAL", VFLAG_Native},
	{FW_flags6, 6, "DONTHARMSPECIES", VFLAG_Native},
	{FW_flags6, 7, "STEPMISSILE", VFLAG_Native},
	{FW_flags6, 8, "NOTELEFRAG", VFLAG_Native},
	{FW_flags6, 9, "TOUCHY", VFLAG_Native},
	{FW_flags6, 10, "CANJUMP", VFLAG_Native},
	{FW_flags6, 11, "JUMPDOWN", VFLAG_Native},
	{FW_flags6, 12, "VULNERABLE", VFLAG_Native},
	{FW_flags6, 16, "NOTRIGGER", VFLAG_Native},
	{FW_flags6, 19, "BLOCKEDBYSOLIDACTORS", VFLAG_Native},
	{FW_flags6, 20, "ADDITIVEPOISONDAMAGE", VFLAG_Native},
	{FW_flags6, 21, "ADDITIVEPOISONDURATION", VFLAG_Native},
	{FW_flags6, 22, "NOMENU", VFLAG_Native},
	{FW_flags6, 24, "SEEINVISIBLE", VFLAG_Native},
	{FW_flags6, 25, "DONTCORPSE", VFLAG_Native},
	{FW_flags6, 26, "POISONALWAYS", VFLAG_Native},
	{FW_flags6, 27, "DOHARMSPECIES", VFLAG_Native},
	{FW_flags6, 29, "NOTAUTOAIMED", VFLAG_Native},
	{FW_flags6, 30, "NOTONAUTOMAP", VFLAG_Native},
	{FW_flags6, 31, "RELATIVETOFLOOR", VFLAG_Native},
	{FW_flags7, 0, "NEVERTARGET", VFLAG_Native},
	{FW_flags7, 1, "NOTELESTOMP", VFLAG_Native},
	{FW_flags7, 2, "ALWAYSTELEFRAG", VFLAG_Native},
	{FW_flags7, 4, "WEAPONSPAWN", VFLAG_Native},
	{FW_flags7, 5, "HARMFRIENDS", VFLAG_Native},
	{FW_flags7, 6, "BUDDHA", VFLAG_Native},
	{FW_flags7, 7, "FOILBUDDHA", VFLAG_Native},
	{FW_flags7, 8, "DONTTHRUST", VFLAG_Native},
	{FW_flags7, 9, "ALLOWPAIN", VFLAG_Native},
	{FW_flags7, 10, "CAUSEPAIN", VFLAG_Native},
	{FW_flags7, 11, "THRUREFLECT", VFLAG_Native},
	{FW_flags7, 12, "MIRRORREFLECT", VFLAG_Native},
	{FW_flags7, 13, "AIMREFLECT", VFLAG_Native},
	{FW_flags7, 14, "HITTARGET", VFLAG_Native},
	{FW_flags7, 15, "HITMASTER", VFLAG_Native},
	{FW_flags7, 16, "HITTRACER", VFLAG_Native},
	{FW_flags7, 18, "NODECAL", VFLAG_Native},
	{FW_flags7, 19, "FORCEDECAL", VFLAG_Native},
	{FW_flags7, 20, "LAXTELEFRAGDMG", VFLAG_Native},
	{FW_flags7, 21, "ICESHATTER", VFLAG_Native},
	{FW_flags7, 22, "ALLOWTHRUFLAGS", VFLAG_Native},
	{FW_flags7, 23, "USEKILLSCRIPTS", VFLAG_Native},
	{FW_flags7, 24, "NOKILLSCRIPTS", VFLAG_Native},
	{FW_flags7, 25, "SPRITEANGLE", VFLAG_Native},
	{FW_flags7, 26, "SMASHABLE", VFLAG_Native},
	{FW_flags7, 27, "NOSHIELDREFLECT", VFLAG_Native},
	{FW_flags7, 28, "FORCEZERORADIUSDMG", VFLAG_Native},
	{FW_flags7, 29, "NOINFIGHTSPECIES", VFLAG_Native},
	{FW_flags7, 30, "FORCEINFIGHTING", VFLAG_Native},
	{FW_flags8, 0, "FRIGHTENING", VFLAG_Native},
	{FW_effects, 0, "ROCKETTRAIL", VFLAG_Native},
	{FW_effects, 1, "GRENADETRAIL", VFLAG_Native},
	{FW_effects, 6, "VISIBILITYPULSE", VFLAG_Native},
	{FW_renderflags, 0, "XFLIP", VFLAG_Native},
	{FW_renderflags, 1, "YFLIP", VFLAG_Native},
	{FW_renderflags, 12, "WALLSPRITE", VFLAG_Native},
	{FW_renderflags, 13, "FLATSPRITE", VFLAG_Native},
	{FW_renderflags, 15, "INVISIBLE", VFLAG_Native},
	{FW_renderflags, 16, "FORCEYBILLBOARD", VFLAG_Native},
	{FW_renderflags, 17, "FORCEXYBILLBOARD", VFLAG_Native},
	{FW_renderflags, 18, "ROLLSPRITE", VFLAG_Native},
	{FW_renderflags, 19, "DONTFLIP", VFLAG_Native},
	{FW_renderflags, 20, "ROLLCENTER", VFLAG_Native},
	{FW_renderflags, 21, "MASKROTATION", VFLAG_Native},
	{FW_renderflags, 22, "ABSMASKANGLE", VFLAG_Native},
	{FW_renderflags, 23, "ABSMASKPITCH", VFLAG_Native},
	{FW_renderflags, 24, "INTERPOLATEANGLES", VFLAG_Native},
	{FW_renderflags, 26, "DONTINTERPOLATE", VFLAG_Native},
	{FW_bounceflags, 0, "BOUNCEONWALLS", VFLAG_Native},
	{FW_bounceflags, 1, "BOUNCEONFLOORS", VFLAG_Native},
	{FW_bounceflags, 2, "BOUNCEONCEILINGS", VFLAG_Native},
	{FW_bounceflags, 3, "ALLOWBOUNCEONACTORS", VFLAG_Native},
	{FW_bounceflags, 4, "BOUNCEONACTORS", VFLAG_Native},
	{FW_bounceflags, 5, "BOUNCEAUTOOFF", VFLAG_Native},
	{FW_bounceflags, 6, "BOUNCELIKEVALTRIN", VFLAG_Native},
	{FW_bounceflags, 8, "NOWALLBOUNCESND", VFLAG_Native},
	{FW_bounceflags, 9, "NOBOUNCESOUND", VFLAG_Native},
	{FW_bounceflags, 10, "EXPLODEONWATER", VFLAG_Native},
	{FW_bounceflags, 11, "CANBOUNCEWATER", VFLAG_Native},
	{FW_bounceflags, 12, "MBFBOUNCER", VFLAG_Native},
	{FW_bounceflags, 13, "BOUNCEAUTOOFFFLOORONLY", VFLAG_Native},
	{FW_bounceflags, 14, "USEBOUNCESTATE", VFLAG_Native},
	{FW_bounceflags, 15, "DONTBOUNCEONSHOOTABLES", VFLAG_Native},
};

// Names without a bit of their own, found only by unqualified lookup, since Actor.NAME searches
// group 0 and never this table. The last row maps DONTHURTSPECIES onto the same word and bit as
// DONTHARMCLASS and marks it deprecated.
const FFlagSource MoreFlagSources[] = {
	{NO_WORD, 1, "FIREDAMAGE", 1},
	{NO_WORD, 2, "ICEDAMAGE", 1},
	{NO_WORD, 3, "LOWGRAVITY", 1},
	{NO_WORD, 5, "SHORTMISSILERANGE", 1},
	{NO_WORD, 4, "LONGMELEERANGE", 1},
	{NO_WORD, 7, "QUARTERGRAVITY", 1},
	{NO_WORD, 8, "FIRERESIST", 1},
	{NO_WORD, 9, "VALTRINBOUNCE", 1},
	{NO_WORD, 10, "ORSEKBOUNCE", 1},
	{NO_WORD, 11, "YELKBOUNCE", 1},
	{NO_WORD, 0, "FASTER", VFLAG_Deprecated},
	{NO_WORD, 0, "FASTMELEE", VFLAG_Deprecated},
	{NO_WORD, 0, "BLUETEAM", 0},
	{NO_WORD, 0, "REDTEAM", 0},
	{NO_WORD, 0, "USESPECIAL", 0},
	{NO_WORD, 0, "BASEHEALTH", 0},
	{NO_WORD, 0, "SUPERHEALTH", 0},
	{NO_WORD, 0, "BASEARMOR", 0},
	{NO_WORD, 0, "SUPERARMOR", 0},
	{NO_WORD, 0, "SCOREPILLAR", 0},
	{NO_WORD, 0, "NODE", 0},
	{NO_WORD, 0, "USESTBOUNCESOUND", 0},
	{NO_WORD, 0, "EXPLODEONDEATH", VFLAG_Deprecated},
	{NO_WORD, 0, "DONTIDENTIFYTARGET", 0},
	{NO_WORD, 0, "NONETID", 0},
	{NO_WORD, 0, "ALLOWCLIENTSPAWN", 0},
	{NO_WORD, 0, "CLIENTSIDEONLY", 0},
	{NO_WORD, 0, "SERVERSIDEONLY", 0},
	{FW_flags4, 24, "DONTHURTSPECIES", VFLAG_Native | VFLAG_Deprecated},
};

// This group has no DEPF_UNQUALIFIED in ActorFlagGroups and no entry in QualifiedGroups, so
// FindFlag never returns these rows; GetFlagName reads group 0 only.
const FFlagSource InternalActorFlagSources[] = {
	{FW_flags, 13, "INCHASE", VFLAG_Native},
	{FW_flags, 28, "UNMORPHED", VFLAG_Native},
	{FW_flags2, 4, "FLY", VFLAG_Native},
	{FW_flags2, 11, "ONMOBJ", VFLAG_Native},
	{FW_flags2, 29, "ARGSDEFINED", VFLAG_Native},
	{FW_flags3, 7, "NOSIGHTCHECK", VFLAG_Native},
	{FW_flags3, 21, "CRASHED", VFLAG_Native},
	{FW_flags3, 29, "WARNBOT", VFLAG_Native},
	{FW_flags3, 31, "HUNTPLAYERS", VFLAG_Native},
	{FW_flags4, 0, "NOHATEPLAYERS", VFLAG_Native},
	{FW_flags4, 19, "SCROLLMOVE", VFLAG_Native},
	{FW_flags4, 23, "VFRICTION", VFLAG_Native},
	{FW_flags4, 31, "BOSSSPAWNED", VFLAG_Native},
	{FW_flags5, 5, "AVOIDINGDROPOFF", VFLAG_Native},
	{FW_flags5, 7, "CHASEGOAL", VFLAG_Native},
	{FW_flags5, 29, "INCONVERSATION", VFLAG_Native},
	{FW_flags6, 13, "ARMED", VFLAG_Native},
	{FW_flags6, 14, "FALLING", VFLAG_Native},
	{FW_flags6, 15, "LINEDONE", VFLAG_Native},
	{FW_flags6, 17, "SHATTERING", VFLAG_Native},
	{FW_flags6, 18, "KILLED", VFLAG_Native},
	{FW_flags6, 23, "BOSSCUBE", VFLAG_Native},
	{FW_flags6, 28, "INTRYMOVE", VFLAG_Native},
	{FW_flags7, 3, "HANDLENODELAY", VFLAG_Native},
	{FW_flags7, 17, "FLYCHEAT", VFLAG_Native},
	{FW_effects, 5, "RESPAWNINVUL", VFLAG_Native},
};

// Inventory flags, found only for types that inherit the Inventory class. NEVERRESPAWN and
// ALWAYSRESPAWN also appear in the actor table, which is searched first, so an unqualified name
// reaches the actor flag and Inventory.NEVERRESPAWN is needed to reach this one.
const FFlagSource InventoryFlagSources[] = {
	{FW_ItemFlags, 3, "QUIET", VFLAG_Native},
	{FW_ItemFlags, 4, "AUTOACTIVATE", VFLAG_Native},
	{FW_ItemFlags, 5, "UNDROPPABLE", VFLAG_Native},
	{FW_ItemFlags, 6, "INVBAR", VFLAG_Native},
	{FW_ItemFlags, 7, "HUBPOWER", VFLAG_Native},
	{FW_ItemFlags, 8, "UNTOSSABLE", VFLAG_Native},
	{FW_ItemFlags, 9, "ADDITIVETIME", VFLAG_Native},
	{FW_ItemFlags, 10, "ALWAYSPICKUP", VFLAG_Native},
	{FW_ItemFlags, 11, "FANCYPICKUPSOUND", VFLAG_Native},
	{FW_ItemFlags, 12, "BIGPOWERUP", VFLAG_Native},
	{FW_ItemFlags, 13, "KEEPDEPLETED", VFLAG_Native},
	{FW_ItemFlags, 14, "IGNORESKILL", VFLAG_Native},
	{FW_ItemFlags, 17, "NOATTENPICKUPSOUND", VFLAG_Native},
	{FW_ItemFlags, 18, "PERSISTENTPOWER", VFLAG_Native},
	{FW_ItemFlags, 19, "RESTRICTABSOLUTELY", VFLAG_Native},
	{FW_ItemFlags, 20, "NEVERRESPAWN", VFLAG_Native},
	{FW_ItemFlags, 21, "NOSCREENFLASH", VFLAG_Native},
	{FW_ItemFlags, 22, "TOSSED", VFLAG_Native},
	{FW_ItemFlags, 23, "ALWAYSRESPAWN", VFLAG_Native},
	{FW_ItemFlags, 24, "TRANSFER", VFLAG_Native},
	{FW_ItemFlags, 25, "NOTELEPORTFREEZE", VFLAG_Native},
	{FW_ItemFlags, 26, "NOSCREENBLINK", VFLAG_Native},
	{FW_ItemFlags, 27, "ISHEALTH", VFLAG_Native},
	{FW_ItemFlags, 28, "ISARMOR", VFLAG_Native},
	{NO_WORD, 0, "FORCERESPAWNINSURVIVAL", 0},
	{NO_WORD, 6, "PICKUPFLASH", 1},
	{NO_WORD, 12, "INTERHUBSTRIP", 1},
};

// Weapon flags, reached only when the type inherits the Weapon class; the two NO_WORD rows carry
// no bit.
const FFlagSource WeaponFlagSources[] = {
	{FW_WeaponFlags, 0, "NOAUTOFIRE", VFLAG_Native},
	{FW_WeaponFlags, 1, "READYSNDHALF", VFLAG_Native},
	{FW_WeaponFlags, 2, "DONTBOB", VFLAG_Native},
	{FW_WeaponFlags, 3, "AXEBLOOD", VFLAG_Native},
	{FW_WeaponFlags, 4, "NOALERT", VFLAG_Native},
	{FW_WeaponFlags, 5, "AMMO_OPTIONAL", VFLAG_Native},
	{FW_WeaponFlags, 6, "ALT_AMMO_OPTIONAL", VFLAG_Native},
	{FW_WeaponFlags, 7, "PRIMARY_USES_BOTH", VFLAG_Native},
	{FW_WeaponFlags, 8, "ALT_USES_BOTH", VFLAG_Native},
	{FW_WeaponFlags, 9, "WIMPY_WEAPON", VFLAG_Native},
	{FW_WeaponFlags, 10, "POWERED_UP", VFLAG_Native},
	{FW_WeaponFlags, 11, "AMMO_CHECKBOTH", VFLAG_Native},
	{FW_WeaponFlags, 12, "NO_AUTO_SWITCH", VFLAG_Native},
	{FW_WeaponFlags, 13, "STAFF2_KICKBACK", VFLAG_Native},
	{FW_WeaponFlags, 14, "NOAUTOAIM", VFLAG_Native},
	{FW_WeaponFlags, 15, "MELEEWEAPON", VFLAG_Native},
	{FW_WeaponFlags, 17, "NODEATHDESELECT", VFLAG_Native},
	{FW_WeaponFlags, 18, "NODEATHINPUT", VFLAG_Native},
	{FW_WeaponFlags, 27, "CHEATNOTWEAPON", VFLAG_Native},
	{FW_WeaponFlags, 28, "BFG", VFLAG_Native},
	{FW_WeaponFlags, 30, "EXPLOSIVE", VFLAG_Native},
	{NO_WORD, 0, "NOLMS", 0},
	{NO_WORD, 0, "ALLOW_WITH_RESPAWN_INVUL", 0},
};

// Player pawn flags, reached only for types that inherit the PlayerPawn class.
const FFlagSource PlayerPawnFlagSources[] = {
	{FW_PlayerFlags, 0, "NOTHRUSTWHENINVUL", VFLAG_Native},
	{FW_PlayerFlags, 1, "CANSUPERMORPH", VFLAG_Native},
	{FW_PlayerFlags, 2, "CROUCHABLEMORPH", VFLAG_Native},
};

// Gives an array's row count at compile time, so the definition arrays, the group counts and the
// static_assert all follow the tables.
template<size_t N>
constexpr int CountOf(const FFlagSource (&)[N])
{
	return int(N);
}

// Filled by SetupFlagTables and then reordered in place by SortFlagTables; each array has exactly
// one slot per source row.
FFlagDef ActorFlagDefs[CountOf(ActorFlagSources)];
FFlagDef MoreFlagDefs[CountOf(MoreFlagSources)];
FFlagDef InternalActorFlagDefs[CountOf(InternalActorFlagSources)];
FFlagDef InventoryFlagDefs[CountOf(InventoryFlagSources)];
FFlagDef WeaponFlagDefs[CountOf(WeaponFlagSources)];
FFlagDef PlayerPawnFlagDefs[CountOf(PlayerPawnFlagSources)];

// Pins each table's size: adding or removing a row fails the build until the matching number here
// is changed.
static_assert(CountOf(ActorFlagSources) == 232 && CountOf(MoreFlagSources) == 29 &&
    CountOf(InternalActorFlagSources) == 26 && CountOf(InventoryFlagSources) == 27 &&
    CountOf(WeaponFlagSources) == 23 && CountOf(PlayerPawnFlagSources) == 3);

// The power-up's trail flag: known only through FindFlag's special rules.
FFlagDef PowerSpeedNoTrail = {13, "NOTRAIL", -1, 0, 1};

// Ties a source table to the member of FActorFlagImports that holds its owning class.
struct FGroupSource
{
	// Rows of the table; their count comes from the matching ActorFlagGroups entry.
	const FFlagSource *Sources;
	// A pointer to member, so the class is read from FoundationImports.ActorFlag when the tables
	// are set up, not during static initialisation.
	ClassReg *FActorFlagImports::*Type;
};

// Index g here must match ActorFlagGroups[g], because SetupFlagTables pairs them by index; the
// first three groups all belong to Actor.
const FGroupSource GroupSources[6] = {
	{ActorFlagSources, &FActorFlagImports::Actor},
	{MoreFlagSources, &FActorFlagImports::Actor},
	{InternalActorFlagSources, &FActorFlagImports::Actor},
	{InventoryFlagSources, &FActorFlagImports::Inventory},
	{WeaponFlagSources, &FActorFlagImports::Weapon},
	{PlayerPawnFlagSources, &FActorFlagImports::PlayerPawn},
};

// Only the groups with a class of their own can be named.
const struct
{
	// Qualifier accepted before the dot, compared without regard to case.
	const char *Name;
	// Index into ActorFlagGroups; groups 1 and 2 have no entry, so no qualifier reaches them.
	int Group;
} QualifiedGroups[] = {
	{"Actor", 0},
	{"Inventory", 3},
	{"Weapon", 4},
	{"PlayerPawn", 5},
};

// Uses the same case-insensitive order that FindInGroup searches by; if the two disagreed, the
// halving search could miss names that exist.
int CompareFlagDefs(const void *a, const void *b)
{
	return strcasecmp(static_cast<const FFlagDef *>(a)->Name, static_cast<const FFlagDef *>(b)->Name);
}

// Halving search of one sorted group.
FFlagDef *FindInGroup(const FFlagList &group, const char *name)
{
	// An empty group gives high = -1, so the loop never runs and the result is null. For example,
	// with sorted names [BOSS, FLOAT, SOLID] and the name "solid": mid 1 compares above FLOAT, so
	// low becomes 2, and mid 2 then matches.
	int low = 0;
	int high = group.NumDefs - 1;
	while (low <= high)
	{
		const int mid = (low + high) / 2;
		const int cmp = strcasecmp(name, group.Defs[mid].Name);
		if (cmp == 0)
			return &group.Defs[mid];
		if (cmp > 0)
			low = mid + 1;
		else
			high = mid - 1;
	}
	return nullptr;
}

// A null type, a null registration or an unregistered class all fail the check, so a group whose
// class is missing is skipped.
bool TypeIsOf(const PClass *type, const ClassReg *groupclass)
{
	return type != nullptr && groupclass != nullptr && groupclass->RegClass != nullptr &&
	       type->InheritsFrom(groupclass->RegClass);
}

} // namespace

// Type starts null and is set by SetupFlagTables; of the DEPF bits in the last field, this file
// reads only DEPF_UNQUALIFIED. FindFlag's strict limit of 2, QualifiedGroups' indices and
// GetFlagName's use of group 0 all rely on this order.
FFlagList ActorFlagGroups[6] = {
	{nullptr, ActorFlagDefs, CountOf(ActorFlagSources), DEPF_UNQUALIFIED | DEPF_SCRIPTFIELD},
	{nullptr, MoreFlagDefs, CountOf(MoreFlagSources), DEPF_UNQUALIFIED},
	{nullptr, InternalActorFlagDefs, CountOf(InternalActorFlagSources), DEPF_SCRIPTFIELD},
	{nullptr, InventoryFlagDefs, CountOf(InventoryFlagSources), DEPF_UNQUALIFIED | DEPF_SCRIPTFIELD},
	{nullptr, WeaponFlagDefs, CountOf(WeaponFlagSources), DEPF_UNQUALIFIED | DEPF_SCRIPTFIELD},
	{nullptr, PlayerPawnFlagDefs, CountOf(PlayerPawnFlagSources), DEPF_UNQUALIFIED | DEPF_SCRIPTFIELD},
};

// Must run before SortFlagTables: it writes definition i from source row i, so running it again
// after sorting would restore source order and break the halving search.
void SetupFlagTables()
{
	for (int g = 0; g < 6; g++)
	{
		FFlagList &group = ActorFlagGroups[g];
		// A null import leaves Type null, which makes TypeIsOf skip the group; for group 0 it also
		// makes GetFlagName answer "(unknown)".
		group.Type = FoundationImports.ActorFlag.*GroupSources[g].Type;
		for (int i = 0; i < group.NumDefs; i++)
		{
			const FFlagSource &source = GroupSources[g].Sources[i];
			FFlagDef &def = group.Defs[i];
			def.Name = source.Name;
			def.FieldFlags = source.FieldFlags;
			if (source.Word == NO_WORD)
			{
				// NO_WORD rows keep the raw code in Bit, and offset -1 with size 0 marks that no
				// word holds it.
				def.Bit = source.Bit;
				def.WordOffset = -1;
				def.WordSize = 0;
			}
			else
			{
				const FActorFlagImports::Word &word = FoundationImports.ActorFlag.Words[source.Word];
				// For SOLID, word FW_flags and bit 1 give a mask of 2; the offset and size locate
				// that word inside the actor.
				def.Bit = 1u << source.Bit;
				def.WordOffset = word.Offset;
				def.WordSize = word.Size;
			}
		}
	}
}

void SortFlagTables()
{
	// Sorts each group in place by name, which FindInGroup requires.
	for (FFlagList &group : ActorFlagGroups)
		qsort(group.Defs, size_t(group.NumDefs), sizeof(FFlagDef), CompareFlagDefs);
}

FFlagDef *FindFlag(const PClass *type, const char *part1, const char *part2, bool strict)
{
	if (part2 == nullptr)
	{
		// Strict lookups see only the public actor group and the More group; other lookups walk
		// all six in order and return the first match, so an actor flag wins over an inventory
		// flag of the same name.
		const int groups = strict ? 2 : 6;
		for (int g = 0; g < groups; g++)
		{
			const FFlagList &group = ActorFlagGroups[g];
			// Groups without DEPF_UNQUALIFIED, and groups whose class the type does not inherit,
			// are skipped; with a null type every group is skipped.
			if (!(group.Use & DEPF_UNQUALIFIED) || !TypeIsOf(type, group.Type))
				continue;
			if (FFlagDef *def = FindInGroup(group, part1))
				return def;
		}
	}
	else
	{
		// A known qualifier picks exactly one group and ignores both strict and DEPF_UNQUALIFIED;
		// Actor.NAME searches group 0 only.
		for (const auto &qualified : QualifiedGroups)
		{
			if (strcasecmp(part1, qualified.Name) != 0)
				continue;
			const FFlagList &group = ActorFlagGroups[qualified.Group];
			// A matching qualifier on a type outside that class returns null at once, without
			// trying other groups or the NOTRAIL fallback.
			if (!TypeIsOf(type, group.Type))
				return nullptr;
			return FindInGroup(group, part2);
		}
	}

	// The power-up's trail flag keeps working under its old names.
	if (part2 == nullptr && !strict && strcasecmp(part1, "NOTRAIL") == 0)
		return &PowerSpeedNoTrail;
	// An unknown qualifier falls out of the loop to here, so POWERSPEED.NOTRAIL, compared without
	// regard to case, yields the same definition as the bare name.
	if (part2 != nullptr && strcasecmp(part1, "POWERSPEED") == 0 && strcasecmp(part2, "NOTRAIL") == 0)
		return &PowerSpeedNoTrail;
	return nullptr;
}

// Scans only the public actor group, and does so linearly, so it works whether or not the group
// has been sorted.
const char *GetFlagName(unsigned int flagnum, int flagoffset)
{
	const FFlagList &group = ActorFlagGroups[0];
	// Before the tables are set up, no definition is filled in yet.
	if (group.Type == nullptr)
		return "(unknown)";
	for (int i = 0; i < group.NumDefs; i++)
	{
		// Compares against the mask, not the bit position: to get SOLID, the caller passes 2
		// together with the flags word's offset.
		if (group.Defs[i].Bit == flagnum && group.Defs[i].WordOffset == flagoffset)
			return group.Defs[i].Name;
	}
	return "(unknown)";
}
