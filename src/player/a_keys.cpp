// Locks and keys. A lock holds groups of keys; every group must be met by
// one of its keys. Key classes (those derived from "Key") are numbered in the
// order kept locks first name them, in their defaults' special1.

#include "player/a_keys.h"

#include <strings.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "console/c_console.h"
#include "actors/info.h"
#include "core/sc_man.h"
#include "core/stringtable.h"
#include "gameflow/g_players.h"
#include "video/gi.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "playsim/p_playdefs.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_sound.h"
#include "video/v_font.h"

namespace
{

// Lock numbers run from 1 to 255; slot 0 stays empty.
constexpr int MAX_LOCKS = 256;

struct FLock
{
	// Every group must hold a key the actor has; no groups: any key will do.
	std::vector<std::vector<PClassActor *>> Groups;
	std::vector<FSoundID> Sounds;
	FString Message;
	FString RemoteMessage;
	int MapColor = -1; // none

	FLock() : Sounds{S_FindSound("*keytry"), S_FindSound("misc/keytry")} {}
};

std::unique_ptr<FLock> Locks[MAX_LOCKS];
int KeyCounter;
bool KeysRead;

PClass *KeyBase()
{
	return PClass::FindClass(NAME_Key);
}

bool IsKeyClass(PClass *cls)
{
	PClass *key = KeyBase();
	return key != nullptr && cls->InheritsFrom(key);
}

int &KeyNumber(PClass *cls)
{
	return reinterpret_cast<AActor *>(cls->DefaultInstance)->special1;
}

void ClearLocks()
{
	for (PClass *cls : PClass::AllClasses)
	{
		if (cls->DefaultInstance != nullptr && IsKeyClass(cls))
			KeyNumber(cls) = 0;
	}
	for (std::unique_ptr<FLock> &lock : Locks)
		lock.reset();
	KeyCounter = 0;
	KeysRead = false;
}

//===========================================================================
// Reading LOCKDEFS
//===========================================================================

// The inventory class of the name, put in the group; keys are numbered as
// kept locks first name them.
void AddKey(FScanner &sc, std::vector<PClassActor *> &group, PClass *cls, bool keep)
{
	if (!cls->InheritsFrom(RUNTIME_CLASS(AInventory)))
		sc.ScriptError("'%s' is not an inventory item", sc.TokenText);
	group.push_back(static_cast<PClassActor *>(cls));
	if (keep && IsKeyClass(cls) && KeyNumber(cls) == 0)
		KeyNumber(cls) = ++KeyCounter;
}

PClass *FindItemClass(const char *name)
{
	FName fname(name, true);
	if (fname == NAME_None)
		return nullptr;
	PClass *cls = PClass::FindClass(fname);
	return cls != nullptr && cls->InheritsFrom(RUNTIME_CLASS(AActor)) ? cls : nullptr;
}

void ParseAnyGroup(FScanner &sc, FLock &lock, bool keep)
{
	sc.MustGetStringName("{");
	std::vector<PClassActor *> group;
	for (;;)
	{
		sc.MustGetString();
		if (sc.Compare("}"))
			break;
		PClass *cls = FindItemClass(sc.TokenText);
		if (cls == nullptr)
			sc.ScriptError("Unknown item '%s'", sc.TokenText);
		AddKey(sc, group, cls, keep);
	}
	if (!group.empty())
		lock.Groups.push_back(std::move(group));
}

void ParseLockedSounds(FScanner &sc, FLock &lock)
{
	lock.Sounds.clear();
	for (;;)
	{
		sc.MustGetString();
		lock.Sounds.push_back(S_FindSound(sc.TokenText));
		if (!sc.GetString())
			break;
		if (!sc.Compare(","))
		{
			sc.UnGet();
			break;
		}
	}
}

// The entries of one lock, up to its "}".
void ParseLockEntries(FScanner &sc, FLock &lock, bool keep)
{
	for (;;)
	{
		sc.MustGetString();
		if (sc.Compare("}"))
			break;
		if (sc.Compare("ANY"))
			ParseAnyGroup(sc, lock, keep);
		else if (sc.Compare("MESSAGE"))
		{
			sc.MustGetString();
			lock.Message = sc.TokenText;
		}
		else if (sc.Compare("REMOTEMESSAGE"))
		{
			sc.MustGetString();
			lock.RemoteMessage = sc.TokenText;
		}
		else if (sc.Compare("MAPCOLOR"))
		{
			int rgb[3];
			for (int &part : rgb)
			{
				sc.MustGetNumber();
				// A part out of a byte's range would spill into its
				// neighbour or make the colour negative, which reads as
				// none.
				part = std::clamp(sc.IntValue, 0, 255);
			}
			lock.MapColor = rgb[0] << 16 | rgb[1] << 8 | rgb[2];
		}
		else if (sc.Compare("LOCKEDSOUND"))
			ParseLockedSounds(sc, lock);
		else if (PClass *cls = FindItemClass(sc.TokenText))
		{
			std::vector<PClassActor *> group;
			AddKey(sc, group, cls, keep);
			lock.Groups.push_back(std::move(group));
		}
		// Any other word is skipped: an item of another game's library.
	}
	if (lock.Message.IsEmpty())
		lock.Message = lock.RemoteMessage;
	else if (lock.RemoteMessage.IsEmpty())
		lock.RemoteMessage = lock.Message;
}

bool IsRunningGame(const char *name)
{
	const char *running = GameTypeName(gameinfo.gametype);
	return running != nullptr && strcasecmp(name, running) == 0;
}

void ParseLock(FScanner &sc)
{
	sc.MustGetNumber();
	int number = sc.IntValue;
	sc.MustGetString();
	if (!sc.Compare("{"))
	{
		if (!IsRunningGame(sc.TokenText))
			number = -1;
		sc.MustGetStringName("{");
	}
	if (number == -1)
	{
		// Another game's lock is read and dropped.
		FLock scratch;
		ParseLockEntries(sc, scratch, false);
		return;
	}
	if (number < 1 || number >= MAX_LOCKS)
		sc.ScriptError("Lock index %d out of range", number);
	Locks[number] = std::make_unique<FLock>();
	ParseLockEntries(sc, *Locks[number], true);
}

void ParseLockDefs(int lump)
{
	FScanner sc(lump);
	while (sc.GetString())
	{
		if (sc.Compare("LOCK"))
			ParseLock(sc);
		else if (sc.Compare("CLEARLOCKS"))
			ClearLocks();
		else
			sc.ScriptError("Unknown command %s in LockDef", sc.TokenText);
	}
}

//===========================================================================
// Checking keys
//===========================================================================

bool MatchesKey(AActor *actor, PClassActor *key)
{
	const FName keyname = key->TypeIdent;
	if (actor->GetClass() == key || actor->GetSpecies() == keyname)
		return true;
	for (AInventory *item = actor->Inv; item != nullptr; item = item->Inv)
	{
		if (item->GetClass() == key || item->GetSpecies() == keyname)
			return true;
	}
	return false;
}

bool HoldsAnyKey(AInventory *first)
{
	for (AInventory *item = first; item != nullptr; item = item->Inv)
	{
		if (IsKeyClass(item->GetClass()))
			return true;
	}
	return false;
}

bool MeetsGroups(const FLock &lock, AActor *actor)
{
	for (const std::vector<PClassActor *> &group : lock.Groups)
	{
		bool met = false;
		for (PClassActor *key : group)
		{
			if (MatchesKey(actor, key))
			{
				met = true;
				break;
			}
		}
		if (!met)
			return false;
	}
	return true;
}

bool Opens(const FLock &lock, AActor *actor)
{
	// Without groups any key opens; the actor itself is not one of them.
	return lock.Groups.empty() ? HoldsAnyKey(actor->Inv) : MeetsGroups(lock, actor);
}

void TellRefusal(AActor *owner, const char *text, const std::vector<FSoundID> &sounds)
{
	if (*text == '$')
		text = GStrings(text + 1);
	C_MidPrint(SmallFont, text);
	for (FSoundID sound : sounds)
	{
		const FSoundID resolved = S_FindSkinnedSound(owner, sound);
		if (resolved != 0)
		{
			S_Sound(owner, CHAN_VOICE, resolved, 1, ATTN_NORM);
			break;
		}
	}
}

} // namespace

