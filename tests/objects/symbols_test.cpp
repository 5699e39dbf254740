// Symbols, symbol tables and function variants.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "objects/symbols.h"
#include "objects/types.h"
#include "objects_testing.h"
#include "scripting/vm/vmfunction.h"

// A symbol that records its deletion by name.
class PTestSymbol : public PSymbol
{
	// Each instance adds its Tag to the shared Deleted list when destroyed, so a test can tell
	// which symbols a table freed and in what order.
	DECLARE_CLASS(PTestSymbol, PSymbol)
public:
	explicit PTestSymbol(FName name = NAME_None, int tag = 0) : PSymbol(name), Tag(tag) {}
	~PTestSymbol() override { Deleted.push_back(Tag); }

	int Tag;
	// One list shared by every PTestSymbol; SymbolTest::SetUp empties it so each test starts from
	// zero deletions.
	static inline std::vector<int> Deleted;
};

IMPLEMENT_CLASS(PTestSymbol, false, false)

namespace
{

// Fixture base for every test here, giving each one an empty deletion record on top of
// ObjectTest's setup.
class SymbolTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		PTestSymbol::Deleted.clear();
	}
};

TEST_F(SymbolTest, ConstructorsSetNameVersionAndPayload)
{
	auto *type = new PType;
	auto *numeric = new PSymbolConstNumeric(FName("Max"), type, 127);
	EXPECT_EQ(numeric->Ident, FName("Max"));
	EXPECT_EQ(numeric->SinceVersion, VersionInfo());
	EXPECT_EQ(numeric->ConstType, type);
	EXPECT_EQ(numeric->Value, 127);
	auto *real = new PSymbolConstNumeric(FName("Pi"), type, 3.25);
	EXPECT_EQ(real->Float, 3.25);
	// Float is 8 bytes, so 3.25 is held without narrowing and the exact equality above holds.
	static_assert(sizeof(PSymbolConstNumeric::Float) == 8);

	// Null until the built-in string type exists.
	auto *text = new PSymbolConstString(FName("Greeting"), "hello");
	EXPECT_EQ(text->ConstType, static_cast<PType *>(TypeString));
	EXPECT_STREQ(text->Text.GetChars(), "hello");

	auto *alias = new PSymbolType(FName("Alias"), type);
	EXPECT_EQ(alias->NamedType, type);
	// The cast yields an address used only for pointer comparison; TreeNode is checked to hold
	// exactly the pointer passed in.
	auto *node = reinterpret_cast<YCC_TreeNode *>(alias);
	EXPECT_EQ((new PSymbolTreeNode(FName("Decl"), node))->TreeNode, node);
	EXPECT_EQ((new PSymbolVMFunction(FName("Call")))->Function, nullptr);

	auto *owner = new PStruct(FName("Owner"));
	auto *func = new PFunction(owner, FName("Run"));
	EXPECT_EQ(func->Ident, FName("Run"));
	EXPECT_EQ(func->OwnerStruct, owner);
	EXPECT_EQ(func->VariantList.Size(), 0u);
}

// A parent table with Max and Min and a child with its own Max and Own.
class SymbolTableTest : public SymbolTest
{
protected:
	// Symbols carry tags 1 to 4 in the order added, which the deletion checks in later tests refer
	// to.
	void SetUp() override
	{
		SymbolTest::SetUp();
		Parent = std::make_unique<PSymbolTable>();
		Child = std::make_unique<PSymbolTable>(Parent.get());
		Parent->AddSymbol(ParentMax = new PTestSymbol(FName("Max"), 1));
		Parent->AddSymbol(ParentMin = new PTestSymbol(FName("Min"), 2));
		Child->AddSymbol(ChildMax = new PTestSymbol(FName("Max"), 3));
		Child->AddSymbol(ChildOwn = new PTestSymbol(FName("Own"), 4));
	}
	// The child is destroyed before the parent because the child keeps a pointer to its parent
	// table.
	void TearDown() override
	{
		Child.reset();
		Parent.reset();
		SymbolTest::TearDown();
	}

	std::unique_ptr<PSymbolTable> Parent, Child;
	PTestSymbol *ParentMax, *ParentMin, *ChildMax, *ChildOwn;
};

