#pragma once
// The teams of TEAMINFO.

#include "core/fstring.h"
#include "core/tarray.h"

// One team. Until TEAMINFO is read, teams are put into Teams by code.
class FTeam
{
public:
	// Reads the TEAMINFO lumps.
	void ParseTeamInfo();
	// Whether the number indexes Teams; 255 (no team) does not.
	bool IsValidTeam(unsigned int team) const;

	const char *GetName() const { return m_Name.GetChars(); }
	// The packed RGB the team's players are drawn in.
	int GetPlayerColor() const { return m_iPlayerColor; }
	// Whether players keep their own colours on this team.
	bool GetAllowCustomPlayerColor() const { return m_bAllowCustomPlayerColor; }

	FString m_Name;
	int m_iPlayerColor = 0;
	bool m_bAllowCustomPlayerColor = false;

	// Scratch counters of the random team pick: players on the team, and a
	// slot of the pick's list of candidates. Meaningless between picks.
	int mPickCount = 0;
	int mPickSlot = 0;
};

template<> struct IsRelocatable<FTeam> : std::true_type {};

extern FTeam TeamLibrary;
extern TArray<FTeam> Teams;
