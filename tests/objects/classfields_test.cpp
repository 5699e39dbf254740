// Class layout and instances: fields and meta fields, default instances,
// creation from the defaults, special values, pointer maps, and the classes
// scripts derive (placeholders, virtual tables, function lookup).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "actors/info.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "objects_testing.h"
#include "platform/i_system.h"
#include "playsim/actor.h"
#include "scripting/vm/vmfunction.h"
#include "support/developer_level.h"

// Native actor classes. The first keeps the rule of classes with defaults:
// no member initialisers. The second breaks it.
class ATestDefaults : public AActor
{
	DECLARE_CLASS(ATestDefaults, AActor)
public:
	// Left without an initialiser, so the copy of the default instance is all that sets it:
	// NativeDefaultsReachNewInstances expects 9 from the defaults and 0 from plain new.
	int Extra;
};

class ATestPreset : public AActor
{
	DECLARE_CLASS(ATestPreset, AActor)
public:
	// The initialiser writes 3 on every construction; ConstructorThatChangesADefaultIsFatal relies
	// on it to make the constructor disagree with a changed default.
	int Preset = 3;
};

IMPLEMENT_CLASS(ATestDefaults, false, false)
IMPLEMENT_CLASS(ATestPreset, false, false)

namespace
{

// Shared by all tests and never reset, so each Fresh call yields a name not used before in the
// process, e.g. the first call Fresh("GrowA") gives GrowA0 and the next call, whatever its stem,
// gets suffix 1.
int ClassCounter;

// A fresh class name per use: classes live until the class system goes.
FName Fresh(const char *stem)
{
	// The stem plus the current counter, which is then bumped; stems may repeat because the suffix
	// always differs.
	return FName((std::string(stem) + std::to_string(ClassCounter++)).c_str());
}

// Runs call and returns the message of a CRecoverableError it throws, or an empty string when it
// returns normally; other exceptions propagate out of the test.
template<class F>
std::string ErrorOf(F call)
{
	try
	{
		call();
	}
	catch (const CRecoverableError &err)
	{
		return err.GetMessage();
	}
	return "";
}

// Fixture: ObjectTest sets up the object system, then the basic type objects are created if no
// earlier test did so.
class ClassFieldsTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		// TypeSInt32 serves as the sign that PType::StaticInit already ran, so it runs only once
		// per process however many tests set up.
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
	}

	// Helpers: the native actor class, parent of most script classes made here, and a
	// pointer-to-DObject type for pointer fields.
	static PClass *Actor() { return RUNTIME_CLASS(AActor); }
	static PType *ObjectPointer() { return NewPointer(RUNTIME_CLASS(DObject)); }
};

// True when all n bytes at p are zero; n of 0 gives true.
bool AllZero(const uint8_t *p, size_t n)
{
	for (size_t i = 0; i < n; i++)
	{
		if (p[i] != 0)
			return false;
	}
	return true;
}

// Copies an offset list up to its ~0u terminator, which is not included; a list holding only the
// terminator gives an empty vector, and the pointer must reach a terminator.
std::vector<uint32_t> ListOf(const uint32_t *offsets)
{
	std::vector<uint32_t> out;
	while (*offsets != ~0u)
		out.push_back(*offsets++);
	return out;
}

// AddField places an instance field at the old class size, grows Size by the type's size and grows
// the default instance with it, the new bytes zero.
TEST_F(ClassFieldsTest, InstanceFieldGrowsTheDefaultsZeroed)
{
	// Passing sizeof(AActor) starts the class with no room of its own beyond the native actor.
	PClass *cls = Actor()->CreateDerivedClass(Fresh("GrowA"), sizeof(AActor));
	ASSERT_NE(cls->DefaultInstance, nullptr);
	EXPECT_EQ(cls->Size, sizeof(AActor));

	PField *field = cls->AddField("count", TypeSInt32);
	ASSERT_NE(field, nullptr);
	// The first field lands right at the end of AActor, and a 32-bit int adds 4 to Size.
	EXPECT_EQ(field->FieldOffset, sizeof(AActor));
	EXPECT_EQ(cls->Size, sizeof(AActor) + 4);
	EXPECT_EQ(*reinterpret_cast<int32_t *>(cls->DefaultInstance + field->FieldOffset), 0);

	// A refused name keeps the grown size, and the block follows it.
	*reinterpret_cast<int32_t *>(cls->DefaultInstance + field->FieldOffset) = 7;
	EXPECT_EQ(cls->AddField("count", TypeSInt32), nullptr);
	EXPECT_EQ(cls->Size, sizeof(AActor) + 8);
	// The 7 written earlier stays in place, so growing the defaults keeps existing bytes, and the
	// four bytes after it read zero.
	EXPECT_EQ(*reinterpret_cast<int32_t *>(cls->DefaultInstance + sizeof(AActor)), 7);
	EXPECT_EQ(*reinterpret_cast<int32_t *>(cls->DefaultInstance + sizeof(AActor) + 4), 0);
	DObject *obj = cls->CreateNew(); // copies Size bytes from the defaults
	// The instance holds 7 at the field offset, so CreateNew takes field values from the default
	// instance, not from zeroed memory.
	EXPECT_EQ(*reinterpret_cast<int32_t *>(reinterpret_cast<uint8_t *>(obj) + sizeof(AActor)), 7);
	obj->Destroy();
}

// Meta fields get offsets in a separate per-class block measured by MetaBlockSize; adding one
// leaves the instance Size and the default instance untouched.
TEST_F(ClassFieldsTest, MetaFieldsGoToTheMetadataBlock)
{
	PClass *cls = Actor()->CreateDerivedClass(Fresh("MetaA"), sizeof(AActor));
	const uint32_t size = cls->Size;
	uint8_t *defaults = cls->DefaultInstance;
	// metabase is where the next meta field goes, the end of whatever meta block the class took
	// over from AActor.
	const uint32_t metabase = cls->MetaBlockSize;

	PField *first = cls->AddField("m1", TypeUInt8, VFLAG_Meta);
	PField *second = cls->AddField("m2", TypeFloat64, VFLAG_Meta);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	// A one-byte field goes exactly at metabase, and BitIndex stays -1 for an ordinary field added
	// this way.
	EXPECT_EQ(first->FieldOffset, metabase);
	EXPECT_EQ(first->BitIndex, -1);
	// The double is aligned up to 8: with metabase 40, say, the byte sits at 40 and the double at
	// (40+1+7)&~7 = 48.
	EXPECT_EQ(second->FieldOffset, (metabase + 1 + 7) & ~7u);
	EXPECT_EQ(cls->MetaBlockSize, second->FieldOffset + 8);
	// The class alignment rises to at least the double's 8.
	EXPECT_GE(cls->Align, 8u);
	EXPECT_EQ(cls->Size, size);
	EXPECT_EQ(cls->DefaultInstance, defaults);

	// Once the block exists, every later meta field enlarges it, the added
	// bytes zero, whichever way it is added.
	cls->InitializeDefaults();
	// InitializeDefaults allocates MetaBlock; before it the meta fields only reserved offsets.
	ASSERT_NE(cls->MetaBlock, nullptr);
	*reinterpret_cast<double *>(cls->MetaBlock + second->FieldOffset) = 2.5;
	// Both routes to a meta field, AddMetaField and AddField with VFLAG_Meta even combined with
	// VFLAG_Native, must grow the live block.
	PField *third = cls->AddMetaField("m3", TypeSInt32);
	PField *fourth = cls->AddField("m4", TypeSInt32, VFLAG_Meta | VFLAG_Native);
	ASSERT_NE(third, nullptr);
	ASSERT_NE(fourth, nullptr);
	// The value written before growth survives, so enlarging the block keeps its old bytes.
	EXPECT_EQ(*reinterpret_cast<double *>(cls->MetaBlock + second->FieldOffset), 2.5);
	EXPECT_EQ(*reinterpret_cast<int32_t *>(cls->MetaBlock + third->FieldOffset), 0);
	EXPECT_EQ(*reinterpret_cast<int32_t *>(cls->MetaBlock + fourth->FieldOffset), 0);
	// fourth was added last, so the block ends right after its four bytes.
	EXPECT_EQ(cls->MetaBlockSize, fourth->FieldOffset + 4);
}

