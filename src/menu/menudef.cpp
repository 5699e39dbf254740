/*
 * Reads every MENUDEF lump into the table of menu descriptors. M_ParseMenuDefs sets the option
 * colours, creates the list and option defaults, runs DeinitMenus, then scans each lump in order.
 * ParseMenuDefsLump dispatches the top-level keywords: new menus copy the defaults, read a brace
 * body and register, ADDOPTIONMENU extends a menu already there, and the DEFAULT keywords change
 * the defaults themselves. Body readers recurse into taken ifgame/ifoption blocks, bounded by a
 * nesting count. The defaults exist only during reading, and M_MarkMenuDefaults marks them for the
 * collector.
 */
#include "menu/menudef.h"

#include <strings.h>

#include "console/c_console.h"
#include "core/i_error.h"
#include "core/sc_man.h"
#include "menu/menu.h"
#include "menu/menuitembase.h"
#include "menu/optionvalues.h"
#include "objects/dobjgc.h"
#include "objects/dobjtype.h"
#include "platform/i_system.h"
#include "resourcefiles/w_wad.h"
#include "sound/i_sound.h"
#include "textures/textures.h"
#include "video/gi.h"
#include "video/v_font.h"
#include "video/v_textcolors.h"

// These take the Class set in DEFAULTLISTMENU or DEFAULTOPTIONMENU, as it stands after the last
// lump. They are null if no such Class was given.
PClass *DefaultListMenuClass;
PClass *DefaultOptionMenuClass;
// True while reading lumps at or after the base MENUDEF. Only then are missing menu textures
// reported.
bool mustPrintErrors;

