// Default blocks: every class gets its default instance, parents first, and
// an actor class's flag and property statements are applied to it, through
// the native property handlers shared with DECORATE or into the fields a
// script property names.

#include <cctype>
#include <deque>

#include "actors/info.h"
#include "console/v_getcolor.h"
#include "core/i_error.h"
#include "objects/varflags.h"
#include "playsim/actor.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/frontends/actorflags.h"
#include "scripting/frontends/propertynames.h"
#include "scripting/frontends/thingdef_properties.h"
#include "scripting/frontends/yscript/ycc_compiler.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/thingdef_compile.h"
#include "sound/s_sound.h"

namespace
{

// True for both text kinds. Property letters that accept a name or a string use this to choose
// their text branch.
bool IsText(const ExpVal &value)
{
	return value.Type == TypeString || value.Type == TypeName;
}

// The constant read through one of the casts; false when the cast failed
// (the resolver has reported).
template<class Cast>
bool ReadAs(const ExpVal &value, const FScriptPosition &pos, PNamespace *ns, PClass *cls, ExpVal &out)
{
	// Resolves a throwaway constant wrapped in the cast. A null result or a non-constant result
	// counts as failure. Either way the tree is freed before returning.
	FCompileContext ctx(ns, cls, false);
	FxExpression *x = new Cast(new FxConstant(value, pos));
	x = x->Resolve(ctx);
	if (x == nullptr || !x->isConstant())
	{
		delete x;
		return false;
	}
	// The value is copied out before the node that holds it is deleted.
	out = ConstantValue(x);
	delete x;
	return true;
}

// ReadAs builds each cast from a single expression. This type gives FxIntCast its two extra flags
// so it fits that one-argument shape.
struct FxQuietIntCast : FxIntCast
{
	explicit FxQuietIntCast(FxExpression *x) : FxIntCast(x, true, true) {}
};

// A float read as an integer is truncated toward zero.
bool ReadInt(const ExpVal &value, const FScriptPosition &pos, PNamespace *ns, PClass *cls, int &out)
{
	ExpVal v;
	if (!ReadAs<FxQuietIntCast>(value, pos, ns, cls, v))
		return false;
	out = v.GetInt();
	return true;
}

bool ReadFloat(const ExpVal &value, const FScriptPosition &pos, PNamespace *ns, PClass *cls, double &out)
{
	ExpVal v;
	if (!ReadAs<FxFloatCast>(value, pos, ns, cls, v))
		return false;
	out = v.GetFloat();
	return true;
}

// A name read as text gives its text.
bool ReadText(const ExpVal &value, const FScriptPosition &pos, PNamespace *ns, PClass *cls, FString &out)
{
	// A name gives its text directly, without building a cast.
	if (value.Type == TypeName)
	{
		out = value.GetName().GetChars();
		return true;
	}
	ExpVal v;
	if (!ReadAs<FxStringCast>(value, pos, ns, cls, v))
		return false;
	out = v.GetString();
	return true;
}

// Counts a circular list by walking it once around. A null head gives 0 and a three-value ring
// gives 3.
unsigned CountRing(YCC_TreeNode *head)
{
	unsigned count = 0;
	if (head != nullptr)
	{
		YCC_TreeNode *node = head;
		do
		{
			++count;
			node = node->Next;
		} while (node != head);
	}
	return count;
}

} // namespace

// The parameter cells of one native property call. The texts live as long
// as the cells, which outlive the handler call.
class FPropertyCells
{
public:
	// Cell 0 holds the count of counted cells. It starts at zero and each counted push adds one.
	FPropertyCells() { Cells.push_back(Cell(0)); }

	void PushInt(int i) { Push(Cell(i), true); }
	void PushDouble(double d)
	{
		FPropParam p;
		p.d = d;
		Push(p, true);
	}
	void PushText(const FString &text)
	{
		FPropParam p;
		// The text is stored in a deque, where emplace_back leaves existing elements in place.
		// Pointers handed out for earlier texts therefore stay valid as more are added.
		p.s = Texts.emplace_back(text).GetChars();
		Push(p, true);
	}
	// A cell that names no text: the optional type name left out.
	void PushNoText()
	{
		FPropParam p;
		p.exp = nullptr;
		p.s = nullptr;
		Push(p, true);
	}
	// Pushed without being counted. For an 'X' letter with value 4, the cells are {1, 4, empty}
	// with a count of 1.
	void PushEmptyExpression()
	{
		FPropParam p;
		p.exp = nullptr;
		Push(p, false);
	}
	// Points at cell 0. A later push may reallocate the vector, so the pointer is taken only after
	// the last push.
	FPropParam *Data() { return Cells.data(); }

private:
	static FPropParam Cell(int i)
	{
		FPropParam p;
		p.exp = nullptr; // all eight bytes defined
		p.i = i;
		return p;
	}
	void Push(FPropParam p, bool counted)
	{
		Cells.push_back(p);
		if (counted)
			Cells[0].i++;
	}

