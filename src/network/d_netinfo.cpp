// Variable changes as net commands. Without a network game loop yet, a
// queued server change is executed at once after it is written, as the
// local machine would execute its own net command.

#include "network/d_netinfo.h"

#include <cstdlib>
#include <cstring>

#include "actors/info.h"
#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "platform/i_system.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "swrenderer/scene/r_sprites.h"
#include "video/v_palette.h"

namespace
{

void WriteName(const char *name, uint8_t high)
{
	size_t len = strlen(name);
	Net_WriteByte(uint8_t(len | high));
	for (size_t i = 0; i < len; i++)
		Net_WriteByte(uint8_t(name[i]));
}

} // namespace

void D_SendServerInfoChange(FBaseCVar *cvar, UCVarValue value, ECVarType type)
{
	// Two bits carry the type; anything else travels as text.
	if (type != CVT_Bool && type != CVT_Int && type != CVT_Float && type != CVT_String)
	{
		value.AsText = FBaseCVar::ToString(value, type);
		type = CVT_String;
	}

	Net_WriteByte(DEM_SINFCHANGED);
	WriteName(cvar->GetName(), uint8_t(type << 6));
	switch (type)
	{
	case CVT_Bool: Net_WriteByte(value.AsBool); break;
	case CVT_Int: Net_WriteLong(value.AsInt); break;
	case CVT_Float: Net_WriteFloat(value.AsFloat); break;
	default: Net_WriteString(value.AsText); break;
	}

	cvar->ForceSet(value, type);
}

void D_SendServerFlagChange(FBaseCVar *cvar, int bitnum, bool set)
{
	Net_WriteByte(DEM_SINFCHANGEDXOR);
	WriteName(cvar->GetName(), 0);
	Net_WriteByte(uint8_t(bitnum + (set << 5)));

	ECVarType type;
	uint32_t bits = uint32_t(cvar->GetFavoriteRep(&type).AsInt);
	uint32_t bit = 1u << bitnum;
	UCVarValue value;
	value.AsInt = int(set ? bits | bit : bits & ~bit);
	cvar->ForceSet(value, CVT_Int);
}

// "\name\value", with the value's backslashes written as "%/" and its
// percent signs as "%%" so that the receiver can split the text.
void D_UserInfoChanged(FBaseCVar *cvar)
{
	// A player's private copy has no name and nothing to announce.
	if (cvar->GetName() == nullptr)
		return;

	FString escaped;
	for (const char *p = cvar->GetGenericRep(CVT_String).AsText; *p != '\0'; p++)
	{
		if (*p == '\\')
			escaped += "%/";
		else if (*p == '%')
			escaped += "%%";
		else
			escaped += *p;
	}

	FString descriptor;
	descriptor.Format("\\%s\\%s", cvar->GetName(), escaped.GetChars());
	if (descriptor.Len() >= 256)
		I_Error("User info descriptor too big");

	Net_WriteByte(DEM_UINFCHANGED);
	Net_WriteString(descriptor);
}

const char *userinfo_t::GetName() const
{
	FBaseCVar *const *cvar = CheckKey(NAME_Name);
	if (cvar == nullptr || (*cvar)->GetRealType() != CVT_String)
		I_FatalError("Player user information without a name");
	return *static_cast<FStringCVar *>(*cvar);
}

namespace
{

int IntValue(const userinfo_t &info, const char *name, int missing)
{
	FBaseCVar *const *cvar = info.CheckKey(FName(name));
	return cvar == nullptr ? missing : (*cvar)->GetGenericRep(CVT_Int).AsInt;
}

} // namespace

int userinfo_t::GetColor() const
{
	return IntValue(*this, "Color", 0);
}

int userinfo_t::GetSkin() const
{
	return IntValue(*this, "Skin", 0);
}

void userinfo_t::SkinNumChanged(int skinnum)
{
	FBaseCVar *const *cvar = CheckKey(FName("Skin"));
	if (cvar == nullptr)
		return;
	UCVarValue value;
	value.AsInt = skinnum;
	(*cvar)->SetGenericRep(value, CVT_Int);
}

int userinfo_t::GetColorSet() const
{
	return IntValue(*this, "ColorSet", -1);
}

int userinfo_t::GetTeam() const
{
	return IntValue(*this, "Team", 255);
}

double userinfo_t::GetAutoaim() const
{
	FBaseCVar *const *cvar = CheckKey(FName("Autoaim"));
	return cvar == nullptr ? 35. : (*cvar)->GetGenericRep(CVT_Float).AsFloat;
}

