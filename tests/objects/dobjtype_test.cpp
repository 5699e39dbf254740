#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "objects_testing.h"
#include "platform/i_system.h"

namespace
{

// Each case sees the registry as start-up leaves it, with the native
// classes alone, whatever classes earlier cases derived.
class ClassRegTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		RestartClassesAndTypes();
	}
};

TEST_F(ClassRegTest, NamesDropThePrefixAndIgnoreCase)
{
	struct Case
	{
		const char *name;
		PClass *expected;
	} cases[] = {
		{"TestNode", RUNTIME_CLASS(DTestNode)},
		{"testnode", RUNTIME_CLASS(DTestNode)},
		{"DTestNode", nullptr},
		{"Object", RUNTIME_CLASS(DObject)},
		{"Thinker", RUNTIME_CLASS(DThinker)},
		{"Class", RUNTIME_CLASS(PClass)},
		{"", nullptr},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(PClass::FindClass(c.name), c.expected);
	}
	EXPECT_EQ(PClass::FindClass(FName(NAME_None)), nullptr);
	EXPECT_EQ(PClass::FindClass(static_cast<const char *>(nullptr)), nullptr);

	// A text that is no name yet finds nothing and makes no name.
	int names = FName::NameData.NumNames;
	EXPECT_EQ(PClass::FindClass("NoSuchClassAnywhere"), nullptr);
	EXPECT_EQ(FName::NameData.NumNames, names);
}

TEST_F(ClassRegTest, DescriptorIsFilledFromItsRecord)
{
	PClass *cls = RUNTIME_CLASS(DTestNodeB);
	ASSERT_NE(cls, nullptr);
	EXPECT_STREQ(cls->TypeIdent.GetChars(), "TestNodeB");
	EXPECT_EQ(cls->Size, sizeof(DTestNodeB));
	EXPECT_STREQ(cls->DescriptiveName(), "Class<TestNodeB>");
	EXPECT_EQ(cls->Parent, RUNTIME_CLASS(DTestNode));
	EXPECT_EQ(cls->NativePointerOffsets, DTestNodeB::PointerOffsets);
	EXPECT_EQ(cls->NativeConstructor, &DTestNodeB::InPlaceConstructor);
	EXPECT_EQ(cls->TableMetatype, RUNTIME_CLASS(PClass));
	EXPECT_EQ(cls->GetClass(), RUNTIME_CLASS(PClass));
	// Descriptors belong to the class table, not to the collector.
	EXPECT_TRUE(cls->ObjFlags & ObjReleased);
	EXPECT_FALSE(InObjectList(cls));

	EXPECT_EQ(RUNTIME_CLASS(DTestAbstract)->NativeConstructor, nullptr);
	EXPECT_EQ(DTestNode::RegistrationInfo.RegSizeAndMeta, uint32_t(sizeof(DTestNode)));
	EXPECT_EQ(DTestNode::RegistrationInfo.RegInit, nullptr);
	EXPECT_EQ(DTestNode::RegistrationInfo.RegUnused, nullptr);
}

TEST_F(ClassRegTest, ClassOfClassIsItself)
{
	PClass *pclass = RUNTIME_CLASS(PClass);
	EXPECT_EQ(pclass->GetClass(), pclass);
	const char *chain[] = {"Class", "NativeStruct", "Struct", "NamedType", "CompoundType", "Type", "TypeBase", "Object"};
	PClass *cls = pclass;
	for (const char *name : chain)
	{
		ASSERT_NE(cls, nullptr) << name;
		EXPECT_STREQ(cls->TypeIdent.GetChars(), name);
		cls = cls->Parent;
	}
	EXPECT_EQ(cls, nullptr);
}

TEST_F(ClassRegTest, AllClassesIsSortedByName)
{
	const TArray<PClass *> &all = PClass::AllClasses;
	ASSERT_GT(all.Size(), 10u);
	for (unsigned i = 1; i < all.Size(); i++)
		EXPECT_LT(strcmp(all[i - 1]->TypeIdent.GetChars(), all[i]->TypeIdent.GetChars()), 0);

	// Every record of the program has its descriptor in the list.
	ClassReg::ForEach([&](ClassReg *reg) {
		bool found = false;
		for (PClass *cls : all)
			found |= cls == reg->RegClass;
		EXPECT_TRUE(found) << reg->RegName;
	});
}

