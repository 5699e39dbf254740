// DECORATE actors: the header that creates the class, and the body of
// flags, properties, user variables, constants, enums, state assignments
// and the states block.

#include <strings.h>

#include "actors/info.h"
#include "actors/statedefinitions.h"
#include "console/v_getcolor.h"
#include "core/cmdlib.h"
#include "core/i_error.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "playsim/actor.h"
#include "resourcefiles/w_wad.h"
#include "scripting/compiler/codegen.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/scopebarrier.h"
#include "scripting/frontends/actorflags.h"
#include "scripting/frontends/decorate/thingdef_decorate.h"
#include "scripting/frontends/decorate/thingdef_decorate_internal.h"
#include "scripting/frontends/propertynames.h"
#include "scripting/frontends/thingdef_properties.h"
#include "scripting/vm/thingdef.h"
#include "sound/s_sound.h"

namespace
{

// DecoDerivedClass refuses any parent class whose TypeVersion is greater than this.
constexpr VersionInfo DecorateVersion = {2, 0, 0};
// Class and field sizes are 32-bit sums in the type system.
constexpr uint64_t MaxTypeSize = 0x7FFFFFFF;

PClassActor *RootActor()
{
	return static_cast<PClassActor *>(RUNTIME_CLASS(AActor));
}

// Runs a step whose recoverable errors stop the reading at the script's
// line.
template<typename F>
void GuardRecoverable(FScanner &sc, F &&step)
{
	// A goto error is reported fatally at the position stored in the error. Any other recoverable
	// error becomes a ScriptError at the scanner's current position.
	try
	{
		step();
	}
	catch (const CStateGotoError &err)
	{
		// A goto names the state that holds it, not the end of the class.
		err.Where.Message(MSGSEV_Fatal, "%s", err.GetMessage());
	}
	catch (const CRecoverableError &err)
	{
		sc.ScriptError("%s", err.GetMessage());
	}
}

// EditorNum stays -1 unless the header gives a valid number. ParentName and ReplaceName stay
// NAME_None when they are absent.
struct ActorHeader
{
	FName TypeName = NAME_None;
	FName ParentName = NAME_None;
	FName ReplaceName = NAME_None;
	int EditorNum = -1;
};

// The names around the colon, which may be joined to either or both.
void ParseHeaderNames(FScanner &sc, ActorHeader &header)
{
	// Accepts "A:B", "A :B", "A: B" and "A : B". Whenever the colon ends a token with nothing
	// after it, the parent is the next token.
	sc.MustGetString();
	FString name = sc.TokenText;
	FString parent;
	bool colon = false;
	const long at = name.IndexOf(':');
	if (at >= 0)
	{
		parent = name.Mid(size_t(at) + 1);
		name.Truncate(size_t(at));
		colon = true;
	}
	else
	{
		sc.MustGetString();
		if (sc.TokenText[0] == ':')
		{
			parent = sc.TokenText + 1;
			colon = true;
		}
		else
		{
			// Without a colon, the token is put back so the next step can read it as "replaces" or
			// a number.
			sc.UnGet();
		}
	}
	if (colon && parent.IsEmpty())
	{
		sc.MustGetString();
		parent = sc.TokenText;
	}
	// A class nothing can name; reading goes on to find the lump's other
	// problems.
	if (name.IsEmpty())
		FScriptPosition(sc).Message(MSGSEV_Error, "Actor class names may not be empty");
	// An empty name has already been reported, but it is still turned into a name so reading can
	// go on.
	header.TypeName = FName(name.GetChars());
	if (colon)
		header.ParentName = FName(parent.GetChars());
}

void ParseActorHeader(FScanner &sc, ActorHeader &header)
{
	ParseHeaderNames(sc, header);
	if (sc.CheckString("replaces"))
	{
		sc.MustGetString();
		header.ReplaceName = FName(sc.TokenText);
		if (header.ReplaceName == header.TypeName)
			FScriptPosition(sc).Message(MSGSEV_Error, "Cannot replace class %s with itself", header.TypeName.GetChars());
	}
	// The rest of the actor reads in C mode.
	sc.SetCMode(true);
	// The optional editor number must lie in [-1, 32767]; an out-of-range number is reported and
	// reset to -1.
	if (sc.CheckNumber())
	{
		header.EditorNum = sc.IntValue;
		if (header.EditorNum < -1 || header.EditorNum > 32767)
		{
			FScriptPosition(sc).Message(MSGSEV_Error, "YelkEdNum must be in the range [-1,32767]");
			header.EditorNum = -1;
		}
	}
	if (sc.CheckString("native"))
		FScriptPosition(sc).Message(MSGSEV_Error, "Cannot define native classes in DECORATE");
}

void ParseUserVariable(FScanner &sc, PClassActor *cls, PNamespace *ns)
{
	// Expects "var int|float user_name [size];". Any other type is reported, then read as float so
	// parsing can continue.
	sc.MustGetAnyToken();
	PType *type;
	if (sc.TokenKind == TK_Int)
		type = TypeSInt32;
	else if (sc.TokenKind == TK_Float)
		type = TypeFloat64;
	else
	{
		FScriptPosition(sc).Message(MSGSEV_Error, "User variables must be of type 'int' or 'float'");
		type = TypeFloat64;
	}
	sc.MustGetToken(TK_Identifier);
	const FString text = sc.TokenText;
	// The name needs "user_" in any case plus at least one more character, so "user_" alone fails.
	if (text.Len() < 6 || strncasecmp(text.GetChars(), "user_", 5) != 0)
		FScriptPosition(sc).Message(MSGSEV_Error, "User variable names must begin with \"user_\"");
	const FName name(text.GetChars());
	// A name already used by this class or any ancestor is reported, and no field is added.
	if (cls->TypeSymbols.FindSymbol(name, true) != nullptr)
	{
		FScriptPosition(sc).Message(MSGSEV_Error, "'%s' is already defined in '%s' or one of its ancestors.",
		    text.GetChars(), cls->TypeIdent.GetChars());
		return;
	}
	// The size must be a constant expression. On any error the size falls back to 1, so a field is
	// still added.
	if (sc.CheckToken('['))
	{
		FxExpression *expr = ParseExpression(sc, cls, ns);
		int size = 1;
		if (expr == nullptr)
			FScriptPosition(sc).Message(MSGSEV_Error, "Error while resolving array size");
		else if (!expr->isConstant())
			FScriptPosition(sc).Message(MSGSEV_Error, "Array size must be a constant");
		else
			size = ConstantIntValue(static_cast<FxConstant *>(expr)->GetValue());
		delete expr;
		sc.MustGetToken(']');
		// The product is computed in 64 bits. For example, a float array of 4 has 8 × 4 = 32
		// bytes, far below MaxTypeSize.
		if (size < 1)
		{
			FScriptPosition(sc).Message(MSGSEV_Error, "Array size must be positive");
			size = 1;
		}
		else if (uint64_t(size) * type->Size > MaxTypeSize)
		{
			FScriptPosition(sc).Message(MSGSEV_Error, "Array size too large");
			size = 1;
		}
		type = NewArray(type, unsigned(size));
	}
	sc.MustGetToken(';');
	// The field's offset is the class size rounded up to the type's alignment; for example, size
	// 100 with alignment 8 gives 104. The offset plus the field size must stay within MaxTypeSize.
	const uint64_t aligned = (uint64_t(cls->Size) + type->Align - 1) / type->Align * type->Align;
	if (aligned + type->Size > MaxTypeSize)
	{
		FScriptPosition(sc).Message(MSGSEV_Error, "Type %s is too large to add field %s", cls->TypeIdent.GetChars(),
		    text.GetChars());
		return;
	}
	// AddField returns null when the name is already taken in this class itself.
	if (cls->AddField(name, type, 0) == nullptr)
		FScriptPosition(sc).Message(MSGSEV_Error, "'%s' is already defined in '%s'.", text.GetChars(),
		    cls->TypeIdent.GetChars());
}

// The state a state-named property binds: null, or a state of the parent.
FState *ParseStateAssignment(FScanner &sc, Baggage &bag)
{
	// A state property with nothing after it on the same line means no state.
	if (!sc.GetString() || sc.CrossedLine)
		return nullptr;
	// "0" clears the state explicitly. Any value other than "0" or "PARENT" is an error.
	if (sc.Compare("0"))
		return nullptr;
	if (!sc.Compare("PARENT"))
	{
		FScriptPosition(sc).Message(MSGSEV_Error, "Invalid state assignment");
		return nullptr;
	}
	sc.MustGetString();
	FName label(sc.TokenText);
	auto *parent = dyn_cast<PClassActor>(bag.DefinedClass->Parent);
	// Only the parent is searched, so PARENT cannot name a state that this class defines itself.
	FState *state = parent != nullptr ? parent->FindState(1, &label, false) : nullptr;
	int offset = 0;
	// The offset is optional; when no '+' follows, the token is put back.
	if (sc.GetString())
	{
		if (sc.Compare("+"))
		{
			sc.MustGetNumber();
			offset = sc.IntValue;
		}
		else
		{
			sc.UnGet();
		}
	}
	// An unknown label with no offset yields null without any message.
	if (state == nullptr && offset == 0)
		return nullptr;
	// The result must stay among the states of the class that owns the
	// found one.
	PClassActor *owner = state != nullptr ? FState::StaticFindStateOwner(state, parent) : nullptr;
	// The offset must stay inside the owner's array. For example, a found state at index 10 of 20
	// allows "+ 9" but rejects "+ 10". An unknown label with an offset also lands here, because
	// the owner is null.
	if (owner == nullptr || int64_t(state - owner->StateArray) + offset < 0 ||
	    int64_t(state - owner->StateArray) + offset >= owner->StateCount)
	{
		FScriptPosition(sc).Message(MSGSEV_Error, "Attempt to get invalid state from actor %s\n",
		    parent != nullptr ? parent->TypeIdent.GetChars() : "");
		return nullptr;
	}
	return state + offset;
}

void SetScriptPropertyField(FScanner &sc, PClassActor *cls, PField *field)
{
	// Meta fields are stored in the class's meta block; all other fields go in the default
	// instance.
	uint8_t *base = (field->FieldFlags & VFLAG_Meta) ? cls->MetaBlock : cls->DefaultInstance;
	void *addr = base + field->FieldOffset;
	PType *type = field->FieldType;
	if (type == TypeBool)
	{
		// A bool field takes an optional number; with no number the property alone sets it to
		// true.
		bool value = true;
		if (sc.CheckNumber())
			value = sc.IntValue != 0;
		*static_cast<bool *>(addr) = value;
	}
	else if (type == TypeName)
	{
		sc.MustGetString();
		*static_cast<int *>(addr) = FName(sc.TokenText).GetIndex();
	}
	else if (type == TypeSound)
	{
		sc.MustGetString();
		*static_cast<FSoundID *>(addr) = FSoundID(sc.TokenText);
	}
	else if (type == TypeColor)
	{
		// A color field takes a number as it stands, or a string converted by V_GetColor.
		if (sc.CheckNumber())
		{
			*static_cast<int *>(addr) = sc.IntValue;
		}
		else
		{
			sc.MustGetString();
			FScriptPosition pos(sc);
			*static_cast<int *>(addr) = V_GetColor(nullptr, sc.TokenText, &pos);
		}
	}
	else if (dyn_cast<PInt>(type) != nullptr)
	{
		sc.MustGetNumber();
		type->SetValue(addr, sc.IntValue);
	}
	else if (dyn_cast<PFloat>(type) != nullptr)
	{
		sc.MustGetFloat();
		type->SetValue(addr, sc.FloatValue);
	}
	else if (type == TypeString)
	{
		sc.MustGetString();
		*static_cast<FString *>(addr) = strbin1(sc.TokenText);
	}
	else if (type->GetClass() == RUNTIME_CLASS(PClassPointer))
	{
		sc.MustGetString();
		PClass *restrict = static_cast<PClassPointer *>(type)->RestrictedTo;
		PClass *cls2 = PClass::FindClass(sc.TokenText);
		// An unknown class name is created tentatively under the restriction. A known class that
		// does not derive from the restriction is reported but still stored.
		if (cls2 == nullptr)
		{
			cls2 = restrict->FindClassTentative(FName(sc.TokenText));
		}
		else if (!cls2->InheritsFrom(restrict))
		{
			FScriptPosition(sc).Message(MSGSEV_Error, "class %s is not compatible with property type %s", sc.TokenText,
			    restrict->TypeIdent.GetChars());
		}
		*static_cast<PClass **>(addr) = cls2;
	}
	else
	{
		FScriptPosition(sc).Message(MSGSEV_Error, "unhandled property type %s", type->DescriptiveText.GetChars());
	}
}

void ParseScriptProperty(FScanner &sc, PClassActor *cls, const FString &propname)
{
	// FindSymbol searches the class and its ancestors. If no property is found, ScriptError stops
	// the reading, so prop is never null below.
	const FString fullname = ScriptPropertySymbolName(propname.GetChars());
	const FName name(fullname.GetChars(), true);
	auto *prop = name != NAME_None ? dyn_cast<PProperty>(cls->TypeSymbols.FindSymbol(name, true)) : nullptr;
	if (prop == nullptr)
		sc.ScriptError("'%s' is an unknown actor property\n", fullname.GetChars());
	// Values are read one per field, separated by commas. For example, a two-field property reads
	// "1, 2".
	for (unsigned i = 0; i < prop->PropertyFields.Size(); i++)
	{
		if (i > 0)
			sc.MustGetStringName(",");
		SetScriptPropertyField(sc, cls, prop->PropertyFields[i]);
	}
}

void ParseNativeProperty(FScanner &sc, const FPropertyInfo *prop, const FString &propname, Baggage &bag)
{
	PClassActor *info = bag.DefinedClass;
	auto *cls = dyn_cast<PClassActor>(PClass::FindClass(prop->clsname));
	// The class being defined must derive from the class that the native property belongs to.
	if (cls == nullptr || !info->InheritsFrom(cls))
	{
		FScriptPosition(sc).Message(MSGSEV_Error, "'%s' requires an actor of type '%s'\n", propname.GetChars(),
		    prop->clsname);
		return;
	}
	AActor *defaults = GetDefaultByType(info);
	// The handler runs only after its arguments have been read, and its recoverable errors go
	// through GuardRecoverable.
	if (ParsePropertyArguments(sc, prop, defaults, bag))
		GuardRecoverable(sc, [&] { prop->Handler(defaults, info, bag, PropertyCells()); });
}

void ParseProperty(FScanner &sc, Baggage &bag)
{
	// Names are lowercased and may take a ".sub" part. For example, "Powerup.Color" becomes
	// "powerup.color".
	FString propname = sc.TokenText;
	propname.ToLower();
	if (sc.CheckString("."))
	{
		sc.MustGetString();
		FString sub = sc.TokenText;
		sub.ToLower();
		propname += ".";
		propname += sub;
	}
	// Lookup order: native properties first, then the standard state names, then script
	// properties. A name found in an earlier group hides the later ones.
	if (const FPropertyInfo *prop = FindProperty(propname.GetChars()))
	{
		ParseNativeProperty(sc, prop, propname, bag);
		return;
	}
	if (MatchString(propname.GetChars(), statenames) >= 0)
	{
		bag.StateBuilder.SetStateLabel(propname.GetChars(), ParseStateAssignment(sc, bag));
		return;
	}
	ParseScriptProperty(sc, bag.DefinedClass, propname);
}

void ParseFlag(FScanner &sc, Baggage &bag, int mod)
{
	// A flag may be plain or "Class.NAME"; mod is the '+' or '-' token.
	sc.MustGetString();
	const FString part1 = sc.TokenText;
	if (sc.CheckString("."))
	{
		sc.MustGetString();
		const FString part2 = sc.TokenText;
		HandleActorFlag(sc, bag, part1.GetChars(), part2.GetChars(), mod);
	}
	else
	{
		HandleActorFlag(sc, bag, part1.GetChars(), nullptr, mod);
	}
}

void FinishActor(FScanner &sc, Baggage &bag)
{
	PClassActor *info = bag.DefinedClass;
	// Drop items are set only when a drop list was opened. An empty opened list still replaces the
	// inherited one.
	if (bag.DropListOpen)
		info->SetDropItems(bag.DropList);
	// Finalize runs on the class defaults with the state builder, after the whole body has been
	// read.
	GuardRecoverable(sc, [&] { GetDefaultByType(info)->Finalize(bag.StateBuilder); });
	// This switches off the C mode that ParseActorHeader turned on.
	sc.SetCMode(false);
}

void ParseActorBody(FScanner &sc, Baggage &bag, PNamespace *ns)
{
	PClassActor *info = bag.DefinedClass;
	sc.MustGetToken('{');
	// The loop returns only at '}'. Any unexpected token stops the reading with ScriptError.
	for (;;)
	{
		sc.MustGetAnyToken();
		switch (sc.TokenKind)
		{
		case '}':
			return;
		case TK_Const:
			ParseConstantDefinition(sc, &info->TypeSymbols, info, ns);
			break;
		case TK_Enum:
			ParseEnumDefinition(sc, &info->TypeSymbols, info, ns);
			break;
		case TK_Var:
			ParseUserVariable(sc, info, ns);
			break;
		case TK_States:
			ParseStates(sc, info, GetDefaultByType(info), bag);
			// StatesDone records that a states block was read.
			bag.StatesDone = true;
			break;
		case '+':
		case '-':
			ParseFlag(sc, bag, sc.TokenKind);
			break;
		case TK_Identifier:
			ParseProperty(sc, bag);
			break;
		default:
			sc.ScriptError("Unexpected '%s' in definition of '%s'", sc.TokenText, info->TypeIdent.GetChars());
		}
	}
}

} // namespace

