// The console line that tells how a player died.

#include "combat/p_interaction.h"
#include "combat/p_obituary.h"
#include "actors/damagetypes.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/stringtable.h"
#include "network/a_announcer.h"
#include "network/d_netinfo.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"

EXTERN_CVAR(Bool, show_obituaries)

namespace
{

// Looked up by name in the attacker's class, so a class that overrides GetObituary in script can
// supply its own line.
FVirtualSlot GetObituarySlot = {"GetObituary"};

constexpr int ObituaryPrintLevel = 1; // medium
// The expanded line is cut to fit this buffer, NUL included.
constexpr size_t ObituarySize = 1024;

struct FWorldObituary
{
	ENamedName Type;
	const char *Text;
};

// Deaths with no one to blame.
constexpr FWorldObituary WorldObituaries[] = {
    {NAME_Crush, "$OB_CRUSH"},
    {NAME_Fire, "$OB_LAVA"},
    {NAME_Drowning, "$OB_WATER"},
    {NAME_Slime, "$OB_SLIME"},
    {NAME_Falling, "$OB_FALLING"},
    {NAME_Suicide, "$OB_SUICIDE"},
    {NAME_Exit, "$OB_EXIT"},
};

// A linear search of the table; null when the type has no entry, which LookUpObituary then turns
// into "OB_DEFAULT".
const char *WorldObituary(FName type)
{
	for (const FWorldObituary &entry : WorldObituaries)
		if (type == entry.Type)
			return entry.Text;
	return nullptr;
}

// A player's actor that is not the player's own body.
bool IsVoodooDoll(AActor *actor)
{
	return actor != nullptr && actor->player != nullptr && actor->player->mo != actor;
}

// The attacker's script text, or empty when its class has none.
FString AttackerObituary(AActor *attacker, AActor *victim, AActor *inflictor, FName type, int dmgflags)
{
	FString text;
	VMFunction *func = FindScriptOverride(attacker, RUNTIME_CLASS(AActor), GetObituarySlot);
	if (func == nullptr)
		return text;
	// Five arguments in the script's order: the three actors, the damage type's name index, and 1
	// or 0 for whether dmgflags carry HURT_OBITUARY_MARK.
	VMValue params[] = {VMValue(static_cast<DObject *>(attacker)), VMValue(static_cast<DObject *>(victim)),
	    VMValue(static_cast<DObject *>(inflictor)), VMValue(int(type.GetIndex())),
	    VMValue(int((dmgflags & HURT_OBITUARY_MARK) != 0))};
	VMReturn ret;
	ret.StringAt(&text);
	GlobalVMStack.Call(func, params, 5, &ret, 1);
	return text;
}

bool AnnouncerSpoke(AActor *attacker, AActor *victim, FName type)
{
	// A monster attacker is never announced; a null attacker still reaches the announcer. When
	// this returns true, no console line is printed.
	if (attacker != nullptr && attacker->player == nullptr)
		return false;
	return type == NAME_Telefrag ? AnnounceTelefrag(attacker, victim) : AnnounceKill(attacker, victim);
}

// The text to expand: a "$" text is a string-table key; "OB_DEFAULT" stands
// in for none and for a missing key.
const char *LookUpObituary(const char *chosen)
{
	if (chosen == nullptr)
		return GStrings["OB_DEFAULT"];
	if (chosen[0] != '$')
		return chosen;
	const char *found = GStrings[chosen + 1];
	return found != nullptr ? found : GStrings["OB_DEFAULT"];
}

const char *PlayerName(AActor *actor)
{
	return actor->player != nullptr ? actor->player->userinfo.GetName() : nullptr;
}

} // namespace

void ClientObituary(AActor *victim, AActor *inflictor, AActor *attacker, int dmgflags)
{
	// Only the player's own body gets a line: a voodoo doll's death prints nothing.
	if (victim == nullptr || victim->player == nullptr || victim->player->mo != victim || !*show_obituaries)
		return;
	// Killed through a voodoo doll: the means of death is cleared, so the announcer and the
	// damage-type text see NAME_None, and the text becomes "$OB_VOODOO" unless the attacker's text
	// below replaces it.
	const bool voodoo = IsVoodooDoll(inflictor);
	if (voodoo)
		MeansOfDeath = NAME_None;
	const FName type = MeansOfDeath;
	if (AnnouncerSpoke(attacker, victim, type))
		return;

	const FString typeText = DamageTypeDefinition::GetObituary(type);
	// A damage type's own text is used only with no attacker. For example, drowning with no
	// attacker and no damage-type text gives "$OB_WATER".
	const char *chosen = attacker == nullptr && typeText.Len() > 0 ? typeText.GetChars() : WorldObituary(type);
	if (voodoo)
		chosen = "$OB_VOODOO";
	// Declared outside the branch because chosen may point into its buffer until the message is
	// expanded.
	FString hookText;
	if (attacker != nullptr)
	{
		// A self-kill replaces every text chosen above, the voodoo text included.
		if (attacker == victim)
			chosen = "$OB_KILLEDSELF";
		else
		{
			hookText = AttackerObituary(attacker, victim, inflictor, type, dmgflags);
			if (hookText.Len() > 0)
				chosen = hookText.GetChars();
		}
	}
	// With no attacker, or a monster, "%k" expands to the victim's own name.
	if (attacker == nullptr || attacker->player == nullptr)
		attacker = victim;

	const char *text = LookUpObituary(chosen);
	// A string-table entry that is empty prints nothing.
	if (text == nullptr || *text == '\0')
		return;
	char message[ObituarySize];
	SexMessage(text, message, victim->player->userinfo.GetGender(), PlayerName(victim), PlayerName(attacker),
	    sizeof(message));
	Printf(ObituaryPrintLevel, "%s\n", message);
}
