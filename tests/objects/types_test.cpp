// The common base of the type descriptors: the class tree of the kinds, what
// a new descriptor holds, the base behaviour of the value operations and
// the identity of the kinds built so far.

#include <gtest/gtest.h>

#include <string>

#include "objects/namespaces.h"
#include "objects/types.h"
#include "objects_testing.h"

// Counts its deletions.
class PCountedSymbol : public PSymbol
{
	DECLARE_CLASS(PCountedSymbol, PSymbol)
public:
	explicit PCountedSymbol(FName name = NAME_None) : PSymbol(name) {}
	// Each destruction of any instance adds one to the shared counter, so a test can tell how many
	// symbols a delete took with it.
	~PCountedSymbol() override { Deleted++; }
	// Class-wide and never reset by the class itself; a test must zero it right before the
	// deletions it means to count.
	static inline int Deleted = 0;
};

IMPLEMENT_CLASS(PCountedSymbol, false, false)

namespace
{

// Adds nothing to ObjectTest; it only gives these tests their own fixture name.
class TypesTest : public ObjectTest
{
};

// For each kind, the registered name is the class name without its leading P, FindClass on that
// name returns the same class, and the parent is as listed. For example, PBool gives "Bool", has
// PInt as parent, and is described as "Class<Bool>".
TEST_F(TypesTest, EveryKindIsARegisteredClassNamedWithoutItsPrefix)
{
	struct Case
	{
		PClass *cls;
		const char *name;
		PClass *parent;
	} cases[] = {
		{RUNTIME_CLASS(PTypeBase), "TypeBase", RUNTIME_CLASS(DObject)},
		{RUNTIME_CLASS(PType), "Type", RUNTIME_CLASS(PTypeBase)},
		{RUNTIME_CLASS(PErrorType), "ErrorType", RUNTIME_CLASS(PType)},
		{RUNTIME_CLASS(PVoidType), "VoidType", RUNTIME_CLASS(PType)},
		{RUNTIME_CLASS(PBasicType), "BasicType", RUNTIME_CLASS(PType)},
		{RUNTIME_CLASS(PCompoundType), "CompoundType", RUNTIME_CLASS(PType)},
		{RUNTIME_CLASS(PInt), "Int", RUNTIME_CLASS(PBasicType)},
		{RUNTIME_CLASS(PBool), "Bool", RUNTIME_CLASS(PInt)},
		{RUNTIME_CLASS(PName), "Name", RUNTIME_CLASS(PInt)},
		{RUNTIME_CLASS(PSound), "Sound", RUNTIME_CLASS(PInt)},
		{RUNTIME_CLASS(PColor), "Color", RUNTIME_CLASS(PInt)},
		{RUNTIME_CLASS(PTextureID), "TextureID", RUNTIME_CLASS(PInt)},
		{RUNTIME_CLASS(PSpriteID), "SpriteID", RUNTIME_CLASS(PInt)},
		{RUNTIME_CLASS(PStateLabel), "StateLabel", RUNTIME_CLASS(PInt)},
		{RUNTIME_CLASS(PEnum), "Enum", RUNTIME_CLASS(PInt)},
		{RUNTIME_CLASS(PFloat), "Float", RUNTIME_CLASS(PBasicType)},
		{RUNTIME_CLASS(PString), "String", RUNTIME_CLASS(PBasicType)},
		{RUNTIME_CLASS(PPointer), "Pointer", RUNTIME_CLASS(PBasicType)},
		{RUNTIME_CLASS(PClassPointer), "ClassPointer", RUNTIME_CLASS(PPointer)},
		{RUNTIME_CLASS(PStatePointer), "StatePointer", RUNTIME_CLASS(PPointer)},
		{RUNTIME_CLASS(PArray), "Array", RUNTIME_CLASS(PCompoundType)},
		{RUNTIME_CLASS(PResizableArray), "ResizableArray", RUNTIME_CLASS(PArray)},
		{RUNTIME_CLASS(PDynArray), "DynArray", RUNTIME_CLASS(PCompoundType)},
		{RUNTIME_CLASS(PMap), "Map", RUNTIME_CLASS(PCompoundType)},
		{RUNTIME_CLASS(PPrototype), "Prototype", RUNTIME_CLASS(PCompoundType)},
		{RUNTIME_CLASS(PNamedType), "NamedType", RUNTIME_CLASS(PCompoundType)},
		{RUNTIME_CLASS(PStruct), "Struct", RUNTIME_CLASS(PNamedType)},
		{RUNTIME_CLASS(PNativeStruct), "NativeStruct", RUNTIME_CLASS(PStruct)},
		{RUNTIME_CLASS(PClass), "Class", RUNTIME_CLASS(PNativeStruct)},
		{RUNTIME_CLASS(PNamespace), "Namespace", RUNTIME_CLASS(PTypeBase)},
		{RUNTIME_CLASS(PSymbol), "Symbol", RUNTIME_CLASS(DObject)},
		{RUNTIME_CLASS(PSymbolConst), "SymbolConst", RUNTIME_CLASS(PSymbol)},
		{RUNTIME_CLASS(PSymbolConstNumeric), "SymbolConstNumeric", RUNTIME_CLASS(PSymbolConst)},
		{RUNTIME_CLASS(PSymbolConstString), "SymbolConstString", RUNTIME_CLASS(PSymbolConst)},
		{RUNTIME_CLASS(PSymbolType), "SymbolType", RUNTIME_CLASS(PSymbol)},
		{RUNTIME_CLASS(PSymbolTreeNode), "SymbolTreeNode", RUNTIME_CLASS(PSymbol)},
		{RUNTIME_CLASS(PSymbolVMFunction), "SymbolVMFunction", RUNTIME_CLASS(PSymbol)},
		{RUNTIME_CLASS(PFunction), "Function", RUNTIME_CLASS(PSymbol)},
		{RUNTIME_CLASS(PField), "Field", RUNTIME_CLASS(PSymbol)},
		{RUNTIME_CLASS(PProperty), "Property", RUNTIME_CLASS(PSymbol)},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// ASSERT rather than EXPECT, because the checks below dereference the class and a null one
		// would crash instead of failing.
		ASSERT_NE(c.cls, nullptr);
		EXPECT_STREQ(c.cls->TypeIdent.GetChars(), c.name);
		EXPECT_EQ(PClass::FindClass(c.name), c.cls);
		EXPECT_EQ(c.cls->Parent, c.parent);
		EXPECT_EQ(c.cls->DescriptiveName(), "Class<" + std::string(c.name) + ">");
	}
	// Only the class pointer kind cannot be made empty.
	EXPECT_EQ(RUNTIME_CLASS(PClassPointer)->NativeConstructor, nullptr);
	// The state pointer kind is the sibling that does have a native constructor, so the null above
	// is particular to the class pointer kind.
	EXPECT_NE(RUNTIME_CLASS(PStatePointer)->NativeConstructor, nullptr);
}

// Only size and alignment come from the arguments. The descriptor starts in no bucket chain and
// under no table metatype, with an empty symbol table, default version and VM ops of zero.
TEST_F(TypesTest, NewTypeHasTheGivenSizeAndNothingElse)
{
	auto *type = new PType(12, 4);
	EXPECT_EQ(type->Size, 12u);
	EXPECT_EQ(type->Align, 4u);
	EXPECT_EQ(type->NextInBucket, nullptr);
	EXPECT_EQ(type->TableMetatype, nullptr);
	EXPECT_EQ(type->TypeSymbols.Entries.CountUsed(), 0u);
	// An empty symbol table still holds one bucket, so Entries.Size is 1 while CountUsed is 0.
	EXPECT_EQ(type->TypeSymbols.Entries.Size, 1u);
	EXPECT_EQ(type->TypeSymbols.ParentTable, nullptr);
	EXPECT_FALSE(type->OnlyAsMember);
	EXPECT_STREQ(type->DescriptiveName(), "Type");
	EXPECT_EQ(type->TypeVersion, VersionInfo());
	EXPECT_EQ(type->VmLoadOp, 0);
	EXPECT_EQ(type->VmStoreOp, 0);
	EXPECT_EQ(type->VmMoveOp, 0);
	EXPECT_EQ(type->VmRegKind, 128);
	EXPECT_EQ(type->VmRegCount, 1);
	// An unfiled type is an ordinary collected object.
	EXPECT_TRUE(InObjectList(type));
}

// Default-constructed base kinds are one byte in size and alignment. PCompoundType reports "Type"
// as its descriptive name, while BasicType and NamedType report their own.
TEST_F(TypesTest, BaseKindsDefaultToOneByte)
{
	struct Case
	{
		PType *type;
		const char *text;
	} cases[] = {
		{new PType, "Type"},
		{new PBasicType, "BasicType"},
		{new PCompoundType, "Type"},
		{new PNamedType, "NamedType"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		EXPECT_EQ(c.type->Size, 1u);
		EXPECT_EQ(c.type->Align, 1u);
		EXPECT_STREQ(c.type->DescriptiveName(), c.text);
	}
}

// The base PType value operations write nothing into the value buffer, add nothing to the special
// or offset lists, and read every value as zero.
TEST_F(TypesTest, BaseValueOperationsDoNothing)
{
	auto *type = new PType(8, 8);
	uint8_t value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	const uint8_t before[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	TArray<FTypeAndOffset> specials;
	TArray<uint32_t> offsets;

	EXPECT_FALSE(type->isNumeric());
	type->SetDefaultValue(value, 0, &specials);
	// Passing a null list is accepted as well as an empty one.
	type->SetDefaultValue(value, 0, nullptr);
	type->SetPointer(value, 0, &offsets);
	type->SetPointerArray(value, 0, &offsets);
	// Even initialising from a source buffer leaves the value untouched, because the base kind
	// copies nothing.
	type->InitializeValue(value, before);
	type->DestroyValue(value);
	type->SetValue(value, 42);
	type->SetValue(value, 4.5);
	EXPECT_EQ(type->GetValueInt(value), 0);
	EXPECT_EQ(type->GetValueFloat(value), 0.0);
	EXPECT_EQ(specials.Size(), 0u);
	EXPECT_EQ(offsets.Size(), 0u);
	// Comparing all 8 bytes shows that none of the calls above wrote through the buffer.
	EXPECT_EQ(memcmp(value, before, sizeof(value)), 0);
}

// These kinds have no identity: GetTypeIDs sets both words to zero, and IsMatch refuses every
// pair, including zeros, so a table lookup never returns them.
TEST_F(TypesTest, KindsWithoutIdentityNeverMatch)
{
	PType *types[] = {new PType, new PErrorType, new PVoidType, new PInt, new PBool, new PEnum, new PFloat,
		new PString};
	for (PType *type : types)
	{
		SCOPED_TRACE(type->GetClass()->TypeIdent.GetChars());
		// The words start at 1, so a GetTypeIDs that left them unset would fail the zero checks.
		uintptr_t id1 = 1, id2 = 1;
		type->GetTypeIDs(id1, id2);
		EXPECT_EQ(id1, 0u);
		EXPECT_EQ(id2, 0u);
		EXPECT_FALSE(type->IsMatch(0, 0));
		EXPECT_FALSE(type->IsMatch(id1, id2));
	}
}

TEST_F(TypesTest, NamedKindsAreIdentifiedByScopeAndName)
{
	auto *scope = new PNamespace(3);
	FName name("Vector9");
	PNamedType *types[] = {new PNamedType(name, scope), new PStruct(name, scope), new PNativeStruct(name, scope)};
	// id1 is the scope pointer as a word and id2 is the name's index. A match needs both words
	// equal.
	const auto scopeWord = reinterpret_cast<uintptr_t>(scope);
	const auto nameWord = uintptr_t(name.GetIndex());

	struct Case
	{
		uintptr_t id1, id2;
		bool match;
	} cases[] = {
		{scopeWord, nameWord, true},
		{0, nameWord, false},
		{scopeWord, uintptr_t(FName("Vector8").GetIndex()), false},
		// Names ignore case, so the lower-case spelling is the same name.
		{scopeWord, uintptr_t(FName("vector9").GetIndex()), true},
		// A scope that differs only in the upper half of the word.
		{scopeWord ^ (uintptr_t(1) << 40), nameWord, false},
	};
	// The same five cases are checked against each of the three named kinds, so PNamedType,
	// PStruct and PNativeStruct share one identity rule. The case that flips bit 40 of the scope
	// word shows that the whole word is compared, not just its low half.
	for (PNamedType *type : types)
	{
		SCOPED_TRACE(type->GetClass()->TypeIdent.GetChars());
		uintptr_t id1, id2;
		type->GetTypeIDs(id1, id2);
		EXPECT_EQ(id1, scopeWord);
		EXPECT_EQ(id2, nameWord);
		for (const Case &c : cases)
			EXPECT_EQ(type->IsMatch(c.id1, c.id2), c.match) << c.id1 << "," << c.id2;
	}

	// A class is a named type without a scope.
	PClass *cls = RUNTIME_CLASS(DTestNode);
	// A class matches only with scope word 0 and its name without the D prefix. Giving it the
	// namespace's scope makes the match fail.
	EXPECT_TRUE(cls->IsMatch(0, uintptr_t(FName("TestNode").GetIndex())));
	EXPECT_FALSE(cls->IsMatch(scopeWord, uintptr_t(FName("TestNode").GetIndex())));
}

// Deleting a struct descriptor deletes every symbol filed in its TypeSymbols. Here two are added,
// so the count must reach exactly 2.
TEST_F(TypesTest, DescriptorsDeleteTheirSymbols)
{
	auto *type = new PStruct(FName("Holder"));
	type->TypeSymbols.AddSymbol(new PCountedSymbol(FName("Max")));
	type->TypeSymbols.AddSymbol(new PCountedSymbol(FName("Min")));
	type->Release();
	// The counter is zeroed only after Release, so only deletions made by the delete below are
	// counted.
	PCountedSymbol::Deleted = 0;
	delete type;
	EXPECT_EQ(PCountedSymbol::Deleted, 2);
}

} // namespace
