// Every bit of the actor's eleven flag words: the enumerator, and the flag
// tables of the definition languages, which must name the same member and
// bit.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "objects/objects_testing.h"
#include "objects/types.h"
#include "playsim/actor.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmfunction.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{

// Builds the script type system and the actor's flag and field records before each test.
// Afterwards it tears the script functions down again, so the next test's InitThingdef finds
// nothing left registered.
class ActorFlagsTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		// The basic types are built once per process; TypeSInt32 stays null until then.
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
		// The flag and field lookups in the tests rely on what this sets up.
		InitThingdef();
	}
	void TearDown() override
	{
		// Each native function record's VM pointer is set back to null before the VM functions are
		// destroyed, so no record keeps pointing at a destroyed function.
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		VMFunction::DestroyAll();
		// The base teardown runs last, after the script state built on top of it is gone.
		ObjectTest::TearDown();
	}
};

// Gives where a flag word sits in AActor, its byte offset and its size, for comparison with a flag
// record's WordOffset and WordSize.
struct FWordPlace
{
	size_t Offset;
	size_t Size;
};

FWordPlace PlaceOf(EFlagWord word)
{
	switch (word)
	{
	case FW_flags: return {offsetof(AActor, flags), sizeof(AActor::flags)};
	case FW_flags2: return {offsetof(AActor, flags2), sizeof(AActor::flags2)};
	case FW_flags3: return {offsetof(AActor, flags3), sizeof(AActor::flags3)};
	case FW_flags4: return {offsetof(AActor, flags4), sizeof(AActor::flags4)};
	case FW_flags5: return {offsetof(AActor, flags5), sizeof(AActor::flags5)};
	case FW_flags6: return {offsetof(AActor, flags6), sizeof(AActor::flags6)};
	case FW_flags7: return {offsetof(AActor, flags7), sizeof(AActor::flags7)};
	case FW_flags8: return {offsetof(AActor, flags8), sizeof(AActor::flags8)};
	case FW_renderflags: return {offsetof(AActor, renderflags), sizeof(AActor::renderflags)};
	case FW_bounceflags: return {offsetof(AActor, bounceflags), sizeof(AActor::bounceflags)};
	case FW_effects: return {offsetof(AActor, effects), sizeof(AActor::effects)};
	default: return {0, 0};
	}
}

// Flags that only scripts read (the "b" fields) are not found by an
// unqualified name; their group is searched directly.
const FFlagDef *ScriptOnlyFlag(const char *name)
{
	// Searches group 2 of ActorFlagGroups by exact, case-sensitive name with strcmp. It returns
	// the first match, or null if no entry matches.
	const FFlagList &group = ActorFlagGroups[2];
	for (int i = 0; i < group.NumDefs; i++)
	{
		if (strcmp(group.Defs[i].Name, name) == 0)
			return &group.Defs[i];
	}
	return nullptr;
}

