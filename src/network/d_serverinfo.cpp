// Server settings over the net: a change of a server-information variable
// (command 9) or of one bit of one (command 33) is written by the machine
// that makes it and applied by every machine, that one included, when the
// command runs in the tic stream.

#include <cstdio>
#include <cstring>

#include "console/c_console.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "network/d_protocol.h"
#include "player/d_player.h"

namespace
{

// The header's low six bits hold the name's length, so a longer name would
// spill into the type bits and misalign every command after it.
constexpr size_t MAX_SENT_NAME = 63;

bool ServerNameFits(const FBaseCVar *cvar)
{
	if (strlen(cvar->GetName()) <= MAX_SENT_NAME)
		return true;
	Printf("Cannot send %s: name longer than 63 characters\n", cvar->GetName());
	return false;
}

void WriteServerName(const char *name, uint8_t high)
{
	const size_t len = strlen(name);
	Net_WriteByte(uint8_t(len | high));
	Net_WriteBytes(reinterpret_cast<const uint8_t *>(name), int(len));
}

} // namespace

void D_SendServerInfoChange(FBaseCVar *cvar, UCVarValue value, ECVarType type)
{
	if (!ServerNameFits(cvar))
		return;
	// Two bits carry the type; anything else travels as its text, which the
	// receiving variable reads as it reads typed text.
	char colortext[16];
	if (type == CVT_Color)
	{
		const uint32_t rgb = uint32_t(value.AsInt);
		snprintf(colortext, sizeof(colortext), "%02x %02x %02x", (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
		value.AsText = colortext;
		type = CVT_String;
	}
	else if (type != CVT_Bool && type != CVT_Int && type != CVT_Float && type != CVT_String)
	{
		value.AsText = FBaseCVar::ToString(value, type);
		type = CVT_String;
	}

	Net_WriteByte(DEM_SINFCHANGED);
	WriteServerName(cvar->GetName(), uint8_t(type << 6));
	switch (type)
	{
	case CVT_Bool: Net_WriteByte(value.AsBool); break;
	case CVT_Int: Net_WriteLong(value.AsInt); break;
	case CVT_Float: Net_WriteFloat(value.AsFloat); break;
	default: Net_WriteString(value.AsText); break;
	}
}

void D_SendServerFlagChange(FBaseCVar *cvar, int bitnum, bool set)
{
	if (!ServerNameFits(cvar))
		return;
	Net_WriteByte(DEM_SINFCHANGEDXOR);
	WriteServerName(cvar->GetName(), 0);
	Net_WriteByte(uint8_t(bitnum | (set ? 0x20 : 0)));
}

void D_DoServerInfoChange(uint8_t **stream, bool singlebit)
{
	const int head = ReadByte(stream);
	const FString name(reinterpret_cast<const char *>(*stream), size_t(head & 63));
	*stream += head & 63;
	FBaseCVar *var = FindCVar(name.GetChars());

	if (singlebit)
	{
		const int bitbyte = ReadByte(stream);
		ECVarType type;
		if (var != nullptr && (var->GetFavoriteRep(&type), type == CVT_Int))
		{
			const uint32_t bits = uint32_t(var->GetGenericRep(CVT_Int).AsInt);
			const uint32_t bit = 1u << (bitbyte & 31);
			UCVarValue value;
			value.AsInt = int((bitbyte & 0x20) ? bits | bit : bits & ~bit);
			var->ForceSet(value, CVT_Int);
		}
	}
	else
	{
		const ECVarType type = ECVarType(head >> 6);
		UCVarValue value;
		char *text = nullptr;
		switch (type)
		{
		case CVT_Bool: value.AsBool = ReadByte(stream) != 0; break;
		case CVT_Int: value.AsInt = ReadLong(stream); break;
		case CVT_Float: value.AsFloat = ReadFloat(stream); break;
		default:
			text = ReadString(stream);
			value.AsText = text;
			break;
		}
		if (var != nullptr)
			var->ForceSet(value, type);
		delete[] text;
	}

	if (var == &teamplay)
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (playeringame[i])
				D_ChangePlayerTeam(i, players[i].userinfo.GetTeam(), true);
		}
	}
	if (var != nullptr && netgame)
		Printf("%s changed to %s\n", name.GetChars(), var->GetGenericRep(CVT_String).AsText);
}
