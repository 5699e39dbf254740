// Skill levels: the records, the properties that game code asks for, the
// menu text and the script natives.

#include "gameflow/g_skill.h"

#include "actors/dehacked/dehinfo.h"
#include "actors/info.h"
#include "console/g_state.h"
#include "core/stringtable.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "scripting/vm/vm.h"
#include "video/gi.h"
#include "video/v_textcolors.h"

TArray<FSkillInfo> AllSkills;
int DefaultSkill = -1;

namespace
{

// The current skill, or null without skills or for a setting outside the
// list.
const FSkillInfo *SkillCurrent()
{
	const int index = gameskill;
	if (index < 0 || unsigned(index) >= AllSkills.Size())
		return nullptr;
	return &AllSkills[unsigned(index)];
}

} // namespace

int G_SkillProperty(ESkillProperty prop)
{
	const FSkillInfo *skill = SkillCurrent();
	if (skill == nullptr)
		return 0;
	switch (prop)
	{
	case SKILLP_FastMonsters:
		return skill->FastMonsters || (dmflags & DF_FAST_MONSTERS) ? 1 : 0;
	case SKILLP_Respawn:
		if ((dmflags & DF_MONSTER_RESPAWN) && skill->RespawnTime == 0)
			return gameinfo.defaultrespawntime * 35;
		return skill->RespawnTime;
	case SKILLP_RespawnLimit:
		return skill->RespawnLimit;
	case SKILLP_DisableCheats:
		return skill->DisableCheats;
	case SKILLP_AutoUseHealth:
		return skill->AutoUseHealth;
	case SKILLP_SpawnFilter:
		return skill->SpawnFilter;
	case SKILLP_EasyBossBrain:
		return skill->EasyBossBrain;
	case SKILLP_ACSReturn:
		return skill->ACSReturn;
	case SKILLP_NoPain:
		return skill->NoPain;
	case SKILLP_EasyKey:
		return skill->EasyKey;
	case SKILLP_SlowMonsters:
		return skill->SlowMonsters;
	case SKILLP_Infight:
		// The map's own choice wins over the skill's, and that over the
		// setting's.
		if (level.flags2 & LEVEL2_TOTALINFIGHTING)
			return 1;
		if (level.flags2 & LEVEL2_NOINFIGHTING)
			return -1;
		if (skill->Infighting == SKILLINFIGHT_TOTAL)
			return 1;
		if (skill->Infighting == SKILLINFIGHT_NONE)
			return -1;
		return infighting;
	case SKILLP_InstantReaction:
		return skill->InstantReaction;
	}
	return 0;
}

double G_SkillProperty(EFSkillProperty prop)
{
	const FSkillInfo *skill = SkillCurrent();
	if (skill == nullptr)
		return 0.;
	switch (prop)
	{
	case SKILLP_AmmoFactor:
		return (dmflags2 & DF2_DOUBLE_AMMO) ? skill->DoubleAmmoFactor : skill->AmmoFactor;
	case SKILLP_DropAmmoFactor:
		return skill->DropAmmoFactor;
	case SKILLP_ArmorFactor:
		return skill->ArmorFactor;
	case SKILLP_HealthFactor:
		return skill->HealthFactor;
	case SKILLP_DamageFactor:
		return skill->DamageFactor;
	case SKILLP_Aggressiveness:
		return skill->Aggressiveness;
	case SKILLP_MonsterHealth:
		return skill->MonsterHealth;
	case SKILLP_FriendlyHealth:
		return skill->FriendlyHealth;
	case SKILLP_KickbackFactor:
		return skill->KickbackFactor;
	}
	return 0.;
}

const char *G_SkillName()
{
	static FString name;
	const FSkillInfo *skill = SkillCurrent();
	if (skill == nullptr)
	{
		name = "";
		return name.GetChars();
	}
	const char *text = skill->MenuName.GetChars();
	// Without a pawn there is no class whose name could choose a text.
	const player_t &player = players[consoleplayer];
	if (player.mo != nullptr)
	{
		const auto *type = static_cast<const PClassActor *>(player.mo->GetClass());
		if (const FString *byclass = skill->PlayerClassNames.CheckKey(FName(type->DisplayName.GetChars())))
			text = byclass->GetChars();
	}
	if (*text == '$')
		text = GStrings(text + 1);
	name = text;
	return name.GetChars();
}

void G_VerifySkill()
{
	const int count = int(AllSkills.Size());
	int verified = gameskill;
	if (verified >= count)
		verified = count - 1;
	if (verified < 0)
		verified = 0;
	if (verified == gameskill)
		return;
	// In a game the setting is latched until the new game applies it. Out
	// of one, every machine verifies at the same point of the new game, so
	// the value is set at once: a plain set of this server setting would
	// travel as a change that arrives after the first level had loaded with
	// a skill that does not exist.
	if (gamestate == FullConsole || gamestate == Startup)
	{
		UCVarValue value;
		value.AsInt = verified;
		gameskill.ForceSet(value, CVT_Int);
	}
	else
	{
		gameskill = verified;
	}
}

int FSkillInfo::GetTextColor() const
{
	if (TextColor.IsEmpty())
		return 11;
	const uint8_t *cp = reinterpret_cast<const uint8_t *>(TextColor.GetChars());
	const int color = V_ParseFontColor(cp, 11, 11);
	return color < 0 ? 11 : color;
}

namespace
{

FName SkillLookUp(const TMap<FName, FName> &map, FName key)
{
	const FName *found = map.CheckKey(key);
	return found != nullptr ? *found : FName(NAME_None);
}

} // namespace

FName FSkillInfo::GetReplacement(FName actorname)
{
	return SkillLookUp(Replace, actorname);
}

FName FSkillInfo::GetReplacedBy(FName actorname)
{
	return SkillLookUp(Replaced, actorname);
}

void FSkillInfo::SetReplacement(FName actorname, FName replacement)
{
	Replace.Insert(actorname, replacement);
}

void FSkillInfo::SetReplacedBy(FName actorname, FName replacee)
{
	Replaced.Insert(actorname, replacee);
}

//==========================================================================
//
// Script natives of Object
//
//==========================================================================

namespace
{

int Object_G_SkillPropertyInt(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const int which = VMReadInt(params, defaults, numparams, 0);
	if (numrets < 1)
		return 0;
	// Numbers outside the table answer 0, as the property itself does.
	rets[0].SetInt(which >= 0 && which <= SKILLP_InstantReaction ? G_SkillProperty(ESkillProperty(which)) : 0);
	return 1;
}

int Object_G_SkillPropertyFloat(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	const int which = VMReadInt(params, defaults, numparams, 0);
	if (numrets < 1)
		return 0;
	rets[0].SetFloat(which >= 0 && which <= SKILLP_KickbackFactor ? G_SkillProperty(EFSkillProperty(which)) : 0.);
	return 1;
}

VMNativeFunction *Object_G_SkillPropertyInt_VMPtr;
VMNativeFunction *Object_G_SkillPropertyFloat_VMPtr;
const AFuncDesc Object_G_SkillPropertyInt_Desc = {"DObject", "G_SkillPropertyInt", Object_G_SkillPropertyInt,
    &Object_G_SkillPropertyInt_VMPtr};
const AFuncDesc Object_G_SkillPropertyFloat_Desc = {"DObject", "G_SkillPropertyFloat", Object_G_SkillPropertyFloat,
    &Object_G_SkillPropertyFloat_VMPtr};

} // namespace

AREG_RECORD(Object_G_SkillPropertyInt_Desc);
AREG_RECORD(Object_G_SkillPropertyFloat_Desc);
