// Struct types, fields and properties: layout by AddField, native fields
// and their bit views, field versions, and what structs pass on to their
// members.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/namespaces.h"
#include "objects/typetable.h"
#include "objects/types.h"
#include "objects_testing.h"
#include "platform/i_system.h"

namespace
{

class StructTypesTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		// The built-in type descriptors are built once; a null TypeSInt32 marks that they do not
		// exist yet.
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
	}

	// The message of the recoverable error the call raises, or "" when it
	// raises none.
	template<class F>
	static std::string ErrorOf(F call)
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
};

TEST_F(StructTypesTest, NewStructsTextsAndKinds)
{
	auto *other = Namespaces.NewNamespace(4);
	// Structs are found by name and scope: the same name in another namespace, or as a native
	// struct, is a separate type, and a null scope means the root namespace, so asking again with
	// RootNamespace returns the first.
	PStruct *rooted = NewStruct("Shape", nullptr);
	PStruct *elsewhere = NewStruct("Shape", other);
	PStruct *native = NewNativeStruct("Shape", nullptr);
	EXPECT_NE(rooted, elsewhere);
	EXPECT_NE(rooted, native);
	EXPECT_EQ(NewStruct("Shape", Namespaces.RootNamespace), rooted);
	EXPECT_EQ(rooted->Scope, Namespaces.RootNamespace);
	EXPECT_EQ(elsewhere->Scope, other);
	EXPECT_EQ(rooted->TableMetatype, RUNTIME_CLASS(PStruct));
	EXPECT_EQ(native->TableMetatype, RUNTIME_CLASS(PNativeStruct));

	// Each new struct starts empty, with size 0, alignment 1 and no fields, and only native kinds
	// set HasNativeMembers; the descriptive name shows the type name in angle brackets, and a
	// struct made without a name shows just Struct.
	struct Case
	{
		PStruct *type;
		const char *text;
		bool native;
	} cases[] = {
		{rooted, "Struct<Shape>", false},
		{native, "NativeStruct<Shape>", true},
		{new PStruct, "Struct", false},
		{new PNativeStruct(FName("Loose")), "NativeStruct<Loose>", true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		EXPECT_STREQ(c.type->DescriptiveName(), c.text);
		EXPECT_EQ(c.type->Size, 0u);
		EXPECT_EQ(c.type->Align, 1u);
		EXPECT_EQ(c.type->HasNativeMembers, c.native);
		EXPECT_EQ(c.type->FieldList.Size(), 0u);
	}
}

TEST_F(StructTypesTest, ConstructorAndDestructorFunctionsStartNull)
{
	// Script structs, native structs and class types all start with null constructor and
	// destructor functions.
	PStruct *kinds[] = {NewStruct("WithHooks", nullptr), NewNativeStruct("WithHooks", nullptr),
		RUNTIME_CLASS(DTestNode), RUNTIME_CLASS(PClass)};
	for (PStruct *type : kinds)
	{
		SCOPED_TRACE(type->DescriptiveName());
		EXPECT_EQ(type->mConstructor, nullptr);
		EXPECT_EQ(type->mDestructor, nullptr);
	}
}

TEST_F(StructTypesTest, AddFieldLaysOutMembers)
{
	struct Member
	{
		const char *name;
		PType *type;
		unsigned offset;
	};
	// Each member goes at the next offset rounded up to its own alignment, and Size is rounded up
	// to the largest alignment: a byte at 0 and an int at 4 give 8 with align 4; a bool, a double
	// at 8, a short at 16 and a string at 24 give 32 with align 8; three shorts after a byte start
	// at 2 for a total of 8.
	struct Case
	{
		const char *what;
		std::vector<Member> members;
		unsigned size, align;
	} cases[] = {
		{"byte then int", {{"small", TypeUInt8, 0}, {"word", TypeSInt32, 4}}, 8, 4},
		{"mixed", {{"flag", TypeBool, 0}, {"speed", TypeFloat64, 8}, {"tag", TypeSInt16, 16}, {"text", TypeString, 24}}, 32, 8},
		{"shorts and a float", {{"a", TypeSInt16, 0}, {"b", TypeUInt8, 2}, {"c", TypeFloat32, 4}}, 8, 4},
		{"vector after a byte", {{"a", TypeUInt8, 0}, {"pos", TypeVector3, 8}}, 32, 8},
		{"array", {{"a", TypeUInt8, 0}, {"list", NewArray(TypeSInt16, 3), 2}}, 8, 2},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		auto *type = new PStruct(FName("Layout"));
		for (const Member &m : c.members)
		{
			PField *field = type->AddField(FName(m.name), m.type);
			ASSERT_NE(field, nullptr) << m.name;
			EXPECT_EQ(field->FieldOffset, m.offset) << m.name;
			EXPECT_EQ(field->FieldType, m.type);
			// Plain fields carry BitIndex -1, meaning no bit view.
			EXPECT_EQ(field->BitIndex, -1);
			// Each field is also entered in the struct's symbol table under its name.
			EXPECT_EQ(type->TypeSymbols.FindSymbol(FName(m.name), false), field);
		}
		EXPECT_EQ(type->Size, c.size);
		EXPECT_EQ(type->Align, c.align);
		ASSERT_EQ(type->FieldList.Size(), c.members.size());
		for (size_t i = 0; i < c.members.size(); i++)
			EXPECT_EQ(type->FieldList[i]->Ident, FName(c.members[i].name));
	}
}

TEST_F(StructTypesTest, ANameClashIsRefusedButKeepsTheRoom)
{
	auto *type = new PStruct(FName("Clash"));
	PField *first = type->AddField(FName("value"), TypeUInt8, VFLAG_ReadOnly);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->FieldFlags, uint32_t(VFLAG_ReadOnly));
	// Value differs from value only in case and is refused, yet Size grows to 16 and Align to 8 as
	// if the double had been placed; only the field list and symbols stay unchanged.
	EXPECT_EQ(type->AddField(FName("Value"), TypeFloat64), nullptr);
	EXPECT_EQ(type->Size, 16u);
	EXPECT_EQ(type->Align, 8u);
	EXPECT_EQ(type->FieldList.Size(), 1u);
	EXPECT_EQ(type->TypeSymbols.FindSymbol(FName("value"), false), first);
	// A native field of the same name is refused as well and does not set HasNativeMembers.
	EXPECT_EQ(type->AddNativeField(FName("value"), TypeSInt32, 0), nullptr);
	EXPECT_EQ(type->FieldList.Size(), 1u);
	EXPECT_FALSE(type->HasNativeMembers);
}