// Runs the same checks through both ways of adding a meta string field, the method name tagging
// each failure.
TEST_F(ClassFieldsTest, MetaFieldsAddedEitherWayAreMetaFields)
{
	struct Case
	{
		const char *how;
		PField *(*add)(PClass *, FName);
	} cases[] = {
	    {"AddField", [](PClass *cls, FName name) { return cls->AddField(name, TypeString, VFLAG_Meta); }},
	    {"AddMetaField", [](PClass *cls, FName name) { return cls->AddMetaField(name, TypeString); }},
	};
	for (const Case &c : cases)
	{
		PClass *cls = Actor()->CreateDerivedClass(Fresh("MetaWay"), sizeof(AActor));
		PField *field = c.add(cls, "metatext");
		ASSERT_NE(field, nullptr) << c.how;
		EXPECT_NE(field->FieldFlags & VFLAG_Meta, 0u) << c.how;
		// Strings need construction, so InitializeDefaults records the meta string in MetaInitList
		// and none in ObjectInitList, while the instance size stays that of AActor.
		cls->InitializeDefaults();
		EXPECT_EQ(cls->Size, sizeof(AActor)) << c.how;
		EXPECT_EQ(cls->ObjectInitList.Size(), 0u) << c.how;
		ASSERT_EQ(cls->MetaInitList.Size(), 1u) << c.how;
		EXPECT_EQ(cls->MetaInitList[0].Offset, field->FieldOffset) << c.how;
		ASSERT_NE(cls->MetaBlock, nullptr) << c.how;
		// The FString constructed in the block reads empty.
		EXPECT_TRUE(reinterpret_cast<FString *>(cls->MetaBlock + field->FieldOffset)->IsEmpty()) << c.how;

		// A taken name is refused; the block keeps the room, zeroed.
		const uint32_t metasize = cls->MetaBlockSize;
		EXPECT_EQ(c.add(cls, "metatext"), nullptr) << c.how;
		EXPECT_EQ(cls->MetaBlockSize, metasize + TypeString->Size) << c.how;
		EXPECT_TRUE(AllZero(cls->MetaBlock + metasize, TypeString->Size)) << c.how;
		// FieldList holds just the first field, so the refused add left no second field behind.
		EXPECT_EQ(cls->FieldList.Size(), 1u) << c.how;
	}
}

// DTestOther has no default instance, so CreateNew returns an object zeroed past its DObject
// header, and it still joins the object list.
TEST_F(ClassFieldsTest, NativeClassWithoutDefaultsStartsZeroed)
{
	PClass *cls = RUNTIME_CLASS(DTestOther);
	ASSERT_EQ(cls->DefaultInstance, nullptr);
	DObject *obj = cls->CreateNew();
	EXPECT_EQ(obj->GetClass(), cls);
	EXPECT_TRUE(InObjectList(obj));
	EXPECT_TRUE(AllZero(reinterpret_cast<uint8_t *>(obj) + sizeof(DObject), cls->Size - sizeof(DObject)));
	// Native classes destroy their own members.
	cls->DestroySpecials(obj);
	obj->Destroy();
}

// CreateNew on an abstract native class throws a recoverable error naming it TestAbstract, the
// type name without the leading D.
TEST_F(ClassFieldsTest, AbstractClassIsRefused)
{
	EXPECT_EQ(ErrorOf([] { RUNTIME_CLASS(DTestAbstract)->CreateNew(); }),
	    "Attempt to instantiate abstract class TestAbstract.");
	// A class only named so far has no size to allocate.
	PClass *placeholder = Actor()->FindClassTentative(Fresh("NotYetDefined"));
	// ~0u as Size is how a placeholder shows it has no layout yet; CreateNew treats it like an
	// abstract class and throws the same message.
	ASSERT_EQ(placeholder->Size, ~0u);
	EXPECT_EQ(ErrorOf([&] { placeholder->CreateNew(); }),
	    FStringf("Attempt to instantiate abstract class %s.", placeholder->TypeIdent.GetChars()).GetChars());
}

// String defaults reach each instance through the FString copy, which shares the default's buffer
// until one side writes.
TEST_F(ClassFieldsTest, StringDefaultsAreSharedByCopy)
{
	PClass *cls = Actor()->CreateDerivedClass(Fresh("Str"), sizeof(AActor));
	PField *text = cls->AddField("text", TypeString);
	cls->InitializeDefaults();
	ASSERT_EQ(cls->ObjectInitList.Size(), 1u);
	auto &def = *reinterpret_cast<FString *>(cls->DefaultInstance + text->FieldOffset);
	def = "abc";

	DObject *one = cls->CreateNew();
	DObject *two = cls->CreateNew();
	auto &s1 = *reinterpret_cast<FString *>(reinterpret_cast<uint8_t *>(one) + text->FieldOffset);
	auto &s2 = *reinterpret_cast<FString *>(reinterpret_cast<uint8_t *>(two) + text->FieldOffset);
	EXPECT_STREQ(s1.GetChars(), "abc");
	// Same character pointer as the default: the copy shares the buffer rather than duplicating
	// the text.
	EXPECT_EQ(s1.GetChars(), def.GetChars());
	EXPECT_EQ(s2.GetChars(), def.GetChars());
	// Writing one instance's string leaves the default and the other instance reading abc, so the
	// shared buffer is copied on write.
	s1 = "changed";
	EXPECT_STREQ(def.GetChars(), "abc");
	EXPECT_STREQ(s2.GetChars(), "abc");
	one->Destroy();
	two->Destroy();
	// A full collection frees the two destroyed objects, and so releases their string references,
	// within this test.
	GC::FullGC();
}

