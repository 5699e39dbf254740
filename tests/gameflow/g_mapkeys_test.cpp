// The keys of a map block: the flag keys of every kind, the compatibility
// switches and the map options with their value forms, read from MAPINFO
// lumps of generated archives.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "mapspecials/p_lnspec.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "screens/intermission.h"
#include "sound/s_environment.h"
#include "sound/s_sound.h"
#include "support/archive_builder.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"

namespace
{

// MapKeysTest clears the map definitions before and after each test, so FindLevelInfo("MAP01")
// sees only what the current lump defined.
class MapKeysTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ClearMapinfo();
	}
	void TearDown() override
	{
		ClearMapinfo();
		Wads.DeleteAll();
	}

	// Reads a MAPINFO lump of a generated WAD; the error text, or "" when
	// the lump was read. What was printed goes to Printed.
	std::string Read(const std::string &text)
	{
		Wads.DeleteAll();
		TArray<FString> names;
		WadBuilder wad;
		wad.Lump("MAPINFO", TextBytes(text));
		names.Push(FString(WriteArchive(Dir, "keys.wad", wad.Build()).c_str()));
		Wads.InitMultipleFiles(names);
		FMapInfoParser parser;
		level_info_t gamedefaults;
		level_info_t defaults;
		// The capture is created before parsing and read after it, so both warnings printed during
		// the parse and text printed before a thrown error are kept.
		FPrintCapture capture;
		std::string error;
		try
		{
			parser.ParseMapInfo(Wads.CheckNumForName("MAPINFO"), gamedefaults, defaults);
		}
		catch (const CRecoverableError &err)
		{
			error = err.GetMessage();
		}
		Printed = capture.Text();
		return error;
	}

	// MAP01 after reading a lump that defines it.
	level_info_t &ReadMap(const std::string &text)
	{
		const std::string error = Read(text);
		EXPECT_EQ(error, "") << text;
		level_info_t *info = FindLevelInfo("MAP01", false);
		if (info == nullptr)
		{
			ADD_FAILURE() << "no MAP01 after " << text;
			// On failure a shared static definition is returned, so the test can go on reading
			// fields. It is one object for all such failures.
			static level_info_t none;
			return none;
		}
		return *info;
	}

	TempDir Dir;
	std::string Printed;
};

// Walks MapFlagHandlers up to the row with a null name. strcmp is case-sensitive, so a name must
// match the table's spelling exactly. It returns nullptr for a name that is not in the table.
const FMapFlagHandler *MapKeysFlag(const char *name)
{
	for (const FMapFlagHandler *h = MapFlagHandlers; h->name != nullptr; h++)
	{
		if (strcmp(h->name, name) == 0)
			return h;
	}
	return nullptr;
}

//==========================================================================
//
// Flag keys
//
//==========================================================================

TEST_F(MapKeysTest, TheKindsOfFlagKeysOnAFilledWord)
{
	// Both a and b are clear in word. So ClearFlag's ~a leaves word unchanged, and its expected
	// 0xF0F0FFF0 shows b being set. SetFlag expects 0xF0F0FFFF. SetClearFlags' word & b is 0,
	// which leaves just a, 0xF.
	const uint32_t word = 0xF0F0F0F0;
	const uint32_t a = 0x0000000F;
	const uint32_t b = 0x00000F00;
	struct Case
	{
		EMIType Kind;
		// The word is the flags field the kind acts on. Ignore uses 0, so all three fields must
		// stay unchanged.
		int Word; // 1, 2 or 3
		uint32_t Expected;
	} const cases[] = {
	    {EMIType::SetFlag, 1, word | a | b},
	    {EMIType::ClearFlag, 1, (word & ~a) | b},
	    {EMIType::SetClearFlags, 1, (word & b) | a},
	    {EMIType::SetFlag2, 2, word | a | b},
	    {EMIType::ClearFlag2, 2, (word & ~a) | b},
	    {EMIType::SetClearFlags2, 2, (word & b) | a},
	    {EMIType::SetFlag3, 3, word | a | b},
	    {EMIType::ClearFlag3, 3, (word & ~a) | b},
	    {EMIType::SetClearFlags3, 3, (word & b) | a},
	    {EMIType::Ignore, 0, word},
	};
	for (const Case &c : cases)
	{
		level_info_t info;
		// All three words are filled, so a kind that wrote to the wrong word would show up in the
		// checks below.
		info.flags = info.flags2 = info.flags3 = word;
		FMapInfoParser parser;
		parser.format = FormatNew;
		// The only token is "next". If a kind read a value it would take that token, and the check
		// after ApplyMapFlag would fail.
		parser.sc.OpenString("flag", "next");
		ApplyMapFlag(parser, FMapFlagHandler{"test", c.Kind, a, b}, info);
		EXPECT_EQ(info.flags, c.Word == 1 ? c.Expected : word) << int(c.Kind);
		EXPECT_EQ(info.flags2, c.Word == 2 ? c.Expected : word) << int(c.Kind);
		EXPECT_EQ(info.flags3, c.Word == 3 ? c.Expected : word) << int(c.Kind);
		// None of them reads a value.
		ASSERT_TRUE(parser.sc.GetString());
		EXPECT_STREQ(parser.sc.TokenText, "next");
	}
}

