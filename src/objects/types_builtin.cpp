// The built-in types and the type names of the script language, made anew at
// every start.

#include "objects/dobjtype.h"
#include "objects/namespaces.h"
#include "objects/typetable.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmops.h"

// Defined here and filled in by PType::StaticInit. ClearBuiltinTypes sets them back to null, so
// between a shutdown and the next StaticInit every one of them reads as null.
PErrorType *TypeError;
PErrorType *TypeAuto;
PVoidType *TypeVoid;
PInt *TypeSInt8, *TypeUInt8;
PInt *TypeSInt16, *TypeUInt16;
PInt *TypeSInt32, *TypeUInt32;
PBool *TypeBool;
PFloat *TypeFloat32, *TypeFloat64;
PName *TypeName;
PSound *TypeSound;
PColor *TypeColor;
PTextureID *TypeTextureID;
PSpriteID *TypeSpriteID;
PStatePointer *TypeState;
PStateLabel *TypeStateLabel;
PPointer *TypeNullPtr;
PPointer *TypeVoidPtr;
PPointer *TypeFont;
PStruct *TypeColorStruct;
PStruct *TypeStringStruct;
PStruct *TypeVector2;
PStruct *TypeVector3;

namespace
{

// Makes a singleton and files it under its own class.
template<class T, class... Args>
T *MakeFiled(Args... args)
{
	T *type = new T(args...);
	TypeTable.AddType(type);
	return type;
}

} // namespace

void ClearBuiltinTypes()
{
	TypeError = TypeAuto = nullptr;
	TypeVoid = nullptr;
	TypeSInt8 = TypeUInt8 = TypeSInt16 = TypeUInt16 = TypeSInt32 = TypeUInt32 = nullptr;
	TypeBool = nullptr;
	TypeFloat32 = TypeFloat64 = nullptr;
	TypeString = nullptr;
	TypeName = nullptr;
	TypeSound = nullptr;
	TypeColor = nullptr;
	TypeTextureID = nullptr;
	TypeSpriteID = nullptr;
	TypeState = nullptr;
	TypeStateLabel = nullptr;
	TypeNullPtr = TypeVoidPtr = TypeFont = nullptr;
	TypeColorStruct = TypeStringStruct = TypeVector2 = TypeVector3 = nullptr;
}

