// Pointer, array, map and prototype types: interning by their factories,
// texts, sizes, opcodes and value operations.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/namespaces.h"
#include "objects/typetable.h"
#include "objects/types.h"
#include "objects_testing.h"
#include "platform/i_system.h"
#include "support/name_spellings.h"

namespace
{

// The struct's text is checked as "Pair"; another file names a field "pair".
const FNameSpellings CompoundTypesSpellings{"Pair"};

// Fixture for compound types. It runs the type init only when the globals are missing, taking a
// null TypeSInt32 as the sign, for example after a shutdown cleared them.
class CompoundTypesTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
	}

	// Copies the listed types into a new TArray, in order. An empty list gives an empty array.
	static TArray<PType *> List(std::initializer_list<PType *> types)
	{
		TArray<PType *> list;
		for (PType *type : types)
			list.Push(type);
		return list;
	}
};

TEST_F(CompoundTypesTest, FactoriesInternByIdentity)
{
	// Worked stride: a 6-byte element aligned to 4 is padded to an 8-byte stride, so three of them
	// take 24 bytes. ItemStride is checked further down.
	PType *odd = new PType(6, 4); // a 6-byte element aligned to 4
	PClass *node = RUNTIME_CLASS(DTestNode);
	struct Case
	{
		const char *what;
		PType *first, *again, *other; // other: another identity, or null
		const char *text;
		unsigned size, align;
	} cases[] = {
		{"array of 3", NewArray(TypeSInt32, 3), NewArray(TypeSInt32, 3), NewArray(TypeSInt32, 4), "Array<SInt4>[3]", 12, 4},
		{"2-byte elements", NewArray(TypeSInt16, 3), NewArray(TypeSInt16, 3), NewArray(TypeUInt16, 3), "Array<SInt2>[3]", 6, 2},
		{"bytes", NewArray(TypeUInt8, 5), NewArray(TypeUInt8, 5), nullptr, "Array<UInt1>[5]", 5, 1},
		{"padded stride", NewArray(odd, 3), NewArray(odd, 3), nullptr, "Array<Type>[3]", 24, 4},
		{"resizable", NewResizableArray(TypeFloat64), NewResizableArray(TypeFloat64), NewArray(TypeFloat64, 0), "ResizableArray<Float8>", 0, 8},
		{"pointer", NewPointer(TypeSInt32), NewPointer(TypeSInt32, false), NewPointer(TypeSInt32, true), "Pointer<SInt4>", 8, 8},
		{"read-only pointer", NewPointer(TypeSInt32, true), NewPointer(TypeSInt32, true), nullptr, "Pointer<readonly SInt4>", 8, 8},
		{"class pointer", NewClassPointer(node), NewClassPointer(node), NewClassPointer(RUNTIME_CLASS(DTestNodeA)), "ClassPointer<TestNode>", 8, 8},
		{"dynamic array", NewDynArray(TypeString), NewDynArray(TypeString), NewDynArray(TypeName), "DynArray<String>", 16, 8},
		{"map", NewMap(TypeName, TypeSInt32), NewMap(TypeName, TypeSInt32), NewMap(TypeSInt32, TypeName), "Map<Name, SInt4>", 24, 8},
		{"struct", NewStruct("Pair", nullptr), NewStruct("pair", nullptr), NewNativeStruct("Pair", nullptr), "Struct<Pair>", 0, 1},
	};
	// Each row asks the factory twice with the same identity and once with a different one. For
	// example, the default pointer is not read-only, struct names match in either case, a native
	// struct of the same name is another type, and a resizable array is not a fixed array of 0.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		EXPECT_EQ(c.first, c.again);
		// Rows without another identity compare against null, which any real descriptor passes.
		EXPECT_NE(c.first, c.other);
		EXPECT_STREQ(c.first->DescriptiveName(), c.text);
		EXPECT_EQ(c.first->Size, c.size);
		EXPECT_EQ(c.first->Align, c.align);
		// Factory-made descriptors are kept out of the object list.
		EXPECT_FALSE(InObjectList(c.first)) << "the table owns it";
	}
	// The sizes of the dynamic array and map descriptors above, 16 and 24, are the sizes of these
	// container headers on this host.
	EXPECT_EQ(sizeof(TArray<int>), 16u);
	EXPECT_EQ(sizeof(TMap<int, int>), 24u);
	EXPECT_EQ(static_cast<PArray *>(NewArray(odd, 3))->ItemStride, 8u);
}