// A derived class's defaults start as the parent's, strings included, its own new fields zero, and
// the copy is stamped with the derived class.
TEST_F(ClassFieldsTest, DerivedDefaultsCopyTheParentsAndTheirSpecials)
{
	PClass *a = Actor()->CreateDerivedClass(Fresh("DefA"), sizeof(AActor));
	PField *health = a->AddField("health2", TypeSInt32);
	PField *tag = a->AddField("tag", TypeString);
	a->InitializeDefaults();
	*reinterpret_cast<int32_t *>(a->DefaultInstance + health->FieldOffset) = 100;
	*reinterpret_cast<FString *>(a->DefaultInstance + tag->FieldOffset) = "x";

	// b's size starts at a->Size so extra is placed after every field of a.
	PClass *b = a->CreateDerivedClass(Fresh("DefB"), a->Size);
	PField *extra = b->AddField("extra", TypeSInt32);
	b->InitializeDefaults();
	EXPECT_EQ(*reinterpret_cast<int32_t *>(b->DefaultInstance + health->FieldOffset), 100);
	EXPECT_EQ(*reinterpret_cast<int32_t *>(b->DefaultInstance + extra->FieldOffset), 0);
	EXPECT_STREQ(reinterpret_cast<FString *>(b->DefaultInstance + tag->FieldOffset)->GetChars(), "x");
	EXPECT_EQ(b->DefaultInstance + 0, b->DefaultInstance);
	// The copied defaults report b as their class, not a.
	EXPECT_EQ(reinterpret_cast<DObject *>(b->DefaultInstance)->GetClass(), b);
	// Default instances are not linked into the collector's object list.
	EXPECT_FALSE(InObjectList(reinterpret_cast<DObject *>(b->DefaultInstance)));

	DObject *obj = b->CreateNew();
	EXPECT_STREQ(reinterpret_cast<FString *>(reinterpret_cast<uint8_t *>(obj) + tag->FieldOffset)->GetChars(), "x");
	obj->Destroy();
	GC::FullGC();
}

// InitializeSpecials and DestroySpecials walk the chosen list of the class and of some of its
// ancestors; the cases below show which ancestors take part.
TEST_F(ClassFieldsTest, SpecialsWalkTheirListsAlongTheAncestry)
{
	// A line of four classes below a stand-in root: the second is native.
	// Each has one dynamic array in each list, in the slot of its depth.
	PClass *base = RUNTIME_CLASS(DTestNode);
	// All four share base's size: only the lists put in by hand matter here, not real fields.
	PClass *root = base->CreateDerivedClass(Fresh("WalkRoot"), base->Size);
	PClass *native = root->CreateDerivedClass(Fresh("WalkNative"), base->Size);
	PClass *mid = native->CreateDerivedClass(Fresh("WalkMid"), base->Size);
	PClass *leaf = mid->CreateDerivedClass(Fresh("WalkLeaf"), base->Size);
	// Cutting root off from base stops the walk at root and keeps DTestNode's own lists out; the
	// link is restored at the end.
	root->Parent = nullptr;
	// Marking native as not script-derived makes it the native class of this line; put back to
	// true after the cases.
	native->IsScriptDerived = false;
	PType *array = NewDynArray(TypeSInt32);
	// stride is one TArray<int>; slot i of a block is at i*stride, so each class's array has its
	// own slot.
	const unsigned stride = array->Size;
	PClass *line[] = {root, native, mid, leaf};
	for (unsigned i = 0; i < 4; i++)
	{
		// Both lists get the same entry, the array type at the offset of that class's slot.
		line[i]->ObjectInitList.Push({array, i * stride});
		line[i]->MetaInitList.Push({array, i * stride});
	}

	// defaults holds four arrays to copy from, slot i containing {i, 2}.
	std::vector<uint8_t> defaults(4 * stride);
	for (unsigned i = 0; i < 4; i++)
	{
		// Placement new because the vector's bytes are raw storage; the matching destructor calls
		// come at the end.
		auto *values = ::new (defaults.data() + i * stride) TArray<int>;
		values->Push(int(i));
		values->Push(2);
	}
	auto slot = [&](std::vector<uint8_t> &block, unsigned i) {
		return reinterpret_cast<TArray<int> *>(block.data() + i * stride);
	};

	struct Case
	{
		const char *what;
		TArray<FTypeAndOffset> PClass::*list;
		bool fromDefaults;
		// From the leaf, the instance list is walked for leaf and mid only, stopping at the native
		// class, while the meta list also takes in native; root, the class with no parent, is
		// built in no case.
		bool built[4];
	} cases[] = {
	    {"instance, copied", &PClass::ObjectInitList, true, {false, false, true, true}},
	    {"instance, empty", &PClass::ObjectInitList, false, {false, false, true, true}},
	    {"meta, copied", &PClass::MetaInitList, true, {false, true, true, true}},
	    {"meta, empty", &PClass::MetaInitList, false, {false, true, true, true}},
	};
	for (const Case &c : cases)
	{
		// Filling with 0xAB makes any slot that was not constructed recognisable afterwards.
		std::vector<uint8_t> block(4 * stride, 0xAB);
		// A null defaults pointer asks for empty arrays; otherwise each slot is copy-constructed
		// from the same slot of defaults.
		leaf->InitializeSpecials(block.data(), c.fromDefaults ? defaults.data() : nullptr, c.list);
		for (unsigned i = 0; i < 4; i++)
		{
			if (!c.built[i])
			{
				EXPECT_TRUE(std::all_of(block.begin() + i * stride, block.begin() + (i + 1) * stride,
				    [](uint8_t b) { return b == 0xAB; }))
				    << c.what << " slot " << i;
				continue;
			}
			TArray<int> *values = slot(block, i);
			// Copied slots hold two elements, empty-built ones none.
			ASSERT_EQ(values->Size(), c.fromDefaults ? 2u : 0u) << c.what << " slot " << i;
			if (c.fromDefaults)
			{
				// A distinct Data pointer shows the array was deep-copied rather than having its
				// bytes copied.
				EXPECT_NE(values->Data(), slot(defaults, i)->Data()) << c.what;
				EXPECT_EQ((*values)[0], int(i)) << c.what;
			}
		}

		// Destruction walks the instance list the same way; the slots it
		// must not touch hold garbage that freeing would trip over.
		if (c.list == &PClass::ObjectInitList)
		{
			// Native first: its own slot holds 0xAB garbage, so its call must free nothing; mid's
			// call then frees slot 2, leaving Data null, while slot 3 keeps its contents.
			native->DestroySpecials(block.data());
			mid->DestroySpecials(block.data());
			EXPECT_EQ(slot(block, 3)->Size(), c.fromDefaults ? 2u : 0u) << c.what;
			EXPECT_EQ(slot(block, 2)->Data(), nullptr) << c.what;
			// Leaf's call reaches slot 3 and frees it.
			leaf->DestroySpecials(block.data());
			EXPECT_EQ(slot(block, 3)->Data(), nullptr) << c.what;
			// Slots 0 and 1 still hold the fill byte, so no destroy walk reached root or native.
			EXPECT_EQ(block[0], 0xAB);
			EXPECT_EQ(block[stride], 0xAB);
		}
		else
		{
			// The meta cases free slots 1 to 3, the ones built, directly through the array type.
			for (unsigned i = 1; i < 4; i++)
				array->DestroyValue(slot(block, i));
		}
	}

	// Undo the setup: destroy the placement-built defaults, empty the lists, and restore the
	// parent link and the script-derived flag for later tests.
	for (unsigned i = 0; i < 4; i++)
	{
		slot(defaults, i)->~TArray<int>();
		line[i]->ObjectInitList.Clear();
		line[i]->MetaInitList.Clear();
	}
	root->Parent = base;
	native->IsScriptDerived = true;
}

