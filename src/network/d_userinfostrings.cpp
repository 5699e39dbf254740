// The user-info string that carries a player's settings between machines,
// into demos and bot definitions, and the savegame form of the same.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "actors/info.h"
#include "actors/worldimports.h"
#include "console/c_console.h"
#include "core/cmdlib.h"
#include "gameflow/g_players.h"
#include "network/d_netinfo.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "player/r_playertranslate.h"
#include "playsim/actor.h"
#include "textures/r_sprites.h"

namespace
{

using FUserInfoPair = TMap<FName, FBaseCVar *>::Pair;

// The copies in the compact form's order: their names compared without
// regard to case, which is the byte order of the lower-cased names.
TArray<FName> CompactKeys(const userinfo_t &info)
{
	TArray<FName> keys;
	for (const auto &pair : info)
		keys.Push(pair.Key);
	std::sort(&keys[0], &keys[0] + keys.Size(),
	    [](FName a, FName b) { return strcasecmp(a.GetChars(), b.GetChars()) < 0; });
	return keys;
}

const char *ClassDisplayName(int classnum)
{
	if (classnum == -1)
		return "Random";
	if (classnum < 0 || unsigned(classnum) >= PlayerClasses.Size() || PlayerClasses[unsigned(classnum)].Type == nullptr)
		return "";
	return PlayerClasses[unsigned(classnum)].Type->DisplayName.GetChars();
}

// A skin number that names no skin (a slot before the skins are read)
// travels as the class's own skin.
const char *SkinName(int skinnum)
{
	return skinnum >= 0 && unsigned(skinnum) < Skins.Size() ? Skins[unsigned(skinnum)].SkinName.GetChars() : "base";
}

// The value of one copy as the string forms write it.
FString UserInfoValueText(FName key, FBaseCVar *copy)
{
	const int number = copy->GetGenericRep(CVT_Int).AsInt;
	switch (key.GetIndex())
	{
	case NAME_Gender: return number == 1 ? "female" : number == 2 ? "other" : "male";
	case NAME_PlayerClass: return D_EscapeUserInfo(ClassDisplayName(number));
	case NAME_Skin: return D_EscapeUserInfo(SkinName(number));
	default: return D_EscapeUserInfo(copy->GetGenericRep(CVT_String).AsText);
	}
}

FString UserInfoString(int player, bool compact)
{
	const userinfo_t &info = players[player].userinfo;
	FString out;
	if (compact)
	{
		out += '\\';
		for (FName key : CompactKeys(info))
		{
			out += '\\';
			out += UserInfoValueText(key, *info.CheckKey(key));
		}
		return out;
	}
	for (const auto &pair : info)
	{
		out += '\\';
		out += pair.Key.GetChars();
		out += '\\';
		out += UserInfoValueText(pair.Key, pair.Value);
	}
	return out;
}

// The translation follows the colour; a status bar that shows the player
// takes the new one.
void UserInfoColorsChanged(int player)
{
	R_BuildPlayerTranslation(player);
	if (WorldImports.StatusBar.GetPlayer() == player)
		WorldImports.StatusBar.AttachToPlayer(&players[player]);
}

// A pawn that shows its class's own spawn sprite wears the new skin's.
void UserInfoSkinSprite(player_t &p)
{
	const int skinnum = p.userinfo.GetSkin();
	AActor *pawn = p.mo;
	if (pawn == nullptr || p.cls == nullptr || (pawn->flags4 & MF4_NOSKIN) || unsigned(skinnum) >= Skins.Size())
		return;
	const AActor *defaults = GetDefaultByType(p.cls);
	if (defaults == nullptr || defaults->SpawnState == nullptr || pawn->curstate == nullptr)
		return;
	if (pawn->curstate->sprite == defaults->SpawnState->sprite)
		pawn->sprite = Skins[unsigned(skinnum)].sprite;
}

void ApplyUserInfoField(int player, FName key, FString &value, bool update)
{
	player_t &p = players[player];
	userinfo_t &info = p.userinfo;
	switch (key.GetIndex())
	{
	case NAME_Gender: info.GenderChanged(value.GetChars()); return;
	case NAME_PlayerClass: info.PlayerClassChanged(value.GetChars()); return;
	case NAME_Skin:
		info.SkinNumChanged(R_FindSkin(value.GetChars(), p.CurrentPlayerClass));
		UserInfoSkinSprite(p);
		R_BuildPlayerTranslation(player);
		return;
	case NAME_Team: D_ChangePlayerTeam(player, atoi(value.GetChars()), update); return;
	case NAME_Color:
		info.ColorChanged(value.GetChars());
		UserInfoColorsChanged(player);
		return;
	default: break;
	}

	FBaseCVar *const *copy = info.CheckKey(key);
	if (copy == nullptr)
		return;
	CleanseString(value.LockBuffer());
	value.UnlockBuffer();
	if (key == NAME_Name && update)
	{
		const FString oldname = info.GetName();
		if (oldname.Compare(value) != 0)
			Printf("%s is now known as %s\n", oldname.GetChars(), value.GetChars());
	}
	UCVarValue v;
	v.AsText = value.GetChars();
	(*copy)->SetGenericRep(v, CVT_String);
	if (key == NAME_ColorSet)
		UserInfoColorsChanged(player);
}

// The text from p up to the next backslash or the end of the string.
const char *UserInfoFieldEnd(const char *p)
{
	const char *end = strchr(p, '\\');
	return end != nullptr ? end : p + strlen(p);
}

void ApplyUserInfoString(int player, const char *str, bool update)
{
	if (str[0] != '\\' || player < 0 || player >= MAXPLAYERS)
		return;

	if (str[1] == '\\')
	{
		const TArray<FName> keys = CompactKeys(players[player].userinfo);
		const char *p = str + 1;
		for (unsigned i = 0; i < keys.Size() && *p == '\\'; i++)
		{
			const char *end = UserInfoFieldEnd(p + 1);
			FString value = D_UnescapeUserInfo(p + 1, size_t(end - p - 1));
			ApplyUserInfoField(player, keys[i], value, update);
			p = end;
		}
		return;
	}

	const char *p = str;
	while (*p == '\\')
	{
		const char *keyend = strchr(p + 1, '\\');
		if (keyend == nullptr)
			return;
		const FString keytext(p + 1, size_t(keyend - p - 1));
		const char *end = UserInfoFieldEnd(keyend + 1);
		FString value = D_UnescapeUserInfo(keyend + 1, size_t(end - keyend - 1));
		const FName key(keytext.GetChars(), true);
		if (key != NAME_None)
			ApplyUserInfoField(player, key, value, update);
		p = end;
	}
}

} // namespace