TEST_F(MapKeysTest, TheTableHasItsRowsInOrderEndedByANullName)
{
	unsigned count = 0;
	while (MapFlagHandlers[count].name != nullptr)
		count++;
	// There are 120 named rows, so index 120 is the terminating row with a null name, and its kind
	// is Ignore.
	EXPECT_EQ(count, 120u);
	EXPECT_STREQ(MapFlagHandlers[0].name, "nointermission");
	EXPECT_STREQ(MapFlagHandlers[119].name, "cd_title_track");
	EXPECT_EQ(MapFlagHandlers[120].kind, EMIType::Ignore);
}

TEST_F(MapKeysTest, FlagKeysThatAreEasyToGetWrong)
{
	struct Case
	{
		const char *Keys;
		uint32_t Flags, Flags2, Flags3;
	} const cases[] = {
	    {"strictmonsteractivation", 0, 0x8, 0},
	    {"laxmonsteractivation", 0, 0xC, 0},
	    {"laxmonsteractivation strictmonsteractivation", 0, 0x8, 0},
	    {"allowfreelook", 0x20000, 0, 0},
	    {"nofreelook", 0x10000, 0, 0},
	    {"nofreelook allowfreelook", 0x20000, 0, 0},
	    {"allowfreelook nofreelook", 0x10000, 0, 0},
	    {"noinfighting", 0, 0x4000, 0},
	    {"totalinfighting", 0, 0x2000, 0},
	    {"noinfighting totalinfighting", 0, 0x2000, 0},
	    {"totalinfighting noinfighting", 0, 0x4000, 0},
	    {"totalinfighting normalinfighting", 0, 0, 0},
	    {"teamplayon", 0, 0x40000, 0},
	    {"teamplayon teamplayoff", 0, 0x80000, 0},
	    {"teamplayoff teamplayon", 0, 0x40000, 0},
	    {"calvurfallingdamage", 0xC0000, 0, 0},
	    {"calvurfallingdamage nofallingdamage", 0, 0, 0},
	    {"oldfallingdamage fallingdamage", 0x80000, 0, 0},
	    {"fallingdamage forcefallingdamage", 0x40000, 0, 0},
	    {"specialaction_lowerfloortohighest", 0x300, 0, 0},
	    {"specialaction_lowerfloortohighest specialaction_opendoor", 0x200, 0, 0},
	    {"specialaction_lowerfloor specialaction_exitlevel", 0, 0, 0},
	    {"resetitems noclustertext", 0, 0, 0xA},
	    {"nointermission lightning intermission", 0x01000000, 0, 0},
	    {"nosoundclipping deathslideshow nobotnodes", 0, 0, 0},
	};
	for (const Case &c : cases)
	{
		// On a definition with no bits, so that every bit shown is the keys'.
		level_info_t info;
		info.flags = info.flags2 = info.flags3 = 0;
		FMapInfoParser parser;
		parser.format = FormatNew;
		parser.sc.OpenString("keys", c.Keys);
		while (parser.sc.GetString())
		{
			const FMapFlagHandler *flag = MapKeysFlag(parser.sc.TokenText);
			ASSERT_NE(flag, nullptr) << parser.sc.TokenText;
			ApplyMapFlag(parser, *flag, info);
		}
		EXPECT_EQ(info.flags, c.Flags) << c.Keys;
		EXPECT_EQ(info.flags2, c.Flags2) << c.Keys;
		EXPECT_EQ(info.flags3, c.Flags3) << c.Keys;
	}
	// Through the reader, on the default definition.
	level_info_t &info = ReadMap("map MAP01 \"x\" { strictmonsteractivation resetitems nojump }");
	EXPECT_EQ(info.flags, 0x8000u);
	EXPECT_EQ(info.flags2, 0x8u);
	EXPECT_EQ(info.flags3, 0x2u);
}