TEST_F(ClassRegTest, InheritanceQueries)
{
	PClass *node = RUNTIME_CLASS(DTestNode), *sub = RUNTIME_CLASS(DTestNodeA), *object = RUNTIME_CLASS(DObject);
	EXPECT_TRUE(sub->InheritsFrom(node));
	EXPECT_TRUE(sub->InheritsFrom(sub));
	EXPECT_TRUE(sub->InheritsFrom(object));
	EXPECT_FALSE(node->InheritsFrom(sub));
	EXPECT_FALSE(sub->InheritsFrom(RUNTIME_CLASS(DTestOther)));

	EXPECT_EQ(sub->FindParentClass(FName("TestNodeA")), sub);
	EXPECT_EQ(sub->FindParentClass(FName("TestNode")), node);
	EXPECT_EQ(sub->FindParentClass(FName("Thinker")), nullptr);
	EXPECT_EQ(sub->NativeClass(), sub);
}

TEST_F(ClassRegTest, NativeClassSkipsScriptDerivedClasses)
{
	// Two script-derived descriptors stand in for classes of a script.
	PClass script1, script2;
	script1.Parent = RUNTIME_CLASS(DTestNode);
	script1.IsScriptDerived = true;
	script2.Parent = &script1;
	script2.IsScriptDerived = true;
	EXPECT_EQ(script2.NativeClass(), RUNTIME_CLASS(DTestNode));

	// They were never filed; take them out of the class list again.
	for (PClass *cls : {&script1, &script2})
	{
		for (unsigned i = 0; i < PClass::AllClasses.Size(); i++)
		{
			if (PClass::AllClasses[i] == cls)
				PClass::AllClasses.Delete(i);
		}
		cls->ObjFlags |= ObjDeleteAllowed;
	}
}

TEST_F(ClassRegTest, CreateNewBuildsAZeroedInstanceOfExactlyThatClass)
{
	DObject *obj = RUNTIME_CLASS(DTestNodeB)->CreateNew();
	auto *node = static_cast<DTestNodeB *>(obj);
	EXPECT_EQ(obj->ClassPtr, RUNTIME_CLASS(DTestNodeB));
	EXPECT_EQ(node->C.ForceGet(), nullptr);
	EXPECT_EQ(node->Items.Size(), 0u);
	EXPECT_EQ(GC::Root, obj);
	EXPECT_EQ(exact_cast<DTestNodeB>(obj), node);

	// The registration constructor of a thinker puts it in status list 100.
	DObject *thinker = RUNTIME_CLASS(DTestThinker)->CreateNew();
	EXPECT_EQ(ListOf(DThinker::FreshThinkers[STAT_DEFAULT]), std::vector<DThinker *>{static_cast<DThinker *>(thinker)});
	node->Destroy();
}

TEST_F(ClassRegTest, AbstractClassCannotBeInstantiated)
{
	size_t before = GC::AllocBytes;
	try
	{
		RUNTIME_CLASS(DTestAbstract)->CreateNew();
		FAIL() << "no error raised";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_STREQ(error.GetMessage(), "Attempt to instantiate abstract class TestAbstract.");
	}
	EXPECT_EQ(GC::AllocBytes, before);
}

TEST_F(ClassRegTest, TwoRecordsOfOneNameAreRefused)
{
	// The prefix letter is dropped, so this names TestNode again.
	ClassReg duplicate = {nullptr, "XTestNode", &DObject::RegistrationInfo, nullptr, nullptr, nullptr, nullptr,
	    ClassReg::SizeAndMeta(sizeof(DObject), 0), nullptr};
	try
	{
		duplicate.RegisterClass();
		FAIL() << "no error raised";
	}
	catch (const CRecoverableError &error)
	{
		EXPECT_STREQ(error.GetMessage(), "Tried to register class 'TestNode' more than once.\n");
	}
	EXPECT_EQ(PClass::FindClass("TestNode"), RUNTIME_CLASS(DTestNode));

	// The refused descriptor is not filed; drop it.
	PClass *refused = duplicate.RegClass;
	ASSERT_NE(refused, nullptr);
	for (unsigned i = 0; i < PClass::AllClasses.Size(); i++)
	{
		if (PClass::AllClasses[i] == refused)
			PClass::AllClasses.Delete(i);
	}
	refused->ObjFlags |= ObjDeleteAllowed;
	delete refused;
}

