// The save-slot list over a save folder of savegames written here: which
// files it lists and how, the picture and comment of the selected entry,
// saving, loading, deleting and the quick-save slot.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/files.h"
#include "core/palentry.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_players.h"
#include "gameflow/g_savegame.h"
#include "menu/dmenu.h"
#include "menu/menu.h"
#include "menu/savegamemanager.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "platform/m_png.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "support/hud_harness.h"
#include "support/menu_harness.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "textures/textures.h"
#include "video/v_font.h"
#include "video/v_video.h"

EXTERN_CVAR(Float, dimamount)

namespace
{

// What a savegame's "info.json" says of it.
struct FSaveInfo
{
	int Version = SAVEVER;
	std::string Engine = "THYRREL";
	std::string GameWad = "base.wad";  // file 1 of the menu harness
	std::string MapWad;
	std::string Title;
	std::string Time;
	std::string Comment;
};

// The summary as the savegame writer writes it.
std::string InfoJson(const FSaveInfo &info)
{
	FSerializer arc;
	EXPECT_TRUE(arc.OpenWriter(true));
	int version = info.Version;
	FString engine = info.Engine.c_str(), gamewad = info.GameWad.c_str(), mapwad = info.MapWad.c_str();
	FString title = info.Title.c_str(), time = info.Time.c_str(), comment = info.Comment.c_str();
	Serialize(arc, "Save Version", version, nullptr);
	Serialize(arc, "Engine", engine, nullptr);
	Serialize(arc, "Game WAD", gamewad, nullptr);
	if (!info.MapWad.empty())
		Serialize(arc, "Map WAD", mapwad, nullptr);
	Serialize(arc, "Title", title, nullptr);
	Serialize(arc, "Creation Time", time, nullptr);
	Serialize(arc, "Comment", comment, nullptr);
	FCompressedBuffer out = arc.GetCompressedOutput();
	std::string text(out.UnpackedSize, '\0');
	EXPECT_TRUE(out.Decompress(text.data()));
	delete[] out.Payload;
	return text;
}

Bytes ToBytes(const std::string &text)
{
	return Bytes(text.begin(), text.end());
}

std::string ToString(const Bytes &bytes)
{
	return std::string(bytes.begin(), bytes.end());
}

// A paletted picture in two colours, left half and right half, and
// optionally the text chunks of the old format.
Bytes PngPicture(int width, int height, const std::vector<std::pair<std::string, std::string>> &texts = {})
{
	PalEntry palette[256] = {};
	palette[1] = {40, 200, 30, 255};
	palette[2] = {220, 20, 180, 255};
	std::vector<uint8_t> pixels(size_t(width * height));
	for (int y = 0; y < height; y++)
		for (int x = 0; x < width; x++)
			pixels[size_t(y * width + x)] = x < width / 2 ? 1 : 2;
	BufferWriter writer;
	bool ok = M_CreatePNG(&writer, pixels.data(), palette, SS_PAL, width, height, width);
	for (const auto &text : texts)
		ok = ok && M_AppendPNGText(&writer, text.first.c_str(), text.second.c_str());
	ok = ok && M_FinishPNG(&writer);
	EXPECT_TRUE(ok);
	const TArray<uint8_t> &data = *writer.GetBuffer();
	return Bytes(data.Data(), data.Data() + data.Size());
}

std::string SaveArchive(const FSaveInfo &info, const Bytes &picture = {})
{
	ZipBuilder zip;
	zip.Stored("info.json", ToBytes(InfoJson(info)));
	if (!picture.empty())
		zip.Stored("savepic.png", picture);
	return ToString(zip.Build());
}

// 24 bytes of title, padded with zeros; a longer text is cut.
std::string TitleField(const std::string &title)
{
	std::string field = title.substr(0, 24);
	field.resize(24, '\0');
	return field;
}

std::string SigField()
{
	std::string field = "QUORVANESAVE";
	field.resize(16, '\0');
	return field;
}

// A game that G_SaveGame takes a save of, for as long as the object lives.
class FSaveableGame
{
public:
	FSaveableGame() : User(usergame), State(gamestate), Health(players[consoleplayer].health)
	{
		usergame = true;
		gamestate = InLevel;
		players[consoleplayer].health = 100;
	}
	~FSaveableGame()
	{
		usergame = User;
		gamestate = State;
		players[consoleplayer].health = Health;
	}
	FSaveableGame(const FSaveableGame &) = delete;
	FSaveableGame &operator=(const FSaveableGame &) = delete;

private:
	bool User;
	int State;
	int Health;
};

class SavegameManagerTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Menus.OpenFiles("", "");
		SavedDir = *save_dir;
		save_dir = Saves.Path().c_str();
		Reset();
		savegameManager.WindowSize = 300;
	}

	void TearDown() override
	{
		Reset();
		savegameManager.WindowSize = 0;
		save_dir = SavedDir.GetChars();
		savegamefile = "";
		savedescription = "";
		sendsave = false;
		savename = "";
		gameaction = EGameAction::Nothing;
	}

	static void Reset()
	{
		savegameManager.UnloadSaveData();
		savegameManager.ClearSaveGames();
		savegameManager.quickSaveSlot = nullptr;
		savegameManager.lastSavedIndex = savegameManager.lastAccessedIndex = -1;
	}

	std::string SavePath(const std::string &name) const
	{
		return G_BuildSaveName(name.c_str(), -1).GetChars();
	}

	void WriteSave(const std::string &name, const std::string &title, const std::string &comment = "")
	{
		FSaveInfo info;
		info.Title = title;
		info.Comment = comment;
		Saves.Write(name, SaveArchive(info));
	}

	// Title, file name without folder, and the two flags, per entry.
	static std::vector<std::string> Listing()
	{
		std::vector<std::string> out;
		for (unsigned i = 0; i < savegameManager.SavegameCount(); i++)
		{
			const FSaveGameNode *node = savegameManager.GetSavegame(i);
			std::string file = node->Filename.GetChars();
			file = file.substr(file.rfind('/') + 1);
			out.push_back(std::string(node->SaveTitle.GetChars(), node->SaveTitle.Len()) + "|" + file +
			              (node->bOldVersion ? "|old" : "") + (node->bMissingWads ? "|missing" : "") +
			              (node->bNoDelete ? "|nodelete" : ""));
		}
		return out;
	}

	static std::vector<std::string> CommentRows()
	{
		std::vector<std::string> rows;
		const FBrokenLines *lines = savegameManager.CommentLines();
		for (int i = 0; lines != nullptr && lines[i].Width >= 0; i++)
			rows.push_back(lines[i].Text.GetChars());
		return rows;
	}

	FHudHarness Hud{320, 200};
	FMenuHarness Menus;
	TempDir Saves;
	FString SavedDir;
};