TEST_F(MapKeysTest, PauseMusicInMenusLeavesTheOtherBits)
{
	level_info_t info;
	// The alternating pattern has only bit 0x1000 cleared. Afterwards exactly that bit is added,
	// and every other bit is kept.
	info.flags2 = 0xA5A5A5A5 & ~0x1000u;
	FMapInfoParser parser;
	parser.sc.OpenString("flag", "");
	ApplyMapFlag(parser, *MapKeysFlag("pausemusicinmenus"), info);
	EXPECT_EQ(info.flags2, 0xA5A5A5A5 | 0x1000u);
}

// Both keys carry the same value1 and value2, so either one sets compatibility bit 0x8000.
TEST_F(MapKeysTest, AdditiveScrollersIsTheScrollCompatibilityBit)
{
	const FMapFlagHandler *additive = MapKeysFlag("additive_scrollers");
	const FMapFlagHandler *boom = MapKeysFlag("compat_boomscroll");
	ASSERT_NE(additive, nullptr);
	ASSERT_NE(boom, nullptr);
	EXPECT_EQ(additive->kind, EMIType::CompatFlag);
	EXPECT_EQ(additive->value1, 0x8000u);
	EXPECT_EQ(boom->value1, additive->value1);
	EXPECT_EQ(boom->value2, additive->value2);
}

TEST_F(MapKeysTest, CompatibilitySwitches)
{
	struct Case
	{
		const char *Text;
		// CompatFlags holds the chosen values and CompatMask marks which bits the map set. "= 0"
		// clears the value but still sets the mask, and a bare key counts as 1. Old-syntax lines
		// take an optional number after the key. In the last case, multiexit sets 0x10 and
		// badangles 0 adds only mask bit 0x1.
		uint32_t Flags, Mask, Flags2, Mask2;
	} const cases[] = {
	    {"map MAP01 \"x\" { compat_trace = 1 }", 0x2000, 0x2000, 0, 0},
	    {"map MAP01 \"x\" { compat_trace = 1 compat_trace = 0 }", 0, 0x2000, 0, 0},
	    {"map MAP01 \"x\" { compat_trace = 0 }", 0, 0x2000, 0, 0},
	    {"map MAP01 \"x\" { compat_trace }", 0x2000, 0x2000, 0, 0},
	    {"map MAP01 \"x\"\ncompat_trace\n", 0x2000, 0x2000, 0, 0},
	    {"map MAP01 \"x\"\ncompat_trace 1 compat_trace 0\n", 0, 0x2000, 0, 0},
	    {"map MAP01 \"x\" { compat_multiexit = 1 }", 0, 0, 0x10, 0x10},
	    {"map MAP01 \"x\"\ncompat_multiexit\ncompat_badangles 0\n", 0, 0, 0x10, 0x11},
	};
	for (const Case &c : cases)
	{
		level_info_t &info = ReadMap(c.Text);
		EXPECT_EQ(info.CompatFlags, c.Flags) << c.Text;
		EXPECT_EQ(info.CompatMask, c.Mask) << c.Text;
		EXPECT_EQ(info.CompatFlags2, c.Flags2) << c.Text;
		EXPECT_EQ(info.CompatMask2, c.Mask2) << c.Text;
	}
}

TEST_F(MapKeysTest, EatNextKeysTakeOneValue)
{
	// The track value is read and thrown away. nojump after it must still be read as a key, which
	// shows as flags 0x8000. The old-syntax line shows the same.
	level_info_t &info = ReadMap("map MAP01 \"x\" { cd_start_track = 5 nojump }");
	EXPECT_EQ(info.flags, 0x8000u);
	level_info_t &old = ReadMap("map MAP01 \"x\"\ncd_title_track 7\nnojump\n");
	EXPECT_EQ(old.flags, 0x8000u);
}

//==========================================================================
//
// Map options
//
//==========================================================================

