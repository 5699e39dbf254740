// The cheats that carry arguments: giving and taking by name through the
// pawn's script, morphing, the instant kill of what the player aims at, and
// the suicide, which waits for the next thinker tick so that it happens in
// the play simulation's order on every machine.

#include "player/m_cheat.h"

#include "actors/actions/actionargs.h"
#include "combat/p_interaction.h"
#include "combat/p_morph.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/fstring.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/actor_virtual.h"
#include "playsim/p_attacks.h"
#include "video/gi.h"

namespace
{

FVirtualSlot CheatGiveSlot = {"CheatGive"};
FVirtualSlot CheatTakeSlot = {"CheatTake"};

void CallCheatVirtual(player_t *player, FVirtualSlot &slot, const char *item, int amount)
{
	APlayerPawn *pawn = player->mo;
	if (pawn == nullptr)
		return;
	VMFunction *func = FindScriptOverride(pawn, RUNTIME_CLASS(APlayerPawn), slot);
	if (func == nullptr)
		return;
	VMValue params[] = {VMValue(static_cast<DObject *>(pawn)), VMValue(item != nullptr ? item : ""), VMValue(amount)};
	GlobalVMStack.Call(func, params, 3, nullptr, 0);
}

// How the cheat morphs: the Orsek game's body keeps what its style adds.
int CheatMorphStyle()
{
	return gameinfo.gametype == GAME_Orsek ? 12 : 4;
}

void StartSuicide(AActor *pawn)
{
	new DSuicider(pawn);
}

} // namespace

void cht_Give(player_t *player, const char *item, int amount)
{
	CallCheatVirtual(player, CheatGiveSlot, item, amount);
}

void cht_Take(player_t *player, const char *item, int amount)
{
	CallCheatVirtual(player, CheatTakeSlot, item, amount);
}

void cht_Suicide(player_t *player)
{
	if (player->mo != nullptr)
		StartSuicide(player->mo);
}

FString cht_Morph(player_t *player, PClassActor *morphclass, bool quickundo)
{
	if (player->mo == nullptr)
		return FString();
	const int style = CheatMorphStyle();
	if (player->morphTics != 0)
	{
		const PClass *before = player->mo->GetClass();
		if (!P_UndoPlayerMorph(player, player, 0, false))
			return FString();
		if (!quickundo && morphclass != before && P_MorphPlayer(player, player, morphclass, 0, style, nullptr, nullptr))
			return GStrings("TXT_STRANGER");
		return GStrings("TXT_NOTSTRANGE");
	}
	if (P_MorphPlayer(player, player, morphclass, 0, style, nullptr, nullptr))
		return GStrings("TXT_STRANGE");
	return FString();
}

void cht_DoMDK(player_t *player, const char *mod)
{
	AActor *pawn = player->mo;
	if (pawn == nullptr)
	{
		Printf("What do you want to kill outside of a game?\n");
		return;
	}
	if (deathmatch)
		return;
	const DAngle pitch = P_AimLineAttack(pawn, pawn->angle, 8192.);
	P_LineAttack(pawn, pawn->angle, 8192., pitch, 1000000, FName(mod != nullptr ? mod : ""), FName("BulletPuff"));
}

CCMD(mdk)
{
	if (CheckCheatmode())
		return;
	Net_WriteByte(DEM_MDK);
	Net_WriteString(argv.argc() > 1 ? argv[1] : "");
}

IMPLEMENT_CLASS(DSuicider, false, true)
IMPLEMENT_POINTERS_START(DSuicider)
IMPLEMENT_POINTER(Pawn)
IMPLEMENT_POINTERS_END

DSuicider::DSuicider() = default;

DSuicider::DSuicider(AActor *pawn) : Pawn(pawn)
{
}

void DSuicider::Tick()
{
	// The pawn may have gone before this tick (its player left, or a load
	// replaced the level): then there is nobody left to kill.
	if (AActor *pawn = Pawn)
	{
		pawn->flags |= MF_SHOOTABLE;
		pawn->flags2 &= ~MF2_INVULNERABLE;
		const double factor = pawn->DamageFactor;
		pawn->DamageFactor = 1.;
		P_DamageMobj(pawn, pawn, pawn, 1000000, FName("Suicide"));
		pawn->DamageFactor = factor;
		if (pawn->health <= 0)
			pawn->flags &= ~MF_SHOOTABLE;
	}
	Destroy();
}

void DSuicider::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "pawn", Pawn, static_cast<TGCPtr<AActor> *>(nullptr));
}

int APlayerPawn_CheatSuicide(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	auto *self = static_cast<APlayerPawn *>(static_cast<DObject *>(params[0].a));
	if (self->player != nullptr && self->player->mo != nullptr)
		StartSuicide(self->player->mo);
	return 0;
}
REGISTER_ACTION_NATIVE(APlayerPawn, CheatSuicide);