PClassActor *DecoDerivedClass(const FScriptPosition &sc, PClassActor *parent, FName typeName)
{
	// A parent newer than DecorateVersion is reported, but the class is still created.
	if (parent->TypeVersion > DecorateVersion)
		sc.Message(MSGSEV_Error, "Parent class %s of %s not accessible to DECORATE", parent->TypeIdent.GetChars(),
		    typeName.GetChars());
	auto *type = static_cast<PClassActor *>(parent->CreateDerivedClass(typeName, parent->Size));
	if (type == nullptr)
	{
		// A duplicate name is retried as "name@file", with every ':' in the file name replaced by
		// '@'. For example, class Foo read from "a:b" becomes "Foo@a@b". Strict checking reports
		// an error, but the class is still renamed.
		FString file = sc.ScriptFile;
		file.ReplaceChars(':', '@');
		FString newname;
		newname.Format("%s@%s", typeName.GetChars(), file.GetChars());
		if (FScriptPosition::StrictDecorate())
			sc.Message(MSGSEV_Error, "Tried to define class '%s' more than once.", typeName.GetChars());
		else
			sc.Message(MSGSEV_Warning, "Tried to define class '%s' more than once. Renaming class to '%s'",
			    typeName.GetChars(), newname.GetChars());
		// If the renamed class also exists, that is fatal.
		type = static_cast<PClassActor *>(parent->CreateDerivedClass(FName(newname.GetChars()), parent->Size));
		if (type == nullptr)
			I_FatalError("Tried to define class '%s' more than twice in the same file.", typeName.GetChars());
	}
	// Every class created here has its object flags set to the play side.
	type->ObjFlags = uint32_t(FScopeBarrier::ChangeSideInObjectFlags(int(type->ObjFlags), FScopeBarrier::Side_Play));
	return type;
}

