// The execution of net commands read back from an executed tic. Every
// command consumes exactly its arguments, whatever the game state or the
// outcome, so that the next command is always read from its own code byte;
// the lengths match Net_SkipCommand's table.

#include <cstring>

#include "acs/p_acs.h"
#include "actors/info.h"
#include "actors/worldimports.h"
#include "combat/p_effects.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "core/cmdlib.h"
#include "core/i_error.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/portal.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "network/d_protocol.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "player/m_cheat.h"
#include "player/p_conversation.h"
#include "player/weaponslots.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_map.h"
#include "scripting/vm/events.h"
#include "sound/s_sound.h"
#include "video/gi.h"
#include "video/v_font.h"
#include "video/v_video.h"

namespace
{

constexpr int TEAM_NONE = 255;
// The chat sound plays on the voice channel as interface sound.
constexpr int CHAN_CHAT = 34;
constexpr float NoAttenuation = 0;

// An actor class by name, without making a new name for a text that none
// has; null for anything else.
PClassActor *FindActorClass(const char *name)
{
	PClass *cls = PClass::FindClass(name);
	if (cls == nullptr || !cls->IsKindOf(RUNTIME_CLASS(PClassActor)))
		return nullptr;
	return static_cast<PClassActor *>(cls);
}

// Reads the who byte and the text before any check, so a message this machine does not show still
// leaves the stream at the next command. Bit 0 of who asks for team chat and bit 1 for the starred
// form.
void DoSay(int player, uint8_t **stream)
{
	const int who = ReadByte(stream);
	FString text = ReadStringConst(stream);
	// CleanseString edits the text in place through the locked buffer, and UnlockBuffer must
	// follow before the FString is used again.
	CleanseString(text.LockBuffer());
	text.UnlockBuffer();
	const char *name = players[player].userinfo.GetName();
	const int team = players[player].userinfo.GetTeam();

	// A speaker without a team always talks to everyone: who = 1 with team 255 takes this branch
	// and prints as public chat.
	if ((who & 1) == 0 || team == TEAM_NONE)
	{
		if (who & 2)
			Printf(MSG_CHAT, "\x1c+* %s\x1c+%s\x1c+\n", name, text.GetChars());
		else
			Printf(MSG_CHAT, "%s\x1c*: %s\x1c*\n", name, text.GetChars());
	}
	else if (players[consoleplayer].userinfo.GetTeam() == team)
	{
		// Team chat is shown only on machines whose console player is on the speaker's team.
		if (who & 2)
			Printf(MSG_TEAMCHAT, "\x1c+* (%s\x1c+)%s\x1c+\n", name, text.GetChars());
		else
			Printf(MSG_TEAMCHAT, "(%s\x1c!): %s\x1c!\n", name, text.GetChars());
	}
	else
	{
		// A team message for another team prints nothing and plays no sound here, though its bytes
		// were already read.
		return;
	}
	// Reached only after a message was printed, so the sound never plays for a hidden team
	// message.
	S_Sound(CHAN_CHAT, FSoundID(gameinfo.chatSound.GetChars()), 1, NoAttenuation);
}

// Needs a running, unpaused level and a body. needlive additionally refuses a dead player:
// DoUseAll passes false, while single use and drop pass true.
bool CanUseItems(int player, bool needlive)
{
	return gamestate == InLevel && paused == 0 && players[player].mo != nullptr &&
	       !(needlive && players[player].playerstate == EPlayerState::Dead);
}

void DoUseAll(int player)
{
	if (!CanUseItems(player, false))
		return;
	AActor *mo = players[player].mo;
	// May be null when no such class exists; then no item is skipped as a puzzle item.
	PClass *puzzle = PClass::FindClass(NAME_PuzzleItem);
	for (AInventory *item = mo->Inv; item != nullptr;)
	{
		// Using an item may take it out of the chain.
		AInventory *next = item->Inv;
		// Only items shown on the inventory bar are used, and puzzle items never are.
		if ((item->ItemFlags & IF_INVBAR) && (puzzle == nullptr || !item->IsKindOf(puzzle)))
			mo->UseInventory(item);
		item = next;
	}
}

// A linear walk of the owner's chain; null when no item in it has the id.
AInventory *FindItemById(AActor *mo, uint32_t id)
{
	for (AInventory *item = mo->Inv; item != nullptr; item = item->Inv)
	{
		if (item->inventoryid == id)
			return item;
	}
	return nullptr;
}

// Any player's command toggles the pause, whoever set it.
void DoPause(int player)
{
	if (gamestate != InLevel)
		return;
	if (paused == 0)
	{
		// Stores the player plus one so that 0 keeps meaning not paused: player 2 pausing gives
		// paused = 3.
		paused = player + 1;
		S_PauseSound(false, false);
	}
	else
	{
		paused = 0;
		S_ResumeSound(false);
	}
	V_SetBorderNeedRefresh();
}

// Both strings are read before the state check so the stream stays aligned. gameaction is set in
// every state, and outside a level the previous file and description are left as they were.
void DoSave(int player, uint8_t **stream)
{
	FString file = ReadStringConst(stream);
	const char *description = ReadStringConst(stream);
	if (gamestate == InLevel)
	{
		// Another machine only names the file: whatever folder it gives, the
		// save goes to this machine's save folder.
		if (player != consoleplayer)
		{
			// Cuts at the last backslash, then at the last slash: "a\b/c.zds" becomes "b/c.zds",
			// then "c.zds".
			long slash = file.LastIndexOf('\\');
			if (slash >= 0)
				file = file.Mid(slash + 1);
			slash = file.LastIndexOf('/');
			if (slash >= 0)
				file = file.Mid(slash + 1);
			file = G_BuildSaveName(file.GetChars(), -1);
		}
		savegamefile = file;
		savedescription = description;
	}
	gameaction = EGameAction::SaveGame;
}

bool IsFriendSummon(int type)
{
	return type == DEM_SUMMONFRIEND || type == DEM_SUMMONFRIEND2 || type == DEM_SUMMONMBF;
}

bool IsFoeSummon(int type)
{
	return type == DEM_SUMMONFOE || type == DEM_SUMMONFOE2;
}

// The extra fields of the "2" commands are read before the class is checked, so an unknown class
// still consumes its angle word, tid word, special byte and five longs.
void DoSummon(int type, int player, uint8_t **stream)
{
	const char *classname = ReadStringConst(stream);
	const bool extras = type == DEM_SUMMON2 || type == DEM_SUMMONFRIEND2 || type == DEM_SUMMONFOE2;
	int angle = 0, tid = 0, special = 0, args[5] = {};
	if (extras)
	{
		angle = ReadWord(stream);
		tid = ReadWord(stream);
		special = ReadByte(stream);
		for (int &arg : args)
			arg = ReadLong(stream);
	}

	PClassActor *cls = FindActorClass(classname);
	AActor *source = players[player].mo;
	if (cls == nullptr || source == nullptr)
		return;
	const AActor *def = GetDefaultByType(cls);
	// A missile class is fired from the player instead of being placed, and the extra fields are
	// then not applied.
	if (def->flags & MF_MISSILE)
	{
		P_SpawnPlayerMissile(source, cls);
		return;
	}

	// The spot lies straight ahead, clear of both radii: a class of radius 20 and a player of
	// radius 16 give 56 units. The new actor stands 8 units above the player's feet.
	const double dist = def->radius * 2 + source->radius;
	const DVector2 spot =
	    P_GetOffsetPosition(source->pos.X, source->pos.Y, dist * source->angle.Cos(), dist * source->angle.Sin());
	// With ALLOW_REPLACE the spawned actor may be of a replacement class.
	AActor *spawned = AActor::StaticSpawn(cls, DVector3(spot, source->pos.Z + 8), ALLOW_REPLACE);
	if (spawned == nullptr)
		return;

	if (IsFriendSummon(type))
	{
		// The monster total drops only when a counted monster is newly made friendly, so a summon
		// that is already friendly takes nothing off.
		if ((spawned->flags & MF_COUNTKILL) && !(spawned->flags & MF_FRIENDLY))
			level.total_monsters--;
		spawned->flags |= MF_FRIENDLY;
		spawned->FriendPlayer = uint8_t(player + 1);
		spawned->LastHeard = source;
		spawned->health = spawned->SpawnHealth();
		if (type == DEM_SUMMONMBF)
			spawned->flags3 |= MF3_NOBLOCKMONST;
	}
	else if (IsFoeSummon(type))
	{
		spawned->flags &= ~MF_FRIENDLY;
		spawned->FriendPlayer = 0;
		spawned->health = spawned->SpawnHealth();
	}

	if (extras)
	{
		// The angle word is subtracted from the player's facing: facing 90 with a word of 30 gives
		// 60.
		spawned->angle = source->angle - DAngle(double(angle));
		spawned->tid = tid;
		spawned->special = special;
		for (int i = 0; i < 5; i++)
			spawned->args[i] = args[i];
		// Only a non-zero tid is entered in the tid hash.
		if (tid != 0)
			spawned->AddToHash();
	}
}

// One byte applies to every player in the game. The message prints only where the console player's
// own FOV differs, and adds " for everyone" on the arbitrator's machine.
void DoFovForAll(uint8_t **stream)
{
	const float fov = float(ReadByte(stream));
	if (fov != players[consoleplayer].DesiredFOV)
		Printf("FOV%s set to %g\n", consoleplayer == Net_Arbitrator ? " for everyone" : "", double(fov));
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i])
			players[i].DesiredFOV = fov;
	}
}