// Each file of the folder is judged on its own: hostile and foreign ones
// are left out without a word, loadable saves sort by title, and saves of
// the old formats follow in the order of their file names.
TEST_F(SavegameManagerTest, ReadsTheFolderAndLeavesOutWhatItCannotUse)
{
	WriteSave("good.qvs", "Good");
	{
		FSaveInfo info;
		info.Title = "Missing";
		info.MapWad = "absent.wad";
		Saves.Write("missing.qvs", SaveArchive(info));
		info = {};
		info.Title = "Upper";
		info.GameWad = "BASE.WAD";
		Saves.Write("upper.qvs", SaveArchive(info));
		info = {};
		info.Title = "Older";
		info.Version = SAVEVER - 1;
		info.GameWad = "other.wad";  // not looked at below the current version
		Saves.Write("older.qvs", SaveArchive(info));
	}
	struct Hostile
	{
		const char *file;
		FSaveInfo info;
	};
	const Hostile hostile[] = {
	    {"engine.qvs", {SAVEVER, "OTHER", "base.wad", "", "Another engine", "", ""}},
	    {"lowercase.qvs", {SAVEVER, "thyrrel", "base.wad", "", "Not exactly", "", ""}},
	    {"newer.qvs", {SAVEVER + 1, "THYRREL", "base.wad", "", "Newer", "", ""}},
	    {"otherwad.qvs", {SAVEVER, "THYRREL", "other.wad", "", "Other game", "", ""}},
	    {"nowad.qvs", {SAVEVER, "THYRREL", "", "", "No game", "", ""}},
	};
	for (const Hostile &h : hostile)
		Saves.Write(h.file, SaveArchive(h.info));
	Saves.Write("nojson.qvs", ToString(ZipBuilder().Stored("globals.json", ToBytes("{}")).Build()));
	Saves.Write("badjson.qvs", ToString(ZipBuilder().Stored("info.json", ToBytes("{\"Title\": ")).Build()));
	Saves.Write("notobject.qvs", ToString(ZipBuilder().Stored("info.json", ToBytes("[1, 2]")).Build()));
	{
		const std::string whole = SaveArchive(FSaveInfo{SAVEVER, "THYRREL", "base.wad", "", "Cut", "", ""});
		Saves.Write("truncated.qvs", whole.substr(0, whole.size() / 2));
		// A summary whose entry claims four gigabytes.
		ZipMember huge = DeflatedMember("info.json", ToBytes(InfoJson(FSaveInfo{})));
		huge.Size = 0xFFFFFFF0u;
		Saves.Write("huge.qvs", ToString(ZipBuilder().Add(huge).Build()));
	}
	// The old formats.
	Saves.Write("oldpng.qvs",
	    ToString(PngPicture(4, 4, {{"Quorvane Save Version", "1"}, {"Title", "A picture save with a long title"}})));
	Saves.Write("oldpngnotitle.qvs", ToString(PngPicture(4, 4, {{"Quorvane Save Version", "1"}})));
	Saves.Write("oldsig.qvs", SigField() + TitleField("Signature first") + "rest of the file");
	Saves.Write("oldtail.qvs", TitleField("Title first") + SigField());
	Saves.Write("oldfull.qvs", "ABCDEFGHIJKLMNOPQRSTUVWX" + SigField() + "Z");
	Saves.Write("plainpng.qvs", ToString(PngPicture(4, 4)));
	Saves.Write("short.qvs", SigField() + "Too short");
	Saves.Write("text.qvs", "just some text that is long enough to hold a title and a mark");
	Saves.Write("empty.qvs", "");
	// Not a savegame's name, and a folder with one.
	WriteSave("good.txt", "Wrong extension");
	WriteSave("folder.qvs/inner.qvs", "In a folder");

	savegameManager.quickSaveSlot = FSavegameManager::QuickSaveMarker();
	savegameManager.lastSavedIndex = savegameManager.lastAccessedIndex = 5;
	savegameManager.ReadSaveStrings();

	const std::vector<std::string> expected = {
	    "Good|good.qvs",
	    "Missing|missing.qvs|missing",
	    "Upper|upper.qvs",
	    "Older|older.qvs|old",
	    "ABCDEFGHIJKLMNOPQRSTUVWX|oldfull.qvs|old",
	    "A picture save with a lo|oldpng.qvs|old",
	    "oldpngnotitle.qvs|oldpngnotitle.qvs|old",
	    "Signature first|oldsig.qvs|old",
	    "Title first|oldtail.qvs|old",
	};
	EXPECT_EQ(Listing(), expected);
	EXPECT_EQ(savegameManager.quickSaveSlot, nullptr);
	EXPECT_EQ(savegameManager.lastSavedIndex, -1);
	EXPECT_EQ(savegameManager.lastAccessedIndex, -1);
	EXPECT_EQ(savegameManager.GetSavegame(0)->Filename, FString(SavePath("good.qvs").c_str()));

	// A filled list is kept: the folder is not read again.
	WriteSave("later.qvs", "Later");
	savegameManager.ReadSaveStrings();
	EXPECT_EQ(Listing(), expected);
}

