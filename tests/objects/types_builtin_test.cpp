// The built-in types and type names that every start makes, and their
// renewal after a shutdown of the class system.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/namespaces.h"
#include "objects/typetable.h"
#include "objects/types.h"
#include "objects_testing.h"

namespace
{

// Walks every hash bucket of the type table and follows each bucket's chain through NextInBucket.
// It matches on pointer identity only, so another descriptor with the same text does not count. A
// null head means an empty bucket and skips the inner loop.
bool InTable(const PType *wanted)
{
	for (PType *head : TypeTable.TypeHash)
	{
		for (PType *type = head; type != nullptr; type = type->NextInBucket)
		{
			if (type == wanted)
				return true;
		}
	}
	return false;
}

// Fixture for the built-in types. Every case starts from the types and root names exactly as
// start-up makes them, whatever earlier cases removed or added.
class BuiltinTypesTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		// The base fixture's setup runs first, and only then the restart.
		ObjectTest::SetUp();
		// The types and names as start-up makes them: earlier cases may have
		// removed the root namespace's symbols.
		RestartClassesAndTypes();
	}

	// What the engine's restart path does: shutdown, then both inits.
	static void Restart()
	{
		// Order matters here. The shutdown comes first, then a full collection. bShutdown is then
		// cleared so StaticInit may run again. The test class's array-pointer offsets are set
		// again right after the class init. The type init runs last, the same sequence
		// ShutdownClearsTheGlobals spells out step by step.
		PClass::StaticShutdown();
		GC::FullGC();
		PClass::bShutdown = false;
		PClass::StaticInit();
		RUNTIME_CLASS(DTestNode)->ArrayPointerOffsets = DTestNode::ArrayOffsets;
		PType::StaticInit();
	}

	// Checks one row per built-in global. Each global must be non-null, be an instance of the
	// expected class, be filed under that same metatype and be found in the table. It must also
	// have the expected text, size and alignment. The factory checks after the loop then show that
	// asking for the same identity returns the very global.
	static void CheckGlobals()
	{
		struct Case
		{
			const char *what;
			PType *type;
			PClass *kind;
			const char *text;
			// Expected size and alignment in bytes. For example, TypeAuto differs from TypeError
			// only by its alignment of 2, and TypeColorStruct is 4 bytes at alignment 1.
			unsigned size, align;
		} cases[] = {
			{"TypeError", TypeError, RUNTIME_CLASS(PErrorType), "Type", 0, 1},
			{"TypeAuto", TypeAuto, RUNTIME_CLASS(PErrorType), "Type", 0, 2},
			{"TypeVoid", TypeVoid, RUNTIME_CLASS(PVoidType), "Type", 0, 1},
			{"TypeSInt8", TypeSInt8, RUNTIME_CLASS(PInt), "SInt1", 1, 1},
			{"TypeUInt8", TypeUInt8, RUNTIME_CLASS(PInt), "UInt1", 1, 1},
			{"TypeSInt16", TypeSInt16, RUNTIME_CLASS(PInt), "SInt2", 2, 2},
			{"TypeUInt16", TypeUInt16, RUNTIME_CLASS(PInt), "UInt2", 2, 2},
			{"TypeSInt32", TypeSInt32, RUNTIME_CLASS(PInt), "SInt4", 4, 4},
			{"TypeUInt32", TypeUInt32, RUNTIME_CLASS(PInt), "UInt4", 4, 4},
			{"TypeBool", TypeBool, RUNTIME_CLASS(PBool), "Bool", 1, 1},
			{"TypeFloat32", TypeFloat32, RUNTIME_CLASS(PFloat), "Float4", 4, 4},
			{"TypeFloat64", TypeFloat64, RUNTIME_CLASS(PFloat), "Float8", 8, 8},
			{"TypeString", TypeString, RUNTIME_CLASS(PString), "String", 8, 8},
			{"TypeName", TypeName, RUNTIME_CLASS(PName), "Name", 4, 4},
			{"TypeSound", TypeSound, RUNTIME_CLASS(PSound), "Sound", 4, 4},
			{"TypeColor", TypeColor, RUNTIME_CLASS(PColor), "Color", 4, 4},
			{"TypeState", TypeState, RUNTIME_CLASS(PStatePointer), "Pointer<State>", 8, 8},
			{"TypeStateLabel", TypeStateLabel, RUNTIME_CLASS(PStateLabel), "StateLabel", 4, 4},
			{"TypeNullPtr", TypeNullPtr, RUNTIME_CLASS(PPointer), "NullPointer", 8, 8},
			{"TypeSpriteID", TypeSpriteID, RUNTIME_CLASS(PSpriteID), "SpriteID", 4, 4},
			{"TypeTextureID", TypeTextureID, RUNTIME_CLASS(PTextureID), "TextureID", 4, 4},
			{"TypeVoidPtr", TypeVoidPtr, RUNTIME_CLASS(PPointer), "Pointer<Type>", 8, 8},
			{"TypeColorStruct", TypeColorStruct, RUNTIME_CLASS(PStruct), "Struct<@ColorStruct>", 4, 1},
			{"TypeStringStruct", TypeStringStruct, RUNTIME_CLASS(PNativeStruct), "NativeStruct<Stringstruct>", 0, 1},
			{"TypeFont", TypeFont, RUNTIME_CLASS(PPointer), "Pointer<NativeStruct<Font>>", 8, 8},
			{"TypeVector2", TypeVector2, RUNTIME_CLASS(PStruct), "Struct<Vector2>", 16, 8},
			{"TypeVector3", TypeVector3, RUNTIME_CLASS(PStruct), "Struct<Vector3>", 24, 8},
		};
		for (const Case &c : cases)
		{
			// Tags every failure in this pass with the global's name.
			SCOPED_TRACE(c.what);
			// A null global stops this helper before the dereferences below, and the test is
			// marked failed.
			ASSERT_NE(c.type, nullptr);
			EXPECT_EQ(c.type->GetClass(), c.kind);
			// Each is filed under its own kind.
			EXPECT_EQ(c.type->TableMetatype, c.kind);
			EXPECT_TRUE(InTable(c.type));
			EXPECT_STREQ(c.type->DescriptiveName(), c.text);
			EXPECT_EQ(c.type->Size, c.size);
			EXPECT_EQ(c.type->Align, c.align);
		}
		EXPECT_EQ(TypeVoidPtr->TargetType, TypeVoid);
		// NewNativeStruct with an already filed name gives back the filed descriptor, so equality
		// shows the font pointer's target is that interned struct.
		EXPECT_EQ(TypeFont->TargetType, NewNativeStruct("Font", nullptr));
		EXPECT_EQ(TypeStringStruct, NewNativeStruct("Stringstruct", nullptr));
		// The colour struct is filed under the name "@ColorStruct", so the factory finds it by
		// that exact name.
		EXPECT_EQ(TypeColorStruct, NewStruct("@ColorStruct", nullptr));
		EXPECT_EQ(TypeState->TargetType, NewNativeStruct("State", nullptr));
		// The vectors have no scope, unlike the colour struct, which sits in the root namespace.
		EXPECT_EQ(TypeVector2->Scope, nullptr);
		EXPECT_EQ(TypeVector3->Scope, nullptr);
	}
};

