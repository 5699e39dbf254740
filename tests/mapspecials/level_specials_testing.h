#pragma once
// The fixture of the level-start specials, scroller, pusher and light
// transfer tests: a grid level with tags and line IDs given per test, the
// thinkers, the sector portal table and the carry sums emptied afterwards,
// and a savegame round trip of one thinker.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/portal.h"
#include "objects/dthinker.h"
#include "objects/serializer.h"
#include "playsim/actor.h"
#include "sector_level_testing.h"
#include "support/compressed_text.h"
#include "support/world_standins.h"

class LevelSpecialsTest : public SectorLevelTest
{
protected:
	void SetUp() override
	{
		SectorLevelTest::SetUp();
		ResetWorldStandIns();
		P_ResetSectorPortals();
	}
	void TearDown() override
	{
		// The thinkers hold sides and sectors of the level: they go first,
		// the actors made here before the rest.
		for (AActor *actor : Made)
		{
			if (!(actor->ObjFlags & ObjDestroyed))
				actor->Destroy();
		}
		Made.clear();
		DThinker::DestroyAllThinkers();
		level.sectorScrolls.Clear();
		level.sectorPortals.Clear();
		ResetWorldStandIns();
		SectorLevelTest::TearDown();
	}

	void LoadGrid(const GridLevelDesc &desc = GridLevelDesc())
	{
		Load(desc);
		Grid->MarkTwoSided();
	}

	static void Tag(const sector_t *sector, int tag)
	{
		tagManager.AddSectorTag(sector->sectornum, tag);
		tagManager.HashTags();
	}
	static void GiveID(const line_t *line, int id)
	{
		tagManager.AddLineID(int(line - &level.lines[0]), id);
		tagManager.HashTags();
	}
	static void SetLine(line_t *line, int special, std::initializer_list<int> args)
	{
		line->special = special;
		for (int &arg : line->args)
			arg = 0;
		int i = 0;
		for (int arg : args)
			line->args[i++] = arg;
	}
	// Ends every thinker but the actors.
	static void DestroySpecialThinkers()
	{
		std::vector<DThinker *> found;
		FThinkerIterator it(RUNTIME_CLASS(DThinker));
		while (DThinker *thinker = it.Next())
		{
			if (!thinker->IsKindOf(RUNTIME_CLASS(AActor)))
				found.push_back(thinker);
		}
		for (DThinker *thinker : found)
			thinker->Destroy();
	}
	static int LineIndex(const line_t *line) { return int(line - &level.lines[0]); }

	template<class T>
	static std::vector<T *> ThinkersOf(int stat = MAX_STATNUM + 1)
	{
		std::vector<T *> found;
		FThinkerIterator it(RUNTIME_CLASS(T), stat);
		while (DThinker *thinker = it.Next())
			found.push_back(static_cast<T *>(thinker));
		return found;
	}

	static std::string WriteThinker(DObject *thinker)
	{
		FSerializer arc;
		EXPECT_TRUE(arc.OpenWriter(false));
		::Serialize(arc, "thinker", thinker, static_cast<DObject **>(nullptr));
		FCompressedBuffer buffer = arc.GetCompressedOutput();
		std::string text = Unpack(buffer);
		delete[] buffer.Payload;
		arc.Close();
		return text;
	}
	static DObject *ReadThinker(const std::string &text)
	{
		FSerializer arc;
		EXPECT_TRUE(arc.OpenReader(text.data(), text.size())) << text;
		arc.ReadObjects(false);
		DObject *thinker = nullptr;
		::Serialize(arc, "thinker", thinker, static_cast<DObject **>(nullptr));
		arc.Close();
		return thinker;
	}
};