PClassActor *CreateNewActor(const FScriptPosition &sc, FName typeName, FName parentName)
{
	PClassActor *root = RootActor();
	PClassActor *parent = root;
	if (parentName != NAME_None)
	{
		auto *found = dyn_cast<PClassActor>(PClass::FindClass(parentName));
		if (found != nullptr)
		{
			// The parent and its ancestors are walked while they are actor classes; a class with
			// the new name anywhere in that chain is reported.
			for (PClass *cls = found; cls != nullptr && dyn_cast<PClassActor>(cls) != nullptr; cls = cls->Parent)
			{
				if (cls->TypeIdent == typeName)
				{
					sc.Message(MSGSEV_Error, "'%s' inherits from a class with the same name", typeName.GetChars());
					break;
				}
			}
			// A parent that is not an actor, or one that is not found, is reported, and the root
			// actor is used instead so a class still exists.
			if (!found->InheritsFrom(root))
				sc.Message(MSGSEV_Error, "Parent type '%s' is not an actor in %s", parentName.GetChars(),
				    typeName.GetChars());
			else
				parent = found;
		}
		else
		{
			sc.Message(MSGSEV_Error, "Parent type '%s' not found in %s", parentName.GetChars(), typeName.GetChars());
		}
	}
	PClassActor *ti = DecoDerivedClass(sc, parent, typeName);
	// The editor number and replacement links are reset here; ParseActor sets them again from the
	// header.
	ti->DefinedByActorParser = true;
	ti->YelkEdNum = -1;
	ti->Replacement = nullptr;
	ti->Replacee = nullptr;
	return ti;
}

