// The data members of the file's structs and classes: script fields laid out
// after the parent's data, native fields bound to the engine's members.

#include <algorithm>

#include "objects/dobjtype.h"
#include "objects/namespaces.h"
#include "objects/varflags.h"
#include "scripting/compiler/scopebarrier.h"
#include "scripting/frontends/yscript/ycc_compiler.h"
#include "scripting/vm/thingdef.h"

namespace
{

// Marks a size that is not laid out yet. CompileAllFields holds a class back while its own size
// and its parent's both carry it, then gives the class its parent's size.
constexpr uint32_t UnknownSize = ~0u;
// Qualifiers a field may not carry.
constexpr uint32_t StructFieldForbidden = 0x187CF2;
// Classes are checked against their own mask, structs against the one above; CompileFields picks
// between them by its forstruct argument.
constexpr uint32_t ClassFieldForbidden = 0x187CB2;
// Offsets and sizes are 32-bit values that code adds to without checking.
constexpr uint64_t MaxFieldTypeSize = 0x7FFFFFFF;

// A script declaring this version or later takes field scopes from the owning type and the field's
// own qualifiers. Older scripts put every field on the play side.
const VersionInfo FieldScopeVersion = {2, 4, 0};

// Rounds size up to the field type's alignment, then checks where the field would end. The sum is
// done in 64 bits so it cannot wrap. Example: size 10 with Align 4 gives offset 12, and a field of
// Size 8 ends at 20. The mask gives a correct round-up only when Align is a power of two.
bool FitsAfter(uint32_t size, const PType *fieldtype)
{
	const uint64_t offset = (uint64_t(size) + fieldtype->Align - 1) & ~uint64_t(fieldtype->Align - 1);
	return offset + fieldtype->Size <= MaxFieldTypeSize;
}

// Whether some class of known size derives from cls.
bool HasLaidOutSubclass(PClass *cls)
{
	// Scans every registered class. A match means a subclass has already placed its data after
	// this class's current size, so CompileAllFields refuses script fields on this class.
	for (PClass *other : PClass::AllClasses)
	{
		if (other != cls && other->Size != UnknownSize && other->InheritsFrom(cls))
			return true;
	}
	return false;
}

} // namespace

// The type's scope flags are set first. A field's own ui or play qualifier then moves the field to
// that side through ChangeSideInFlags, so the explicit qualifier wins.
uint32_t YCCCompiler::FieldFlagsOf(YCC_VarDeclarator *field, PStruct *type, FName name)
{
	const uint32_t qual = field->Flags;
	uint32_t varflags = 0;
	if (qual & YCC_ReadOnly)
		varflags |= VFLAG_ReadOnly;
	if (qual & YCC_Private)
		varflags |= VFLAG_Private;
	if (qual & YCC_Protected)
		varflags |= VFLAG_Protected;
	if (qual & YCC_Deprecated)
		varflags |= VFLAG_Deprecated;
	if (qual & YCC_Transient)
		varflags |= VFLAG_Transient;

	if (CompilerVersion >= FieldScopeVersion)
	{
		if (type->ObjFlags & ObjUiScope)
			varflags |= VFLAG_UI;
		if (type->ObjFlags & ObjPlayScope)
			varflags |= VFLAG_Play;
		if (qual & YCC_UIFlag)
			varflags = FScopeBarrier::ChangeSideInFlags(varflags, FScopeBarrier::Side_UI);
		if (qual & YCC_Play)
			varflags = FScopeBarrier::ChangeSideInFlags(varflags, FScopeBarrier::Side_Play);
	}
	else
	{
		varflags |= VFLAG_Play;
	}

	if (qual & YCC_Native)
		varflags |= VFLAG_Native | VFLAG_Transient;

	// Both scope qualifiers at once is reported, and both side flags are cleared, so the field is
	// left with neither side.
	if ((qual & (YCC_UIFlag | YCC_Play)) == (YCC_UIFlag | YCC_Play))
	{
		Error(field, "Invalid combination of scope qualifiers %s on field %s",
		    FlagsToString(qual & (YCC_UIFlag | YCC_Play)).GetChars(), name.GetChars());
		varflags &= ~(VFLAG_UI | VFLAG_Play);
	}
	// The meta bit 0x2000 shares its value with the global-variable flag;
	// globals are only ever found through the namespace, never by this bit.
	if (qual & YCC_Meta)
		varflags |= VFLAG_Meta | VFLAG_Static | VFLAG_ReadOnly;
	return varflags;
}