TEST_F(CompoundTypesTest, ClassPointersIgnoreTheFirstWord)
{
	PClass *node = RUNTIME_CLASS(DTestNode);
	PClassPointer *ptr = NewClassPointer(node);
	const auto restriction = reinterpret_cast<uintptr_t>(node);
	// Any first word matches, including 0, an arbitrary number and the PClass class itself. Only
	// the restriction decides.
	for (uintptr_t id1 : {uintptr_t(0), uintptr_t(12345), reinterpret_cast<uintptr_t>(RUNTIME_CLASS(PClass))})
		EXPECT_TRUE(ptr->IsMatch(id1, restriction)) << id1;
	// Lookup under the PClass first word and the node restriction finds the same class pointer.
	EXPECT_EQ(TypeTable.FindType(RUNTIME_CLASS(PClassPointer), reinterpret_cast<uintptr_t>(RUNTIME_CLASS(PClass)),
	              restriction, nullptr),
	    ptr);
	EXPECT_EQ(ptr->TargetType, RUNTIME_CLASS(PClass));
	EXPECT_EQ(ptr->RestrictedTo, node);
	EXPECT_FALSE(ptr->IsReadOnly);
}

TEST_F(CompoundTypesTest, ThePrototypesListsAreItsIdentity)
{
	// A prototype's identity is its return list plus its argument list, compared by contents and
	// not by array storage.
	TArray<PType *> args = List({TypeSInt32, TypeString});
	PPrototype *proto = NewPrototype(List({TypeBool}), args);
	EXPECT_EQ(NewPrototype(List({TypeBool}), List({TypeSInt32, TypeString})), proto);
	// The prototype keeps its own copies.
	EXPECT_NE(proto->ArgTypes.Data(), args.Data());
	// Clearing the caller's array leaves the prototype's own copy intact, so fresh lists with the
	// same contents still find it.
	args.Clear();
	EXPECT_EQ(NewPrototype(List({TypeBool}), List({TypeSInt32, TypeString})), proto);

	struct Case
	{
		const char *what;
		TArray<PType *> rets, args;
	} others[] = {
		{"other return", List({TypeSInt32}), List({TypeSInt32, TypeString})},
		{"no return", List({}), List({TypeSInt32, TypeString})},
		{"two returns", List({TypeBool, TypeBool}), List({TypeSInt32, TypeString})},
		{"arguments swapped", List({TypeBool}), List({TypeString, TypeSInt32})},
		{"fewer arguments", List({TypeBool}), List({TypeSInt32})},
	};
	// Each row changes the count or the order of one list, and each must give another prototype.
	for (Case &c : others)
		EXPECT_NE(NewPrototype(c.rets, c.args), proto) << c.what;

	// A prototype has no text of its own and reads as "Type". Its register kind 128 is the one the
	// error and void markers have in the scalar tests.
	EXPECT_STREQ(proto->DescriptiveName(), "Type");
	EXPECT_EQ(proto->Size, 1u);
	EXPECT_EQ(proto->VmRegKind, 128);
}

TEST_F(CompoundTypesTest, PrototypeMarkingCostsAPointerPerType)
{
	auto *empty = new PPrototype;
	auto *three = new PPrototype(List({TypeBool}), List({TypeSInt32, TypeString}));
	// Worked: one return and two arguments are three types, so 24 more bytes with 8-byte pointers.
	EXPECT_EQ(three->PropagateMark() - empty->PropagateMark(), 3 * sizeof(void *));
}

