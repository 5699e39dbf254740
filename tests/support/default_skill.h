#pragma once
// One skill with every setting at its default, the current one, for tests
// that spawn or heal actors: without any skill every factor of the skill
// properties is 0. The skills and the skill setting come back when the
// scope ends.

#include "console/c_cvars.h"
#include "gameflow/g_game.h"
#include "gameflow/g_skill.h"

class FDefaultSkillScope
{
public:
	FDefaultSkillScope() : SavedSkills(AllSkills), SavedSkill(gameskill)
	{
		AllSkills.Clear();
		AllSkills.Push(FSkillInfo());
		Set(0);
	}
	~FDefaultSkillScope()
	{
		AllSkills = SavedSkills;
		Set(SavedSkill);
	}
	FDefaultSkillScope(const FDefaultSkillScope &) = delete;
	FDefaultSkillScope &operator=(const FDefaultSkillScope &) = delete;

private:
	static void Set(int skill)
	{
		UCVarValue v;
		v.AsInt = skill;
		gameskill.ForceSet(v, CVT_Int);
	}

	TArray<FSkillInfo> SavedSkills;
	int SavedSkill;
};
