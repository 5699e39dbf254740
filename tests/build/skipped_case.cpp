// A program whose one case skips. CTest runs it as it runs every test
// program and must count it failed: a skipped case checked nothing, so a
// program with one never passes.

#include <gtest/gtest.h>

TEST(SkippedCase, ChecksNothing)
{
	GTEST_SKIP() << "a case that checks nothing";
}
