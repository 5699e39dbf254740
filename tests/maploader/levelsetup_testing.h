#pragma once
// The fixture of the level setup tests: generated maps loaded into the lump
// directory, player 0 in the game with a pawn class, a renderer that
// records what level setup asks of it, and the game's switches reset around
// each test. The recording stand-ins of the neighbouring services write to
// one call log, read here as a list of service names in call order.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "acs/p_acs.h"
#include "gameflow/g_bodyque.h"
#include "video/gi.h"
#include "maploader/compatibility.h"
#include "maploader/p_blockmap.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"
#include "maploader/xlat.h"
#include "playsim/mapthing_testing.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "screens/am_map.h"
#include "sound/s_sound.h"
#include "support/map_builder.h"
#include "support/setup_steps_log.h"
#include "support/sound_harness.h"
#include "support/temp_dir.h"
#include "support/texture_builder.h"
#include "support/world_standins.h"
#include "swrenderer/scene/r_swrenderer.h"
#include "swrenderer/view/r_renderer.h"

EXTERN_CVAR(Bool, gennodes)
EXTERN_CVAR(Bool, genglnodes)
EXTERN_CVAR(Bool, showloadtimes)

// Records its level hooks in the call log; the texture hits and classes of
// the last precache are kept.
class FRecordingRenderer : public FSoftwareRenderer
{
public:
	bool GLNodes = false;
	bool Precached = false;
	std::vector<uint8_t> Hits;
	std::set<PClassActor *> Classes;

	bool RequireGLNodes() override
	{
		StandInLog.Record("Renderer::RequireGLNodes");
		return GLNodes;
	}
	// Run after the record, while the level is being set up: what the
	// specials before it would have made of the sectors.
	std::function<void()> Preprocessed;

	void PreprocessLevel() override
	{
		StandInLog.Record("Renderer::PreprocessLevel");
		if (Preprocessed)
			Preprocessed();
	}
	// A map's legacy script commands reach the fog through here: the
	// density shows where in the load they ran.
	void SetFogParams(int fogdensity, PalEntry, int, int) override
	{
		StandInLog.Record("Renderer::SetFogParams", fogdensity);
	}

	// Run after the record, while the level is being torn down.
	std::function<void()> Cleaned;

	void CleanLevelData() override
	{
		StandInLog.Record("Renderer::CleanLevelData");
		if (Cleaned)
			Cleaned();
	}
	// Run after the record, while the level is being set up.
	std::function<void()> PrecacheSeen;

	void Precache(uint8_t *hits, TMap<PClassActor *, bool> &classes) override
	{
		StandInLog.Record("Renderer::Precache");
		Precached = true;
		Hits.assign(hits, hits + TexMan.NumTextures());
		Classes.clear();
		for (auto &pair : classes)
			Classes.insert(pair.Key);
		if (PrecacheSeen)
			PrecacheSeen();
	}
};

// A sound table of entry 0 and one sound on a lump of the loaded files,
// which the game's precache list names, with the recording back end as
// GSnd: precaching the level shows as its load. The table and the list are
// put back when the object dies.
class FPrecachedSound
{
public:
	explicit FPrecachedSound(const char *lumpname = "TESTXLAT")
		: SavedSounds(S_sfx), SavedList(gameinfo.PrecacheSounds)
	{
		S_sfx.Clear();
		S_AddSoundLump("{ no sound }", -1);
		Lump = Wads.CheckNumForName(lumpname);
		Id = S_AddSoundLump("precached", Lump);
		gameinfo.PrecacheSounds.Clear();
		gameinfo.PrecacheSounds.Push(FSoundID(Id));
	}
	~FPrecachedSound()
	{
		S_sfx = SavedSounds;
		gameinfo.PrecacheSounds = SavedList;
	}
	FPrecachedSound(const FPrecachedSound &) = delete;
	FPrecachedSound &operator=(const FPrecachedSound &) = delete;

	// The note of the load that precaching the sound makes.
	std::string LoadNote() const { return "SoundRenderer::LoadSound(" + std::to_string(Wads.LumpLength(Lump)) + ")"; }
	// Every sample is forgotten, so that the next precache loads again.
	void Forget()
	{
		for (sfxinfo_t &sfx : S_sfx)
		{
			sfx.Sample.Clear();
			sfx.Sample3D.Clear();
		}
	}

	FSoundHarness Sound;
	int Lump = -1;
	int Id = 0;

private:
	TArray<sfxinfo_t> SavedSounds;
	TArray<FSoundID> SavedList;
};

class LevelSetupTest : public MapThingTest
{
protected:
	void SetUp() override
	{
		MapThingTest::SetUp();
		Pawn = Join(0);
		// Editor number 1 is player 1's start.
		EdNum(1, nullptr, 1);
		P_ClearTranslator();
		SavedRenderer = Renderer;
		Renderer = &Recorder;
		ResetSwitches();
		HeardLog().Clear();
	}

	void TearDown() override
	{
		Renderer = SavedRenderer;
		P_ClearTranslator();
		for (player_t &player : players)
			player.mo = nullptr;
		// The loaded level's actors go with it, before the grid fixture
		// frees its own.
		P_FreeLevelData();
		ResetSwitches();
		BCompatMap.Clear();
		MapThingTest::TearDown();
	}