	std::vector<FPropParam> Cells;
	std::deque<FString> Texts;
};

//===========================================================================
// Default instances
//===========================================================================

void YCCCompiler::InitDefaults()
{
	// Runs in ClassWorks order. A class whose parent has no default instance yet is reported, so
	// parents must come first in that list.
	for (YCC_ClassWork *c : ClassWorks)
		InitClassDefaults(c);
}

void YCCCompiler::InitClassDefaults(YCC_ClassWork *c)
{
	PClass *type = c->ClassType();
	if (type == nullptr)
		return;
	// A non-actor class may not have default blocks. It is still given defaults derived from its
	// parent when it has one.
	if (!type->InheritsFrom(RUNTIME_CLASS(AActor)))
	{
		if (c->DefaultList.Size() > 0)
			Error(c->ClassNode, "%s: Non-actor classes may not have defaults", type->TypeIdent.GetChars());
		if (type->Parent != nullptr)
		{
			type->InitializeDefaults();
			type->Parent->DeriveData(type);
		}
		return;
	}
	// A second initialization is reported rather than redone.
	if (type->DefaultInstance != nullptr)
	{
		Error(c->ClassNode, "%s already has defaults", type->TypeIdent.GetChars());
		return;
	}
	PClass *parent = type->Parent;
	// Only AActor itself may lack an initialized parent.
	if (type != RUNTIME_CLASS(AActor) && (parent == nullptr || parent->DefaultInstance == nullptr))
	{
		Error(c->ClassNode, "Parent class %s of %s is not initialized",
		    parent != nullptr ? parent->TypeIdent.GetChars() : "None", type->TypeIdent.GetChars());
		return;
	}
	type->InitializeDefaults();
	if (parent != nullptr)
		parent->DeriveData(type);
	// Set only on the root actor class, before any default block runs.
	if (type == RUNTIME_CLASS(AActor))
		GetDefaultByType(type)->ConversationRoot = 1;
	ApplyDefaultBlocks(c, static_cast<PClassActor *>(type));
}

// One Baggage is shared by every default block of the class, so drop-list state builds up across
// blocks. The list is handed to the class once, at the end, and only if a block opened it.
void YCCCompiler::ApplyDefaultBlocks(YCC_ClassWork *c, PClassActor *cls)
{
	Baggage bag;
	bag.Namespace = TargetNamespace;
	bag.DefinedClass = cls;
	bag.IsDecorate = false;
	bag.LumpIndex = c->ClassNode->SourceLump;
	bag.Version = CompilerVersion;

	for (YCC_Default *block : c->DefaultList)
	{
		YCC_TreeNode *content = block->Content;
		if (content == nullptr)
			continue;
		YCC_TreeNode *node = content;
		do
		{
			// Only flag and property statements act. Other node kinds in a default block are
			// skipped.
			if (node->Kind == AST_FlagStmt)
			{
				ProcessDefaultFlag(cls, static_cast<YCC_FlagStmt *>(node));
			}
			else if (node->Kind == AST_PropertyStmt)
			{
				// Handlers report errors at the current statement, so the position is updated for
				// each property.
				bag.ScriptPosition = YCCPositionOf(node);
				ProcessDefaultProperty(cls, static_cast<YCC_PropertyStmt *>(node), bag);
			}
			node = node->Next;
		} while (node != content);
	}
	if (bag.DropListOpen)
		cls->SetDropItems(bag.DropList);
}

//===========================================================================
// Flag statements
//===========================================================================

