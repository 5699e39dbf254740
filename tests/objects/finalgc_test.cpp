// The collection at exit. It leaves the thinker lists and the collector's
// own roots pointing at freed objects, as the exit path does, so it is the
// only test of its program.

#include <gtest/gtest.h>

#include "objects_testing.h"

namespace
{

TEST(FinalCollection, FreesEveryObjectButTheFixedHead)
{
	EnsureClassesRegistered();
	auto *rooted = new DTestNode;
	GC::AddSoftRoot(rooted);
	auto *child = new DTestNode;
	rooted->A = child;
	auto *thinker = new DTestThinker(40);
	thinker->ChangeStatNum(STAT_STATIC);
	new DTestThinker(100);
	new DTestNode;

	GC::FinalGC = true;
	GC::FullGC();
	GC::FinalGC = false;

	ASSERT_NE(GC::SoftRoots, nullptr);
	EXPECT_EQ(GC::Root, GC::SoftRoots);
	EXPECT_EQ(CountObjects(), 1);
	EXPECT_EQ(DTestNode::Freed.size(), 3u);
}

} // namespace