void PType::StaticInit()
{
	// Order matters here: a type must exist before a later line uses it. TypeVoid comes before the
	// void pointer, TypeUInt8 before the colour bytes, TypeFloat64 before the vectors, and
	// TypeVector2 before the 3-vector's XY view.
	TypeError = MakeFiled<PErrorType>(1);
	// Both error markers are PErrorType with size 0. The second one differs only by its alignment
	// of 2.
	TypeAuto = MakeFiled<PErrorType>(2);
	TypeVoid = MakeFiled<PVoidType>();
	// The arguments are the size in bytes, whether the type is unsigned, and the compatible flag.
	// The six integers cover sizes 1, 2 and 4 in both signs.
	TypeSInt8 = MakeFiled<PInt>(1u, false, true);
	TypeUInt8 = MakeFiled<PInt>(1u, true, true);
	TypeSInt16 = MakeFiled<PInt>(2u, false, true);
	TypeUInt16 = MakeFiled<PInt>(2u, true, true);
	TypeSInt32 = MakeFiled<PInt>(4u, false, true);
	TypeUInt32 = MakeFiled<PInt>(4u, true, true);
	TypeBool = MakeFiled<PBool>();
	// There are two float descriptors, 4 and 8 bytes. Further down, the names Float, Double and
	// Float64 all resolve to the 8-byte one.
	TypeFloat32 = MakeFiled<PFloat>(4u);
	TypeFloat64 = MakeFiled<PFloat>(8u);
	TypeString = MakeFiled<PString>();
	TypeName = MakeFiled<PName>();
	TypeSound = MakeFiled<PSound>();
	TypeColor = MakeFiled<PColor>();
	// The PStatePointer constructor looks up the native struct State through NewNativeStruct, so
	// the type table must already accept lookups at this point.
	TypeState = MakeFiled<PStatePointer>();
	TypeStateLabel = MakeFiled<PStateLabel>();
	TypeNullPtr = MakeFiled<PPointer>();
	TypeSpriteID = MakeFiled<PSpriteID>();
	TypeTextureID = MakeFiled<PTextureID>();

	// Made through the factory, so any later NewPointer(TypeVoid, false) returns this same
	// descriptor.
	TypeVoidPtr = NewPointer(TypeVoid, false);

	// The bytes of a colour value 0xAARRGGBB stored little-endian.
	TypeColorStruct = NewStruct("@ColorStruct", nullptr);
	// AddField places each member after the previous one, so this order fixes b at the first byte
	// and a at the last.
	TypeColorStruct->AddField(NAME_b, TypeUInt8);
	TypeColorStruct->AddField(NAME_g, TypeUInt8);
	TypeColorStruct->AddField(NAME_r, TypeUInt8);
	TypeColorStruct->AddField(NAME_a, TypeUInt8);

	TypeStringStruct = NewNativeStruct("Stringstruct", nullptr);
	TypeFont = NewPointer(NewNativeStruct("Font", nullptr));

	// The vectors have no scope: a script's own "Vector2" struct, which the
	// factory files under a namespace, is another type.
	TypeVector2 = new PStruct(NAME_Vector2, nullptr);
	// The fields go in before TypeTable.AddType files the struct without identity words, as
	// MakeFiled does.
	TypeVector2->AddField(NAME_X, TypeFloat64);
	TypeVector2->AddField(NAME_Y, TypeFloat64);
	TypeTable.AddType(TypeVector2);
	// Single opcodes load, store and move a whole vector, held in two float registers, one per
	// component.
	TypeVector2->VmLoadOp = OP_LV2;
	TypeVector2->VmStoreOp = OP_SV2;
	TypeVector2->VmMoveOp = OP_MOV2;
	TypeVector2->VmRegKind = REGT_FLOAT;
	TypeVector2->VmRegCount = 2;

	TypeVector3 = new PStruct(NAME_Vector3, nullptr);
	TypeVector3->AddField(NAME_X, TypeFloat64);
	TypeVector3->AddField(NAME_Y, TypeFloat64);
	TypeVector3->AddField(NAME_Z, TypeFloat64);
	// The first two components as one 2-vector; in the symbols only, so that
	// layouts, defaults and savegames see three members.
	TypeVector3->TypeSymbols.AddSymbol(new PField(NAME_XY, TypeVector2, VFLAG_Transient, 0));
	// The XY view was given offset 0, the start of the struct, where X is laid out first. The
	// struct is filed only after all three members are in.
	TypeTable.AddType(TypeVector3);
	TypeVector3->VmLoadOp = OP_LV3;
	TypeVector3->VmStoreOp = OP_SV3;
	TypeVector3->VmMoveOp = OP_MOV3;
	TypeVector3->VmRegKind = REGT_FLOAT;
	TypeVector3->VmRegCount = 3;

	// This table gives 18 script names for 16 types; Float, Double and Float64 all name
	// TypeFloat64. Built-ins such as TypeStateLabel, TypeTextureID, TypeSpriteID and TypeFont get
	// no name here.
	const struct
	{
		ENamedName Name;
		PType *Type;
	} typenames[] = {
		{NAME_sByte, TypeSInt8},
		{NAME_Byte, TypeUInt8},
		{NAME_Short, TypeSInt16},
		{NAME_uShort, TypeUInt16},
		{NAME_Int, TypeSInt32},
		{NAME_uInt, TypeUInt32},
		{NAME_Bool, TypeBool},
		{NAME_Float, TypeFloat64},
		{NAME_Double, TypeFloat64},
		{NAME_Float32, TypeFloat32},
		{NAME_Float64, TypeFloat64},
		{NAME_String, TypeString},
		{NAME_Name, TypeName},
		{NAME_Sound, TypeSound},
		{NAME_Color, TypeColor},
		{NAME_State, TypeState},
		{NAME_Vector2, TypeVector2},
		{NAME_Vector3, TypeVector3},
	};
	// Each PSymbolType binds a name to its type in the root namespace, which must already exist.
	PSymbolTable &root = Namespaces.RootNamespace->NamespaceSymbols;
	for (const auto &entry : typenames)
		root.AddSymbol(new PSymbolType(entry.Name, entry.Type));
}
