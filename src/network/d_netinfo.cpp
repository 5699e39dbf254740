// Variable changes as net commands. Without a network game loop yet, a
// queued server change is executed at once after it is written, as the
// local machine would execute its own net command.

#include "network/d_netinfo.h"

#include <cstring>

#include "actors/info.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "platform/i_system.h"
#include "player/d_player.h"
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