void YCCCompiler::ProcessDefaultFlag(PClassActor *cls, YCC_FlagStmt *flg)
{
	// FlagName is a ring of one or two identifiers, as in a flag or group.flag.
	YCC_Identifier *first = flg->FlagName;
	const char *part1 = FName(first->Name).GetChars();
	const char *part2 = nullptr;
	if (first->Next != first)
	{
		auto *second = static_cast<YCC_Identifier *>(first->Next);
		if (second->Next != first)
		{
			Error(flg, "Flag name may at most contain two parts");
			return;
		}
		part2 = FName(second->Name).GetChars();
	}
	FFlagDef *fd = FindFlag(cls, part1, part2, true);
	if (fd == nullptr)
	{
		Error(flg, "Unknown flag '%s%s%s'", part1, part2 == nullptr ? "" : ".", part2 == nullptr ? "" : part2);
		return;
	}
	if (fd->FieldFlags & VFLAG_Deprecated)
		Warn(flg, "Deprecated flag '%s%s%s' used", part1, part2 == nullptr ? "" : ".", part2 == nullptr ? "" : part2);
	AActor *defaults = GetDefaultByType(cls);
	// A WordOffset of -1 sends the flag to the deprecated-flag handler with its Bit. Any other
	// value sets it directly in the defaults.
	if (fd->WordOffset == -1)
		HandleDeprecatedFlags(defaults, cls, flg->Set, fd->Bit);
	else
		ModActorFlag(defaults, fd, flg->Set);
}

//===========================================================================
// Property statements
//===========================================================================

void YCCCompiler::ProcessDefaultProperty(PClassActor *cls, YCC_PropertyStmt *prop, Baggage &bag)
{
	// A single-part DamageFunction with values is compiled as an expression, not read as constant
	// cells. Damage is set after the function is created.
	YCC_Identifier *first = prop->Property;
	AActor *defaults = GetDefaultByType(cls);
	if (first->Next == first && FName(first->Name) == FName("DamageFunction") && prop->Values != nullptr)
	{
		// ConvertNode needs ConvertClass to resolve types inside the damage expression.
		ConvertClass = cls;
		FxExpression *x = ConvertNode(prop->Values);
		CreateDamageFunction(TargetNamespace, CompilerVersion, cls, defaults, x, false, Lump);
		defaults->Damage = -1;
		return;
	}

	// A two-part property is joined with a dot, as in group.name, before lookup.
	FString propname = FName(first->Name).GetChars();
	if (first->Next != first)
	{
		auto *second = static_cast<YCC_Identifier *>(first->Next);
		if (second->Next != first)
		{
			Error(first, "Property name may at most contain two parts");
			return;
		}
		propname += ".";
		propname += FName(second->Name).GetChars();
	}

	// The native property table is tried first. When it has no usable entry, the name falls
	// through to script property symbols.
	const FPropertyInfo *property = FindProperty(propname.GetChars());
	// The info-only names are DECORATE's; here they are script names.
	if (property != nullptr && property->category != 1)
	{
		// The property's record class must be an ancestor of the class being defined.
		auto *recordclass = dyn_cast<PClassActor>(PClass::FindClass(property->clsname));
		if (recordclass == nullptr || !cls->InheritsFrom(recordclass))
		{
			Error(prop, "'%s' requires an actor of type '%s'\n", propname.GetChars(), property->clsname);
			return;
		}
		DispatchProperty(property, prop, defaults, bag);
		return;
	}

	propname = ScriptPropertySymbolName(propname.GetChars());
	// A result of NAME_None skips the symbol lookup and goes to the unknown-property error.
	FName name(propname.GetChars(), true);
	if (name != NAME_None)
	{
		if (auto *pprop = dyn_cast<PProperty>(cls->TypeSymbols.FindSymbol(name, true)))
		{
			DispatchScriptProperty(pprop, prop, defaults, bag);
			return;
		}
	}
	Error(prop, "'%s' is an unknown actor property\n", propname.GetChars());
}

// Converts and resolves one value. The caller receives a constant node it must delete, or null
// after an error. A non-constant result is reported unless the value's type is already TypeError.
FxExpression *YCCCompiler::DefaultConstant(YCC_Expression *value, PClass *cls, const char *name)
{
	ConvertClass = cls;
	FCompileContext ctx(TargetNamespace, cls, false);
	FxExpression *x = ConvertNode(value);
	x = x != nullptr ? x->Resolve(ctx) : nullptr;
	if (x == nullptr)
		return nullptr;
	if (!x->isConstant())
	{
		// A value that already failed to parse has been reported.
		if (value->ValueType != TypeError)
			Error(value, "%s: non-constant parameter", name);
		delete x;
		return nullptr;
	}
	return x;
}

void YCCCompiler::DispatchProperty(const FPropertyInfo *prop, YCC_PropertyStmt *property, AActor *defaults,
    Baggage &bag)
{
	FPropertyCells cells;
	// A parameter string starting with '0' calls the handler with only the count cell, which is
	// zero.
	if (prop->params[0] != '0' && !ReadPropertyCells(prop, property, bag.DefinedClass, cells))
		return;
	try
	{
		// A recoverable error raised by the handler is reported at the statement instead of ending
		// compilation.
		prop->Handler(defaults, bag.DefinedClass, bag, cells.Data());
	}
	catch (const CRecoverableError &err)
	{
		Error(property, "%s", err.GetMessage());
	}
}