// Each new entry goes before those of an equal title, whatever the case;
// old saves stay last in the order they came.
TEST_F(SavegameManagerTest, InsertsByTitleWithOldSavesLast)
{
	struct Entry
	{
		const char *title;
		bool old;
		unsigned index;  // returned
	};
	const Entry entries[] = {
	    {"beta", false, 0}, {"Old one", true, 1}, {"Alpha", false, 0}, {"alpha", false, 0},
	    {"Old two", true, 4}, {"zulu", false, 3},
	};
	for (const Entry &e : entries)
	{
		FSaveGameNode *node = new FSaveGameNode;
		node->SaveTitle = e.title;
		node->bOldVersion = e.old;
		EXPECT_EQ(savegameManager.InsertSaveNode(node), e.index) << e.title;
	}
	std::vector<std::string> titles;
	for (unsigned i = 0; i < savegameManager.SavegameCount(); i++)
		titles.push_back(savegameManager.GetSavegame(i)->SaveTitle.GetChars());
	EXPECT_EQ(titles, (std::vector<std::string>{"alpha", "Alpha", "beta", "zulu", "Old one", "Old two"}));
}

TEST_F(SavegameManagerTest, TheNewSaveLineAndTheDefaultSelection)
{
	WriteSave("a.qvs", "A");
	WriteSave("b.qvs", "B");
	WriteSave("c.qvs", "C");
	savegameManager.ReadSaveStrings();
	EXPECT_FALSE(savegameManager.RemoveNewSaveNode());

	// Without the new-save line: the entry last loaded, or the first.
	struct Case
	{
		int lastAccessed;
		int expected;
	};
	for (const Case &c : {Case{-1, 0}, Case{-5, 0}, Case{2, 2}})
	{
		savegameManager.lastAccessedIndex = c.lastAccessed;
		EXPECT_EQ(savegameManager.ExtractSaveData(-1), c.expected) << c.lastAccessed;
	}

	savegameManager.InsertNewSaveNode();
	ASSERT_EQ(savegameManager.SavegameCount(), 4u);
	const FSaveGameNode *line = savegameManager.GetSavegame(0);
	EXPECT_STREQ(line->SaveTitle.GetChars(), GStrings("NEWSAVE"));
	EXPECT_TRUE(line->bNoDelete);
	// With it: the entry after the one last saved, counting the line.
	savegameManager.lastSavedIndex = 2;
	savegameManager.lastAccessedIndex = 0;
	EXPECT_EQ(savegameManager.ExtractSaveData(-1), 3);
	savegameManager.lastSavedIndex = -1;
	EXPECT_EQ(savegameManager.ExtractSaveData(-1), 0);
	// An index past the list loads nothing and is given back.
	EXPECT_EQ(savegameManager.ExtractSaveData(9), 9);
	EXPECT_EQ(savegameManager.CommentLines(), nullptr);

	EXPECT_TRUE(savegameManager.RemoveNewSaveNode());
	EXPECT_EQ(savegameManager.SavegameCount(), 3u);
	EXPECT_FALSE(savegameManager.RemoveNewSaveNode());
}

