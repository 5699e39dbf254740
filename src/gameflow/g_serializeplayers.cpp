// The players of a level snapshot: saved with their names, and matched to
// the players present when the snapshot is read back.

#include <memory>

#include "actors/info.h"
#include "console/c_console.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_players.h"
#include "maploader/mapthing.h"
#include "network/b_bot.h"
#include "network/d_netinfo.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "playsim/actor.h"
#include "playsim/p_spawnmapthing.h"
#include "textures/r_sprites.h"

namespace
{

// Writes the in-game players of a level snapshot, each with its name, and on reading places the
// saved records onto the players present now. Reading first collects the records, then takes one
// of four paths: a single record goes to the first in-game slot; with keepPawns only pawn pointers
// are taken over; several records are matched by name and then by free slot; with none, every
// present pawn is dropped. CopyPlayer moves one record onto a slot. A non-bot slot keeps its own
// user info, and every slot keeps its chase-cam bit and button states. After placement outside
// keepPawns, slots still without a pawn are spawned when more players are present than were saved,
// except in deathmatch, and the console player's pitch limits are sent.
struct SavedPlayer
{
	FString name;
	player_t record;
};

// A slot whose user information was never set up has no name to match.
const char *PlayerNameOf(const player_t &player)
{
	return player.userinfo.CheckKey(NAME_Name) != nullptr ? player.userinfo.GetName() : "";
}

void PlayersDropPawn(player_t &player)
{
	// The pointer is cleared as well, so that later steps such as PlayersSpawnMissing see the slot
	// as having no pawn.
	if (player.mo != nullptr)
	{
		player.mo->Destroy();
		player.mo = nullptr;
	}
}

void PlayersWrite(FSerializer &arc)
{
	// The count is written before the array so that the reader can bound how many elements it
	// reads.
	int numplayers = 0;
	for (bool ingame : playeringame)
		numplayers += ingame ? 1 : 0;
	Serialize(arc, "numplayers", numplayers, static_cast<int *>(nullptr));
	arc.BeginArray("players");
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		arc.BeginObject(nullptr);
		// The name is stored beside the record because PlayersMatch compares it with the names of
		// the players present at read time.
		FString name = PlayerNameOf(players[i]);
		Serialize(arc, "playername", name, static_cast<FString *>(nullptr));
		players[i].Serialize(arc);
		arc.EndObject();
	}
	arc.EndArray();
}

// The saved players, at most one per slot: more could never be placed.
std::vector<std::unique_ptr<SavedPlayer>> PlayersRead(FSerializer &arc)
{
	std::vector<std::unique_ptr<SavedPlayer>> saved;
	int numplayers = 0;
	Serialize(arc, "numplayers", numplayers, static_cast<int *>(nullptr));
	// A missing array gives an empty list, which P_SerializePlayers treats as no saved players.
	if (!arc.BeginArray("players"))
		return saved;
	unsigned count = arc.ArraySize();
	if (numplayers < 0)
		numplayers = 0;
	// The smallest of the array size, the stored count and MAXPLAYERS wins; for example an array
	// of 5 with a count of 3 reads 3 records, and a negative count reads none.
	count = std::min(std::min(count, unsigned(numplayers)), unsigned(MAXPLAYERS));
	for (unsigned i = 0; i < count; i++)
	{
		auto player = std::make_unique<SavedPlayer>();
		// An element that is not an object still adds a default record with an empty name, so the
		// positions of later records do not shift.
		if (arc.BeginObject(nullptr))
		{
			Serialize(arc, "playername", player->name, static_cast<FString *>(nullptr));
			player->record.Serialize(arc);
			arc.EndObject();
		}
		saved.push_back(std::move(player));
	}
	arc.EndArray();
	return saved;
}

void PlayersReadOne(SavedPlayer &saved, bool keepPawns)
{
	// The single record goes to the lowest in-game slot; with nobody in game nothing is restored.
	int first = -1;
	for (int i = 0; i < MAXPLAYERS && first < 0; i++)
	{
		if (playeringame[i])
			first = i;
	}
	if (first < 0)
		return;
	if (!keepPawns)
	{
		// A record without a pawn keeps the limits it has.
		if (saved.record.mo != nullptr)
			saved.record.MinPitch = saved.record.MaxPitch = saved.record.mo->pitch.Degrees;
		CopyPlayer(&players[first], &saved.record, saved.name.GetChars());
	}
	else
	{
		// With keepPawns only the pawn pointer is taken over, and the slot's other state is left
		// as it is.
		players[first].mo = saved.record.mo;
	}
	// Every other present player loses its pawn, so that PlayersSpawnMissing can give it a fresh
	// one.
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i] && i != first)
			PlayersDropPawn(players[i]);
	}
}