TEST_F(BuiltinTypesTest, TheGlobals)
{
	// Checks the globals as start-up left them, with no restart in between.
	CheckGlobals();
}

TEST_F(BuiltinTypesTest, TheColourStructMatchesAColourValuesBytes)
{
	const char *names[] = {"b", "g", "r", "a"};
	// Four fields, b, g, r and a in that order, each one byte at offsets 0 to 3.
	ASSERT_EQ(TypeColorStruct->FieldList.Size(), 4u);
	for (unsigned i = 0; i < 4; i++)
	{
		PField *field = TypeColorStruct->FieldList[i];
		EXPECT_EQ(field->Ident, FName(names[i]));
		EXPECT_EQ(field->FieldType, TypeUInt8);
		EXPECT_EQ(field->FieldOffset, i);
	}
	EXPECT_EQ(TypeColorStruct->Scope, Namespaces.RootNamespace);
	// 0xAARRGGBB stored little-endian.
	const uint32_t colour = 0x80FF4010;
	// Worked bytes: 0x80FF4010 stored little-endian is 10 40 FF 80, so the red field's offset 2
	// picks 0xFF. The check assumes a little-endian host.
	const auto *bytes = reinterpret_cast<const uint8_t *>(&colour);
	// The cast assumes the "r" symbol exists and is a field, which the loop above already
	// required.
	auto *red = static_cast<PField *>(TypeColorStruct->TypeSymbols.FindSymbol(NAME_r, false));
	EXPECT_EQ(bytes[red->FieldOffset], 0xFF);
}

