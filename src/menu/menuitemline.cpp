// Item lines of MENUDEF: the words of a line become the arguments of the
// item class's Init, converted by the types of its parameters.

#include <cstdint>
#include <cstdlib>
#include <strings.h>

#include "console/c_cvars.h"
#include "core/sc_man.h"
#include "menu/menudef.h"
#include "menu/menuitembase.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"
#include "textures/textures.h"
#include "video/v_font.h"
#include "console/v_getcolor.h"
#include "video/v_textcolors.h"

namespace
{

// ReadIntegerWord treats this range as an unknown name unless the word itself is "untranslated".
constexpr int UntranslatedRange = 11;
// Marks a colour range number in an option item's integer argument.
constexpr uint32_t OptionColorMark = 0x12340000u;

// The class named prefix + word, when it is an item class of that prefix
// whose Init may be called from a line.
PFunction *FindLineInit(const char *prefix, const char *word, PClass *&cls)
{
	// The class name is the prefix followed by the word, so prefix "Foo" and word "Bar" give
	// "FooBar".
	FString classname = prefix;
	classname += word;
	// The lookup adds no new name; NAME_None means no class can carry this one.
	const FName name(classname.GetChars(), true);
	if (name == NAME_None)
		return nullptr;
	cls = PClass::FindClass(name);
	// The prefix itself must name a class, and the item class must derive from both it and
	// DMenuItemBase.
	PClass *base = PClass::FindClass(FName(prefix, true));
	if (cls == nullptr || base == nullptr || !cls->InheritsFrom(base) ||
	    !cls->InheritsFrom(RUNTIME_CLASS(DMenuItemBase)))
		return nullptr;
	// The search includes parent classes, so an inherited Init is accepted.
	auto *func = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(FName("Init", true), true));
	if (func == nullptr || func->VariantList.Size() == 0 || func->VariantList[0].Impl == nullptr)
		return nullptr;
	// A private or protected Init cannot be reached from a line, so the word names no item.
	if (func->VariantList[0].VariantFlags & (VFLAG_Private | VFLAG_Protected))
		return nullptr;
	return func;
}

// An integer word, or a text colour range name in its place.
int ReadIntegerWord(FScanner &sc, bool listmenu)
{
	char *end;
	// The low 32 bits of what the word says, as a 32-bit reader gave.
	int value = int(uint32_t(uint64_t(strtoll(sc.TokenText, &end, 0))));
	// Anything left over after the number makes the word a colour range name instead.
	if (*end != '\0')
	{
		const int range = V_FindFontColor(FName(sc.TokenText, true));
		// The name is matched without regard to letter case.
		if (range == UntranslatedRange && strcasecmp(sc.TokenText, "untranslated") != 0)
			sc.ScriptError("Integer expected, got %s", sc.TokenText);
		// List menus take the range number as it is; option items get it ORed with
		// OptionColorMark, so range 3 becomes 0x12340003.
		value = listmenu ? range : int(uint32_t(range) | OptionColorMark);
	}
	return value;
}

// Converts the scanner's word by the parameter's type.
VMValue ConvertWord(FScanner &sc, PType *type, bool optional, bool listmenu, PType *cvarpointer)
{
	// In an option menu, a font or texture parameter skips the two list-only cases and falls to
	// the checks below.
	if (type == TypeString)
		return VMValue(sc.TokenText);
	if (type == TypeName)
		return VMValue(int(FName(sc.TokenText).GetIndex()));
	if (type == TypeColor)
		return VMValue(V_GetColor(nullptr, sc));
	if (listmenu && type == TypeFont)
	{
		FFont *font = FFont::FindFont(FName(sc.TokenText));
		if (font == nullptr)
			sc.ScriptError("Unknown font %s", sc.TokenText);
		return VMValue(static_cast<void *>(font));
	}
	if (listmenu && type == TypeTextureID)
	{
		FTextureID tex = TexMan.CheckForTexture(sc.TokenText, TEXUSE_MiscPatch, TEXLOOKUP_TryAny);
		// An unknown texture only prints a message; its invalid index is still passed on.
		if (!tex.isValid())
			sc.ScriptMessage("Unknown texture %s", sc.TokenText);
		return VMValue(tex.GetIndex());
	}
	if (dyn_cast<PInt>(type) != nullptr)
	{
		int value = ReadIntegerWord(sc, listmenu);
		// A bool parameter collapses to 0 or 1, so "5" gives 1.
		if (type == TypeBool)
			value = value != 0;
		return VMValue(value);
	}
	if (dyn_cast<PFloat>(type) != nullptr)
	{
		char *end;
		const double value = strtod(sc.TokenText, &end);
		// The whole word must be a number; "1.5x" is an error.
		if (*end != '\0')
			sc.ScriptError("Float expected, got %s", sc.TokenText);
		return VMValue(value);
	}
	if (type == cvarpointer)
	{
		// An empty word gives a null pointer without a lookup.
		if (sc.TokenText[0] == '\0')
			return VMValue(static_cast<void *>(nullptr));
		FBaseCVar *var = FindCVar(sc.TokenText);
		if (var == nullptr)
		{
			// An unknown CVar is an error in list menus and for required parameters; for an
			// optional option-item parameter it prints a message and passes null.
			if (listmenu || !optional)
				sc.ScriptError("Unknown CVar %s", sc.TokenText);
			sc.ScriptMessage("Unknown CVar %s", sc.TokenText);
		}
		return VMValue(static_cast<void *>(var));
	}
	sc.ScriptError("Invalid parameter type %s for menu item", type->DescriptiveName());
}

} // namespace

