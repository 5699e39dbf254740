#pragma once
// Run-time type descriptors. Every value the script machine, the compiler and
// the savegame code handle is described by a collected object of one of
// these classes. Descriptors are interned in the type table, so two equal
// types are one descriptor and types compare by address. Class descriptors
// (PClass) are the last link of the chain.

#include <cstdint>

#include "core/fstring.h"
#include "core/name.h"
#include "core/sc_man.h"
#include "core/tarray.h"
#include "objects/dobject.h"
#include "objects/symbols.h"

class VMFunction;

class FSerializer;
class PClass;
class PType;

// A value inside an instance or a metadata block that needs construction.
struct FTypeAndOffset
{
	PType *Type;
	unsigned Offset;
};

// Common base of types and namespaces.
class PTypeBase : public DObject
{
	DECLARE_CLASS(PTypeBase, DObject)
};

class PType : public PTypeBase
{
	DECLARE_CLASS(PType, PTypeBase)
public:
	explicit PType(unsigned int size = 1, unsigned int align = 1);

	// The value operations. The base kind has no values: it reads nothing,
	// writes nothing and converts to zero.
	virtual bool isNumeric() const { return false; }
	virtual void WriteValue(FSerializer &ar, const char *key, const void *addr) const;
	virtual bool ReadValue(FSerializer &ar, const char *key, void *addr) const;
	// Prepares the default of a member at base + offset; a value that needs
	// construction adds (this type, offset) to special.
	virtual void SetDefaultValue(void *base, unsigned offset, TArray<FTypeAndOffset> *special) const;
	// Add the offsets of the object pointers, and of the dynamic arrays of
	// object pointers, that a value at base + offset holds.
	virtual void SetPointer(void *base, unsigned offset, TArray<uint32_t> *ptrofs) const;
	virtual void SetPointerArray(void *base, unsigned offset, TArray<uint32_t> *ptrofs) const;
	// Constructs a value in raw memory, copying def when given.
	virtual void InitializeValue(void *addr, const void *def) const;
	virtual void DestroyValue(void *addr) const;
	virtual void SetValue(void *addr, int val);
	virtual void SetValue(void *addr, double val);
	virtual int GetValueInt(void *addr) const;
	virtual double GetValueFloat(void *addr) const;
	// Interning: whether the type has the identity (id1, id2), and the
	// identity it has. The words carry pointers, so they are pointer-sized.
	virtual bool IsMatch(uintptr_t id1, uintptr_t id2) const;
	virtual void GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const;

	const char *DescriptiveName() const { return DescriptiveText.GetChars(); }

	// Makes the built-in types and type names; the class descriptors and the
	// root namespace must exist.
	static void StaticInit();

	PClass *TableMetatype = nullptr; // the kind it is filed under; set when filed
	uint32_t Size;                   // bytes a value occupies
	uint32_t Align;                  // a power of two
	PType *NextInBucket = nullptr;
	PSymbolTable TypeSymbols;        // fields, constants, functions
	// Accepted only as a struct or class member (narrow integers, the
	// 4-byte float).
	bool OnlyAsMember = false;
	FString DescriptiveText;
	VersionInfo TypeVersion;
	// Opcodes that load, store and move a value; 0 for none.
	uint8_t VmLoadOp = 0;
	uint8_t VmStoreOp = 0;
	uint8_t VmMoveOp = 0;
	// The register file of a value: 0 integer, 1 float, 2 string, 3 pointer,
	// 128 none.
	uint8_t VmRegKind = 128;
	uint8_t VmRegCount = 1;
};

// Marker types of failed and inferred expressions. The alignment tells the
// two apart: 1 for the error marker, 2 for the auto marker.
class PErrorType : public PType
{
	DECLARE_CLASS(PErrorType, PType)
public:
	explicit PErrorType(int which = 1) : PType(0, which) {}
};

class PVoidType : public PType
{
	DECLARE_CLASS(PVoidType, PType)
public:
	PVoidType() : PType(0, 1) {}
};

// Scalars and pointers.
class PBasicType : public PType
{
	DECLARE_CLASS(PBasicType, PType)
public:
	explicit PBasicType(unsigned int size = 1, unsigned int align = 1);
};

// Aggregates and signatures.
class PCompoundType : public PType
{
	DECLARE_CLASS(PCompoundType, PType)
public:
	explicit PCompoundType(unsigned int size = 1, unsigned int align = 1) : PType(size, align) {}
};