TEST_F(StructTypesTest, NativeFieldsKeepTheEnginesLayout)
{
	auto *type = new PStruct(FName("Engine"));
	type->AddField(FName("script"), TypeSInt32);
	// A native field keeps the given offset, gains the Native and Transient flags and leaves Size
	// and Align at the script field's 4.
	PField *native = type->AddNativeField(FName("health"), TypeSInt32, 64, VFLAG_ReadOnly);
	ASSERT_NE(native, nullptr);
	EXPECT_EQ(native->FieldOffset, 64u);
	EXPECT_EQ(native->FieldFlags, uint32_t(VFLAG_ReadOnly | VFLAG_Native | VFLAG_Transient));
	EXPECT_EQ(native->BitIndex, -1);
	EXPECT_EQ(type->Size, 4u);
	EXPECT_EQ(type->Align, 4u);
	EXPECT_TRUE(type->HasNativeMembers);
	EXPECT_EQ(type->FieldList.Size(), 2u);
}

TEST_F(StructTypesTest, BitValuesMakeBoolViews)
{
	// A bit mask turns the field into a bool view of one byte: 0x400 is bit 10, which is bit 2 of
	// the byte at 12 + 1 = 13; the top bit of a 32-bit word is bit 7 of byte 3.
	struct Case
	{
		const char *what;
		PType *type;
		uintptr_t offset;
		int bitvalue;
		uintptr_t viewOffset;
		int bit;
	} cases[] = {
		{"bit 10 of a word", TypeSInt32, 12, 0x400, 13, 2},
		{"bit 0", TypeSInt32, 12, 0x1, 12, 0},
		{"top bit of a byte", TypeUInt8, 3, 0x80, 3, 7},
		{"top bit of a word", TypeUInt32, 0, int(0x80000000u), 3, 7},
		{"bit 9 of a short", TypeUInt16, 20, 0x200, 21, 1},
		// Not a single-bit mask: the highest bit counts.
		{"several bits", TypeSInt32, 0, 0x30, 0, 5},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		auto *type = new PStruct(FName("Flags"));
		PField *field = type->AddNativeField(FName("flag"), c.type, c.offset, 0, c.bitvalue);
		ASSERT_NE(field, nullptr);
		EXPECT_EQ(field->FieldOffset, c.viewOffset);
		EXPECT_EQ(field->BitIndex, c.bit);
		EXPECT_EQ(field->FieldType, TypeBool);
	}
}

