/*
 * Checks the DObject base: its fixed header layout and flag bits, what allocation sets, and how
 * Destroy, a direct delete and Release each leave the object list, the gray list and the pointers
 * that refer to the object. Further tests cover PropagateMark, PointerSubstitution, the casts and
 * the read barrier on collected pointer fields. The DTestNode objects are linked through their A,
 * B and Items fields. Each test destroys what it made so that the fixture can settle the collector
 * afterwards.
 */
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstddef>
#include <string>

#include "objects_testing.h"

namespace
{

class DObjectTest : public ObjectTest
{
};

// offsetof on classes with a vtable is not standard layout, so GCC warns; the warning is silenced
// only for the layout test.
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")

TEST(DObjectLayout, HeaderIsClassNextGrayFlags)
{
	// vtable pointer, three pointers and the 32-bit flag word.
	EXPECT_EQ(offsetof(DObject, ClassPtr), sizeof(void *));
	EXPECT_EQ(offsetof(DObject, NextObject), 2 * sizeof(void *));
	EXPECT_EQ(offsetof(DObject, NextGray), 3 * sizeof(void *));
	EXPECT_EQ(offsetof(DObject, ObjFlags), 4 * sizeof(void *));
	EXPECT_EQ(sizeof(DObject().ObjFlags), 4u);
	// On 64-bit pointers: 8 + 3 × 8 + 4 = 36 bytes, padded to 40 for pointer alignment.
	EXPECT_EQ(sizeof(DObject), 40u);
	// Thinkers append their two links.
	EXPECT_EQ(offsetof(DThinker, NextInList), sizeof(DObject));
	EXPECT_EQ(offsetof(DThinker, PrevInList), sizeof(DObject) + sizeof(void *));
	// A collected pointer field takes no more room than a raw pointer.
	EXPECT_EQ(sizeof(TGCPtr<DObject>), sizeof(DObject *));
}

_Pragma("GCC diagnostic pop")

TEST(DObjectLayout, FlagValues)
{
	struct Case
	{
		uint32_t flag, value;
	} cases[] = {
		{ObjWhite0, 0x1}, {ObjWhite1, 0x2}, {ObjBlack, 0x4}, {ObjFixed, 0x8}, {ObjRooted, 0x10},
		{ObjDestroyed, 0x20}, {ObjCollecting, 0x40}, {ObjDeleteAllowed, 0x80}, {ObjJustSpawned, 0x100},
		{ObjSerialised, 0x200}, {ObjSentinel, 0x400}, {ObjTransient, 0x800}, {ObjBegunPlay, 0x1000},
		{ObjReleased, 0x2000}, {ObjAbstract, 0x4000}, {ObjUiScope, 0x8000}, {ObjPlayScope, 0x10000},
	};
	// Seventeen flags, each a distinct single bit from 0x1 up to 0x10000.
	for (const Case &c : cases)
		EXPECT_EQ(c.flag, c.value);
}

TEST_F(DObjectTest, NewObjectIsCurrentWhiteAtTheHeadWithCountedMemory)
{
	size_t before = GC::AllocBytes;
	auto *node = new DTestNode;
	// The counter adds the block's usable size from malloc, which can exceed sizeof(DTestNode).
	EXPECT_EQ(GC::AllocBytes - before, malloc_usable_size(node));
	EXPECT_EQ(node->ObjFlags, uint32_t(GC::CurrentWhite & ObjWhiteBits));
	EXPECT_EQ(GC::Root, node);
	EXPECT_EQ(node->NextGray, nullptr);
	// ClassPtr starts null; GetClass fills it on first use, as the next check shows.
	EXPECT_EQ(node->ClassPtr, nullptr);
	EXPECT_EQ(node->GetClass(), RUNTIME_CLASS(DTestNode));
	EXPECT_EQ(node->ClassPtr, RUNTIME_CLASS(DTestNode));

	int id = node->Id;
	node->Destroy();
	SettleCollector();
	EXPECT_TRUE(WasFreed(id));
	EXPECT_EQ(GC::AllocBytes, before);
}

TEST_F(DObjectTest, DestroyRunsOnDestroyAndFreesNothing)
{
	auto *node = new DTestNode;
	// ObjFixed is set first to show that Destroy clears it.
	node->ObjFlags |= ObjFixed;
	node->Destroy();
	EXPECT_EQ(DTestNode::Destroyed, std::vector<int>{node->Id});
	EXPECT_TRUE(node->ObjFlags & ObjDestroyed);
	EXPECT_FALSE(node->ObjFlags & ObjFixed);
	// Destroy only marks the object; it stays in the list and nothing is freed until the collector
	// frees it.
	EXPECT_TRUE(InObjectList(node));
	EXPECT_TRUE(DTestNode::Freed.empty());
}

TEST_F(DObjectTest, PointerToDestroyedObjectReadsNullAndIsCleared)
{
	auto *holder = new DTestNode;
	auto *target = new DTestNode;
	holder->A = target;
	EXPECT_EQ(holder->A, target);
	target->Destroy();
	// ForceGet skips the read barrier and still sees the destroyed target; the plain read returns
	// null and also clears the field, so the last ForceGet is null too.
	EXPECT_EQ(holder->A.ForceGet(), target);
	EXPECT_EQ(holder->A, nullptr);
	EXPECT_EQ(holder->A.ForceGet(), nullptr);
	holder->Destroy();
}

TEST_F(DObjectTest, DirectDeleteWarnsNullsPointersAndUnlinks)
{
	struct Case
	{
		bool classKnown;
		const char *name;
	} cases[] = {
		// Made through its descriptor, the class is known; made with new and
		// never asked, the destructor finds only the object base.
		{true, "TestNode"},
		{false, "Object"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		DTestNode *victim =
		    c.classKnown ? static_cast<DTestNode *>(RUNTIME_CLASS(DTestNode)->CreateNew()) : new DTestNode;
		auto *holder = new DTestNode;
		holder->A = victim;
		holder->Items.Push(victim);
		GC::Gray = nullptr;

		testing::internal::CaptureStdout();
		delete victim;
		std::string printed = testing::internal::GetCapturedStdout();

		EXPECT_EQ(printed, std::string("Warning: '") + c.name + "' is freed outside the GC process.\n");
		// A direct delete clears both the field and the array element that held the victim.
		EXPECT_EQ(holder->A.ForceGet(), nullptr);
		EXPECT_EQ(holder->Items[0], nullptr);
		EXPECT_FALSE(InObjectList(victim));
		holder->Destroy();
	}
}

TEST_F(DObjectTest, DeleteAllowedObjectIsQuietButStillUnlinked)
{
	auto *victim = new DTestNode;
	auto *holder = new DTestNode;
	holder->B = victim;
	// The flag only silences the warning; the pointers are cleared and the object is unlinked all
	// the same.
	victim->ObjFlags |= ObjDeleteAllowed;
	testing::internal::CaptureStdout();
	delete victim;
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(holder->B.ForceGet(), nullptr);
	EXPECT_FALSE(InObjectList(victim));
	holder->Destroy();
}

TEST_F(DObjectTest, ReleasedObjectLeavesTheCollectorAndDeletesSilently)
{
	auto *before = new DTestNode;
	auto *released = new DTestNode;
	auto *after = new DTestNode;
	// The sweep cursor stands in the object about to leave.
	DObject **savedpos = GC::SweepPos;
	GC::SweepPos = &released->NextObject;
	released->Release();
	// New objects go at the head, so the list was after, released, before; the cursor moves to
	// after's link, which now leads to before.
	EXPECT_EQ(GC::SweepPos, &after->NextObject);
	GC::SweepPos = savedpos;

	EXPECT_TRUE(released->ObjFlags & ObjReleased);
	EXPECT_EQ(released->NextObject, nullptr);
	EXPECT_FALSE(InObjectList(released));
	EXPECT_EQ(after->NextObject, before);

	auto *holder = new DTestNode;
	holder->A = released;
	int count = CountObjects();
	testing::internal::CaptureStdout();
	delete released;
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	// The released object had already left the list, so deleting it changes no count.
	EXPECT_EQ(CountObjects(), count);
	// Nothing is substituted for a released object.
	EXPECT_EQ(holder->A.ForceGet(), released);
	// The field still holds the deleted address, so it is cleared before holder is destroyed.
	holder->A = nullptr;
	holder->Destroy();
	before->Destroy();
	after->Destroy();
}

TEST_F(DObjectTest, ReleaseTakesAGrayObjectOffTheGrayList)
{
	auto *first = new DTestNode;
	auto *second = new DTestNode;
	GC::Mark(reinterpret_cast<DObject **>(&first));
	GC::Mark(reinterpret_cast<DObject **>(&second));
	// Mark pushes at the head of the gray list, so the last one marked comes first.
	ASSERT_EQ(GC::Gray, second);
	second->Release();
	EXPECT_EQ(GC::Gray, first);
	EXPECT_EQ(second->NextGray, nullptr);
	GC::Gray = nullptr;
	delete second;
	first->Destroy();
}

TEST_F(DObjectTest, PropagateMarkMarksPointersThenArraysAndReturnsTheSize)
{
	auto *node = new DTestNode;
	auto *a = new DTestNode;
	auto *b = new DTestNode;
	auto *item1 = new DTestNode;
	auto *item2 = new DTestNode;
	auto *dead = new DTestNode;
	node->A = a;
	node->B = b;
	node->Items.Push(item1);
	node->Items.Push(dead);
	node->Items.Push(item2);
	node->Items.Push(nullptr);
	dead->Destroy();

	GC::Gray = nullptr;
	// Scanning one node counts as work equal to its size.
	EXPECT_EQ(node->PropagateMark(), sizeof(DTestNode));
	// Pushed at the head each: the last marked comes first.
	std::vector<DObject *> gray;
	for (DObject *probe = GC::Gray; probe != nullptr; probe = probe->NextGray)
		gray.push_back(probe);
	// Fields A then B are marked before the array's elements; the destroyed element is skipped and
	// the null one ignored.
	EXPECT_EQ(gray, (std::vector<DObject *>{item2, item1, b, a}));
	// The destroyed element is cleared in place while marking.
	EXPECT_EQ(node->Items[1], nullptr);
	for (DObject *obj : gray)
		EXPECT_TRUE(obj->IsGray());

	GC::Gray = nullptr;
	for (DObject *obj : {static_cast<DObject *>(node), static_cast<DObject *>(a), static_cast<DObject *>(b),
	         static_cast<DObject *>(item1), static_cast<DObject *>(item2)})
	{
		obj->MakeWhite();
		obj->Destroy();
	}
}

TEST_F(DObjectTest, PropagateMarkDuringClassShutdownMarksNothing)
{
	auto *node = new DTestNode;
	auto *a = new DTestNode;
	node->A = a;
	GC::Gray = nullptr;
	// During class shutdown PropagateMark does no work and returns 0.
	PClass::bShutdown = true;
	size_t work = node->PropagateMark();
	PClass::bShutdown = false;
	EXPECT_EQ(work, 0u);
	EXPECT_EQ(GC::Gray, nullptr);
	EXPECT_TRUE(a->IsWhite());
	node->Destroy();
	a->Destroy();
}

TEST_F(DObjectTest, PointerSubstitutionReplacesFieldsAndArrayElements)
{
	auto *old = new DTestNode;
	auto *replacement = new DTestNode;
	auto *n1 = new DTestNode;
	auto *n2 = new DTestNodeB;
	n1->A = old;
	n1->B = old;
	n1->Items.Push(old);
	n1->Items.Push(n2);
	n2->C = old;

	// Three slots in n1 held old: A, B and Items[0]; n2->C is not reached through n1.
	EXPECT_EQ(n1->PointerSubstitution(old, replacement), 3);
	EXPECT_EQ(n1->A, replacement);
	EXPECT_EQ(n1->B, replacement);
	EXPECT_EQ(n1->Items[0], replacement);
	EXPECT_EQ(n1->Items[1], n2);

	// Every object of the list; no other place holds the old object.
	EXPECT_EQ(DObject::StaticPointerSubstitution(old, nullptr), 1);
	EXPECT_EQ(n2->C.ForceGet(), nullptr);

	for (DTestNode *node : {old, replacement, n1, static_cast<DTestNode *>(n2)})
		node->Destroy();
}

TEST_F(DObjectTest, CastsTestTheClassChain)
{
	auto *node = new DTestNode;
	auto *sub = new DTestNodeA;
	auto *other = new DTestOther;
	struct Case
	{
		DObject *obj;
		bool asNode, exactNode, asSub, exactSub;
	} cases[] = {
		{node, true, true, false, false},
		{sub, true, false, true, true},
		{other, false, false, false, false},
		{nullptr, false, false, false, false},
	};
	for (const Case &c : cases)
	{
		// dyn_cast accepts subclasses, exact_cast only the exact class, and both give null for a
		// null pointer.
		EXPECT_EQ(dyn_cast<DTestNode>(c.obj) != nullptr, c.asNode);
		EXPECT_EQ(exact_cast<DTestNode>(c.obj) != nullptr, c.exactNode);
		EXPECT_EQ(dyn_cast<DTestNodeA>(c.obj) != nullptr, c.asSub);
		EXPECT_EQ(exact_cast<DTestNodeA>(c.obj) != nullptr, c.exactSub);
		const DObject *constobj = c.obj;
		EXPECT_EQ(dyn_cast<DTestNode>(constobj) != nullptr, c.asNode);
	}
	// Descriptors are objects too.
	EXPECT_NE(dyn_cast<PClass>(RUNTIME_CLASS(DTestNode)), nullptr);
	EXPECT_NE(dyn_cast<PStruct>(RUNTIME_CLASS(DTestNode)), nullptr);
	// The descriptor's class derives from PStruct but is exactly PClass.
	EXPECT_EQ(exact_cast<PStruct>(RUNTIME_CLASS(DTestNode)), nullptr);
	EXPECT_NE(exact_cast<PClass>(RUNTIME_CLASS(DTestNode)), nullptr);
	node->Destroy();
	sub->Destroy();
	other->Destroy();
}

TEST_F(DObjectTest, ReadBarrierOnCopiesAndComparisons)
{
	auto *target = new DTestNode;
	auto *holder = new DTestNode;
	holder->A = target;
	holder->B = holder->A;
	EXPECT_TRUE(holder->A == holder->B);
	EXPECT_TRUE(holder->A == target);
	EXPECT_FALSE(holder->A == nullptr);
	target->Destroy();
	// The comparison reads through the barrier, which returns null and clears the copied field
	// too.
	EXPECT_TRUE(holder->B == nullptr);
	EXPECT_EQ(holder->B.ForceGet(), nullptr);
	holder->Destroy();
}

} // namespace
