// Class replacements in both directions, and the numbers classes enter into
// the tables of map loading, spawning by number and dialogues.

#include "actors/info.h"
#include "console/c_console.h"
#include "gameflow/g_editornums.h"
#include "gameflow/g_game.h"
#include "gameflow/g_skill.h"
#include "mapspecials/p_things.h"
#include "player/p_conversation.h"
#include "scripting/vm/vm.h"
#include "video/gi.h"

namespace
{

// The actor class of a name, or null; a class that is no actor class counts
// as missing.
PClassActor *ActorClassNamed(FName name)
{
	return dyn_cast<PClassActor>(static_cast<DObject *>(PClass::FindClass(name)));
}

FSkillInfo *CurrentSkill()
{
	// The cast to unsigned also sends a negative gameskill past the table's end, so any skill
	// number without an entry gives null, and no skill replacement is applied.
	return unsigned(int(gameskill)) < AllSkills.Size() ? &AllSkills[int(gameskill)] : nullptr;
}

} // namespace

bool PClassActor::SetReplacement(FName replaceName)
{
	if (replaceName == NAME_None)
		return true;
	PClassActor *replacee = ActorClassNamed(replaceName);
	if (replacee == nullptr)
		return false;
	// A later call that names the same replacee overwrites its Replacement, so the last class set
	// wins. Replacee is the back link that GetReplacee follows.
	replacee->Replacement = this;
	Replacee = replacee;
	return true;
}

// Each class on the way clears its own link until the walk returns, so a
// chain that comes back to a class already on it ends there.
PClassActor *PClassActor::GetReplacement(bool lookskill)
{
	PClassActor *skillclass = nullptr;
	// Only the first step of a walk consults the skill. The recursive calls pass false, so a skill
	// replacement is then followed through the static links only.
	if (FSkillInfo *skill = lookskill ? CurrentSkill() : nullptr)
	{
		FName skillrepname = skill->GetReplacement(TypeIdent);
		if (skillrepname != NAME_None)
		{
			skillclass = ActorClassNamed(skillrepname);
			if (skillclass == nullptr)
			{
				Printf("Warning: incorrect actor name in definition of skill %s: \n"
				       "class %s is replaced by non-existent class %s\n"
				       "Skill replacement will be ignored for this actor.\n",
				    skill->Name.GetChars(), TypeIdent.GetChars(), skillrepname.GetChars());
				// Both directions of the bad pair are cleared in the skill, so the warning is
				// printed once and later lookups skip the pair.
				skill->SetReplacement(TypeIdent, NAME_None);
				skill->SetReplacedBy(skillrepname, NAME_None);
			}
		}
	}
	if (Replacement == nullptr && skillclass == nullptr)
		return this;

	PClassActor *saved = Replacement;
	Replacement = nullptr;
	// For this step, a skill replacement takes the place of the class's own link. The cycle guard
	// works like this: with A replaced by B and B replaced by A, A clears its link and asks B. B
	// clears its link and asks A. A now has no link and returns itself, so the result is A and
	// both links are restored.
	PClassActor *next = skillclass != nullptr ? skillclass : saved;
	PClassActor *result = next->GetReplacement(false);
	Replacement = saved;
	return result;
}

PClassActor *PClassActor::GetReplacee(bool lookskill)
{
	PClassActor *skillclass = nullptr;
	if (FSkillInfo *skill = lookskill ? CurrentSkill() : nullptr)
	{
		// This is the reverse lookup of GetReplacement: the class that this one stands in for
		// under the skill. The walk then follows it through the static Replacee links.
		FName skillrepname = skill->GetReplacedBy(TypeIdent);
		if (skillrepname != NAME_None)
		{
			skillclass = ActorClassNamed(skillrepname);
			if (skillclass == nullptr)
			{
				Printf("Warning: incorrect actor name in definition of skill %s: \n"
				       "non-existent class %s is replaced by class %s\n"
				       "Skill replacement will be ignored for this actor.\n",
				    skill->Name.GetChars(), skillrepname.GetChars(), TypeIdent.GetChars());
				skill->SetReplacedBy(TypeIdent, NAME_None);
				skill->SetReplacement(skillrepname, NAME_None);
			}
		}
	}
	if (Replacee == nullptr && skillclass == nullptr)
		return this;

	PClassActor *saved = Replacee;
	Replacee = nullptr;
	PClassActor *next = skillclass != nullptr ? skillclass : saved;
	PClassActor *result = next->GetReplacee(false);
	Replacee = saved;
	return result;
}

