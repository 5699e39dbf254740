/*
 * Covers named translations end to end. TRNSLATE lumps are written one per WAD, read by
 * R_ParseTrnslate, and looked up by name with R_FindCustomTranslation and TranslationToTable.
 * Other cases write and read the level-scripted tables through
 * FRemapTable::StaticSerializeTranslations, including malformed saves, and call the script
 * AddTranslation native directly. SetUp installs one palette in both GPalette and ColorMatcher
 * before building the translation tables, and TearDown clears the lumps, the name map and the
 * tables so each case starts empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/colormatcher.h"
#include "core/i_error.h"
#include "objects/serializer.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/compressed_text.h"
#include "support/native_lookup.h"
#include "support/palette_builder.h"
#include "video/r_translate.h"
#include "video/v_palette.h"

namespace
{

class NamedTranslationTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// ColorMatcher gets the same colours, so a colour taken from GPalette is matched back to
		// an index in it.
		PaletteBytes pal = DistinctPalette();
		GPalette.SetPalette(pal.data());
		ColorMatcher.SetPalette(GPalette.Colors);
		R_InitTranslationTables();
	}
	void TearDown() override
	{
		Wads.DeleteAll();
		CustomTranslationMap.Clear();
		R_DeinitTranslationTables();
		ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
	}

	// One WAD per text, each holding it as a TRNSLATE lump.
	void Load(std::initializer_list<const char *> texts)
	{
		TArray<FString> files;
		int n = 0;
		for (const char *text : texts)
		{
			// Files are named by their order, and later texts are read after earlier ones, so a
			// later definition of a name replaces an earlier one.
			const std::string name = "trans" + std::to_string(n++) + ".wad";
			files.Push(FString(WriteArchive(Dir, name, WadBuilder().Lump("TRNSLATE", TextBytes(text)).Build()).c_str()));
		}
		Wads.InitMultipleFiles(files);
	}

	// The message of the error reading raises, or empty.
	std::string ParseError()
	{
		// Only a recoverable error is caught; any other exception fails the test.
		try
		{
			R_ParseTrnslate();
		}
		catch (const CRecoverableError &err)
		{
			return err.GetMessage();
		}
		return "";
	}

	static FRemapTable *Named(const char *name) { return TranslationToTable(R_FindCustomTranslation(FName(name))); }

	TempDir Dir;
};

TEST_F(NamedTranslationTest, BuiltInNamesComeBeforeTheMap)
{
	Load({"Player3 = \"1:1=2:2\""});
	R_ParseTrnslate();
	// Built-in names match without regard to case and win over the TRNSLATE map, so Player3,
	// though defined in the lump, still yields 1 << 16 | 2. RainPillar1 to 8 are positions 0 to 7
	// of group 9, and an unknown name gives -1.
	struct Case
	{
		const char *name;
		int number;
	} cases[] = {
	    {"None", 0},
	    {"Ice", 3 << 16 | 7},
	    {"RainPillar1", 9 << 16 | 0},
	    {"rainpillar8", 9 << 16 | 7},
	    {"PLAYER3", 1 << 16 | 2},
	    {"Player1", 1 << 16 | 0},
	    {"NoSuchTranslation", -1},
	};
	for (const Case &c : cases)
		EXPECT_EQ(R_FindCustomTranslation(FName(c.name)), c.number) << c.name;
}

TEST_F(NamedTranslationTest, DefinitionsBuildOnTheirBases)
{
	Load({"Red = \"112:127=176:191\"\n"
	      "DarkRed : Red = \"176:191=#[128,0,0]\"\n"
	      "Swapped : 1 = \"0:0=5:5\", \"6:6=7:7\"\n",
	    "Same = \"112:127=176:191\"\nRed = \"1:1=2:2\"\n"});
	R_ParseTrnslate();

	FRemapTable *darkred = Named("DarkRed");
	ASSERT_NE(darkred, nullptr);
	// A custom number holds the group in its upper 16 bits and the position in its lower 16.
	EXPECT_EQ(R_FindCustomTranslation(FName("DarkRed")) >> 16, TRANSLATION_Custom);
	// From Red's table, then the new range on top.
	EXPECT_EQ(darkred->Remap[112], 176);
	// DarkRed copies Red's remap of 112..127, then maps 176..191 to a colour, so 176 no longer
	// maps to itself.
	EXPECT_NE(darkred->Remap[176], 176);
	EXPECT_EQ(Named("Same")->Remap[176], 176);

	// A standard table as the base, and several strings.
	FRemapTable *swapped = Named("Swapped");
	ASSERT_NE(swapped, nullptr);
	const FRemapTable *standard = translationtables[TRANSLATION_Standard][1];
	// Entries the strings leave alone come from standard table 1.
	EXPECT_EQ(swapped->Remap[200], standard->Remap[200]);
	EXPECT_EQ(swapped->Remap[0], 5);
	EXPECT_EQ(swapped->Remap[6], 7);

	// Byte-equal tables share a number; a later definition of Red gets the
	// new table while DarkRed keeps the one made from the old.
	EXPECT_EQ(R_FindCustomTranslation(FName("Same")), 10 << 16 | 0);
	// Same matches the first Red table, which holds custom position 0, while Red now names its
	// newer table.
	EXPECT_NE(R_FindCustomTranslation(FName("Red")), R_FindCustomTranslation(FName("Same")));
	EXPECT_EQ(Named("Red")->Remap[1], 2);
	EXPECT_EQ(Named("Red")->Remap[112], 112);

	// Reading again starts over.
	Wads.DeleteAll();
	Load({"Only = \"1:1=3:3\""});
	R_ParseTrnslate();
	// The new read drops the names and custom tables of the old one, leaving only Only's table.
	EXPECT_EQ(R_FindCustomTranslation(FName("Red")), -1);
	EXPECT_EQ(translationtables[TRANSLATION_Custom].Size(), 1u);
}

TEST_F(NamedTranslationTest, BadBasesAndSyntaxAreScriptErrors)
{
	struct Case
	{
		const char *text;
		const char *message;
	} cases[] = {
	    {"X : 7 = \"1:1=2:2\"", "Translation must be in the range [0,6]"},
	    {"X : -1 = \"1:1=2:2\"", "Expected identifier"},
	    {"X : Nope = \"1:1=2:2\"", "Base translation 'Nope' not found in 'X'"},
	    // A built-in name whose position holds no table.
	    {"X : RainPillar1 = \"1:1=2:2\"", "Base translation 'RainPillar1' not found in 'X'"},
	    {"X \"1:1=2:2\"", "'='"},
	    {"X = 5", "string"},
	};
	// The RainPillar tables are freed and removed, so the name RainPillar1 still resolves but its
	// position holds no table.
	for (FRemapTable *table : translationtables[TRANSLATION_RainPillar])
		delete table;
	translationtables[TRANSLATION_RainPillar].Clear();
	for (const Case &c : cases)
	{
		// Each case gets a fresh WAD, so texts of earlier cases are not read again.
		Wads.DeleteAll();
		Load({c.text});
		const std::string error = ParseError();
		EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
	}
}

TEST_F(NamedTranslationTest, ABadStringIsOnlyPrinted)
{
	Load({"X = \"1:1=2:2\", \"junk\", \"3:3=4:4\"\nY = \"5:5=6:6\""});
	PrintCapture capture;
	R_ParseTrnslate();
	// The bad string is printed and skipped. The strings before and after it in X, and the
	// definition of Y after it, are still read.
	EXPECT_NE(capture.Text().find("Error in translation 'junk':"), std::string::npos) << capture.Text();
	ASSERT_NE(Named("X"), nullptr);
	EXPECT_EQ(Named("X")->Remap[1], 2);
	EXPECT_EQ(Named("X")->Remap[3], 4);
	ASSERT_NE(Named("Y"), nullptr);
}

// The JSON text of a finished writer.
std::string WriterText(FSerializer &arc)
{
	FCompressedBuffer buffer = arc.GetCompressedOutput();
	std::string text = Unpack(buffer);
	// The writer's compressed payload is freed here, once unpacked.
	delete[] buffer.Payload;
	return text;
}

void ReadSave(const std::string &text)
{
	FSerializer arc;
	// An ASSERT in a void helper returns from the helper only, and the caller goes on.
	ASSERT_TRUE(arc.OpenReader(text.data(), text.size())) << text;
	FRemapTable::StaticSerializeTranslations(arc);
	arc.Close();
}

FRemapTable *Scripted(int value)
{
	auto *table = new FRemapTable(256);
	table->MakeIdentity();
	// A negative value gives a pure identity table. Otherwise entry 10 maps to the value and gets
	// a palette colour that later checks read as red 3, alpha 4.
	if (value >= 0)
	{
		table->Remap[10] = uint8_t(value);
		table->Palette[10] = PalEntry{1, 2, 3, 4};
	}
	return table;
}

TEST_F(NamedTranslationTest, SavegamesKeepTheLevelScriptedTables)
{
	TArray<FRemapTable *> &list = translationtables[TRANSLATION_LevelScripted];
	list.Push(Scripted(-1));
	list.Push(Scripted(77));
	// The list holds an identity table at 0, a changed one at 1 and an empty slot at 2.
	list.Push(nullptr);

	FSerializer writer;
	ASSERT_TRUE(writer.OpenWriter(false));
	FRemapTable::StaticSerializeTranslations(writer);
	const std::string text = WriterText(writer);
	writer.Close();
	// Only the table that is not the identity.
	EXPECT_NE(text.find("\"index\":1"), std::string::npos) << text;
	EXPECT_EQ(text.find("\"index\":0"), std::string::npos) << text;
	EXPECT_NE(text.find("\"numentries\":256"), std::string::npos) << text;

	// Deinit empties the list, so the pushed table becomes position 0 and the read must grow the
	// list to 2 to place index 1.
	R_DeinitTranslationTables();
	list.Push(Scripted(5));
	ReadSave(text);
	ASSERT_EQ(list.Size(), 2u);
	// Position 0 is not in the save and keeps its table.
	ASSERT_NE(list[0], nullptr);
	EXPECT_EQ(list[0]->Remap[10], 5);
	ASSERT_NE(list[1], nullptr);
	EXPECT_EQ(list[1]->Remap[10], 77);
	EXPECT_EQ(list[1]->Remap[11], 11);
	EXPECT_EQ(list[1]->Palette[10].r, 3);
	EXPECT_EQ(list[1]->Palette[10].a, 4);
}

TEST_F(NamedTranslationTest, HostileSavesCannotResizeOrReachOutside)
{
	TArray<FRemapTable *> &list = translationtables[TRANSLATION_LevelScripted];
	list.Push(Scripted(1));
	list.Push(Scripted(2));

	PrintCapture capture;
	ReadSave(R"({"translations":[
		{"index":-1,"numentries":256,"remap":[9]},
		{"index":70000,"numentries":256,"remap":[9]},
		{"index":2000000000,"numentries":256,"remap":[9]},
		{"index":5,"numentries":10,"remap":[20,21,22],"palette":[4278190335]},
		{"index":1,"numentries":-5,"remap":[30]},
		{"index":0,"numentries":300,"remap":[]}
	]})");
	EXPECT_NE(capture.Text().find("-1"), std::string::npos) << capture.Text();
	EXPECT_NE(capture.Text().find("70000"), std::string::npos) << capture.Text();
	EXPECT_NE(capture.Text().find("2000000000"), std::string::npos) << capture.Text();

	// Index 5 grows the list to six, with slots 2 to 4 empty. The negative and huge indices are
	// printed and skipped, so the list is not grown to 70001.
	ASSERT_EQ(list.Size(), 6u);
	for (unsigned i = 2; i < 5; i++)
		EXPECT_EQ(list[i], nullptr) << i;
	// The new table keeps 256 entries; the short arrays fill their length.
	ASSERT_NE(list[5], nullptr);
	EXPECT_EQ(list[5]->NumEntries, 256);
	EXPECT_EQ(list[5]->Remap[0], 20);
	EXPECT_EQ(list[5]->Remap[2], 22);
	EXPECT_EQ(list[5]->Remap[3], 3);
	EXPECT_EQ(list[5]->Remap[255], 255);
	EXPECT_EQ(list[5]->Palette[0].b, 255);
	EXPECT_EQ(list[5]->Palette[0].a, 255);
	EXPECT_EQ(list[1]->NumEntries, 256);
	EXPECT_EQ(list[1]->Remap[0], 30);
	// A negative numentries still writes only the given entries of the existing table: entry 0
	// becomes 30 and entry 10 keeps 2.
	EXPECT_EQ(list[1]->Remap[10], 2);
	EXPECT_EQ(list[0]->NumEntries, 256);
	// 300 entries with an empty remap leave position 0 as it was.
	EXPECT_EQ(list[0]->Remap[10], 1);
}

TEST_F(NamedTranslationTest, ScriptsStoreTablesOfColours)
{
	const AFuncDesc *desc = FindNativeRecord("_Translation", "AddTranslation");
	ASSERT_NE(desc, nullptr);
	uint32_t colors[256];
	// Colour i carries alpha i and the RGB of palette entry 255 - i, so entry 3 should map to 252
	// and keep alpha 3.
	for (int i = 0; i < 256; i++)
		colors[i] = uint32_t(i) << 24 | GPalette.Colors[255 - i].r << 16 | GPalette.Colors[255 - i].g << 8 |
		            GPalette.Colors[255 - i].b;
	auto add = [&] {
		std::vector<VMValue> args = {VMValue(static_cast<void *>(colors))};
		TArray<VMValue> defaults;
		int result = -1;
		VMReturn ret;
		ret.IntAt(&result);
		// One argument, the pointer to the colours; the translation number comes back through the
		// one integer return.
		desc->Function(args.data(), defaults, 1, &ret, 1);
		return result;
	};
	const int number = add();
	EXPECT_EQ(number >> 16, TRANSLATION_Custom);
	const FRemapTable *table = TranslationToTable(number);
	ASSERT_NE(table, nullptr);
	EXPECT_EQ(table->Remap[3], 252);
	EXPECT_EQ(table->Palette[3].a, 3);
	// The same colours again reuse the table.
	EXPECT_EQ(add(), number);
	// Reuse added no second table to the custom group.
	EXPECT_EQ(translationtables[TRANSLATION_Custom].Size(), 1u);
}

} // namespace