TEST_F(StructTypesTest, InvalidBitFieldsAreErrors)
{
	// Masks wider than the type, and types that are not plain integers (name, bool, colour,
	// float), raise the error and leave neither a field nor a symbol behind.
	struct Case
	{
		const char *what;
		PType *type;
		int bitvalue;
	} cases[] = {
		{"past a byte", TypeUInt8, 0x100},
		{"past a short", TypeSInt16, 0x10000},
		{"a name", TypeName, 1},
		{"a bool", TypeBool, 1},
		{"a colour", TypeColor, 0x10},
		{"a float", TypeFloat32, 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		auto *type = new PStruct(FName("BadFlags"));
		EXPECT_EQ(ErrorOf([&] { type->AddNativeField(FName("bFlag"), c.type, 0, 0, c.bitvalue); }),
		    "Trying to create an invalid bit field element: bFlag");
		EXPECT_EQ(type->FieldList.Size(), 0u);
		EXPECT_EQ(type->TypeSymbols.FindSymbol(FName("bFlag"), false), nullptr);
	}
}

// A global variable's field holds the variable's address.
TEST_F(StructTypesTest, FieldOffsetsArePointerSized)
{
	// An offset above 32 bits is kept whole in FieldOffset.
	const uintptr_t high = uintptr_t(0x123456789ABull);
	auto *global = new PField(FName("farAway"), TypeSInt32, VFLAG_Static, high);
	EXPECT_EQ(global->FieldOffset, high);
	EXPECT_EQ(global->BitIndex, -1);

	static int32_t engineFlags = 0;
	const auto address = reinterpret_cast<uintptr_t>(&engineFlags);
	// A static field with a bit mask becomes a bool view at address + 1, bit 2, just as a struct
	// member would.
	auto *view = new PField(FName("engineFlag"), TypeSInt32, VFLAG_Static, address, 0x400);
	EXPECT_EQ(view->FieldOffset, address + 1);
	EXPECT_EQ(view->BitIndex, 2);
	EXPECT_EQ(view->FieldType, TypeBool);

	// The compiler's fold of a member of a held struct: a plain field first,
	// then the member's bit.
	auto *folded = new PField(NAME_None, TypeBool, VFLAG_Native, address + 1, 0);
	// A mask of 0 gives a plain field with BitIndex -1; the bit is then copied from the view.
	EXPECT_EQ(folded->BitIndex, -1);
	folded->BitIndex = view->BitIndex;
	EXPECT_EQ(folded->BitIndex, 2);
	EXPECT_EQ(folded->FieldType, TypeBool);

	// A default-constructed field has zero offset, no type, no flags and BitIndex 0 rather than
	// -1.
	auto *empty = new PField;
	EXPECT_EQ(empty->FieldOffset, 0u);
	EXPECT_EQ(empty->FieldType, nullptr);
	EXPECT_EQ(empty->FieldFlags, 0u);
	EXPECT_EQ(empty->BitIndex, 0);
}

TEST_F(StructTypesTest, FieldVersions)
{
	auto *newType = new PStruct(FName("Newer"));
	newType->TypeVersion = "4.8";
	// A field's version is the later of SinceVersion and its type's TypeVersion, and a deprecated
	// field whose type is older reports 0.0.0; revisions count, so 4.8.1 beats the type's 4.8.0,
	// and 4.10 ranks above 4.8.
	struct Case
	{
		const char *what;
		const char *since;
		uint32_t flags;
		PType *type;
		const char *expected;
	} cases[] = {
		{"deprecated", "4.5.0", VFLAG_Deprecated, TypeSInt32, "0.0.0"},
		{"plain", "4.5.0", 0, TypeSInt32, "4.5.0"},
		{"newer type wins", "4.5.0", 0, newType, "4.8.0"},
		{"deprecated, newer type", "4.5.0", VFLAG_Deprecated, newType, "4.8.0"},
		{"older type", "4.10", 0, newType, "4.10.0"},
		{"revision counts", "4.8.1", 0, newType, "4.8.1"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		auto *field = new PField(FName("versioned"), c.type, c.flags);
		field->SinceVersion = c.since;
		VersionInfo expected;
		expected = c.expected;
		EXPECT_EQ(field->GetVersion(), expected);
	}
}

TEST_F(StructTypesTest, DefaultsAndPointersSkipTransientFields)
{
	PType *nodePtr = NewPointer(RUNTIME_CLASS(DTestNode));
	auto *type = new PStruct(FName("Mixed"));
	type->AddField(FName("name"), TypeString);
	type->AddField(FName("scratch"), TypeString, VFLAG_Transient);
	type->AddField(FName("target"), nodePtr);
	type->AddField(FName("lastTarget"), nodePtr, VFLAG_Transient);
	type->AddField(FName("count"), TypeSInt32);

	// Base offset 8 is passed so the test can see it added to every reported offset.
	alignas(8) uint8_t block[64] = {};
	TArray<FTypeAndOffset> specials;
	type->SetDefaultValue(block, 8, &specials);
	// Only the non-transient string is reported, at base 8 plus its offset 0; the transient
	// scratch string is skipped.
	ASSERT_EQ(specials.Size(), 1u);
	EXPECT_EQ(specials[0].Type, TypeString);
	EXPECT_EQ(specials[0].Offset, 8u);
	// SetDefaultValue built the string inside block, so it is destroyed here.
	TypeString->DestroyValue(block + 8);

	TArray<uint32_t> pointers;
	type->SetPointer(block, 8, &pointers);
	ASSERT_EQ(pointers.Size(), 1u);
	// target sits after the two strings, at 8 + 2 * sizeof(FString); the transient lastTarget is
	// not listed.
	EXPECT_EQ(pointers[0], 8u + 2 * sizeof(FString));

	// Nested: a struct member of a struct.
	auto *outer = new PStruct(FName("Outer"));
	outer->AddField(FName("id"), TypeSInt32);
	outer->AddField(FName("inner"), type);
	specials.Clear();
	// With a null base, inner starts at 8 after id, so its name string is reported there.
	outer->SetDefaultValue(nullptr, 0, &specials);
	ASSERT_EQ(specials.Size(), 1u);
	EXPECT_EQ(specials[0].Offset, 8u);
}

TEST_F(StructTypesTest, APropertyTakesOverItsFields)
{
	auto *type = new PStruct(FName("Props"));
	TArray<PField *> fields;
	fields.Push(type->AddField(FName("x"), TypeFloat64));
	fields.Push(type->AddField(FName("y"), TypeFloat64));
	// The property takes the fields out of the passed array, leaving it empty, and keeps their
	// order.
	auto *prop = new PProperty(FName("Position"), fields);
	EXPECT_EQ(fields.Size(), 0u);
	ASSERT_EQ(prop->PropertyFields.Size(), 2u);
	EXPECT_EQ(prop->PropertyFields[1]->Ident, FName("y"));
	EXPECT_EQ(prop->Ident, FName("Position"));
}

} // namespace
