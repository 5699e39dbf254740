// The game, player and inventory opcodes: what scripts ask of the game and
// its players, and the inventory of the activator, of actors by thing ID or
// of every player.

#include "acs/p_acs.h"
#include "acs/p_acsopframe.h"
#include "acs/p_acsrun.h"
#include "actors/info.h"
#include "actors/worldimports.h"
#include "console/g_state.h"
#include "core/name.h"
#include "core/numconv.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "mapspecials/p_things.h"
#include "network/d_netinfo.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "video/v_video.h"

namespace
{

// The fire mode of CheckAmmo that accepts either attack.
constexpr int EitherFire = 2;

// One opcode's run: the frame and the script it belongs to.
struct FGameOps
{
	FACSRunView &Frame;
	DLevelScript &Script;

	// The activator can be null, and so can its player. Every caller below checks for null before
	// using either.
	AActor *Activator() { return Script.GetActivator(); }
	player_t *ActivatorPlayer()
	{
		AActor *self = Activator();
		return self != nullptr ? self->player : nullptr;
	}
	const char *Text(int32_t handle) { return ACS_HandleText(handle); }
	// Reads the next word of the code stream as a string index into the frame's module. This
	// advances the code, so it must run before any later inline operand is fetched.
	const char *DirectText() { return Text(ACS_DirectString(Frame.Module, Frame.FetchInt())); }

	// Answers false when the opcode is not in this group. In that case nothing has been read from
	// the stack or the code stream.
	bool Execute(int opcode);
	void Give(AActor *actor, const char *type, int amount);
	int Check(const char *type);
	int32_t SelectWeapon(const char *type);
	int32_t AmmoCapacity(const char *type);
	void SetAmmoCapacity(const char *type, int capacity);
};

bool ValidPlayer(int playernum)
{
	// Casting to unsigned folds the negative check into one comparison: -1 becomes 4294967295,
	// which is never below MAXPLAYERS. A number in range still needs its slot to be in the game.
	return unsigned(playernum) < unsigned(MAXPLAYERS) && playeringame[playernum];
}

// A user-information value of the player; a player without the copy reads
// 0.
FBaseCVar *UserInfo(player_t &player, ENamedName name)
{
	FBaseCVar **copy = player.userinfo.CheckKey(FName(name));
	return copy != nullptr ? *copy : nullptr;
}

int UserInfoInt(player_t &player, ENamedName name)
{
	FBaseCVar *copy = UserInfo(player, name);
	return copy != nullptr ? copy->GetGenericRep(CVT_Int).AsInt : 0;
}

double UserInfoFloat(player_t &player, ENamedName name)
{
	FBaseCVar *copy = UserInfo(player, name);
	return copy != nullptr ? copy->GetGenericRep(CVT_Float).AsFloat : 0.;
}

int32_t AimDistance(player_t &player)
{
	// Reads the player's autoaim in degrees and turns it into a 32-bit angle, where a full circle
	// is 2^32. When the dmflags2 flag disables autoaim, the result is 0.
	if (dmflags2 & DF2_NO_AUTOAIM)
		return 0;
	double aim = UserInfoFloat(player, NAME_Autoaim);
	// Values outside 0 to 35 are clamped to 35. For 35 degrees, 35 × 4294967296 / 360 ≈
	// 417566264.9, which truncates to 417566264.
	if (aim > 35 || aim < 0)
		aim = 35;
	return TruncToInt32(aim * (4294967296. / 360));
}

int32_t PlayerInfo(int playernum, int selector)
{
	// An absent or out-of-range player answers -1 for every selector. A valid player with an
	// unknown selector answers 0.
	if (!ValidPlayer(playernum))
		return -1;
	player_t &player = players[playernum];
	switch (selector)
	{
	case 0: return UserInfoInt(player, NAME_Team);
	case 1: return AimDistance(player);
	case 2: return UserInfoInt(player, NAME_Color);
	case 3: return UserInfoInt(player, NAME_Gender);
	// True only when the player has this setting and it converts to true. A missing setting reads
	// 0.
	case 4: return UserInfo(player, NAME_NeverSwitchOnPickup) != nullptr &&
		           UserInfo(player, NAME_NeverSwitchOnPickup)->GetGenericRep(CVT_Bool).AsBool;
	case 5: return FloatToFixed(UserInfoFloat(player, NAME_MoveBob));
	case 6: return FloatToFixed(UserInfoFloat(player, NAME_StillBob));
	case 7: return UserInfoInt(player, NAME_PlayerClass);
	case 8: return TruncToInt32(player.FOV);
	case 9: return TruncToInt32(player.DesiredFOV);
	default: return 0;
	}
}

int32_t LevelInfo(int selector)
{
	// Selectors outside 0 to 9 read 0.
	switch (selector)
	{
	case 0: return level.partime;
	case 1: return level.cluster;
	case 2: return level.levelnum;
	case 3: return level.total_secrets;
	case 4: return level.found_secrets;
	case 5: return level.total_items;
	case 6: return level.found_items;
	case 7: return level.total_monsters;
	case 8: return level.killed_monsters;
	case 9: return level.sucktime;
	default: return 0;
	}
}

int32_t GameType()
{
	// The title level is checked first, so it reads 3 even when deathmatch or multiplayer is set.
	// After that, deathmatch reads 2, other multiplayer 1 and single player 0.
	if (gamestate == TitleLevel)
		return 3;
	if (deathmatch != 0)
		return 2;
	return multiplayer ? 1 : 0;
}

int32_t Camera(int playernum)
{
	if (!ValidPlayer(playernum))
		return -1;
	AActor *camera = players[playernum].camera;
	// A camera that is some player's body also reads -1, so only a non-player camera reports its
	// thing ID.
	if (camera == nullptr || camera->player != nullptr)
		return -1;
	return camera->tid;
}

int32_t Input(DLevelScript &script, int playernum, int input)
{
	player_t *player;
	// A negative number means the activator's player. With no activator, or a non-player
	// activator, the answer is 0, the same as for an absent player.
	if (playernum < 0)
	{
		AActor *self = script.GetActivator();
		player = self != nullptr ? self->player : nullptr;
		if (player == nullptr)
			return 0;
	}
	else if (!ValidPlayer(playernum))
		return 0;
	else
		player = &players[playernum];
	return P_Thing_CheckInputNum(player, input);
}

AInventory *ItemOf(AActor *actor, FName type)
{
	return actor != nullptr ? actor->FindInventory(type) : nullptr;
}

void ClearEveryPlayer()
{
	// Only players in the game who have a body are cleared.
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i] && players[i].mo != nullptr)
			players[i].mo->ClearInventory();
	}
}

