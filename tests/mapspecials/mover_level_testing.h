#pragma once
// The fixture of the door, floor and ceiling tests: a row of three sectors
// loaded through the map loaders, the middle one the mover's, with its
// neighbours' heights given per test; the sound sequences, the players and
// the game put back afterwards.

#include <string>
#include <vector>

#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "network/b_bot.h"
#include "player/d_player.h"
#include "sector_level_testing.h"
#include "sound/world/s_sndseq.h"
#include "support/sequence_defs.h"
#include "support/texture_builder.h"
#include "support/world_standins.h"
#include "textures/textures.h"
#include "video/gi.h"

class MoverLevelTest : public SectorLevelTest
{
protected:
	void SetUp() override
	{
		SectorLevelTest::SetUp();
		savedGame = gameinfo.gametype;
		gameinfo.gametype = GAME_Yelk;
		i_compatflags = 0;
		i_compatflags2 = 0;
		ResetWorldStandIns();
		SoundSequences.DefineMoverSequences();
	}
	// Gives both sides of every two-sided line the named wall picture,
	// 8 wide and 24 tall, in the part (upper or lower) a mover uncovers.
	static void DressTwoSidedLines(int part, const char *name)
	{
		const FTextureID picture = TexMan.AddTexture(new FTestTexture(name, TEXUSE_Wall, 8, 24));
		for (line_t &line : level.lines)
		{
			for (side_t *side : line.sidedef)
			{
				if (side != nullptr && line.backsector != nullptr)
					side->SetTexture(part, picture);
			}
		}
	}

	void TearDown() override
	{
		SN_StopAllSequences();
		for (player_t &player : players)
			player.Bot = nullptr;
		ResetWorldStandIns();
		gameinfo.gametype = savedGame;
		SectorLevelTest::TearDown();
	}

	// Left, middle and right: (floor, ceiling) each.
	void LoadRow(std::pair<int16_t, int16_t> left, std::pair<int16_t, int16_t> middle,
	    std::pair<int16_t, int16_t> right, int rows = 1)
	{
		GridLevelDesc desc;
		desc.columns = 3;
		desc.rows = rows;
		desc.heights = {left, middle, right};
		for (int r = 1; r < rows; r++)
			desc.heights.insert(desc.heights.end(), {left, left, left});
		Reload(desc);
		Grid->MarkTwoSided();
		for (sector_t &sec : level.sectors)
		{
			sec.seqType = -1;
			sec.SeqName = NAME_None;
		}
		mid = Grid->Cell(1, 0);
	}

	// The level before goes first, with the actors linked into it.
	void Reload(const GridLevelDesc &desc)
	{
		for (AActor *actor : Made)
		{
			if (!(actor->ObjFlags & ObjDestroyed))
				actor->Destroy();
		}
		Made.clear();
		Grid.reset();
		tagManager.Reset();
		Load(desc);
		mid = Grid->Cell(1, 0);
	}

	// A two-sided line of the sector whose back is the sector (a manual
	// door's line), or one facing out of it.
	line_t *LineInto(sector_t *sec, bool back = true) const
	{
		for (int i = 0; i < sec->linecount; i++)
		{
			line_t *line = sec->Lines[i];
			if (line->backsector != nullptr && (back ? line->backsector : line->frontsector) == sec)
				return line;
		}
		return nullptr;
	}

	// An actor in the sector's cell; a player's when player is set.
	AActor *Activator(int column, player_t *player = nullptr)
	{
		AActor *actor = Place(Grid->CenterX(column), Grid->CenterY(0), 16.);
		actor->player = player;
		return actor;
	}

	// The calls of the sound, key and activation services; the 3D floor
	// recalculations of every plane move left out.
	static std::vector<std::string> Calls()
	{
		std::vector<std::string> calls;
		for (const std::string &call : StandInCalls())
		{
			if (call.rfind("P_Recalculate3DFloors", 0) != 0)
				calls.push_back(call);
		}
		return calls;
	}
	static std::string Seq(int sec, int chan, const char *name, int mode)
	{
		return ExpectCall("SN_StartSequence", sec, chan, FName(name), mode);
	}

	static double Ceiling(const sector_t *sec) { return sec->ceilingplane.ZatPoint(0., 0.); }
	static double Floor(const sector_t *sec) { return sec->floorplane.ZatPoint(0., 0.); }

	sector_t *mid = nullptr;
	int savedGame = 0;
	// Every sequence the movers start exists, so their nodes run.
	FTestSequences SoundSequences;
};