// Reads a script command's count and longs: every long is consumed, at most
// four are passed on.
int ReadScriptArgs(int count, int (&args)[4], uint8_t **stream)
{
	// For a count of 6, six longs are read, the first four are kept, and 4 is returned.
	for (int i = 0; i < count; i++)
	{
		const int value = ReadLong(stream);
		if (i < 4)
			args[i] = value;
	}
	return count < 4 ? count : 4;
}

void StartScript(int player, int script, const int (&args)[4], int count, int flags)
{
	if (AActor *mo = players[player].mo)
		P_StartScript(mo, nullptr, script, level.MapName.GetChars(), args, count, flags);
}

// Layout: a script word, a count byte, then that many longs.
void DoRunScript(int type, int player, uint8_t **stream)
{
	const int script = ReadWord(stream);
	int args[4] = {};
	const int count = ReadScriptArgs(ReadByte(stream), args, stream);
	StartScript(player, script, args, count, type == DEM_RUNSCRIPT2 ? 10 : 8);
}

// The head byte holds the count in its low seven bits and a flag in the top bit: 130 gives two
// arguments and flags 10, as for RUNSCRIPT2.
void DoRunNamedScript(int player, uint8_t **stream)
{
	const char *name = ReadStringConst(stream);
	const int head = ReadByte(stream);
	int args[4] = {};
	const int count = ReadScriptArgs(head & 127, args, stream);
	// A named script goes by the negated index of its name.
	StartScript(player, -FName(name).GetIndex(), args, count, (head & 128) ? 10 : 8);
}