// Takes declarators from the front and deletes each one when it is done, so the caller's list ends
// up empty. One declarator can name several variables that share its type. Each name may also add
// its own array size on top of that type.
void YCCCompiler::CompileFields(PStruct *type, TArray<YCC_VarDeclarator *> &fields, PSymbolTable *treenodes,
    bool forstruct, bool hasnativechildren)
{
	while (fields.Size() > 0)
	{
		YCC_VarDeclarator *field = fields[0];
		const FName name = field->Names->Name;
		PType *fieldtype = DetermineType(type, field, name, field->DeclType, true, true);

		const uint32_t notallowed = forstruct ? StructFieldForbidden : ClassFieldForbidden;
		// Forbidden qualifiers are reported and then stripped, so the field is still compiled with
		// the remaining ones.
		if (field->Flags & notallowed)
		{
			Error(field, "Invalid qualifiers for %s (%s not allowed)", name.GetChars(),
			    FlagsToString(field->Flags & notallowed).GetChars());
			field->Flags &= ~notallowed;
		}
		const uint32_t varflags = FieldFlagsOf(field, type, name);

		// The declarator's array size is applied first for every name; a name's own size is then
		// applied to that result.
		if (field->DeclType->ArraySize != nullptr)
			fieldtype = ResolveArraySize(fieldtype, field->DeclType->ArraySize, type);

		YCC_VarName *varname = field->Names;
		do
		{
			// A null result from AddTreeNode skips this name without adding a field.
			if (AddTreeNode(varname->Name, varname, treenodes, !forstruct) != nullptr)
			{
				PType *thisfieldtype = fieldtype;
				if (varname->ArraySize != nullptr)
					thisfieldtype = ResolveArraySize(thisfieldtype, varname->ArraySize, type);

				PField *added = nullptr;
				// A type with native children may still get native fields, which add no size, but
				// it gets no script fields.
				if (varflags & VFLAG_Native)
					AddNativeFieldOf(type, varname, thisfieldtype, varflags);
				else if (hasnativechildren)
					Error(varname, "Cannot add field %s to %s. %s has native children which means it size may not change",
					    varname->Name.GetChars(), type->TypeIdent.GetChars(), type->TypeIdent.GetChars());
				else
					added = AddScriptField(type, varname, thisfieldtype, varflags);

				// Native fields leave added null, so only script fields record SinceVersion.
				if (added != nullptr && (field->Flags & (YCC_Version | YCC_Deprecated)))
					added->SinceVersion = field->Version;
			}
			varname = static_cast<YCC_VarName *>(varname->Next);
		} while (varname != field->Names);

		fields.Delete(0);
	}
}

// Meta fields are refused before the engine's exported field table is searched.
void YCCCompiler::AddNativeFieldOf(PStruct *type, YCC_VarName *name, PType *fieldtype, uint32_t varflags)
{
	if (varflags & VFLAG_Meta)
	{
		Error(name, "Native meta variable %s not allowed", name->Name.GetChars());
		return;
	}
	const FieldDesc *fd = FindField(type, name->Name.GetChars());
	if (fd == nullptr)
	{
		Error(name, "The member variable '%s.%s' has not been exported from the executable.",
		    type->TypeIdent.GetChars(), name->Name.GetChars());
		return;
	}
	// A BitValue of zero is an ordinary member whose size must match exactly. A nonzero BitValue
	// is a flag inside a word, and the script's type follows the word's size whatever was
	// declared. Example: a FieldSize of 2 gives TypeUInt16.
	if (fd->BitValue == 0)
	{
		if (fd->FieldSize != fieldtype->Size)
		{
			Error(name,
			    "The member variable '%s.%s' has mismatching sizes in internal and external declaration. "
			    "(Internal = %d, External = %d)",
			    type->TypeIdent.GetChars(), name->Name.GetChars(), int(fd->FieldSize), int(fieldtype->Size));
			return;
		}
	}
	else
	{
		// A flag bit: the script sees the word that holds it.
		fieldtype = fd->FieldSize == 1 ? static_cast<PType *>(TypeUInt8)
		          : fd->FieldSize == 2 ? static_cast<PType *>(TypeUInt16)
		                               : static_cast<PType *>(TypeUInt32);
	}
	type->AddNativeField(name->Name, fieldtype, fd->FieldOffset, varflags, fd->BitValue);
}

PField *YCCCompiler::AddScriptField(PStruct *type, YCC_VarName *name, PType *fieldtype, uint32_t varflags)
{
	// A class's meta fields go in its meta block, so the room check uses MetaBlockSize instead of
	// the instance Size.
	auto *cls = dyn_cast<PClass>(type);
	const bool meta = cls != nullptr && (varflags & VFLAG_Meta);
	if (!FitsAfter(meta ? cls->MetaBlockSize : type->Size, fieldtype))
	{
		Error(name, "Type %s is too large to add field %s", type->TypeIdent.GetChars(), name->Name.GetChars());
		return nullptr;
	}
	return type->AddField(name->Name, fieldtype, varflags);
}