// Walks the parameter letters and the value ring in step, one value per letter, except where a
// letter rereads the value. Letters are compared case-blind. A lowercase letter marks an optional
// parameter, and an '_' after a letter is skipped.
bool YCCCompiler::ReadPropertyCells(const FPropertyInfo *prop, YCC_PropertyStmt *property, PClass *cls,
    FPropertyCells &cells)
{
	if (property->Values == nullptr)
	{
		Error(property, "%s: arguments missing", prop->name);
		return false;
	}
	const char *p = prop->params;
	YCC_Expression *exp = property->Values;
	for (;;)
	{
		// Values remain but the letters have run out.
		if (*p == 0)
		{
			Error(property, "Too many values for '%s'", prop->name);
			return false;
		}
		FxExpression *x = DefaultConstant(exp, cls, prop->name);
		if (x == nullptr)
			return false;
		ExpVal value = ConstantValue(x);
		delete x;
		FScriptPosition pos = YCCPositionOf(exp);

		int i = 0;
		double d = 0;
		FString s;
		bool reread = false;
		switch (toupper(*p))
		{
		case 'I':
		case 'M':
		case 'N':
			if (!ReadInt(value, pos, TargetNamespace, cls, i))
				return false;
			cells.PushInt(i);
			break;
		case 'F':
			if (!ReadFloat(value, pos, TargetNamespace, cls, d))
				return false;
			cells.PushDouble(d);
			break;
		case 'S':
		case 'T':
			if (!ReadText(value, pos, TargetNamespace, cls, s))
				return false;
			cells.PushText(s);
			break;
		case 'C':
			// Colour names and hex triplets only: numbers are not combined.
			if (!ReadText(value, pos, TargetNamespace, cls, s))
				return false;
			// The leading 1 marks the colour as given by text.
			cells.PushInt(1);
			cells.PushText(s);
			break;
		// A text first value makes this letter consume every remaining value as text, after a flag
		// cell of 1. A number gives a flag of 0 and the number.
		case 'L':
			if (IsText(value))
			{
				cells.PushInt(1);
				for (;;)
				{
					if (!ReadText(value, pos, TargetNamespace, cls, s))
						return false;
					cells.PushText(s);
					// The value that ends the ring is the last one. The outer check below then
					// sees the same value and returns.
					if (exp->Next == property->Values)
						break;
					exp = static_cast<YCC_Expression *>(exp->Next);
					FxExpression *next = DefaultConstant(exp, cls, prop->name);
					if (next == nullptr)
						return false;
					value = ConstantValue(next);
					pos = YCCPositionOf(exp);
					delete next;
				}
			}
			else
			{
				if (!ReadInt(value, pos, TargetNamespace, cls, i))
					return false;
				cells.PushInt(0);
				cells.PushInt(i);
			}
			break;
		case 'X':
			if (!ReadInt(value, pos, TargetNamespace, cls, i))
				return false;
			cells.PushInt(i);
			cells.PushEmptyExpression();
			break;
		case 'Z':
			if (IsText(value))
			{
				if (!ReadText(value, pos, TargetNamespace, cls, s))
					return false;
				cells.PushText(s);
			}
			else
			{
				// No type name: the handler takes its plain-number branch
				// on a null text, as from DECORATE.
				cells.PushNoText();
				reread = true;
			}
			break;
		default:
			// Any other letter pushes a zero and still consumes its value.
			cells.PushInt(0);
			break;
		}

		++p;
		if (*p == '_')
			++p;
		if (reread)
			continue;
		if (exp->Next == property->Values)
		{
			// Values have run out. This succeeds only if the letters are also done or the next
			// letter is optional. With "Ii" and one value, p ends on 'i', so the call succeeds.
			if (*p != 0 && !islower(static_cast<unsigned char>(*p)))
			{
				Error(property, "Insufficient parameters for %s", prop->name);
				return false;
			}
			return true;
		}
		exp = static_cast<YCC_Expression *>(exp->Next);
	}
}

