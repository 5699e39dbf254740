// Tearing the class system down and building it again, as a restart does.

#include <gtest/gtest.h>

#include "objects_testing.h"

namespace
{

class ClassShutdown : public ObjectTest
{
};

TEST_F(ClassShutdown, EveryRecordIsRegisteredAfreshAndSurvivorsFindTheirClass)
{
	// Only the native classes, whatever classes earlier cases derived.
	RestartClasses();
	auto *survivor = new DTestNode;
	GC::AddSoftRoot(survivor);
	EXPECT_EQ(survivor->GetClass(), RUNTIME_CLASS(DTestNode));
	auto *junk = new DTestNode;
	int junkId = junk->Id;
	unsigned classes = PClass::AllClasses.Size();
	PClass::bVMOperational = true;

	PClass::StaticShutdown();
	EXPECT_TRUE(PClass::bShutdown);
	EXPECT_FALSE(PClass::bVMOperational);
	EXPECT_EQ(PClass::AllClasses.Size(), 0u);
	EXPECT_EQ(PClass::FindClass("TestNode"), nullptr);
	EXPECT_EQ(PClass::FindClass("Object"), nullptr);
	ClassReg::ForEach([](ClassReg *reg) { EXPECT_EQ(reg->RegClass, nullptr) << reg->RegName; });
	// The collection of the shutdown ran while the classes still existed.
	EXPECT_TRUE(WasFreed(junkId) || (junk->ObjFlags & ObjDestroyed));
	// An object that outlives the class system forgets its deleted class.
	EXPECT_EQ(survivor->ClassPtr, nullptr);
	EXPECT_EQ(survivor->GetClass(), nullptr);

	// The restart: a full collection, then the flags cleared, then again.
	GC::FullGC();
	PClass::bShutdown = false;
	PClass::StaticInit();
	EXPECT_EQ(PClass::AllClasses.Size(), classes);
	PClass *node = PClass::FindClass("TestNode");
	ASSERT_NE(node, nullptr);
	EXPECT_EQ(node, RUNTIME_CLASS(DTestNode));
	EXPECT_EQ(survivor->GetClass(), node);
	EXPECT_EQ(PClass::FindClass("TestNodeB")->Parent, node);

	// The collector works on with the new descriptors.
	RUNTIME_CLASS(DTestNode)->ArrayPointerOffsets = DTestNode::ArrayOffsets;
	auto *child = new DTestNode;
	survivor->Items.Push(child);
	SettleCollector();
	EXPECT_FALSE(WasFreed(child->Id));
	EXPECT_TRUE(WasFreed(junkId));
}

} // namespace
