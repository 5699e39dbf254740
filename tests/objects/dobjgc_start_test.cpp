// The collector and objects before the class system is up. No test here
// registers the classes.

#include <gtest/gtest.h>

#include <string>

#include "objects/dobject.h"
#include "objects/dobjtype.h"

namespace
{

// Runs first: nothing has touched the collector yet.
TEST(CollectorStart, StartValues)
{
	EXPECT_EQ(GC::State, GC::GCS_Pause);
	EXPECT_EQ(GC::CurrentWhite, 9);
	EXPECT_EQ(GC::StepMul, 400);
	EXPECT_EQ(GC::Pause, 150);
	EXPECT_EQ(GC::Threshold, 0u);
	EXPECT_EQ(GC::Estimate, 0u);
	EXPECT_EQ(GC::Dept, 0u);
	EXPECT_EQ(GC::StepCount, 0);
	EXPECT_EQ(GC::Gray, nullptr);
	EXPECT_EQ(GC::SoftRoots, nullptr);
	EXPECT_FALSE(GC::FinalGC);
	EXPECT_FALSE(PClass::bShutdown);
	EXPECT_FALSE(PClass::bVMOperational);
	// No collected object is made before the program runs.
	EXPECT_EQ(GC::Root, nullptr);

	auto *obj = new DObject;
	EXPECT_EQ(obj->ObjFlags, 0x1u);
	obj->ObjFlags |= ObjDeleteAllowed;
	delete obj;
}

TEST(CollectorStart, ObjectWithoutAClassMarksNothing)
{
	ASSERT_EQ(RUNTIME_CLASS(DObject), nullptr);
	auto *obj = new DObject;
	auto *other = new DObject;
	EXPECT_EQ(obj->GetClass(), nullptr);
	EXPECT_FALSE(obj->IsKindOf(nullptr));
	GC::Gray = nullptr;
	EXPECT_EQ(obj->PropagateMark(), sizeof(DObject));
	EXPECT_EQ(GC::Gray, nullptr);
	EXPECT_EQ(obj->PointerSubstitution(other, nullptr), 0);

	testing::internal::CaptureStdout();
	delete obj;
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: '==some object==' is freed outside the GC process.\n");
	other->ObjFlags |= ObjDeleteAllowed;
	delete other;
	EXPECT_EQ(GC::Root, nullptr);
}

} // namespace