// How InitializeDefaults takes the parent's default bytes and meta block when the child's size is
// below, equal to or above the parent's.
TEST_F(ClassFieldsTest, DefaultsTakeWhatFitsFromTheParent)
{
	PClass *parent = Actor()->CreateDerivedClass(Fresh("Wide"), sizeof(AActor));
	PField *wide = parent->AddField("wide", TypeSInt32);
	PField *pmeta = parent->AddField("pmeta", TypeSInt32, VFLAG_Meta);
	parent->InitializeDefaults();
	// health lies inside AActor, so every child, even one only AActor's size, takes 5.
	reinterpret_cast<AActor *>(parent->DefaultInstance)->health = 5;
	*reinterpret_cast<int32_t *>(parent->DefaultInstance + wide->FieldOffset) = 11;
	*reinterpret_cast<int32_t *>(parent->MetaBlock + pmeta->FieldOffset) = 22;

	// A size below the parent's takes the parent's bytes up to its own size.
	for (uint32_t size : {uint32_t(sizeof(AActor)), parent->Size, parent->Size + 8})
	{
		// sizeof(AActor) is below parent->Size, so wide, at offset sizeof(AActor), lies outside
		// that child; parent->Size takes every byte; parent->Size + 8 leaves eight trailing bytes
		// that must read zero.
		PClass *child = parent->CreateDerivedClass(Fresh("Fit"), size);
		// Each child adds its own meta field, so its meta block is longer than the parent's and
		// the new slot must read zero.
		PField *own = child->AddField("cmeta", TypeSInt32, VFLAG_Meta);
		child->InitializeDefaults();
		ASSERT_NE(child->DefaultInstance, nullptr);
		EXPECT_EQ(reinterpret_cast<AActor *>(child->DefaultInstance)->health, 5) << size;
		EXPECT_EQ(reinterpret_cast<DObject *>(child->DefaultInstance)->GetClass(), child) << size;
		if (size > wide->FieldOffset)
		{
			EXPECT_EQ(*reinterpret_cast<int32_t *>(child->DefaultInstance + wide->FieldOffset), 11) << size;
		}
		if (size > parent->Size)
		{
			EXPECT_TRUE(AllZero(child->DefaultInstance + parent->Size, size - parent->Size)) << size;
		}
		// The parent's meta value is copied whatever the instance size.
		EXPECT_EQ(*reinterpret_cast<int32_t *>(child->MetaBlock + pmeta->FieldOffset), 22) << size;
		EXPECT_EQ(*reinterpret_cast<int32_t *>(child->MetaBlock + own->FieldOffset), 0) << size;
	}

	// A parent whose metadata grew after the class was derived gives only
	// the bytes the class has room for.
	PClass *early = parent->CreateDerivedClass(Fresh("Early"), parent->Size);
	// early was derived before later was added, so its meta block size is the parent's old size.
	const uint32_t earlysize = early->MetaBlockSize;
	// The double goes past the parent's current block, aligned to 8, so the parent's block grows
	// beyond earlysize.
	PField *later = parent->AddField("later", TypeFloat64, VFLAG_Meta);
	ASSERT_GT(parent->MetaBlockSize, earlysize);
	*reinterpret_cast<double *>(parent->MetaBlock + later->FieldOffset) = 1.5;
	// early copies only earlysize bytes of the parent's meta block: pmeta's 22 arrives, later's
	// bytes do not, and its size stays.
	early->InitializeDefaults();
	EXPECT_EQ(early->MetaBlockSize, earlysize);
	EXPECT_EQ(*reinterpret_cast<int32_t *>(early->MetaBlock + pmeta->FieldOffset), 22);

	// A size set by other means since the defaults were built: set up
	// again, they follow it.
	early->Size += 16;
	// With Size raised by 16 outside AddField, InitializeDefaults resizes the default instance to
	// match, the last 16 bytes zero.
	early->InitializeDefaults();
	EXPECT_TRUE(AllZero(early->DefaultInstance + early->Size - 16, 16));
}

// Making a class builds its default instance without adding it to the object list, moving GC::Root
// or entering any fresh-thinker list, whether or not DThinker::bSerialOverride is set.
TEST_F(ClassFieldsTest, DefaultsStayOutOfTheObjectAndThinkerLists)
{
	for (bool override : {false, true})
	{
		// The flag is set for each pass and reset to false straight after the class is made,
		// before any expectation can fail.
		DThinker::bSerialOverride = override;
		DObject *head = GC::Root;
		const int before = CountObjects();
		PClass *cls = Actor()->CreateDerivedClass(Fresh("Outside"), sizeof(AActor));
		// Read back before the reset, to check that making the class left the flag as it was.
		const bool after = DThinker::bSerialOverride;
		DThinker::bSerialOverride = false;

		EXPECT_EQ(after, override);
		EXPECT_EQ(CountObjects(), before) << override;
		EXPECT_EQ(GC::Root, head) << override;
		auto *defaults = reinterpret_cast<DThinker *>(cls->DefaultInstance);
		EXPECT_FALSE(InObjectList(defaults));
		// The defaults also lack ObjJustSpawned.
		EXPECT_EQ(defaults->ObjFlags & ObjJustSpawned, 0u);
		// Every fresh-thinker list is scanned for the default instance.
		for (const FThinkerList &list : DThinker::FreshThinkers)
		{
			for (DThinker *thinker : ListOf(list))
				EXPECT_NE(thinker, defaults);
		}
		// Set up again, the same defaults stay outside.
		cls->AddField("more", TypeSInt32);
		// Rebuilding the defaults after a new field must not add them to the object list either.
		cls->InitializeDefaults();
		EXPECT_EQ(CountObjects(), before);
	}
}

// Below a non-actor native class InitializeDefaults makes neither defaults nor meta block, yet
// records the string in ObjectInitList so CreateNew still constructs it empty.
TEST_F(ClassFieldsTest, NonActorScriptClassesHaveNoDefaults)
{
	PClass *cls = RUNTIME_CLASS(DTestNode)->CreateDerivedClass(Fresh("Plain"), sizeof(DTestNode));
	PField *text = cls->AddField("text", TypeString);
	cls->InitializeDefaults();
	EXPECT_EQ(cls->DefaultInstance, nullptr);
	EXPECT_EQ(cls->MetaBlock, nullptr);
	ASSERT_EQ(cls->ObjectInitList.Size(), 1u);
	DObject *obj = cls->CreateNew();
	EXPECT_TRUE(reinterpret_cast<FString *>(reinterpret_cast<uint8_t *>(obj) + text->FieldOffset)->IsEmpty());
	obj->Destroy();
	GC::FullGC();
}

// The flat pointer map of a derived class is the parent's offsets, then the class's native
// entries, then its script pointer fields in field order; a class adding none reuses the parent's
// list.
TEST_F(ClassFieldsTest, FlatPointersJoinParentNativeAndScriptEntries)
{
	PClass *native = RUNTIME_CLASS(DTestNodeB);
	native->BuildFlatPointers();
	const std::vector<uint32_t> inherited = ListOf(native->FlatPointerOffsets);
	ASSERT_EQ(inherited.size(), 3u); // A and B of the node, C of its subclass

	PClass *same = native->CreateDerivedClass(Fresh("NoPtr"), native->Size);
	same->AddField("n", TypeSInt32);
	same->BuildFlatPointers();
	// Pointer equality: with no pointer fields the class keeps the very array of its parent, not a
	// copy.
	EXPECT_EQ(same->FlatPointerOffsets, native->FlatPointerOffsets);

	PClass *script = native->CreateDerivedClass(Fresh("Ptr"), native->Size);
	script->AddField("n", TypeSInt32);
	PField *target = script->AddField("target", ObjectPointer());
	// Class pointers count as pointer fields just like object pointers.
	PField *cls = script->AddField("cls", NewClassPointer(RUNTIME_CLASS(DObject)));
	script->BuildFlatPointers();
	std::vector<uint32_t> expected = inherited;
	expected.push_back(uint32_t(target->FieldOffset));
	expected.push_back(uint32_t(cls->FieldOffset));
	EXPECT_EQ(ListOf(script->FlatPointerOffsets), expected);

	// DObject has no pointers, so its list is just the terminator.
	RUNTIME_CLASS(DObject)->BuildFlatPointers();
	EXPECT_TRUE(ListOf(RUNTIME_CLASS(DObject)->FlatPointerOffsets).empty());
}