bool CreateItemFromLine(FScanner &sc, DMenuDescriptor *desc, const char *prefix)
{
	// A descriptor of any other kind fails both casts and makes the function return false.
	auto *listdesc = dyn_cast<DListMenuDescriptor>(desc);
	auto *optiondesc = dyn_cast<DOptionMenuDescriptor>(desc);
	const bool listmenu = listdesc != nullptr;
	PClass *cls = nullptr;
	PFunction *func = FindLineInit(prefix, sc.TokenText, cls);
	if (func == nullptr || (listdesc == nullptr && optiondesc == nullptr))
		return false;

	const PFunction::Variant &init = func->VariantList[0];
	const TArray<PType *> &types = init.Prototype->ArgTypes;
	// A parameter counts as optional only when the flag list reaches its index.
	auto optional = [&init](unsigned i) {
		return i < init.ArgFlagList.Size() && (init.ArgFlagList[i] & VFLAG_Optional) != 0;
	};
	// Released on every way out, a script error's included.
	TArray<VMValue> params;
	params.Grow(16);
	// Slot 0 is kept for self and filled once the item exists.
	params.Push(VMValue(0));
	unsigned first = 1;
	// An Init whose first parameter after self is a list descriptor pointer receives desc itself,
	// and the line's words start at the next parameter.
	if (listmenu && types.Size() >= 2 && types[1] == NewPointer(RUNTIME_CLASS(DListMenuDescriptor)))
	{
		params.Push(VMValue(static_cast<DObject *>(desc)));
		first = 2;
	}
	PType *cvarpointer = NewPointer(NewNativeStruct(FName("CVar"), nullptr));
	for (unsigned i = first; i < types.Size(); i++)
	{
		// Every parameter read needs a word, with commas between the words.
		sc.MustGetString();
		params.Push(ConvertWord(sc, types[i], optional(i), listmenu, cvarpointer));
		if (!sc.CheckString(","))
		{
			// Without a comma the line may stop only after the last parameter or before an
			// optional one; with parameters (label, cvar, optional values), "Label, cvar" stops
			// after cvar.
			if (i + 1 >= types.Size() || optional(i + 1))
				break;
			sc.ScriptError("Insufficient parameters for %s", cls->TypeIdent.GetChars());
		}
		else if (i + 1 == types.Size())
		{
			// A comma after the last parameter's word is an error.
			sc.ScriptError("Too many parameters for %s", cls->TypeIdent.GetChars());
		}
	}

	// The item is created only after every word is converted, so a bad word leaves no half-built
	// item.
	auto *item = static_cast<DMenuItemBase *>(cls->CreateNew());
	params[0] = VMValue(static_cast<DObject *>(item));
	GlobalVMStack.Call(init.Impl, params.Data(), int(params.Size()), nullptr, 0);

	if (optiondesc != nullptr)
	{
		optiondesc->mItems.Push(item);
		return true;
	}
	listdesc->mItems.Push(item);
	// Only ListMenuItemSelectable and its subclasses move the next position down and may become
	// the first selection; with spacing 16, mYpos 40 becomes 56.
	PClass *selectable = PClass::FindClass(FName("ListMenuItemSelectable", true));
	if (selectable != nullptr && cls->InheritsFrom(selectable))
	{
		listdesc->mYpos += listdesc->mLinespacing;
		if (listdesc->mSelectedItem == -1)
			listdesc->mSelectedItem = int(listdesc->mItems.Size()) - 1;
	}
	return true;
}