// The comment is the time, a blank line and the comment, broken to the
// window; a 1x1 picture is a placeholder and a damaged one shows nothing.
TEST_F(SavegameManagerTest, ExtractsTheCommentAndThePicture)
{
	struct Case
	{
		const char *name;
		std::string time;
		std::string comment;
		Bytes picture;
		std::vector<std::string> rows;
		int width, height;  // of the picture, 0 for none
	};
	Bytes corrupt = PngPicture(64, 40);
	corrupt.resize(corrupt.size() - 30);
	Bytes garbage = ToBytes("not a picture at all");
	const Case cases[] = {
	    {"dated", "2026-12-16 03:00:00", "MAP01 - First\nKills: 3", PngPicture(64, 40),
	        {"2026-12-16 03:00:00", "", "MAP01 - First", "Kills: 3"}, 64, 40},
	    {"undated", "", "Only a comment", PngPicture(1, 1), {"Only a comment"}, 0, 0},
	    {"corrupt", "t", "c", corrupt, {"t", "", "c"}, 0, 0},
	    {"garbage", "t", "c", garbage, {"t", "", "c"}, 0, 0},
	    {"nopicture", "t", "c", {}, {"t", "", "c"}, 0, 0},
	};
	for (const Case &c : cases)
	{
		FSaveInfo info;
		info.Title = c.name;
		info.Time = c.time;
		info.Comment = c.comment;
		Saves.Write(std::string(c.name) + ".qvs", SaveArchive(info, c.picture));
	}
	Saves.Write("old.qvs", SigField() + TitleField("old"));
	savegameManager.ReadSaveStrings();
	ASSERT_EQ(savegameManager.SavegameCount(), std::size(cases) + 1);
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		int index = -1;
		for (unsigned i = 0; i < savegameManager.SavegameCount(); i++)
			if (savegameManager.GetSavegame(i)->SaveTitle.Compare(c.name) == 0)
				index = int(i);
		ASSERT_GE(index, 0);
		EXPECT_EQ(savegameManager.ExtractSaveData(index), index);
		EXPECT_EQ(CommentRows(), c.rows);
		FTexture *pic = savegameManager.SavePicture();
		if (c.width == 0)
		{
			EXPECT_EQ(pic, nullptr);
			EXPECT_FALSE(savegameManager.DrawSavePic(0, 0, 10, 10));
		}
		else
		{
			ASSERT_NE(pic, nullptr);
			EXPECT_EQ(pic->Width, c.width);
			EXPECT_EQ(pic->Height, c.height);
		}
	}
	// An old save has neither.
	EXPECT_EQ(savegameManager.ExtractSaveData(int(std::size(cases))), int(std::size(cases)));
	EXPECT_EQ(savegameManager.CommentLines(), nullptr);
	EXPECT_EQ(savegameManager.SavePicture(), nullptr);

	savegameManager.ExtractSaveData(0);
	savegameManager.UnloadSaveData();
	EXPECT_EQ(savegameManager.CommentLines(), nullptr);
	EXPECT_EQ(savegameManager.SavePicture(), nullptr);
}

// The picture fills its rectangle, every pixel from the picture; the
// comment draws at most six lines, each in its row, and the clean scale
// is put back.
TEST_F(SavegameManagerTest, DrawsThePictureAndTheComment)
{
	FSaveInfo info;
	info.Title = "Drawn";
	info.Time = "2026-12-16";
	info.Comment = "one\ntwo\nthree\nfour\nfive\nsix";
	Saves.Write("drawn.qvs", SaveArchive(info, PngPicture(64, 40)));
	savegameManager.ReadSaveStrings();
	savegameManager.ExtractSaveData(0);
	ASSERT_EQ(CommentRows().size(), 8u);

	Hud.ClearScreen();
	EXPECT_TRUE(savegameManager.DrawSavePic(10, 20, 128, 80));
	const FHudHarness::Box box = Hud.DrawnBox();
	EXPECT_EQ(box, (FHudHarness::Box{10, 20, 138, 100, false}));
	EXPECT_EQ(Hud.CountIndex(FHudHarness::Background, 10, 20, 138, 100), 0);

	const int savedx = CleanXfac, savedy = CleanYfac;
	Hud.ClearScreen();
	savegameManager.DrawSaveComment(SmallFont, CR_UNTRANSLATED, 150, 20, 2);
	EXPECT_EQ(CleanXfac, savedx);
	EXPECT_EQ(CleanYfac, savedy);
	// Rows of 8 pixels at scale 2: six of them from y 20, the blank one
	// drawing nothing.
	const int rowHeight = SmallFont->GetHeight() * 2;
	const std::vector<std::string> rows = CommentRows();
	for (int i = 0; i < 7; i++)
	{
		SCOPED_TRACE(i);
		const int top = 20 + i * rowHeight;
		const int drawn = Hud.CountIndex(FHudHarness::Background, 150, top, 320, top + rowHeight);
		const int area = (320 - 150) * rowHeight;
		if (i >= 6 || rows[size_t(i)].empty())
			EXPECT_EQ(drawn, area);
		else
			EXPECT_LT(drawn, area);
	}
	const FHudHarness::Box text = Hud.DrawnBox();
	EXPECT_EQ(text.Top, 20);
	EXPECT_EQ(text.Bottom, 20 + 6 * rowHeight);
	Hud.SavePicture("savegame-picture-and-comment");

	savegameManager.UnloadSaveData();
	Hud.ClearScreen();
	EXPECT_FALSE(savegameManager.DrawSavePic(10, 20, 128, 80));
	savegameManager.DrawSaveComment(SmallFont, CR_UNTRANSLATED, 150, 20, 2);
	EXPECT_TRUE(Hud.DrawnBox().Empty);
}

TEST_F(SavegameManagerTest, FileInfoShowsThePath)
{
	WriteSave("shown.qvs", "Shown", "the comment");
	savegameManager.ReadSaveStrings();
	savegameManager.WindowSize = 100000;
	savegameManager.ExtractSaveData(0);
	savegameManager.SetFileInfo(0);
	EXPECT_EQ(CommentRows(), (std::vector<std::string>{"File on disk:", SavePath("shown.qvs")}));
	savegameManager.InsertNewSaveNode();
	// The new-save line has no file: the comment stays.
	savegameManager.SetFileInfo(0);
	EXPECT_EQ(CommentRows(), (std::vector<std::string>{"File on disk:", SavePath("shown.qvs")}));
}

