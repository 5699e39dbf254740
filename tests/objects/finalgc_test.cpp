// The collection at exit. It leaves the thinker lists and the collector's
// own roots pointing at freed objects, as the exit path does, so it runs in
// a forked child of the program and the program's other cases never meet
// what it leaves.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "objects_testing.h"

namespace
{

class FinalCollection : public ObjectTest
{
};

// Collects as the exit path does and reports what is left; never returns.
void FinalCollectionRun()
{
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

	fprintf(stderr, "soft roots' head: %s, first object: %s, objects: %d, nodes freed: %zu\n",
	    GC::SoftRoots != nullptr ? "kept" : "gone", GC::Root == GC::SoftRoots ? "the head" : "another",
	    CountObjects(), DTestNode::Freed.size());
	fflush(stderr);
	_exit(0);
}

TEST_F(FinalCollection, FreesEveryObjectButTheFixedHead)
{
	EXPECT_EXIT(FinalCollectionRun(), testing::ExitedWithCode(0),
	    "^soft roots' head: kept, first object: the head, objects: 1, nodes freed: 3\n$");
}

} // namespace
