#include "gameflow/g_skill.h"

#include "gameflow/g_game.h"

TArray<FSkillInfo> AllSkills;

int G_SkillProperty(ESkillProperty prop)
{
	if (AllSkills.Size() == 0 || unsigned(gameskill) >= AllSkills.Size())
		return 0;
	const FSkillInfo &skill = AllSkills[gameskill];
	switch (prop)
	{
	case SKILLP_DisableCheats:
		return skill.DisableCheats;
	default:
		return 0;
	}
}