TEST_F(ClassRegTest, FlatPointerListsAreSharedOrAppended)
{
	PClass *object = RUNTIME_CLASS(DObject);
	PClass *node = RUNTIME_CLASS(DTestNode);
	PClass *sub = RUNTIME_CLASS(DTestNodeA);
	PClass *subb = RUNTIME_CLASS(DTestNodeB);
	for (PClass *cls : {object, node, sub, subb})
	{
		cls->BuildFlatPointers();
		cls->BuildArrayPointers();
	}

	EXPECT_EQ(object->FlatPointerOffsets[0], ~0u);
	// Own native pointers come first at the root of the node classes.
	EXPECT_EQ(node->FlatPointerOffsets[0], DTestNode::PointerOffsets[0]);
	EXPECT_EQ(node->FlatPointerOffsets[1], DTestNode::PointerOffsets[1]);
	EXPECT_EQ(node->FlatPointerOffsets[2], ~0u);
	// No pointers of its own: the parent's very list.
	EXPECT_EQ(sub->FlatPointerOffsets, node->FlatPointerOffsets);
	// Parent's entries, then its own.
	const uint32_t expected[] = {DTestNode::PointerOffsets[0], DTestNode::PointerOffsets[1],
	    DTestNodeB::PointerOffsets[0], ~0u};
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(subb->FlatPointerOffsets[i], expected[i]) << i;
	// Array lists come from script fields only: the subclasses share the
	// installed one of the node.
	EXPECT_EQ(sub->ArrayPointerOffsets, DTestNode::ArrayOffsets);
	EXPECT_EQ(object->ArrayPointerOffsets[0], ~0u);
}

TEST_F(ClassRegTest, DumpClassesPrintsTheTreeNewestSiblingFirst)
{
	std::string printed = RunCommand("dumpclasses testnode");
	int total = int(PClass::AllClasses.Size());
	// The list is sorted by name, so of the children of TestNode RootStorer
	// is added first and TestNodeB last, and the newest prints first.
	std::string expected = "  TestNode\n"
	                       "    TestNodeB\n"
	                       "    TestNodeA\n"
	                       "    RootStorer\n"
	                       "4 classes shown, " +
	    std::to_string(total - 4) + " omitted\n";
	EXPECT_EQ(printed, expected);
}

TEST_F(ClassRegTest, DumpClassesWithoutArgumentShowsEveryClassUnderObject)
{
	std::string printed = RunCommand("dumpclasses");
	int total = int(PClass::AllClasses.Size());
	EXPECT_EQ(printed.substr(0, 9), "  Object\n");
	EXPECT_NE(printed.find("\n    Thinker\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("\n      TestThinker\n        TestThinkerB\n"), std::string::npos) << printed;
	// Each type kind one level below its base.
	for (const char *line : {"\n    TypeBase\n", "\n      Type\n", "\n        CompoundType\n", "\n          NamedType\n",
	         "\n            Struct\n", "\n              NativeStruct\n", "\n                Class\n"})
	{
		EXPECT_NE(printed.find(line), std::string::npos) << line;
	}
	std::string last = std::to_string(total) + " classes shown, 0 omitted\n";
	EXPECT_EQ(printed.substr(printed.size() - last.size()), last);
}

TEST_F(ClassRegTest, DumpClassesOfUnknownNamePrintsOnlyTheError)
{
	EXPECT_EQ(RunCommand("dumpclasses NoSuchClass"), "Class 'NoSuchClass' not found\n");
}

} // namespace