TEST_F(SavegameManagerTest, LoadingAnEntryAsksForItAndTakesThePendingQuickSaveSlot)
{
	WriteSave("a.qvs", "A");
	WriteSave("b.qvs", "B");
	savegameManager.ReadSaveStrings();
	for (bool marker : {true, false})
	{
		SCOPED_TRACE(marker);
		savegameManager.quickSaveSlot = marker ? FSavegameManager::QuickSaveMarker() : nullptr;
		menuactive = MS_On;
		BorderNeedRefresh = 0;
		savegameManager.LoadSavegame(1);
		EXPECT_EQ(savename, FString(SavePath("b.qvs").c_str()));
		EXPECT_EQ(gameaction, EGameAction::LoadGameHideConsole);
		EXPECT_EQ(savegameManager.quickSaveSlot, marker ? savegameManager.GetSavegame(1) : nullptr);
		EXPECT_EQ(savegameManager.lastAccessedIndex, 1);
		EXPECT_EQ(menuactive, MS_Off);
		EXPECT_NE(BorderNeedRefresh, 0);
		gameaction = EGameAction::Nothing;
	}
}

TEST_F(SavegameManagerTest, SavingIntoTheNewLineTakesTheFirstFreeNumber)
{
	WriteSave("save0.qvs", "Zero");
	WriteSave("save1.qvs", "One");
	WriteSave("save3.qvs", "Three");
	savegameManager.ReadSaveStrings();
	savegameManager.InsertNewSaveNode();
	menuactive = MS_On;
	FSaveableGame game;
	savegameManager.DoSave(0, "A new one");
	EXPECT_EQ(savegamefile, FString(SavePath("save2.qvs").c_str()));
	EXPECT_STREQ(savedescription.GetChars(), "A new one");
	EXPECT_TRUE(sendsave);
	EXPECT_EQ(menuactive, MS_Off);

	// Into an entry, the line counted: its own file. The list reads
	// new line, One, Three, Zero.
	sendsave = false;
	savegameManager.DoSave(2, "Over the three");
	EXPECT_EQ(savegamefile, FString(SavePath("save3.qvs").c_str()));
	EXPECT_STREQ(savedescription.GetChars(), "Over the three");
	EXPECT_TRUE(sendsave);
}

// The selection after a deletion, the indexes it moves and the quick-save
// slot it clears; the file goes from the disk.
TEST_F(SavegameManagerTest, RemovingAnEntry)
{
	struct Case
	{
		const char *name;
		bool newLine;        // the new-save line is first
		int saves;           // entries a, b, c ... in the folder
		int index;           // removed
		int quick;           // list position of the quick-save slot, -1 none
		int lastSaved, lastAccessed;
		int selected;        // returned
		int quickAfter;      // list position, -1 none
		int lastSavedAfter, lastAccessedAfter;
	};
	const Case cases[] = {
	    {"the last entry", false, 3, 2, -1, -1, -1, 1, -1, -1, -1},
	    {"the only entry", true, 1, 1, -1, -1, -1, 0, -1, -1, -1},
	    {"the quick-save entry", false, 3, 1, 1, -1, -1, 1, -1, -1, -1},
	    {"another than the quick-save entry", false, 3, 0, 2, -1, -1, 0, 1, -1, -1},
	    {"indexes at and after it", false, 4, 1, -1, 1, 3, 1, -1, -1, 2},
	    {"indexes before it", false, 4, 2, -1, 0, 1, 2, -1, 0, 1},
	    {"by list position with the new line", true, 4, 2, -1, 1, 2, 2, -1, -1, 1},
	    {"the new line itself", true, 3, 0, 0, 1, 2, 0, 0, 1, 2},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		Reset();
		std::vector<std::string> files;
		for (int i = 0; i < c.saves; i++)
		{
			const std::string name = std::string(1, char('a' + i)) + ".qvs";
			WriteSave(name, std::string(1, char('a' + i)));
			files.push_back(SavePath(name));
		}
		savegameManager.ReadSaveStrings();
		if (c.newLine)
			savegameManager.InsertNewSaveNode();
		const int shift = c.newLine ? 1 : 0;
		savegameManager.quickSaveSlot = c.quick >= 0 ? savegameManager.GetSavegame(unsigned(c.quick + shift)) : nullptr;
		savegameManager.lastSavedIndex = c.lastSaved;
		savegameManager.lastAccessedIndex = c.lastAccessed;
		const unsigned before = savegameManager.SavegameCount();

		EXPECT_EQ(savegameManager.RemoveSaveSlot(c.index), c.selected);
		const bool removed = !(c.newLine && c.index == 0);
		EXPECT_EQ(savegameManager.SavegameCount(), removed ? before - 1 : before);
		for (size_t i = 0; i < files.size(); i++)
		{
			const bool gone = removed && int(i) == c.index - shift;
			EXPECT_EQ(access(files[i].c_str(), F_OK) == 0, !gone) << files[i];
		}
		EXPECT_EQ(savegameManager.quickSaveSlot,
		    c.quickAfter >= 0 ? savegameManager.GetSavegame(unsigned(c.quickAfter + shift)) : nullptr);
		EXPECT_EQ(savegameManager.lastSavedIndex, c.lastSavedAfter);
		EXPECT_EQ(savegameManager.lastAccessedIndex, c.lastAccessedAfter);
		if (savegameManager.SavegameCount() > 0)
		{
			EXPECT_EQ(savegameManager.GetSavegame(0)->bNoDelete, c.newLine);
		}
		for (const std::string &file : files)
			unlink(file.c_str());
	}
}

