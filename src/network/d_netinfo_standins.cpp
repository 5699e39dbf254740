// Least versions of the user-information getters and the savegame form
// that the player record needs before the full user-information code: the
// getters read the copies by name, the skin change is recorded.

#include "network/d_netinfo.h"

#include <cstring>
#include <strings.h>

#include "objects/serializer.h"
#include "player/d_player.h"
#include "playsim/standinlog.h"

namespace
{

FBaseCVar *FindCopy(const userinfo_t &info, const char *name)
{
	FBaseCVar *const *cvar = info.CheckKey(FName(name));
	return cvar != nullptr ? *cvar : nullptr;
}

int IntCopy(const userinfo_t &info, const char *name, int missing)
{
	FBaseCVar *cvar = FindCopy(info, name);
	return cvar == nullptr ? missing : cvar->GetGenericRep(CVT_Int).AsInt;
}

} // namespace

int userinfo_t::GetGender() const
{
	return IntCopy(*this, "Gender", 0);
}

int userinfo_t::GetPlayerClassNum() const
{
	return IntCopy(*this, "PlayerClass", -1);
}

bool userinfo_t::GetNeverSwitch() const
{
	FBaseCVar *cvar = FindCopy(*this, "NeverSwitchOnPickup");
	return cvar != nullptr && cvar->GetGenericRep(CVT_Bool).AsBool;
}

void userinfo_t::SkinChanged(const char *skinname, int playerclass)
{
	StandInLog.Record("userinfo_t::SkinChanged", skinname, playerclass);
}

// One string member per copy, named by the key in lower case.
void WriteUserInfo(FSerializer &arc, userinfo_t &info)
{
	if (!arc.BeginObject("userinfo"))
		return;
	for (auto &pair : info)
	{
		FString key = pair.Key.GetChars();
		key.ToLower();
		const char *text = pair.Value->GetGenericRep(CVT_String).AsText;
		arc.AddString(key.GetChars(), text);
	}
	arc.EndObject();
}

// Members without a copy are ignored; the skin is handed back as text, for
// the caller to resolve once the player's class is known.
void ReadUserInfo(FSerializer &arc, userinfo_t &info, FString &skin)
{
	skin = "";
	if (!arc.BeginObject("userinfo"))
		return;
	while (const char *key = arc.GetKey())
	{
		FString name = key;
		const char *text = nullptr;
		arc.StringPtr(nullptr, text);
		if (text == nullptr)
			continue;
		if (name.CompareNoCase("skin") == 0)
		{
			skin = text;
			continue;
		}
		FBaseCVar *const *cvar = info.CheckKey(FName(name.GetChars(), true));
		if (cvar == nullptr)
			continue;
		UCVarValue value;
		value.AsText = text;
		(*cvar)->SetGenericRep(value, CVT_String);
	}
	arc.EndObject();
}

void D_DoServerInfoChange(uint8_t **stream, bool singlebit)
{
	const int head = *(*stream)++;
	const FString name(reinterpret_cast<const char *>(*stream), head & 63);
	*stream += head & 63;
	if (singlebit)
		*stream += 1;
	else if (head < 64)
		*stream += 1;
	else if (head < 192)
		*stream += 4;
	else
		*stream += strlen(reinterpret_cast<const char *>(*stream)) + 1;
	StandInLog.Record("D_DoServerInfoChange", name.GetChars(), singlebit);
}

void D_ReadUserInfoStrings(int player, uint8_t **stream, bool update)
{
	const char *strings = reinterpret_cast<const char *>(*stream);
	*stream += strlen(strings) + 1;
	StandInLog.Record("D_ReadUserInfoStrings", player, strings, update);
}

void D_SetupUserInfo()
{
	StandInLog.Record("D_SetupUserInfo");
}

int D_GenderToInt(const char *gender)
{
	if (strcasecmp(gender, "female") == 0)
		return 1;
	if (strcasecmp(gender, "other") == 0 || strcasecmp(gender, "cyborg") == 0)
		return 2;
	return 0;
}

int D_PlayerClassToInt(const char *classname)
{
	if (PlayerClasses.Size() < 2)
		return 0;
	for (unsigned i = 0; i < PlayerClasses.Size(); i++)
	{
		const FString name = GetPrintableDisplayName(PlayerClasses[i].Type);
		if (!name.IsEmpty() && name.CompareNoCase(classname) == 0)
			return int(i);
	}
	return -1;
}
