// The translator lump of binary Yelk-layout maps in the engine's archive.

#include <gtest/gtest.h>

#include <string>

#include "console/c_console.h"
#include "maploader/p_xlat.h"
#include "maploader/r_defs.h"
#include "maploader/xlat.h"
#include "resourcefiles/w_wad.h"
#include "support/program_runner.h"
#include "uymf_testing.h"

namespace
{

// The lump directory holds only the engine's archive, and the translator tables are cleared on
// both sides, so each test starts with no translator loaded and leaves none behind.
class EngineTranslatorTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		TArray<FString> files;
		files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
		Wads.InitMultipleFiles(files);
		P_ClearTranslator();
	}

	void TearDown() override
	{
		P_ClearTranslator();
		Wads.DeleteAll();
	}
};

TEST_F(EngineTranslatorTest, TheYelkTranslatorReadsCleanly)
{
	// Any message printed while the translator is parsed makes the captured output nonempty and
	// fails the first check.
	testing::internal::CaptureStdout();
	P_LoadTranslator("xlat/yelk_base.txt");
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(LastTranslator, "xlat/yelk_base.txt");
}

TEST_F(EngineTranslatorTest, TheTestMapsLinesKeepTheirFlagsAndTag)
{
	P_LoadTranslator("xlat/yelk_base.txt");
	line_t line;
	// All sixteen flag bits are set, with line type 0 and tag 9: only bits 0 to 8 reach the line,
	// giving 0x1FF, and the tag lands in the first argument.
	maplinedef_t record = {0, 1, int16_t(0xFFFF), 0, 9, {0, 1}};
	P_TranslateLineDef(&line, &record, -1);
	EXPECT_EQ(line.flags, 0x1FFu);
	EXPECT_EQ(line.special, 0);
	EXPECT_EQ(line.args[0], 9);
	EXPECT_EQ(P_TranslateSectorSpecial(9), 9);
}

// Text maps of each translated namespace load their base translator from
// the engine's archive, and binary flag bits keep their meaning there.
class EngineNamespaceTest : public UYMFTest
{
protected:
	void SetUp() override
	{
		// The base fixture's directory of test translators is replaced, so each translated
		// namespace must find its translator in the engine's archive.
		UYMFTest::SetUp();
		Wads.DeleteAll();
		TArray<FString> files;
		files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
		Wads.InitMultipleFiles(files);
	}
};

TEST_F(EngineNamespaceTest, EachTranslatedNamespaceFindsItsTranslator)
{
	struct Case
	{
		const char *ns;
		const char *translator;
	};
	const Case cases[] = {
		{"Yelk", "xlat/yelk_base.txt"},
		{"Valtrin", "xlat/valtrin_base.txt"},
		{"Calvur", "xlat/calvur_base.txt"},
	};
	for (const Case &c : cases)
	{
		// Clearing first means LastTranslator can only hold the name that this namespace's parse
		// loaded.
		P_ClearTranslator();
		TextMapOptions options;
		options.ns = c.ns;
		options.extra[{"linedef", 0}] = {"blocking = true;", "dontdraw = true;"};
		const std::string output = ParseMap(Room(), options);
		ASSERT_EQ(Error, "") << c.ns;
		EXPECT_EQ(output, "") << c.ns;
		EXPECT_EQ(LastTranslator, c.translator) << c.ns;
		ASSERT_EQ(level.lines.Size(), 4u) << c.ns;
		// blocking and dontdraw must come out as bits 0 and 7, which is 0x81 within the nine
		// binary flag bits.
		EXPECT_EQ(level.lines[0].flags & 0x1FF, 0x81u) << c.ns;
		EXPECT_EQ(level.lines[0].special, 0) << c.ns;
	}
}

} // namespace