TEST_F(MapKeysTest, WallShadesAreHalvedAndClamped)
{
	struct Case
	{
		const char *Keys;
		int Vert, Horiz;
	} const cases[] = {
	    {"vertwallshade = 300", 127, -8},
	    {"vertwallshade = -300", -128, -8},
	    {"vertwallshade = -5", -2, -8},
	    {"horizwallshade = 7", 8, 3},
	    {"horizwallshade = 2147483647", 8, 127},
	    {"horizwallshade = -2147483648", 8, -128},
	    {"vertwallshade = 20 horizwallshade = 30 evenlighting", 0, 0},
	};
	for (const Case &c : cases)
	{
		level_info_t &info = ReadMap(std::string("map MAP01 \"x\" { ") + c.Keys + " }");
		EXPECT_EQ(info.VertWallShade, c.Vert) << c.Keys;
		EXPECT_EQ(info.HorizWallShade, c.Horiz) << c.Keys;
	}
}

TEST_F(MapKeysTest, MusicValues)
{
	struct Case
	{
		const char *Text;
		const char *Music;
		int Order;
		const char *Inter;
		int InterOrder;
	} const cases[] = {
	    {"map MAP01 \"x\" { music = \"SONG1:2\" nojump }", "SONG1", 2, "", 0},
	    {"map MAP01 \"x\" { music = \"SONG1\", 3 }", "SONG1", 3, "", 0},
	    {"map MAP01 \"x\" { music = \"SONG1\" }", "SONG1", 0, "", 0},
	    {"map MAP01 \"x\"\nmusic SONG1 3\n", "SONG1", 3, "", 0},
	    {"map MAP01 \"x\"\nmusic SONG1\n", "SONG1", 0, "", 0},
	    {"map MAP01 \"x\" { intermusic = \"TUNE:4\" }", "", 0, "TUNE", 4},
	    {"map MAP01 \"x\" { intermusic = \"TUNE\", 5 }", "", 0, "TUNE", 5},
	};
	for (const Case &c : cases)
	{
		level_info_t &info = ReadMap(c.Text);
		EXPECT_STREQ(info.Music.GetChars(), c.Music) << c.Text;
		EXPECT_EQ(info.musicorder, c.Order) << c.Text;
		EXPECT_STREQ(info.InterMusic.GetChars(), c.Inter) << c.Text;
		EXPECT_EQ(info.InterMusicOrder, c.InterOrder) << c.Text;
	}
	// After a colon no further number is read: the "," is taken as a key.
	EXPECT_EQ(ReadMap("map MAP01 \"x\" { music = \"SONG1:2\", 5 }").musicorder, 2);
	EXPECT_NE(Printed.find("Unknown property ',' found in map definition"), std::string::npos) << Printed;

	// The value is a map name, a comma, then music with an optional ":order". Without the comma
	// the new syntax gives an error. The old syntax takes three words: map, music and order.
	level_info_t &info = ReadMap("map MAP01 \"x\" { mapintermusic = MAP02, \"X:4\" }");
	const std::pair<FString, int> *entry = info.MapInterMusic.CheckKey(FName("MAP02"));
	ASSERT_NE(entry, nullptr);
	EXPECT_STREQ(entry->first.GetChars(), "X");
	EXPECT_EQ(entry->second, 4);
	EXPECT_NE(Read("map MAP01 \"x\" { mapintermusic = MAP02 \"X\" }"), "");
	level_info_t &old = ReadMap("map MAP01 \"x\"\nmapintermusic MAP03 Y 2\n");
	ASSERT_NE(old.MapInterMusic.CheckKey(FName("MAP03")), nullptr);
	EXPECT_EQ(old.MapInterMusic.CheckKey(FName("MAP03"))->second, 2);
}

TEST_F(MapKeysTest, SkiesAndTheirSpeeds)
{
	// In the new syntax, speed 10 becomes 0.35, which is 10 times 0.035. Sky2, given no speed,
	// gets 0.
	level_info_t &info = ReadMap("map MAP01 \"x\" { sky1 = \"SKY2\", 10 sky2 = \"SKY3\" }");
	EXPECT_STREQ(info.Sky1.GetChars(), "SKY2");
	EXPECT_FLOAT_EQ(info.Sky1Speed, 0.35f);
	EXPECT_STREQ(info.Sky2.GetChars(), "SKY3");
	EXPECT_EQ(info.Sky2Speed, 0.f);

	// This old-syntax block scales the same 10 by 1/256 as well, giving about 0.00137.
	level_info_t &numbered = ReadMap("map 1 \"x\"\nsky1 SKY2 10\n");
	EXPECT_FLOAT_EQ(numbered.Sky1Speed, float(10 / 256. * 0.035));

	// skybox replaces the Sky1 name and resets its speed to 0, even after a speed was given.
	level_info_t &box = ReadMap("map MAP01 \"x\" { sky1 = \"SKY2\", 10 skybox = \"BOX\" }");
	EXPECT_STREQ(box.Sky1.GetChars(), "BOX");
	EXPECT_EQ(box.Sky1Speed, 0.f);
}

