// Written types as run-time types, array sizes, and the layout of fields.

#include "ycc_compiler_testing.h"

#include "objects/varflags.h"
#include "scripting/vm/thingdef.h"
#include "support/name_spellings.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace
{

// Spellings the messages below print.
const FNameSpellings FieldsSpellings{"b", "c", "d", "e", "h", "m", "n", "p", "x", "z", "md", "en", "ns", "mb", "both",
    "own", "shared", "extra", "Nothing", "Nowhere", "Newer", "NewStruct", "K", "Mood", "Calm", "Plain", "Pair",
    "Holder", "Engine", "zmeta", "cs"};

// Script fields that the engine has.
struct FTestNative
{
	// Only the offsets of these members are used, by the descriptors below; no FTestNative object
	// is ever made.
	void *Ptr;
	uint16_t Flags;
	int Count;
};

// offsetof warnings are turned off only around the three descriptors, and the pop below restores
// them.
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
const FieldDesc TestNative_Ptr_Desc = {"FTestNative", "Ptr", unsigned(offsetof(FTestNative, Ptr)), 8, 0};
// The script name bFlag points into the 16-bit Flags word with mask 0x400, which is bit 10: byte 1
// of the word, bit 2 of that byte. NativeFieldsBindToTheEngineRecords checks exactly that offset
// and bit index.
const FieldDesc TestNative_bFlag_Desc = {"FTestNative", "bFlag", unsigned(offsetof(FTestNative, Flags)), 2, 0x400};
// The size is 4 because Count is an int here. The script declares it double, which gives the
// "Internal = 4, External = 8" mismatch message.
const FieldDesc TestNative_Count_Desc = {"FTestNative", "Count", unsigned(offsetof(FTestNative, Count)), 4, 0};
_Pragma("GCC diagnostic pop")

} // namespace

// Makes the three descriptors known as engine fields. The script field Missing has none, so it is
// reported as not exported.
FREG_RECORD(TestNative_Ptr_Desc);
FREG_RECORD(TestNative_bFlag_Desc);
FREG_RECORD(TestNative_Count_Desc);

