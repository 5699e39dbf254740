// Map definitions: defaults, copies, lookups by name, number and warp
// number, titles, redirects and the run-time data they carry.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "acs/p_acs.h"
#include "core/stringtable.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "objects/objects_testing.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "core/standinlog.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/archive_builder.h"
#include "support/fixed_class.h"
#include "support/map_builder.h"
#include "support/sound_harness.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "video/gi.h"

namespace
{

// Attached data that counts its clones and deletions.
struct LevelInfoCountedData : FOptionalMapinfoData
{
	// Shared across all instances. SetUp zeroes both counters, so each test reads only the clones
	// and deletions it caused itself.
	static int Clones;
	static int Deletions;
	int Value = 0;

	// Every destruction is counted, including the attached object a record drops when an
	// assignment replaces it.
	~LevelInfoCountedData() override { Deletions++; }
	// Clone builds a fresh object with the same identifier and Value. Copying a record with one
	// attachment therefore raises Clones by exactly one.
	FOptionalMapinfoData *Clone() const override
	{
		Clones++;
		auto *copy = new LevelInfoCountedData;
		copy->identifier = identifier;
		copy->Value = Value;
		return copy;
	}
};
int LevelInfoCountedData::Clones = 0;

// Packs the entry as alpha, red, green, blue from the high byte down, so expected colors read as
// 0xAARRGGBB. For example, alpha 255 with green 0x42 gives 0xff004200.
uint32_t LevelInfoColor(PalEntry color)
{
	return uint32_t(color.a) << 24 | uint32_t(color.r) << 16 | uint32_t(color.g) << 8 | color.b;
}
int LevelInfoCountedData::Deletions = 0;

class LevelInfoTest : public ::testing::Test
{
protected:
	// The current game info and default record are saved so tests can change the game type and the
	// fallback freely. TearDown copies both back.
	void SetUp() override
	{
		SavedGameInfo = gameinfo;
		SavedDefault = TheDefaultLevelInfo;
		wadlevelinfos.Clear();
		// Define hands out references, which a later Define must not move:
		// room for every record a case makes keeps them in place.
		wadlevelinfos.Grow(16);
		LevelInfoCountedData::Clones = LevelInfoCountedData::Deletions = 0;
	}
	// Definitions are cleared before the saved globals are restored, and the heard log is emptied,
	// so no test sees another's leftovers.
	void TearDown() override
	{
		wadlevelinfos.Clear();
		TheDefaultLevelInfo = SavedDefault;
		gameinfo = SavedGameInfo;
		HeardLog().Clear();
	}

	// Only name, level number and warp number are set. The returned reference points into
	// wadlevelinfos, which lets tests compare it by address with what the lookups return.
	level_info_t &Define(const char *name, int levelnum = 0, int warptrans = 0)
	{
		level_info_t info;
		info.MapName = name;
		info.levelnum = levelnum;
		info.WarpTrans = warptrans;
		return wadlevelinfos[wadlevelinfos.Push(info)];
	}

	// The bytes are stored unpacked: both sizes equal strlen, and the payload is a heap copy
	// without the terminator. Readers must use PackedSize as the length.
	static void GiveSnapshot(level_info_t &info, const char *bytes)
	{
		FCompressedBuffer buffer{};
		buffer.PackedSize = buffer.UnpackedSize = uint32_t(strlen(bytes));
		buffer.Payload = new char[buffer.PackedSize];
		memcpy(buffer.Payload, bytes, buffer.PackedSize);
		info.Snapshot = std::move(buffer);
	}