TEST_F(MapKeysTest, NextMapValues)
{
	level_info_t &info = ReadMap("map MAP01 \"x\" { next = 5 secret = \"E1M9\" }");
	// The number 5 becomes "MAP05". In the numbered old-syntax block the number is kept after a
	// fixed prefix instead.
	EXPECT_STREQ(info.NextMap.GetChars(), "MAP05");
	EXPECT_STREQ(info.NextSecretMap.GetChars(), "E1M9");
	level_info_t &numbered = ReadMap("map 1 \"x\"\nnext 5\nsecretnext 6\n");
	EXPECT_STREQ(numbered.NextMap.GetChars(), "&wt@05");
	EXPECT_STREQ(numbered.NextSecretMap.GetChars(), "&wt@06");
	level_info_t &ending = ReadMap("map MAP01 \"x\" { next = EndTitle }");
	FString expected;
	// EndTitle becomes "enDSeQ" followed by the FName index of Inter_Titlescreen as four hex
	// digits. An unknown End name such as EndOther is stored as written.
	expected.Format("enDSeQ%04x", FName("Inter_Titlescreen").GetIndex());
	EXPECT_STREQ(ending.NextMap.GetChars(), expected.GetChars());
	level_info_t &other = ReadMap("map MAP01 \"x\" { next = EndOther }");
	EXPECT_STREQ(other.NextMap.GetChars(), "EndOther");
}

TEST_F(MapKeysTest, AClusterKeyMakesAMissingCluster)
{
	// A cluster number with no matching definition creates one. From a new-syntax block its flags
	// are 0, and from the old-syntax block below they are CLUSTER_HUB.
	ReadMap("map MAP01 \"x\" { cluster = 7 }");
	EXPECT_EQ(FindLevelInfo("MAP01", false)->cluster, 7);
	ASSERT_NE(FindClusterInfo(7), &DefaultClusterInfo);
	EXPECT_EQ(FindClusterInfo(7)->flags, 0u);
	EXPECT_EQ(wadclusterinfos.Size(), 1u);

	ClearMapinfo();
	ReadMap("map 1 \"x\"\ncluster 7\n");
	ASSERT_NE(FindClusterInfo(7), &DefaultClusterInfo);
	EXPECT_EQ(FindClusterInfo(7)->flags, uint32_t(CLUSTER_HUB));

	// An existing cluster is left as it is.
	ClearMapinfo();
	// Cluster 7 already exists from clusterdef, so the map key adds no second cluster and keeps
	// its exit text.
	ReadMap("clusterdef 7 { exittext = \"bye\" }\nmap MAP01 \"x\" { cluster = 7 }");
	EXPECT_EQ(wadclusterinfos.Size(), 1u);
	EXPECT_STREQ(FindClusterInfo(7)->ExitText.GetChars(), "bye");
}

TEST_F(MapKeysTest, Redirects)
{
	// The new syntax needs the comma between type and map. The old form turns the number 4 into
	// MAP04.
	level_info_t &info = ReadMap("map MAP01 \"x\" { redirect = KeyClass, MAP03 }");
	EXPECT_EQ(info.RedirectType, FName("KeyClass"));
	EXPECT_STREQ(info.RedirectMap.GetChars(), "MAP03");
	EXPECT_NE(Read("map MAP01 \"x\" { redirect = KeyClass MAP03 }"), "");
	level_info_t &old = ReadMap("map MAP01 \"x\"\nredirect KeyClass 4\n");
	EXPECT_STREQ(old.RedirectMap.GetChars(), "MAP04");
}

// Swaps the global Environments list for two local entries, Cave then Hall, whose Next of nullptr
// ends the list. The entries live in the fixture, so the list must be restored in TearDown before
// the fixture goes away.
class MapKeysEnvironmentTest : public MapKeysTest
{
protected:
	void SetUp() override
	{
		MapKeysTest::SetUp();
		Saved = Environments;
		Cave.Name = "Cave";
		Cave.ID = 0x0102;
		Hall.Name = "Hall";
		Hall.ID = 0x0305;
		Cave.Next = &Hall;
		Hall.Next = nullptr;
		Environments = &Cave;
	}
	void TearDown() override
	{
		Environments = Saved;
		MapKeysTest::TearDown();
	}
	ReverbContainer *Saved = nullptr;
	ReverbContainer Cave, Hall;
};