// Pointer maps built before a field is added are rebuilt to include it, for the class and for a
// class below it, and the collector then follows the new fields.
TEST_F(ClassFieldsTest, PointerMapsFollowAFieldAddedAfterThemAndGoOnMarking)
{
	PClass *base = RUNTIME_CLASS(DTestNode)->CreateDerivedClass(Fresh("Extended"), sizeof(DTestNode));
	PClass *below = base->CreateDerivedClass(Fresh("Below"), base->Size);
	// Objects of the class were marked: the maps exist.
	for (PClass *cls : {base, below})
	{
		// Building both maps now stands for a class whose objects were already marked once.
		cls->BuildFlatPointers();
		cls->BuildArrayPointers();
	}
	const std::vector<uint32_t> flat = ListOf(base->FlatPointerOffsets);
	const std::vector<uint32_t> arrays = ListOf(base->ArrayPointerOffsets);

	// An extension of the class adds a pointer and an array of pointers.
	PField *late = base->AddField("late", ObjectPointer());
	// A dynamic array of object pointers goes in the array map, not the flat one.
	PField *items = base->AddField("lateitems", NewDynArray(ObjectPointer()));
	// The new offsets are expected after all existing entries.
	std::vector<uint32_t> flatNow = flat, arraysNow = arrays;
	flatNow.push_back(uint32_t(late->FieldOffset));
	arraysNow.push_back(uint32_t(items->FieldOffset));
	for (PClass *cls : {base, below})
	{
		SCOPED_TRACE(cls->TypeIdent.GetChars());
		// below inherits the fields, so its rebuilt maps equal base's.
		cls->BuildFlatPointers();
		cls->BuildArrayPointers();
		EXPECT_EQ(ListOf(cls->FlatPointerOffsets), flatNow);
		EXPECT_EQ(ListOf(cls->ArrayPointerOffsets), arraysNow);
	}

	// What only the new fields hold survives collection. The compiler sets
	// the class up again once it has added the fields.
	base->InitializeDefaults();
	// The soft root keeps obj alive, so only obj's new fields reach held and listed.
	DObject *obj = base->CreateNew();
	GC::AddSoftRoot(obj);
	auto *held = new DTestNode, *listed = new DTestNode;
	*reinterpret_cast<DObject **>(reinterpret_cast<uint8_t *>(obj) + late->FieldOffset) = held;
	reinterpret_cast<TArray<DObject *> *>(reinterpret_cast<uint8_t *>(obj) + items->FieldOffset)->Push(listed);
	// After the collector settles both nodes must still exist and no DTestNode may have been
	// destroyed.
	SettleCollector();
	EXPECT_FALSE(WasFreed(held->Id));
	EXPECT_FALSE(WasFreed(listed->Id));
	EXPECT_TRUE(DTestNode::Destroyed.empty());
	// Dropping the root and destroying obj leaves the nodes for a later collection.
	GC::DelSoftRoot(obj);
	obj->Destroy();
}

// Values set in a native class's default instance reach each instance made with CreateNew, for the
// native class and for a script class derived after the values were set.
TEST_F(ClassFieldsTest, NativeDefaultsReachNewInstances)
{
	PClass *cls = RUNTIME_CLASS(ATestDefaults);
	cls->InitializeDefaults();
	auto *defaults = reinterpret_cast<ATestDefaults *>(cls->DefaultInstance);
	defaults->health = 77;
	defaults->flags = MF_SPECIAL | MF_COUNTITEM;
	defaults->StartHealth = 5;
	defaults->tid = 12;
	defaults->Extra = 9;
	// A script class below it takes them into its own defaults.
	PClass *script = cls->CreateDerivedClass(Fresh("Defaulted"), cls->Size);

	// GetClass must report the class asked for, not the one whose defaults were copied.
	for (PClass *made : {cls, script})
	{
		SCOPED_TRACE(made->TypeIdent.GetChars());
		auto *actor = static_cast<ATestDefaults *>(made->CreateNew());
		EXPECT_EQ(actor->health, 77);
		EXPECT_EQ(actor->flags, uint32_t(MF_SPECIAL | MF_COUNTITEM));
		EXPECT_EQ(actor->StartHealth, 5);
		EXPECT_EQ(actor->tid, 12);
		EXPECT_EQ(actor->Extra, 9);
		EXPECT_EQ(actor->GetClass(), made);
		actor->Destroy();
	}

	// Made with new, an actor starts zeroed.
	auto *fresh = new ATestDefaults;
	// Plain new bypasses the defaults: every tested member reads zero or null.
	EXPECT_EQ(fresh->health, 0);
	EXPECT_EQ(fresh->flags, 0u);
	EXPECT_EQ(fresh->tid, 0);
	EXPECT_EQ(fresh->Extra, 0);
	EXPECT_EQ(fresh->Sector, nullptr);
	EXPECT_EQ(fresh->tidprevlink, nullptr);
	fresh->Destroy();
}

// If a native constructor writes a member differently from the default, CreateNew ends the process
// with exit code 255 and a message naming the byte.
TEST_F(ClassFieldsTest, ConstructorThatChangesADefaultIsFatal)
{
	PClass *cls = RUNTIME_CLASS(ATestPreset);
	cls->InitializeDefaults();
	// The default that the initialiser also gives comes through unchanged.
	cls->CreateNew()->Destroy();
	// A field of the default instance that the constructor always writes as 3.
	int &preset = reinterpret_cast<ATestPreset *>(cls->DefaultInstance)->Preset;
	const int kept = preset;
	// With 8 in the default, the copied 8 and the constructor's 3 disagree.
	preset = 8;
	// EXPECT_EXIT runs the call in a child process, so this process keeps running and restores the
	// default next.
	EXPECT_EXIT(cls->CreateNew(), testing::ExitedWithCode(255),
	    "The native constructor of class TestPreset changes its default at byte");
	// Later cases make the class from its default again.
	preset = kept;
}