TEST_F(ActorFlagsTest, EveryBitHasItsValueMemberAndName)
{
	// One row per listed bit: the word it lives in, its script name, its value written as a
	// literal, and the enumerator. A renumbered enumerator and a wrong table record are each
	// caught against that fixed number.
	struct Case
	{
		EFlagWord Word;
		const char *Name;
		unsigned Bit;
		unsigned Enumerator;
	};
	// Within each word the rows rise from the low bit, except the DONTHURTSPECIES row. That row
	// gives DONTHARMCLASS's bit 0x1000000 in flags4 a second name. Words with bits left out are
	// checked only for the bits listed: flags7 stops at 0x40000000, flags8 has one row, and
	// renderflags, bounceflags and effects have gaps.
	const Case cases[] = {
	{FW_flags, "SPECIAL", 0x1, MF_SPECIAL},
	{FW_flags, "SOLID", 0x2, MF_SOLID},
	{FW_flags, "SHOOTABLE", 0x4, MF_SHOOTABLE},
	{FW_flags, "NOSECTOR", 0x8, MF_NOSECTOR},
	{FW_flags, "NOBLOCKMAP", 0x10, MF_NOBLOCKMAP},
	{FW_flags, "AMBUSH", 0x20, MF_AMBUSH},
	{FW_flags, "JUSTHIT", 0x40, MF_JUSTHIT},
	{FW_flags, "JUSTATTACKED", 0x80, MF_JUSTATTACKED},
	{FW_flags, "SPAWNCEILING", 0x100, MF_SPAWNCEILING},
	{FW_flags, "NOGRAVITY", 0x200, MF_NOGRAVITY},
	{FW_flags, "DROPOFF", 0x400, MF_DROPOFF},
	{FW_flags, "PICKUP", 0x800, MF_PICKUP},
	{FW_flags, "NOCLIP", 0x1000, MF_NOCLIP},
	{FW_flags, "INCHASE", 0x2000, MF_INCHASE},
	{FW_flags, "FLOAT", 0x4000, MF_FLOAT},
	{FW_flags, "TELEPORT", 0x8000, MF_TELEPORT},
	{FW_flags, "MISSILE", 0x10000, MF_MISSILE},
	{FW_flags, "DROPPED", 0x20000, MF_DROPPED},
	{FW_flags, "SHADOW", 0x40000, MF_SHADOW},
	{FW_flags, "NOBLOOD", 0x80000, MF_NOBLOOD},
	{FW_flags, "CORPSE", 0x100000, MF_CORPSE},
	{FW_flags, "INFLOAT", 0x200000, MF_INFLOAT},
	{FW_flags, "COUNTKILL", 0x400000, MF_COUNTKILL},
	{FW_flags, "COUNTITEM", 0x800000, MF_COUNTITEM},
	{FW_flags, "SKULLFLY", 0x1000000, MF_SKULLFLY},
	{FW_flags, "NOTDMATCH", 0x2000000, MF_NOTDMATCH},
	{FW_flags, "SPAWNSOUNDSOURCE", 0x4000000, MF_SPAWNSOUNDSOURCE},
	{FW_flags, "FRIENDLY", 0x8000000, MF_FRIENDLY},
	{FW_flags, "UNMORPHED", 0x10000000, MF_UNMORPHED},
	{FW_flags, "NOLIFTDROP", 0x20000000, MF_NOLIFTDROP},
	{FW_flags, "STEALTH", 0x40000000, MF_STEALTH},
	{FW_flags, "ICECORPSE", 0x80000000, MF_ICECORPSE},
	{FW_flags2, "DONTREFLECT", 0x1, MF2_DONTREFLECT},
	{FW_flags2, "WINDTHRUST", 0x2, MF2_WINDTHRUST},
	{FW_flags2, "DONTSEEKINVISIBLE", 0x4, MF2_DONTSEEKINVISIBLE},
	{FW_flags2, "BLASTED", 0x8, MF2_BLASTED},
	{FW_flags2, "FLY", 0x10, MF2_FLY},
	{FW_flags2, "FLOORCLIP", 0x20, MF2_FLOORCLIP},
	{FW_flags2, "SPAWNFLOAT", 0x40, MF2_SPAWNFLOAT},
	{FW_flags2, "NOTELEPORT", 0x80, MF2_NOTELEPORT},
	{FW_flags2, "RIPPER", 0x100, MF2_RIPPER},
	{FW_flags2, "PUSHABLE", 0x200, MF2_PUSHABLE},
	{FW_flags2, "SLIDESONWALLS", 0x400, MF2_SLIDESONWALLS},
	{FW_flags2, "ONMOBJ", 0x800, MF2_ONMOBJ},
	{FW_flags2, "CANPASS", 0x1000, MF2_CANPASS},
	{FW_flags2, "CANNOTPUSH", 0x2000, MF2_CANNOTPUSH},
	{FW_flags2, "THRUGHOST", 0x4000, MF2_THRUGHOST},
	{FW_flags2, "BOSS", 0x8000, MF2_BOSS},
	{FW_flags2, "DONTTRANSLATE", 0x10000, MF2_DONTTRANSLATE},
	{FW_flags2, "NODAMAGETHRUST", 0x20000, MF2_NODAMAGETHRUST},
	{FW_flags2, "TELESTOMP", 0x40000, MF2_TELESTOMP},
	{FW_flags2, "FLOATBOB", 0x80000, MF2_FLOATBOB},
	{FW_flags2, "THRUACTORS", 0x100000, MF2_THRUACTORS},
	{FW_flags2, "ACTIVATEIMPACT", 0x200000, MF2_ACTIVATEIMPACT},
	{FW_flags2, "CANPUSHWALLS", 0x400000, MF2_CANPUSHWALLS},
	{FW_flags2, "ACTIVATEMCROSS", 0x800000, MF2_ACTIVATEMCROSS},
	{FW_flags2, "ACTIVATEPCROSS", 0x1000000, MF2_ACTIVATEPCROSS},
	{FW_flags2, "CANTLEAVEFLOORPIC", 0x2000000, MF2_CANTLEAVEFLOORPIC},
	{FW_flags2, "NONSHOOTABLE", 0x4000000, MF2_NONSHOOTABLE},
	{FW_flags2, "INVULNERABLE", 0x8000000, MF2_INVULNERABLE},
	{FW_flags2, "DORMANT", 0x10000000, MF2_DORMANT},
	{FW_flags2, "ARGSDEFINED", 0x20000000, MF2_ARGSDEFINED},
	{FW_flags2, "SEEKERMISSILE", 0x40000000, MF2_SEEKERMISSILE},
	{FW_flags2, "REFLECTIVE", 0x80000000, MF2_REFLECTIVE},
	{FW_flags3, "FLOORHUGGER", 0x1, MF3_FLOORHUGGER},
	{FW_flags3, "CEILINGHUGGER", 0x2, MF3_CEILINGHUGGER},
	{FW_flags3, "NORADIUSDMG", 0x4, MF3_NORADIUSDMG},
	{FW_flags3, "GHOST", 0x8, MF3_GHOST},
	{FW_flags3, "ALWAYSPUFF", 0x10, MF3_ALWAYSPUFF},
	{FW_flags3, "SPECIALFLOORCLIP", 0x20, MF3_SPECIALFLOORCLIP},
	{FW_flags3, "DONTSPLASH", 0x40, MF3_DONTSPLASH},
	{FW_flags3, "NOSIGHTCHECK", 0x80, MF3_NOSIGHTCHECK},
	{FW_flags3, "DONTOVERLAP", 0x100, MF3_DONTOVERLAP},
	{FW_flags3, "DONTMORPH", 0x200, MF3_DONTMORPH},
	{FW_flags3, "DONTSQUASH", 0x400, MF3_DONTSQUASH},
	{FW_flags3, "EXPLOCOUNT", 0x800, MF3_EXPLOCOUNT},
	{FW_flags3, "FULLVOLACTIVE", 0x1000, MF3_FULLVOLACTIVE},
	{FW_flags3, "ISMONSTER", 0x2000, MF3_ISMONSTER},
	{FW_flags3, "SKYEXPLODE", 0x4000, MF3_SKYEXPLODE},
	{FW_flags3, "STAYMORPHED", 0x8000, MF3_STAYMORPHED},
	{FW_flags3, "DONTBLAST", 0x10000, MF3_DONTBLAST},
	{FW_flags3, "CANBLAST", 0x20000, MF3_CANBLAST},
	{FW_flags3, "NOTARGET", 0x40000, MF3_NOTARGET},
	{FW_flags3, "DONTGIB", 0x80000, MF3_DONTGIB},
	{FW_flags3, "NOBLOCKMONST", 0x100000, MF3_NOBLOCKMONST},
	{FW_flags3, "CRASHED", 0x200000, MF3_CRASHED},
	{FW_flags3, "FULLVOLDEATH", 0x400000, MF3_FULLVOLDEATH},
	{FW_flags3, "AVOIDMELEE", 0x800000, MF3_AVOIDMELEE},
	{FW_flags3, "SCREENSEEKER", 0x1000000, MF3_SCREENSEEKER},
	{FW_flags3, "FOILINVUL", 0x2000000, MF3_FOILINVUL},
	{FW_flags3, "NOTELEOTHER", 0x4000000, MF3_NOTELEOTHER},
	{FW_flags3, "BLOODLESSIMPACT", 0x8000000, MF3_BLOODLESSIMPACT},
	{FW_flags3, "NOEXPLODEFLOOR", 0x10000000, MF3_NOEXPLODEFLOOR},
	{FW_flags3, "WARNBOT", 0x20000000, MF3_WARNBOT},
	{FW_flags3, "PUFFONACTORS", 0x40000000, MF3_PUFFONACTORS},
	{FW_flags3, "HUNTPLAYERS", 0x80000000, MF3_HUNTPLAYERS},
	{FW_flags4, "NOHATEPLAYERS", 0x1, MF4_NOHATEPLAYERS},
	{FW_flags4, "QUICKTORETALIATE", 0x2, MF4_QUICKTORETALIATE},
	{FW_flags4, "NOICEDEATH", 0x4, MF4_NOICEDEATH},
	{FW_flags4, "BOSSDEATH", 0x8, MF4_BOSSDEATH},
	{FW_flags4, "RANDOMIZE", 0x10, MF4_RANDOMIZE},
	{FW_flags4, "NOSKIN", 0x20, MF4_NOSKIN},
	{FW_flags4, "FIXMAPTHINGPOS", 0x40, MF4_FIXMAPTHINGPOS},
	{FW_flags4, "ACTLIKEBRIDGE", 0x80, MF4_ACTLIKEBRIDGE},
	{FW_flags4, "CALVURDAMAGE", 0x100, MF4_CALVURDAMAGE},
	{FW_flags4, "CANUSEWALLS", 0x200, MF4_CANUSEWALLS},
	{FW_flags4, "MISSILEMORE", 0x400, MF4_MISSILEMORE},
	{FW_flags4, "MISSILEEVENMORE", 0x800, MF4_MISSILEEVENMORE},
	{FW_flags4, "FORCERADIUSDMG", 0x1000, MF4_FORCERADIUSDMG},
	{FW_flags4, "DONTFALL", 0x2000, MF4_DONTFALL},
	{FW_flags4, "SEESDAGGERS", 0x4000, MF4_SEESDAGGERS},
	{FW_flags4, "INCOMBAT", 0x8000, MF4_INCOMBAT},
	{FW_flags4, "LOOKALLAROUND", 0x10000, MF4_LOOKALLAROUND},
	{FW_flags4, "STANDSTILL", 0x20000, MF4_STANDSTILL},
	{FW_flags4, "SPECTRAL", 0x40000, MF4_SPECTRAL},
	{FW_flags4, "SCROLLMOVE", 0x80000, MF4_SCROLLMOVE},
	{FW_flags4, "NOSPLASHALERT", 0x100000, MF4_NOSPLASHALERT},
	{FW_flags4, "SYNCHRONIZED", 0x200000, MF4_SYNCHRONIZED},
	{FW_flags4, "NOTARGETSWITCH", 0x400000, MF4_NOTARGETSWITCH},
	{FW_flags4, "VFRICTION", 0x800000, MF4_VFRICTION},
	{FW_flags4, "DONTHARMCLASS", 0x1000000, MF4_DONTHARMCLASS},
	{FW_flags4, "SHIELDREFLECT", 0x2000000, MF4_SHIELDREFLECT},
	{FW_flags4, "DEFLECT", 0x4000000, MF4_DEFLECT},
	{FW_flags4, "ALLOWPARTICLES", 0x8000000, MF4_ALLOWPARTICLES},
	{FW_flags4, "NOEXTREMEDEATH", 0x10000000, MF4_NOEXTREMEDEATH},
	{FW_flags4, "EXTREMEDEATH", 0x20000000, MF4_EXTREMEDEATH},
	{FW_flags4, "FRIGHTENED", 0x40000000, MF4_FRIGHTENED},
	{FW_flags4, "BOSSSPAWNED", 0x80000000, MF4_BOSSSPAWNED},
	{FW_flags4, "DONTHURTSPECIES", 0x1000000, MF4_DONTHURTSPECIES},
	{FW_flags5, "DONTDRAIN", 0x1, MF5_DONTDRAIN},
	{FW_flags5, "GETOWNER", 0x2, MF5_GETOWNER},
	{FW_flags5, "NODROPOFF", 0x4, MF5_NODROPOFF},
	{FW_flags5, "NOFORWARDFALL", 0x8, MF5_NOFORWARDFALL},
	{FW_flags5, "COUNTSECRET", 0x10, MF5_COUNTSECRET},
	{FW_flags5, "AVOIDINGDROPOFF", 0x20, MF5_AVOIDINGDROPOFF},
	{FW_flags5, "NODAMAGE", 0x40, MF5_NODAMAGE},
	{FW_flags5, "CHASEGOAL", 0x80, MF5_CHASEGOAL},
	{FW_flags5, "BLOODSPLATTER", 0x100, MF5_BLOODSPLATTER},
	{FW_flags5, "OLDRADIUSDMG", 0x200, MF5_OLDRADIUSDMG},
	{FW_flags5, "DEHEXPLOSION", 0x400, MF5_DEHEXPLOSION},
	{FW_flags5, "PIERCEARMOR", 0x800, MF5_PIERCEARMOR},
	{FW_flags5, "NOBLOODDECALS", 0x1000, MF5_NOBLOODDECALS},
	{FW_flags5, "USESPECIAL", 0x2000, MF5_USESPECIAL},
	{FW_flags5, "NOPAIN", 0x4000, MF5_NOPAIN},
	{FW_flags5, "ALWAYSFAST", 0x8000, MF5_ALWAYSFAST},
	{FW_flags5, "NEVERFAST", 0x10000, MF5_NEVERFAST},
	{FW_flags5, "ALWAYSRESPAWN", 0x20000, MF5_ALWAYSRESPAWN},
	{FW_flags5, "NEVERRESPAWN", 0x40000, MF5_NEVERRESPAWN},
	{FW_flags5, "DONTRIP", 0x80000, MF5_DONTRIP},
	{FW_flags5, "NOINFIGHTING", 0x100000, MF5_NOINFIGHTING},
	{FW_flags5, "NOINTERACTION", 0x200000, MF5_NOINTERACTION},
	{FW_flags5, "NOTIMEFREEZE", 0x400000, MF5_NOTIMEFREEZE},
	{FW_flags5, "PUFFGETSOWNER", 0x800000, MF5_PUFFGETSOWNER},
	{FW_flags5, "SPECIALFIREDAMAGE", 0x1000000, MF5_SPECIALFIREDAMAGE},
	{FW_flags5, "SUMMONEDMONSTER", 0x2000000, MF5_SUMMONEDMONSTER},
	{FW_flags5, "NOVERTICALMELEERANGE", 0x4000000, MF5_NOVERTICALMELEERANGE},
	{FW_flags5, "BRIGHT", 0x8000000, MF5_BRIGHT},
	{FW_flags5, "CANTSEEK", 0x10000000, MF5_CANTSEEK},
	{FW_flags5, "INCONVERSATION", 0x20000000, MF5_INCONVERSATION},
	{FW_flags5, "PAINLESS", 0x40000000, MF5_PAINLESS},
	{FW_flags5, "MOVEWITHSECTOR", 0x80000000, MF5_MOVEWITHSECTOR},
	{FW_flags6, "NOBOSSRIP", 0x1, MF6_NOBOSSRIP},
	{FW_flags6, "THRUSPECIES", 0x2, MF6_THRUSPECIES},
	{FW_flags6, "MTHRUSPECIES", 0x4, MF6_MTHRUSPECIES},
	{FW_flags6, "FORCEPAIN", 0x8, MF6_FORCEPAIN},
	{FW_flags6, "NOFEAR", 0x10, MF6_NOFEAR},
	{FW_flags6, "BUMPSPECIAL", 0x20, MF6_BUMPSPECIAL},
	{FW_flags6, "DONTHARMSPECIES", 0x40, MF6_DONTHARMSPECIES},
	{FW_flags6, "STEPMISSILE", 0x80, MF6_STEPMISSILE},
	{FW_flags6, "NOTELEFRAG", 0x100, MF6_NOTELEFRAG},
	{FW_flags6, "TOUCHY", 0x200, MF6_TOUCHY},
	{FW_flags6, "CANJUMP", 0x400, MF6_CANJUMP},
	{FW_flags6, "JUMPDOWN", 0x800, MF6_JUMPDOWN},
	{FW_flags6, "VULNERABLE", 0x1000, MF6_VULNERABLE},
	{FW_flags6, "ARMED", 0x2000, MF6_ARMED},
	{FW_flags6, "FALLING", 0x4000, MF6_FALLING},
	{FW_flags6, "LINEDONE", 0x8000, MF6_LINEDONE},
	{FW_flags6, "NOTRIGGER", 0x10000, MF6_NOTRIGGER},
	{FW_flags6, "SHATTERING", 0x20000, MF6_SHATTERING},
	{FW_flags6, "KILLED", 0x40000, MF6_KILLED},
	{FW_flags6, "BLOCKEDBYSOLIDACTORS", 0x80000, MF6_BLOCKEDBYSOLIDACTORS},
	{FW_flags6, "ADDITIVEPOISONDAMAGE", 0x100000, MF6_ADDITIVEPOISONDAMAGE},
	{FW_flags6, "ADDITIVEPOISONDURATION", 0x200000, MF6_ADDITIVEPOISONDURATION},
	{FW_flags6, "NOMENU", 0x400000, MF6_NOMENU},
	{FW_flags6, "BOSSCUBE", 0x800000, MF6_BOSSCUBE},
	{FW_flags6, "SEEINVISIBLE", 0x1000000, MF6_SEEINVISIBLE},
	{FW_flags6, "DONTCORPSE", 0x2000000, MF6_DONTCORPSE},
	{FW_flags6, "POISONALWAYS", 0x4000000, MF6_POISONALWAYS},
	{FW_flags6, "DOHARMSPECIES", 0x8000000, MF6_DOHARMSPECIES},
	{FW_flags6, "INTRYMOVE", 0x10000000, MF6_INTRYMOVE},
	{FW_flags6, "NOTAUTOAIMED", 0x20000000, MF6_NOTAUTOAIMED},
	{FW_flags6, "NOTONAUTOMAP", 0x40000000, MF6_NOTONAUTOMAP},
	{FW_flags6, "RELATIVETOFLOOR", 0x80000000, MF6_RELATIVETOFLOOR},
	{FW_flags7, "NEVERTARGET", 0x1, MF7_NEVERTARGET},
	{FW_flags7, "NOTELESTOMP", 0x2, MF7_NOTELESTOMP},
	{FW_flags7, "ALWAYSTELEFRAG", 0x4, MF7_ALWAYSTELEFRAG},
	{FW_flags7, "HANDLENODELAY", 0x8, MF7_HANDLENODELAY},
	{FW_flags7, "WEAPONSPAWN", 0x10, MF7_WEAPONSPAWN},
	{FW_flags7, "HARMFRIENDS", 0x20, MF7_HARMFRIENDS},
	{FW_flags7, "BUDDHA", 0x40, MF7_BUDDHA},
	{FW_flags7, "FOILBUDDHA", 0x80, MF7_FOILBUDDHA},
	{FW_flags7, "DONTTHRUST", 0x100, MF7_DONTTHRUST},
	{FW_flags7, "ALLOWPAIN", 0x200, MF7_ALLOWPAIN},
	{FW_flags7, "CAUSEPAIN", 0x400, MF7_CAUSEPAIN},
	{FW_flags7, "THRUREFLECT", 0x800, MF7_THRUREFLECT},
	{FW_flags7, "MIRRORREFLECT", 0x1000, MF7_MIRRORREFLECT},
	{FW_flags7, "AIMREFLECT", 0x2000, MF7_AIMREFLECT},
	{FW_flags7, "HITTARGET", 0x4000, MF7_HITTARGET},
	{FW_flags7, "HITMASTER", 0x8000, MF7_HITMASTER},
	{FW_flags7, "HITTRACER", 0x10000, MF7_HITTRACER},
	{FW_flags7, "FLYCHEAT", 0x20000, MF7_FLYCHEAT},
	{FW_flags7, "NODECAL", 0x40000, MF7_NODECAL},
	{FW_flags7, "FORCEDECAL", 0x80000, MF7_FORCEDECAL},
	{FW_flags7, "LAXTELEFRAGDMG", 0x100000, MF7_LAXTELEFRAGDMG},
	{FW_flags7, "ICESHATTER", 0x200000, MF7_ICESHATTER},
	{FW_flags7, "ALLOWTHRUFLAGS", 0x400000, MF7_ALLOWTHRUFLAGS},
	{FW_flags7, "USEKILLSCRIPTS", 0x800000, MF7_USEKILLSCRIPTS},
	{FW_flags7, "NOKILLSCRIPTS", 0x1000000, MF7_NOKILLSCRIPTS},
	{FW_flags7, "SPRITEANGLE", 0x2000000, MF7_SPRITEANGLE},
	{FW_flags7, "SMASHABLE", 0x4000000, MF7_SMASHABLE},
	{FW_flags7, "NOSHIELDREFLECT", 0x8000000, MF7_NOSHIELDREFLECT},
	{FW_flags7, "FORCEZERORADIUSDMG", 0x10000000, MF7_FORCEZERORADIUSDMG},
	{FW_flags7, "NOINFIGHTSPECIES", 0x20000000, MF7_NOINFIGHTSPECIES},
	{FW_flags7, "FORCEINFIGHTING", 0x40000000, MF7_FORCEINFIGHTING},
	{FW_flags8, "FRIGHTENING", 0x1, MF8_FRIGHTENING},
	{FW_renderflags, "XFLIP", 0x1, RF_XFLIP},
	{FW_renderflags, "YFLIP", 0x2, RF_YFLIP},
	{FW_renderflags, "WALLSPRITE", 0x1000, RF_WALLSPRITE},
	{FW_renderflags, "FLATSPRITE", 0x2000, RF_FLATSPRITE},
	{FW_renderflags, "INVISIBLE", 0x8000, RF_INVISIBLE},
	{FW_renderflags, "FORCEYBILLBOARD", 0x10000, RF_FORCEYBILLBOARD},
	{FW_renderflags, "FORCEXYBILLBOARD", 0x20000, RF_FORCEXYBILLBOARD},
	{FW_renderflags, "ROLLSPRITE", 0x40000, RF_ROLLSPRITE},
	{FW_renderflags, "DONTFLIP", 0x80000, RF_DONTFLIP},
	{FW_renderflags, "ROLLCENTER", 0x100000, RF_ROLLCENTER},
	{FW_renderflags, "MASKROTATION", 0x200000, RF_MASKROTATION},
	{FW_renderflags, "ABSMASKANGLE", 0x400000, RF_ABSMASKANGLE},
	{FW_renderflags, "ABSMASKPITCH", 0x800000, RF_ABSMASKPITCH},
	{FW_renderflags, "INTERPOLATEANGLES", 0x1000000, RF_INTERPOLATEANGLES},
	{FW_renderflags, "DONTINTERPOLATE", 0x4000000, RF_DONTINTERPOLATE},
	{FW_bounceflags, "BOUNCEONWALLS", 0x1, BOUNCE_BOUNCEONWALLS},
	{FW_bounceflags, "BOUNCEONFLOORS", 0x2, BOUNCE_BOUNCEONFLOORS},
	{FW_bounceflags, "BOUNCEONCEILINGS", 0x4, BOUNCE_BOUNCEONCEILINGS},
	{FW_bounceflags, "ALLOWBOUNCEONACTORS", 0x8, BOUNCE_ALLOWBOUNCEONACTORS},
	{FW_bounceflags, "BOUNCEONACTORS", 0x10, BOUNCE_BOUNCEONACTORS},
	{FW_bounceflags, "BOUNCEAUTOOFF", 0x20, BOUNCE_BOUNCEAUTOOFF},
	{FW_bounceflags, "BOUNCELIKEVALTRIN", 0x40, BOUNCE_BOUNCELIKEVALTRIN},
	{FW_bounceflags, "NOWALLBOUNCESND", 0x100, BOUNCE_NOWALLBOUNCESND},
	{FW_bounceflags, "NOBOUNCESOUND", 0x200, BOUNCE_NOBOUNCESOUND},
	{FW_bounceflags, "EXPLODEONWATER", 0x400, BOUNCE_EXPLODEONWATER},
	{FW_bounceflags, "CANBOUNCEWATER", 0x800, BOUNCE_CANBOUNCEWATER},
	{FW_bounceflags, "MBFBOUNCER", 0x1000, BOUNCE_MBFBOUNCER},
	{FW_bounceflags, "BOUNCEAUTOOFFFLOORONLY", 0x2000, BOUNCE_BOUNCEAUTOOFFFLOORONLY},
	{FW_bounceflags, "USEBOUNCESTATE", 0x4000, BOUNCE_USEBOUNCESTATE},
	{FW_bounceflags, "DONTBOUNCEONSHOOTABLES", 0x8000, BOUNCE_DONTBOUNCEONSHOOTABLES},
	{FW_effects, "ROCKETTRAIL", 0x1, FX_ROCKETTRAIL},
	{FW_effects, "GRENADETRAIL", 0x2, FX_GRENADETRAIL},
	{FW_effects, "RESPAWNINVUL", 0x20, FX_RESPAWNINVUL},
	{FW_effects, "VISIBILITYPULSE", 0x40, FX_VISIBILITYPULSE},
	};
	for (const Case &c : cases)
	{
		// Puts the flag's name on any failure reported in this iteration.
		SCOPED_TRACE(c.Name);
		// The enumerator must equal the literal, so a renumbered enumerator fails here before any
		// table is consulted.
		EXPECT_EQ(c.Enumerator, c.Bit);
		// FindFlag gets the base actor class and the bare name with no group prefix. A null result
		// means the flag cannot be reached that way.
		const FFlagDef *def = FindFlag(RUNTIME_CLASS(AActor), c.Name, nullptr);
		const bool scriptonly = def == nullptr;
		if (scriptonly)
			def = ScriptOnlyFlag(c.Name);
		// ASSERT ends the whole test at the first name found in neither place, because def is
		// dereferenced below.
		ASSERT_NE(def, nullptr);
		// The member PlaceOf gives for the row's word is what the record must point at.
		FWordPlace place = PlaceOf(c.Word);
		// Both the offset and the size must match, so a record that names the right bit in the
		// wrong word, or a word of the wrong width, fails.
		EXPECT_EQ(size_t(def->WordOffset), place.Offset);
		EXPECT_EQ(size_t(def->WordSize), place.Size);
		// The record's bit must equal the literal, so the record, the enumerator and the written
		// value all agree.
		EXPECT_EQ(def->Bit, c.Bit);
		// The older name shares its bit with the current one, which the
		// dump prints.
		const char *printed = strcmp(c.Name, "DONTHURTSPECIES") == 0 ? "DONTHARMCLASS" : c.Name;
		// GetFlagName is checked only for flags that FindFlag found by bare name; flags taken from
		// the script-only group skip this check.
		if (!scriptonly)
		{
			// The reverse lookup goes from bit and word offset to a name. For DONTHURTSPECIES it
			// yields DONTHARMCLASS, the name shown for the shared bit.
			EXPECT_STREQ(GetFlagName(c.Bit, def->WordOffset), printed);
		}
	}
}