TEST_F(SavegameManagerTest, NotifiedSaves)
{
	WriteSave("a.qvs", "Alpha");
	WriteSave("m.qvs", "Mike");
	Saves.Write("old.qvs", SigField() + TitleField("Old"));

	// An empty name does nothing, not even read the folder.
	savegameManager.NotifyNewSave("", "Nothing", true);
	EXPECT_EQ(savegameManager.SavegameCount(), 0u);

	// The first notice reads the folder, then updates the known file.
	const FString old = SavePath("old.qvs").c_str();
	savegameManager.lastSavedIndex = savegameManager.lastAccessedIndex = 7;
	savegameManager.NotifyNewSave(old, "Autosave", false);
	EXPECT_EQ(Listing(), (std::vector<std::string>{"Alpha|a.qvs", "Mike|m.qvs", "Autosave|old.qvs"}));
	// An autosave leaves the selection as reading the folder set it.
	EXPECT_EQ(savegameManager.lastSavedIndex, -1);
	EXPECT_EQ(savegameManager.lastAccessedIndex, -1);
	EXPECT_EQ(savegameManager.quickSaveSlot, nullptr);

	// Case counts in the file name: this is a new entry.
	const FString upper = SavePath("M.qvs").c_str();
	savegameManager.NotifyNewSave(upper, "Bravo", false);
	EXPECT_EQ(Listing(),
	    (std::vector<std::string>{"Alpha|a.qvs", "Bravo|M.qvs", "Mike|m.qvs", "Autosave|old.qvs"}));
	EXPECT_EQ(savegameManager.lastSavedIndex, 0);  // the old one plus one
	EXPECT_EQ(savegameManager.lastAccessedIndex, 0);
	EXPECT_EQ(savegameManager.quickSaveSlot, nullptr);

	// An eligible save takes a free or pending slot and the selection.
	for (FSaveGameNode *slot : {static_cast<FSaveGameNode *>(nullptr), FSavegameManager::QuickSaveMarker()})
	{
		savegameManager.quickSaveSlot = slot;
		const FString file = SavePath(slot == nullptr ? "n1.qvs" : "n2.qvs").c_str();
		savegameManager.NotifyNewSave(file, slot == nullptr ? "Charlie" : "Delta", true);
		const int index = slot == nullptr ? 2 : 3;
		ASSERT_EQ(savegameManager.GetSavegame(unsigned(index))->Filename, file);
		EXPECT_EQ(savegameManager.quickSaveSlot, savegameManager.GetSavegame(unsigned(index)));
		EXPECT_EQ(savegameManager.lastSavedIndex, index);
		EXPECT_EQ(savegameManager.lastAccessedIndex, index);
	}
	// A chosen slot stays; a known file takes the selection, and its
	// flags are cleared.
	FSaveGameNode *chosen = savegameManager.quickSaveSlot;
	savegameManager.GetSavegame(0)->bMissingWads = true;
	savegameManager.NotifyNewSave(SavePath("a.qvs").c_str(), "Alpha again", true);
	EXPECT_EQ(savegameManager.quickSaveSlot, chosen);
	EXPECT_STREQ(savegameManager.GetSavegame(0)->SaveTitle.GetChars(), "Alpha again");
	EXPECT_FALSE(savegameManager.GetSavegame(0)->bMissingWads);
	EXPECT_EQ(savegameManager.lastSavedIndex, 0);
	EXPECT_EQ(savegameManager.lastAccessedIndex, 0);
	savegameManager.NotifyNewSave(old, "No longer old", true);
	const FSaveGameNode *last = savegameManager.GetSavegame(savegameManager.SavegameCount() - 1);
	EXPECT_FALSE(last->bOldVersion);
	EXPECT_STREQ(last->SaveTitle.GetChars(), "No longer old");
}

TEST_F(SavegameManagerTest, ClearingForgetsThePendingSlotAndTheList)
{
	WriteSave("a.qvs", "A");
	savegameManager.ReadSaveStrings();
	savegameManager.InsertNewSaveNode();
	savegameManager.quickSaveSlot = FSavegameManager::QuickSaveMarker();
	savegameManager.ExtractSaveData(1);
	savegameManager.ClearSaveStuff();
	EXPECT_EQ(savegameManager.quickSaveSlot, nullptr);
	EXPECT_EQ(savegameManager.CommentLines(), nullptr);
	savegameManager.quickSaveSlot = savegameManager.GetSavegame(1);
	savegameManager.ClearSaveStuff();
	EXPECT_EQ(savegameManager.quickSaveSlot, savegameManager.GetSavegame(1));

	// Emptied at a restart: a slot among the entries goes with them, so
	// that the quick-save command never reads a freed entry; the pending
	// marker stays.
	savegameManager.ClearSaveGames();
	EXPECT_EQ(savegameManager.SavegameCount(), 0u);
	EXPECT_EQ(savegameManager.quickSaveSlot, nullptr);
	savegameManager.ReadSaveStrings();
	savegameManager.quickSaveSlot = FSavegameManager::QuickSaveMarker();
	savegameManager.ClearSaveGames();
	EXPECT_EQ(savegameManager.quickSaveSlot, FSavegameManager::QuickSaveMarker());
	savegameManager.ReadSaveStrings();
	EXPECT_EQ(Listing(), std::vector<std::string>{"A|a.qvs"});
}