// Which additions give a class its own flat pointer list and which let it share the parent's
// array.
TEST_F(ClassFieldsTest, FlatPointerListsByWhatTheClassAdds)
{
	// Among them the example of parent entries, a native entry and a script
	// pointer field, in that order.
	static const uint32_t NativeEntry[] = {uint32_t(sizeof(DTestNode) + 8), ~0u};
	PClass *base = RUNTIME_CLASS(DTestNode);
	base->BuildFlatPointers();
	const std::vector<uint32_t> inherited = ListOf(base->FlatPointerOffsets);
	// DTestNode itself holds two pointer entries.
	ASSERT_EQ(inherited.size(), 2u);

	// Type factories as captureless lambdas, so the Case table can hold them as plain function
	// pointers.
	auto objectPointer = [] { return static_cast<PType *>(NewPointer(RUNTIME_CLASS(DObject))); };
	auto classPointer = [] { return static_cast<PType *>(NewClassPointer(RUNTIME_CLASS(DObject))); };
	auto integer = [] { return static_cast<PType *>(TypeSInt32); };
	struct Case
	{
		const char *what;
		bool native;
		PType *(*field)();
		uint32_t flags;
		bool shares;
	} cases[] = {
	    {"nothing", false, nullptr, 0, true},
	    {"an integer", false, integer, 0, true},
	    {"a meta class pointer", false, classPointer, VFLAG_Meta, true},
	    {"a native pointer field", false, objectPointer, VFLAG_Native, true},
	    {"a native entry", true, nullptr, 0, false},
	    {"a script pointer", false, objectPointer, 0, false},
	    {"both", true, objectPointer, 0, false},
	};
	for (const Case &c : cases)
	{
		// The 16 extra bytes leave room past DTestNode for a field added below.
		PClass *cls = base->CreateDerivedClass(Fresh("Flat"), base->Size + 16);
		std::vector<uint32_t> expected = inherited;
		if (c.native)
		{
			// Setting NativePointerOffsets gives the class a native entry, expected after the
			// inherited offsets and before any script field.
			cls->NativePointerOffsets = NativeEntry;
			expected.push_back(NativeEntry[0]);
		}
		if (c.field != nullptr)
		{
			PField *field = cls->AddField("f", c.field(), c.flags);
			ASSERT_NE(field, nullptr) << c.what;
			// Only a plain script pointer field adds its offset; integers and meta- or
			// native-flagged fields add nothing.
			if (!c.shares)
				expected.push_back(uint32_t(field->FieldOffset));
		}
		cls->BuildFlatPointers();
		if (c.shares)
		{
			// Where nothing is added the list must be the parent's array itself.
			EXPECT_EQ(cls->FlatPointerOffsets, base->FlatPointerOffsets) << c.what;
		}
		EXPECT_EQ(ListOf(cls->FlatPointerOffsets), expected) << c.what;
	}

	// A meta array of pointers is not in the instance's array list either.
	PClass *meta = base->CreateDerivedClass(Fresh("MetaArr"), base->Size);
	meta->AddField("list", NewDynArray(NewPointer(RUNTIME_CLASS(DObject))), VFLAG_Meta);
	meta->BuildArrayPointers();
	// Pointer equality: the array map is the parent's very array.
	EXPECT_EQ(meta->ArrayPointerOffsets, base->ArrayPointerOffsets);

	// The root without native pointers: one end-only list for both maps.
	PClass *root = RUNTIME_CLASS(DObject);
	ASSERT_EQ(root->NativePointerOffsets, nullptr);
	root->BuildFlatPointers();
	root->BuildArrayPointers();
	// Both maps point to one shared end-only list.
	EXPECT_EQ(root->FlatPointerOffsets, root->ArrayPointerOffsets);
	EXPECT_TRUE(ListOf(root->FlatPointerOffsets).empty());
}

// The array map looks inside struct fields and fixed arrays of structs, one entry per dynamic
// array of object pointers found; arrays of integers add nothing.
TEST_F(ClassFieldsTest, ArrayPointersIncludeNestedDynamicArrays)
{
	PClass *base = RUNTIME_CLASS(DTestNode);
	// Holder has an int then a pointer array, so inner's offset inside it lies past the int.
	PStruct *holder = NewStruct(Fresh("Holder"), nullptr);
	holder->AddField("n", TypeSInt32);
	PField *inner = holder->AddField("list", NewDynArray(ObjectPointer()));

	PClass *cls = base->CreateDerivedClass(Fresh("Arr"), base->Size);
	PField *direct = cls->AddField("items2", NewDynArray(ObjectPointer()));
	cls->AddField("ints", NewDynArray(TypeSInt32));
	PField *member = cls->AddField("holder", holder);
	PField *fixed = cls->AddField("pair", NewArray(holder, 2));
	cls->InitializeDefaults();
	cls->BuildArrayPointers();

	std::vector<uint32_t> expected = ListOf(base->ArrayPointerOffsets);
	const uint32_t stride = holder->Size;
	// Entries follow field order; the fixed array of two holders gives two, the second one holder
	// size further, e.g. with a stride of 24 and inner at 8 they sit at fixed+8 and fixed+32.
	for (uint32_t ofs : {uint32_t(direct->FieldOffset), uint32_t(member->FieldOffset + inner->FieldOffset),
	         uint32_t(fixed->FieldOffset + inner->FieldOffset),
	         uint32_t(fixed->FieldOffset + stride + inner->FieldOffset)})
		expected.push_back(ofs);
	EXPECT_EQ(ListOf(cls->ArrayPointerOffsets), expected);

	// Objects reachable only through those arrays survive a collection.
	DObject *obj = cls->CreateNew();
	auto at = [&](uint32_t ofs) { return reinterpret_cast<TArray<DObject *> *>(reinterpret_cast<uint8_t *>(obj) + ofs); };
	GC::AddSoftRoot(obj);
	std::vector<int> ids;
	// One node each in the direct array, the struct member and the second element of the fixed
	// array.
	for (uint32_t ofs : {uint32_t(direct->FieldOffset), uint32_t(member->FieldOffset + inner->FieldOffset),
	         uint32_t(fixed->FieldOffset + stride + inner->FieldOffset)})
	{
		auto *node = new DTestNode;
		ids.push_back(node->Id);
		at(ofs)->Push(node);
	}
	// With obj rooted, a full collection must keep all three nodes.
	GC::FullGC();
	for (int id : ids)
		EXPECT_FALSE(WasFreed(id)) << id;
	GC::DelSoftRoot(obj);
	obj->Destroy();
	// Once obj is gone the nodes are unreachable and freed.
	SettleCollector();
	for (int id : ids)
		EXPECT_TRUE(WasFreed(id)) << id;
}

//===========================================================================
// Derivation
//===========================================================================

TEST_F(ClassFieldsTest, DerivedClassTakesTheParentsSetup)
{
	// A derived class takes the parent's metaclass and constructor, is marked script-derived but
	// not defined in script, and is registered under its name.
	PClass *actor = Actor();
	FName name = Fresh("Derived");
	PClass *cls = actor->CreateDerivedClass(name, sizeof(AActor) + 16);
	ASSERT_NE(cls, nullptr);
	EXPECT_EQ(cls->GetClass(), actor->GetClass());
	EXPECT_TRUE(cls->IsScriptDerived);
	EXPECT_FALSE(cls->DefinedInScript);
	EXPECT_EQ(cls->Parent, actor);
	EXPECT_EQ(cls->NativeConstructor, actor->NativeConstructor);
	EXPECT_EQ(cls->Size, sizeof(AActor) + 16);
	// DescriptiveText has the form Class<name>.
	EXPECT_EQ(cls->DescriptiveText, FStringf("Class<%s>", name.GetChars()));
	EXPECT_EQ(PClass::FindClass(name), cls);
	// NativeClass walks up to the nearest native ancestor, AActor here and for the grandchild too.
	EXPECT_EQ(cls->NativeClass(), actor);
	PClass *grand = cls->CreateDerivedClass(Fresh("Grand"), cls->Size);
	EXPECT_EQ(grand->NativeClass(), actor);

	// A complete class's name, native ones included, is refused.
	EXPECT_EQ(actor->CreateDerivedClass(name, sizeof(AActor)), nullptr);
	// A name already held by a complete class, native or script-made, gives nullptr rather than a
	// second class.
	EXPECT_EQ(actor->CreateDerivedClass("TestNode", sizeof(AActor)), nullptr);
}