namespace
{

// The settings new descriptors start from; they exist only while reading.
DListMenuDescriptor *ListMenuDefaults;
DOptionMenuDescriptor *OptionMenuDefaults;

// Blocks that are read nest the body readers; a limit keeps a hostile lump
// from running the program out of stack. Skipped blocks only count.
constexpr int MaxReadNesting = 1024;
// Counts the body readers that are active at the moment.
int ReadNesting;

struct FReadNesting
{
	explicit FReadNesting(FScanner &sc)
	{
		// The error is raised before the count goes up, so a failed constructor leaves nothing to
		// undo.
		if (ReadNesting >= MaxReadNesting)
			sc.ScriptError("Blocks nested deeper than %d levels", MaxReadNesting);
		ReadNesting++;
	}
	~FReadNesting() { ReadNesting--; }
};

// Reads past a brace block. The end of the lump inside it is the scanner's
// missing-token error.
void SkipSubBlock(FScanner &sc)
{
	// Example: "{ a { b } }" takes depth 1 to 2, back to 1, then to 0, and stops after the outer
	// closing brace.
	sc.MustGetToken('{');
	for (int depth = 1; depth > 0;)
	{
		sc.MustGetAnyToken();
		if (sc.TokenKind == '{')
			depth++;
		else if (sc.TokenKind == '}')
			depth--;
	}
}

const char *CurrentGameName()
{
	// The names ifgame compares against. A game type not listed gives null, which no ifgame name
	// matches.
	switch (gameinfo.gametype)
	{
	case GAME_Yelk:
		return "Yelk";
	case GAME_Valtrin:
		return "Valtrin";
	case GAME_Orsek:
		return "Orsek";
	case GAME_Calvur:
		return "Calvur";
	case GAME_Quon:
		return "Quon";
	default:
		return nullptr;
	}
}

bool IsOptionTrue(const char *name)
{
	struct FOption
	{
		const char *Name;
		bool (*Value)();
	};
	// Names match without regard to case, and an unknown name counts as false. Windows and Mac are
	// fixed false and unix fixed true.
	static const FOption options[] = {
	    {"ReadThis", [] { return gameinfo.drawreadthis; }},
	    {"Swapmenu", [] { return gameinfo.swapmenu; }},
	    {"Windows", [] { return false; }},
	    {"unix", [] { return true; }},
	    {"Mac", [] { return false; }},
	    {"OpenAL", IsOpenALPresent},
	    {"FModEx", IsFModExPresent},
	};
	for (const FOption &option : options)
	{
		if (strcasecmp(name, option.Name) == 0)
			return option.Value();
	}
	return false;
}

// Reads "(" names ")" and decides the block after them: true when nothing
// more of the clause is to be read, false when the next brace block belongs
// to the body. A false condition skips its block and takes an else block.
bool EvaluateCondition(FScanner &sc, bool (*test)(const char *))
{
	bool taken = false;
	sc.MustGetStringName("(");
	do
	{
		sc.MustGetString();
		// Any one name in the comma-separated list is enough to take the block.
		if (test(sc.TokenText))
			taken = true;
	} while (sc.CheckString(","));
	sc.MustGetStringName(")");
	// A taken condition lets the caller read the block. A trailing else is then left for the body
	// loop, which skips it.
	if (taken)
		return false;
	SkipSubBlock(sc);
	// If an else follows a skipped block, false is returned so the caller reads the else block as
	// the body. Otherwise true means nothing more is to be read.
	return !sc.CheckString("else");
}

bool IsCurrentGame(const char *name)
{
	const char *game = CurrentGameName();
	return game != nullptr && strcasecmp(name, game) == 0;
}

bool EvaluateIfGame(FScanner &sc)
{
	return EvaluateCondition(sc, IsCurrentGame);
}

// The class of a Class keyword: the menu base class or one derived from it.
PClass *ReadMenuClass(FScanner &sc, const char *basename)
{
	sc.MustGetString();
	PClass *cls = PClass::FindClass(FName(sc.TokenText, true));
	PClass *base = PClass::FindClass(FName(basename, true));
	// An unknown class, an unknown base, or a class not derived from the base all stop the reading
	// with a script error.
	if (cls == nullptr || base == nullptr || !cls->InheritsFrom(base))
		sc.ScriptError("Unknown menu class '%s'", sc.TokenText);
	return cls;
}

FTextureID GetMenuTexture(const char *name)
{
	FTextureID tex = TexMan.CheckForTexture(name, TEXUSE_MiscPatch, TEXLOOKUP_TryAny);
	if (!tex.Exists() && mustPrintErrors)
		Printf("Missing menu texture: \"%s\"\n", name);
	return tex;
}

// A descriptor's items may be white while the collector propagates: the
// descriptor that holds them may have been marked before they were added.
void BarrierItems(TArray<DMenuItemBase *> &items)
{
	// Null entries are passed over.
	for (DMenuItemBase *item : items)
	{
		if (item != nullptr)
			GC::WriteBarrier(item);
	}
}

void ReadListMenuFont(FScanner &sc, DListMenuDescriptor *desc)
{
	sc.MustGetString();
	// An unknown font keeps the font already set.
	FFont *font = V_GetFont(sc.TokenText);
	if (font != nullptr)
		desc->mFont = font;
	if (sc.CheckString(","))
	{
		sc.MustGetString();
		// A single colour sets both colours. A second colour overrides only mFontColor2.
		desc->mFontColor2 = desc->mFontColor = V_FindFontColor(FName(sc.TokenText));
		if (sc.CheckString(","))
		{
			sc.MustGetString();
			desc->mFontColor2 = V_FindFontColor(FName(sc.TokenText));
		}
	}
	else
	{
		// Without colours the option-menu label and value colours are used, which
		// SetOptionMenuColors filled before reading.
		desc->mFontColor = OptionSettings.mFontColor;
		desc->mFontColor2 = OptionSettings.mFontColorValue;
	}
}

} // namespace