// Each vector is a row of doubles at 8-byte steps. For example, Vector3's Z sits at 16, which
// gives the size of 24 that CheckGlobals expects.
TEST_F(BuiltinTypesTest, TheVectors)
{
	struct Case
	{
		PStruct *type;
		std::vector<const char *> fields;
		int load, store, move, regcount;
	} cases[] = {
		{TypeVector2, {"X", "Y"}, 35, 58, 67, 2},
		{TypeVector3, {"X", "Y", "Z"}, 37, 60, 68, 3},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.type->DescriptiveName());
		ASSERT_EQ(c.type->FieldList.Size(), c.fields.size());
		for (unsigned i = 0; i < c.fields.size(); i++)
		{
			EXPECT_EQ(c.type->FieldList[i]->Ident, FName(c.fields[i]));
			EXPECT_EQ(c.type->FieldList[i]->FieldType, TypeFloat64);
			EXPECT_EQ(c.type->FieldList[i]->FieldOffset, 8 * i);
		}
		EXPECT_EQ(c.type->VmLoadOp, c.load);
		EXPECT_EQ(c.type->VmStoreOp, c.store);
		EXPECT_EQ(c.type->VmMoveOp, c.move);
		// Register kind 1 is the one PFloat uses in the scalar tests, and the register count
		// equals the number of components.
		EXPECT_EQ(c.type->VmRegKind, 1);
		EXPECT_EQ(c.type->VmRegCount, c.regcount);
	}
	// Vector2 holds only X and Y. Vector3 holds four symbols: X, Y, Z and the XY alias checked
	// below.
	EXPECT_EQ(TypeVector2->TypeSymbols.Entries.CountUsed(), 2u);
	EXPECT_EQ(TypeVector3->TypeSymbols.Entries.CountUsed(), 4u);
	// XY is a Vector2 field at offset 0, so it overlays X and Y. It carries only the transient
	// flag and a BitIndex of -1.
	auto *xy = dyn_cast<PField>(TypeVector3->TypeSymbols.FindSymbol(NAME_XY, false));
	ASSERT_NE(xy, nullptr);
	EXPECT_EQ(xy->FieldType, TypeVector2);
	EXPECT_EQ(xy->FieldOffset, 0u);
	EXPECT_EQ(xy->FieldFlags, uint32_t(VFLAG_Transient));
	EXPECT_EQ(xy->BitIndex, -1);

	// A script's own Vector2 is filed under a namespace: another type.
	EXPECT_NE(NewStruct("Vector2", nullptr), TypeVector2);
	// The factory hands back the interned void pointer instead of making a new one.
	EXPECT_EQ(NewPointer(TypeVoid), TypeVoidPtr);
}