namespace
{

// Looks only in the type's own symbol table. It yields null when the type is null, when the name
// is unknown, or when the symbol found is not a field.
PField *FieldOf(PStruct *type, const char *name)
{
	return type != nullptr ? dyn_cast<PField>(type->TypeSymbols.FindSymbol(FName(name), false)) : nullptr;
}

// The declarator of a field of the first class or struct of a file.
YCC_VarDeclarator *Declarator(YCCCompileRun &run, unsigned index)
{
	// The first top-level node must be a class or struct. Members are reached by following Next
	// from the first one, so index 0 is the first member. No kinds are checked, so the caller must
	// pick a variable declarator.
	auto *body = static_cast<YCC_Struct *>(run.Parsed.State->TopNode)->Members;
	YCC_TreeNode *node = body;
	for (unsigned i = 0; i < index; ++i)
		node = node->Next;
	return static_cast<YCC_VarDeclarator *>(node);
}

using YCCFieldsTest = YCCCompilerTest;

//===========================================================================
// DetermineType
//===========================================================================

TEST_F(YCCFieldsTest, DetermineTypeOutsideMembersAndWithoutArrays)
{
	// The compile stops after struct types, so Holder exists but has no fields yet. Member
	// indexes: 0 narrow, 1 single, 2 arr, 3 m, 4 vp, 5 sl, 6 sp, 7 tx.
	auto run = YCCCompile("class Holder { int8 narrow; float single; int arr[2]; map<int, int> m; "
	                      "voidptr vp; STATELABEL sl; SpriteID sp; textureID tx; }\n",
	    YCCStep::StructTypes);
	YCCCompiler &c = *run->Compiler;
	// Holder is the only class, so it is the first class work.
	PStruct *holder = c.ClassWorks[0]->Type();
	// arrays says whether array sizes are allowed; member says whether the declaration is a
	// member.
	auto determine = [&](unsigned index, bool arrays, bool member) {
		YCC_VarDeclarator *d = Declarator(*run, index);
		return c.DetermineType(holder, d, d->Names->Name, d->DeclType, arrays, member);
	};
	// Collects whatever the checks below print, so the test can assert that none of them printed
	// anything.
	YCCMessageSink sink;
	// int8 is allowed only as a member; elsewhere it becomes TypeError without a message.
	EXPECT_EQ(determine(0, true, true), TypeSInt8);
	EXPECT_EQ(determine(0, true, false), TypeError); // silently
	// float is 32-bit as a member and 64-bit elsewhere.
	EXPECT_EQ(determine(1, true, true), TypeFloat32);
	EXPECT_EQ(determine(1, true, false), TypeFloat64);
	// A map where arrays are not allowed is TypeError with no message.
	EXPECT_EQ(determine(3, false, true), TypeError); // a map without arrays: silently
	// These four types come out the same outside a member.
	EXPECT_EQ(determine(4, true, false), TypeVoidPtr);
	EXPECT_EQ(determine(5, true, false), TypeStateLabel);
	EXPECT_EQ(determine(6, true, false), TypeSpriteID);
	EXPECT_EQ(determine(7, true, false), TypeTextureID);
	EXPECT_THAT(sink.Lines(), IsEmpty());

	// Codes past the last are no type, without a message.
	YCC_VarDeclarator *d = Declarator(*run, 4);
	auto *basic = static_cast<YCC_BasicType *>(d->DeclType);
	// The tree is edited by hand to put the basic-type code past the last code the language
	// defines.
	basic->Code = EYCCTypeCode(19);
	EXPECT_EQ(c.DetermineType(holder, d, d->Names->Name, basic, true, true), TypeError);
	EXPECT_THAT(sink.Lines(), IsEmpty());

	// The type node of "int arr[2]" carries no size; a size on the type
	// itself is refused where arrays are not allowed.
	YCC_VarDeclarator *arr = Declarator(*run, 2);
	// Copies the size from the name onto the type node. This is the only way to reach the refusal,
	// because the parser puts the size on the name.
	arr->DeclType->ArraySize = arr->Names->ArraySize;
	EXPECT_EQ(c.DetermineType(holder, arr, arr->Names->Name, arr->DeclType, false, true), TypeError);
	EXPECT_THAT(sink.Lines(), ElementsAre("\034B" + Err(1, "arr: Array type not allowed")));
}

// One row of the table: a member declaration, the type that should result, and the messages that
// should be printed.
struct FieldTypeCase
{
	const char *Decl;
	const char *Expected;             // the field type's descriptive name; null for no field
	std::vector<std::string> Messages; // all at line 2
};

TEST_F(YCCFieldsTest, FieldTypeTable)
{
	const std::string prelude = "enum Mood { Calm } struct Plain { int x; } struct Engine native {} const K = 1;\n";
	// Sizes are checked against 0x7FFFFFFF bytes. 0x10000000 ints make 0x40000000 bytes, which
	// fits. 0x40000000 ints would make 0x100000000 bytes, and 0x10000 times 0x8000 int8 makes
	// 0x80000000 bytes; both are refused. In both array spellings the last size written ends up
	// outermost.
	const FieldTypeCase cases[] = {
	    {"map<int, string> m;", "Map<SInt4, String>", {"m: Map types not implemented yet"}},
	    {"array<int> d;", "DynArray<SInt4>", {}},
	    {"array<Plain> d;", nullptr, {"d: Base type  for dynamic array types nust be integral, but got Struct<Plain>"}},
	    {"class e;", "ClassPointer<Object>", {}},
	    {"class<Holder> e;", "ClassPointer<Holder>", {}},
	    {"class<Nowhere> e;", nullptr, {"Nowhere: Unknown identifier"}},
	    {"class<K> e;", nullptr, {"K does not represent a class type"}},
	    {"class<Newer> e;", nullptr, {"Class Newer not accessible to YScript version 2.4.0"}},
	    {"Mood md;", "SInt4", {}},
	    {"Holder h;", "Pointer<Class<Holder>>", {}},
	    {"readonly<Engine> en;", "Pointer<readonly NativeStruct<Engine>>", {}},
	    {"Plain p;", "Struct<Plain>", {}},
	    {"Nothing n;", nullptr, {"Unable to resolve Nothing as type."}},
	    {"NewStruct ns;", nullptr, {"Type NewStruct not accessible to YScript version 2.4.0"}},
	    {"int m[2][3];", "Array<Array<SInt4>[2]>[3]", {}},
	    {"int[2] m[3];", "Array<Array<SInt4>[2]>[3]", {}},
	    {"int z[0];", nullptr, {"Array size must be positive"}},
	    {"int z[2.0];", nullptr, {"Array index must be an integer constant"}},
	    {"int z[true];", nullptr, {"Array index must be an integer constant"}},
	    {"int z['two'];", nullptr, {"Array index must be an integer constant"}},
	    // The first bad dimension ends the walk.
	    {"int z[0][0];", nullptr, {"Array size must be positive"}},
	    // Past 0x7FFFFFFF bytes an array would wrap its 32-bit size.
	    {"int z[0x40000000];", nullptr, {"Array size too large"}},
	    {"int z[0x10000000];", "Array<SInt4>[268435456]", {}},
	    {"int8 z[0x10000][0x8000];", nullptr, {"Array size too large"}},
	};
	for (const FieldTypeCase &c : cases)
	{
		// Each row starts from a fresh type system, so Holder and the version-3.0 types are
		// created again and do not clash with the previous row's.
		RestartYCCTypeSystem();
		// A file of a newer version before the holder's.
		auto newer = YCCCompile("class Newer version(\"3.0\") {}\nstruct NewStruct version(\"3.0\") {}\n",
		    YCCStep::Fields, 1, "3.0");
		// Holder's file is file 2, compiled up to field layout.
		auto run = YCCCompile(prelude + "class Holder {" + c.Decl + "}\n", YCCStep::Fields, 2);
		std::vector<std::string> expected;
		for (const std::string &text : c.Messages)
			expected.push_back(Err(2, text));
		EXPECT_EQ(run->Messages, expected) << c.Decl;
		PClass *holder = ClassOf(*run, "Holder");
		ASSERT_NE(holder, nullptr);
		// Exactly one field, whether or not its type failed.
		ASSERT_EQ(holder->FieldList.Size(), 1u) << c.Decl;
		// A field whose type failed is still added, as an error.
		EXPECT_STREQ(holder->FieldList[0]->FieldType->DescriptiveName(),
		    c.Expected != nullptr ? c.Expected : TypeError->DescriptiveName())
		    << c.Decl;
	}
}

//===========================================================================
// Field flags and names
//===========================================================================

TEST_F(YCCFieldsTest, QualifiersBecomeFieldFlags)
{
	// Script lines: Holder opens on 1, then cs, old, tr, both, mt and seen on 2 to 7; Shown is on
	// 9.
	auto run = YCCCompile("class Holder {\n"
	                      "clearscope int cs;\n"
	                      "readonly private deprecated(\"2.0\") int old;\n"
	                      "protected transient int tr;\n"
	                      "ui play int both;\n"
	                      "meta int mt;\n"
	                      "version(\"2.4\") ui int seen;\n"
	                      "}\n"
	                      "struct Shown ui { int x; play int y; meta int zmeta; }\n",
	    YCCStep::Fields);
	// Structs are laid out before classes.
	EXPECT_THAT(run->Messages, ElementsAre(Err(9, "Invalid qualifiers for zmeta (meta not allowed)"),
	                               Err(2, "Invalid qualifiers for cs (clearscope not allowed)"),
	                               Err(5, "Invalid combination of scope qualifiers ui, play on field both")));
	PClass *holder = ClassOf(*run, "Holder");
	PStruct *shown = StructOf(*run, "Shown");
	// The expected flags for each field. A refused qualifier is dropped and the field is kept.
	const struct
	{
		PStruct *Type;
		const char *Name;
		uint32_t Flags;
	} cases[] = {
	    // A class without a scope gives its fields none.
	    {holder, "cs", 0},
	    {holder, "old", VFLAG_ReadOnly | VFLAG_Private | VFLAG_Deprecated},
	    {holder, "tr", VFLAG_Protected | VFLAG_Transient},
	    {holder, "both", 0},
	    {holder, "mt", VFLAG_Meta | VFLAG_Static | VFLAG_ReadOnly},
	    {holder, "seen", VFLAG_UI},
	    {shown, "x", VFLAG_UI},
	    {shown, "y", VFLAG_Play},
	    {shown, "zmeta", VFLAG_UI},
	};
	for (const auto &c : cases)
	{
		PField *field = FieldOf(c.Type, c.Name);
		ASSERT_NE(field, nullptr) << c.Name;
		EXPECT_EQ(field->FieldFlags, c.Flags) << c.Name;
	}
	// deprecated("2.0") puts major 2 into old's SinceVersion, and version("2.4") puts minor 4 into
	// seen's.
	EXPECT_EQ(FieldOf(holder, "old")->SinceVersion.Major, 2);
	EXPECT_EQ(FieldOf(holder, "seen")->SinceVersion.Minor, 4);
	// A meta field lives in the class's meta-data block.
	EXPECT_EQ(holder->MetaBlockSize, 4u);
	EXPECT_EQ(FieldOf(holder, "mt")->FieldOffset, 0u);

	// Below 2.4 fields play whatever their owner.
	auto old = YCCCompile("struct Early { int x; }\n", YCCStep::Fields, 2, "2.3");
	EXPECT_EQ(FieldOf(StructOf(*old, "Early"), "x")->FieldFlags, uint32_t(VFLAG_Play));
}

TEST_F(YCCFieldsTest, DuplicateFieldNames)
{
	// own is declared twice in one class, and shared is repeated from the base. A struct unrelated
	// to both may still use the name shared.
	auto run = YCCCompile("class Base { int shared; }\n"
	                      "class Derived : Base {\n"
	                      "int own, own;\n"
	                      "int shared; }\n"
	                      "struct Apart { int shared; }\n",
	    YCCStep::Fields);
	EXPECT_THAT(run->Messages, ElementsAre(Err(3, "Attempt to redefine 'own'"), Err(3, " Original definition is here"),
	                               Err(4, "Attempt to redefine 'shared'"), Err(1, " Original definition is here")));
	PClass *derived = ClassOf(*run, "Derived");
	// Only the first own is kept; neither the second own nor the shadowing shared is added.
	ASSERT_EQ(derived->FieldList.Size(), 1u);
	EXPECT_NE(FieldOf(StructOf(*run, "Apart"), "shared"), nullptr);
}

//===========================================================================
// Native fields
//===========================================================================

class YCCNativeFieldsTest : public YCCCompilerTest
{
protected:
	void SetUp() override
	{
		YCCCompilerTest::SetUp();
		// Native records must be bound before a compile can match native fields against them.
		InitThingdef();
	}
	void TearDown() override
	{
		// Clears every native function pointer and destroys all VM functions, so the next case
		// starts with no bindings left over.
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		VMFunction::DestroyAll();
		YCCCompilerTest::TearDown();
	}
};

TEST_F(YCCNativeFieldsTest, NativeFieldsBindToTheEngineRecords)
{
	// Script lines: Ptr 2, bFlag 3, Count 4, Missing 5, Id 8.
	auto run = YCCCompile("struct TestNative native {\n"
	                      "native voidptr Ptr;\n"
	                      "native bool bFlag;\n"
	                      "native double Count;\n"
	                      "native int Missing;\n"
	                      "}\n"
	                      "class TestNode native {\n"
	                      "native meta int Id;\n"
	                      "}\n",
	    YCCStep::Fields);
	// Count fails its size check, Missing has no descriptor, and a native meta field is refused.
	EXPECT_THAT(run->Messages,
	    ElementsAre(Err(4, "The member variable 'TestNative.Count' has mismatching sizes in internal and external "
	                       "declaration. (Internal = 4, External = 8)"),
	        Err(5, "The member variable 'TestNative.Missing' has not been exported from the executable."),
	        Err(8, "Native meta variable Id not allowed")));
	PStruct *native = StructOf(*run, "TestNative");
	PField *ptr = FieldOf(native, "Ptr");
	ASSERT_NE(ptr, nullptr);
	// The field's offset is the descriptor's offset, not an offset the layout chose.
	EXPECT_EQ(ptr->FieldOffset, offsetof(FTestNative, Ptr));
	EXPECT_EQ(ptr->FieldType, TypeVoidPtr);
	// Native fields also get VFLAG_Transient.
	EXPECT_EQ(ptr->FieldFlags, uint32_t(VFLAG_Native | VFLAG_Transient));
	// The flag word is 16 bits wide; bit 10 is bit 2 of its second byte.
	PField *flag = FieldOf(native, "bFlag");
	ASSERT_NE(flag, nullptr);
	EXPECT_EQ(flag->FieldOffset, offsetof(FTestNative, Flags) + 1);
	EXPECT_EQ(flag->BitIndex, 2);
	// Unlike script fields with a failed type, native fields that fail their checks are not added
	// at all.
	EXPECT_EQ(FieldOf(native, "Count"), nullptr);
	EXPECT_EQ(FieldOf(native, "Missing"), nullptr);
	EXPECT_EQ(native->Size, 0u); // native fields take no room of their own
}

TEST_F(YCCNativeFieldsTest, NativeClassWithLaidOutSubclassKeepsItsSize)
{
	// The size is taken before compiling, so the test can show that the refused field did not
	// change it.
	const uint32_t size = RUNTIME_CLASS(DTestNode)->Size;
	// Per the message, TestNode has native children, so adding extra is refused. TestOther has
	// none, so added goes in.
	auto run = YCCCompile("class TestNode native {\nint extra;\n}\nclass TestOther native {\nint added;\n}\n",
	    YCCStep::Fields);
	EXPECT_THAT(run->Messages, ElementsAre(Err(2, "Cannot add field extra to TestNode. TestNode has native children "
	                                              "which means it size may not change")));
	EXPECT_EQ(RUNTIME_CLASS(DTestNode)->Size, size);
	EXPECT_NE(FieldOf(RUNTIME_CLASS(DTestOther), "added"), nullptr);
}

//===========================================================================
// Layout order
//===========================================================================

TEST_F(YCCFieldsTest, ClassesAreLaidOutParentFirst)
{
	// Child is written before Parent, so the layout must wait for the parent first.
	auto run = YCCCompile("class Child : Parent { int b; }\n"
	                      "class Parent { int a; meta int ma; }\n",
	    YCCStep::Fields);
	EXPECT_THAT(run->Messages, IsEmpty());
	PClass *parent = ClassOf(*run, "Parent");
	PClass *child = ClassOf(*run, "Child");
	const uint32_t root = RUNTIME_CLASS(DObject)->Size;
	// Script fields start where the root class ends, and the child's fields follow the parent's 4
	// bytes.
	EXPECT_EQ(FieldOf(parent, "a")->FieldOffset, root);
	EXPECT_EQ(parent->Size, root + 4);
	EXPECT_EQ(FieldOf(child, "b")->FieldOffset, root + 4);
	EXPECT_EQ(child->Size, root + 8);
	// The meta block starts where the parent's ends.
	EXPECT_EQ(parent->MetaBlockSize, RUNTIME_CLASS(DObject)->MetaBlockSize + 4);
	EXPECT_EQ(child->MetaBlockSize, parent->MetaBlockSize);
}

TEST_F(YCCFieldsTest, ClassUnderAnUndefinedPlaceholderIsReported)
{
	// Ghost is only a tentative placeholder and is never defined, unlike Nowhere, which is not
	// known at all.
	RUNTIME_CLASS(DObject)->FindClassTentative(FName("Ghost"));
	auto run = YCCCompile("class Haunted : Ghost { int x; }\nclass Lost : Nowhere { int y; }\n", YCCStep::Fields);
	// The unknown base is reported first, and the class under the placeholder is reported as left
	// unresolved.
	EXPECT_THAT(run->Messages, ElementsAre(Err(2, "Class Lost has unknown base class Nowhere"),
	                               Err(1, "Unable to resolve all fields for class Haunted")));
	// The class with an unknown base is laid out under the root.
	EXPECT_EQ(FieldOf(ClassOf(*run, "Lost"), "y")->FieldOffset, RUNTIME_CLASS(DObject)->Size);
}

TEST_F(YCCFieldsTest, StructsWaitForTheStructsTheyEmbed)
{
	// Outer embeds Inner before Inner is declared; Loop1 and Loop2 embed each other.
	auto run = YCCCompile("struct Outer { Inner inner; int after; }\n"
	                      "struct Inner { int a; double b; }\n"
	                      "class User { Outer o; }\n"
	                      "struct Loop1 { Loop2 x; }\n"
	                      "struct Loop2 { Loop1 y; }\n",
	    YCCStep::Fields);
	EXPECT_THAT(run->Messages, ElementsAre(Err(4, "Unable to resolve all fields for struct Loop1"),
	                               Err(5, "Unable to resolve all fields for struct Loop2")));
	PStruct *inner = StructOf(*run, "Inner");
	PStruct *outer = StructOf(*run, "Outer");
	// int a at 0 and double b aligned to 8 give 16 bytes. after then starts at 16, so Outer is 20
	// bytes.
	EXPECT_EQ(inner->Size, 16u);
	EXPECT_EQ(FieldOf(outer, "after")->FieldOffset, 16u);
	EXPECT_EQ(outer->Size, 20u);
	// User adds Outer's 20 bytes directly after the root's fields.
	EXPECT_EQ(ClassOf(*run, "User")->Size, RUNTIME_CLASS(DObject)->Size + outer->Size);
}

TEST_F(YCCFieldsTest, NativeStructsAreHeldByPointerSoNothingWaitsForThem)
{
	// A native struct naming its own type, and a script struct using it
	// before it is laid out: neither is a cycle, both hold a pointer.
	auto run = YCCCompile("struct Holder { Chain c; int after; }\n"
	                      "struct Chain native { native Chain Next; }\n",
	    YCCStep::Fields);
	// Next has no descriptor; that is the only message, with no cycle reported.
	EXPECT_THAT(run->Messages,
	    ElementsAre(Err(2, "The member variable 'Chain.Next' has not been exported from the executable.")));
	PStruct *holder = StructOf(*run, "Holder");
	// c is a pointer to Chain, so after comes right after one pointer.
	EXPECT_EQ(FieldOf(holder, "c")->FieldType->Size, sizeof(void *));
	EXPECT_EQ(FieldOf(holder, "after")->FieldOffset, sizeof(void *));
}

TEST_F(YCCFieldsTest, FieldsNeverTakeATypePastItsSizeLimit)
{
	auto run = YCCCompile("struct Big { int d[0x10000000]; }\n"
	                      "class Holder {\nBig a;\nBig b;\nBig c;\nmeta Big ma;\nmeta Big mb;\n}\n"
	                      "struct Pair {\nBig a;\nBig b;\n}\n",
	    YCCStep::Fields);
	// Struct messages come first. In each type, every field after the first Big is refused, and
	// meta fields are counted against their own block.
	EXPECT_THAT(run->Messages, ElementsAre(Err(11, "Type Pair is too large to add field b"),
	                               Err(4, "Type Holder is too large to add field b"),
	                               Err(5, "Type Holder is too large to add field c"),
	                               Err(7, "Type Holder is too large to add field mb")));
	PClass *holder = ClassOf(*run, "Holder");
	// Only field a fits in Holder, and only ma fits in its meta block.
	EXPECT_EQ(holder->Size, RUNTIME_CLASS(DObject)->Size + 0x40000000u);
	EXPECT_EQ(FieldOf(holder, "b"), nullptr);
	EXPECT_EQ(holder->MetaBlockSize, RUNTIME_CLASS(DObject)->MetaBlockSize + 0x40000000u);
	EXPECT_EQ(StructOf(*run, "Pair")->Size, 0x40000000u);
}

} // namespace