void ReadListMenuBody(FScanner &sc, DListMenuDescriptor *desc)
{
	FReadNesting nesting(sc);
	// The next token must be "{". Nested condition blocks read into the same descriptor.
	sc.MustGetStringName("{");
	while (!sc.CheckString("}"))
	{
		sc.MustGetString();
		if (sc.Compare("else"))
		{
			// An else reached here belongs to a condition that was taken, so its block is skipped.
			SkipSubBlock(sc);
		}
		else if (sc.Compare("ifgame"))
		{
			if (!EvaluateIfGame(sc))
				ReadListMenuBody(sc, desc);
		}
		else if (sc.Compare("ifoption"))
		{
			if (!EvaluateIfOption(sc))
				ReadListMenuBody(sc, desc);
		}
		else if (sc.Compare("Class"))
		{
			desc->mClass = ReadMenuClass(sc, "ListMenu");
		}
		else if (sc.Compare("Selector"))
		{
			sc.MustGetString();
			desc->mSelector = GetMenuTexture(sc.TokenText);
			sc.MustGetStringName(",");
			sc.MustGetFloat();
			desc->mSelectOfsX = sc.FloatValue;
			sc.MustGetStringName(",");
			sc.MustGetFloat();
			desc->mSelectOfsY = sc.FloatValue;
		}
		else if (sc.Compare("Linespacing"))
		{
			sc.MustGetNumber();
			desc->mLinespacing = sc.IntValue;
		}
		else if (sc.Compare("Position"))
		{
			sc.MustGetFloat();
			desc->mXpos = sc.FloatValue;
			sc.MustGetStringName(",");
			sc.MustGetFloat();
			desc->mYpos = sc.FloatValue;
		}
		else if (sc.Compare("Centermenu"))
		{
			desc->mCenter = true;
		}
		else if (sc.Compare("MouseWindow"))
		{
			sc.MustGetNumber();
			desc->mWLeft = sc.IntValue;
			sc.MustGetStringName(",");
			sc.MustGetNumber();
			desc->mWRight = sc.IntValue;
		}
		else if (sc.Compare("Font"))
		{
			ReadListMenuFont(sc, desc);
		}
		else if (sc.Compare("NetgameMessage"))
		{
			sc.MustGetString();
			desc->mNetgameMessage = sc.TokenText;
		}
		else if (!CreateItemFromLine(sc, desc, "ListMenuItem"))
		{
			sc.ScriptError("Unknown keyword '%s'", sc.TokenText);
		}
	}
	// The barrier runs after the whole body, once all items are in.
	BarrierItems(desc->mItems);
}

void ReadOptionMenuBody(FScanner &sc, DOptionMenuDescriptor *desc)
{
	FReadNesting nesting(sc);
	sc.MustGetStringName("{");
	while (!sc.CheckString("}"))
	{
		sc.MustGetString();
		if (sc.Compare("else"))
		{
			SkipSubBlock(sc);
		}
		else if (sc.Compare("ifgame"))
		{
			if (!EvaluateIfGame(sc))
				ReadOptionMenuBody(sc, desc);
		}
		else if (sc.Compare("ifoption"))
		{
			if (!EvaluateIfOption(sc))
				ReadOptionMenuBody(sc, desc);
		}
		else if (sc.Compare("Class"))
		{
			desc->mClass = ReadMenuClass(sc, "OptionMenu");
		}
		else if (sc.Compare("Title"))
		{
			sc.MustGetString();
			desc->mTitle = sc.TokenText;
		}
		else if (sc.Compare("Position"))
		{
			// For option menus Position is an integer, while list menus read Position as two
			// floats.
			sc.MustGetNumber();
			desc->mPosition = sc.IntValue;
		}
		else if (sc.Compare("DefaultSelection"))
		{
			sc.MustGetNumber();
			desc->mSelectedItem = sc.IntValue;
		}
		else if (sc.Compare("ScrollTop"))
		{
			sc.MustGetNumber();
			desc->mScrollTop = sc.IntValue;
		}
		else if (sc.Compare("Indent"))
		{
			sc.MustGetNumber();
			desc->mIndent = sc.IntValue;
		}
		else if (!CreateItemFromLine(sc, desc, "OptionMenuItem"))
		{
			sc.ScriptError("Unknown keyword '%s'", sc.TokenText);
		}
	}
	BarrierItems(desc->mItems);
}

void ReadOptionMenuSettingsBody(FScanner &sc)
{
	FReadNesting nesting(sc);
	sc.MustGetStringName("{");
	while (!sc.CheckString("}"))
	{
		sc.MustGetString();
		if (sc.Compare("else"))
		{
			SkipSubBlock(sc);
		}
		else if (sc.Compare("ifgame"))
		{
			// Only ifgame is known here. An ifoption reaches the unknown-keyword error.
			if (!EvaluateIfGame(sc))
				ReadOptionMenuSettingsBody(sc);
		}
		else if (sc.Compare("Linespacing"))
		{
			sc.MustGetNumber();
			OptionSettings.mLinespacing = sc.IntValue;
		}
		else if (sc.Compare("LabelOffset"))
		{
			// An older setting that the option menus no longer use.
			sc.MustGetNumber();
		}
		else
		{
			sc.ScriptError("Unknown keyword '%s'", sc.TokenText);
		}
	}
}

