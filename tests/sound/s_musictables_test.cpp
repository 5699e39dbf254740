// The music tables: volumes by name, their clearing with the sound
// definitions, and MUSINFO's numbered map music read from two files.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_musictables.h"
#include "sound/s_sound.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace
{

// Volumes are looked up by name without regard to case. A later entry for the same name replaces
// an earlier one, and an unknown or null name gets 1.
TEST(MusicTablesTest, TheLastVolumeForANameWinsAndOthersPlayAtOne)
{
	S_ClearMusicTables();
	S_AddMusicVolume("D_RUNNIN", 0.5f);
	S_AddMusicVolume("D_OTHER", 0.25f);
	S_AddMusicVolume("d_runnin", 0.75f);
	EXPECT_EQ(S_GetMusicVolume("D_RUNNIN"), 0.75f);
	EXPECT_EQ(S_GetMusicVolume("d_other"), 0.25f);
	EXPECT_EQ(S_GetMusicVolume("D_NONE"), 1.f);
	EXPECT_EQ(S_GetMusicVolume(nullptr), 1.f);

	// The alias and MIDI device tables are filled so that S_ClearSoundData can be seen to empty
	// them along with the volume list.
	MusicAliases[FName("D_RUNNIN")] = FName("None");
	MidiDevices[FName("D_RUNNIN")] = MidiDeviceSetting{1, "3"};
	S_ClearSoundData();
	EXPECT_EQ(MusicVolumeList, nullptr);
	EXPECT_EQ(S_GetMusicVolume("D_RUNNIN"), 1.f);
	EXPECT_EQ(MusicAliases.CountUsed(), 0u);
	EXPECT_EQ(MidiDevices.CountUsed(), 0u);
}

// Only MAP01 and MAP02 are known levels; any other map named in MUSINFO lands in
// TheDefaultLevelInfo. TearDown unloads the archives and clears what the parser added.
class MusInfoTest : public testing::Test
{
protected:
	void SetUp() override
	{
		SavedInfos = wadlevelinfos;
		wadlevelinfos.Clear();
		wadlevelinfos.Reserve(2);
		wadlevelinfos[0].MapName = "MAP01";
		wadlevelinfos[1].MapName = "MAP02";
		TheDefaultLevelInfo.MusicChanges.Clear();
	}
	void TearDown() override
	{
		Wads.DeleteAll();
		wadlevelinfos = SavedInfos;
		TheDefaultLevelInfo.MusicChanges.Clear();
	}
	// Each text becomes the MUSINFO lump of a file of its own, in order.
	void Load(std::initializer_list<const char *> texts)
	{
		TArray<FString> files;
		int n = 0;
		for (const char *text : texts)
		{
			ZipBuilder zip;
			zip.Stored("musinfo.txt", Bytes(text, text + strlen(text)));
			const Bytes bytes = zip.Build();
			const std::string name = "file" + std::to_string(n++) + ".zip";
			Dir.Write(name, std::string(bytes.begin(), bytes.end()));
			files.Push(FString(Dir.File(name).c_str()));
		}
		// Loading in list order makes the second file's lump come after the first's, so its
		// entries are parsed later.
		Wads.InitMultipleFiles(files);
	}
	static const char *Song(level_info_t &info, int num)
	{
		const FName *name = info.MusicChanges.CheckKey(num);
		return name != nullptr ? name->GetChars() : nullptr;
	}
	TempDir Dir;
	TArray<level_info_t> SavedInfos;
};

TEST_F(MusInfoTest, NumberedSongsFromEveryLumpInOrder)
{
	// MAP01 gets SONGA for 1 and SONGB for 2, and the entries for 0 and -3 are dropped. MAP02 is
	// followed straight by MAP99, so MAP02 gets nothing. MAP99 and MAP03 are unknown and share the
	// default level. "map01" in the second file matches MAP01 despite its case and replaces song 2
	// with LATER.
	Load({"MAP01 1 SONGA 2 SONGB 0 DROPPED -3 DROPPED\nMAP02 MAP99 7 SHARED\nMAP03 8 ALSOSHARED",
	    "map01 2 LATER"});
	S_ParseMusInfo();
	EXPECT_STREQ(Song(wadlevelinfos[0], 1), "SONGA");
	EXPECT_STREQ(Song(wadlevelinfos[0], 2), "LATER") << "the later file replaces the entry";
	EXPECT_EQ(Song(wadlevelinfos[0], 0), nullptr);
	EXPECT_EQ(Song(wadlevelinfos[0], -3), nullptr);
	// A map name followed by another defines nothing for the first.
	EXPECT_EQ(wadlevelinfos[1].MusicChanges.CountUsed(), 0u);
	// Undefined maps share the default definition.
	EXPECT_STREQ(Song(TheDefaultLevelInfo, 7), "SHARED");
	EXPECT_STREQ(Song(TheDefaultLevelInfo, 8), "ALSOSHARED");
}

TEST_F(MusInfoTest, AMissingSongNameIsTheScannersError)
{
	Load({"MAP01 1"});
	// A number with no song name after it ends the text, and the scanner throws CRecoverableError.
	EXPECT_THROW(S_ParseMusInfo(), CRecoverableError);
}

} // namespace