// These bits have enumerators but no row in the flag tables, so the reverse lookup gives
// "(unknown)" for them.
TEST_F(ActorFlagsTest, TheBitsWithoutAScriptName)
{
	// Pinning the values makes a shift of either enumerator show here.
	EXPECT_EQ(MF8_CARRYPENDING, 0x2u);
	EXPECT_EQ(RF_FULLBRIGHT, 0x10u);
	// The second argument is the member's byte offset, the same kind of offset that records hold
	// in WordOffset.
	EXPECT_STREQ(GetFlagName(MF8_CARRYPENDING, int(offsetof(AActor, flags8))), "(unknown)");
	EXPECT_STREQ(GetFlagName(RF_FULLBRIGHT, int(offsetof(AActor, renderflags))), "(unknown)");
	// The two names are one bit. This is why the DONTHURTSPECIES row expects DONTHARMCLASS as its
	// printed name.
	EXPECT_EQ(MF4_DONTHARMCLASS, MF4_DONTHURTSPECIES);
}

} // namespace

namespace
{

// The script fields of the actor: a view names one component of a vector
// member, and the script's sector field is the C++ member Sector.
TEST_F(ActorFlagsTest, FieldRecordsViewTheirMembers)
{
	// A bare actor made with CreateNew and never spawned into a level; only its members are
	// written and read.
	auto *actor = static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
	actor->pos = DVector3(1., 2., 3.);
	actor->Vel = DVector3(4., 5., 6.);
	// Each component gets a different value from 1 to 8, so a view aimed at the wrong component or
	// member reads the wrong number.
	actor->Scale = DVector2(7., 8.);
	struct Case
	{
		const char *name;
		double value;
	};
	// x, y and z view pos. The velx to velz names and the momx to momz names both view Vel, so
	// velx and momx must each read 4. scalex and scaley view Scale.
	const Case views[] = {{"x", 1.}, {"y", 2.}, {"z", 3.}, {"velx", 4.}, {"vely", 5.}, {"velz", 6.},
	    {"momx", 4.}, {"momy", 5.}, {"momz", 6.}, {"scalex", 7.}, {"scaley", 8.}};
	for (const Case &c : views)
	{
		// The lookup is by script name on the base actor class; a null result fails at once for
		// that name.
		const FieldDesc *field = FindField(RUNTIME_CLASS(AActor), c.name);
		ASSERT_NE(field, nullptr) << c.name;
		// Each view covers one double, not the whole vector.
		EXPECT_EQ(field->FieldSize, sizeof(double)) << c.name;
		double read;
		// The bytes at the record's offset are copied into a double rather than read through a
		// cast pointer. The read then depends only on the offset and size that the record gives.
		memcpy(&read, reinterpret_cast<uint8_t *>(actor) + field->FieldOffset, sizeof(read));
		EXPECT_EQ(read, c.value) << c.name;
	}
	const FieldDesc *sector = FindField(RUNTIME_CLASS(AActor), "CurSector");
	ASSERT_NE(sector, nullptr);
	EXPECT_EQ(sector->FieldOffset, offsetof(AActor, Sector));
	const FieldDesc *movecount = FindField(RUNTIME_CLASS(AActor), "movecount");
	ASSERT_NE(movecount, nullptr);
	// Unlike the views, movecount is recorded as a two-byte field.
	EXPECT_EQ(movecount->FieldSize, 2u);

	// Counts the records whose ClassName is AActor across the whole NativeFieldTable. The total of
	// 171 moves whenever a record is added or removed, so the expected count has to change with
	// the table.
	unsigned records = 0;
	for (const FieldDesc &field : NativeFieldTable)
		records += strcmp(field.ClassName, "AActor") == 0;
	EXPECT_EQ(records, 171u);
}

// The members the base actor script reads and writes by name.
TEST_F(ActorFlagsTest, ScriptedActorMembersHaveRecords)
{
	struct Case
	{
		const char *name;
		size_t offset;
		size_t size;
	};
	// Each name's record must give the member's offset and the size of its type: FName for the
	// three blood types, and int, bool or double for the rest.
	const Case cases[] = {{"BloodType", offsetof(AActor, BloodType), sizeof(FName)},
	    {"BloodType2", offsetof(AActor, BloodType2), sizeof(FName)},
	    {"BloodType3", offsetof(AActor, BloodType3), sizeof(FName)},
	    {"ExplosionDamage", offsetof(AActor, ExplosionDamage), sizeof(int)},
	    {"ExplosionRadius", offsetof(AActor, ExplosionRadius), sizeof(int)},
	    {"DontHurtShooter", offsetof(AActor, DontHurtShooter), sizeof(bool)},
	    {"DeathHeight", offsetof(AActor, DeathHeight), sizeof(double)},
	    {"BurnHeight", offsetof(AActor, BurnHeight), sizeof(double)}};
	for (const Case &c : cases)
	{
		// ASSERT stops the test at the first name without a record, because field is dereferenced
		// below.
		const FieldDesc *field = FindField(RUNTIME_CLASS(AActor), c.name);
		ASSERT_NE(field, nullptr) << c.name;
		// The offset and the size are both checked, so a record with the right offset but the
		// wrong width fails too.
		EXPECT_EQ(field->FieldOffset, c.offset) << c.name;
		EXPECT_EQ(field->FieldSize, c.size) << c.name;
	}
}

} // namespace