	gameinfo_t SavedGameInfo;
	level_info_t SavedDefault;
};

// A record's starting values depend on gameinfo.gametype at construction time, which is why the
// game type is set before each record is built.
TEST_F(LevelInfoTest, ANewRecordHoldsTheResetValues)
{
	gameinfo.gametype = GAME_Yelk;
	level_info_t info;
	// Pointers to members let one loop check every string that starts empty. The streamed value
	// shows which field held text.
	const FString level_info_t::*empty[] = {&level_info_t::MapName, &level_info_t::NextMap,
	    &level_info_t::NextSecretMap, &level_info_t::TitlePatch, &level_info_t::F1Pic, &level_info_t::BorderTexture,
	    &level_info_t::MapBackground, &level_info_t::Music, &level_info_t::LevelName, &level_info_t::Translator,
	    &level_info_t::RedirectMap, &level_info_t::EnterPic, &level_info_t::ExitPic, &level_info_t::InterMusic,
	    &level_info_t::SoundInfo, &level_info_t::SndSeq};
	for (auto field : empty)
		EXPECT_TRUE((info.*field).IsEmpty()) << (info.*field).GetChars();
	struct
	{
		const FString level_info_t::*Field;
		const char *Value;
	} const texts[] = {
	    {&level_info_t::Sky1, "-NOFLAT-"},
	    {&level_info_t::Sky2, "-NOFLAT-"},
	    {&level_info_t::FadeTable, "COLORMAP"},
	};
	for (const auto &c : texts)
		EXPECT_STREQ((info.*c.Field).GetChars(), c.Value);
	EXPECT_EQ(info.VertWallShade, 8);
	EXPECT_EQ(info.HorizWallShade, -8);
	EXPECT_EQ(info.airsupply, 20);
	EXPECT_EQ(LevelInfoColor(info.OutsideFog), 0xff000000u);
	EXPECT_EQ(LevelInfoColor(info.HazardColor), 0xff004200u);
	EXPECT_EQ(LevelInfoColor(info.HazardFlash), 0xff00ff00u);
	EXPECT_EQ(LevelInfoColor(info.FadeColor), 0u);
	EXPECT_EQ(info.RedirectType, NAME_None);
	EXPECT_EQ(info.flags, 0u);
	// Under GAME_Yelk only bit 0x4 of flags2 starts set; the GAME_Orsek record below starts with
	// flags2 at zero.
	EXPECT_EQ(info.flags2, 0x00000004u);
	EXPECT_EQ(info.flags3, 0u);
	EXPECT_EQ(info.levelnum, 0);
	EXPECT_EQ(info.Snapshot.Payload, nullptr);

	// The game with strict line activation starts its maps without the lax
	// bit.
	gameinfo.gametype = GAME_Orsek;
	level_info_t orsek;
	EXPECT_EQ(orsek.flags2, 0u);
}

// Reset keeps the collected lists, maps and attachments, but clears special actions, precache
// sounds, deferred scripts, the snapshot, the map name and the flags.
TEST_F(LevelInfoTest, ResetKeepsTheCollectedDataAndEmptiesTheRest)
{
	level_info_t info;
	info.ExitTexts.Insert(FName("Normal"), FExitText());
	info.DeathSequence = "Dying";
	info.SlideShow = "Slides";
	info.MapInterMusic.Insert(FName("MAP02"), std::make_pair(FString("TUNE"), 2));
	// With one argument, GetOptData creates the attachment when it is missing. With false it only
	// looks the attachment up and can return null.
	info.GetOptData<LevelInfoCountedData>("Counted")->Value = 5;
	info.MusicChanges.Insert(1, FName("SONG"));
	info.PrecacheTextures.Push("WALL");
	info.PrecacheClasses.Push(FName("Thing"));
	info.EventHandlers.Push("Handler");
	info.SpecialActions.Push(FMapSpecialAction());
	info.PrecacheSounds.Push(FSoundID(3));
	info.deferred.Push(acsdefered_t());
	GiveSnapshot(info, "{}");
	info.MapName = "MAP09";
	info.flags = LEVEL_VISITED;

	info.Reset();
	EXPECT_EQ(info.ExitTexts.CountUsed(), 1u);
	EXPECT_EQ(info.DeathSequence, FName("Dying"));
	EXPECT_EQ(info.SlideShow, FName("Slides"));
	EXPECT_EQ(info.MapInterMusic.CountUsed(), 1u);
	ASSERT_NE(info.GetOptData<LevelInfoCountedData>("Counted", false), nullptr);
	EXPECT_EQ(info.GetOptData<LevelInfoCountedData>("Counted", false)->Value, 5);
	EXPECT_EQ(info.MusicChanges.CountUsed(), 1u);
	EXPECT_EQ(info.PrecacheTextures.Size(), 1u);
	EXPECT_EQ(info.PrecacheClasses.Size(), 1u);
	EXPECT_EQ(info.EventHandlers.Size(), 1u);

	EXPECT_EQ(info.SpecialActions.Size(), 0u);
	EXPECT_EQ(info.PrecacheSounds.Size(), 0u);
	EXPECT_EQ(info.deferred.Size(), 0u);
	EXPECT_EQ(info.Snapshot.Payload, nullptr);
	EXPECT_EQ(info.Snapshot.PackedSize, 0u);
	EXPECT_TRUE(info.MapName.IsEmpty());
	EXPECT_EQ(info.flags, 0u);
}

TEST_F(LevelInfoTest, CopiesAreDeepAndDestructionFreesTheAttachments)
{
	{
		level_info_t original;
		original.MapName = "MAP01";
		original.PrecacheTextures.Push("WALL");
		original.GetOptData<LevelInfoCountedData>("Counted")->Value = 1;
		GiveSnapshot(original, "snapshot");

		// A copy clones the attachment rather than sharing it, so changing the copy's Value to 2
		// leaves the original at 1.
		level_info_t copy = original;
		EXPECT_EQ(LevelInfoCountedData::Clones, 1);
		copy.GetOptData<LevelInfoCountedData>("Counted")->Value = 2;
		copy.MapName = "MAP02";
		copy.PrecacheTextures[0] = "FLOOR";
		EXPECT_EQ(original.GetOptData<LevelInfoCountedData>("Counted", false)->Value, 1);
		EXPECT_STREQ(original.MapName.GetChars(), "MAP01");
		EXPECT_STREQ(original.PrecacheTextures[0].GetChars(), "WALL");

		// The snapshot's bytes are the copy's own.
		ASSERT_NE(copy.Snapshot.Payload, nullptr);
		EXPECT_NE(copy.Snapshot.Payload, original.Snapshot.Payload);
		EXPECT_EQ(std::string(copy.Snapshot.Payload, copy.Snapshot.PackedSize), "snapshot");

		// Assignment over a record with attachments of its own replaces them.
		level_info_t assigned;
		assigned.GetOptData<LevelInfoCountedData>("Counted")->Value = 7;
		// Assignment deletes the attachment holding 7, bringing Deletions to 1, and clones the
		// original's attachment holding 1.
		assigned = original;
		EXPECT_EQ(LevelInfoCountedData::Deletions, 1);
		EXPECT_EQ(assigned.GetOptData<LevelInfoCountedData>("Counted", false)->Value, 1);
		EXPECT_EQ(std::string(assigned.Snapshot.Payload, assigned.Snapshot.PackedSize), "snapshot");
	}
	// The replaced object and one per record; the sanitizer checks the
	// snapshot buffers.
	EXPECT_EQ(LevelInfoCountedData::Deletions, 4);
}

// Lookup by name ignores case, and the first definition wins: "map02" finds the MAP02 record, not
// the later "map02" one. Passing false turns the fallback off, so a miss returns null.
TEST_F(LevelInfoTest, FindLevelInfoByNameAndTheDefaultRecord)
{
	Define("MAP01");
	level_info_t &first = Define("MAP02");
	Define("map02");
	EXPECT_EQ(FindLevelInfo("map02"), &first);
	EXPECT_STREQ(FindLevelInfo("map01", false)->MapName.GetChars(), "MAP01");
	EXPECT_EQ(FindLevelInfo("MAP99", false), nullptr);

	// Reset empties LevelName, so the next miss hands out the default record as untitled, which
	// fills in "Unnamed" and SKY1 for both skies.
	TheDefaultLevelInfo.Reset();
	level_info_t *fallback = FindLevelInfo("MAP99");
	ASSERT_EQ(fallback, &TheDefaultLevelInfo);
	EXPECT_STREQ(fallback->LevelName.GetChars(), "Unnamed");
	EXPECT_STREQ(fallback->Sky1.GetChars(), "SKY1");
	EXPECT_STREQ(fallback->Sky2.GetChars(), "SKY1");
	EXPECT_TRUE(fallback->isValid());

	// Set up only the first time it is handed out without a title.
	fallback->LevelName = "Named";
	fallback->Sky1 = "OTHER";
	// The title is no longer empty, so this miss leaves the Sky1 value set above untouched.
	FindLevelInfo("MAP98");
	EXPECT_STREQ(TheDefaultLevelInfo.Sky1.GetChars(), "OTHER");
}

TEST_F(LevelInfoTest, IsValidNeedsAMapNameOrTheDefaultRecord)
{
	level_info_t unnamed;
	EXPECT_FALSE(unnamed.isValid());
	unnamed.MapName = "MAP01";
	EXPECT_TRUE(unnamed.isValid());
}

// Unlike the warp lookup, this returns the first record in definition order whose levelnum
// matches.
TEST_F(LevelInfoTest, FindLevelByNumGivesTheFirstDefinition)
{
	Define("MAP01", 1);
	level_info_t &second = Define("MAP02", 2);
	Define("OTHER", 2);
	EXPECT_EQ(FindLevelByNum(2), &second);
	EXPECT_EQ(FindLevelByNum(3), nullptr);
}

// Names of the form &wt@ plus digits, with the prefix in either case, are looked up by WarpTrans
// starting from the last definition. A hit renames to that map even without substitution. On a
// miss with substitution, the name becomes MAP plus the first two characters after the prefix:
// &wt@124 gives MAP12, &wt@5 gives MAP5. Without substitution a miss leaves the name as it was.
// The result is true only on a hit.
TEST_F(LevelInfoTest, WarpNumbers)
{
	Define("FIRST", 0, 7);
	Define("LAST", 0, 7);
	Define("BIG", 0, 123);
	struct Case
	{
		const char *Name;
		bool Substitute;
		const char *Result;
		bool Found;
	} const cases[] = {
	    {"&wt@07", true, "LAST", true}, // searched from the last definition
	    {"&WT@123", false, "BIG", true},
	    {"&wt@08", true, "MAP08", false},
	    {"&WT@124", true, "MAP12", false},
	    {"&wt@08", false, "&wt@08", false},
	    {"MAP01", true, "MAP01", false},
	    {"&wt@5", true, "MAP5", false},
	    {"&wt@", true, "MAP", false},
	    {"&wt@99999999999999999999", true, "MAP99", false},
	};
	for (const Case &c : cases)
	{
		FString name = c.Name;
		EXPECT_EQ(CheckWarpTransMap(name, c.Substitute), c.Found) << c.Name;
		EXPECT_STREQ(name.GetChars(), c.Result) << c.Name;
	}
}

// Without LEVEL_LOOKUPLEVELNAME the stored name is returned verbatim. With it, a missing key comes
// back as itself. A found text loses a leading number and colon matching the map's own number, so
// "7: Gate" on MAP07 gives "Gate" while MAP08 keeps "7: Gate". Text without such a prefix is
// returned whole.
TEST_F(LevelInfoTest, LevelTitles)
{
	GStrings.SetString("T_E2M3", "E2M3: Hall");
	GStrings.SetString("T_MAP07", "7: Gate");
	GStrings.SetString("T_LEVEL12", "12: X");
	GStrings.SetString("T_PLAIN", "Plain title");
	struct Case
	{
		const char *MapName;
		const char *LevelName;
		uint32_t Flags;
		const char *Title;
	} const cases[] = {
	    {"MAP07", "T_MAP07", 0, "T_MAP07"},
	    {"MAP07", "T_MISSING", LEVEL_LOOKUPLEVELNAME, "T_MISSING"},
	    {"E2M3", "T_E2M3", LEVEL_LOOKUPLEVELNAME, "Hall"},
	    {"MAP07", "T_MAP07", LEVEL_LOOKUPLEVELNAME, "Gate"},
	    {"LEVEL12", "T_LEVEL12", LEVEL_LOOKUPLEVELNAME, "X"},
	    {"MAP08", "T_MAP07", LEVEL_LOOKUPLEVELNAME, "7: Gate"},
	    {"MAP07", "T_PLAIN", LEVEL_LOOKUPLEVELNAME, "Plain title"},
	};
	for (const Case &c : cases)
	{
		level_info_t info;
		info.MapName = c.MapName;
		info.LevelName = c.LevelName;
		info.flags = c.Flags;
		EXPECT_STREQ(info.LookupLevelName().GetChars(), c.Title) << c.MapName << ' ' << c.LevelName;
	}
	// Drops the strings set above so later tests see an empty table.
	GStrings.FreeData();
}

TEST_F(LevelInfoTest, RedirectsThatCannotApply)
{
	level_info_t &info = Define("MAP01");
	info.RedirectMap = "MAP02";
	Define("MAP02");
	// Each type, including names of real classes, gives null here because no player is in the
	// game.
	const char *types[] = {nullptr, "NoSuchClassAnywhere", "Object", "Actor"};
	for (const char *type : types)
	{
		info.RedirectType = type != nullptr ? FName(type) : FName(NAME_None);
		// No player in the game holds anything.
		EXPECT_EQ(info.CheckLevelRedirect(), nullptr) << (type ? type : "None");
	}
}

// G_ClearSnapshots frees the snapshot of every definition and of the default record, and also
// clears ACS string locks and marks. Deferred scripts stay until P_RemoveDefereds.
TEST_F(LevelInfoTest, ClearingSnapshotsAndDeferredScripts)
{
	level_info_t &first = Define("MAP01");
	level_info_t &second = Define("MAP02");
	GiveSnapshot(first, "one");
	GiveSnapshot(second, "two");
	GiveSnapshot(TheDefaultLevelInfo, "three");
	first.deferred.Push(acsdefered_t());
	second.deferred.Push(acsdefered_t());
	// A string locked by a stored level, and one marked.
	const int locked = GlobalACSStrings.AddString("locked");
	const int marked = GlobalACSStrings.AddString("marked");
	GlobalACSStrings.LockString(locked);
	GlobalACSStrings.MarkString(marked);

	G_ClearSnapshots();
	EXPECT_EQ(first.Snapshot.Payload, nullptr);
	EXPECT_EQ(second.Snapshot.Payload, nullptr);
	EXPECT_EQ(TheDefaultLevelInfo.Snapshot.Payload, nullptr);
	// The string id is masked to its low 20 bits to index the table.
	EXPECT_EQ(GlobalACSStrings.Entry(uint32_t(locked) & 0xFFFFF).Locks.Size(), 0u);
	EXPECT_FALSE(GlobalACSStrings.Entry(uint32_t(marked) & 0xFFFFF).Mark);
	// Empties the global ACS strings so later tests start without these two entries.
	GlobalACSStrings.Clear();
	EXPECT_EQ(first.deferred.Size(), 1u);

	P_RemoveDefereds();
	EXPECT_EQ(first.deferred.Size(), 0u);
	EXPECT_EQ(second.deferred.Size(), 0u);
}

// A player in the game who holds the item of exactly the redirect's class
// travels to the redirect's map, when that map exists.
class LevelInfoRedirectTest : public ObjectTest
{
protected:
	// Builds and loads a wad holding only MAP02, so MAP02 can be opened as a redirect target while
	// MAP03 cannot.
	void SetUp() override
	{
		ObjectTest::SetUp();
		EnsureActorClasses();
		wadlevelinfos.Clear();
		WadBuilder wad;
		FirstTestMap().AddTo(wad, "MAP02");
		TArray<FString> names;
		names.Push(FString(WriteArchive(Dir, "maps.wad", wad.Build()).c_str()));
		Wads.InitMultipleFiles(names);
	}
	void TearDown() override
	{
		// Each actor's inventory link is nulled before Destroy, so destruction follows the Made
		// list alone rather than the chains the test linked.
		for (AActor *actor : Made)
		{
			actor->Inv = nullptr;
			actor->Destroy();
		}
		Made.clear();
		// Player slot 1 is emptied so later tests see no player in the game.
		players[1].mo = nullptr;
		playeringame[1] = false;
		wadlevelinfos.Clear();
		Wads.DeleteAll();
		ObjectTest::TearDown();
	}