// There are no teams yet, so no team colour overrides the player's own.
void D_GetPlayerColor(int player, float *h, float *s, float *v, FPlayerColorSet **colorset)
{
	const userinfo_t &info = players[player].userinfo;
	PClassActor *type = players[player].mo != nullptr ? static_cast<PClassActor *>(players[player].mo->GetClass()) : nullptr;
	FPlayerColorSet *set = GetColorSet(type, info.GetColorSet());
	uint32_t color = uint32_t(info.GetColor());
	if (set != nullptr)
	{
		const PalEntry entry = GPalette.Colors[GPalette.DrawRemap[set->RepresentativeColor]];
		color = uint32_t(entry.r) << 16 | entry.g << 8 | entry.b;
	}
	RGBtoHSV(((color >> 16) & 0xFF) / 255.f, ((color >> 8) & 0xFF) / 255.f, (color & 0xFF) / 255.f, h, s, v);
	*colorset = set;
}

// Until kills are counted per victim the player keeps one total.
int D_GetFragCount(player_t *player)
{
	return player->fragcount;
}

namespace
{

// Names keep the spelling they are first made with, and registering this
// file's command makes the name "playerinfo". The script struct PlayerInfo,
// which script messages show by its name, shares it: its spelling is made
// first, before the command below registers.
[[maybe_unused]] const FName PlayerInfoStructName("PlayerInfo");

// The words of the gender numbers 0 to 2.
constexpr const char *GenderNames[3] = {"male", "female", "other"};

// A copy that has a number and the text it stands for, shown as both.
struct FNumberedKey
{
	const char *Label;
	const char *(*Text)(int value);
};

// Teams have no names until their definitions are read, so every number
// but 255 names no team; such a number shows as none as well.
const char *TeamText(int)
{
	return "None";
}

// Numbers outside the tables (a savegame's, or before skins and classes
// are set up) show as none rather than reading past the table.
const char *SkinText(int skin)
{
	return skin >= 0 && unsigned(skin) < Skins.Size() ? Skins[unsigned(skin)].SkinName.GetChars() : "None";
}

const char *GenderText(int gender)
{
	return gender >= 0 && gender < 3 ? GenderNames[gender] : "None";
}

const char *PlayerClassText(int num)
{
	if (num == -1)
		return "Random";
	if (num < 0 || unsigned(num) >= PlayerClasses.Size() || PlayerClasses[unsigned(num)].Type == nullptr)
		return "None";
	return PlayerClasses[unsigned(num)].Type->DisplayName.GetChars();
}

const FNumberedKey NumberedKeys[] = {
    {"Team", TeamText},
    {"Skin", SkinText},
    {"Gender", GenderText},
    {"PlayerClass", PlayerClassText},
};

bool IsNumberedKey(FName key)
{
	for (const FNumberedKey &numbered : NumberedKeys)
	{
		if (key == FName(numbered.Label))
			return true;
	}
	return key == NAME_Name;
}

// The player's name; empty while the slot has no copies yet, so that a
// console command never takes the program down over a missing copy.
const char *UserName(const userinfo_t &info)
{
	FBaseCVar *const *cvar = info.CheckKey(NAME_Name);
	return cvar != nullptr && (*cvar)->GetRealType() == CVT_String ? info.GetName() : "";
}

// The player's user information, the labels right-aligned in 20 columns.
// Only the copies the player has are shown.
void PrintUserInfo(const userinfo_t &info)
{
	Printf("%20s: %s\n", "Name", UserName(info));
	for (const FNumberedKey &numbered : NumberedKeys)
	{
		FBaseCVar *const *cvar = info.CheckKey(FName(numbered.Label));
		if (cvar == nullptr)
			continue;
		const int value = (*cvar)->GetGenericRep(CVT_Int).AsInt;
		Printf("%20s: %s (%d)\n", numbered.Label, numbered.Text(value), value);
	}
	for (const auto &pair : info)
	{
		if (!IsNumberedKey(pair.Key))
			Printf("%20s: %s\n", pair.Key.GetChars(), pair.Value->GetHumanString());
	}
}

} // namespace

CCMD(playerinfo)
{
	if (argv.argc() < 2)
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (playeringame[i])
				Printf("%d. %s\n", i, UserName(players[i].userinfo));
		}
		return;
	}
	const int i = atoi(argv[1]);
	if (i < 0 || i >= MAXPLAYERS)
	{
		Printf("Bad player number\n");
		return;
	}
	if (!playeringame[i])
	{
		// Escape 034 and the colour letter 'I' colour the line.
		Printf("\034IPlayer %d is not in the game\n", i);
		return;
	}
	PrintUserInfo(players[i].userinfo);
	if (argv.argc() > 2)
		PrintMiscActorInfo(players[i].mo);
}
