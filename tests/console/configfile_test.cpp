/*
 * Exercises FConfigFile: how a file's lines become sections and key/value entries, and how
 * sections and entries are found, moved, renamed and deleted. It also covers how WriteConfigFile
 * lays out and replaces the file, including its errno, permissions, link handling and temporary
 * files. Multi-line values are written between a <<<tag line and a >>>tag line, with a tag taken
 * from a replaceable source. FixedTags installs a source returning fixed 32-bit draws, so both the
 * tags and the number of draws can be checked. Dump walks every section in order and leaves no
 * current section behind.
 */
#include "console/configfile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "core/m_random.h"
#include "support/temp_dir.h"

namespace
{

// Exposes protected members: the static GenerateEndTag and the WritePermitted and FileRead flags.
class TestConfig : public FConfigFile
{
public:
	using FConfigFile::FConfigFile;
	using FConfigFile::GenerateEndTag;

	void SetWritePermitted(bool permitted) { WritePermitted = permitted; }
	bool WasRead() const { return FileRead; }
};

// The store as "[section]" lines and "key=value" lines, in order.
std::string Dump(FConfigFile &config)
{
	std::string out;
	// The walk ends when SetNextSection returns false, which leaves no current section; later
	// tests rely on that.
	for (bool more = config.SetFirstSection(); more; more = config.SetNextSection())
	{
		out += std::string("[") + config.GetCurrentSection() + "]\n";
		const char *key, *value;
		while (config.NextInSection(key, value))
			out += std::string(key) + "=" + value + "\n";
	}
	return out;
}

// The constructor reads the file; the temporary folder is removed once the Dump is returned.
std::string Load(const std::string &contents)
{
	TempDir dir;
	dir.Write("test.ini", contents);
	TestConfig config(dir.File("test.ini").c_str());
	return Dump(config);
}

// A fixed sequence of 32-bit draws for the end tags, repeated.
std::vector<uint32_t> TagDraws;
// Counts every draw, repeats included, so tests can check how many draws one tag took.
size_t TagDrawPos;

uint32_t FixedTagSource()
{
	// Cycles through TagDraws; with {0}, every draw is 0.
	uint32_t draw = TagDraws[TagDrawPos % TagDraws.size()];
	TagDrawPos++;
	return draw;
}

struct FixedTags
{
	explicit FixedTags(std::vector<uint32_t> draws)
	{
		TagDraws = std::move(draws);
		TagDrawPos = 0;
		// Replaces the tag source for this object's lifetime; the destructor passes nullptr to
		// return to the default generator.
		SetConfigTagSource(FixedTagSource);
	}
	~FixedTags() { SetConfigTagSource(nullptr); }
};

TEST(ConfigFile, ReadsLinesByTheRules)
{
	struct Case
	{
		const char *name;
		const char *file;
		const char *store;
	};
	const Case cases[] = {
		{"blanks around the equals sign go, inner blanks stay", "[s]\n  two words  =  a  value  \n",
		    "[s]\ntwo words=a  value\n"},
		{"a line starting with = and a line without = are ignored", "[s]\n=x\nnoequals\nk=v\n", "[s]\nk=v\n"},
		{"an empty value is kept", "[s]\nk=\n", "[s]\nk=\n"},
		{"comments, also indented", "[s]\n# c=1\n  // c=2\n\t#c=3\nk=v\n", "[s]\nk=v\n"},
		{"one slash starts an ordinary key", "[s]\n/x=1\n", "[s]\n/x=1\n"},
		{"a line of one character is ignored", "[s]\n[\nk=v\n", "[s]\nk=v\n"},
		{"a value of exactly <<< is literal", "[s]\nk=<<<\nj=1\n", "[s]\nk=<<<\nj=1\n"},
		{"header without closing bracket", "[open\nk=v\n", "[open]\nk=v\n"},
		{"bracket inside a header name", "[a]b]\nk=v\n", "[a]b]\nk=v\n"},
		{"empty brackets name the empty section", "[]\nk=v\n", "[]\nk=v\n"},
		{"duplicate keys are all kept", "[s]\nk=1\nk=2\n", "[s]\nk=1\nk=2\n"},
		{"CRLF line ends", "[s]\r\nk=v\r\n", "[s]\nk=v\n"},
		{"no line end at the end of the file", "[s]\nk=v", "[s]\nk=v\n"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(Load(c.file), c.store);
	}
}

TEST(ConfigFile, DuplicateSectionsMergeInAnyCase)
{
	TempDir dir;
	dir.Write("test.ini", "[Global]\na=1\n[Other]\nb=2\n[GLOBAL]\nc=3\n");
	TestConfig config(dir.File("test.ini").c_str());
	// [GLOBAL] merges into the first [Global], keeping that section's spelling and position, so c
	// follows a.
	EXPECT_EQ(Dump(config), "[Global]\na=1\nc=3\n[Other]\nb=2\n");

	ASSERT_TRUE(config.WriteConfigFile());
	// Each section is written as its header, its entries and one blank line.
	EXPECT_EQ(dir.Read("test.ini"), "[Global]\na=1\nc=3\n\n[Other]\nb=2\n\n");
}

TEST(ConfigFile, MultiLineValues)
{
	struct Case
	{
		const char *name;
		const char *file;
		const char *value;
	};
	// A value starts after a key=<<<TAG line and ends at a line that is exactly >>>TAG; only then
	// is its last line break, LF or CRLF, removed.
	const Case cases[] = {
		{"lines kept, final line breaks stripped", "[s]\nk=<<<TAG\none\ntwo\n>>>TAG\nnext=1\n", "one\ntwo"},
		{"CRLF inside stays, final CRLF goes", "[s]\r\nk=<<<TAG\r\none\r\ntwo\r\n>>>TAG\r\n", "one\r\ntwo"},
		{"text after the tag ends the value without stripping", "[s]\nk=<<<TAG\none\n>>>TAGx\n", "one\n"},
		{"a different tag is part of the value", "[s]\nk=<<<TAG\n>>>TAB\n>>>TAG\n", ">>>TAB"},
		{"the tag compares with case", "[s]\nk=<<<TAG\n>>>tag\n>>>TAG\n", ">>>tag"},
		{"end of file without the end line", "[s]\nk=<<<TAG\none\n", "one\n"},
		{"blank lines in the value", "[s]\nk=<<<T\n\n\nx\n\n>>>T\n", "\n\nx"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		TempDir dir;
		dir.Write("test.ini", c.file);
		TestConfig config(dir.File("test.ini").c_str());
		ASSERT_TRUE(config.SetSection("s"));
		ASSERT_NE(config.GetValueForKey("k"), nullptr);
		EXPECT_STREQ(config.GetValueForKey("k"), c.value);
	}
	// The entry after the end line is read normally.
	TempDir dir;
	// Reuses the first case, where next=1 follows the end line.
	dir.Write("test.ini", cases[0].file);
	TestConfig config(dir.File("test.ini").c_str());
	ASSERT_TRUE(config.SetSection("s"));
	EXPECT_STREQ(config.GetValueForKey("next"), "1");
}

TEST(ConfigFile, LongLinesAreReadInChunksAndJoined)
{
	std::string value(600, 'x');
	value[0] = 'a';
	value[599] = 'z';
	// 600 characters take more than one read, so the chunks must join into one entry, and next=1
	// must still start an entry of its own.
	EXPECT_EQ(Load("[s]\nk=" + value + "\nnext=1\n"), "[s]\nk=" + value + "\nnext=1\n");

	// A long line with a CRLF end keeps one carriage return.
	TempDir dir;
	dir.Write("test.ini", "[s]\r\nk=" + value + "\r\nnext=1\r\n");
	TestConfig config(dir.File("test.ini").c_str());
	ASSERT_TRUE(config.SetSection("s"));
	EXPECT_EQ(std::string(config.GetValueForKey("k")), value + "\r");
	EXPECT_STREQ(config.GetValueForKey("next"), "1");
}

TEST(ConfigFile, LongValueRoundTrips)
{
	TempDir dir;
	std::string value(600, 'v');
	{
		TestConfig config;
		config.ChangePathName(dir.File("test.ini").c_str());
		config.SetSection("s", true);
		config.SetValueForKey("k", value.c_str());
		ASSERT_TRUE(config.WriteConfigFile());
	}
	TestConfig config(dir.File("test.ini").c_str());
	ASSERT_TRUE(config.SetSection("s"));
	EXPECT_EQ(std::string(config.GetValueForKey("k")), value);
}

// The writer's "key=<<<tag" line grows with the key; wherever the first
// chunk of the line ends (inside the key, right after the marker, inside the
// tag), the value reads back whole and the next entry stays an entry.
TEST(ConfigFile, MultiLineValueOfALongKeyRoundTrips)
{
	FixedTags tags({1, 2, 3, 4});
	// The written line is the key, '=', '<<<' and a 24-character tag, keylen + 28 characters in
	// all. At 200 that is 228 and fits one read; the longer keys move the end of the first
	// 255-character read through the line.
	for (size_t keylen : {200u, 240u, 248u, 249u, 250u, 254u})
	{
		SCOPED_TRACE(keylen);
		TempDir dir;
		const std::string key(keylen, 'k');
		{
			TestConfig config;
			config.ChangePathName(dir.File("test.ini").c_str());
			config.SetSection("s", true);
			config.SetValueForKey(key.c_str(), "line one\nline two");
			config.SetValueForKey("after", "1");
			ASSERT_TRUE(config.WriteConfigFile());
		}
		TestConfig config(dir.File("test.ini").c_str());
		// The multi-line value reads back whole, and after=1 is still its own entry.
		EXPECT_EQ(Dump(config), "[s]\n" + key + "=line one\nline two\nafter=1\n");
	}
}

TEST(ConfigFile, LongCommentIsIgnoredOnlyForItsFirstChunk)
{
	// 255 characters fill the first read; the rest comes as a line of its own.
	std::string comment = "#" + std::string(254, 'c');
	// "#" plus 254 c's make 255 characters, one full read, so tail=1 arrives in the next read and
	// is kept as an entry. The indented 300-'#' line stays ignored because its rest also begins
	// with '#'.
	EXPECT_EQ(Load("[s]\n" + comment + "tail=1\n"), "[s]\ntail=1\n");
	EXPECT_EQ(Load("[s]\n   " + std::string(300, '#') + "\nk=v\n"), "[s]\nk=v\n");
}

// An editor's byte-order mark or a stray line at the top must not make the
// whole file count as unread (it would then be overwritten with defaults).
TEST(ConfigFile, StrayTextBeforeTheFirstHeaderIsSkipped)
{
	struct Case
	{
		const char *name;
		std::string file;
	};
	const Case cases[] = {
		{"UTF-8 byte-order mark", "\xEF\xBB\xBF[s]\nk=v\n"},
		{"stray line", "garbage\n[s]\nk=v\n"},
		{"stray key before any header", "early=1\n[s]\nk=v\n"},
		{"stray long line", std::string(400, 'g') + "\n[s]\nk=v\n"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		TempDir dir;
		dir.Write("test.ini", c.file);
		TestConfig config;
		config.ChangePathName(dir.File("test.ini").c_str());
		// Loading succeeds and the file counts as read even though the text does not begin with a
		// header; the stray key is dropped.
		EXPECT_TRUE(config.LoadConfigFile());
		EXPECT_TRUE(config.WasRead());
		EXPECT_EQ(Dump(config), "[s]\nk=v\n");
	}
}

TEST(ConfigFile, LoadingAMissingFile)
{
	TempDir dir;
	TestConfig config;
	config.ChangePathName(dir.File("absent.ini").c_str());
	// A missing file fails to load, leaves FileRead false and stores nothing.
	EXPECT_FALSE(config.LoadConfigFile());
	EXPECT_FALSE(config.WasRead());
	EXPECT_EQ(Dump(config), "");

	// The constructor counts any file as read.
	TestConfig constructed(dir.File("absent.ini").c_str());
	EXPECT_TRUE(constructed.WasRead());
}

TEST(ConfigFile, WritesTheFixedForm)
{
	// Draws of 0 make every tag all 'A's.
	FixedTags tags({0});
	TempDir dir;
	TestConfig config;
	config.ChangePathName(dir.File("out.ini").c_str());
	config.SetSection("First", true);
	config.SetValueForKey("key", "value");
	config.SetValueForKey("multi", "line one\nline two");
	config.SetValueForKey("cr", "a\rb");
	config.SetSection("Second", true);
	// The note is written before its section's header.
	config.SetSectionNote("# a note\n");
	config.SetValueForKey("empty", "");
	ASSERT_TRUE(config.WriteConfigFile());

	const char *tag = "EOV-AAAAAAAAAAAAAAAAAAAA";
	std::string expected = std::string("[First]\nkey=value\n") + "multi=<<<" + tag + "\nline one\nline two\n>>>" + tag +
	                       "\n" + "cr=<<<" + tag + "\na\rb\n>>>" + tag + "\n\n# a note\n[Second]\nempty=\n\n";
	EXPECT_EQ(dir.Read("out.ini"), expected);
	// Only out.ini remains, so the write left no temporary file.
	EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.ini"});
}

TEST(ConfigFile, MultiLineValuesRoundTrip)
{
	const char *values[] = {"one\ntwo", "line\r\nwith crlf", "ends in a line feed\n", "\nstarts with one"};
	// A trailing line feed is lost on the way back; a leading one and an inner CRLF survive.
	const char *expected[] = {"one\ntwo", "line\r\nwith crlf", "ends in a line feed", "\nstarts with one"};
	TempDir dir;
	{
		TestConfig config;
		config.ChangePathName(dir.File("rt.ini").c_str());
		config.SetSection("s", true);
		for (size_t i = 0; i < std::size(values); i++)
			config.SetValueForKey(("k" + std::to_string(i)).c_str(), values[i]);
		ASSERT_TRUE(config.WriteConfigFile());
	}
	TestConfig config(dir.File("rt.ini").c_str());
	ASSERT_TRUE(config.SetSection("s"));
	for (size_t i = 0; i < std::size(values); i++)
	{
		SCOPED_TRACE(i);
		EXPECT_STREQ(config.GetValueForKey(("k" + std::to_string(i)).c_str()), expected[i]);
	}
}

TEST(ConfigFile, EndTagEncoding)
{
	struct Case
	{
		std::vector<uint32_t> draws;
		const char *tag;
	};
	// The tag is EOV- followed by 20 characters of 6 bits each (120 bits) from four draws, in the
	// URL-safe Base64 alphabet: zero bits give 'A' and all ones give '_'.
	const Case cases[] = {
		{{0}, "EOV-AAAAAAAAAAAAAAAAAAAA"},
		{{0xFFFFFFFF}, "EOV-____________________"},
		// The first draw is the low half of the first 64-bit output, and its
		// lowest byte comes first.
		{{1, 0, 0, 0}, "EOV-AQAAAAAAAAAAAAAAAAAA"},
		{{0, 0, 0, 0x80000000}, "EOV-AAAAAAAAAAAAAAAAAAAA"},
		{{0, 0, 0, 0x00800000}, "EOV-AAAAAAAAAAAAAAAAAACA"},
	};
	// Two draws form each 64-bit output, with bytes taken lowest first. In the last case,
	// 0x00800000 as the fourth draw sets the top bit of byte 14, bit 112. That bit falls in
	// character 18 (bits 108 to 113) as its fifth bit, giving 2, or 'C'. 0x80000000 sets bit 127,
	// beyond the 120 bits used.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.tag);
		FixedTags tags(c.draws);
		EXPECT_STREQ(TestConfig::GenerateEndTag("value"), c.tag);
		// Each tag takes exactly four draws.
		EXPECT_EQ(TagDrawPos, 4u);
	}
}

// Without a source of its own the configuration draws from an unnamed
// generator: seeded with the others from rngseed, never saved.
TEST(ConfigFile, EndTagsComeFromTheConfigurationsGenerator)
{
	for (uint32_t seed : {1u, 4711u})
	{
		SCOPED_TRACE(seed);
		std::vector<uint32_t> draws;
		{
			// Builds the expected draws from a generator seeded the way the configuration's is:
			// key {0, seed}, then four 32-bit draws.
			FRandom twin;
			const uint32_t key[2] = {0, seed};
			twin.InitByArray(key, 2);
			for (int i = 0; i < 4; i++)
				draws.push_back(twin.GenRand32());
		}
		std::string expected;
		{
			FixedTags tags(draws);
			expected = TestConfig::GenerateEndTag("value");
		}
		rngseed = seed;
		// Reseeds the generators from rngseed; the default tag source must then give the same tag
		// as those draws.
		FRandom::StaticClearRandom();
		EXPECT_EQ(TestConfig::GenerateEndTag("value"), expected);
	}
}

TEST(ConfigFile, EndTagFoundInTheValueIsDrawnAgain)
{
	// The first tag is all 'A's and occurs in the value; the second is not.
	FixedTags tags({0, 0, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
	std::string value = "x\nEOV-AAAAAAAAAAAAAAAAAAAA\ny";
	EXPECT_STREQ(TestConfig::GenerateEndTag(value.c_str()), "EOV-____________________");
	// Two tags were drawn, at four draws each.
	EXPECT_EQ(TagDrawPos, 8u);

	// The value survives a round trip.
	TempDir dir;
	// Rewinding makes the write draw the colliding tag first, so the round trip uses the second
	// tag.
	TagDrawPos = 0;
	{
		TestConfig config;
		config.ChangePathName(dir.File("t.ini").c_str());
		config.SetSection("s", true);
		config.SetValueForKey("k", value.c_str());
		ASSERT_TRUE(config.WriteConfigFile());
	}
	TestConfig config(dir.File("t.ini").c_str());
	ASSERT_TRUE(config.SetSection("s"));
	EXPECT_EQ(std::string(config.GetValueForKey("k")), value);
}

TEST(ConfigFile, WritingNotPermitted)
{
	TempDir dir;
	dir.Write("keep.ini", "[s]\nk=v\n");
	TestConfig config(dir.File("keep.ini").c_str());
	config.SetWritePermitted(false);
	config.SetSection("s");
	config.SetValueForKey("k", "changed");
	// A file that was read and may not be written reports success, yet stays unchanged.
	EXPECT_TRUE(config.WriteConfigFile());
	EXPECT_EQ(dir.Read("keep.ini"), "[s]\nk=v\n");

	// A file that was never read is written all the same.
	TestConfig fresh;
	fresh.ChangePathName(dir.File("fresh.ini").c_str());
	// The load fails, so FileRead stays false and the write goes ahead despite the flag.
	EXPECT_FALSE(fresh.LoadConfigFile());
	fresh.SetWritePermitted(false);
	fresh.SetSection("s", true);
	fresh.SetValueForKey("k", "v");
	EXPECT_TRUE(fresh.WriteConfigFile());
	EXPECT_EQ(dir.Read("fresh.ini"), "[s]\nk=v\n\n");
}

TEST(ConfigFile, WriteFailsWhenTheFileCannotBeCreated)
{
	TempDir dir;
	TestConfig config;
	config.ChangePathName(dir.File("missing/folder/x.ini").c_str());
	config.SetSection("s", true);
	errno = 0;
	// Creating the file in missing folders fails and leaves ENOENT in errno.
	EXPECT_FALSE(config.WriteConfigFile());
	EXPECT_EQ(errno, ENOENT);
}

// A full disk must neither truncate the old file nor be reported as success.
TEST(ConfigFile, WriteErrorKeepsTheOldFile)
{
	TempDir dir;
	const std::string old = "[s]\nk=old\n\n";
	dir.Write("full.ini", old);
	TestConfig config(dir.File("full.ini").c_str());
	config.SetSection("s");
	config.SetValueForKey("k", std::string(100000, 'n').c_str());

	// Files may not grow past 4 KB for the duration of the write.
	auto oldhandler = signal(SIGXFSZ, SIG_IGN);
	rlimit oldlimit;
	getrlimit(RLIMIT_FSIZE, &oldlimit);
	rlimit limit = oldlimit;
	limit.rlim_cur = 4096;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
	errno = 0;
	bool written = config.WriteConfigFile();
	// errno is saved before setrlimit and signal run, since either could change it.
	int error = errno;
	setrlimit(RLIMIT_FSIZE, &oldlimit);
	signal(SIGXFSZ, oldhandler);

	EXPECT_FALSE(written);
	EXPECT_EQ(error, EFBIG);
	EXPECT_EQ(dir.Read("full.ini"), old);
	// The temporary file is gone, whatever it was called.
	EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"full.ini"});
}

// A name the program would have used for its temporary file, planted as a
// link to another file, must neither be written through nor end up as the
// configuration.
TEST(ConfigFile, WriteDoesNotFollowALinkInTheTemporaryName)
{
	TempDir dir;
	dir.Write("victim", "untouched\n");
	dir.Write("x.ini", "[s]\nk=old\n");
	// A link named like the temporary file, pointing at victim.
	ASSERT_EQ(symlink(dir.File("victim").c_str(), dir.File("x.ini.tmp").c_str()), 0);
	TestConfig config(dir.File("x.ini").c_str());
	config.SetSection("s");
	config.SetValueForKey("k", "new");
	ASSERT_TRUE(config.WriteConfigFile());

	// victim stays unchanged, and x.ini must be a regular file with the new content while the link
	// stays in place.
	EXPECT_EQ(dir.Read("victim"), "untouched\n");
	struct stat info;
	ASSERT_EQ(lstat(dir.File("x.ini").c_str(), &info), 0);
	EXPECT_TRUE(S_ISREG(info.st_mode));
	EXPECT_EQ(dir.Read("x.ini"), "[s]\nk=new\n\n");
	ASSERT_EQ(lstat(dir.File("x.ini.tmp").c_str(), &info), 0);
	EXPECT_TRUE(S_ISLNK(info.st_mode));
	EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"victim", "x.ini", "x.ini.tmp"}));
}