	// Creates the object through the class's CreateNew and records it for TearDown. The
	// static_cast relies on cls being T or a class derived from it.
	template<class T> T *Make(PClass *cls)
	{
		auto *object = static_cast<T *>(cls->CreateNew());
		Made.push_back(object);
		return object;
	}

	TempDir Dir;
	std::vector<AActor *> Made;
};

TEST_F(LevelInfoRedirectTest, AHeldItemRedirectsToAMapThatExists)
{
	PClassActor *key = FixedClass("LevelInfoRedirectKey", RUNTIME_CLASS(AInventory));
	PClassActor *subkey = FixedClass("LevelInfoRedirectSubKey", key);
	level_info_t from;
	from.MapName = "MAP01";
	from.RedirectType = "LevelInfoRedirectKey";
	from.RedirectMap = "MAP02";
	wadlevelinfos.Push(from);
	level_info_t to;
	to.MapName = "MAP02";
	wadlevelinfos.Push(to);
	// The reference is taken only after both pushes, since a push may move the array's storage.
	level_info_t &info = wadlevelinfos[0];

	auto *pawn = Make<APlayerPawn>(RUNTIME_CLASS(APlayerPawn));
	players[1].mo = pawn;
	playeringame[1] = true;
	// A pawn with an empty inventory yields no redirect.
	EXPECT_EQ(info.CheckLevelRedirect(), nullptr);

	// An item of a class derived from the redirect's does not count.
	pawn->Inv = Make<AInventory>(subkey);
	EXPECT_EQ(info.CheckLevelRedirect(), nullptr);

	// The matching item is second in the chain, so the check has to walk the inventory list past
	// its first entry.
	pawn->Inv->Inv = Make<AInventory>(key);
	// The result is the definition of the redirect map, here the second record.
	EXPECT_EQ(info.CheckLevelRedirect(), &wadlevelinfos[1]);

	// A player who is not in the game holds nothing.
	playeringame[1] = false;
	EXPECT_EQ(info.CheckLevelRedirect(), nullptr);
	playeringame[1] = true;

	// A map that cannot be opened is no destination.
	info.RedirectMap = "MAP03";
	EXPECT_EQ(info.CheckLevelRedirect(), nullptr);
}

} // namespace
