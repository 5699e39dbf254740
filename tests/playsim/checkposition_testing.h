#pragma once
// The fixture of the position-check and collision tests: a grid level, the
// actors placed on it, players, and the recorded calls of the world's
// services.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/p_lineindex.h"
#include "player/d_player.h"
#include "playsim/p_checkposition.h"
#include "playsim/p_map.h"
#include "playsim/playsim_testing.h"
#include "core/standinlog.h"
#include "support/sound_harness.h"

// A native class whose slam is recorded and stops the skull.
class ATestSlammer : public AActor
{
	DECLARE_CLASS(ATestSlammer, AActor)
public:
	bool Slam(AActor *victim) override
	{
		Slammed.push_back(victim);
		return false;
	}
	static inline std::vector<AActor *> Slammed;
};

class CheckPositionTest : public GridLevelTest
{
protected:
	void SetUp() override
	{
		GridLevelTest::SetUp();
		HeardLog().Clear();
		ATestSlammer::Slammed.clear();
		savedCompat = i_compatflags;
		savedCompat2 = i_compatflags2;
	}
	void TearDown() override
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			players[i].mo = nullptr;
			players[i].cheats = 0;
		}
		for (AActor *actor : Made)
			actor->player = nullptr;
		i_compatflags = savedCompat;
		i_compatflags2 = savedCompat2;
		level.flags2 = 0;
		level.maptime = 0;
		spechit.Clear();
		portalhit.Clear();
		HeardLog().Clear();
		GridLevelTest::TearDown();
	}

	// A solid actor of that radius standing on the floor at the point.
	AActor *Solid(double x, double y, double radius = 20., double z = 0.)
	{
		AActor *actor = Place(x, y, radius, z);
		actor->flags |= MF_SOLID;
		actor->MaxStepHeight = 24;
		actor->MaxDropOffHeight = 24;
		return actor;
	}

	// An actor of the class linked at the point, like Place.
	AActor *PlaceOf(PClass *cls, double x, double y, double radius = 20., double z = 0.)
	{
		auto *actor = static_cast<AActor *>(cls->CreateNew());
		actor->radius = radius;
		actor->Height = 56.;
		actor->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		actor->flags |= MF_SOLID;
		actor->MaxStepHeight = 24;
		actor->MaxDropOffHeight = 24;
		actor->SetOrigin(x, y, z, false);
		Made.push_back(actor);
		return actor;
	}

	// The solid body of player num at the point.
	AActor *PlacePlayer(double x, double y, int num = 0, double z = 0.)
	{
		auto *body = static_cast<APlayerPawn *>(PlaceOf(RUNTIME_CLASS(APlayerPawn), x, y, 16., z));
		body->player = &players[num];
		players[num].mo = body;
		return body;
	}

	int LineNumber(const line_t *line) const { return LineIndex(line); }

	// The x of the line between the first and the second cell of row 0.
	double FirstEdge() const { return Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0))->v1->x; }

	static bool Recorded(const FString &call)
	{
		for (const FString &line : HeardLog())
		{
			if (line.Compare(call) == 0)
				return true;
		}
		return false;
	}

	static int CountCalls(const char *service)
	{
		int count = 0;
		const size_t len = strlen(service);
		for (const FString &line : HeardLog())
		{
			if (strncmp(line.GetChars(), service, len) == 0 && line.GetChars()[len] == '(')
				count++;
		}
		return count;
	}

	int savedCompat = 0, savedCompat2 = 0;
};
