#pragma once
// User information and the net commands that carry variable changes.

#include <cstdint>

#include "console/c_cvars.h"
#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"

// A player's private copy of every user-information variable, by name.
struct userinfo_t : TMap<FName, FBaseCVar *>
{
	// The player's name, the copy of "name". The copies exist for every
	// player set up for a game; asking a record without them is a fault.
	const char *GetName() const;
	// The packed RGB of "Color", the skin index of "Skin" and the colour-set
	// number of "ColorSet"; 0, 0 and -1 (none) while a value is missing.
	int GetColor() const;
	int GetSkin() const;
	int GetColorSet() const;
	// Stores a skin index in the copy of "Skin", when the player has one.
	void SkinNumChanged(int skinnum);
	// The team number of "Team"; 255 (no team) while the value is missing.
	int GetTeam() const;
	// The autoaim window in degrees of "Autoaim"; 35 while the value is
	// missing.
	double GetAutoaim() const;
	// The gender number of "Gender" (0 while missing), the class number of
	// "PlayerClass" (-1, random, while missing) and "NeverSwitchOnPickup".
	int GetGender() const;
	int GetPlayerClassNum() const;
	bool GetNeverSwitch() const;
	// Resolves a skin name for the player's class into "Skin".
	void SkinChanged(const char *skinname, int playerclass);
};

// The gender number of a word: "female" 1, "other" and "cyborg" 2, any
// other 0 (case does not matter).
int D_GenderToInt(const char *gender);
// The player class whose display name is the text (case does not matter);
// 0 with fewer than two classes, -1 when none matches.
int D_PlayerClassToInt(const char *classname);

// Sets up the local player's user information from the console
// variables again. Until the full user-information code exists, the call
// is recorded in StandInLog.
void D_SetupUserInfo();

class FSerializer;
// The savegame form: an object "userinfo" of one string per copy. Reading
// hands back the saved skin name, which the caller resolves once the
// player's class is known.
void WriteUserInfo(FSerializer &arc, userinfo_t &info);
void ReadUserInfo(FSerializer &arc, userinfo_t &info, FString &skin);

// Queues a change of a server-information variable for every machine; it is
// applied, the sender's machine included, when the command is executed.
void D_SendServerInfoChange(FBaseCVar *cvar, UCVarValue value, ECVarType type);
// The same for one bit of an integer server-information variable.
void D_SendServerFlagChange(FBaseCVar *cvar, int bitnum, bool set);
// The receiving side of the two: applies the change the stream holds (command
// 9, or command 33 with singlebit), moving past it. Until the receiver
// replaces the senders' immediate change, it only moves past the change and
// records the call in StandInLog.
void D_DoServerInfoChange(uint8_t **stream, bool singlebit);
// Applies the user-information strings of a player from the stream (command
// 8), moving past them. Until the user-information code exists it only moves
// past them and records the call in StandInLog.
void D_ReadUserInfoStrings(int player, uint8_t **stream, bool update);
// Announces a change of a local user-information variable to the others.
void D_UserInfoChanged(FBaseCVar *cvar);

struct FPlayerColorSet;
// The player's colour as hue, saturation and value, and the colour set of
// the player's class that it comes from (null when none).
void D_GetPlayerColor(int player, float *h, float *s, float *v, FPlayerColorSet **colorset);

struct player_t;
// The player's frag total.
int D_GetFragCount(player_t *player);