// The root namespace's names map to the built-in globals. Both "Float" and "Double" name
// TypeFloat64, so "Float32" is the only name here for single precision.
TEST_F(BuiltinTypesTest, TheTypeNamesOfTheRootNamespace)
{
	struct Case
	{
		const char *name;
		PType *type;
	} cases[] = {
		{"sByte", TypeSInt8}, {"Byte", TypeUInt8}, {"Short", TypeSInt16}, {"uShort", TypeUInt16},
		{"Int", TypeSInt32}, {"uInt", TypeUInt32}, {"Bool", TypeBool}, {"Float", TypeFloat64},
		{"Double", TypeFloat64}, {"Float32", TypeFloat32}, {"Float64", TypeFloat64}, {"String", TypeString},
		{"Name", TypeName}, {"Sound", TypeSound}, {"Color", TypeColor}, {"State", TypeState},
		{"Vector2", TypeVector2}, {"Vector3", TypeVector3},
	};
	PSymbolTable &root = Namespaces.RootNamespace->NamespaceSymbols;
	// The count must equal the 18 rows, so the root namespace holds no names beyond these.
	EXPECT_EQ(root.Entries.CountUsed(), std::size(cases));
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		auto *sym = dyn_cast<PSymbolType>(root.FindSymbol(FName(c.name), false));
		ASSERT_NE(sym, nullptr);
		EXPECT_EQ(sym->NamedType, c.type);
	}
	// Both spellings find the same symbol, so the lowercase form is no extra entry in the count
	// above.
	EXPECT_EQ(root.FindSymbol(FName("int"), false), root.FindSymbol(FName("Int"), false));
	// Script names and texts differ: "Int" names the type whose text is "SInt4".
	EXPECT_STREQ(TypeSInt32->DescriptiveName(), "SInt4");
	EXPECT_STREQ(TypeFloat64->DescriptiveName(), "Float8");
}

TEST_F(BuiltinTypesTest, ARestartMakesThemAnew)
{
	// Something of the old table, to tell the tables apart.
	PArray *oldArray = NewArray(TypeSInt32, 7);
	// The array must be filed in the old table, or its absence after the restart would prove
	// nothing.
	ASSERT_TRUE(InTable(oldArray));
	Restart();
	CheckGlobals();
	// Only the text can tell: the memory may be reused.
	for (PType *head : TypeTable.TypeHash)
	{
		// A pointer comparison could match a new type placed at the reused address, so the check
		// is on the text. No array of seven ints may be filed until one is asked for again further
		// down.
		for (PType *type = head; type != nullptr; type = type->NextInBucket)
			EXPECT_STRNE(type->DescriptiveName(), "Array<SInt4>[7]");
	}
	// The root names must point at the new globals, not at the freed ones.
	PSymbolTable &root = Namespaces.RootNamespace->NamespaceSymbols;
	EXPECT_EQ(static_cast<PSymbolType *>(root.FindSymbol(NAME_Vector3, false))->NamedType, TypeVector3);
	EXPECT_EQ(static_cast<PSymbolType *>(root.FindSymbol(NAME_Int, false))->NamedType, TypeSInt32);
	EXPECT_EQ(NewPointer(TypeVoid), TypeVoidPtr);
	// The factory now makes the array afresh, with the same text as before.
	EXPECT_STREQ(NewArray(TypeSInt32, 7)->DescriptiveName(), "Array<SInt4>[7]");
	// And once more.
	Restart();
	// A second cycle must give the same state as the first.
	CheckGlobals();
}

// Between the shutdown and the next start no global points at a freed
// descriptor: whoever asks whether the types exist learns that they do not.
TEST_F(BuiltinTypesTest, ShutdownClearsTheGlobals)
{
	// Shutdown alone, with no collection and no init yet.
	PClass::StaticShutdown();
	// The same 27 globals that CheckGlobals covers.
	const PType *globals[] = {TypeError, TypeAuto, TypeVoid, TypeSInt8, TypeUInt8, TypeSInt16, TypeUInt16,
	    TypeSInt32, TypeUInt32, TypeBool, TypeFloat32, TypeFloat64, TypeString, TypeName, TypeSound, TypeColor,
	    TypeTextureID, TypeSpriteID, TypeState, TypeStateLabel, TypeNullPtr, TypeVoidPtr, TypeFont, TypeColorStruct,
	    TypeStringStruct, TypeVector2, TypeVector3};
	for (size_t i = 0; i < std::size(globals); i++)
		EXPECT_EQ(globals[i], nullptr) << "global " << i;
	// The rest of the restart sequence, in the same order as Restart, so later cases find a
	// started system.
	GC::FullGC();
	PClass::bShutdown = false;
	PClass::StaticInit();
	RUNTIME_CLASS(DTestNode)->ArrayPointerOffsets = DTestNode::ArrayOffsets;
	PType::StaticInit();
	CheckGlobals();
}

} // namespace
