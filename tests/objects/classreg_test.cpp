// Registering the native classes from their records, the class descriptor
// itself, and the lookups of classes by name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "actors/info.h"
#include "objects/namespaces.h"
#include "objects/typetable.h"
#include "objects_testing.h"
#include "playsim/actor.h"

// A two-level chain of test classes.
class DRegBase : public DObject
{
	DECLARE_CLASS(DRegBase, DObject)
public:
	int Payload = 0;
};

class DRegDerived : public DRegBase
{
	DECLARE_CLASS(DRegDerived, DRegBase)
public:
	double More = 0;
};

// Its record name begins with a letter that is no class prefix; the first
// letter goes all the same.
class SDLTestFB : public DObject
{
	DECLARE_CLASS(SDLTestFB, DObject)
};

IMPLEMENT_CLASS(DRegBase, false, false)
IMPLEMENT_CLASS(DRegDerived, false, false)
IMPLEMENT_CLASS(SDLTestFB, false, false)

namespace
{

// Its cases read the registry as start-up leaves it: the classes other
// cases derived (appended after the sorted ones) go with a restart first.
class ClassRegistrationTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		RestartClassesAndTypes();
	}
};

// Each offset must be strictly greater than the one before, so the fields lie in this order. The
// brace-initialised records in ClassIsFiledBeforeItsParentIsRegistered depend on that order.
TEST_F(ClassRegistrationTest, RecordFieldsComeInTheirOrder)
{
	size_t offsets[] = {
		offsetof(ClassReg, RegClass), offsetof(ClassReg, RegName), offsetof(ClassReg, RegParent),
		offsetof(ClassReg, RegUnused), offsetof(ClassReg, RegPointers), offsetof(ClassReg, RegConstructor),
		offsetof(ClassReg, RegInit), offsetof(ClassReg, RegSizeAndMeta),
	};
	for (size_t i = 1; i < std::size(offsets); i++)
		EXPECT_LT(offsets[i - 1], offsets[i]) << i;
	// RegSizeAndMeta packs the class size and a metaclass marker into 32 bits. A plain class
	// stores only its size, while AActor's top four bits hold 1.
	static_assert(sizeof(ClassReg::RegSizeAndMeta) == 4);
	EXPECT_EQ(DRegDerived::RegistrationInfo.RegParent, &DRegBase::RegistrationInfo);
	EXPECT_EQ(DRegDerived::RegistrationInfo.RegSizeAndMeta, uint32_t(sizeof(DRegDerived)));
	EXPECT_EQ(AActor::RegistrationInfo.RegSizeAndMeta >> 28, 1u);
}

TEST_F(ClassRegistrationTest, ChainIsRegisteredWithNamesWithoutThePrefix)
{
	// Each row gives the name the class is filed under, with its first letter dropped, and the
	// parent and size it must have.
	struct Case
	{
		PClass *cls;
		const char *name;
		PClass *parent;
		size_t size;
	} cases[] = {
		{RUNTIME_CLASS(DRegBase), "RegBase", RUNTIME_CLASS(DObject), sizeof(DRegBase)},
		{RUNTIME_CLASS(DRegDerived), "RegDerived", RUNTIME_CLASS(DRegBase), sizeof(DRegDerived)},
		{RUNTIME_CLASS(SDLTestFB), "DLTestFB", RUNTIME_CLASS(DObject), sizeof(SDLTestFB)},
		{RUNTIME_CLASS(PClass), "Class", RUNTIME_CLASS(PNativeStruct), sizeof(PClass)},
		{RUNTIME_CLASS(AActor), "Actor", RUNTIME_CLASS(DThinker), sizeof(AActor)},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		ASSERT_NE(c.cls, nullptr);
		EXPECT_STREQ(c.cls->TypeIdent.GetChars(), c.name);
		EXPECT_EQ(c.cls->Parent, c.parent);
		EXPECT_EQ(c.cls->Size, c.size);
		// DescriptiveName wraps the filed name, so "RegBase" gives "Class<RegBase>".
		EXPECT_EQ(c.cls->DescriptiveName(), "Class<" + std::string(c.name) + ">");
		EXPECT_EQ(c.cls->Scope, nullptr);
		EXPECT_EQ(c.cls->TableMetatype, RUNTIME_CLASS(PClass));
		EXPECT_EQ(PClass::FindClass(c.name), c.cls);
	}
	// Only the shortened name is filed, so the full record name "SDLTestFB" finds nothing.
	EXPECT_EQ(PClass::FindClass("SDLTestFB"), nullptr);
	// Actor classes are made by their metaclass.
	EXPECT_EQ(RUNTIME_CLASS(AActor)->GetClass(), RUNTIME_CLASS(PClassActor));
	// A plain DObject descendant is an instance of PClass itself.
	EXPECT_EQ(RUNTIME_CLASS(DRegBase)->GetClass(), RUNTIME_CLASS(PClass));
}