// A configuration the user made private stays private after a save; a new
// one gets what any newly created file gets.
TEST(ConfigFile, WriteKeepsThePermissions)
{
	for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0604)})
	{
		TempDir dir;
		dir.Write("p.ini", "[s]\nk=old\n");
		ASSERT_EQ(chmod(dir.File("p.ini").c_str(), mode), 0);
		TestConfig config(dir.File("p.ini").c_str());
		config.SetSection("s");
		config.SetValueForKey("k", "new");
		ASSERT_TRUE(config.WriteConfigFile());

		struct stat info;
		ASSERT_EQ(stat(dir.File("p.ini").c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
		EXPECT_EQ(dir.Read("p.ini"), "[s]\nk=new\n\n");
	}

	TempDir dir;
	// umask 027 removes group write and all permissions for others, so a new file gets 0666 & ~027
	// = 0640.
	mode_t mask = umask(027);
	TestConfig fresh;
	fresh.ChangePathName(dir.File("new.ini").c_str());
	fresh.SetSection("s", true);
	bool written = fresh.WriteConfigFile();
	umask(mask);
	ASSERT_TRUE(written);
	struct stat info;
	ASSERT_EQ(stat(dir.File("new.ini").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, mode_t(0640));
}

TEST(ConfigFile, WriteReplacesTheOldFileWhole)
{
	TempDir dir;
	dir.Write("r.ini", std::string(5000, '#') + "\n[old]\nk=v\n");
	TestConfig config(dir.File("r.ini").c_str());
	// The new content is far shorter than the 5000-byte old file; no trace of the old file may
	// remain.
	config.ClearConfig();
	config.SetSection("new", true);
	config.SetValueForKey("a", "b");
	ASSERT_TRUE(config.WriteConfigFile());
	EXPECT_EQ(dir.Read("r.ini"), "[new]\na=b\n\n");
}

TEST(ConfigFile, WriteKeepsASymbolicLink)
{
	TempDir dir;
	dir.Write("real/thyrrel.ini", "[s]\nk=old\n");
	ASSERT_EQ(symlink(dir.File("real/thyrrel.ini").c_str(), dir.File("link.ini").c_str()), 0);
	TestConfig config(dir.File("link.ini").c_str());
	config.SetSection("s");
	config.SetValueForKey("k", "new");
	// Writing through link.ini must update its target and leave link.ini a link.
	ASSERT_TRUE(config.WriteConfigFile());

	struct stat info;
	ASSERT_EQ(lstat(dir.File("link.ini").c_str(), &info), 0);
	EXPECT_TRUE(S_ISLNK(info.st_mode));
	EXPECT_EQ(dir.Read("real/thyrrel.ini"), "[s]\nk=new\n\n");
}

TEST(ConfigFile, SectionOperations)
{
	TestConfig config;
	// With no sections yet, SetSection without create fails, there is no current section, and
	// SectionIsEmpty is true.
	EXPECT_FALSE(config.SetSection("a"));
	EXPECT_EQ(config.GetCurrentSection(), nullptr);
	EXPECT_TRUE(config.SectionIsEmpty());
	EXPECT_TRUE(config.SetSection("a", true));
	config.SetValueForKey("x", "1");
	EXPECT_TRUE(config.SetSection("b", true));
	EXPECT_TRUE(config.SetSection("c", true));
	config.SetValueForKey("z", "3");

	// A failed SetSection keeps the current section.
	EXPECT_FALSE(config.SetSection("nope"));
	EXPECT_STREQ(config.GetCurrentSection(), "c");
	// Keys match without regard to case.
	EXPECT_STREQ(config.GetValueForKey("Z"), "3");

	config.MoveSectionToStart("c");
	EXPECT_EQ(Dump(config), "[c]\nz=3\n[a]\nx=1\n[b]\n");
	// Moving the first section, or an unknown one, changes nothing.
	config.MoveSectionToStart("c");
	config.MoveSectionToStart("nope");
	EXPECT_EQ(Dump(config), "[c]\nz=3\n[a]\nx=1\n[b]\n");

	// The last section moved to the front: appending goes after the new last.
	config.MoveSectionToStart("b");
	// d must follow a, now the last section, rather than b.
	config.SetSection("d", true);
	EXPECT_EQ(Dump(config), "[b]\n[c]\nz=3\n[a]\nx=1\n[d]\n");

	config.CreateSectionAtStart("e");
	// An existing section whose name matches without case moves to the front with its spelling and
	// entries; no new section is made.
	config.CreateSectionAtStart("A");
	EXPECT_EQ(Dump(config), "[a]\nx=1\n[e]\n[b]\n[c]\nz=3\n[d]\n");

	// RenameSection and FindSection both match without regard to case.
	config.RenameSection("E", "renamed");
	EXPECT_NE(config.FindSection("RENAMED"), nullptr);
	EXPECT_EQ(config.FindSection("e"), nullptr);
}

TEST(ConfigFile, DeleteCurrentSection)
{
	TestConfig config;
	config.SetSection("first", true);
	config.SetValueForKey("a", "1");
	config.SetSection("second", true);
	config.SetValueForKey("b", "2");
	config.SetSection("third", true);

	ASSERT_TRUE(config.SetSection("first"));
	// Deleting returns true while a section follows, and that section becomes current.
	EXPECT_TRUE(config.DeleteCurrentSection());
	EXPECT_STREQ(config.GetCurrentSection(), "second");
	EXPECT_EQ(Dump(config), "[second]\nb=2\n[third]\n");

	// Deleting the last section leaves no current section; appending still works.
	ASSERT_TRUE(config.SetSection("third"));
	// Deleting the last section returns false and leaves no current section.
	EXPECT_FALSE(config.DeleteCurrentSection());
	EXPECT_EQ(config.GetCurrentSection(), nullptr);
	config.SetSection("fourth", true);
	EXPECT_EQ(Dump(config), "[second]\nb=2\n[fourth]\n");
}

TEST(ConfigFile, EntryOperations)
{
	TestConfig config;
	// No section is current yet, so this value is dropped.
	config.SetValueForKey("ignored", "no section");
	config.SetSection("s", true);
	config.SetValueForKey("k", "1");
	// K matches k and replaces its value; passing true adds a second k instead.
	config.SetValueForKey("K", "2");
	config.SetValueForKey("k", "3", true);
	config.SetValueForKey("other", "4");
	EXPECT_EQ(Dump(config), "[s]\nk=2\nk=3\nother=4\n");

	// Dump walks off the end: no current section, so this does nothing.
	config.ClearKey("K");
	config.SetSection("s");
	// Only the first matching key, k=2, is removed.
	config.ClearKey("K");
	EXPECT_EQ(Dump(config), "[s]\nk=3\nother=4\n");
	config.SetSection("s");
	config.ClearKey("other");
	// other was the last entry, yet new still goes to the end.
	config.SetValueForKey("new", "5");
	EXPECT_EQ(Dump(config), "[s]\nk=3\nnew=5\n");

	// A saved position survives other walks.
	config.SetSection("s");
	const char *key, *value;
	ASSERT_TRUE(config.NextInSection(key, value));
	FConfigFile::Position pos;
	// pos sits after the first entry; SetPosition resumes there even after switching to t.
	config.GetPosition(pos);
	config.SetSection("t", true);
	config.SetPosition(pos);
	ASSERT_TRUE(config.NextInSection(key, value));
	EXPECT_STREQ(key, "new");
	EXPECT_FALSE(config.NextInSection(key, value));

	config.SetSection("s");
	// Empties the section but keeps it current, so after is added to s.
	config.ClearCurrentSection();
	EXPECT_TRUE(config.SectionIsEmpty());
	config.SetValueForKey("after", "6");
	EXPECT_EQ(Dump(config), "[s]\nafter=6\n[t]\n");
}

TEST(ConfigFile, CopiesAndAssignment)
{
	TestConfig source;
	source.ChangePathName("source.ini");
	source.SetSection("a", true);
	source.SetSectionNote("# note\n");
	source.SetValueForKey("x", "1");
	source.SetSection("b", true);
	source.SetValueForKey("y", "2");
	// b renamed to A now matches a without regard to case.
	source.RenameSection("b", "A");

	TestConfig copy(source);
	EXPECT_STREQ(copy.GetPathName(), "source.ini");
	EXPECT_EQ(copy.GetCurrentSection(), nullptr);
	// The copy keeps the path name and has no current section. Its single section a holds both
	// entries, and the note is dropped.
	EXPECT_EQ(Dump(copy), "[a]\nx=1\ny=2\n");
	EXPECT_TRUE(copy.FindSection("a")->Note.IsEmpty());

	TestConfig target;
	target.ChangePathName("target.ini");
	target.SetSection("gone", true);
	target = source;
	// Assignment takes the sections and drops the target's own, but keeps the target's path name.
	EXPECT_STREQ(target.GetPathName(), "target.ini");
	EXPECT_EQ(target.GetCurrentSection(), nullptr);
	EXPECT_EQ(Dump(target), "[a]\nx=1\ny=2\n");
}

} // namespace