TEST_F(MapKeysEnvironmentTest, DefaultEnvironments)
{
	// Two numbers put the first in the high byte and the second in the low byte, so 2, 3 gives
	// 0x203 and 2 alone gives 0x200. "hall" matches Hall's 0x305, though the case differs.
	EXPECT_EQ(ReadMap("map MAP01 \"x\" { defaultenvironment = 2, 3 }").DefaultEnvironment, 0x203u);
	EXPECT_EQ(ReadMap("map MAP01 \"x\" { defaultenvironment = 2 }").DefaultEnvironment, 0x200u);
	EXPECT_EQ(ReadMap("map MAP01 \"x\" { defaultenvironment = \"hall\" }").DefaultEnvironment, 0x305u);
	EXPECT_EQ(Printed, "");
	// An unknown name prints a warning and sets 0, overriding the earlier 2.
	EXPECT_EQ(ReadMap("map MAP01 \"x\" { defaultenvironment = 2 defaultenvironment = \"Nowhere\" }")
	              .DefaultEnvironment,
	    0u);
	EXPECT_NE(Printed.find("Unknown sound environment 'Nowhere'"), std::string::npos) << Printed;

	// The old syntax refuses the key in a map block; its handler reads the
	// optional second number as the next word.
	EXPECT_NE(Read("map MAP01 \"x\"\ndefaultenvironment 2\n").find("requires the new MAPINFO format"),
	    std::string::npos);
	const FMapOptionRecord *record = FindMapOptionRecord("defaultenvironment");
	ASSERT_NE(record, nullptr);
	EXPECT_FALSE(record->OldFormatAllowed);
	// Calling the handler directly skips the old-format check. It then reads "2 3" as 0x203.
	for (const auto &[text, id] : {std::pair{"2", 0x200u}, std::pair{"2 3", 0x203u}})
	{
		FMapInfoParser parser;
		parser.format = FormatOld;
		parser.sc.OpenString("env", text);
		level_info_t info;
		record->handler(parser, &info);
		EXPECT_EQ(info.DefaultEnvironment, id) << text;
	}
}

class MapKeysSoundTest : public MapKeysTest
{
protected:
	// Installs a sound table of an empty-named entry, "a" and "c", hashed so S_FindSound resolves
	// them. The saved table is put back and rehashed in TearDown.
	void SetUp() override
	{
		MapKeysTest::SetUp();
		Saved = S_sfx;
		S_sfx.Clear();
		for (const char *name : {"", "a", "c"})
		{
			sfxinfo_t sfx;
			sfx.Name = name;
			S_sfx.Push(sfx);
		}
		S_HashSounds();
	}
	void TearDown() override
	{
		S_sfx = Saved;
		S_HashSounds();
		MapKeysTest::TearDown();
	}
	TArray<sfxinfo_t> Saved;
};

TEST_F(MapKeysSoundTest, PrecacheListsAppend)
{
	// Unknown sound "b" is reported and skipped, so two sounds remain. PrecacheClasses keys
	// append, giving three classes.
	level_info_t &info = ReadMap("map MAP01 \"x\" { PrecacheSounds = \"a\", \"b\", \"c\" "
	                             "PrecacheClasses = \"One\", \"Two\" PrecacheClasses = \"Three\" "
	                             "PrecacheTextures = \"T1\" EventHandlers = \"H1\", \"H2\" }");
	ASSERT_EQ(info.PrecacheSounds.Size(), 2u);
	EXPECT_EQ(info.PrecacheSounds[0].GetIndex(), S_FindSound("a"));
	EXPECT_EQ(info.PrecacheSounds[1].GetIndex(), S_FindSound("c"));
	EXPECT_NE(Printed.find("Unknown sound \"b\""), std::string::npos) << Printed;
	ASSERT_EQ(info.PrecacheClasses.Size(), 3u);
	EXPECT_EQ(info.PrecacheClasses[2], FName("Three"));
	ASSERT_EQ(info.PrecacheTextures.Size(), 1u);
	EXPECT_STREQ(info.PrecacheTextures[0].GetChars(), "T1");
	ASSERT_EQ(info.EventHandlers.Size(), 2u);
	EXPECT_STREQ(info.EventHandlers[1].GetChars(), "H2");
}

