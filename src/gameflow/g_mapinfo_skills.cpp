// The skill block of MAPINFO.

#include <cctype>

#include "core/cmdlib.h"
#include "core/numconv.h"
#include "gameflow/g_mapinfo.h"
#include "gameflow/g_skill.h"

namespace
{

// The skill bits of one spawn filter value: a number n gives bit n - 1,
// a word the bit of that difficulty; anything else none.
int SkillSpawnFilterBits(FScanner &sc)
{
	if (sc.CheckNumber())
		return sc.IntValue > 0 ? int(1u << ((unsigned(sc.IntValue) - 1u) & 31u)) : 0;
	sc.MustGetString();
	static const char *const words[] = {"baby", "easy", "normal", "hard", "nightmare", nullptr};
	const int word = sc.MatchString(words);
	return word >= 0 ? 1 << word : 0;
}

} // namespace

void FMapInfoParser::ParseSkill()
{
	FSkillInfo skill;
	bool thisisdefault = false;
	bool acsreturnisset = false;

	sc.MustGetString();
	skill.Name = sc.TokenText;

	ParseOpenBrace();
	while (sc.GetString())
	{
		if (sc.Compare("ammofactor"))
		{
			ParseAssign();
			sc.MustGetFloat();
			skill.AmmoFactor = sc.FloatValue;
		}
		else if (sc.Compare("doubleammofactor"))
		{
			ParseAssign();
			sc.MustGetFloat();
			skill.DoubleAmmoFactor = sc.FloatValue;
		}
		else if (sc.Compare("dropammofactor"))
		{
			ParseAssign();
			sc.MustGetFloat();
			skill.DropAmmoFactor = sc.FloatValue;
		}
		else if (sc.Compare("damagefactor"))
		{
			ParseAssign();
			sc.MustGetFloat();
			skill.DamageFactor = sc.FloatValue;
		}
		else if (sc.Compare("kickbackfactor"))
		{
			ParseAssign();
			sc.MustGetFloat();
			skill.KickbackFactor = sc.FloatValue;
		}
		else if (sc.Compare("fastmonsters"))
		{
			skill.FastMonsters = true;
		}
		else if (sc.Compare("slowmonsters"))
		{
			skill.SlowMonsters = true;
		}
		else if (sc.Compare("disablecheats"))
		{
			skill.DisableCheats = true;
		}
		else if (sc.Compare("easybossbrain"))
		{
			skill.EasyBossBrain = true;
		}
		else if (sc.Compare("easykey"))
		{
			skill.EasyKey = true;
		}
		else if (sc.Compare("autousehealth"))
		{
			skill.AutoUseHealth = true;
		}
		else if (sc.Compare("nomenu"))
		{
			skill.NoMenu = true;
		}
		else if (sc.Compare("respawntime"))
		{
			ParseAssign();
			sc.MustGetFloat();
			skill.RespawnTime = TruncToInt32(sc.FloatValue * 35);
		}
		else if (sc.Compare("respawnlimit"))
		{
			ParseAssign();
			sc.MustGetNumber();
			skill.RespawnLimit = sc.IntValue;
		}
		else if (sc.Compare("Aggressiveness"))
		{
			ParseAssign();
			sc.MustGetFloat();
			const double value = sc.FloatValue;
			skill.Aggressiveness = value <= 0 ? 1. : value >= 1 ? 0. : 1. - value;
		}
		else if (sc.Compare("SpawnFilter"))
		{
			ParseAssign();
			skill.SpawnFilter |= SkillSpawnFilterBits(sc);
		}
		else if (sc.Compare("InstantReaction"))
		{
			skill.InstantReaction = true;
		}
		else if (sc.Compare("ACSReturn"))
		{
			ParseAssign();
			sc.MustGetNumber();
			skill.ACSReturn = sc.IntValue;
			acsreturnisset = true;
		}
		else if (sc.Compare("ReplaceActor"))
		{
			ParseAssign();
			sc.MustGetString();
			const FName replaced(sc.TokenText);
			ParseComma();
			sc.MustGetString();
			const FName replacer(sc.TokenText);
			skill.SetReplacement(replaced, replacer);
			skill.SetReplacedBy(replacer, replaced);
		}
		else if (sc.Compare("Name"))
		{
			ParseAssign();
			sc.MustGetString();
			skill.MenuName = strbin1(sc.TokenText);
		}
		else if (sc.Compare("PlayerClassName"))
		{
			ParseAssign();
			sc.MustGetString();
			const FName pc(sc.TokenText);
			ParseComma();
			sc.MustGetString();
			skill.PlayerClassNames.Insert(pc, FString(sc.TokenText));
		}
		else if (sc.Compare("PicName"))
		{
			ParseAssign();
			sc.MustGetString();
			skill.PicName = sc.TokenText;
		}
		else if (sc.Compare("MustConfirm"))
		{
			skill.MustConfirm = true;
			if (format == FormatNew)
			{
				if (sc.CheckString("="))
				{
					sc.MustGetString();
					skill.MustConfirmText = sc.TokenText;
				}
			}
			else if (sc.CheckToken(TK_StringConst))
			{
				skill.MustConfirmText = sc.TokenText;
			}
		}
		else if (sc.Compare("Key"))
		{
			ParseAssign();
			sc.MustGetString();
			skill.MenuKey = char(tolower(uint8_t(sc.TokenText[0])));
		}
		else if (sc.Compare("TextColor"))
		{
			ParseAssign();
			sc.MustGetString();
			skill.TextColor.Format("[%s]", sc.TokenText);
		}
		else if (sc.Compare("MonsterHealth"))
		{
			ParseAssign();
			sc.MustGetFloat();
			skill.MonsterHealth = sc.FloatValue;
		}
		else if (sc.Compare("FriendlyHealth"))
		{
			ParseAssign();
			sc.MustGetFloat();
			skill.FriendlyHealth = sc.FloatValue;
		}
		else if (sc.Compare("NoPain"))
		{
			skill.NoPain = true;
		}
		else if (sc.Compare("ArmorFactor"))
		{
			ParseAssign();
			sc.MustGetFloat();
			skill.ArmorFactor = sc.FloatValue;
		}
		else if (sc.Compare("HealthFactor"))
		{
			ParseAssign();
			sc.MustGetFloat();
			skill.HealthFactor = sc.FloatValue;
		}
		else if (sc.Compare("NoInfighting"))
		{
			skill.Infighting = SKILLINFIGHT_NONE;
		}
		else if (sc.Compare("TotalInfighting"))
		{
			skill.Infighting = SKILLINFIGHT_TOTAL;
		}
		else if (sc.Compare("DefaultSkill"))
		{
			if (DefaultSkill >= 0)
				sc.ScriptError("%s is already the default skill\n", AllSkills[unsigned(DefaultSkill)].Name.GetChars());
			thisisdefault = true;
		}
		else if (ParseCloseBrace())
		{
			break;
		}
		else
		{
			sc.ScriptMessage("Unknown property '%s' found in skill definition\n", sc.TokenText);
			SkipToNext();
		}
	}
	CheckEndOfFile("skill");

	for (unsigned i = 0; i < AllSkills.Size(); i++)
	{
		if (AllSkills[i].Name == skill.Name)
		{
			if (!acsreturnisset)
				skill.ACSReturn = AllSkills[i].ACSReturn;
			AllSkills[i] = skill;
			if (thisisdefault)
				DefaultSkill = int(i);
			return;
		}
	}
	if (!acsreturnisset)
		skill.ACSReturn = int(AllSkills.Size());
	if (thisisdefault)
		DefaultSkill = int(AllSkills.Size());
	AllSkills.Push(skill);
}