void PlayersMatch(std::vector<std::unique_ptr<SavedPlayer>> &saved)
{
	// matched marks slots and placed marks records, so each slot and each record is used at most
	// once.
	bool matched[MAXPLAYERS] = {};
	std::vector<bool> placed(saved.size(), false);
	for (size_t i = 0; i < saved.size(); i++)
	{
		for (int j = 0; j < MAXPLAYERS; j++)
		{
			// Names compare without case. For example, two saved records named Ann meet two
			// present players named Ann: the first record takes the lower slot, and the second
			// skips it because that slot is already matched.
			if (playeringame[j] && !matched[j] && saved[i]->name.CompareNoCase(PlayerNameOf(players[j])) == 0)
			{
				Printf("Found player %d (%s) at %d\n", int(i), saved[i]->name.GetChars(), j);
				CopyPlayer(&players[j], &saved[i]->record, saved[i]->name.GetChars());
				matched[j] = true;
				placed[i] = true;
				break;
			}
		}
	}
	// The second pass hands each leftover record to the lowest in-game slot that is still free.
	for (size_t i = 0; i < saved.size(); i++)
	{
		if (placed[i])
			continue;
		for (int j = 0; j < MAXPLAYERS; j++)
		{
			if (playeringame[j] && !matched[j])
			{
				Printf("Assigned player %d (%s) to %d (%s)\n", int(i), saved[i]->name.GetChars(), j,
				    PlayerNameOf(players[j]));
				CopyPlayer(&players[j], &saved[i]->record, saved[i]->name.GetChars());
				matched[j] = true;
				placed[i] = true;
				break;
			}
		}
	}
	for (int j = 0; j < MAXPLAYERS; j++)
	{
		if (playeringame[j] && !matched[j])
			PlayersDropPawn(players[j]);
	}
	// The pawns of records that found no slot are destroyed, so that no body from them stays in
	// the level.
	for (size_t i = 0; i < saved.size(); i++)
	{
		if (!placed[i])
			PlayersDropPawn(saved[i]->record);
	}
}

void PlayersSpawnMissing(size_t savedCount)
{
	size_t present = 0;
	for (bool ingame : playeringame)
		present += ingame ? 1 : 0;
	// For example, 3 present and 2 saved spawns pawns for the in-game slots whose mo is still
	// null; with 2 present and 2 saved nothing spawns.
	if (present <= savedCount || deathmatch)
		return;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i] || players[i].mo != nullptr)
			continue;
		players[i].playerstate = EPlayerState::Enter;
		P_SpawnPlayer(&playerstarts[i], i, (level.flags2 & LEVEL2_SPAWNWITHWEAPONRAISED) ? SPF_WEAPONFULLYUP : 0);
	}
}

} // namespace

void CopyPlayer(player_t *dst, player_t *src, const char *name)
{
	// Both user infos are moved out before the whole-struct assignment, so that the copy cannot
	// overwrite them; one of the two is put back afterwards.
	userinfo_t dstInfo = std::move(dst->userinfo);
	userinfo_t srcInfo = std::move(src->userinfo);
	// The destination's chase-cam bit and button-down states survive the copy and are restored
	// after it.
	const int chasecam = dst->cheats & CHEAT_CHASECAM;
	const bool attackdown = dst->attackdown;
	const bool usedown = dst->usedown;

	*dst = *src;
	dst->cheats = (dst->cheats & ~CHEAT_CHASECAM) | chasecam;

	DBot *bot = dst->Bot.ForceGet();
	// A bot object that is already destroyed is treated as no bot.
	if (bot != nullptr && (bot->ObjFlags & ObjDestroyed))
		dst->Bot = nullptr;
	if (dst->Bot != nullptr)
	{
		// The restored bot's definition is in the game again, so it cannot
		// be added a second time.
		for (botdef_t *def = bglobal.Definitions; def != nullptr; def = def->next)
		{
			if (name != nullptr && def->name.CompareNoCase(name) == 0)
			{
				def->inuse = BOTUSE_Yes;
				break;
			}
		}
		bglobal.BotCount++;
		// A bot keeps the saved user info. A human slot keeps its own and is told the display name
		// of its pawn's class.
		dst->userinfo = std::move(srcInfo);
	}
	else
	{
		dst->userinfo = std::move(dstInfo);
		if (dst->mo != nullptr)
			dst->userinfo.PlayerClassChanged(GetPrintableDisplayName(static_cast<PClassActor *>(dst->mo->GetClass())).GetChars());
	}
	if (Skins.Size() > 0)
	{
		const unsigned skin = unsigned(dst->userinfo.GetSkin());
		// A skin index beyond the list falls back to skin 0 before the skin is looked up for the
		// current class.
		const char *skinname = Skins[skin < Skins.Size() ? skin : 0].SkinName.GetChars();
		dst->userinfo.SkinNumChanged(R_FindSkin(skinname, dst->CurrentPlayerClass));
	}

	if (dst->mo != nullptr)
		dst->mo->player = dst;
	DPSprite *first = dst->psprites.ForceGet();
	if (first != nullptr && (first->ObjFlags & ObjDestroyed))
		dst->psprites = nullptr;
	// Each layer is re-owned by dst. A destroyed next link is cut, which ends the walk at that
	// layer.
	for (DPSprite *layer = dst->psprites; layer != nullptr; layer = layer->GetNext())
	{
		layer->Owner = dst;
		DPSprite *next = layer->Next.ForceGet();
		if (next != nullptr && (next->ObjFlags & ObjDestroyed))
			layer->Next = nullptr;
	}
	// The source drops its layer list so that the layers belong to dst alone.
	src->psprites = nullptr;

	dst->attackdown = attackdown;
	dst->usedown = usedown;
}

void P_SerializePlayers(FSerializer &arc, bool keepPawns)
{
	if (arc.isWriting())
	{
		PlayersWrite(arc);
		return;
	}
	auto saved = PlayersRead(arc);
	if (saved.size() == 1)
	{
		PlayersReadOne(*saved[0], keepPawns);
	}
	else if (keepPawns)
	{
		// Here slot i takes the pawn of record i by position, not by name or by in-game state.
		for (size_t i = 0; i < saved.size(); i++)
			players[i].mo = saved[i]->record.mo;
	}
	else if (saved.size() > 1)
	{
		PlayersMatch(saved);
	}
	else
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (playeringame[i])
				PlayersDropPawn(players[i]);
		}
	}
	if (!keepPawns)
		PlayersSpawnMissing(saved.size());
	// Sent on every read path, after the console player's record and pawn have been settled.
	players[consoleplayer].SendPitchLimits();
}