bool EvaluateIfOption(FScanner &sc)
{
	return EvaluateCondition(sc, IsOptionTrue);
}

bool RegisterMenuDescriptor(FScanner &sc, DMenuDescriptor *desc)
{
	DMenuDescriptor **old = MenuDescriptors.CheckKey(desc->mMenuName);
	// A replacement is refused only when the existing menu has a class and the new one has none or
	// does not derive from it.
	if (old != nullptr && *old != nullptr && (*old)->mClass != nullptr)
	{
		if (desc->mClass == nullptr || !desc->mClass->InheritsFrom((*old)->mClass))
		{
			sc.ScriptMessage("Tried to replace menu '%s' with a menu of different type",
			    desc->mMenuName.GetChars());
			// Returns true when the descriptor was not registered. Both parsers ignore this
			// result.
			return true;
		}
	}
	// Insert replaces any descriptor already registered under the name.
	MenuDescriptors.Insert(desc->mMenuName, desc);
	GC::WriteBarrier(desc);
	return false;
}

namespace
{

void ParseListMenu(FScanner &sc)
{
	sc.MustGetString();
	auto *desc = new DListMenuDescriptor;
	desc->mMenuName = sc.TokenText;
	// New list menus start with no selection and no autoselection. Everything else is copied from
	// the current defaults.
	desc->mSelectedItem = -1;
	desc->mAutoselect = -1;
	desc->mSelectOfsX = ListMenuDefaults->mSelectOfsX;
	desc->mSelectOfsY = ListMenuDefaults->mSelectOfsY;
	desc->mSelector = ListMenuDefaults->mSelector;
	desc->mDisplayTop = ListMenuDefaults->mDisplayTop;
	desc->mXpos = ListMenuDefaults->mXpos;
	desc->mYpos = ListMenuDefaults->mYpos;
	desc->mLinespacing = ListMenuDefaults->mLinespacing;
	desc->mNetgameMessage = ListMenuDefaults->mNetgameMessage;
	desc->mFont = ListMenuDefaults->mFont;
	desc->mFontColor = ListMenuDefaults->mFontColor;
	desc->mFontColor2 = ListMenuDefaults->mFontColor2;
	desc->mClass = nullptr;
	desc->mWLeft = 0;
	desc->mWRight = 0;
	desc->mCenter = false;
	ReadListMenuBody(sc, desc);
	RegisterMenuDescriptor(sc, desc);
}

void ParseOptionMenu(FScanner &sc)
{
	sc.MustGetString();
	auto *desc = new DOptionMenuDescriptor;
	desc->mMenuName = sc.TokenText;
	desc->mSelectedItem = -1;
	desc->mScrollPos = 0;
	desc->mClass = nullptr;
	desc->mPosition = OptionMenuDefaults->mPosition;
	desc->mScrollTop = OptionMenuDefaults->mScrollTop;
	desc->mIndent = OptionMenuDefaults->mIndent;
	desc->mDontDim = OptionMenuDefaults->mDontDim;
	ReadOptionMenuBody(sc, desc);
	RegisterMenuDescriptor(sc, desc);
}

void ParseAddOptionMenu(FScanner &sc)
{
	sc.MustGetString();
	DMenuDescriptor **desc = MenuDescriptors.CheckKey(FName(sc.TokenText));
	// Only an option menu that is already registered can be extended. The IsKindOf check is what
	// justifies the static_cast below.
	if (desc == nullptr || *desc == nullptr || !(*desc)->IsKindOf(RUNTIME_CLASS(DOptionMenuDescriptor)))
		sc.ScriptError("%s is not an option menu that can be extended", sc.TokenText);
	ReadOptionMenuBody(sc, static_cast<DOptionMenuDescriptor *>(*desc));
}

void CheckDefaultsHoldNoItems(const TArray<DMenuItemBase *> &items)
{
	// The default descriptors may carry settings but never items, and having items is a fatal
	// error.
	if (items.Size() > 0)
		I_FatalError("You cannot add menu items to the menu default settings.");
}

void ParseMenuDefsLump(FScanner &sc)
{
	// Reads top-level keywords until the lump runs out.
	while (sc.GetString())
	{
		if (sc.Compare("LISTMENU"))
		{
			ParseListMenu(sc);
		}
		else if (sc.Compare("DEFAULTLISTMENU"))
		{
			ReadListMenuBody(sc, ListMenuDefaults);
			CheckDefaultsHoldNoItems(ListMenuDefaults->mItems);
		}
		else if (sc.Compare("OPTIONVALUE"))
		{
			ParseOptionValue(sc);
		}
		else if (sc.Compare("OPTIONSTRING"))
		{
			ParseOptionString(sc);
		}
		else if (sc.Compare("OPTIONMENUSETTINGS"))
		{
			ReadOptionMenuSettingsBody(sc);
		}
		else if (sc.Compare("OPTIONMENU"))
		{
			ParseOptionMenu(sc);
		}
		else if (sc.Compare("ADDOPTIONMENU"))
		{
			ParseAddOptionMenu(sc);
		}
		else if (sc.Compare("DEFAULTOPTIONMENU"))
		{
			ReadOptionMenuBody(sc, OptionMenuDefaults);
			CheckDefaultsHoldNoItems(OptionMenuDefaults->mItems);
		}
		else
		{
			sc.ScriptError("Unknown keyword '%s'", sc.TokenText);
		}
	}
}

void SetOptionMenuColors()
{
	OptionSettings.mTitleColor = V_FindFontColor(gameinfo.menufontcolor_title);
	OptionSettings.mFontColor = V_FindFontColor(gameinfo.menufontcolor_label);
	OptionSettings.mFontColorValue = V_FindFontColor(gameinfo.menufontcolor_value);
	OptionSettings.mFontColorMore = V_FindFontColor(gameinfo.menufontcolor_action);
	OptionSettings.mFontColorHeader = V_FindFontColor(gameinfo.menufontcolor_header);
	OptionSettings.mFontColorHighlight = V_FindFontColor(gameinfo.menufontcolor_highlight);
	OptionSettings.mFontColorSelection = V_FindFontColor(gameinfo.menufontcolor_selection);
}

void CreateDefaults()
{
	ListMenuDefaults = new DListMenuDescriptor;
	ListMenuDefaults->mSelectOfsX = 0;
	ListMenuDefaults->mSelectOfsY = 0;
	ListMenuDefaults->mSelector.SetInvalid();
	ListMenuDefaults->mDisplayTop = 0;
	ListMenuDefaults->mXpos = 0;
	ListMenuDefaults->mYpos = 0;
	ListMenuDefaults->mLinespacing = 0;
	ListMenuDefaults->mNetgameMessage = "";
	ListMenuDefaults->mFont = nullptr;
	ListMenuDefaults->mFontColor = 11;
	ListMenuDefaults->mFontColor2 = 11;

	OptionMenuDefaults = new DOptionMenuDescriptor;
	OptionMenuDefaults->mPosition = 0;
	OptionMenuDefaults->mScrollTop = 0;
	OptionMenuDefaults->mIndent = 0;
	OptionMenuDefaults->mDontDim = false;
}

} // namespace

