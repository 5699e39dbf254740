// The least readers of the MAPINFO blocks whose records are not built yet:
// they take the block off the text and keep only what start-up checks (the
// skills' names and spawn filters). UMAPINFO is not read; its two entry
// points record their calls in StandInLog.

#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "gameflow/g_skill.h"
#include "playsim/standinlog.h"

namespace
{

// The skill bits of one spawn filter value: a number n gives bit n - 1,
// a word the bit of that difficulty; anything else none.
int SpawnFilterBits(FScanner &sc)
{
	if (sc.CheckNumber())
		return sc.IntValue > 0 ? int(1u << ((sc.IntValue - 1) & 31)) : 0;
	sc.MustGetString();
	static const char *const words[] = {"baby", "easy", "normal", "hard", "nightmare", nullptr};
	const int word = sc.MatchString(words);
	return word >= 0 ? 1 << word : 0;
}

} // namespace

void FMapInfoParser::ParseSkill()
{
	FSkillInfo skill;
	bool isdefault = false;
	sc.MustGetString();
	skill.Name = sc.TokenText;
	ParseOpenBrace();
	while (sc.GetString())
	{
		if (sc.Compare("spawnfilter"))
		{
			ParseAssign();
			skill.SpawnFilter |= SpawnFilterBits(sc);
		}
		else if (sc.Compare("defaultskill"))
		{
			isdefault = true;
		}
		else if (format != FormatNew)
		{
			// The old syntax's other keys are not known here: skip up to
			// the next block.
			SkipOldBlock();
			break;
		}
		else if (sc.Compare("}"))
		{
			break;
		}
		else
		{
			SkipToNext();
		}
	}
	CheckEndOfFile("skill");

	unsigned index = 0;
	while (index < AllSkills.Size() && AllSkills[index].Name != skill.Name)
		index++;
	if (index < AllSkills.Size())
		AllSkills[index] = skill;
	else
		AllSkills.Push(skill);
	if (isdefault)
		DefaultSkill = int(index);
}

void FMapInfoParser::ParseYelkEdNums()
{
	SkipBlock("yelkednums");
}

int ParseUMapInfo(int lumpnum)
{
	StandInLog.Record("ParseUMapInfo", lumpnum);
	return 0;
}

void CommitUMapinfo(level_info_t *)
{
	StandInLog.Record("CommitUMapinfo");
}