// Calls a static function of the test script's save-list class. Returns
// the abort's message, or "" when the script ran through.
std::string CallSaveList(const char *name, std::vector<VMValue> args, int *intret = nullptr, FString *strret = nullptr)
{
	PClass *cls = PClass::FindClass("TestSaveListNatives");
	EXPECT_NE(cls, nullptr);
	if (cls == nullptr)
		return "no class";
	auto *func = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(FName(name), false));
	EXPECT_NE(func, nullptr) << name;
	if (func == nullptr)
		return "no function";
	VMReturn ret;
	if (intret != nullptr)
		ret.IntAt(intret);
	if (strret != nullptr)
		ret.StringAt(strret);
	const bool hasret = intret != nullptr || strret != nullptr;
	try
	{
		GlobalVMStack.Call(func->VariantList[0].Impl, args.data(), int(args.size()), hasret ? &ret : nullptr,
		    hasret ? 1 : 0);
	}
	catch (const CVMAbortException &err)
	{
		return err.GetMessage();
	}
	return "";
}

int SaveListInt(const char *name, std::vector<VMValue> args = {})
{
	int result = -12345;
	EXPECT_EQ(CallSaveList(name, std::move(args), &result), "") << name;
	return result;
}

std::string SaveListString(const char *name, std::vector<VMValue> args)
{
	FString result;
	EXPECT_EQ(CallSaveList(name, std::move(args), nullptr, &result), "") << name;
	return result.GetChars();
}

TEST_F(SavegameManagerTest, EveryNativeFromAScript)
{
	ASSERT_EQ(Menus.CompileError, "") << Menus.CompilePrinted;
	WriteSave("a.qvs", "Alpha", "first comment");
	FSaveInfo info;
	info.Title = "Bravo";
	info.Comment = "second";
	Saves.Write("b.qvs", SaveArchive(info, PngPicture(64, 40)));
	Saves.Write("old.qvs", SigField() + TitleField("Old"));

	EXPECT_EQ(SaveListInt("Read", {VMValue(280)}), 3);
	EXPECT_EQ(savegameManager.WindowSize, 280);
	EXPECT_EQ(SaveListString("Title", {VMValue(1)}), "Bravo");
	EXPECT_EQ(SaveListString("File", {VMValue(1)}), SavePath("b.qvs"));
	EXPECT_EQ(SaveListInt("Flags", {VMValue(2)}), 1);
	EXPECT_EQ(SaveListInt("Flags", {VMValue(0)}), 0);

	EXPECT_EQ(SaveListInt("InsertLine"), 4);
	EXPECT_EQ(SaveListInt("Flags", {VMValue(0)}), 4);
	EXPECT_EQ(SaveListInt("Extract", {VMValue(2)}), 2);
	EXPECT_EQ(CommentRows(), std::vector<std::string>{"second"});
	Hud.ClearScreen();
	EXPECT_EQ(SaveListInt("DrawPic", {VMValue(0), VMValue(0), VMValue(64), VMValue(40)}), 1);
	EXPECT_EQ(Hud.DrawnBox(), (FHudHarness::Box{0, 0, 64, 40, false}));
	Hud.ClearScreen();
	EXPECT_EQ(CallSaveList("DrawComment", {VMValue(static_cast<void *>(SmallFont)), VMValue(int(CR_UNTRANSLATED)),
	                                          VMValue(100), VMValue(150), VMValue(1)}),
	    "");
	const FHudHarness::Box text = Hud.DrawnBox();
	EXPECT_FALSE(text.Empty);
	EXPECT_EQ(text.Top, 150);
	EXPECT_EQ(text.Left, 100);
	EXPECT_EQ(CallSaveList("FileInfo", {VMValue(1)}), "");
	ASSERT_FALSE(CommentRows().empty());
	EXPECT_EQ(CommentRows()[0], "File on disk:");
	EXPECT_EQ(CallSaveList("Unload", {}), "");
	EXPECT_EQ(savegameManager.CommentLines(), nullptr);
	EXPECT_EQ(savegameManager.SavePicture(), nullptr);

	savegameManager.quickSaveSlot = FSavegameManager::QuickSaveMarker();
	EXPECT_EQ(CallSaveList("ClearStuff", {}), "");
	EXPECT_EQ(savegameManager.quickSaveSlot, nullptr);
	savegameManager.quickSaveSlot = FSavegameManager::QuickSaveMarker();
	EXPECT_EQ(CallSaveList("Load", {VMValue(1)}), "");
	EXPECT_EQ(savename, FString(SavePath("a.qvs").c_str()));
	EXPECT_EQ(gameaction, EGameAction::LoadGameHideConsole);
	EXPECT_EQ(SaveListInt("IsQuickSlot", {VMValue(1)}), 1);
	EXPECT_EQ(SaveListInt("IsQuickSlot", {VMValue(2)}), 0);
	FSaveableGame game;
	EXPECT_EQ(CallSaveList("Save", {VMValue(0), VMValue("Fresh")}), "");
	EXPECT_EQ(savegamefile, FString(SavePath("save0.qvs").c_str()));
	sendsave = false;
	EXPECT_EQ(CallSaveList("Save", {VMValue(2), VMValue("Over")}), "");
	EXPECT_EQ(savegamefile, FString(SavePath("b.qvs").c_str()));
	EXPECT_STREQ(savedescription.GetChars(), "Over");

	EXPECT_EQ(SaveListInt("Remove", {VMValue(0)}), 0);
	EXPECT_EQ(savegameManager.SavegameCount(), 4u);
	EXPECT_EQ(SaveListInt("Remove", {VMValue(1)}), 1);
	EXPECT_NE(access(SavePath("a.qvs").c_str(), F_OK), 0);
	EXPECT_EQ(savegameManager.quickSaveSlot, nullptr);
	EXPECT_EQ(SaveListInt("RemoveLine"), 1);
	EXPECT_EQ(SaveListInt("RemoveLine"), 0);

	// Indexes from scripts are checked against the list: two entries now.
	struct Bad
	{
		const char *func;
		std::vector<VMValue> args;
	};
	const Bad bad[] = {
	    {"Title", {VMValue(2)}},
	    {"Title", {VMValue(-1)}},
	    {"FileInfo", {VMValue(2)}},
	    {"Load", {VMValue(-1)}},
	    {"Load", {VMValue(5)}},
	    {"Save", {VMValue(2), VMValue("x")}},
	    {"Save", {VMValue(-1), VMValue("x")}},
	    {"Remove", {VMValue(2)}},
	    {"Remove", {VMValue(-3)}},
	};
	sendsave = false;
	gameaction = EGameAction::Nothing;
	for (const Bad &b : bad)
	{
		const std::string error = CallSaveList(b.func, b.args);
		EXPECT_NE(error.find("array access out of bounds."), std::string::npos) << b.func << ": " << error;
	}
	EXPECT_FALSE(sendsave);
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	EXPECT_EQ(savegameManager.SavegameCount(), 2u);
	// Index 0 saves into a new file even without the new-save line, and an
	// index past the list only selects nothing.
	EXPECT_EQ(CallSaveList("Save", {VMValue(0), VMValue("Another")}), "");
	EXPECT_TRUE(sendsave);
	EXPECT_EQ(SaveListInt("Extract", {VMValue(7)}), 7);
}