TEST_F(CompoundTypesTest, PointerOpcodesFollowTheTarget)
{
	struct Case
	{
		const char *what;
		PPointer *type;
		int load, store;
		// Pointers to classes and class pointers report the offset. Null, struct, integer and
		// state pointers report nothing.
		bool listed; // SetPointer reports it
	} cases[] = {
		{"null pointer", TypeNullPtr, 33, 54, false},
		{"thinker class", NewPointer(RUNTIME_CLASS(DTestThinker)), 29, 54, true},
		{"DThinker itself", NewPointer(RUNTIME_CLASS(DThinker)), 29, 54, true},
		{"other class", NewPointer(RUNTIME_CLASS(DTestNode)), 29, 56, true},
		{"struct", NewPointer(NewStruct("Target", nullptr)), 33, 54, false},
		{"integer", NewPointer(TypeSInt32), 33, 54, false},
		{"class pointer", NewClassPointer(RUNTIME_CLASS(DTestNode)), 31, 54, true},
		{"state pointer", TypeState, 33, 54, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// Load opcode 29 for pointers to classes, 31 for class pointers and 33 for the rest. Store
		// opcode 56 appears only for the non-thinker class; the thinkers use 54 like the rest.
		EXPECT_EQ(c.type->VmLoadOp, c.load);
		EXPECT_EQ(c.type->VmStoreOp, c.store);
		EXPECT_EQ(c.type->VmMoveOp, 66);
		EXPECT_EQ(c.type->VmRegKind, 3);
		EXPECT_EQ(c.type->Size, sizeof(void *));
		TArray<uint32_t> offsets;
		// Base null and offset 40, so a listed pointer reports exactly 40.
		c.type->SetPointer(nullptr, 40, &offsets);
		EXPECT_EQ(offsets.Size(), c.listed ? 1u : 0u);
		if (c.listed)
		{
			EXPECT_EQ(offsets[0], 40u);
		}
	}
	EXPECT_STREQ(TypeNullPtr->DescriptiveName(), "NullPointer");
	// The null pointer has no target at all.
	EXPECT_EQ(TypeNullPtr->TargetType, nullptr);
}

TEST_F(CompoundTypesTest, TheStatePointerIsNeverAPlainPointer)
{
	// The state pointer has its own class and is filed under that metatype. A read-only plain
	// pointer to the same native struct is therefore another descriptor with another text.
	ASSERT_NE(TypeState, nullptr);
	EXPECT_STREQ(TypeState->DescriptiveName(), "Pointer<State>");
	EXPECT_TRUE(TypeState->IsReadOnly);
	EXPECT_EQ(TypeState->TargetType, NewNativeStruct(NAME_State, nullptr));
	EXPECT_EQ(static_cast<PStruct *>(TypeState->TargetType)->Scope, Namespaces.RootNamespace);
	EXPECT_EQ(TypeState->TableMetatype, RUNTIME_CLASS(PStatePointer));
	PPointer *plain = NewPointer(TypeState->TargetType, true);
	EXPECT_NE(plain, TypeState);
	EXPECT_EQ(plain->GetClass(), RUNTIME_CLASS(PPointer));
	EXPECT_STREQ(plain->DescriptiveName(), "Pointer<readonly NativeStruct<State>>");
}

TEST_F(CompoundTypesTest, PointersTakeTheirTargetsVersion)
{
	// Built with new rather than a factory, so nothing here is filed in the table.
	auto *target = new PStruct(FName("Versioned"));
	target->TypeVersion = "4.2.1";
	auto *ptr = new PPointer(target);
	// The pointer takes its target's version when it is constructed.
	EXPECT_EQ(ptr->TypeVersion, target->TypeVersion);

	PClass *cls = RUNTIME_CLASS(DTestOther);
	VersionInfo saved = cls->TypeVersion;
	cls->TypeVersion = "3.7";
	auto *clsptr = new PClassPointer(cls);
	EXPECT_EQ(clsptr->TypeVersion, cls->TypeVersion);
	// The class's version is put back so later cases see it unchanged.
	cls->TypeVersion = saved;

	// Arrays do not take their element's version and keep the default VersionInfo.
	EXPECT_EQ(NewArray(target, 2)->TypeVersion, VersionInfo());
}

TEST_F(CompoundTypesTest, ClassPointerCompatibility)
{
	// Accepts the same or a derived restriction. It refuses an ancestor restriction, an unrelated
	// class, a plain pointer, a non-pointer and null.
	PClassPointer *base = NewClassPointer(RUNTIME_CLASS(DTestNode));
	struct Case
	{
		const char *what;
		PType *other;
		bool compatible;
	} cases[] = {
		{"same restriction", base, true},
		{"derived restriction", NewClassPointer(RUNTIME_CLASS(DTestNodeA)), true},
		{"ancestor restriction", NewClassPointer(RUNTIME_CLASS(DObject)), false},
		{"unrelated restriction", NewClassPointer(RUNTIME_CLASS(DTestOther)), false},
		{"plain pointer to a class", NewPointer(RUNTIME_CLASS(DTestNodeA)), false},
		{"integer", TypeSInt32, false},
		{"null", nullptr, false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(base->isCompatible(c.other), c.compatible) << c.what;
}

// The element's storage picks the native method struct. Bool shares the byte form with UInt8, Name
// shares the 32-bit form, and every pointer kind shares one.
TEST_F(CompoundTypesTest, DynamicArrayMethodStructs)
{
	struct Case
	{
		PType *element;
		const char *backing;
	} cases[] = {
		{TypeSInt32, "DynArray_I32"},
		{TypeUInt8, "DynArray_I8"},
		{TypeBool, "DynArray_I8"},
		{TypeSInt16, "DynArray_I16"},
		{TypeName, "DynArray_I32"},
		{TypeFloat64, "DynArray_F64"},
		{TypeFloat32, "DynArray_F32"},
		{TypeString, "DynArray_String"},
		{NewPointer(RUNTIME_CLASS(DTestNode)), "DynArray_Ptr"},
		{NewClassPointer(RUNTIME_CLASS(DTestNode)), "DynArray_Ptr"},
		{TypeState, "DynArray_Ptr"},
		// The vectors are float-register values too; the name takes their size.
		{TypeVector3, "DynArray_F192"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.backing);
		PDynArray *array = NewDynArray(c.element);
		EXPECT_EQ(array->ItemType, c.element);
		ASSERT_NE(array->MethodStruct, nullptr);
		// The factory returns the filed native struct of that name, so equal storage gives one
		// shared method struct.
		EXPECT_EQ(array->MethodStruct, NewNativeStruct(FName(c.backing), nullptr));
		EXPECT_TRUE(array->MethodStruct->IsKindOf(RUNTIME_CLASS(PNativeStruct)));
		// Dynamic arrays use register kind 128, like prototypes.
		EXPECT_EQ(array->VmRegKind, 128);
	}
	EXPECT_EQ(NewDynArray(TypeBool)->MethodStruct, NewDynArray(TypeUInt8)->MethodStruct);
}

TEST_F(CompoundTypesTest, DynamicArraysOfAggregatesAreRefused)
{
	// A struct, a fixed array, a map and void each raise the error below.
	PType *refused[] = {NewStruct("Blob", nullptr), NewArray(TypeSInt32, 2), NewMap(TypeName, TypeName), TypeVoid};
	for (PType *element : refused)
	{
		SCOPED_TRACE(element->DescriptiveName());
		try
		{
			NewDynArray(element);
			// Reached only when no error was raised.
			ADD_FAILURE() << "no error";
		}
		catch (const CRecoverableError &err)
		{
			EXPECT_STREQ(err.GetMessage(), "Unsupported dynamic array requested");
		}
		// A refused request leaves nothing filed under the dynamic-array metatype for that
		// element.
		EXPECT_EQ(TypeTable.FindType(RUNTIME_CLASS(PDynArray), reinterpret_cast<uintptr_t>(element), 0, nullptr), nullptr);
	}
}

TEST_F(CompoundTypesTest, DynamicArrayValues)
{
	PDynArray *strings = NewDynArray(TypeString);
	TArray<FString> def;
	def.Push("first text");
	def.Push("second text");

	TArray<FString> copy; // constructed over by the type
	// The copy gets its own storage with capacity equal to the count, 2 here. Its strings share
	// their character buffers with the default's.
	strings->InitializeValue(&copy, &def);
	ASSERT_EQ(copy.Size(), 2u);
	EXPECT_EQ(copy.Max(), 2u);
	EXPECT_NE(copy.Data(), def.Data());
	for (unsigned i = 0; i < 2; i++)
	{
		EXPECT_STREQ(copy[i].GetChars(), def[i].GetChars());
		EXPECT_EQ(copy[i].GetChars(), def[i].GetChars()) << "buffers are shared";
	}
	// DestroyValue frees the storage and resets the header to null data with zero size and
	// capacity. The default is left as it was.
	strings->DestroyValue(&copy);
	EXPECT_EQ(copy.Data(), nullptr);
	EXPECT_EQ(copy.Size(), 0u);
	EXPECT_EQ(copy.Max(), 0u);
	EXPECT_STREQ(def[1].GetChars(), "second text");

	// An empty default and a missing default both give an empty array.
	TArray<FString> empty;
	// An empty default allocates nothing, and so does a null default.
	strings->InitializeValue(&copy, &empty);
	EXPECT_EQ(copy.Data(), nullptr);
	strings->InitializeValue(&copy, nullptr);
	EXPECT_EQ(copy.Data(), nullptr);
	strings->DestroyValue(&copy);
	EXPECT_EQ(copy.Max(), 0u);

	PDynArray *ints = NewDynArray(TypeSInt32);
	TArray<int> idef;
	for (int v : {7, -8, 9})
		idef.Push(v);
	TArray<int> icopy;
	// The int array goes through the same path: three elements copied into separate storage.
	ints->InitializeValue(&icopy, &idef);
	ASSERT_EQ(icopy.Size(), 3u);
	EXPECT_EQ(icopy[1], -8);
	EXPECT_NE(icopy.Data(), idef.Data());
	ints->DestroyValue(&icopy);
	EXPECT_EQ(icopy.Data(), nullptr);

	// Defaults: the header zeroed, the array listed for construction.
	uint8_t block[32];
	// Filled with 0x5A so any byte the call leaves alone stays visible.
	memset(block, 0x5A, sizeof(block));
	TArray<FTypeAndOffset> specials;
	// Worked range: at offset 8 the 16-byte header covers bytes 8 to 23, which become zero, and
	// every other byte keeps 0x5A. One construction entry is listed, with this type and offset 8.
	ints->SetDefaultValue(block, 8, &specials);
	for (size_t i = 0; i < sizeof(block); i++)
		EXPECT_EQ(block[i], (i >= 8 && i < 24) ? 0 : 0x5A) << i;
	ASSERT_EQ(specials.Size(), 1u);
	EXPECT_EQ(specials[0].Type, ints);
	EXPECT_EQ(specials[0].Offset, 8u);
}

TEST_F(CompoundTypesTest, FixedArraysPassDefaultsAndPointersToTheirElements)
{
	PArray *strings = NewArray(TypeString, 3);
	TArray<FTypeAndOffset> specials;
	// Even with a null base, each element gets its own entry. With 8-byte strings they sit at 16,
	// 24 and 32.
	strings->SetDefaultValue(nullptr, 16, &specials);
	ASSERT_EQ(specials.Size(), 3u);
	for (unsigned i = 0; i < 3; i++)
		EXPECT_EQ(specials[i].Offset, 16 + i * sizeof(FString));

	PArray *objects = NewArray(NewPointer(RUNTIME_CLASS(DTestNode)), 2);
	TArray<uint32_t> offsets;
	// Two object-pointer elements at offset 100 with an 8-byte stride report 100 and 108.
	objects->SetPointer(nullptr, 100, &offsets);
	ASSERT_EQ(offsets.Size(), 2u);
	EXPECT_EQ(offsets[0], 100u);
	EXPECT_EQ(offsets[1], 108u);
}

// A dynamic array of object pointers inside a fixed-array or struct member
// must reach the array-pointer list, or the collector frees what it holds.
TEST_F(CompoundTypesTest, NestedObjectArraysReachTheArrayPointerList)
{
	// The dynamic array of object pointers whose offsets should be reported.
	PDynArray *nodes = NewDynArray(NewPointer(RUNTIME_CLASS(DTestNode)));
	PStruct *holder = NewStruct("NodeHolder", nullptr);
	holder->AddField(FName("count"), TypeSInt32);
	holder->AddField(FName("nodes"), nodes);
	// The transient copy is a third field but must not be reported.
	holder->AddField(FName("scratch"), nodes, VFLAG_Transient);
	ASSERT_EQ(holder->FieldList.Size(), 3u);

	struct Case
	{
		const char *what;
		PType *type;
		std::vector<uint32_t> offsets;
	} cases[] = {
		{"object pointers", nodes, {4}},
		{"class pointers", NewDynArray(NewClassPointer(RUNTIME_CLASS(DTestNode))), {}},
		{"state pointers", NewDynArray(TypeState), {}},
		{"strings", NewDynArray(TypeString), {}},
		{"struct member", holder, {4 + 8}},
		{"array of structs", NewArray(holder, 2), {4 + 8, 4 + 8 + 40}},
		{"array of arrays", NewArray(nodes, 2), {4, 4 + 16}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		TArray<uint32_t> offsets;
		// Base null and starting offset 4, which every expected offset includes.
		c.type->SetPointerArray(nullptr, 4, &offsets);
		EXPECT_EQ(std::vector<uint32_t>(offsets.begin(), offsets.end()), c.offsets);
	}
	EXPECT_EQ(holder->Size, 40u);
}

} // namespace
