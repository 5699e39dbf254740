// The MAPINFO reader's top level, as far as the blocks read yet.

#include <gtest/gtest.h>

#include <string>

#include "actors/damagetypes.h"
#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"

namespace
{

class MapInfoTest : public ::testing::Test
{
protected:
	void SetUp() override { GlobalDamageDefinitions.Clear(); }
	void TearDown() override
	{
		GlobalDamageDefinitions.Clear();
		Wads.DeleteAll();
	}

	// Reads a MAPINFO lump of that text with a parser in the format; the
	// error text, or "" when the lump was read.
	std::string Read(const char *text, EMapinfoFormat format = FormatUnknown)
	{
		Wads.DeleteAll();
		TArray<FString> names;
		names.Push(FString(WriteArchive(Dir, "mapinfo.wad", WadBuilder().Lump("MAPINFO", TextBytes(text)).Build()).c_str()));
		Wads.InitMultipleFiles(names);
		FMapInfoParser parser;
		parser.format = format;
		level_info_t gamedefaults, defaultinfo;
		try
		{
			parser.ParseMapInfo(Wads.CheckNumForName("MAPINFO"), gamedefaults, defaultinfo);
		}
		catch (const CRecoverableError &err)
		{
			return err.GetMessage();
		}
		Format = parser.format;
		return "";
	}

	TempDir Dir;
	EMapinfoFormat Format = FormatUnknown;
};

TEST_F(MapInfoTest, DamageTypeBlocksAreReadAndMarkTheNewSyntax)
{
	EXPECT_EQ(Read("DamageType Fire { factor = 0.5 obituary = \"%o burned.\" }\n"
	               "damagetype Ice { NOARMOR }\n"),
	    "");
	EXPECT_EQ(Format, FormatNew);
	EXPECT_EQ(DamageTypeDefinition::GetObituary(NAME_Fire), FString("%o burned."));
	EXPECT_TRUE(DamageTypeDefinition::IgnoreArmor(NAME_Ice));
	ASSERT_NE(DamageTypeDefinition::Get(NAME_Fire), nullptr);
	EXPECT_EQ(DamageTypeDefinition::Get(NAME_Fire)->Factor, 0.5);
}

TEST_F(MapInfoTest, TopLevelErrors)
{
	const std::string old = Read("damagetype Fire { factor = 2 }", FormatOld);
	EXPECT_NE(old.find("damagetype definitions not supported with old MAPINFO syntax"), std::string::npos) << old;
	EXPECT_EQ(DamageTypeDefinition::Get(NAME_Fire), nullptr);

	const std::string unknown = Read("damagetype Fire { factor = 2 }\nsomething { }");
	EXPECT_NE(unknown.find("something: Unknown top level keyword"), std::string::npos) << unknown;
	// What came before the error stays read.
	EXPECT_NE(DamageTypeDefinition::Get(NAME_Fire), nullptr);
}

} // namespace