// The engine archive has the texts the list and its questions show.
TEST(SavegameManagerArchive, TheEngineArchiveHasTheTexts)
{
	const std::string language = EngineArchiveLump("LANGUAGE");
	for (const char *key : {"NEWSAVE", "QSPROMPT", "QLPROMPT", "QLOADNET", "ENDGAME", "NETEND", "DOSY"})
		EXPECT_NE(language.find(std::string("\n") + key + " = \""), std::string::npos) << key;
}

// The engine archive's load menu over a save with a picture and a comment
// of three lines: the picture fills its box, the comment's lines lie in
// their rows under it, the title is listed beside it, and Enter loads.
TEST_F(SavegameManagerTest, TheLoadMenuShowsThePictureAndTheComment)
{
	ASSERT_EQ(Menus.ReadMenus(EngineArchiveLump("MENUDEF"), ""), "") << Menus.Printed;
	FSaveInfo info;
	info.Title = "Shown";
	info.Comment = "first\nsecond\nthird";
	Saves.Write("shown.qvs", SaveArchive(info, PngPicture(64, 40)));
	const float savedDim = dimamount;
	dimamount = 0.f;
	M_StartControlPanel(false);
	M_SetMenu(FName("Loadgamemenu"));
	ASSERT_NE(CurrentMenu, nullptr);
	EXPECT_STREQ(CurrentMenu->GetClass()->TypeIdent.GetChars(), "LoadSlotMenu");
	Hud.ClearScreen();
	M_Drawer();
	dimamount = savedDim;
	Hud.SavePicture("load-menu-picture-and-comment");

	// At the clean scale of 1 the picture's box is 10,20 to 154,110.
	EXPECT_EQ(Hud.CountIndex(FHudHarness::Background, 10, 20, 154, 110), 0);
	EXPECT_EQ(Hud.CountIndex(FHudHarness::Background, 0, 20, 10, 110), 10 * 90);
	const int rowHeight = SmallFont->GetHeight();
	for (int i = 0; i < 4; i++)
	{
		SCOPED_TRACE(i);
		const int top = 116 + i * rowHeight;
		const int area = 144 * rowHeight;
		const int background = Hud.CountIndex(FHudHarness::Background, 10, top, 154, top + rowHeight);
		if (i < 3)
			EXPECT_LT(background, area);
		else
			EXPECT_EQ(background, area);
	}
	EXPECT_LT(Hud.CountIndex(FHudHarness::Background, 170, 20, 320, 20 + rowHeight), 150 * rowHeight);

	CurrentMenu->CallMenuEvent(MK_Enter, false);
	EXPECT_EQ(std::string(savename.GetChars()), SavePath("shown.qvs"));
	EXPECT_EQ(CurrentMenu, nullptr);
}

} // namespace