TEST_F(MapKeysTest, SpecialActions)
{
	const int door = P_FindLineSpecial("Door_Open");
	struct Case
	{
		const char *Text;
		int32_t Args[5];
	} const cases[] = {
	    {"map MAP01 \"x\" { specialaction = \"Cyberdemon\", \"Door_Open\", 5, 16 }", {5, 16, 0, 0, 0}},
	    {"map MAP01 \"x\" { specialaction = \"Cyberdemon\" \"Door_Open\", 5 }", {5, 0, 0, 0, 0}},
	    {"map MAP01 \"x\" { specialaction = \"Cyberdemon\", \"Door_Open\" }", {0, 0, 0, 0, 0}},
	    {"map MAP01 \"x\"\nspecialaction Cyberdemon, Door_Open, 5, 16\nnojump\n", {5, 16, 0, 0, 0}},
	    {"map MAP01 \"x\"\nspecialaction Cyberdemon Door_Open,1,2,3,4,5\n", {1, 2, 3, 4, 5}},
	};
	for (const Case &c : cases)
	{
		level_info_t &info = ReadMap(c.Text);
		ASSERT_EQ(info.SpecialActions.Size(), 1u) << c.Text;
		const FMapSpecialAction &action = info.SpecialActions[0];
		EXPECT_EQ(action.Type, FName("Cyberdemon")) << c.Text;
		EXPECT_EQ(action.Action, door) << c.Text;
		for (int i = 0; i < 5; i++)
			EXPECT_EQ(action.Args[i], c.Args[i]) << c.Text << " " << i;
	}
	// The old syntax is back out of C mode: a word with a "-" is one word.
	level_info_t &old = ReadMap("map MAP01 \"x\"\nspecialaction Cyberdemon Door_Open, 1\nsky1 SKY-1\n");
	EXPECT_STREQ(old.Sky1.GetChars(), "SKY-1");
	EXPECT_EQ(old.SpecialActions.Size(), 1u);

	// An unknown special name is an error, and so is Line_Horizon.
	EXPECT_NE(Read("map MAP01 \"x\" { specialaction = \"A\", \"Door_Opens\" }").find("Unknown specialaction 'Door_Opens'"),
	    std::string::npos);
	EXPECT_NE(Read("map MAP01 \"x\" { specialaction = \"A\", \"Line_Horizon\" }").find("Unknown specialaction"),
	    std::string::npos);
	// A sixth number is one too many: its "," is met where a key belongs.
	level_info_t &six = ReadMap("map MAP01 \"x\" { specialaction = \"A\", \"Door_Open\", 1, 2, 3, 4, 5, 6 }");
	ASSERT_EQ(six.SpecialActions.Size(), 1u);
	EXPECT_EQ(six.SpecialActions[0].Args[4], 5);
	EXPECT_NE(Printed.find("Unknown property ',' found in map definition"), std::string::npos) << Printed;
}

TEST_F(MapKeysTest, EndTextKeysExistInTheNewSyntaxOnly)
{
	// Each key takes a name, a comma, then a value, stored under that name. Normal's 0x15 comes
	// from exittext with textpic, Secret's 0x02 from textmusic, and MAP05's 0x04 from textflat.
	// "TUNE:2" gives music TUNE with order 2.
	level_info_t &info = ReadMap("map MAP01 \"x\" { exittext = Normal, \"Done.\" textpic = Normal, \"PIC1\" "
	                             "textmusic = Secret, \"TUNE:2\" textflat = MAP05, \"FLAT1\" }");
	const FExitText *normal = info.ExitTexts.CheckKey(FName("Normal"));
	ASSERT_NE(normal, nullptr);
	EXPECT_EQ(normal->Defined, 0x15);
	EXPECT_STREQ(normal->Text.GetChars(), "Done.");
	EXPECT_STREQ(normal->Backdrop.GetChars(), "PIC1");
	const FExitText *secret = info.ExitTexts.CheckKey(FName("Secret"));
	ASSERT_NE(secret, nullptr);
	EXPECT_EQ(secret->Defined, 0x02);
	EXPECT_EQ(secret->Order, 2);
	EXPECT_STREQ(secret->Music.GetChars(), "TUNE");
	const FExitText *flat = info.ExitTexts.CheckKey(FName("MAP05"));
	ASSERT_NE(flat, nullptr);
	EXPECT_EQ(flat->Defined, 0x04);

	// Without the comma the key is an error. All four keys are refused in the old format.
	EXPECT_NE(Read("map MAP01 \"x\" { exittext = Normal \"Done.\" }"), "");
	for (const char *key : {"exittext", "textmusic", "textflat", "textpic"})
	{
		const FMapOptionRecord *record = FindMapOptionRecord(key);
		ASSERT_NE(record, nullptr) << key;
		EXPECT_FALSE(record->OldFormatAllowed) << key;
	}
}