void HandleActorFlag(FScanner &sc, Baggage &bag, const char *part1, const char *part2, int mod)
{
	PClassActor *info = bag.DefinedClass;
	// The final argument is passed as false, so an unknown flag is reported here with its full
	// name.
	FFlagDef *fd = FindFlag(info, part1, part2, false);
	if (fd == nullptr)
	{
		if (part2 != nullptr)
			FScriptPosition(sc).Message(MSGSEV_Error, "\"%s.%s\" is an unknown flag\n", part1, part2);
		else
			FScriptPosition(sc).Message(MSGSEV_Error, "\"%s\" is an unknown flag\n", part1);
		return;
	}
	// An entry without a word goes to HandleDeprecatedFlags, with its Bit as the code; '+' sets
	// the flag and '-' clears it.
	if (fd->WordOffset == -1)
		HandleDeprecatedFlags(GetDefaultByType(info), info, mod == '+', int(fd->Bit));
	else
		ModActorFlag(GetDefaultByType(info), fd, mod == '+');
}

void ParseActor(FScanner &sc, PNamespace *ns)
{
	Baggage bag;
	bag.Namespace = ns;
	bag.Version = DecorateVersion;
	bag.IsDecorate = true;
	bag.LumpIndex = sc.TextLump;
	bag.ScriptPosition = sc;
	const FScriptPosition actorpos(sc);

	ActorHeader header;
	// The header is read completely before the class exists, because the class name, parent and
	// replacement all come from it.
	ParseActorHeader(sc, header);
	GuardRecoverable(sc, [&] {
		PClassActor *info = CreateNewActor(actorpos, header.TypeName, header.ParentName);
		// An editor number of 0 is stored as -1, the same as no number.
		info->YelkEdNum = int16_t(header.EditorNum > 0 ? header.EditorNum : -1);
		if (sc.TextLump >= 0)
			info->SourcePath = Wads.GetLumpFullPath(sc.TextLump);
		// A replaced type that is not found only prints a message; the actor is still defined.
		if (!info->SetReplacement(header.ReplaceName))
			sc.ScriptMessage("Replaced type '%s' not found for %s", header.ReplaceName.GetChars(),
			    info->TypeIdent.GetChars());
		bag.DefinedClass = info;
		// The root actor has no parent whose state labels it could inherit.
		auto *parent = info == RootActor() ? nullptr : dyn_cast<PClassActor>(info->Parent);
		bag.StateBuilder.MakeStateDefines(parent);
	});
	// The body is read after the class exists; FinishActor then finalizes the defaults and
	// switches C mode off.
	ParseActorBody(sc, bag, ns);
	FinishActor(sc, bag);
}
