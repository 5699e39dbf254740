#pragma once
// Run-time type descriptors. Every value the script machine, the compiler and
// the savegame code handle is described by a collected object of one of
// these classes; class descriptors (PClass) are the last link of the chain.
// For now the chain carries what class registration needs; the kinds gain
// their members with the type system.

#include <cstdint>

#include "core/fstring.h"
#include "core/name.h"
#include "objects/dobject.h"

class PClass;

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

	const char *DescriptiveName() const { return DescriptiveText.GetChars(); }

	PClass *TableMetatype = nullptr; // set when the type is filed
	uint32_t Size;                   // bytes a value occupies
	uint32_t Align;                  // a power of two
	PType *NextInBucket = nullptr;
	FString DescriptiveText;
};

// Aggregates and signatures.
class PCompoundType : public PType
{
	DECLARE_CLASS(PCompoundType, PType)
};

// Types with a scope and a name.
class PNamedType : public PCompoundType
{
	DECLARE_CLASS(PNamedType, PCompoundType)
public:
	PNamedType();

	PTypeBase *Scope = nullptr; // the declaring namespace or type; null for classes
	FName TypeIdent;
};

class PStruct : public PNamedType
{
	DECLARE_CLASS(PStruct, PNamedType)
};

class PNativeStruct : public PStruct
{
	DECLARE_CLASS(PNativeStruct, PStruct)
};
