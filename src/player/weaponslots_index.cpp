// The weapon index tables: net commands and demos name a weapon class by
// its place in a list that every machine builds alike.

#include <algorithm>
#include <cstring>

#include "actors/info.h"
#include "core/name.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/weaponslots.h"
#include "video/gi.h"

TArray<PClassActor *> Weapons_ntoh;
TMap<PClassActor *, int> Weapons_hton;

namespace
{

// Indices travel in at most two bytes of 7 and 8 bits.
constexpr unsigned MaxWeaponIndex = 32767;

// The current game's classes first, then those of every game, then those
// of other games; by name without case inside each group.
int WeaponIndexGroup(const PClassActor *cls)
{
	if (cls->GameMask & gameinfo.gametype)
		return 0;
	return cls->GameMask == 0 ? 1 : 2;
}

bool CompareWeaponIndexOrder(const PClassActor *a, const PClassActor *b)
{
	const int ga = WeaponIndexGroup(a), gb = WeaponIndexGroup(b);
	if (ga != gb)
		return ga < gb;
	return strcasecmp(a->TypeIdent.GetChars(), b->TypeIdent.GetChars()) < 0;
}

void MapWeaponIndices()
{
	Weapons_hton.Clear();
	for (unsigned i = 0; i < Weapons_ntoh.Size(); i++)
		Weapons_hton[Weapons_ntoh[i]] = int(i);
}

int WeaponIndexOf(PClassActor *cls)
{
	const int *index = Weapons_hton.CheckKey(cls);
	return index != nullptr ? *index : 0;
}

} // namespace

void P_SetupWeapons_ntohton()
{
	Weapons_ntoh.Clear();
	Weapons_ntoh.Push(nullptr);
	for (PClassActor *cls : PClassActor::AllActorClasses)
	{
		if (cls->InheritsFrom(RUNTIME_CLASS(AWeapon)) && Weapons_ntoh.Size() <= MaxWeaponIndex)
			Weapons_ntoh.Push(cls);
	}
	std::stable_sort(&Weapons_ntoh[1], &Weapons_ntoh[0] + Weapons_ntoh.Size(), CompareWeaponIndexOrder);
	MapWeaponIndices();
}

void Net_WriteWeapon(PClassActor *type)
{
	const int index = WeaponIndexOf(type);
	if (index < 128)
	{
		Net_WriteByte(uint8_t(index));
	}
	else
	{
		Net_WriteByte(uint8_t((index & 0x7F) | 0x80));
		Net_WriteByte(uint8_t(index >> 7));
	}
}

PClassActor *Net_ReadWeapon(uint8_t **stream)
{
	unsigned index = *(*stream)++;
	if (index & 0x80)
		index = (index & 0x7F) | (unsigned(*(*stream)++) << 7);
	return index < Weapons_ntoh.Size() ? Weapons_ntoh[index] : nullptr;
}

void P_WriteDemoWeaponsChunk(uint8_t **stream)
{
	WriteWord(short(Weapons_ntoh.Size()), stream);
	for (unsigned i = 1; i < Weapons_ntoh.Size(); i++)
		WriteString(Weapons_ntoh[i]->TypeIdent.GetChars(), stream);
}

void P_ReadDemoWeaponsChunk(uint8_t **stream, const uint8_t *end)
{
	if (end - *stream < 2)
	{
		*stream = const_cast<uint8_t *>(end);
		Weapons_ntoh.Clear();
		Weapons_ntoh.Push(nullptr);
		MapWeaponIndices();
		return;
	}
	// An empty table still holds the null entry, so every index reads null.
	const unsigned count = std::max(1u, unsigned(ReadWord(stream)) & 0xFFFF);
	Weapons_ntoh.Resize(count);
	Weapons_hton.Clear();
	Weapons_ntoh[0] = nullptr;
	Weapons_hton[nullptr] = 0;
	for (unsigned i = 1; i < count; i++)
	{
		Weapons_ntoh[i] = nullptr;
		// Names stop at the chunk's end; what is missing or cut off is null.
		const auto *name = reinterpret_cast<const char *>(*stream);
		const void *nul = *stream < end ? memchr(name, 0, size_t(end - *stream)) : nullptr;
		if (nul == nullptr)
		{
			*stream = const_cast<uint8_t *>(end);
			continue;
		}
		*stream += strlen(name) + 1;
		FName typeName(name, true);
		if (typeName == NAME_None)
			continue;
		// Only weapons have indices: a name of another class reads as null,
		// as an unknown one does, so no index ever stands for a non-weapon.
		auto *cls = dyn_cast<PClassActor>(PClass::FindClass(typeName));
		if (cls != nullptr && cls->InheritsFrom(RUNTIME_CLASS(AWeapon)))
		{
			Weapons_ntoh[i] = cls;
			Weapons_hton[cls] = int(i);
		}
	}
}