// Toggles the crouch direction, and only for a living player who is not frozen and whose old
// buttons lack the 4 bit.
void DoCrouch(int player)
{
	player_t &p = players[player];
	if (gamestate == InLevel && p.mo != nullptr && p.health > 0 && !(p.oldbuttons & 4) && !P_IsPlayerTotallyFrozen(&p))
		p.crouching = p.crouchdir < 0 ? 1 : -1;
}

// The check only queues a second command, so the autosave itself happens when that command is
// executed. It never does so in multiplayer or demo playback.
void DoCheckAutosave()
{
	// Saving goes through the stream, so that every machine saves on the
	// same tic.
	if (!multiplayer && !demoplayback && players[consoleplayer].playerstate == EPlayerState::Live &&
	    disableautosave <= 1 && autosavecount != 0)
		Net_WriteByte(DEM_DOAUTOSAVE);
}

// An unknown class reaches cht_Morph as null. An empty reply is reported as a failure, and only on
// the morphing player's own machine.
void DoMorph(int player, uint8_t **stream)
{
	PClassActor *cls = FindActorClass(ReadStringConst(stream));
	const FString message = cht_Morph(&players[player], cls, false);
	if (player == consoleplayer)
		Printf("%s\n", message.IsNotEmpty() ? message.GetChars() : "Morph failed.");
}

