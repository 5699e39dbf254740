// The class and struct types of one file. Classes come first, parent first,
// so that a nested struct finds the type of its class.

#include <unordered_map>

#include "actors/info.h"
#include "console/c_console.h"
#include "core/i_error.h"
#include "objects/dobjtype.h"
#include "objects/namespaces.h"
#include "scripting/compiler/scopebarrier.h"
#include "scripting/frontends/yscript/ycc_compiler.h"

namespace
{

// A dotted name is parsed as a ring of identifiers, one per part, so a ring of one is a name
// without dots.
bool IsSingleName(const YCC_Identifier *id)
{
	return id->Next == id;
}

// Walks the ring once from first and joins the parts with dots: the ring a, b, c gives "a.b.c",
// and the do-while makes a ring of one yield its single name.
FString DottedName(YCC_Identifier *first)
{
	FString text;
	YCC_Identifier *id = first;
	do
	{
		if (text.Len() > 0)
			text += ".";
		text += id->Name.GetChars();
		id = static_cast<YCC_Identifier *>(id->Next);
	} while (id != first);
	return text;
}

// Scope qualifiers count only for files compiled at this version or later; older files put every
// class and struct on the play side.
const VersionInfo ScopeVersion = {2, 4, 0};

// Files a type symbol under the node's name. A name the table already holds
// keeps its symbol; the node points at the one in the table.
void PublishTypeSymbol(YCC_NamedNode *node, PType *type, PSymbolTable &table)
{
	auto *sym = new PSymbolType(node->Name, type);
	if (table.AddSymbol(sym) == nullptr)
	{
		// Never filed, so it goes the way of every collected object.
		sym->Destroy();
		// The node then shares the symbol already filed; if that symbol is not a type symbol, the
		// cast yields null and so does the node's Symbol.
		sym = dyn_cast<PSymbolType>(table.FindSymbol(node->Name, false));
	}
	node->Symbol = sym;
}

} // namespace

void YCCCompiler::CreateClassTypes()
{
	PClass *root = RUNTIME_CLASS(DObject);
	// ClassWorks is refilled in the order the classes settle, so a class of this file comes after
	// its parent when that parent is from this file too.
	TArray<YCC_ClassWork *> pending = std::move(ClassWorks);
	ClassWorks.Clear();

	// How many pending classes carry each name: a class whose unknown parent
	// is one of them waits for a later sweep.
	std::unordered_map<int, unsigned> pendingnames;
	for (YCC_ClassWork *c : pending)
		pendingnames[c->ClassNode->Name.GetIndex()]++;
	auto settle = [&](YCC_ClassWork *c) {
		auto found = pendingnames.find(c->ClassNode->Name.GetIndex());
		if (--found->second == 0)
			pendingnames.erase(found);
		ClassWorks.Push(c);
	};

	while (pending.Size() > 0)
	{
		// Each sweep goes through the pending list in order and compacts the
		// waiting ones in place, keeping their order.
		unsigned kept = 0;
		for (unsigned i = 0; i < pending.Size(); i++)
		{
			YCC_ClassWork *c = pending[i];
			YCC_Class *node = c->ClassNode;
			PClass *parent = root;
			// A class without a parent derives from DObject; a qualified parent name is reported,
			// and the class then falls back to DObject as well.
			if (node->Parent != nullptr && IsSingleName(node->Parent))
			{
				parent = PClass::FindClass(node->Parent->Name);
			}
			else if (node->Parent != nullptr)
			{
				Error(node, "Qualified name '%s' for base class not supported in '%s'",
				    DottedName(node->Parent).GetChars(), node->Name.GetChars());
			}

			if (parent == nullptr)
			{
				// Reached only when the named parent was not found; if a pending class bears that
				// name, this class waits, so a child listed before its parent is built one sweep
				// after it.
				if (pendingnames.count(node->Parent->Name.GetIndex()) > 0)
				{
					pending[kept++] = c;
					continue;
				}
				Error(node, "Class %s has unknown base class %s", node->Name.GetChars(),
				    node->Parent->Name.GetChars());
				// The class still gets a tentative type and symbol, so references to it resolve,
				// and it counts as settled.
				GivePlaceholder(c);
			}
			else
			{
				PClass *type = (node->Flags & YCC_Native) ? CreateNativeClass(c, parent) : CreateScriptClass(c, parent);
				FinishClass(c, parent, type);
			}
			settle(c);
		}
		// Nothing settled in this sweep, so every waiting class's parent is waiting too, as when A
		// derives from B and B from A; each gets an error and a placeholder, and setting kept to
		// zero ends the loop.
		if (kept == pending.Size())
		{
			for (YCC_ClassWork *c : pending)
			{
				Error(c->ClassNode, "Class %s has circular inheritance", c->ClassNode->Name.GetChars());
				GivePlaceholder(c);
				ClassWorks.Push(c);
			}
			kept = 0;
		}
		pending.Resize(kept);
	}

	// A class's members see those of its parent when the parent comes from
	// the same file; the first work of a type stands for it.
	std::unordered_map<const PClass *, YCC_ClassWork *> worksbytype;
	worksbytype.reserve(ClassWorks.Size());
	for (YCC_ClassWork *c : ClassWorks)
		worksbytype.emplace(c->ClassType(), c);
	// These steps run only after every class has its type, so a work can link to its parent's work
	// wherever the parent stood in the file.
	for (YCC_ClassWork *c : ClassWorks)
	{
		AddEnumTypes(c->EnumList, c->ClassType());
		LinkClassWork(c, worksbytype);
		ApplyReplacement(c);
	}
}