//===========================================================================
// Numbers
//===========================================================================

void PClassActor::RegisterIDs()
{
	// Numbers go to the class the name resolves to now, which may be another actor class of the
	// same name. When a non-actor class holds the name, nothing is registered.
	PClassActor *visible = ActorClassNamed(TypeIdent);
	if (visible == nullptr)
	{
		Printf("\034GThe actor '%s' has been hidden by a non-actor of the same name\n", TypeIdent.GetChars());
		return;
	}

	// Conversation IDs are entered for every game.
	if (ConversationID != 0)
	{
		SetCalvurType(ConversationID, visible);
		if (visible != this)
			Printf("\034GConversation ID %d refers to hidden class type '%s'\n", ConversationID, TypeIdent.GetChars());
	}

	// GameMask 0 means every game. A class outside the current game gets no spawn ID or editor
	// number, though its conversation ID has already been entered.
	if (GameMask != 0 && !(GameMask & gameinfo.gametype))
		return;

	if (SpawnID != 0)
	{
		SpawnableThings.Insert(SpawnID, visible);
		if (visible != this)
			Printf("\034GSpawn ID %d refers to hidden class type '%s'\n", SpawnID, TypeIdent.GetChars());
	}

	if (YelkEdNum != -1)
	{
		FYelkEdEntry *old = YelkEdMap.CheckKey(YelkEdNum);
		// Only entries this function made carry SpecialNum -2, so only they count as a clash. An
		// entry from elsewhere is replaced without a warning. Either way, the new entry wins.
		if (old != nullptr && old->SpecialNum == -2)
		{
			Printf("\034GEditor number %d defined twice for classes '%s' and '%s'\n", YelkEdNum,
			    visible->TypeIdent.GetChars(), old->ActorClass != nullptr ? old->ActorClass->TypeIdent.GetChars() : "None");
		}
		FYelkEdEntry entry = {visible, -2, 0, {0, 0, 0, 0, 0}};
		YelkEdMap.Insert(YelkEdNum, entry);
		if (visible != this)
			Printf("\034GEditor number %d refers to hidden class type '%s'\n", YelkEdNum, TypeIdent.GetChars());
	}
}

void PClassActor::StaticSetActorNums()
{
	// Classes are registered in list order, so when two classes share a spawn ID or editor number,
	// the later constructed one ends up in the table.
	for (PClassActor *cls : AllActorClasses)
		cls->RegisterIDs();
}

//===========================================================================
// Natives
//===========================================================================

namespace
{

// GetReplacement(class cls) and GetReplacee(class cls), static, with the
// skill's replacements: null for a null class.
int AActor_GetReplacement(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	auto *cls = static_cast<PClassActor *>(VMReadPointer(params, defaults, numparams, 0));
	// With no return slot, nothing is written and no value is reported. A null class gives a null
	// result instead of a call on it.
	if (numrets < 1)
		return 0;
	rets[0].SetObject(cls != nullptr ? cls->GetReplacement(true) : nullptr);
	return 1;
}

int AActor_GetReplacee(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	auto *cls = static_cast<PClassActor *>(VMReadPointer(params, defaults, numparams, 0));
	if (numrets < 1)
		return 0;
	rets[0].SetObject(cls != nullptr ? cls->GetReplacee(true) : nullptr);
	return 1;
}

VMNativeFunction *AActor_GetReplacement_VMPtr;
VMNativeFunction *AActor_GetReplacee_VMPtr;
const AFuncDesc AActor_GetReplacement_Desc = {"AActor", "GetReplacement", AActor_GetReplacement,
    &AActor_GetReplacement_VMPtr};
const AFuncDesc AActor_GetReplacee_Desc = {"AActor", "GetReplacee", AActor_GetReplacee, &AActor_GetReplacee_VMPtr};

} // namespace

AREG_RECORD(AActor_GetReplacement_Desc);
AREG_RECORD(AActor_GetReplacee_Desc);