class PInt : public PBasicType
{
	DECLARE_CLASS(PInt, PBasicType)
public:
	// A signed 4-byte number reading "SInt32".
	PInt();
	PInt(unsigned int size, bool unsign, bool compatible = true);

	bool isNumeric() const override { return CountsAsNumber; }
	void WriteValue(FSerializer &ar, const char *key, const void *addr) const override;
	bool ReadValue(FSerializer &ar, const char *key, void *addr) const override;
	void SetValue(void *addr, int val) override;
	void SetValue(void *addr, double val) override;
	int GetValueInt(void *addr) const override;
	double GetValueFloat(void *addr) const override;

	// The opcodes and register kind for the size and sign.
	void SetOps();

	bool IsUnsigned;
	bool CountsAsNumber; // takes part in arithmetic and numeric conversions

protected:
	void AddLimits();
};

// Integer-coded special values.
class PBool : public PInt
{
	DECLARE_CLASS(PBool, PInt)
public:
	PBool();
};

class PName : public PInt
{
	DECLARE_CLASS(PName, PInt)
public:
	PName();
	void WriteValue(FSerializer &ar, const char *key, const void *addr) const override;
	bool ReadValue(FSerializer &ar, const char *key, void *addr) const override;
};

class PSound : public PInt
{
	DECLARE_CLASS(PSound, PInt)
public:
	PSound();
	void WriteValue(FSerializer &ar, const char *key, const void *addr) const override;
	bool ReadValue(FSerializer &ar, const char *key, void *addr) const override;
};

class PColor : public PInt
{
	DECLARE_CLASS(PColor, PInt)
public:
	PColor();
};

class PTextureID : public PInt
{
	DECLARE_CLASS(PTextureID, PInt)
public:
	PTextureID();
	void WriteValue(FSerializer &ar, const char *key, const void *addr) const override;
	bool ReadValue(FSerializer &ar, const char *key, void *addr) const override;
};

class PSpriteID : public PInt
{
	DECLARE_CLASS(PSpriteID, PInt)
public:
	PSpriteID();
	void WriteValue(FSerializer &ar, const char *key, const void *addr) const override;
	bool ReadValue(FSerializer &ar, const char *key, void *addr) const override;
};

class PStateLabel : public PInt
{
	DECLARE_CLASS(PStateLabel, PInt)
public:
	PStateLabel();
};

// Has a scope and a name like a named type, but no identity test: every
// declaration makes a new one.
class PEnum : public PInt
{
	DECLARE_CLASS(PEnum, PInt)
public:
	PEnum();
	PEnum(FName name, PTypeBase *outer);

	PTypeBase *Scope = nullptr;
	FName TypeIdent;
};

class PFloat : public PBasicType
{
	DECLARE_CLASS(PFloat, PBasicType)
public:
	// An 8-byte float reading "Float".
	PFloat();
	explicit PFloat(unsigned int size);

	bool isNumeric() const override { return true; }
	void WriteValue(FSerializer &ar, const char *key, const void *addr) const override;
	bool ReadValue(FSerializer &ar, const char *key, void *addr) const override;
	void SetValue(void *addr, int val) override;
	void SetValue(void *addr, double val) override;
	int GetValueInt(void *addr) const override;
	double GetValueFloat(void *addr) const override;

	void SetOps();

	struct SymbolInitF
	{
		ENamedName Name;
		double Value;
	};
	struct SymbolInitI
	{
		ENamedName Name;
		int Value;
	};
	// Enters the pairs as numeric constants of this type.
	void SetSymbols(const SymbolInitF *syms, size_t count);
	void SetSymbols(const SymbolInitI *syms, size_t count);

protected:
	void SetDoubleSymbols();
	void SetSingleSymbols();
};

class PString : public PBasicType
{
	DECLARE_CLASS(PString, PBasicType)
public:
	PString();

	void WriteValue(FSerializer &ar, const char *key, const void *addr) const override;
	bool ReadValue(FSerializer &ar, const char *key, void *addr) const override;
	void SetDefaultValue(void *base, unsigned offset, TArray<FTypeAndOffset> *special) const override;
	void InitializeValue(void *addr, const void *def) const override;
	void DestroyValue(void *addr) const override;
};

class PPointer : public PBasicType
{
	DECLARE_CLASS(PPointer, PBasicType)
public:
	// How a pointer to a native struct that is no class is saved and read;
	// installed where the native structs are registered.
	typedef void (*WriteHandler)(FSerializer &ar, const char *key, const void *addr);
	typedef bool (*ReadHandler)(FSerializer &ar, const char *key, void *addr);