TEST_F(ClassFieldsTest, DerivedClassInheritsFromAnyParent)
{
	struct Case
	{
		PClass *base;
		PClass *metaclass;
	} cases[] = {
	    {RUNTIME_CLASS(AActor), RUNTIME_CLASS(AActor)->GetClass()},
	    {RUNTIME_CLASS(DTestNode), RUNTIME_CLASS(PClass)},
	};
	// Two parents with different metaclasses: an actor-derived class gets AActor's metaclass, a
	// DTestNode-derived one plain PClass.
	ASSERT_NE(cases[0].metaclass, cases[1].metaclass);
	for (const Case &c : cases)
	{
		PClass *parent = c.base->CreateDerivedClass(Fresh("Versioned"), c.base->Size);
		parent->TypeVersion.Major = 4;
		parent->TypeVersion.Minor = 2;
		parent->TypeVersion.Revision = 7;
		// The parent's meta and instance fields must show up in the child's sizes and symbols.
		parent->AddField("pm", TypeSInt32, VFLAG_Meta);
		parent->AddField("pfield", TypeSInt32);

		PClass *cls = parent->CreateDerivedClass(Fresh("Child"), parent->Size);
		EXPECT_EQ(cls->GetClass(), c.metaclass);
		EXPECT_TRUE(cls->IsScriptDerived);
		EXPECT_FALSE(cls->DefinedInScript);
		// The child's symbol table chains to the parent's, and a lookup with true finds pfield
		// through that chain.
		EXPECT_EQ(cls->TypeSymbols.ParentTable, &parent->TypeSymbols);
		EXPECT_NE(cls->TypeSymbols.FindSymbol("pfield", true), nullptr);
		// TypeVersion and MetaBlockSize are copied from the parent.
		EXPECT_EQ(cls->TypeVersion, parent->TypeVersion);
		EXPECT_EQ(cls->MetaBlockSize, parent->MetaBlockSize);
		EXPECT_EQ(cls->NativeClass(), c.base);
	}
}

// Per-class actor data, YelkEdNum, SpawnID, GameMask, source path and states, start afresh in a
// child rather than being copied.
TEST_F(ClassFieldsTest, ActorNumbersStatesAndSourceAreNotInherited)
{
	auto *parent = static_cast<PClassActor *>(Actor()->CreateDerivedClass(Fresh("Numbered"), sizeof(AActor)));
	parent->YelkEdNum = 3004;
	parent->SpawnID = 5;
	parent->GameMask = 1;
	parent->SourcePath = "actors/numbered.txt";
	parent->StateCount = 2;
	auto *child = static_cast<PClassActor *>(parent->CreateDerivedClass(Fresh("Unnumbered"), sizeof(AActor)));
	// An actor parent yields a PClassActor, which is appended to AllActorClasses.
	ASSERT_EQ(child->GetClass(), RUNTIME_CLASS(PClassActor));
	EXPECT_EQ(PClassActor::AllActorClasses.Last(), child);
	// YelkEdNum starts at -1; the other members read zero, empty or null.
	EXPECT_EQ(child->YelkEdNum, -1);
	EXPECT_EQ(child->SpawnID, 0);
	EXPECT_EQ(child->GameMask, 0);
	EXPECT_TRUE(child->SourcePath.IsEmpty());
	EXPECT_EQ(child->StateCount, 0);
	EXPECT_EQ(child->StateArray, nullptr);
	parent->StateCount = 0;
}

// The child takes a copy of the parent's virtual table at derivation; later changes on either side
// stay on that side.
TEST_F(ClassFieldsTest, VirtualTableIsCopied)
{
	PClass *parent = RUNTIME_CLASS(DTestNode)->CreateDerivedClass(Fresh("VtA"), sizeof(DTestNode));
	auto *f1 = new VMNativeFunction(nullptr, "F1");
	auto *f2 = new VMNativeFunction(nullptr, "F2");
	parent->VirtualTable.Push(f1);
	PClass *child = parent->CreateDerivedClass(Fresh("VtB"), sizeof(DTestNode));
	ASSERT_EQ(child->VirtualTable.Size(), 1u);
	EXPECT_EQ(child->VirtualTable[0], f1);
	child->VirtualTable[0] = f2;
	parent->VirtualTable.Push(f2);
	EXPECT_EQ(parent->VirtualTable[0], f1);
	EXPECT_EQ(child->VirtualTable.Size(), 1u);
}

// FindClassTentative returns an existing class or makes a placeholder of size ~0u under the asking
// class, and a later CreateDerivedClass of that name from within that class's line completes it in
// place.
TEST_F(ClassFieldsTest, PlaceholdersAreCompletedInTheirLine)
{
	PClass *actor = Actor();
	// NAME_None gives nullptr, and a known class name gives that class even though it is not below
	// Actor.
	EXPECT_EQ(actor->FindClassTentative(NAME_None), nullptr);
	EXPECT_EQ(actor->FindClassTentative("TestNode"), RUNTIME_CLASS(DTestNode));

	FName name = Fresh("Later");
	PClass *placeholder;
	{
		// At developer level 4 within this block the placeholder message is printed; capturing
		// stdout lets its text be compared.
		DeveloperLevel level(4);
		testing::internal::CaptureStdout();
		placeholder = actor->FindClassTentative(name);
		EXPECT_EQ(testing::internal::GetCapturedStdout(),
		    FStringf("Creating placeholder class %s : Actor\n", name.GetChars()).GetChars());
	}
	ASSERT_NE(placeholder, nullptr);
	EXPECT_EQ(placeholder->GetClass(), actor->GetClass());
	EXPECT_EQ(placeholder->Size, ~0u);
	EXPECT_EQ(placeholder->Parent, actor);
	EXPECT_TRUE(placeholder->IsScriptDerived);
	EXPECT_FALSE(placeholder->DefinedInScript);
	EXPECT_EQ(placeholder->NativeConstructor, actor->NativeConstructor);
	EXPECT_EQ(PClass::FindClass(name), placeholder);
	EXPECT_EQ(actor->FindClassTentative(name), placeholder);

	// Outside the recorded parent's line it is fatal.
	EXPECT_EQ(ErrorOf([&] { RUNTIME_CLASS(DTestNode)->CreateDerivedClass(name, 500); }),
	    FStringf("%s must inherit from Actor but doesn't.", name.GetChars()).GetChars());

	// Completing from mid, which is below Actor, is allowed: the placeholder object is reused, its
	// parent moved to mid, its size set and defaults built.
	PClass *mid = actor->CreateDerivedClass(Fresh("Mid"), sizeof(AActor));
	PClass *done;
	{
		DeveloperLevel level(4);
		testing::internal::CaptureStdout();
		done = mid->CreateDerivedClass(name, unsigned(sizeof(AActor)) + 16);
		EXPECT_EQ(testing::internal::GetCapturedStdout(),
		    FStringf("Defining placeholder class %s\n", name.GetChars()).GetChars());
	}
	EXPECT_EQ(done, placeholder);
	EXPECT_FALSE(done->DefinedInScript);
	EXPECT_EQ(done->Size, unsigned(sizeof(AActor)) + 16);
	EXPECT_EQ(done->Parent, mid);
	EXPECT_NE(done->DefaultInstance, nullptr);
	// Once complete, the name is taken, so a further derivation gives nullptr.
	EXPECT_EQ(mid->CreateDerivedClass(name, 500), nullptr);

	// A placeholder made again keeps only the transient flag of the
	// descriptor's own flags; the collector's bookkeeping stays.
	PClass *bare = actor->FindClassTentative(Fresh("Bare"));
	// The collector's mark bits and ObjReleased are remembered; ObjReleased must be set on a
	// placeholder.
	const uint32_t kept = bare->ObjFlags & (ObjMarkBits | ObjReleased);
	// Extra flags are set to see which of them survive the re-creation.
	bare->ObjFlags |= ObjTransient | ObjAbstract | ObjUiScope | ObjPlayScope;
	// Size ~0u asks for a placeholder again, and the same object comes back.
	EXPECT_EQ(actor->CreateDerivedClass(bare->TypeIdent, ~0u), bare);
	EXPECT_EQ(bare->ObjFlags, kept | ObjTransient);
	EXPECT_NE(kept & ObjReleased, 0u);
	EXPECT_EQ(bare->DefaultInstance, nullptr);
}

