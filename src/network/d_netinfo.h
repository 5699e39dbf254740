#pragma once
// User information and the net commands that carry variable changes.

#include <cstdint>

#include "console/c_cvars.h"
#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"

class AActor;

// A player's private copies of every user-information variable, by name.
// The map owns its copies: Reset and the destructor delete them. A copy
// has no name, so it is in no variable list and sends nothing when set.
struct userinfo_t : TMap<FName, FBaseCVar *>
{
	userinfo_t() = default;
	~userinfo_t();
	// A record's copies are its own: they move with it, never get shared.
	userinfo_t(const userinfo_t &) = delete;
	userinfo_t &operator=(const userinfo_t &) = delete;
	userinfo_t(userinfo_t &&other) noexcept;
	userinfo_t &operator=(userinfo_t &&other) noexcept;

	// Deletes every copy, then makes one for every user-information
	// variable, holding its default.
	void Reset();

	// The player's name, the copy of "name". The copies exist for every
	// player set up for a game; asking a record without them is a fault.
	const char *GetName() const;
	// The team number; 255 (no team) while the copy is missing.
	int GetTeam() const;
	// The packed RGB of "color"; 0 while missing.
	int GetColor() const;
	// The colour-set number of the player's class; -1 (none) while missing.
	int GetColorSet() const;
	// The skin index in Skins; 0 while missing.
	int GetSkin() const;
	// 0 male, 1 female, 2 other; 0 while missing.
	int GetGender() const;
	// The index in PlayerClasses, -1 random; -1 while missing.
	int GetPlayerClassNum() const;
	// The autoaim window in degrees, 0 to 35; 35 while missing.
	double GetAutoaim() const;
	bool GetNeverSwitch() const;
	double GetMoveBob() const;
	double GetStillBob() const;
	double GetWBobSpeed() const;

	// The setters store into one copy and return what they stored.
	// In team play a number that names no team becomes a random team.
	int TeamChanged(int team);
	uint32_t ColorChanged(uint32_t colorval);
	// The colour from its text; the colour set becomes -1 (none).
	uint32_t ColorChanged(const char *colorname);
	int ColorSetChanged(int setnum);
	int SkinNumChanged(int skinnum);
	// The skin of that name for the player class, as R_FindSkin finds it.
	int SkinChanged(const char *skinname, int playerclass);
	int GenderChanged(const char *gendername);
	int PlayerClassChanged(const char *classname);
	int PlayerClassNumChanged(int classnum);

private:
	void DeleteCopies();
};

// The words of the gender numbers 0 to 2.
extern const char *const GenderNames[3];
// "female" 1, "other" and "cyborg" 2, anything else 0; any case.
int D_GenderToInt(const char *gender);
// The index of the first player class whose display name is the text (any
// case); -1 when none is; 0 whenever there are fewer than two classes.
int D_PlayerClassToInt(const char *classname);

// A player's private copy of a user-information variable, or null.
FBaseCVar *GetUserCVar(int playernum, const char *cvarname);
// The variable scripts see from an actor: null for a null name, an unknown
// or hidden variable, and a user-information variable when the actor has no
// player; a user-information variable is that player's own copy.
FBaseCVar *GetCVar(AActor *activator, const char *cvarname);

// Resets the user information of every slot and fills the console
// player's copies from the local variables.
void D_SetupUserInfo();

// "\" becomes "%/" and "%" becomes "%%", so that values can sit between
// the backslashes of a user-info string.
FString D_EscapeUserInfo(const char *str);
// The reverse, reading at most len bytes and stopping at a NUL.
FString D_UnescapeUserInfo(const char *str, size_t len);

// Writes the player's user-info string and its NUL at *stream and moves
// past them. Compact: "\\" and the values in the order of the names sorted
// without regard to case; verbose: "\key\value" per copy. The caller gives
// the room; a player above 7 writes a single 0.
void D_WriteUserInfoStrings(int player, uint8_t **stream, bool compact = false);
// As above, writing nothing past end: false, with nothing written that
// counts, when the string would not fit.
bool D_WriteUserInfoStrings(int player, uint8_t **stream, const uint8_t *end, bool compact = false);
// Applies a user-info string at *stream to the player's copies and moves
// past its NUL. update prints the renames and team changes.
void D_ReadUserInfoStrings(int player, uint8_t **stream, bool update);

class FSerializer;
// The savegame form: an object "userinfo" of one string per copy. Reading
// hands back the saved skin name, which the caller resolves once the
// player's class is known.
void WriteUserInfo(FSerializer &arc, userinfo_t &info);
void ReadUserInfo(FSerializer &arc, userinfo_t &info, FString &skin);

// Announces a change of a local user-information variable to every
// machine (net command 8).
void D_UserInfoChanged(FBaseCVar *cvar);

// Queues a change of a server-information variable for every machine; it is
// applied, the sender's machine included, when the command is executed.
void D_SendServerInfoChange(FBaseCVar *cvar, UCVarValue value, ECVarType type);
// The same for one bit of an integer server-information variable.
void D_SendServerFlagChange(FBaseCVar *cvar, int bitnum, bool set);
// The receiving side of the two: applies the change the stream holds
// (command 9, or command 33 with singlebit), moving past it.
void D_DoServerInfoChange(uint8_t **stream, bool singlebit);

// A team for a player who needs one: the team with the fewest players.
int D_PickRandomTeam();
// Gives the player such a team through a user-info string.
void D_PickRandomTeam(int player);
// Moves the player to the team (255: none), unless team switching is off.
void D_ChangePlayerTeam(int player, int team, bool notify);

struct FPlayerColorSet;
// The player's colour as hue, saturation and value, and the colour set of
// the player's class that it comes from (null when none); colorset may be
// null.
void D_GetPlayerColor(int player, float *h, float *s, float *v, FPlayerColorSet **colorset);

struct player_t;
// The frags that count for the player: the team's in team play.
int D_GetFragCount(player_t *player);