	// The null-pointer type.
	PPointer();
	explicit PPointer(PType *pointsat, bool isconst = false);

	void WriteValue(FSerializer &ar, const char *key, const void *addr) const override;
	bool ReadValue(FSerializer &ar, const char *key, void *addr) const override;
	bool IsMatch(uintptr_t id1, uintptr_t id2) const override;
	void GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const override;
	void SetPointer(void *base, unsigned offset, TArray<uint32_t> *ptrofs) const override;

	void SetOps();

	PType *TargetType = nullptr; // null for the null-pointer type
	bool IsReadOnly = false;
	WriteHandler SaveHook = nullptr;
	ReadHandler LoadHook = nullptr;
};

// A class descriptor restricted to a class and its descendants.
class PClassPointer : public PPointer
{
	DECLARE_CLASS(PClassPointer, PPointer)
public:
	explicit PClassPointer(PClass *restrict);

	bool IsMatch(uintptr_t id1, uintptr_t id2) const override;
	void GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const override;
	// Whether a value of the other type may be stored in this one.
	bool isCompatible(PType *type);

	PClass *RestrictedTo;
};

// A read-only pointer to the native struct "State".
class PStatePointer : public PPointer
{
	DECLARE_CLASS(PStatePointer, PPointer)
public:
	PStatePointer();
	void WriteValue(FSerializer &ar, const char *key, const void *addr) const override;
	bool ReadValue(FSerializer &ar, const char *key, void *addr) const override;
};

class PArray : public PCompoundType
{
	DECLARE_CLASS(PArray, PCompoundType)
public:
	PArray() = default;
	PArray(PType *etype, unsigned int ecount);

	void WriteValue(FSerializer &ar, const char *key, const void *addr) const override;
	bool ReadValue(FSerializer &ar, const char *key, void *addr) const override;
	bool IsMatch(uintptr_t id1, uintptr_t id2) const override;
	void GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const override;
	void SetDefaultValue(void *base, unsigned offset, TArray<FTypeAndOffset> *special) const override;
	void SetPointer(void *base, unsigned offset, TArray<uint32_t> *ptrofs) const override;
	void SetPointerArray(void *base, unsigned offset, TArray<uint32_t> *ptrofs) const override;

	PType *ItemType = nullptr;
	unsigned int ItemCount = 0;
	unsigned int ItemStride = 0; // the element size rounded to its alignment
};

class PResizableArray : public PArray
{
	DECLARE_CLASS(PResizableArray, PArray)
public:
	PResizableArray() = default;
	explicit PResizableArray(PType *etype);

	bool IsMatch(uintptr_t id1, uintptr_t id2) const override;
	void GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const override;
};

// A value is a TArray header.
class PDynArray : public PCompoundType
{
	DECLARE_CLASS(PDynArray, PCompoundType)
public:
	PDynArray() = default;
	PDynArray(PType *etype, PStruct *backing);

	void WriteValue(FSerializer &ar, const char *key, const void *addr) const override;
	bool ReadValue(FSerializer &ar, const char *key, void *addr) const override;
	bool IsMatch(uintptr_t id1, uintptr_t id2) const override;
	void GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const override;
	void SetDefaultValue(void *base, unsigned offset, TArray<FTypeAndOffset> *special) const override;
	void SetPointerArray(void *base, unsigned offset, TArray<uint32_t> *ptrofs) const override;
	void InitializeValue(void *addr, const void *def) const override;
	void DestroyValue(void *addr) const override;

	PType *ItemType = nullptr;
	PStruct *MethodStruct = nullptr; // carries the script methods of the element kind
};

// A value is a TMap.
class PMap : public PCompoundType
{
	DECLARE_CLASS(PMap, PCompoundType)
public:
	PMap() = default;
	PMap(PType *keytype, PType *valtype);

	bool IsMatch(uintptr_t id1, uintptr_t id2) const override;
	void GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const override;

	PType *MapKeyType = nullptr;
	PType *MapValueType = nullptr;
};

// A function signature. Its identity is its two type lists, compared element
// by element.
class PPrototype : public PCompoundType
{
	DECLARE_CLASS(PPrototype, PCompoundType)
public:
	PPrototype() = default;
	PPrototype(const TArray<PType *> &rettypes, const TArray<PType *> &argtypes);

	size_t PropagateMark() override;
	bool IsMatch(uintptr_t id1, uintptr_t id2) const override;
	void GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const override;

	TArray<PType *> ArgTypes; // the self pointer first, for methods
	TArray<PType *> RetTypes;
};