TEST_F(SymbolTableTest, LookupFallsThroughToParentsUnlessShadowed)
{
	// FindSymbol honours the parents flag, while FindSymbolInTable is expected to search parents
	// regardless. The "Min" case with parents off gives nullptr from FindSymbol, yet foundIn is
	// still the parent.
	struct Case
	{
		PSymbolTable *from;
		const char *name;
		bool parents;
		PSymbol *expected;
		PSymbolTable *foundIn; // for FindSymbolInTable
	} cases[] = {
		{Child.get(), "Max", true, ChildMax, Child.get()},
		{Child.get(), "max", true, ChildMax, Child.get()},
		{Child.get(), "Min", true, ParentMin, Parent.get()},
		{Child.get(), "Min", false, nullptr, Parent.get()},
		{Child.get(), "Own", false, ChildOwn, Child.get()},
		{Parent.get(), "Own", true, nullptr, nullptr},
		{Parent.get(), "Max", false, ParentMax, Parent.get()},
		{Child.get(), "Nowhere", true, nullptr, nullptr},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.name) + (c.from == Child.get() ? " from child" : " from parent"));
		EXPECT_EQ(c.from->FindSymbol(FName(c.name), c.parents), c.expected);
		// A non-null sentinel ensures the test sees FindSymbolInTable overwrite the out parameter,
		// including with nullptr when nothing matches.
		PSymbolTable *where = reinterpret_cast<PSymbolTable *>(1);
		PSymbol *found = c.from->FindSymbolInTable(FName(c.name), where);
		EXPECT_EQ(where, c.foundIn);
		// The found symbol must equal what the reported table holds under that name, tying the two
		// outputs together.
		EXPECT_EQ(found, c.foundIn == nullptr ? nullptr : c.foundIn->FindSymbol(FName(c.name), false));
	}
}