void P_InitKeyMessages()
{
	ClearLocks();
	int lastlump = 0;
	int lump;
	while ((lump = Wads.FindLump("LOCKDEFS", &lastlump)) != -1)
		ParseLockDefs(lump);
	KeysRead = true;
}

void P_DeinitKeyMessages()
{
	ClearLocks();
}

bool P_CheckKeys(AActor *owner, int lock, bool remote)
{
	if (owner == nullptr)
		return false;
	if (lock <= 0 || lock >= MAX_LOCKS)
		return true;
	if (!KeysRead)
		P_InitKeyMessages();

	const char *text;
	std::vector<FSoundID> defaults;
	const std::vector<FSoundID> *sounds;
	if (const FLock *known = Locks[lock].get())
	{
		if (Opens(*known, owner))
			return true;
		text = (remote ? known->RemoteMessage : known->Message).GetChars();
		sounds = &known->Sounds;
	}
	else
	{
		text = "$TXT_DOES_NOT_WORK";
		defaults = {S_FindSound("*keytry"), S_FindSound("misc/keytry")};
		sounds = &defaults;
	}
	// Only the player looking through the actor's eyes is told.
	if (players[consoleplayer].camera == owner)
		TellRefusal(owner, text, *sounds);
	return false;
}

int P_GetMapColorForLock(int lock)
{
	if (lock <= 0 || lock >= MAX_LOCKS || Locks[lock] == nullptr)
		return -1;
	return Locks[lock]->MapColor;
}

int P_GetMapColorForKey(AInventory *key)
{
	if (key == nullptr)
		return -1;
	for (const std::unique_ptr<FLock> &lock : Locks)
	{
		if (lock == nullptr)
			continue;
		// Without groups, a key linked after this one opens it.
		const bool opens = lock->Groups.empty() ? HoldsAnyKey(key->Inv) : MeetsGroups(*lock, key);
		if (opens)
			return lock->MapColor;
	}
	return -1;
}

int P_GetKeyNumber(PClass *cls)
{
	if (cls == nullptr || cls->DefaultInstance == nullptr || !IsKeyClass(cls))
		return 0;
	return KeyNumber(cls);
}
