#pragma once
// The fixture of the map loader's tests: built WADs loaded into the lump
// directory, the flats and wall textures the test maps name, and a level
// that is emptied again after each test.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "maploader/compatibility.h"
#include "maploader/p_setup.h"
#include "mapspecials/p_tags.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/map_builder.h"
#include "support/temp_dir.h"
#include "support/texture_builder.h"
#include "textures/textures.h"

class MapLoaderTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ResetLevel();
		TexMan.Init();
		for (const char *flat : {"FLOOR", "CEILING", "SKYFLAT"})
			TexMan.AddTexture(new FTestTexture(flat, TEXUSE_Flat));
		for (const char *wall : {"WALL", "UPPER", "LOWER", "LASERB01"})
			TexMan.AddTexture(new FTestTexture(wall, TEXUSE_Wall));
	}

	void TearDown() override
	{
		ResetLevel();
		Wads.DeleteAll();
		TexMan.DeleteAll();
	}

	static void ResetLevel()
	{
		P_FreeLevelData();
		tagManager.Reset();
		linemap.Clear();
		sidetemp.Clear();
		sidecount = 0;
		ForceNodeBuild = false;
		ib_compatflags = 0;
		level.maptype = MAPTYPE_UNKNOWN;
		level.flags = level.flags2 = 0;
		level.FadeColor = PalEntry{0, 0, 0, 0};
		level.OutsideFog = PalEntry{0, 0, 0, 0xFF};
	}

	// Loads the files in order into the lump directory.
	void Load(const std::vector<Bytes> &files, const std::string &extension = "wad")
	{
		TArray<FString> names;
		for (size_t i = 0; i < files.size(); i++)
			names.Push(FString(WriteArchive(Dir, "file" + std::to_string(i) + "." + extension, files[i]).c_str()));
		Wads.InitMultipleFiles(names);
	}

	std::unique_ptr<MapData> Open(const char *name, bool justcheck = false)
	{
		return std::unique_ptr<MapData>(P_OpenMapData(name, justcheck));
	}

	// Opens MAP01 of a WAD holding only this map and reads its vertices,
	// sectors and lines in the map's layout.
	std::unique_ptr<MapData> LoadGeometry(const MapDesc &map)
	{
		Load({map.Wad("MAP01")});
		auto data = Open("MAP01");
		level.maptype = map.orsek ? MAPTYPE_ORSEK : MAPTYPE_YELK;
		P_LoadVertexes(data.get());
		P_LoadSectors(data.get(), Missing);
		if (map.orsek)
			P_LoadLineDefs2(data.get());
		else
			P_LoadLineDefs(data.get());
		return data;
	}

	// Everything up to finished lines.
	std::unique_ptr<MapData> LoadMap(const MapDesc &map)
	{
		auto data = LoadGeometry(map);
		P_LoadSideDefs2(data.get(), Missing);
		P_FinishLoadingLineDefs();
		return data;
	}

	// The message of the recoverable error the call raises; empty for none.
	template<class F> static std::string ErrorOf(F &&call)
	{
		try
		{
			call();
		}
		catch (const CRecoverableError &error)
		{
			return error.GetMessage();
		}
		return "";
	}

	static FTextureID Texture(const char *name)
	{
		return TexMan.CheckForTexture(name, TEXUSE_Any, TEXLOOKUP_TryAny);
	}

	TempDir Dir;
	FMissingTextureTracker Missing;
};
