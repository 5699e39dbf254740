#pragma once
// Skill levels: named bundles of difficulty settings.

#include "core/fstring.h"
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
	SKILLP_AmmoFactor = 0,
	SKILLP_DropAmmoFactor = 1,
	SKILLP_ArmorFactor = 2,
	SKILLP_HealthFactor = 3,
	SKILLP_DamageFactor = 4,
	SKILLP_Aggressiveness = 5,
	SKILLP_MonsterHealth = 6,
	SKILLP_FriendlyHealth = 7,
	SKILLP_KickbackFactor = 8,
};

// Values of FSkillInfo::Infighting.
enum
{
	SKILLINFIGHT_TOTAL = 0x2000,
	SKILLINFIGHT_NONE = 0x4000,
};

// One skill, with the values a skill block starts from.
struct FSkillInfo
{
	FName Name = NAME_None;
	double AmmoFactor = 1.;
	double DoubleAmmoFactor = 2.; // instead of AmmoFactor with the double-ammo setting
	double DropAmmoFactor = -1.;  // -1: the dropping code's own rule
	double DamageFactor = 1.;
	double ArmorFactor = 1.;
	double HealthFactor = 1.;     // of healing given to players
	double KickbackFactor = 1.;
	bool FastMonsters = false;    // halved durations of fast states
	bool SlowMonsters = false;    // doubled durations of slow states
	bool DisableCheats = false;
	bool AutoUseHealth = false;
	bool EasyBossBrain = false;
	bool EasyKey = false;
	bool NoMenu = false;          // not listed in the skill menu
	int RespawnTime = 0;          // tics a dead monster waits before it may respawn; 0 never
	int RespawnLimit = 0;         // how often a monster may respawn; 0 without limit
	double Aggressiveness = 1.;   // 1 minus the given value, within 0..1
	int SpawnFilter = 0;          // the map-thing skill bits that spawn on this skill
	bool InstantReaction = false; // monsters spawn without a reaction time
	int ACSReturn = 0;            // the skill number scripts see
	FString MenuName;             // a leading "$" marks a string-table key
	FString PicName;
	// Menu text by player class display name.
	TMap<FName, FString> PlayerClassNames;
	bool MustConfirm = false;
	FString MustConfirmText;
	char MenuKey = 0;             // lower case
	FString TextColor;            // the colour name in square brackets
	// Class replacements of the skill, by class name both ways.
	TMap<FName, FName> Replace;
	TMap<FName, FName> Replaced;
	double MonsterHealth = 1.;    // of the spawn health of hostile monsters
	double FriendlyHealth = 1.;   // of the spawn health of friendly monsters
	bool NoPain = false;
	int Infighting = 0;           // SKILLINFIGHT_*, 0: the infighting setting decides

	// The text colour range of the menu entry; 11 (no colour) when none is
	// given or no range has the name.
	int GetTextColor() const;

	// The name that replaces a class name, or None.
	FName GetReplacement(FName actorname);
	// The class name that a replacing class name stands in for, or None.
	FName GetReplacedBy(FName actorname);
	// Store a pair, inserting or overwriting; None is stored as given.
	void SetReplacement(FName actorname, FName replacement);
	void SetReplacedBy(FName actorname, FName replacee);
};
template<> struct IsRelocatable<FSkillInfo> : std::true_type {};

// Every skill, in definition order; the "skill" setting indexes it.
extern TArray<FSkillInfo> AllSkills;
// The index of the skill the menu preselects, -1 for none.
extern int DefaultSkill;

// The properties of the current skill with the settings and the level's
// flags folded in; 0 without skills, for a skill setting outside the list or
// for a value outside the table.
int G_SkillProperty(ESkillProperty prop);
double G_SkillProperty(EFSkillProperty prop);
// The current skill's menu text for the console player; valid until the
// next call. "" without skills or for a skill setting outside the list.
const char *G_SkillName();
// Brings the skill setting into the range of AllSkills.
void G_VerifySkill();