// The class of an ammunition capacity: named without creating the name,
// with "Ammo" as its direct parent.
PClassActor *AmmoClass(const char *type)
{
	PClassActor *cls = ACS_ActorClass(type, false);
	// Only a direct child of Ammo counts. A class derived from a subclass of Ammo answers null, as
	// does an unknown name.
	if (cls == nullptr || cls->Parent == nullptr || cls->Parent->TypeIdent != FName(NAME_Ammo))
		return nullptr;
	return cls;
}

bool FGameOps::Execute(int opcode)
{
	switch (opcode)
	{
	// --- The game and the level.
	case 90: Frame.Push(DLevelScript::CountPlayers()); break;
	case 91: Frame.Push(GameType()); break;
	case 92: Frame.Push(G_SkillProperty(SKILLP_ACSReturn)); break;
	case 93: Frame.Push(level.time); break;
	case 118: Frame.Push(netgame); break;
	case 135: Frame.Push(!multiplayer); break;
	case 250: Frame.Push(screen != nullptr ? screen->GetWidth() : 0); break;
	case 251: Frame.Push(screen != nullptr ? screen->GetHeight() : 0); break;
	case 255:
	{
		// The name handle on top is replaced by the variable's value, read for the activator. A
		// null handle passes null to DoGetCVar.
		const char *name = Text(Frame.Top());
		Frame.Top() = DLevelScript::DoGetCVar(name != nullptr ? GetCVar(Activator(), name) : nullptr, false);
		break;
	}
	// One operand in, one out: the selector on top is overwritten by the answer.
	case 265: Frame.Top() = LevelInfo(Frame.Top()); break;

	// --- The activator's player.
	case 119:
	{
		player_t *player = ActivatorPlayer();
		Frame.Push(player != nullptr ? UserInfoInt(*player, NAME_Team) : 0);
		break;
	}
	case 120:
	{
		AActor *self = Activator();
		Frame.Push(self != nullptr ? self->health : 0);
		break;
	}
	case 121:
	{
		AInventory *armor = ItemOf(Activator(), NAME_BasicArmor);
		Frame.Push(armor != nullptr ? armor->Amount : 0);
		break;
	}
	case 122:
	{
		player_t *player = ActivatorPlayer();
		Frame.Push(player != nullptr ? player->fragcount : 0);
		break;
	}
	case 247:
	{
		player_t *player = ActivatorPlayer();
		// The player's slot number, taken from its offset in the players array. The answer is -1
		// when the activator is not a player.
		Frame.Push(player != nullptr ? int(player - players) : -1);
		break;
	}
	case 248:
	{
		AActor *self = Activator();
		Frame.Push(self != nullptr ? self->tid : 0);
		break;
	}
	case 264:
	{
		// Reports the Sigil item's health field rather than its amount.
		AInventory *sigil = ItemOf(Activator(), FName("Sigil"));
		Frame.Push(sigil != nullptr ? sigil->health : 0);
		break;
	}
	case 223:
	{
		player_t *player = ActivatorPlayer();
		const char *type = Text(Frame.Top());
		AWeapon *ready = player != nullptr ? static_cast<AWeapon *>(player->ReadyWeapon) : nullptr;
		// True only when the ready weapon's class name equals the given name. A name that yields
		// NAME_None never matches, so an unknown name reads 0.
		Frame.Top() = ready != nullptr && type != nullptr && ready->GetClass()->TypeIdent == FName(type, true) &&
		              FName(type, true) != NAME_None;
		break;
	}
	case 224: Frame.Top() = SelectWeapon(Text(Frame.Top())); break;
	case 341:
	{
		const char *state = Text(Frame.Pop());
		AActor *self = Activator();
		// In single player the mug shot always changes. In multiplayer it changes only when this
		// machine views through the activator, so scripts run for other players leave the local
		// status bar alone.
		if (state != nullptr && (!multiplayer || (self != nullptr && self->CheckLocalView(consoleplayer))))
			WorldImports.StatusBar.SetMugShotState(state, false, false);
		break;
	}

	// --- Players by number.
	case 267: Frame.Top() = ValidPlayer(Frame.Top()); break;
	case 268:
	{
		const int playernum = Frame.Top();
		Frame.Top() = ValidPlayer(playernum) && players[playernum].Bot != nullptr;
		break;
	}
	case 290:
	{
		const int playernum = Frame.Top();
		Frame.Top() = ValidPlayer(playernum) ? players[playernum].CurrentPlayerClass : -1;
		break;
	}
	case 326:
	{
		const int selector = Frame.Pop();
		// Pops the selector, then overwrites the player number beneath it with the answer. The
		// script therefore pushes the number first and the selector second.
		Frame.Top() = PlayerInfo(Frame.Top(), selector);
		break;
	}
	case 344: Frame.Top() = Camera(Frame.Top()); break;
	case 347:
	{
		const int input = Frame.Pop();
		// The input code is on top and popped first; the player number beneath it is replaced by
		// the result.
		Frame.Top() = Input(Script, Frame.Top(), input);
		break;
	}

	// --- Inventory.
	case 142:
		// With no activator, every player's inventory is cleared instead.
		if (AActor *self = Activator())
			self->ClearInventory();
		else
			ClearEveryPlayer();
		break;
	case 143:
	{
		// The amount is on top and popped first; the type handle lies under it.
		const int amount = Frame.Pop();
		Give(Activator(), Text(Frame.Pop()), amount);
		break;
	}
	case 144:
	{
		// The type's string index comes before the amount in the code stream, so it must be
		// fetched first.
		const char *type = DirectText();
		Give(Activator(), type, int32_t(Frame.FetchInt()));
		break;
	}
	case 145:
	{
		const int amount = Frame.Pop();
		DLevelScript::DoTakeInventory(Activator(), Text(Frame.Pop()), amount);
		break;
	}
	case 146:
	{
		const char *type = DirectText();
		DLevelScript::DoTakeInventory(Activator(), type, int32_t(Frame.FetchInt()));
		break;
	}
	case 147: Frame.Top() = Check(Text(Frame.Top())); break;
	case 148: Frame.Push(Check(DirectText())); break;
	case 284:
	{
		const int tid = Frame.Pop();
		// Thing ID 0 means every player here, not the activator.
		if (tid == 0)
			ClearEveryPlayer();
		else
			ACS_ForEachActorWithTID(tid, [](AActor *actor) { actor->ClearInventory(); });
		break;
	}
	case 285:
	{
		const int amount = Frame.Pop();
		const char *type = Text(Frame.Pop());
		const int tid = Frame.Pop();
		// Nothing is given for a non-positive amount or an unreadable type. All three operands are
		// already popped by then, so the stack stays balanced.
		if (amount <= 0 || type == nullptr)
			break;
		if (tid == 0)
			DLevelScript::DoGiveInventory(nullptr, type, amount);
		else
			ACS_ForEachActorWithTID(tid, [&](AActor *actor) { DLevelScript::DoGiveInventory(actor, type, amount); });
		break;
	}
	case 286:
	{
		const int amount = Frame.Pop();
		const char *type = Text(Frame.Pop());
		const int tid = Frame.Pop();
		if (tid == 0)
			DLevelScript::DoTakeInventory(nullptr, type, amount);
		else
			ACS_ForEachActorWithTID(tid, [&](AActor *actor) { DLevelScript::DoTakeInventory(actor, type, amount); });
		break;
	}
	case 287:
	{
		const char *type = Text(Frame.Pop());
		const int tid = Frame.Top();
		AActor *first = tid != 0 ? FirstActorByTID(tid) : nullptr;
		// Only the first actor with the thing ID is checked. ID 0, no match or a null type reads
		// 0.
		Frame.Top() = first != nullptr && type != nullptr ? DLevelScript::DoCheckInventory(first, type, false) : 0;
		break;
	}
	case 336: Frame.Top() = DLevelScript::DoUseInventory(Activator(), Text(Frame.Top())); break;
	case 337:
	{
		const char *type = Text(Frame.Pop());
		const int tid = Frame.Top();
		if (tid == 0)
			Frame.Top() = DLevelScript::DoUseInventory(nullptr, type);
		else
		{
			uint32_t sum = 0;
			// Each actor's result is added as unsigned, so a large total wraps around instead of
			// overflowing a signed int.
			ACS_ForEachActorWithTID(tid, [&](AActor *actor) { sum += uint32_t(DLevelScript::DoUseInventory(actor, type)); });
			Frame.Top() = int32_t(sum);
		}
		break;
	}
	case 271: Frame.Top() = AmmoCapacity(Text(Frame.Top())); break;
	case 272:
	{
		const int capacity = Frame.Pop();
		SetAmmoCapacity(Text(Frame.Pop()), capacity);
		break;
	}
	default: return false;
	}
	return true;
}