	static void ResetSwitches()
	{
		gennodes = false;
		genglnodes = false;
		showloadtimes = false;
		am_textured = false;
		precache = true;
		demoplayback = false;
		savegamerestore = false;
		level.info = nullptr;
		level.flags2 = 0;
		gameinfo.gametype = 0;
		gameinfo.translator = "TESTXLAT";
		gameinfo.PrecacheClasses.Clear();
		gameinfo.PrecacheTextures.Clear();
	}

	// The files, in order after the game's translator, become the lump
	// directory.
	void LoadFiles(const std::vector<Bytes> &files)
	{
		std::vector<Bytes> all = {WadBuilder().Lump("TESTXLAT", TextBytes(TestTranslator())).Build()};
		all.insert(all.end(), files.begin(), files.end());
		TArray<FString> names;
		for (const Bytes &file : all)
		{
			const std::string name = "level" + std::to_string(Loaded++) + ".wad";
			Dir.Write(name, std::string(file.begin(), file.end()));
			names.Push(FString(Dir.File(name).c_str()));
		}
		Wads.InitMultipleFiles(names);
	}

	// Binary line flags 0x1 to 0x100 keep their values.
	static std::string TestTranslator()
	{
		std::string text;
		for (int bit = 0; bit <= 8; bit++)
			text += "lineflag " + std::to_string(bit) + " = " + std::to_string(1 << bit) + ";\n";
		return text;
	}

	void LoadMap(const MapDesc &map, const char *name = "MAP01") { LoadFiles({map.Wad(name)}); }

	// The names of the recorded calls among those asked for, arguments
	// included, in call order. Read through the world stand-ins, which also
	// brings their observers of the sight counters and effects into the
	// test program.
	static std::vector<std::string> CallsOf(const std::set<std::string> &services)
	{
		std::vector<std::string> calls;
		for (const std::string &text : StandInCalls())
		{
			if (services.count(text.substr(0, text.find('('))) != 0)
				calls.push_back(text);
		}
		return calls;
	}

	static int IndexOf(const std::vector<std::string> &calls, const std::string &call)
	{
		for (size_t i = 0; i < calls.size(); i++)
			if (calls[i] == call)
				return int(i);
		return -1;
	}

	// The recoverable error a load raises, empty for none.
	static std::string LoadError(const char *name)
	{
		try
		{
			P_SetupLevel(name, 0);
		}
		catch (const CRecoverableError &error)
		{
			return error.GetMessage();
		}
		return "";
	}

	static int CountActors(PClass *cls)
	{
		int count = 0;
		FThinkerIterator it(cls);
		while (it.Next() != nullptr)
			count++;
		return count;
	}

	FRecordingRenderer Recorder;
	FSetupStepsInLog SetupSteps;
	FRenderer *SavedRenderer = nullptr;
	PClassActor *Pawn = nullptr;
	TempDir Dir;
	int Loaded = 0;
};

// Two 128-unit rooms side by side, joined by a two-sided line at x = 128,
// with plain nodes: one node splitting at the shared line, the right room
// in front. The player 1 start stands in the right room.
inline MapDesc TwoRoomMap()
{
	MapDesc map;
	map.AddRoom(0, 0, 128, 128, 0, 128);
	map.AddRoom(128, 0, 256, 128, 0, 128);
	map.JoinRooms(0, 1);
	MapThing start;
	start.x = 192;
	start.y = 64;
	start.type = 1;
	map.things.push_back(start);

	std::vector<MapSeg> leaves[2];
	for (size_t i = 0; i < map.linedefs.size(); i++)
	{
		const MapLinedef &line = map.linedefs[i];
		const MapVertex a = map.vertices[line.v1], b = map.vertices[line.v2];
		leaves[map.sidedefs[line.front].sector].push_back({line.v1, line.v2, SegAngle(a, b), uint16_t(i), 0});
		if (line.back != NO_SIDEDEF)
			leaves[map.sidedefs[line.back].sector].push_back({line.v2, line.v1, SegAngle(b, a), uint16_t(i), 1});
	}
	std::vector<MapSeg> segs = leaves[1];
	segs.insert(segs.end(), leaves[0].begin(), leaves[0].end());
	MapNode node;
	node.x = 128;
	node.y = 0;
	node.dx = 0;
	node.dy = 128;
	const int16_t boxes[2][4] = {{128, 0, 128, 256}, {128, 0, 0, 128}};
	for (int side = 0; side < 2; side++)
		for (int i = 0; i < 4; i++)
			node.bbox[side][i] = boxes[side][i];
	node.children[0] = 0x8000;
	node.children[1] = 0x8001;
	map.raw["SEGS"] = SegsLump(segs);
	map.raw["SSECTORS"] = SubsectorsLump({{uint16_t(leaves[1].size()), 0},
	    {uint16_t(leaves[0].size()), uint32_t(leaves[1].size())}});
	map.raw["NODES"] = NodesLump({node});
	return map;
}

// The first test map's room as one leaf of its four line segs in extended
// node data, with one vertex added at (128, 0): a load that used these
// nodes has five vertices.
inline YNodeData RoomNodes()
{
	YNodeData data;
	data.ownVertices = 4;
	data.addedVertices = {{128 << 16, 0}};
	data.subsectorSegs = {4};
	for (uint32_t i = 0; i < 4; i++)
		data.segs.push_back({i, (i + 1) % 4, i, 0});
	return data;
}