void YCCCompiler::DispatchScriptProperty(PProperty *prop, YCC_PropertyStmt *property, AActor *defaults,
    Baggage &bag)
{
	TArray<PField *> &fields = prop->PropertyFields;
	const unsigned count = CountRing(property->Values);
	PClass *cls = bag.DefinedClass;

	// A single bool field with no value is set to true. Meta fields are stored in the class's
	// MetaBlock and others in the defaults.
	if (count == 0 && fields.Size() == 1 && fields[0] != nullptr && fields[0]->FieldType == TypeBool)
	{
		const bool meta = (fields[0]->FieldFlags & VFLAG_Meta) != 0;
		uint8_t *base = meta ? cls->MetaBlock : reinterpret_cast<uint8_t *>(defaults);
		TypeBool->SetValue(base + fields[0]->FieldOffset, 1);
		return;
	}
	if (count != fields.Size())
	{
		// The mismatch is reported at the last value, which is the ring head's Prev, or at the
		// statement when there are no values.
		YCC_TreeNode *at = property->Values != nullptr ? property->Values->Prev : property;
		Error(at, "Argument count mismatch: Got %u, expected %u", count, fields.Size());
		return;
	}
	YCC_Expression *exp = property->Values;
	// The counts match, so the walk visits each value once, in field order.
	for (PField *field : fields)
	{
		// A field that was not found has been reported; its value is
		// skipped, not read.
		if (field != nullptr && !StoreScriptProperty(field, exp, prop, defaults, cls))
			return;
		exp = static_cast<YCC_Expression *>(exp->Next);
	}
}

// Returns false only when a value cannot be read. An unhandled field type, or an incompatible
// class, is reported and returns true, so later fields are still stored.
bool YCCCompiler::StoreScriptProperty(PField *field, YCC_Expression *valuenode, PProperty *prop, AActor *defaults,
    PClass *cls)
{
	FxExpression *x = DefaultConstant(valuenode, cls, prop->Ident.GetChars());
	if (x == nullptr)
		return false;
	const ExpVal value = ConstantValue(x);
	delete x;
	FScriptPosition pos = YCCPositionOf(valuenode);

	const bool meta = (field->FieldFlags & VFLAG_Meta) != 0;
	uint8_t *addr = (meta ? cls->MetaBlock : reinterpret_cast<uint8_t *>(defaults)) + field->FieldOffset;
	PType *type = field->FieldType;
	int i = 0;
	double d = 0;
	FString s;

	if (type == TypeBool)
	{
		if (!ReadInt(value, pos, TargetNamespace, cls, i))
			return false;
		// Any nonzero value is stored as 1.
		type->SetValue(addr, int(i != 0));
	}
	else if (type == TypeName || type == TypeSound || (type == TypeColor && IsText(value)))
	{
		if (!ReadText(value, pos, TargetNamespace, cls, s))
			return false;
		// Name fields keep the name's index, sound fields the sound's id, and colour fields the
		// colour parsed from the text.
		if (type == TypeName)
			i = FName(s.GetChars()).GetIndex();
		else if (type == TypeSound)
			i = S_FindSound(s.GetChars());
		else
			i = V_GetColor(nullptr, s.GetChars(), &pos);
		type->SetValue(addr, i);
	}
	else if (type->IsKindOf(RUNTIME_CLASS(PInt)))
	{
		if (!ReadInt(value, pos, TargetNamespace, cls, i))
			return false;
		type->SetValue(addr, i);
	}
	else if (type->IsKindOf(RUNTIME_CLASS(PFloat)))
	{
		if (!ReadFloat(value, pos, TargetNamespace, cls, d))
			return false;
		type->SetValue(addr, d);
	}
	else if (type->IsKindOf(RUNTIME_CLASS(PString)))
	{
		if (!ReadText(value, pos, TargetNamespace, cls, s))
			return false;
		*reinterpret_cast<FString *>(addr) = s;
	}
	else if (auto *cp = dyn_cast<PClassPointer>(type))
	{
		if (!ReadText(value, pos, TargetNamespace, cls, s))
			return false;
		PClass *restriction = cp->RestrictedTo;
		PClass *found = PClass::FindClass(s.GetChars());
		// A class not yet known is created tentatively under the restriction. A known class
		// outside the restriction is reported but still stored.
		if (found == nullptr)
		{
			found = restriction->FindClassTentative(FName(s.GetChars()));
		}
		else if (!found->InheritsFrom(restriction))
		{
			Error(valuenode, "class %s is not compatible with property type %s", s.GetChars(),
			    restriction->TypeIdent.GetChars());
		}
		*reinterpret_cast<PClass **>(addr) = found;
	}
	else
	{
		// The field is left unchanged and true is returned, so the remaining fields are still
		// processed.
		Error(valuenode, "unhandled property type %s", type->DescriptiveName());
	}
	return true;
}