// A placeholder cannot be completed from itself or from a class below it; the error leaves its
// parent and size as they were.
TEST_F(ClassFieldsTest, PlaceholderIsNotCompletedFromItsOwnLine)
{
	PClass *actor = Actor();
	PClass *placeholder = actor->FindClassTentative(Fresh("Loop"));
	PClass *below = placeholder->CreateDerivedClass(Fresh("BelowLoop"), sizeof(AActor));
	ASSERT_NE(below, nullptr);
	const std::string message =
	    FStringf("%s must inherit from Actor but doesn't.", placeholder->TypeIdent.GetChars()).GetChars();
	for (PClass *from : {placeholder, below})
	{
		EXPECT_EQ(ErrorOf([&] { from->CreateDerivedClass(placeholder->TypeIdent, 500); }), message);
		EXPECT_EQ(placeholder->Parent, actor);
		EXPECT_EQ(placeholder->Size, ~0u);
	}
	EXPECT_EQ(below->Parent, placeholder);
}

// FindVirtualIndex matches by name and prototype; the first argument, the self pointer, may differ
// in type, but every other argument and the returns must agree.
TEST_F(ClassFieldsTest, VirtualIndexIgnoresOnlySelf)
{
	PClass *cls = RUNTIME_CLASS(DTestNode)->CreateDerivedClass(Fresh("Vi"), sizeof(DTestNode));
	PType *selfA = NewPointer(RUNTIME_CLASS(DTestNode));
	PType *selfB = NewPointer(cls);
	auto proto = [](PType *self, PType *arg, PType *ret) {
		TArray<PType *> args, rets;
		args.Push(self);
		args.Push(arg);
		if (ret != nullptr)
			rets.Push(ret);
		return NewPrototype(rets, args);
	};
	auto *func = new VMNativeFunction(nullptr, "Tick2");
	func->Proto = proto(selfA, TypeSInt32, TypeBool);
	// Other at slot 0 puts Tick2 at index 1.
	cls->VirtualTable.Push(new VMNativeFunction(nullptr, "Other"));
	cls->VirtualTable.Push(func);

	TArray<PType *> selfarg, boolret;
	selfarg.Push(selfB);
	boolret.Push(TypeBool);
	// selfOnly has the same self and return but lacks the int argument.
	PPrototype *selfOnly = NewPrototype(boolret, selfarg);

	struct Case
	{
		const char *name;
		PPrototype *proto;
		int index;
	} cases[] = {
	    {"Tick2", proto(selfB, TypeSInt32, TypeBool), 1},
	    {"Tick2", proto(selfA, TypeSInt32, TypeBool), 1},
	    {"Tick2", proto(selfB, TypeFloat64, TypeBool), -1},
	    {"Tick2", proto(selfB, TypeSInt32, TypeSInt32), -1},
	    {"Tick2", proto(selfB, TypeSInt32, nullptr), -1},
	    {"Tick2", selfOnly, -1},
	    {"Tock", proto(selfB, TypeSInt32, TypeBool), -1},
	};
	for (const Case &c : cases)
		EXPECT_EQ(cls->FindVirtualIndex(c.name, c.proto), c.index) << c.name;
}

// FindFunction looks a function up by class name and function name through the class's symbol
// table and its parent tables, and returns the VM function of its variant.
TEST_F(ClassFieldsTest, FindFunctionByClassAndName)
{
	FName clsname = Fresh("Fn");
	PClass *cls = RUNTIME_CLASS(DTestNode)->CreateDerivedClass(clsname, sizeof(DTestNode));
	auto *impl = new VMNativeFunction(nullptr, "DoIt");
	auto *func = new PFunction(cls, "DoIt");
	TArray<uint32_t> flags;
	TArray<FName> names;
	// One variant with an empty prototype whose implementation is impl.
	func->AddVariant(NewPrototype({}, {}), flags, names, impl, 0, 0);
	cls->TypeSymbols.AddSymbol(func);
	cls->AddField("notafunc", TypeSInt32);

	EXPECT_EQ(PClass::FindFunction(clsname, "DoIt"), impl);
	// Found through the parent table too.
	PClass *child = cls->CreateDerivedClass(Fresh("FnChild"), sizeof(DTestNode));
	EXPECT_EQ(PClass::FindFunction(child->TypeIdent, "DoIt"), impl);
	// No class name, an unknown class, a missing name or a symbol that is a field all give
	// nullptr.
	EXPECT_EQ(PClass::FindFunction(NAME_None, "DoIt"), nullptr);
	EXPECT_EQ(PClass::FindFunction("NoSuchClassAtAll", "DoIt"), nullptr);
	EXPECT_EQ(PClass::FindFunction(clsname, "Missing"), nullptr);
	EXPECT_EQ(PClass::FindFunction(clsname, "notafunc"), nullptr);

	// The pointer-out form writes only when a function is found and then records the out address
	// in FunctionPtrList.
	const unsigned remembered = PClass::FunctionPtrList.Size();
	VMFunction *keep = impl;
	// A field name leaves keep as it was and adds nothing to the list.
	PClass::FindFunction(&keep, clsname, "notafunc");
	EXPECT_EQ(keep, impl);
	EXPECT_EQ(PClass::FunctionPtrList.Size(), remembered);
	VMFunction *found = nullptr;
	PClass::FindFunction(&found, clsname, "DoIt");
	EXPECT_EQ(found, impl);
	ASSERT_EQ(PClass::FunctionPtrList.Size(), remembered + 1);
	// The address of found is recorded, and popped at once because found is a local that goes out
	// of scope.
	EXPECT_EQ(PClass::FunctionPtrList.Last(), &found);
	PClass::FunctionPtrList.Pop();
}

} // namespace
