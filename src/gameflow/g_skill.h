#pragma once
// Skill levels: named bundles of difficulty settings.

#include "core/name.h"
#include "core/tarray.h"

// The integer properties of the current skill.
enum ESkillProperty
{
	SKILLP_FastMonsters = 0,
	SKILLP_Respawn = 1,
	SKILLP_RespawnLimit = 2,
	SKILLP_DisableCheats = 3,
	SKILLP_AutoUseHealth = 4,
	SKILLP_SpawnFilter = 5,
	SKILLP_EasyBossBrain = 6,
	SKILLP_ACSReturn = 7,
	SKILLP_NoPain = 8,
	SKILLP_EasyKey = 9,
	SKILLP_SlowMonsters = 10,
	SKILLP_Infight = 11,
	SKILLP_InstantReaction = 12,
};

// The floating-point properties of the current skill.
enum EFSkillProperty
{
	SKILLP_HealthFactor = 3,
	SKILLP_MonsterHealth = 6,
	SKILLP_FriendlyHealth = 7,
};

// One skill. Until MAPINFO is read, only the fields the console asks about.
struct FSkillInfo
{
	FName Name = NAME_None;
	bool DisableCheats = false;
	bool FastMonsters = false;    // halved durations of fast states
	bool SlowMonsters = false;    // doubled durations of slow states
	bool InstantReaction = false; // monsters spawn without a reaction time
	int Infighting = 0;           // -1 none, 0 as the monsters' kinds decide, 1 total
	double HealthFactor = 1.;     // of healing given to players
	double MonsterHealth = 1.;    // of the spawn health of hostile monsters
	double FriendlyHealth = 1.;   // of the spawn health of friendly monsters
	int SpawnFilter = 0;          // the map-thing skill bits that spawn on this skill
	int RespawnCounter = 0;       // tics a dead monster waits before it may respawn; 0 never
	int RespawnLimit = 0;         // how often a monster may respawn; 0 without limit
	// Class replacements of the skill, by class name both ways.
	TMap<FName, FName> Replacements;
	TMap<FName, FName> Replaced;

	// The name that replaces a class name, or None.
	FName GetReplacement(FName actorname);
	// The class name that a replacing class name stands in for, or None.
	FName GetReplacedBy(FName actorname);
	// Stores a pair; None removes it.
	void SetReplacement(FName actorname, FName replacement);
	void SetReplacedBy(FName actorname, FName replacee);
};
template<> struct IsRelocatable<FSkillInfo> : std::true_type {};

// Every skill, in definition order; the "skill" setting indexes it.
extern TArray<FSkillInfo> AllSkills;
// The index of the skill the menu preselects, -1 for none.
extern int DefaultSkill;

// The property of the current skill; 0 without skills or for a property
// whose data does not exist yet.
int G_SkillProperty(ESkillProperty prop);
// The float property of the current skill; 1 without skills.
double G_SkillPropertyFloat(EFSkillProperty prop);