FString D_EscapeUserInfo(const char *str)
{
	FString out;
	for (; *str != '\0'; str++)
	{
		if (*str == '\\')
			out += "%/";
		else if (*str == '%')
			out += "%%";
		else
			out += *str;
	}
	return out;
}

FString D_UnescapeUserInfo(const char *str, size_t len)
{
	FString out;
	for (size_t i = 0; i < len && str[i] != '\0'; i++)
	{
		if (str[i] == '%' && i + 1 < len && str[i + 1] == '/')
		{
			out += '\\';
			i++;
		}
		else if (str[i] == '%' && i + 1 < len && str[i + 1] == '%')
		{
			out += '%';
			i++;
		}
		else
			out += str[i];
	}
	return out;
}

void D_WriteUserInfoStrings(int player, uint8_t **stream, bool compact)
{
	if (player < 0 || player >= MAXPLAYERS)
	{
		*(*stream)++ = 0;
		return;
	}
	const FString str = UserInfoString(player, compact);
	memcpy(*stream, str.GetChars(), str.Len() + 1);
	*stream += str.Len() + 1;
}

// Arbitration writes into a fixed packet, so the string must fit before it
// is written.
bool D_WriteUserInfoStrings(int player, uint8_t **stream, const uint8_t *end, bool compact)
{
	if (*stream >= end)
		return false;
	if (player < 0 || player >= MAXPLAYERS)
	{
		*(*stream)++ = 0;
		return true;
	}
	const FString str = UserInfoString(player, compact);
	if (str.Len() + 1 > size_t(end - *stream))
		return false;
	memcpy(*stream, str.GetChars(), str.Len() + 1);
	*stream += str.Len() + 1;
	return true;
}

void D_ReadUserInfoStrings(int player, uint8_t **stream, bool update)
{
	const char *str = reinterpret_cast<const char *>(*stream);
	const size_t len = strlen(str);
	// The fields are applied from a copy: applying one may print, and the
	// stream is someone else's buffer.
	const FString text(str, len);
	*stream += len + 1;
	ApplyUserInfoString(player, text.GetChars(), update);
}

// One string member per copy, named by the key in lower case; the skin and
// the class go by name, so a save survives a changed list of either.
void WriteUserInfo(FSerializer &arc, userinfo_t &info)
{
	if (!arc.BeginObject("userinfo"))
		return;
	for (auto &pair : info)
	{
		FString key = pair.Key.GetChars();
		key.ToLower();
		const int number = pair.Value->GetGenericRep(CVT_Int).AsInt;
		FString text;
		if (pair.Key == NAME_Skin)
			text = SkinName(number);
		else if (pair.Key == NAME_PlayerClass)
			text = ClassDisplayName(number);
		else
			text = pair.Value->GetGenericRep(CVT_String).AsText;
		arc.AddString(key.GetChars(), text.GetChars());
	}
	arc.EndObject();
}

// Members without a copy are ignored; the skin is handed back as text, for
// the caller to resolve once the player's class is known.
void ReadUserInfo(FSerializer &arc, userinfo_t &info, FString &skin)
{
	info.Reset();
	skin = "";
	if (!arc.BeginObject("userinfo"))
		return;
	while (const char *keytext = arc.GetKey())
	{
		const FName key(keytext, true);
		const char *text = nullptr;
		arc.StringPtr(nullptr, text);
		FBaseCVar *const *copy = key != NAME_None ? info.CheckKey(key) : nullptr;
		if (text == nullptr || copy == nullptr)
			continue;
		switch (key.GetIndex())
		{
		case NAME_Skin: skin = text; break;
		case NAME_PlayerClass: info.PlayerClassNumChanged(D_PlayerClassToInt(text)); break;
		case NAME_Team: info.TeamChanged(atoi(text)); break;
		default:
		{
			UCVarValue v;
			v.AsText = text;
			(*copy)->SetGenericRep(v, CVT_String);
			break;
		}
		}
	}
	arc.EndObject();
}
