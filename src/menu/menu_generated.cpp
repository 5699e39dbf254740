// The menus whose entries come from the game data: episodes, player
// classes, crosshairs, key bindings and devices.

#include <cstdlib>

#include "console/c_bind.h"
#include "console/c_keysections.h"
#include "core/sc_man.h"
#include "resourcefiles/w_wad.h"
#include "gameflow/g_level.h"
#include "menu/menu.h"
#include "menu/menu_layout.h"
#include "menu/menudef.h"
#include "menu/menudescriptor.h"
#include "menu/menuitembase.h"
#include "menu/optionvalues.h"
#include "music/midistreamer.h"
#include "objects/dobjtype.h"
#include "player/d_player.h"
#include "sound/i_sound.h"
#include "video/gi.h"

namespace
{

// The plain option menu that stands in for a list that is missing or does
// not fit.
DOptionMenuDescriptor *NewGeneratedOptionMenu(FName name, const char *title)
{
	auto *od = new DOptionMenuDescriptor;
	od->mMenuName = name;
	od->mTitle = title;
	od->mSelectedItem = 0;
	od->mScrollPos = 0;
	od->mScrollTop = 0;
	od->mClass = nullptr;
	od->mPosition = -15;
	od->mIndent = 160;
	od->mDontDim = false;
	// Assigning under the name replaces any descriptor already there, such as a list menu whose
	// entries did not fit. The write barrier is called once the new object is in the table.
	MenuDescriptors[name] = od;
	GC::WriteBarrier(od);
	return od;
}

// The two-argument barrier keeps a container that the collector has already marked from leaving
// the newly pushed item unmarked.
void Append(DListMenuDescriptor *desc, DMenuItemBase *item)
{
	desc->mItems.Push(item);
	GC::WriteBarrier(desc, item);
}

void Append(DOptionMenuDescriptor *desc, DMenuItemBase *item)
{
	desc->mItems.Push(item);
	GC::WriteBarrier(desc, item);
}

// Returns null both when no menu has this name and when the menu is not a list menu. Either way
// the builders fall back to an option menu.
DListMenuDescriptor *FindList(FName name)
{
	DMenuDescriptor **found = MenuDescriptors.CheckKey(name);
	return found != nullptr ? dyn_cast<DListMenuDescriptor>(*found) : nullptr;
}

void BuildEpisodeMenu()
{
	const int count = int(AllEpisodes.Size());
	if (DListMenuDescriptor *ld = FindList(NAME_Episodemenu))
	{
		// Example: mYpos 100, linespacing 16, 5 episodes and no item above 100 give topy 100 and
		// totalheight 100+80-100 = 80. That is within 189, so the list menu is kept.
		FListLayout layout = M_ListLayout(ld, count);
		if (count == 1 || layout.totalheight <= 189)
		{
			M_MoveListItems(ld, layout);
			int posy = layout.posy;
			if (layout.topdelta < 0)
				posy -= layout.topdelta;
			// The selection starts on the first generated entry, whose index is the count of items
			// already there.
			ld->mSelectedItem = int(ld->mItems.Size());
			for (int i = 0; i < count; i++)
			{
				const FEpisode &ep = AllEpisodes[i];
				DMenuItemBase *item;
				if (ep.PicName.IsNotEmpty())
				{
					// An episode with a picture gets a patch item and the rest get text items.
					// Each passes NAME_Skillmenu with the episode's index i as its parameter.
					item = CreateListMenuItemPatch(ld->mXpos, posy, ld->mLinespacing, ep.Key,
					    M_MenuTexture(ep.PicName.GetChars()), NAME_Skillmenu, i);
				}
				else
				{
					item = CreateListMenuItemText(ld->mXpos, posy, ld->mLinespacing, ep.Key, ep.Name.GetChars(),
					    ld->mFont, PalEntry{uint8_t(ld->mFontColor), 0, 0, 0},
					    PalEntry{uint8_t(ld->mFontColor2), 0, 0, 0}, NAME_Skillmenu, i);
				}
				Append(ld, item);
				posy += ld->mLinespacing;
			}
			// With a single episode, that entry is selected automatically.
			if (count == 1)
				ld->mAutoselect = ld->mSelectedItem;
			return;
		}
	}
	// Reached when there is no list menu by this name or its entries do not fit. The list is then
	// replaced by an option menu of submenu entries.
	DOptionMenuDescriptor *od = NewGeneratedOptionMenu(NAME_Episodemenu, "$MNU_EPISODE");
	for (int i = 0; i < count; i++)
		Append(od, CreateOptionMenuItemSubmenu(AllEpisodes[i].Name.GetChars(), NAME_Skillmenu, i));
}

bool ShownInMenu(const FPlayerClass &pc)
{
	// A class with bit 1 of Flags set is left out of every generated class menu.
	return (pc.Flags & 1) == 0;
}

void BuildPlayerClassMenu()
{
	if (DListMenuDescriptor *ld = FindList(NAME_Playerclassmenu))
	{
		ld->mSelectedItem = int(ld->mItems.Size());
		int n = 0;
		for (const FPlayerClass &pc : PlayerClasses)
			n += ShownInMenu(pc);
		const PalEntry color1{uint8_t(ld->mFontColor), 0, 0, 0};
		const PalEntry color2{uint8_t(ld->mFontColor2), 0, 0, 0};
		// With one shown class or none, a single placeholder entry with parameter -1000 is added
		// and autoselected. No layout is computed in this case.
		if (n <= 1)
		{
			Append(ld, CreateListMenuItemText(0, 0, 0, 'p', "player", ld->mFont, color1, color2, NAME_Episodemenu,
			    -1000));
			ld->mAutoselect = int(ld->mItems.Size()) - 1;
			return;
		}
		// n + 1 leaves room for the random entry, even when norandomplayerclass will keep it out.
		FListLayout layout = M_ListLayout(ld, n + 1);
		if (layout.totalheight <= 190)
		{
			M_MoveListItems(ld, layout);
			for (unsigned i = 0; i < PlayerClasses.Size(); i++)
			{
				if (!ShownInMenu(PlayerClasses[i]))
					continue;
				const FString name = GetPrintableDisplayName(PlayerClasses[i].Type);
				// The hotkey is the first character of the display name. The parameter is the
				// class's index in PlayerClasses, not its position among the shown classes, and
				// mYpos of the descriptor itself advances one line per entry.
				Append(ld, CreateListMenuItemText(ld->mXpos, ld->mYpos, ld->mLinespacing, name[0], name.GetChars(),
				    ld->mFont, color1, color2, NAME_Episodemenu, int(i)));
				ld->mYpos += ld->mLinespacing;
			}
			if (!gameinfo.norandomplayerclass)
			{
				// The random choice is the entry with parameter -1.
				Append(ld, CreateListMenuItemText(ld->mXpos, ld->mYpos, ld->mLinespacing, 'r', "$MNU_RANDOM", ld->mFont,
				    color1, color2, NAME_Episodemenu, -1));
			}
			return;
		}
	}
	DOptionMenuDescriptor *od = NewGeneratedOptionMenu(NAME_Playerclassmenu, "$MNU_CHOOSECLASS");
	od->mNetgameMessage = "$NEWGAME";
	for (unsigned i = 0; i < PlayerClasses.Size(); i++)
	{
		if (!ShownInMenu(PlayerClasses[i]))
			continue;
		const FString name = GetPrintableDisplayName(PlayerClasses[i].Type);
		Append(od, CreateOptionMenuItemSubmenu(name.GetChars(), NAME_Episodemenu, int(i)));
	}
	// In the option-menu form the Random entry is always appended, whatever norandomplayerclass
	// says.
	Append(od, CreateOptionMenuItemSubmenu("Random", NAME_Episodemenu, -1));
}

void ReadCrosshairs(FOptionValues *list)
{
	// Entry 0 is always "None". Lump values of 0 are skipped, so that text is never overwritten.
	FOptionValues::Pair none;
	none.Value = 0;
	none.Text = "None";
	list->mValues.Push(none);
	int lastlump = 0;
	int lump;
	// The lastlump cursor walks every XHAIRS lump in turn, so later lumps are read after earlier
	// ones.
	while ((lump = Wads.FindLump("XHAIRS", &lastlump)) != -1)
	{
		FScanner sc(lump);
		while (sc.GetNumber())
		{
			const int value = sc.IntValue;
			// Every number must be followed by a name, or the scanner raises its error.
			sc.MustGetString();
			if (value == 0)
				continue;
			bool found = false;
			// The search starts at 1, past "None". A repeated number renames the existing entry
			// instead of adding one: "1 Cross" and then "1 Dot" leave value 1 with the text "Dot".
			for (unsigned i = 1; i < list->mValues.Size(); i++)
			{
				if (list->mValues[i].Value == value)
				{
					list->mValues[i].Text = sc.TokenText;
					found = true;
					break;
				}
			}
			if (!found)
			{
				FOptionValues::Pair entry;
				entry.Value = value;
				entry.Text = sc.TokenText;
				list->mValues.Push(entry);
			}
		}
	}
}

void BuildKeyBindingMenu()
{
	DMenuDescriptor **found = MenuDescriptors.CheckKey(NAME_CustomizeControls);
	auto *od = found != nullptr ? dyn_cast<DOptionMenuDescriptor>(*found) : nullptr;
	// Without an option menu named CustomizeControls, no control entries are added.
	if (od == nullptr)
		return;
	for (const FKeySection &section : KeySections)
	{
		// Each section gets a blank spacer line and a header, then one control item per action,
		// all using the same Bindings.
		Append(od, CreateOptionMenuItemStaticText(" ", false));
		Append(od, CreateOptionMenuItemStaticText(section.mTitle.GetChars(), true));
		for (const FKeyAction &action : section.mActions)
		{
			Append(od, CreateOptionMenuItemControl(action.mTitle.GetChars(), FName(action.mAction.GetChars()),
			    &Bindings));
		}
	}
}

} // namespace

void M_CreateMenus()
{
	BuildEpisodeMenu();
	BuildPlayerClassMenu();
	// Each option-value list is filled only when a MENUDEF defined it. Lists that are absent are
	// skipped without error.
	if (FOptionValues **crosshairs = OptionValues.CheckKey(NAME_Crosshairs))
		ReadCrosshairs(*crosshairs);
	BuildKeyBindingMenu();
	if (FOptionValues **midi = OptionValues.CheckKey(NAME_Mididevices))
		I_BuildMIDIMenuList(*midi);
	if (FOptionValues **al = OptionValues.CheckKey(NAME_Aldevices))
	{
		TArray<FString> names;
		I_BuildALDeviceList(names);
		(*al)->mValues.Clear();
		for (const FString &name : names)
		{
			FOptionValues::Pair entry;
			entry.TextValue = name;
			entry.Text = name;
			(*al)->mValues.Push(entry);
		}
	}
}
