#pragma once
// Symbols and symbol tables. Everything a script can name (constants, type
// names, fields, functions, compiler tree nodes) is a symbol, kept in a table
// that maps the name to one symbol and falls back to a parent table.

#include <cstddef>
#include <cstdint>

#include "core/fstring.h"
#include "core/name.h"
#include "core/sc_man.h"
#include "core/tarray.h"
#include "objects/dobject.h"
#include "objects/varflags.h"

class PPrototype;
class PStruct;
class PType;
class VMFunction;
// A node of the script compiler's syntax tree; only pointed to here.
struct YCC_TreeNode;

class PSymbol : public DObject
{
	DECLARE_CLASS(PSymbol, DObject)
public:
	explicit PSymbol(FName name = NAME_None) : Ident(name) {}

	FName Ident;
	// The language version from which the symbol is usable; for deprecated
	// fields, the version that deprecated it.
	VersionInfo SinceVersion;
};

class PSymbolConst : public PSymbol
{
	DECLARE_CLASS(PSymbolConst, PSymbol)
public:
	explicit PSymbolConst(FName name = NAME_None, PType *type = nullptr) : PSymbol(name), ConstType(type) {}

	PType *ConstType;
};

class PSymbolConstNumeric : public PSymbolConst
{
	DECLARE_CLASS(PSymbolConstNumeric, PSymbolConst)
public:
	PSymbolConstNumeric() : PSymbolConst(), Float(0) {}
	PSymbolConstNumeric(FName name, PType *type, int value) : PSymbolConst(name, type), Float(0) { Value = value; }
	PSymbolConstNumeric(FName name, PType *type, double value) : PSymbolConst(name, type), Float(value) {}

	// Which one holds is told by the constant's type.
	union
	{
		int Value;
		double Float;
	};
};

class PSymbolConstString : public PSymbolConst
{
	DECLARE_CLASS(PSymbolConstString, PSymbolConst)
public:
	// The type is always the string type.
	explicit PSymbolConstString(FName name = NAME_None, const FString &text = FString());

	FString Text;
};

// A name for a type.
class PSymbolType : public PSymbol
{
	DECLARE_CLASS(PSymbolType, PSymbol)
public:
	explicit PSymbolType(FName name = NAME_None, PType *type = nullptr) : PSymbol(name), NamedType(type) {}

	PType *NamedType;
};

// A declaration the script compiler collects before it compiles.
class PSymbolTreeNode : public PSymbol
{
	DECLARE_CLASS(PSymbolTreeNode, PSymbol)
public:
	explicit PSymbolTreeNode(FName name = NAME_None, YCC_TreeNode *node = nullptr) : PSymbol(name), TreeNode(node) {}

	YCC_TreeNode *TreeNode;
};

class PSymbolVMFunction : public PSymbol
{
	DECLARE_CLASS(PSymbolVMFunction, PSymbol)
public:
	explicit PSymbolVMFunction(FName name = NAME_None) : PSymbol(name) {}

	VMFunction *Function = nullptr;
};

// A script function: one variant per signature.
class PFunction : public PSymbol
{
	DECLARE_CLASS(PFunction, PSymbol)
public:
	struct Variant
	{
		PPrototype *Prototype = nullptr;
		VMFunction *Impl = nullptr;      // null while not compiled
		TArray<uint32_t> ArgFlagList;    // EVarFlags per argument
		TArray<FName> ArgNameList;
		uint32_t VariantFlags = 0;       // EVarFlags
		uint32_t UsageFlags = 0;         // kept for the compiler
		PStruct *SelfStruct = nullptr;   // for methods: what self points to
	};

	explicit PFunction(PStruct *owner = nullptr, FName name = NAME_None);
	~PFunction() override;

	// Takes over both arrays, leaving the caller's empty. Returns the index
	// of the new variant.
	unsigned AddVariant(PPrototype *proto, TArray<uint32_t> &argflags, TArray<FName> &argnames, VMFunction *impl,
	    uint32_t flags, uint32_t useflags);
	// Arguments the caller does not write: self, and for action functions
	// also the invoker and the state.
	int GetImplicitArgs() const;

	TArray<Variant> VariantList;
	PStruct *OwnerStruct;
};

template<> struct IsRelocatable<PFunction::Variant> : std::true_type {};

// A member of a struct or class. The struct code gives it its place and type.
class PField : public PSymbol
{
	DECLARE_CLASS(PField, PSymbol)
public:
	PField() = default;
	// A non-zero bitvalue (a one-bit mask) makes the field a bool view of
	// that bit of an integer member.
	PField(FName name, PType *type, uint32_t flags = 0, uintptr_t offset = 0, int bitvalue = 0);

	// The version a script must declare to use the field.
	VersionInfo GetVersion();

	// Pointer-sized: global variables keep their address here.
	uintptr_t FieldOffset = 0;
	PType *FieldType = nullptr;
	uint32_t FieldFlags = 0;         // EVarFlags
	// -1 for an ordinary member, 0 to 7 for a bool that views one bit of a
	// native flag word.
	int BitIndex = 0;
};

// The fields one actor property assigns.
class PProperty : public PSymbol
{
	DECLARE_CLASS(PProperty, PSymbol)
public:
	PProperty() = default;
	// Takes over the list, leaving the caller's empty.
	PProperty(FName name, TArray<PField *> &fields);

	TArray<PField *> PropertyFields;
};

// Owns its symbols: a symbol it takes is released from the collector, and
// the table deletes it when it is replaced, removed or released.
class PSymbolTable
{
public:
	typedef TMap<FName, PSymbol *> MapType;

	PSymbolTable() = default;
	explicit PSymbolTable(PSymbolTable *parent) : ParentTable(parent) {}
	~PSymbolTable();

	PSymbolTable(const PSymbolTable &) = delete;
	PSymbolTable &operator=(const PSymbolTable &) = delete;

	void SetParentTable(PSymbolTable *parent) { ParentTable = parent; }

	// With searchparents, a name absent here is looked for along the parents.
	PSymbol *FindSymbol(FName symname, bool searchparents) const;
	// As FindSymbol with parents; symtable receives the table that holds the
	// symbol, null when none does.
	PSymbol *FindSymbolInTable(FName symname, PSymbolTable *&symtable);
	// Null, with the symbol left alone, when this table has the name already.
	PSymbol *AddSymbol(PSymbol *sym);
	// Deletes a symbol of the same name that the table holds.
	void ReplaceSymbol(PSymbol *sym);
	// Only exactly this symbol; another of the same name stays.
	void RemoveSymbol(PSymbol *sym);
	// Deletes every symbol; the table is as new.
	void ReleaseSymbols();

	PSymbolTable *ParentTable = nullptr;
	MapType Entries;
};