void DoController(int type, uint8_t **stream)
{
	const int who = ReadByte(stream);
	// The byte comes from another machine: no slot past the eight.
	if (who >= MAXPLAYERS)
		return;
	const bool add = type == DEM_ADDCONTROLLER;
	players[who].settings_controller = add;
	// Only the affected player and the arbitrator see the message.
	if (consoleplayer == who || consoleplayer == Net_Arbitrator)
		Printf(add ? "%s has been added to the controller list.\n" : "%s has been removed from the controller list.\n",
		    players[who].userinfo.GetName());
}

// Passes each thinker the iterator yields for the class to act, cast to an actor.
template<class Act>
void ForEachOfExactClass(PClassActor *cls, Act act)
{
	FThinkerIterator it(cls);
	while (DThinker *thinker = it.Next(true))
		act(static_cast<AActor *>(thinker));
}

// Counts only monsters that are not dormant and that Massacre reports as killed.
int KillAllOfClass(PClassActor *cls)
{
	int killed = 0;
	ForEachOfExactClass(cls, [&](AActor *actor) {
		if (!(actor->flags2 & MF2_DORMANT) && (actor->flags3 & MF3_ISMONSTER) && actor->Massacre())
			killed++;
	});
	return killed;
}

// A player's body is never removed but sets metplayer. An item whose owner is alive stays, while
// one with a dead owner (health 0) is removed. Everything else is taken off the counters and
// destroyed.
int RemoveAllOfClass(PClassActor *cls, bool &metplayer)
{
	int removed = 0;
	ForEachOfExactClass(cls, [&](AActor *actor) {
		if (actor->player != nullptr)
		{
			metplayer = true;
			return;
		}
		if (actor->IsKindOf(RUNTIME_CLASS(AInventory)))
		{
			AActor *owner = static_cast<AInventory *>(actor)->Owner;
			if (owner != nullptr && owner->health > 0)
				return;
		}
		actor->ClearCounters();
		actor->Destroy();
		removed++;
	});
	return removed;
}

void DoKillOrRemove(int type, uint8_t **stream)
{
	const char *classname = ReadStringConst(stream);
	PClassActor *cls = FindActorClass(classname);
	if (cls == nullptr)
	{
		Printf("%s is not an actor class.\n", classname);
		return;
	}
	// When the class has a different replacement, that class gets the same pass. The counts are
	// summed into one message under the name that was typed.
	PClassActor *replacement = cls->GetReplacement();
	if (type == DEM_KILLCLASSCHEAT)
	{
		int killed = KillAllOfClass(cls);
		if (replacement != cls)
			killed += KillAllOfClass(replacement);
		Printf("Killed %d monsters of type %s.\n", killed, classname);
		return;
	}
	bool metplayer = false;
	int removed = RemoveAllOfClass(cls, metplayer);
	if (metplayer)
		Printf("Cannot remove live players!\n");
	if (replacement != cls)
	{
		// Cleared so that the second warning reports only the replacement pass.
		metplayer = false;
		removed += RemoveAllOfClass(replacement, metplayer);
		if (metplayer)
			Printf("Cannot remove live players!\n");
	}
	Printf("Removed %d actors of type %s.\n", removed, classname);
}

// For SETSLOTPNUM the target player comes from the stream, and otherwise it is the sender. The
// slot is emptied, then refilled in stream order.
void DoSetSlot(int type, int player, uint8_t **stream)
{
	const int who = type == DEM_SETSLOTPNUM ? ReadByte(stream) : player;
	const int slot = ReadByte(stream);
	const int count = ReadByte(stream);
	// The player byte comes from another machine: no slot past the eight.
	const bool valid = who < MAXPLAYERS;
	if (valid && slot < NUM_WEAPON_SLOTS)
		players[who].weapons.Slots[slot].Entries.Clear();
	// Every weapon is read even for an invalid player, so the stream stays aligned.
	for (int i = 0; i < count; i++)
	{
		PClassActor *weapon = Net_ReadWeapon(stream);
		if (valid)
			players[who].weapons.AddSlot(slot, weapon, who == consoleplayer);
	}
}