PClass *YCCCompiler::CreateNativeClass(YCC_ClassWork *c, PClass *parent)
{
	YCC_Class *node = c->ClassNode;
	PClass *type = PClass::FindClass(node->Name);
	// A native class must already be registered; an unknown one is reported and gets a tentative
	// class under the parent so that compiling can go on.
	if (type == nullptr)
	{
		Error(node, "Unknown native class %s", node->Name.GetChars());
		return parent->FindClassTentative(node->Name);
	}
	if (type->IsScriptDerived)
		Error(node, "%s is not a native class", node->Name.GetChars());
	else
		DPrintf(4, "Registered %s as native with parent %s\n", type->TypeIdent.GetChars(),
		    parent->TypeIdent.GetChars());
	return type;
}

PClass *YCCCompiler::CreateScriptClass(YCC_ClassWork *c, PClass *parent)
{
	YCC_Class *node = c->ClassNode;
	if (CompilerVersion < parent->TypeVersion)
	{
		Error(node, "Parent class %s of %s not accessible to YScript version %d.%d.%d",
		    parent->TypeIdent.GetChars(), node->Name.GetChars(), CompilerVersion.Major, CompilerVersion.Minor,
		    int(CompilerVersion.Revision));
	}
	try
	{
		// The size stays unknown until the fields are laid out.
		PClass *type = parent->CreateDerivedClass(node->Name, ~0u);
		// A null result makes FinishClass fall back to a tentative class of the same name.
		if (type == nullptr)
		{
			Error(node, "Class name %s already exists", node->Name.GetChars());
			return nullptr;
		}
		DPrintf(4, "Created class %s with parent %s\n", type->TypeIdent.GetChars(), parent->TypeIdent.GetChars());
		return type;
	}
	catch (const CRecoverableError &err)
	{
		Error(node, "%s", err.GetMessage());
		return nullptr;
	}
}

void YCCCompiler::FinishClass(YCC_ClassWork *c, PClass *parent, PClass *type)
{
	YCC_Class *node = c->ClassNode;
	if (type == nullptr)
		type = parent->FindClassTentative(node->Name);

	if (node->Flags & YCC_Abstract)
		type->ObjFlags |= ObjAbstract;
	if (node->Flags & YCC_Version)
		type->TypeVersion = node->Version;

	if (CompilerVersion >= ScopeVersion)
	{
		const uint32_t scopes = node->Flags & (YCC_UIFlag | YCC_Play | YCC_ClearScope);
		// scopes & (scopes - 1) clears the lowest set bit, so the result is nonzero only when two
		// or more of ui, play and clearscope are given, such as ui with play.
		if (scopes != 0 && (scopes & (scopes - 1)) != 0)
			Error(node, "Class %s has incompatible flags", node->Name.GetChars());
		if (node->Flags & YCC_UIFlag)
			type->ObjFlags = FScopeBarrier::ChangeSideInObjectFlags(type->ObjFlags, FScopeBarrier::Side_UI);
		if (node->Flags & YCC_Play)
			type->ObjFlags = FScopeBarrier::ChangeSideInObjectFlags(type->ObjFlags, FScopeBarrier::Side_Play);
		// A class under a ui or play parent takes the parent's side whatever it asked for, and
		// naming ui or play itself is an error; any other parent side leaves the class's own
		// choice.
		const int parentside = FScopeBarrier::SideFromObjectFlags(parent->ObjFlags);
		if (parentside == FScopeBarrier::Side_UI || parentside == FScopeBarrier::Side_Play)
		{
			if (node->Flags & (YCC_UIFlag | YCC_Play))
				Error(node, "Can't change class scope in class %s", node->Name.GetChars());
			type->ObjFlags = FScopeBarrier::ChangeSideInObjectFlags(type->ObjFlags, parentside);
		}
	}
	else
	{
		type->ObjFlags = FScopeBarrier::ChangeSideInObjectFlags(type->ObjFlags, FScopeBarrier::Side_Play);
	}

	type->DefinedInScript = true;
	SetSourcePath(c, type);
	PublishClassType(c, type);
}

void YCCCompiler::GivePlaceholder(YCC_ClassWork *c)
{
	// The placeholder is a tentative class under DObject, filed like a real type so that later
	// lookups of the name succeed.
	PublishClassType(c, RUNTIME_CLASS(DObject)->FindClassTentative(c->ClassNode->Name));
}

