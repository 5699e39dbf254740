// Script classes across a shutdown of the class system: the special values
// their defaults and metadata hold go with them (the leak checker sees the
// rest), function variables are cleared, and the declared flag starts false.

#include <gtest/gtest.h>

#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "objects_testing.h"
#include "playsim/actor.h"
#include "scripting/vm/vmfunction.h"

// Native actor classes whose defaults own strings and an array.
class ATestLabelled : public AActor
{
	DECLARE_CLASS(ATestLabelled, AActor)
public:
	FString Label;
	TArray<int> Counts;
};

class ATestLabelledChild : public ATestLabelled
{
	DECLARE_CLASS(ATestLabelledChild, ATestLabelled)
public:
	FString Extra;
};

IMPLEMENT_CLASS(ATestLabelled, false, false)
IMPLEMENT_CLASS(ATestLabelledChild, false, false)

namespace
{

void TearDownAndRestart()
{
	PClass::StaticShutdown();
	GC::FullGC();
	PClass::bShutdown = false;
	PClass::bVMOperational = false;
	PClass::StaticInit();
	PType::StaticInit();
	RUNTIME_CLASS(DTestNode)->ArrayPointerOffsets = DTestNode::ArrayOffsets;
}

// A family of script actor classes whose defaults and metadata hold
// strings and arrays, as the compiler leaves them.
void BuildFamily()
{
	PClass *a = RUNTIME_CLASS(AActor)->CreateDerivedClass("TeardownA", sizeof(AActor));
	PField *tag = a->AddField("tag", TypeString);
	PField *list = a->AddField("list", NewDynArray(NewPointer(RUNTIME_CLASS(DObject))));
	PField *meta = a->AddField("metatext", TypeString, VFLAG_Meta);
	a->InitializeDefaults();
	*reinterpret_cast<FString *>(a->DefaultInstance + tag->FieldOffset) = FString("a default text long enough");
	reinterpret_cast<TArray<DObject *> *>(a->DefaultInstance + list->FieldOffset)->Push(nullptr);
	*reinterpret_cast<FString *>(a->MetaBlock + meta->FieldOffset) = FString("a meta text long enough");

	PClass *b = a->CreateDerivedClass("TeardownB", a->Size);
	b->AddField("other", TypeString);
	b->InitializeDefaults();
	DObject *obj = b->CreateNew();
	obj->Destroy();
}

class ClassTeardownTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
	}
};

TEST_F(ClassTeardownTest, NativeMembersOfDefaultsAreReleasedOnceByEachOwner)
{
	for (int round = 0; round < 2; round++)
	{
		SCOPED_TRACE(round);
		PClass *parent = RUNTIME_CLASS(ATestLabelled);
		PClass *child = RUNTIME_CLASS(ATestLabelledChild);
		parent->InitializeDefaults();
		auto *pdef = reinterpret_cast<ATestLabelled *>(parent->DefaultInstance);
		pdef->Label = "a parent label long enough";
		pdef->Counts.Push(7);

		child->InitializeDefaults();
		reinterpret_cast<ATestLabelledChild *>(child->DefaultInstance)->Extra = "a child text long enough";
		// Set up again, as the compiler does once it has added the fields:
		// the child's own members keep what they hold.
		child->InitializeDefaults();
		auto *cdef = reinterpret_cast<ATestLabelledChild *>(child->DefaultInstance);
		EXPECT_STREQ(cdef->Label.GetChars(), "a parent label long enough");
		EXPECT_STREQ(cdef->Extra.GetChars(), "a child text long enough");
		ASSERT_EQ(cdef->Counts.Size(), 1u);
		EXPECT_EQ(cdef->Counts[0], 7);
		// The array is the child's own copy.
		EXPECT_NE(cdef->Counts.Data(), pdef->Counts.Data());

		// A script class below takes copies of all of them.
		PClass *script = child->CreateDerivedClass("LabelledScript", child->Size);
		auto *sdef = reinterpret_cast<ATestLabelledChild *>(script->DefaultInstance);
		EXPECT_STREQ(sdef->Label.GetChars(), "a parent label long enough");
		EXPECT_STREQ(sdef->Extra.GetChars(), "a child text long enough");
		EXPECT_EQ(sdef->Counts.Size(), 1u);

		// Every default instance goes with the class system, each releasing
		// its own members once.
		TearDownAndRestart();
		EXPECT_EQ(RUNTIME_CLASS(ATestLabelled)->DefaultInstance, nullptr);
	}
}

TEST_F(ClassTeardownTest, RebuildingTwiceKeepsNothingBehind)
{
	static VMFunction *found = nullptr;
	for (int round = 0; round < 2; round++)
	{
		BuildFamily();
		PClass *b = PClass::FindClass("TeardownB");
		ASSERT_NE(b, nullptr);
		EXPECT_FALSE(b->DefinedInScript);
		EXPECT_STREQ(reinterpret_cast<FString *>(b->MetaBlock + b->Parent->MetaInitList[0].Offset)->GetChars(),
		    "a meta text long enough");

		auto *impl = new VMNativeFunction(nullptr, "Run");
		auto *func = new PFunction(b, "Run");
		TArray<uint32_t> flags;
		TArray<FName> names;
		func->AddVariant(NewPrototype({}, {}), flags, names, impl, 0, 0);
		b->TypeSymbols.AddSymbol(func);
		PClass::FindFunction(&found, "TeardownB", "Run");
		EXPECT_EQ(found, impl);

		RUNTIME_CLASS(AActor)->DefinedInScript = true;
		TearDownAndRestart();
		EXPECT_EQ(found, nullptr);
		EXPECT_FALSE(RUNTIME_CLASS(AActor)->DefinedInScript);
		EXPECT_EQ(PClass::FindClass("TeardownB"), nullptr);
	}
}

} // namespace