// All count longs are consumed and the first five are passed on. The special runs only when
// CheckCheatmode returns false, and the flag given to it is true only on the sender's machine.
void DoRunSpecial(int player, uint8_t **stream)
{
	const int special = ReadWord(stream);
	const int count = ReadByte(stream);
	int args[5] = {};
	for (int i = 0; i < count; i++)
	{
		const int value = ReadLong(stream);
		if (i < 5)
			args[i] = value;
	}
	if (!CheckCheatmode(player == consoleplayer))
		P_ExecuteSpecial(special, nullptr, players[player].mo, false, args[0], args[1], args[2], args[3], args[4]);
}

// Fixed layout: a name, a count byte that is ignored, three longs and a byte for the manual flag.
void DoNetEvent(int player, uint8_t **stream)
{
	const FString name = ReadStringConst(stream);
	ReadByte(stream); // the count: always three arguments follow
	const int arg1 = ReadLong(stream);
	const int arg2 = ReadLong(stream);
	const int arg3 = ReadLong(stream);
	const bool manual = ReadByte(stream) != 0;
	E_Console(player, name, arg1, arg2, arg3, manual);
}

} // namespace

// The player is the sender's index, and p is that sender's record for every case below.
void Net_DoCommand(int type, uint8_t **stream, int player)
{
	player_t &p = players[player];
	switch (type)
	{
	case DEM_MUSICCHANGE:
		S_ChangeMusic(ReadStringConst(stream), 0, true);
		break;

	case DEM_PRINT:
		Printf("%s", ReadStringConst(stream));
		break;

	case DEM_CENTERPRINT:
		C_MidPrint(SmallFont, ReadStringConst(stream));
		break;

	case DEM_UINFCHANGED:
		// With update set, renames and team changes are printed.
		D_ReadUserInfoStrings(player, stream, true);
		break;

	case DEM_SINFCHANGED:
		D_DoServerInfoChange(stream, false);
		break;

	case DEM_SINFCHANGEDXOR:
		D_DoServerInfoChange(stream, true);
		break;

	case DEM_GENERICCHEAT:
		// One byte selects the cheat applied to the sender.
		cht_DoCheat(&p, ReadByte(stream));
		break;

	case DEM_GIVECHEAT:
	case DEM_TAKECHEAT:
	{
		const char *item = ReadStringConst(stream);
		const int amount = ReadLong(stream);
		if (type == DEM_GIVECHEAT)
			cht_Give(&p, item, amount);
		else
			cht_Take(&p, item, amount);
		break;
	}

	case DEM_SAY:
		DoSay(player, stream);
		break;

	case DEM_CHANGEMAP:
	case DEM_CHANGEMAP2:
	{
		// CHANGEMAP2 puts its position byte before the map name, and plain CHANGEMAP uses position
		// 0.
		const int position = type == DEM_CHANGEMAP2 ? ReadByte(stream) : 0;
		const char *map = ReadStringConst(stream);
		// The flag is set before G_ChangeLevel so that the change is marked as a cheat.
		level.flags |= LEVEL_CHANGEMAPCHEAT;
		G_ChangeLevel(map, position, 0, -1);
		break;
	}

	case DEM_SUICIDE:
		cht_Suicide(&p);
		break;

	case DEM_ADDBOT:
		// TryAddBot reads its own arguments from the stream.
		bglobal.TryAddBot(stream, player);
		break;

	case DEM_KILLBOTS:
		bglobal.RemoveAllBots(true);
		Printf("Removed all bots\n");
		break;

	case DEM_INVUSEALL:
		DoUseAll(player);
		break;

	case DEM_INVUSE:
	case DEM_INVDROP:
	{
		// Both fields are read before the checks so that a refused command still consumes them.
		// The id long is taken as unsigned.
		const uint32_t id = uint32_t(ReadLong(stream));
		const int amount = type == DEM_INVDROP ? ReadLong(stream) : 0;
		// Unlike using everything, a dead player can neither use nor drop a single item.
		if (!CanUseItems(player, true))
			break;
		if (AInventory *item = FindItemById(p.mo, id))
		{
			if (type == DEM_INVUSE)
				p.mo->UseInventory(item);
			else
				p.mo->DropInventory(item, amount);
		}
		break;
	}

	case DEM_PAUSE:
		DoPause(player);
		break;

	case DEM_SAVEGAME:
		DoSave(player, stream);
		break;

	case DEM_SUMMON:
	case DEM_SUMMONFRIEND:
	case DEM_SUMMONFOE:
	case DEM_SUMMONMBF:
	case DEM_SUMMON2:
	case DEM_SUMMONFRIEND2:
	case DEM_SUMMONFOE2:
		DoSummon(type, player, stream);
		break;

	case DEM_FOV:
		DoFovForAll(stream);
		break;

	case DEM_MYFOV:
		// Changes only the sender's FOV, unlike DEM_FOV.
		p.DesiredFOV = float(ReadByte(stream));
		break;

	case DEM_RUNSCRIPT:
	case DEM_RUNSCRIPT2:
		DoRunScript(type, player, stream);
		break;

	case DEM_WARPCHEAT:
	{
		// The three words become whole-unit coordinates and are read even when there is no body.
		const int x = ReadWord(stream);
		const int y = ReadWord(stream);
		const int z = ReadWord(stream);
		if (p.mo != nullptr)
			P_TeleportMove(p.mo, DVector3(x, y, z), true);
		break;
	}

	case DEM_CENTERVIEW:
		p.centering = true;
		break;

	case DEM_SPRAY:
	{
		// The decal name is consumed even when the player has no body.
		const char *decal = ReadStringConst(stream);
		if (p.mo != nullptr)
			SprayDecal(p.mo, decal);
		break;
	}

	case DEM_CROUCH:
		DoCrouch(player);
		break;

	case DEM_CHECKAUTOSAVE:
		DoCheckAutosave();
		break;

	case DEM_DOAUTOSAVE:
		// The command that DoCheckAutosave queues.
		gameaction = EGameAction::AutoSave;
		break;

	case DEM_MORPHEX:
		DoMorph(player, stream);
		break;

	case DEM_ADDCONTROLLER:
	case DEM_DELCONTROLLER:
		DoController(type, stream);
		break;

	case DEM_KILLCLASSCHEAT:
	case DEM_REMOVE:
		DoKillOrRemove(type, stream);
		break;

	case DEM_ADDSLOTDEFAULT:
	case DEM_ADDSLOT:
	{
		// The slot byte and weapon are consumed for both kinds; the final flag is true only when
		// the sender is this machine's player.
		const int slot = ReadByte(stream);
		PClassActor *weapon = Net_ReadWeapon(stream);
		if (type == DEM_ADDSLOT)
			p.weapons.AddSlot(slot, weapon, player == consoleplayer);
		else
			p.weapons.AddSlotDefault(slot, weapon, player == consoleplayer);
		break;
	}

	case DEM_SETSLOT:
	case DEM_SETSLOTPNUM:
		DoSetSlot(type, player, stream);
		break;

	case DEM_CONVREPLY:
	case DEM_CONVCLOSE:
	case DEM_CONVNULL:
		P_ConversationCommand(type, player, stream);
		break;

	case DEM_RUNSPECIAL:
		DoRunSpecial(player, stream);
		break;

	case DEM_SETPITCHLIMIT:
		// The minimum is stored negated: bytes 30 and 40 give MinPitch -30 and MaxPitch 40.
		p.MinPitch = -ReadByte(stream);
		p.MaxPitch = ReadByte(stream);
		break;

	case DEM_ADVANCEINTER:
		WorldImports.Intermission.F_AdvanceIntermission();
		break;

	case DEM_RUNNAMEDSCRIPT:
		DoRunNamedScript(player, stream);
		break;

	case DEM_REVERTCAMERA:
		// Points the view back at the player's own body.
		p.camera = p.mo;
		break;

	case DEM_FINISHGAME:
		// The game ends as on its last map.
		G_ChangeLevel(nullptr, 0, 0, -1);
		break;

	case DEM_NETEVENT:
		DoNetEvent(player, stream);
		break;

	case DEM_MDK:
		cht_DoMDK(&p, ReadStringConst(stream));
		break;

	default:
		// An unknown code has no known length, so the rest of the tic could not be read past it.
		I_Error("Unknown net command: %d", type);
	}
}
