// The placeholders of obituary texts.

#include <gtest/gtest.h>

#include <string>

#include "combat/p_obituary.h"

namespace
{

std::string Expand(const char *from, int gender, const char *victim, const char *killer, size_t size = 1024)
{
	std::string buffer(size + 8, '#');
	SexMessage(from, buffer.data(), gender, victim, killer, size);
	// Nothing is written past the size given.
	EXPECT_EQ(buffer.substr(size), std::string(8, '#'));
	return buffer.c_str();
}

TEST(SexMessageTest, PlaceholdersTable)
{
	struct Case
	{
		const char *from;
		int gender;
		const char *victim, *killer;
		const char *expected;
	} cases[] = {
	    {"%o was hit by %k", 0, "Ann", "Bo", "Ann was hit by Bo"},
	    {"%g %h %p", 0, "a", "b", "he him his"},
	    {"%g %h %p", 1, "a", "b", "she her her"},
	    {"%g %h %p", 2, "a", "b", "it it its"},
	    // Genders outside the table read the neuter row.
	    {"%g %h %p", 7, "a", "b", "it it its"},
	    {"%g %h %p", -1, "a", "b", "it it its"},
	    // A null name leaves the placeholder's "%" and letter.
	    {"%o and %k", 0, nullptr, nullptr, "%o and %k"},
	    // "%%" copies one "%" and the second starts its own placeholder.
	    {"100%% sure", 0, "a", "b", "100%% sure"},
	    {"%%o", 0, "Ann", "b", "%Ann"},
	    {"%x", 0, "a", "b", "%x"},
	    {"ends in %", 0, "a", "b", "ends in %"},
	    {"", 0, "a", "b", ""},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.from);
		EXPECT_EQ(Expand(c.from, c.gender, c.victim, c.killer), c.expected);
	}
}

// A name sent by another machine cannot write past the buffer.
TEST(SexMessageTest, LongExpansionsAreCutToTheBuffer)
{
	const std::string name(2000, 'n');
	const std::string obituary = Expand("%o was killed by %k", 0, name.c_str(), "Bo");
	EXPECT_EQ(obituary, std::string(1023, 'n'));
	const std::string spree = Expand("%k is on a spree", 0, "a", name.c_str(), 256);
	EXPECT_EQ(spree, std::string(255, 'n'));
	EXPECT_EQ(Expand("abc", 0, "a", "b", 3), "ab");
	EXPECT_EQ(Expand("abc", 0, "a", "b", 1), "");
}

} // namespace