// Whether a field of the list embeds a script struct that has no layout
// yet: its size is not final before its own fields are in. A native struct
// is held by pointer, never embedded, so it never has to wait.
bool YCCCompiler::EmbedsPendingStruct(PStruct *type, const TArray<YCC_VarDeclarator *> &fields,
    const TArray<YCC_StructWork *> &pending)
{
	for (YCC_VarDeclarator *field : fields)
	{
		// Only a plain user type name can embed a struct. Other declared kinds, such as pointers,
		// are never waited on.
		if (field->DeclType->Kind != AST_BasicType)
			continue;
		auto *btype = static_cast<YCC_BasicType *>(field->DeclType);
		if (btype->Code != TC_UserType)
			continue;
		// The name is looked up in the type's own symbols first, then in the target namespace.
		PSymbol *sym = type->TypeSymbols.FindSymbol(btype->UserType->Name, true);
		if (sym == nullptr)
			sym = TargetNamespace->NamespaceSymbols.FindSymbol(btype->UserType->Name, true);
		auto *typesym = dyn_cast<PSymbolType>(sym);
		if (typesym == nullptr || typesym->NamedType->IsKindOf(RUNTIME_CLASS(PNativeStruct)))
			continue;
		for (YCC_StructWork *s : pending)
		{
			// The pending list still holds the struct being examined. A struct that embeds itself,
			// directly or through others, therefore never leaves the list and ends in the
			// no-progress errors.
			if (s->Type() == typesym->NamedType)
				return true;
		}
	}
	return false;
}

// Compiles fields in rounds. Each round compiles every struct and class whose embedded structs and
// parent already have sizes, and removes it from the working copies. A round that removes nothing
// reports every leftover and stops.
void YCCCompiler::CompileAllFields()
{
	TArray<YCC_StructWork *> structs(StructWorks);
	TArray<YCC_ClassWork *> classes(ClassWorks);

	TArray<PClass *> fixedSizeClasses;
	// Recorded before any layout changes: a class with a size, fields to add and a laid-out
	// subclass. CompileFields receives it as having native children.
	for (YCC_ClassWork *c : classes)
	{
		PClass *type = c->ClassType();
		if (type->Size != UnknownSize && c->FieldList.Size() > 0 && HasLaidOutSubclass(type))
			fixedSizeClasses.Push(type);
	}

	while (structs.Size() > 0 || classes.Size() > 0)
	{
		bool progress = false;
		// i advances only when an entry is skipped, because Delete shifts the next entry into
		// position i.
		for (unsigned i = 0; i < structs.Size();)
		{
			YCC_StructWork *s = structs[i];
			if (EmbedsPendingStruct(s->Type(), s->FieldList, structs))
			{
				i++;
				continue;
			}
			CompileFields(s->Type(), s->FieldList, &s->MemberSymbols, true, false);
			structs.Delete(i);
			progress = true;
		}

		for (unsigned i = 0; i < classes.Size();)
		{
			YCC_ClassWork *c = classes[i];
			PClass *type = c->ClassType();
			PClass *parent = type->Parent;
			// A class of unknown size waits until its parent has one. If the parent is compiled
			// earlier in the same pass, the child can follow in that same pass.
			const bool parentKnown = parent != nullptr && parent->Size != UnknownSize;
			if ((type->Size == UnknownSize && !parentKnown) || EmbedsPendingStruct(type, c->FieldList, structs))
			{
				i++;
				continue;
			}
			// The child's data starts right after the parent's, and AddField grows Size from
			// there.
			if (type->Size == UnknownSize)
				type->Size = parent->Size;
			// The meta block is reset to the parent's size even for a class whose instance size
			// was already known.
			type->MetaBlockSize = parent != nullptr ? parent->MetaBlockSize : 0;
			const bool fixed = std::find(fixedSizeClasses.begin(), fixedSizeClasses.end(), type) != fixedSizeClasses.end();
			CompileFields(type, c->FieldList, &c->MemberSymbols, false, fixed);
			classes.Delete(i);
			progress = true;
		}

		if (!progress)
		{
			for (YCC_StructWork *s : structs)
				Error(s->StructNode, "Unable to resolve all fields for struct %s", s->NodeName().GetChars());
			for (YCC_ClassWork *c : classes)
				Error(c->ClassNode, "Unable to resolve all fields for class %s", c->NodeName().GetChars());
			break;
		}
	}
}