TEST_F(ClassRegistrationTest, NewDescriptorIsAnEmptyClass)
{
	// Constructing a PClass appends it to AllClasses. The Pop below takes it off again so the
	// sorted list stays as start-up left it.
	unsigned count = PClass::AllClasses.Size();
	auto *cls = new PClass;
	ASSERT_EQ(PClass::AllClasses.Size(), count + 1);
	EXPECT_EQ(PClass::AllClasses[count], cls);
	PClass::AllClasses.Pop();

	EXPECT_EQ(cls->MetaInitList.Size(), 0u);
	EXPECT_EQ(cls->ObjectInitList.Size(), 0u);
	EXPECT_EQ(cls->VirtualTable.Size(), 0u);
	EXPECT_EQ(cls->Parent, nullptr);
	EXPECT_EQ(cls->NativePointerOffsets, nullptr);
	EXPECT_EQ(cls->FlatPointerOffsets, nullptr);
	EXPECT_EQ(cls->ArrayPointerOffsets, nullptr);
	EXPECT_EQ(cls->DefaultInstance, nullptr);
	EXPECT_EQ(cls->MetaBlock, nullptr);
	EXPECT_EQ(cls->MetaBlockSize, 0u);
	EXPECT_EQ(cls->NativeConstructor, nullptr);
	EXPECT_FALSE(cls->IsScriptDerived);
	EXPECT_FALSE(cls->DefinedInScript);
	EXPECT_FALSE(cls->DefinedByActorParser);
	// A new descriptor is sized as a bare DObject before anything sets its size.
	EXPECT_EQ(cls->Size, sizeof(DObject));
	EXPECT_STREQ(cls->DescriptiveName(), "Class");
	EXPECT_EQ(cls->TypeIdent, NAME_None);
	EXPECT_EQ(cls->Scope, nullptr);
}

TEST_F(ClassRegistrationTest, StartUpSortsTheClassesAndChainsTheirTables)
{
	ASSERT_GT(PClass::AllClasses.Size(), 50u);
	// Every neighbouring pair must compare strictly less with case-sensitive strcmp. That also
	// proves no two classes share a name.
	for (unsigned i = 1; i < PClass::AllClasses.Size(); i++)
	{
		EXPECT_LT(strcmp(PClass::AllClasses[i - 1]->TypeIdent.GetChars(), PClass::AllClasses[i]->TypeIdent.GetChars()),
		    0)
		    << i;
	}
	int registered = 0;
	// For each record, start-up must have filled RegClass and chained the symbol table to the
	// parent's table. The root class gets a null parent table.
	ClassReg::ForEach([&](ClassReg *reg) {
		registered++;
		PClass *cls = reg->RegClass;
		ASSERT_NE(cls, nullptr) << reg->RegName;
		EXPECT_EQ(cls->TypeSymbols.ParentTable, cls->Parent != nullptr ? &cls->Parent->TypeSymbols : nullptr)
		    << reg->RegName;
	});
	// GE rather than EQ leaves room for descriptors in the list that no record produced.
	EXPECT_GE(int(PClass::AllClasses.Size()), registered);

	// Member lookup falls through to the ancestors.
	auto *constant = new PSymbolConstNumeric(FName("RegLimit"), nullptr, 3);
	RUNTIME_CLASS(DRegBase)->TypeSymbols.AddSymbol(constant);
	EXPECT_EQ(RUNTIME_CLASS(DRegDerived)->TypeSymbols.FindSymbol(FName("RegLimit"), true), constant);
	EXPECT_EQ(RUNTIME_CLASS(DRegDerived)->TypeSymbols.FindSymbol(FName("RegLimit"), false), nullptr);
	// Removing it leaves the base table as it began.
	RUNTIME_CLASS(DRegBase)->TypeSymbols.RemoveSymbol(constant);
}

TEST_F(ClassRegistrationTest, FindClassIgnoresCaseAndWantsNoPrefix)
{
	PClass *actor = RUNTIME_CLASS(AActor);
	struct Case
	{
		const char *name;
		PClass *expected;
	} cases[] = {
		{"Actor", actor},
		{"actor", actor},
		{"ACTOR", actor},
		{"AActor", nullptr},
		{"RegDerived", RUNTIME_CLASS(DRegDerived)},
		{"DRegDerived", nullptr},
	};
	for (const Case &c : cases)
	{
		// Lookup by string and by FName must agree. Both ignore case and both reject the prefixed
		// names "AActor" and "DRegDerived".
		EXPECT_EQ(PClass::FindClass(c.name), c.expected) << c.name;
		EXPECT_EQ(PClass::FindClass(FName(c.name)), c.expected) << c.name;
	}
	EXPECT_EQ(PClass::FindClass(FName(NAME_None)), nullptr);
	// Looking up an unknown string must not add it to the name table, so the name count stays the
	// same.
	int names = FName::NameData.NumNames;
	EXPECT_EQ(PClass::FindClass("NeverNamedClassXyz"), nullptr);
	EXPECT_EQ(FName::NameData.NumNames, names);
}