void FGameOps::Give(AActor *actor, const char *type, int amount)
{
	// A zero or negative amount, or a null type, gives nothing.
	if (amount > 0 && type != nullptr)
		DLevelScript::DoGiveInventory(actor, type, amount);
}

int FGameOps::Check(const char *type)
{
	AActor *self = Activator();
	// Reads 0 without an activator or without a type name.
	return self != nullptr && type != nullptr ? DLevelScript::DoCheckInventory(self, type, false) : 0;
}

int32_t FGameOps::SelectWeapon(const char *type)
{
	// Answers 1 when the weapon is, or becomes, the one to use. For the ready weapon, any pending
	// switch is cancelled. Another owned weapon becomes pending only if it has ammo for either
	// fire. Anything else answers 0.
	player_t *player = ActivatorPlayer();
	if (player == nullptr)
		return 0;
	PClassActor *cls = ACS_ActorClass(type, false);
	// The class is looked up without creating a name, and only an item the activator owns counts.
	AInventory *item = cls != nullptr ? Activator()->FindInventory(cls) : nullptr;
	if (item == nullptr || !item->IsKindOf(RUNTIME_CLASS(AWeapon)))
		return 0;
	AWeapon *weapon = static_cast<AWeapon *>(item);
	if (player->ReadyWeapon == weapon)
	{
		player->PendingWeapon = WP_NOCHANGE;
		return 1;
	}
	if (!weapon->CheckAmmo(EitherFire, false, false, -1))
		return 0;
	player->PendingWeapon = weapon;
	return 1;
}