TEST_F(MapKeysTest, SingleValueKeys)
{
	level_info_t &info = ReadMap(
	    "map MAP01 \"x\" { par = 30 sucktime = 2 levelnum = 9 warptrans = 4 airsupply = 12 aircontrol = 0.5 "
	    "gravity = 400 teamdamage = 0.25 translator = \"XL\" f1 = \"HELP\" bordertexture = \"BRD\" "
	    "mapbackground = \"BG\" titlepatch = \"TP\" enterpic = \"EP\" interpic = \"IP\" sndinfo = \"SI\" "
	    "sndseq = \"SQ\" fadetable = \"FT\" cdtrack = 3 cdid = \"1A2B\" slideshow = \"Show\" "
	    "deathsequence = \"Death\" }");
	EXPECT_EQ(info.partime, 30);
	EXPECT_EQ(info.sucktime, 2);
	EXPECT_EQ(info.levelnum, 9);
	EXPECT_EQ(info.WarpTrans, 4);
	EXPECT_EQ(info.airsupply, 12);
	EXPECT_EQ(info.aircontrol, 0.5);
	EXPECT_EQ(info.gravity, 400);
	EXPECT_EQ(info.teamdamage, 0.25);
	EXPECT_STREQ(info.Translator.GetChars(), "XL");
	EXPECT_STREQ(info.F1Pic.GetChars(), "HELP");
	EXPECT_STREQ(info.BorderTexture.GetChars(), "BRD");
	EXPECT_STREQ(info.MapBackground.GetChars(), "BG");
	EXPECT_STREQ(info.TitlePatch.GetChars(), "TP");
	EXPECT_STREQ(info.EnterPic.GetChars(), "EP");
	EXPECT_STREQ(info.ExitPic.GetChars(), "IP");
	EXPECT_STREQ(info.SoundInfo.GetChars(), "SI");
	EXPECT_STREQ(info.SndSeq.GetChars(), "SQ");
	EXPECT_STREQ(info.FadeTable.GetChars(), "FT");
	EXPECT_EQ(info.CDTrack, 3);
	// cdid is read as hex, so "1A2B" gives 0x1A2B.
	EXPECT_EQ(info.CDId, 0x1A2Bu);
	EXPECT_EQ(info.SlideShow, FName("Show"));
	EXPECT_EQ(info.DeathSequence, FName("Death"));

	level_info_t &old = ReadMap("map MAP01 \"x\"\npartime 40\nexitpic XP\nsoundinfo S2\ncdid FFFFFFFF\n");
	EXPECT_EQ(old.partime, 40);
	EXPECT_STREQ(old.ExitPic.GetChars(), "XP");
	EXPECT_STREQ(old.SoundInfo.GetChars(), "S2");
	EXPECT_EQ(old.CDId, 0xFFFFFFFFu);
	// Text that is no number, or one too big for the field.
	EXPECT_EQ(ReadMap("map MAP01 \"x\" { cdid = \"xyz\" }").CDId, 0u);
	EXPECT_EQ(ReadMap("map MAP01 \"x\" { cdid = \"123456789A\" }").CDId, 0xFFFFFFFFu);
	EXPECT_EQ(ReadMap("map MAP01 \"x\" { cdid = \"-1\" }").CDId, 0xFFFFFFFFu);
}

TEST_F(MapKeysTest, ColoursWithoutAPalette)
{
	// Colours are read from "#RRGGBB", from three hex numbers separated by spaces, or from six hex
	// digits with no '#'.
	level_info_t &info = ReadMap("map MAP01 \"x\" { fade = \"#102030\" outsidefog = \"40 50 60\" "
	                             "hazardcolor = \"#ff0000\" hazardflash = \"00ff00\" }");
	EXPECT_EQ(info.FadeColor.r, 0x10);
	EXPECT_EQ(info.FadeColor.g, 0x20);
	EXPECT_EQ(info.FadeColor.b, 0x30);
	EXPECT_EQ(info.OutsideFog.r, 0x40);
	EXPECT_EQ(info.OutsideFog.b, 0x60);
	EXPECT_EQ(info.HazardColor.r, 0xFF);
	EXPECT_EQ(info.HazardColor.g, 0);
	EXPECT_EQ(info.HazardFlash.g, 0xFF);
}

} // namespace