TEST_F(SymbolTableTest, AddRefusesOnlyANameOfThisTable)
{
	// The grandchild's parent is Child, so "Max" is visible through it but not owned by it, and
	// adding there is accepted.
	auto grandchild = std::make_unique<PSymbolTable>(Child.get());
	struct Case
	{
		PSymbolTable *table;
		const char *name;
		bool accepted;
	} cases[] = {
		{Parent.get(), "Max", false},
		{Parent.get(), "MAX", false},
		{Child.get(), "Min", true},
		{grandchild.get(), "Max", true},
		{grandchild.get(), "Fresh", true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Remembered so a refused add can be checked to leave the existing entry in place: adding
		// "Max" to Parent keeps ParentMax, tag 1.
		PSymbol *before = c.table->FindSymbol(FName(c.name), false);
		auto *sym = new PTestSymbol(FName(c.name), 99);
		EXPECT_EQ(c.table->AddSymbol(sym), c.accepted ? sym : nullptr);
		EXPECT_EQ(c.table->FindSymbol(FName(c.name), false), c.accepted ? sym : before);
		// A refused symbol stays with the collector; an accepted one is the
		// table's.
		EXPECT_EQ(InObjectList(sym), !c.accepted);
		// Acceptance marks the symbol ObjReleased and removes it from the object list, matching
		// the ownership rule stated above.
		EXPECT_EQ((sym->ObjFlags & ObjReleased) != 0, c.accepted);
	}
	// Refusing a duplicate does not delete either the newcomer or the held symbol.
	EXPECT_TRUE(PTestSymbol::Deleted.empty());
}

TEST_F(SymbolTableTest, ReplaceInsertsOrDeletesTheOldSymbol)
{
	struct Case
	{
		PSymbolTable *table;
		const char *name;
		std::vector<int> deleted;
	} cases[] = {
		{Parent.get(), "Max", {1}},
		{Child.get(), "Min", {}}, // only the parent has one
		{Child.get(), "Own", {4}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		PTestSymbol::Deleted.clear();
		auto *sym = new PTestSymbol(FName(c.name), 50);
		// ReplaceSymbol is expected to delete the displaced symbol of this table only, then take
		// ownership of the new one exactly as AddSymbol does.
		c.table->ReplaceSymbol(sym);
		EXPECT_EQ(c.table->FindSymbol(FName(c.name), false), sym);
		EXPECT_TRUE(sym->ObjFlags & ObjReleased);
		EXPECT_FALSE(InObjectList(sym));
		EXPECT_EQ(PTestSymbol::Deleted, c.deleted);
	}

	// Into an empty table.
	PSymbolTable empty;
	auto *sym = new PTestSymbol(FName("Max"), 60);
	empty.ReplaceSymbol(sym);
	EXPECT_EQ(empty.FindSymbol(FName("Max"), false), sym);

	// A symbol replacing itself stays alive.
	PTestSymbol::Deleted.clear();
	// Replacing a symbol with itself must not delete it, or the table would keep a pointer to a
	// freed object.
	empty.ReplaceSymbol(sym);
	EXPECT_TRUE(PTestSymbol::Deleted.empty());
	EXPECT_EQ(empty.FindSymbol(FName("Max"), false), sym);
}

TEST_F(SymbolTableTest, RemoveTakesOnlyTheSymbolHeld)
{
	// These two symbols are never added to any table, so they stay with the collector.
	auto *stranger = new PTestSymbol(FName("Max"), 70);
	auto *unknown = new PTestSymbol(FName("Unknown"), 71);
	struct Case
	{
		PSymbolTable *table;
		PSymbol *sym;
		bool removed;
	} cases[] = {
		{Child.get(), stranger, false},   // same name, another symbol
		{Child.get(), unknown, false},    // a name the table lacks
		{Child.get(), ParentMin, false},  // a parent's symbol
		{Child.get(), ChildMax, true},
		{Parent.get(), ParentMax, true},
	};
	for (const Case &c : cases)
	{
		FName name = c.sym->Ident;
		SCOPED_TRACE(name.GetChars());
		PSymbol *held = c.table->FindSymbol(name, false);
		// Used entries are counted before and after, so a removal must shrink the count by exactly
		// one.
		unsigned count = c.table->Entries.CountUsed();
		PTestSymbol::Deleted.clear();
		// The tag is read before RemoveSymbol, since a successful removal deletes the symbol.
		int tag = static_cast<PTestSymbol *>(c.sym)->Tag;
		c.table->RemoveSymbol(c.sym);
		if (c.removed)
		{
			EXPECT_EQ(c.table->FindSymbol(name, false), nullptr);
			EXPECT_EQ(c.table->Entries.CountUsed(), count - 1);
			EXPECT_EQ(PTestSymbol::Deleted, std::vector<int>{tag});
		}
		else
		{
			EXPECT_EQ(c.table->FindSymbol(name, false), held);
			EXPECT_EQ(c.table->Entries.CountUsed(), count);
			EXPECT_TRUE(PTestSymbol::Deleted.empty());
		}
	}
	// Both Max symbols are gone; Min is untouched.
	EXPECT_EQ(Child->FindSymbol(FName("Min"), true), ParentMin);
	// ChildMax and ParentMax were both removed in the cases above, so even a lookup through
	// parents finds no Max.
	EXPECT_EQ(Child->FindSymbol(FName("Max"), true), nullptr);
}

TEST_F(SymbolTableTest, ReleaseDeletesEverySymbolAndShrinksTheTable)
{
	// Forty extra symbols push the hash table past its initial size so the shrink back to one
	// entry can be observed.
	for (int i = 0; i < 40; i++)
		Child->AddSymbol(new PTestSymbol(FName(("Extra" + std::to_string(i)).c_str()), 100 + i));
	EXPECT_GT(Child->Entries.Size, 1u);
	Child->ReleaseSymbols();
	// 42 is the child's two fixture symbols, Max and Own, plus the 40 extras; the parent's symbols
	// are untouched.
	EXPECT_EQ(PTestSymbol::Deleted.size(), 42u);
	EXPECT_EQ(Child->Entries.CountUsed(), 0u);
	EXPECT_EQ(Child->Entries.Size, 1u);
	EXPECT_EQ(Child->FindSymbol(FName("Max"), false), nullptr);
	// The parent link stays.
	EXPECT_EQ(Child->FindSymbol(FName("Max"), true), ParentMax);

	PTestSymbol::Deleted.clear();
	Parent.reset();
	// Destroying the parent table deletes its own two symbols, Max and Min.
	EXPECT_EQ(PTestSymbol::Deleted.size(), 2u);
	// The parent is already destroyed, so the child's link is cleared before TearDown destroys the
	// child.
	Child->SetParentTable(nullptr);
}

//===========================================================================
// Function variants
//===========================================================================

class FunctionTest : public SymbolTest
{
protected:
	// A prototype whose first argument is the given type.
	static PPrototype *Proto(PType *first)
	{
		auto *proto = new PPrototype;
		// A null type yields a prototype with no arguments, used for the "no arguments" case.
		if (first != nullptr)
			proto->ArgTypes.Push(first);
		return proto;
	}

	static PPointer *PointerTo(PType *target)
	{
		auto *pointer = new PPointer;
		pointer->TargetType = target;
		return pointer;
	}
};

TEST_F(FunctionTest, AddVariantTakesOverTheArraysAndSetsThePrototype)
{
	auto *func = new PFunction(nullptr, FName("Run"));
	PPrototype *proto = Proto(new PInt);
	auto *impl = new VMNativeFunction(nullptr, FName("Run"));
	TArray<uint32_t> flags;
	flags.Push(VFLAG_Optional);
	flags.Push(VFLAG_Out);
	TArray<FName> names;
	names.Push(FName("first"));
	names.Push(FName("second"));

	// AddVariant returns the new variant's index, and it takes over the flag and name arrays,
	// leaving the caller's arrays empty.
	EXPECT_EQ(func->AddVariant(proto, flags, names, impl, VFLAG_Native, 5), 0u);
	EXPECT_EQ(flags.Size(), 0u);
	EXPECT_EQ(names.Size(), 0u);
	EXPECT_EQ(impl->Proto, proto);

	const PFunction::Variant &v = func->VariantList[0];
	EXPECT_EQ(v.Prototype, proto);
	EXPECT_EQ(v.Impl, impl);
	ASSERT_EQ(v.ArgFlagList.Size(), 2u);
	EXPECT_EQ(v.ArgFlagList[1], uint32_t(VFLAG_Out));
	ASSERT_EQ(v.ArgNameList.Size(), 2u);
	EXPECT_EQ(v.ArgNameList[0], FName("first"));
	EXPECT_EQ(v.VariantFlags, uint32_t(VFLAG_Native));
	EXPECT_EQ(v.UsageFlags, 5u);
	EXPECT_EQ(v.SelfStruct, nullptr);

	// A variant without an implementation yet.
	TArray<uint32_t> noflags;
	TArray<FName> nonames;
	// The second variant gets index 1, and a null implementation is stored as is.
	EXPECT_EQ(func->AddVariant(proto, noflags, nonames, nullptr, 0, 0), 1u);
	EXPECT_EQ(func->VariantList[1].Impl, nullptr);
	VMFunction::AllFunctions.Pop();
}

TEST_F(FunctionTest, MethodsFindTheStructSelfPointsTo)
{
	auto *record = new PStruct(FName("Record"));
	auto *native = new PNativeStruct(FName("Native"));
	PClass *cls = RUNTIME_CLASS(DTestNode);
	struct Case
	{
		const char *what;
		PPrototype *proto;
		uint32_t flags;
		PStruct *self;
	} cases[] = {
		{"pointer to a struct", Proto(PointerTo(record)), VFLAG_Method, record},
		{"pointer to a native struct", Proto(PointerTo(native)), VFLAG_Method, native},
		{"pointer to a class", Proto(PointerTo(cls)), VFLAG_Method | VFLAG_Action, cls},
		{"pointer to an integer", Proto(PointerTo(new PInt)), VFLAG_Method, nullptr},
		{"null pointer type", Proto(new PPointer), VFLAG_Method, nullptr},
		{"not a pointer", Proto(record), VFLAG_Method, nullptr},
		{"no arguments", Proto(nullptr), VFLAG_Method, nullptr},
		{"no prototype", nullptr, VFLAG_Method, nullptr},
		{"not a method", Proto(PointerTo(record)), VFLAG_Action, nullptr},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		auto *func = new PFunction;
		TArray<uint32_t> flags;
		TArray<FName> names;
		// Empty flag and name arrays suffice here, since only the prototype and variant flags
		// decide SelfStruct.
		func->AddVariant(c.proto, flags, names, nullptr, c.flags, 0);
		EXPECT_EQ(func->VariantList[0].SelfStruct, c.self);
	}
}

TEST_F(FunctionTest, ImplicitArgumentsComeFromTheFirstVariant)
{
	struct Case
	{
		uint32_t first, second;
		int implicit;
	} cases[] = {
		{0, VFLAG_Method, 0},
		{VFLAG_Method, 0, 1},
		{VFLAG_Action, 0, 3},
		{VFLAG_Method | VFLAG_Action, 0, 3},
		{VFLAG_Native | VFLAG_Static, VFLAG_Action, 0},
	};
	for (const Case &c : cases)
	{
		auto *func = new PFunction;
		for (uint32_t flags : {c.first, c.second})
		{
			TArray<uint32_t> argflags;
			TArray<FName> names;
			func->AddVariant(nullptr, argflags, names, nullptr, flags, 0);
		}
		EXPECT_EQ(func->GetImplicitArgs(), c.implicit) << c.first;
	}
	// A function with no variants reports zero implicit arguments.
	EXPECT_EQ((new PFunction)->GetImplicitArgs(), 0);
}

} // namespace
