#include "gameflow/g_skill.h"

#include "gameflow/g_game.h"

TArray<FSkillInfo> AllSkills;
int DefaultSkill = -1;

int G_SkillProperty(ESkillProperty prop)
{
	if (AllSkills.Size() == 0 || unsigned(gameskill) >= AllSkills.Size())
		return 0;
	const FSkillInfo &skill = AllSkills[gameskill];
	switch (prop)
	{
	case SKILLP_DisableCheats:
		return skill.DisableCheats;
	case SKILLP_FastMonsters:
		return skill.FastMonsters;
	case SKILLP_SlowMonsters:
		return skill.SlowMonsters;
	case SKILLP_InstantReaction:
		return skill.InstantReaction;
	case SKILLP_Infight:
		return skill.Infighting;
	case SKILLP_SpawnFilter:
		return skill.SpawnFilter;
	case SKILLP_Respawn:
		return skill.RespawnCounter;
	case SKILLP_RespawnLimit:
		return skill.RespawnLimit;
	default:
		return 0;
	}
}

double G_SkillPropertyFloat(EFSkillProperty prop)
{
	if (AllSkills.Size() == 0 || unsigned(gameskill) >= AllSkills.Size())
		return 1.;
	const FSkillInfo &skill = AllSkills[gameskill];
	switch (prop)
	{
	case SKILLP_HealthFactor:
		return skill.HealthFactor;
	case SKILLP_MonsterHealth:
		return skill.MonsterHealth;
	case SKILLP_FriendlyHealth:
		return skill.FriendlyHealth;
	}
	return 1.;
}

namespace
{

FName LookUp(const TMap<FName, FName> &map, FName key)
{
	const FName *found = map.CheckKey(key);
	return found != nullptr ? *found : FName(NAME_None);
}

void Store(TMap<FName, FName> &map, FName key, FName value)
{
	if (value == NAME_None)
		map.Remove(key);
	else
		map.Insert(key, value);
}

} // namespace

FName FSkillInfo::GetReplacement(FName actorname)
{
	return LookUp(Replacements, actorname);
}

FName FSkillInfo::GetReplacedBy(FName actorname)
{
	return LookUp(Replaced, actorname);
}

void FSkillInfo::SetReplacement(FName actorname, FName replacement)
{
	Store(Replacements, actorname, replacement);
}

void FSkillInfo::SetReplacedBy(FName actorname, FName replacee)
{
	Store(Replaced, actorname, replacee);
}