// Types with a scope and a name; (scope, name) is their identity.
class PNamedType : public PCompoundType
{
	DECLARE_CLASS(PNamedType, PCompoundType)
public:
	explicit PNamedType(FName name = NAME_None, PTypeBase *outer = nullptr);

	bool IsMatch(uintptr_t id1, uintptr_t id2) const override;
	void GetTypeIDs(uintptr_t &id1, uintptr_t &id2) const override;

	PTypeBase *Scope; // the declaring namespace or type; null for classes
	FName TypeIdent;
};

class PStruct : public PNamedType
{
	DECLARE_CLASS(PStruct, PNamedType)
public:
	explicit PStruct(FName name = NAME_None, PTypeBase *outer = nullptr);

	// Lays the member out after the others; null when the name is taken.
	virtual PField *AddField(FName name, PType *type, uint32_t flags = 0);
	// A member where the engine's layout has it; the size stays. A bit value
	// makes a bool view of that bit of an integer member.
	virtual PField *AddNativeField(FName name, PType *type, uintptr_t address, uint32_t flags = 0, int bitvalue = 0);

	// A struct is saved as an object of its fields; transient and meta
	// fields stay out of it.
	void WriteValue(FSerializer &ar, const char *key, const void *addr) const override;
	bool ReadValue(FSerializer &ar, const char *key, void *addr) const override;
	// Writes the savable fields of the list into the open object.
	static void WriteFields(FSerializer &ar, const void *addr, const TArray<PField *> &fields);
	// Reads every member of the open object that names a savable field;
	// true when one of them read, or when the object is empty.
	bool ReadFields(FSerializer &ar, void *addr) const;

	void SetDefaultValue(void *base, unsigned offset, TArray<FTypeAndOffset> *special) const override;
	void SetPointer(void *base, unsigned offset, TArray<uint32_t> *ptrofs) const override;
	void SetPointerArray(void *base, unsigned offset, TArray<uint32_t> *ptrofs) const override;

	TArray<PField *> FieldList; // in declaration order, native ones included
	bool HasNativeMembers = false;
	// Called with the address of a struct value where one comes into being
	// and where it goes; set by the script machine and the compiler.
	VMFunction *mConstructor = nullptr;
	VMFunction *mDestructor = nullptr;
};

class PNativeStruct : public PStruct
{
	DECLARE_CLASS(PNativeStruct, PStruct)
public:
	explicit PNativeStruct(FName name = NAME_None, PTypeBase *outer = nullptr);
};

// Factories: each returns the one descriptor of its identity, made and filed
// on first demand. A null scope means the root namespace.
PEnum *NewEnum(FName name, PTypeBase *outer);
PPointer *NewPointer(PType *type, bool isconst = false);
PClassPointer *NewClassPointer(PClass *restrict);
PArray *NewArray(PType *type, unsigned int count);
PResizableArray *NewResizableArray(PType *type);
PDynArray *NewDynArray(PType *type);
PMap *NewMap(PType *keytype, PType *valuetype);
PPrototype *NewPrototype(const TArray<PType *> &rettypes, const TArray<PType *> &argtypes);
PStruct *NewStruct(FName name, PTypeBase *outer);
PStruct *NewNativeStruct(FName name, PTypeBase *outer);

// The built-in types, made by PType::StaticInit and valid until the class
// system shuts down.
extern PErrorType *TypeError;
extern PErrorType *TypeAuto;
extern PVoidType *TypeVoid;
extern PInt *TypeSInt8, *TypeUInt8;
extern PInt *TypeSInt16, *TypeUInt16;
extern PInt *TypeSInt32, *TypeUInt32;
extern PBool *TypeBool;
extern PFloat *TypeFloat32, *TypeFloat64;
extern PString *TypeString;
extern PName *TypeName;
extern PSound *TypeSound;
extern PColor *TypeColor;
extern PTextureID *TypeTextureID;
extern PSpriteID *TypeSpriteID;
extern PStatePointer *TypeState;
extern PStateLabel *TypeStateLabel;
extern PPointer *TypeNullPtr;
extern PPointer *TypeVoidPtr;
extern PPointer *TypeFont;
extern PStruct *TypeColorStruct;
extern PStruct *TypeStringStruct;
extern PStruct *TypeVector2;
extern PStruct *TypeVector3;
// Sets every global above to null: the class system's shutdown calls it as
// it deletes the descriptors, so that none is left pointing at freed memory
// until the next PType::StaticInit.
void ClearBuiltinTypes();