int32_t FGameOps::AmmoCapacity(const char *type)
{
	AActor *self = Activator();
	PClassActor *cls = self != nullptr ? AmmoClass(type) : nullptr;
	if (cls == nullptr)
		return 0;
	AInventory *item = self->FindInventory(cls);
	// An owned item reports its own capacity; otherwise the class default's is used. This lets a
	// script read the capacity of ammo it does not hold yet.
	return item != nullptr ? item->MaxAmount : static_cast<AInventory *>(GetDefaultByType(cls))->MaxAmount;
}

void FGameOps::SetAmmoCapacity(const char *type, int capacity)
{
	AActor *self = Activator();
	PClassActor *cls = self != nullptr ? AmmoClass(type) : nullptr;
	if (cls == nullptr)
		return;
	AInventory *item = self->FindInventory(cls);
	if (item == nullptr)
	{
		// An unowned ammo type is given first and its amount set to 0, so setting a capacity never
		// adds ammunition.
		item = self->GiveInventoryType(cls);
		if (item == nullptr)
			return;
		item->Amount = 0;
	}
	item->MaxAmount = capacity;
}

} // namespace

bool ACS_GameOpcode(FACSRunView &frame, int opcode)
{
	// A fresh FGameOps is built for each opcode. It holds only references, so nothing carries over
	// between calls.
	FGameOps ops{frame, *frame.Script};
	return ops.Execute(opcode);
}
