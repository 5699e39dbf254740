// The engine archive's LANGUAGE lump holds a text for every string id the
// engine's code looks up. The ids are found in the sources themselves, so an
// id added to the code without a text fails here.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/stringtable.h"
#include "platform/i_language.h"
#include "resourcefiles/w_wad.h"
#include "support/program_runner.h"
#include "support/source_dir.h"

namespace
{

// Ids the code builds at run time or keeps in a table, where no literal
// stands in a lookup.
const char *const BuiltIds[] = {
    "SPREE5", "SPREE10", "SPREE15", "SPREE20", "SPREE25",       // SpreeKey
    "MULTI2", "MULTI3", "MULTI4", "MULTI5",                     // MultikillKey
    "AM_MONSTERS", "AM_SECRETS", "AM_ITEMS",                    // the automap's counts
};

// Where each id is looked up: file names by id.
using FIdSources = std::map<std::string, std::set<std::string>>;

bool IsIdChar(char c)
{
	return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The identifiers written as string literals ("ID") in the text.
std::vector<std::string> QuotedIds(const std::string &text)
{
	std::vector<std::string> found;
	for (size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at + 1))
	{
		size_t end = at + 1;
		while (end < text.size() && IsIdChar(text[end]))
			end++;
		if (end < text.size() && text[end] == '"' && end > at + 1)
		{
			found.push_back(text.substr(at + 1, end - at - 1));
			at = end;
		}
	}
	return found;
}

// The literals inside GStrings(...) and GStrings[...]; "$" texts with an
// underscore in their id (a "$" name without one is an editor number's or
// a path variable's); and the cheat messages, which are looked up by their
// "STSTR_" and "TXT_" prefixes.
void FindIds(const std::string &path, const std::string &text, FIdSources &ids)
{
	for (size_t at = text.find("GStrings"); at != std::string::npos; at = text.find("GStrings", at + 1))
	{
		size_t open = at + 8;
		while (open < text.size() && isspace(static_cast<unsigned char>(text[open])))
			open++;
		if (open >= text.size() || (text[open] != '(' && text[open] != '['))
			continue;
		size_t end = open + 1;
		for (int depth = 1; depth > 0 && end < text.size(); end++)
		{
			const char c = text[end];
			depth += (c == '(' || c == '[') ? 1 : (c == ')' || c == ']') ? -1 : 0;
		}
		for (const std::string &id : QuotedIds(text.substr(open + 1, end - open - 1)))
			ids[id].insert(path);
	}
	for (size_t at = text.find("\"$"); at != std::string::npos; at = text.find("\"$", at + 1))
	{
		size_t end = at + 2;
		while (end < text.size() && IsIdChar(text[end]))
			end++;
		const std::string id = text.substr(at + 2, end - at - 2);
		if (end < text.size() && text[end] == '"' && !id.empty() && isalpha(static_cast<unsigned char>(id[0])) &&
		    id.find('_') != std::string::npos)
			ids[id].insert(path);
	}
	for (const std::string &id : QuotedIds(text))
	{
		if ((id.rfind("STSTR_", 0) == 0 && id.size() > 6) || (id.rfind("TXT_", 0) == 0 && id.size() > 4))
			ids[id].insert(path);
	}
}

const FIdSources &IdsOfTheSources()
{
	static FIdSources ids;
	if (!ids.empty())
		return ids;
	const std::filesystem::path src = TestSourceDir() / "src";
	for (const auto &entry : std::filesystem::recursive_directory_iterator(src))
	{
		const std::string ext = entry.path().extension().string();
		if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
			continue;
		std::ifstream in(entry.path());
		const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
		FindIds(std::filesystem::relative(entry.path(), src).string(), text, ids);
	}
	for (const char *id : BuiltIds)
		ids[id].insert("built at run time");
	return ids;
}

class EngineLanguageTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		TArray<FString> files;
		files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
		Wads.InitMultipleFiles(files);
		SetLanguageIDs();
		Table.LoadStrings(false);
	}
	void TearDown() override { Wads.DeleteAll(); }

	FStringTable Table;
};

TEST_F(EngineLanguageTest, EveryIdTheCodeLooksUpHasAText)
{
	const FIdSources ids = IdsOfTheSources();
	// The scan must see the lookups it is meant to: one of each kind.
	for (const char *known : {"GGSAVED", "TXT_DOES_NOT_WORK", "txt_haveenough", "SCORE_KILLS", "STSTR_DQDON"})
		EXPECT_EQ(ids.count(known), 1u) << known << " is not found in the sources";
	for (const auto &[id, files] : ids)
	{
		const char *text = Table[id.c_str()];
		EXPECT_TRUE(text != nullptr && text[0] != '\0') << id << " (looked up in " << *files.begin() << ") has no text";
	}
}

// The texts are printed as they are or expanded by the obituary code, whose
// only placeholders are %o, %k, %g, %h and %p: any other "%" would print
// wrongly or, given to a format, read arguments that are not there.
TEST_F(EngineLanguageTest, TextsHoldOnlyTheObituaryPlaceholders)
{
	const std::regex placeholder("%[okghp]");
	for (const auto &[id, files] : IdsOfTheSources())
	{
		const char *text = Table[id.c_str()];
		if (text == nullptr)
			continue;
		const std::string rest = std::regex_replace(text, placeholder, "");
		EXPECT_EQ(rest.find('%'), std::string::npos) << id << ": " << text;
		const bool obituary = id.rfind("OB_", 0) == 0 || id.rfind("SPREE", 0) == 0;
		if (!obituary)
		{
			EXPECT_EQ(rest, text) << id << " is no obituary or spree text: " << text;
		}
	}
}

} // namespace
