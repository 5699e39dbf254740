#pragma once
// Names and genders in the user information of the first players, for the
// code that prints who killed whom; taken away again at the end of the scope.

#include <initializer_list>
#include <utility>
#include <vector>

#include "console/c_cvars.h"
#include "gameflow/g_players.h"
#include "network/d_netinfo.h"
#include "player/d_player.h"

class FPlayerNames
{
public:
	// One entry per player from player 0 on: its name and gender.
	FPlayerNames(std::initializer_list<std::pair<const char *, int>> entries)
	{
		for (const auto &entry : entries)
		{
			const int num = int(Made.size());
			auto *name = new FStringCVar(nullptr, entry.first, 0);
			auto *gender = new FIntCVar(nullptr, entry.second, 0);
			players[num].userinfo.Insert(FName("Name"), name);
			players[num].userinfo.Insert(FName("Gender"), gender);
			Made.push_back({name, gender});
		}
	}
	~FPlayerNames()
	{
		for (size_t i = 0; i < Made.size(); i++)
		{
			players[i].userinfo.Remove(FName("Name"));
			players[i].userinfo.Remove(FName("Gender"));
			delete Made[i].first;
			delete Made[i].second;
		}
	}
	FPlayerNames(const FPlayerNames &) = delete;
	FPlayerNames &operator=(const FPlayerNames &) = delete;

private:
	std::vector<std::pair<FStringCVar *, FIntCVar *>> Made;
};
