// The player sounds an actor makes: its sound class and gender pick the
// list a reference name is looked up in. Also the "playersounds" listing.

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "network/d_netinfo.h"
#include "player/d_player.h"
#include "resourcefiles/gamenames.h"
#include "sound/s_playersounds.h"
#include "sound/s_sound.h"
#include "video/gi.h"

FSoundID S_FindSkinnedSound(AActor *actor, FSoundID refid)
{
	const int id = refid.GetIndex();
	// Ids outside the table, and sounds not reserved for players, come back unchanged.
	if (id <= 0 || unsigned(id) >= S_sfx.Size() || !S_sfx[id].IsPlayerReserved)
		return refid;
	FName soundclass;
	int gender = 0;
	if (actor != nullptr && actor->IsKindOf(RUNTIME_CLASS(APlayerPawn)))
	{
		soundclass = static_cast<APlayerPawn *>(actor)->GetSoundClass();
		if (actor->player != nullptr)
			gender = actor->player->userinfo.GetGender();
	}
	else
	{
		// Actors that are not player pawns use a fixed sound class chosen by game type, with
		// gender 0.
		soundclass = gameinfo.gametype == GAME_Orsek ? "fighter" : "player";
	}
	// A pawn without a player keeps gender 0.
	return FSoundID(S_LookupClassSound(S_FindPlayerClass(soundclass.GetChars()), gender, id));
}

FSoundID S_FindSkinnedSoundEx(AActor *actor, const char *logicalname, const char *extendedname)
{
	FString extended;
	extended.Format("%s-%s", logicalname, extendedname);
	// "*pain" with "100" tries "*pain-100" first. An id of 0 means no such sound, and the plain
	// logical name is used instead.
	const FSoundID found = S_FindSound(extended.GetChars());
	if (found != FSoundID(0))
		return S_FindSkinnedSound(actor, found);
	return S_FindSkinnedSound(actor, S_FindSound(logicalname));
}

CCMD(playersounds)
{
	TArray<const char *> reserved;
	// Slot Link holds the name of each reserved sound. Links past the array are skipped, and
	// unfilled slots print as empty.
	reserved.Resize(unsigned(NumReservedPlayerSounds));
	for (const char *&name : reserved)
		name = "";
	int found = 0;
	// The scan stops as soon as every reserved name has been found.
	for (unsigned i = 0; found < NumReservedPlayerSounds && i < S_sfx.Size(); i++)
	{
		const sfxinfo_t &sfx = S_sfx[i];
		if (sfx.IsPlayerReserved && sfx.Link < reserved.Size())
		{
			reserved[sfx.Link] = sfx.Name.GetChars();
			found++;
		}
	}
	for (const FPlayerClassLookup &lookup : PlayerSoundClasses)
	{
		for (int g = 0; g < 3; g++)
		{
			if (lookup.GenderList[g] == 0xFFFF)
				continue;
			const FPlayerSoundHashTable &list = PlayerSoundLists[lookup.GenderList[g]];
			Printf("\n%s, %s:\n", lookup.Name.GetChars(), GenderNames[g]);
			for (unsigned r = 0; r < reserved.Size(); r++)
			{
				int sid = list.LookupSound(int(r));
				// Unresolved references print the name of sound 0, or the fixed text when the
				// table is empty.
				const char *soundname = sid > 0 && unsigned(sid) < S_sfx.Size() ? S_sfx[sid].Name.GetChars() : S_sfx.Size() > 0 ? S_sfx[0].Name.GetChars() : "{ no sound }";
				Printf(" %-16s%s\n", reserved[r], soundname);
			}
		}
	}
}