TEST_F(ClassRegistrationTest, ParentAndNativeClassLookups)
{
	PClass *derived = RUNTIME_CLASS(DRegDerived);
	struct Case
	{
		const char *name;
		PClass *expected;
	} cases[] = {
		{"RegDerived", derived},
		{"regbase", RUNTIME_CLASS(DRegBase)},
		{"Object", RUNTIME_CLASS(DObject)},
		{"TestNode", nullptr},
		{"None", nullptr},
	};
	// FindParentClass counts the class itself, so "RegDerived" returns derived. TestNode is no
	// ancestor, and None matches nothing.
	for (const Case &c : cases)
		EXPECT_EQ(derived->FindParentClass(FName(c.name)), c.expected) << c.name;

	// Classes made at run time on top of a native one.
	auto *scripted = new PClass;
	scripted->IsScriptDerived = true;
	scripted->Parent = derived;
	auto *scripted2 = new PClass;
	scripted2->IsScriptDerived = true;
	scripted2->Parent = scripted;
	// Each Pop removes the last entry, so these two take back the hand-made descriptors from
	// AllClasses.
	PClass::AllClasses.Pop();
	PClass::AllClasses.Pop();
	// NativeClass walks past script-derived ancestors to the first one that is not: scripted2,
	// then scripted, then derived.
	EXPECT_EQ(scripted2->NativeClass(), derived);
	EXPECT_EQ(scripted->NativeClass(), derived);
	EXPECT_EQ(derived->NativeClass(), derived);
	EXPECT_EQ(scripted2->FindParentClass(FName("RegBase")), RUNTIME_CLASS(DRegBase));
}

TEST_F(ClassRegistrationTest, ClassIsFiledBeforeItsParentIsRegistered)
{
	// The classes it registers are filed at the end; the list goes back to
	// the sorted order of start-up afterwards, as later tests expect it.
	struct FSortAgain
	{
		~FSortAgain()
		{
			// The destructor runs on every exit from the test, including an early return from a
			// failed ASSERT. It sorts the list back by name.
			std::sort(PClass::AllClasses.begin(), PClass::AllClasses.end(), [](const PClass *a, const PClass *b) {
				return strcmp(a->TypeIdent.GetChars(), b->TypeIdent.GetChars()) < 0;
			});
		}
	} sortAgain;

	// Records outside the program's list, registered by hand.
	static ClassReg parentRec = {nullptr, "DHandParent", &DObject::RegistrationInfo, nullptr, nullptr,
		&DObject::InPlaceConstructor, nullptr, ClassReg::SizeAndMeta(sizeof(DObject), 0), nullptr};
	static ClassReg childRec = {nullptr, "AHandChild", &parentRec, nullptr, nullptr, &DObject::InPlaceConstructor,
		nullptr, ClassReg::SizeAndMeta(sizeof(DObject), 1), nullptr};
	unsigned count = PClass::AllClasses.Size();
	unsigned actors = PClassActor::AllActorClasses.Size();

	// Registering the child also registers its unregistered parent. The child is filed first, at
	// count, and the parent after it, at count+1.
	PClass *child = childRec.RegisterClass();
	ASSERT_NE(child, nullptr);
	EXPECT_EQ(childRec.RegClass, child);
	// A second call returns the class already stored in RegClass and files nothing new.
	EXPECT_EQ(childRec.RegisterClass(), child);
	PClass *parent = parentRec.RegClass;
	ASSERT_NE(parent, nullptr);
	EXPECT_EQ(child->Parent, parent);
	// The child was made first, as an instance of its metaclass.
	ASSERT_EQ(PClass::AllClasses.Size(), count + 2);
	EXPECT_EQ(PClass::AllClasses[count], child);
	EXPECT_EQ(PClass::AllClasses[count + 1], parent);
	EXPECT_EQ(child->GetClass(), RUNTIME_CLASS(PClassActor));
	// Only the child joins AllActorClasses, so it grows by one.
	EXPECT_EQ(PClassActor::AllActorClasses.Size(), actors + 1);
	EXPECT_EQ(parent->GetClass(), RUNTIME_CLASS(PClass));
	// The dropped first letter turns "AHandChild" into "HandChild" and "DHandParent" into
	// "HandParent".
	EXPECT_EQ(PClass::FindClass("HandChild"), child);
	EXPECT_EQ(PClass::FindClass("HandParent"), parent);
	// Both newly registered descriptors carry ObjReleased.
	EXPECT_TRUE(child->ObjFlags & ObjReleased);
	EXPECT_TRUE(parent->ObjFlags & ObjReleased);
}

} // namespace