void YCCCompiler::PublishClassType(YCC_ClassWork *c, PClass *type)
{
	c->ClassNode->ResolvedType = type;
	PublishTypeSymbol(c->ClassNode, type, TargetNamespace->NamespaceSymbols);
}

// "dumpactors" names the lump that defined each actor class, native ones
// included.
void YCCCompiler::SetSourcePath(YCC_ClassWork *c, PClass *type)
{
	if (auto *actor = dyn_cast<PClassActor>(type))
		actor->SourcePath = *c->ClassNode->SourceFile;
}

void YCCCompiler::AddEnumTypes(const TArray<YCC_Enum *> &enums, PStruct *owner)
{
	// Each enum becomes a type symbol in the owner's table; a repeated name shares the earlier
	// symbol.
	for (YCC_Enum *e : enums)
		PublishTypeSymbol(e, NewEnum(e->Name, owner), owner->TypeSymbols);
}

// Member lookups and duplicate checks of a class see the members of a parent
// class of the same file.
void YCCCompiler::LinkClassWork(YCC_ClassWork *c, const std::unordered_map<const PClass *, YCC_ClassWork *> &worksbytype)
{
	// A parent from another file has no work in the map, so the member table gets no parent link.
	auto found = worksbytype.find(c->ClassType()->Parent);
	if (found != worksbytype.end())
		c->MemberSymbols.SetParentTable(&found->second->MemberSymbols);
}

void YCCCompiler::ApplyReplacement(YCC_ClassWork *c)
{
	YCC_Class *node = c->ClassNode;
	if (node->Replaced == nullptr)
		return;
	if (!IsSingleName(node->Replaced))
	{
		Error(node, "Qualified name '%s' for replaced class not supported in '%s'",
		    DottedName(node->Replaced).GetChars(), node->Name.GetChars());
		return;
	}
	auto *actor = dyn_cast<PClassActor>(c->ClassType());
	if (actor == nullptr)
	{
		Error(node, "Only actor classes can replace another class: %s", node->Name.GetChars());
		return;
	}
	// A replaced class that cannot be found only draws a warning, and the class is still compiled.
	if (!actor->SetReplacement(node->Replaced->Name))
		Warn(node, "Replaced type '%s' not found for %s", node->Replaced->Name.GetChars(), node->Name.GetChars());
}

void YCCCompiler::CreateStructTypes()
{
	for (YCC_StructWork *s : StructWorks)
	{
		YCC_Struct *node = s->StructNode;
		// Relies on CreateClassTypes having run, since the outer class node's ResolvedType gives
		// the struct its owner; a struct outside any class belongs to the target namespace.
		s->OuterType = s->OuterClassNode != nullptr ? s->OuterClassNode->ResolvedType : nullptr;
		PTypeBase *outer = s->OuterType != nullptr ? static_cast<PTypeBase *>(s->OuterType) : TargetNamespace;
		PSymbolTable &table = s->OuterType != nullptr ? s->OuterType->TypeSymbols : TargetNamespace->NamespaceSymbols;

		PStruct *type = (node->Flags & YCC_Native) ? NewNativeStruct(node->Name, outer) : NewStruct(node->Name, outer);
		node->ResolvedType = type;
		if (node->Flags & YCC_Version)
			type->TypeVersion = node->Version;

		if (CompilerVersion >= ScopeVersion)
		{
			// Only ui with play together is an error here; clearscope may join either one, and
			// because it is applied last it wins, so play with clearscope gives plain data.
			if ((node->Flags & (YCC_UIFlag | YCC_Play)) == (YCC_UIFlag | YCC_Play))
				Error(node, "Struct %s has incompatible flags", node->Name.GetChars());
			if (s->OuterType == nullptr && (node->Flags & YCC_ClearScope))
				Warn(node, "Useless 'ClearScope' on struct %s not inside a class", node->Name.GetChars());
			// A nested struct starts on its class's side, which its own qualifiers can then
			// change.
			if (s->OuterType != nullptr)
				type->ObjFlags = FScopeBarrier::ChangeSideInObjectFlags(
				    type->ObjFlags, FScopeBarrier::SideFromObjectFlags(s->OuterType->ObjFlags));
			if (node->Flags & YCC_UIFlag)
				type->ObjFlags = FScopeBarrier::ChangeSideInObjectFlags(type->ObjFlags, FScopeBarrier::Side_UI);
			if (node->Flags & YCC_Play)
				type->ObjFlags = FScopeBarrier::ChangeSideInObjectFlags(type->ObjFlags, FScopeBarrier::Side_Play);
			if (node->Flags & YCC_ClearScope)
				type->ObjFlags =
				    FScopeBarrier::ChangeSideInObjectFlags(type->ObjFlags, FScopeBarrier::Side_PlainData);
		}
		else
		{
			type->ObjFlags = FScopeBarrier::ChangeSideInObjectFlags(type->ObjFlags, FScopeBarrier::Side_Play);
		}

		PublishTypeSymbol(node, type, table);
		AddEnumTypes(s->EnumList, type);
	}
}