void M_MarkMenuDefaults()
{
	GC::Mark(ListMenuDefaults);
	GC::Mark(OptionMenuDefaults);
}

void M_ParseMenuDefs()
{
	SetOptionMenuColors();
	CreateDefaults();
	addterm(DeinitMenus, "DeinitMenus");
	// DeinitMenus is registered to run at termination, and is also run once here before any lump
	// is read.
	DeinitMenus();

	// The defaults are dropped however the reading ends.
	struct FDropDefaults
	{
		~FDropDefaults()
		{
			ListMenuDefaults = nullptr;
			OptionMenuDefaults = nullptr;
		}
	} dropdefaults;
	const int baselump = Wads.CheckNumForName("MENUDEF", NAMESPACE_GLOBAL, 1, true);
	int lastlump = 0;
	int lump;
	while ((lump = Wads.FindLump("MENUDEF", &lastlump)) != -1)
	{
		FScanner sc(lump);
		// Lumps before the base MENUDEF are read without reporting missing textures.
		mustPrintErrors = lump >= baselump;
		sc.SetCMode(true);
		ParseMenuDefsLump(sc);
	}
	// The default classes are taken after every lump, so the last DEFAULT block wins. This must
	// happen before dropdefaults clears the pointers on return.
	DefaultListMenuClass = ListMenuDefaults->mClass;
	DefaultOptionMenuClass = OptionMenuDefaults->mClass;
}
