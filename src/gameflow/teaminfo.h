#pragma once
// The teams of TEAMINFO.

#include "core/fstring.h"
#include "core/tarray.h"

class FScanner;

// One team. A team's number is its index in Teams.
class FTeam
{
public:
	// Reads every TEAMINFO lump into Teams; fewer than 2 or more than 16
	// teams end the program.
	void ParseTeamInfo();
	// Reads one "Team" block after its keyword.
	void ParseTeamDefinition(FScanner &sc);
	void ClearTeams();

	// Whether the number indexes Teams; 255 (no team) and every negative
	// number passed as unsigned do not.
	bool IsValidTeam(unsigned int team) const;

	const char *GetName() const { return mName.GetChars(); }
	// The packed RGB the team's players are drawn in.
	int GetPlayerColor() const { return mRGBColor; }
	// The text colour range of the first bracketed name, 11 without one.
	int GetTextColor() const;
	FString GetLogo() const { return mLogoPic; }
	// Whether players keep their own colours on this team.
	bool GetAllowCustomPlayerColor() const { return mCustomColorsAllowed; }

	// Working storage of the scoreboard while it draws: the team's players
	// and their summed frags. Not saved.
	int mShownPlayers = 0;
	int mShownScore = 0;
	// Scratch counters of the random team pick: players on the team, and a
	// slot of the pick's list of candidates. Meaningless between picks.
	int mPickCount = 0;
	int mPickSlot = 0;

	FString mName;
	int mRGBColor = 0;           // 0xRRGGBB
	FString mTextColorSpec;      // "[name]" per TextColor option
	FString mLogoPic;
	bool mCustomColorsAllowed = false;
};

template<> struct IsRelocatable<FTeam> : std::true_type {};

extern FTeam TeamLibrary;
extern TArray<FTeam> Teams;

// The options of a "Team" block, in the order the parser dispatches on.
extern const char *const TeamOptionNames[18];
