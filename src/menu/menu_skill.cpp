// The skill menu, filled each time the new-game menus reach it: the skills
// shown depend on the chosen episode and player class.

#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "gameflow/g_skill.h"
#include "menu/menu.h"
#include "menu/menu_layout.h"
#include "menu/menudescriptor.h"
#include "menu/menuitembase.h"
#include "objects/dobjtype.h"
#include "platform/d_runstate.h"

// Set to restart once the list layout has been done for that value, so selection and item moves
// happen once per value. Zero marks a list that did not fit, which tells the option form to set
// its selection once and then move to 1. The initial -1 forces the first layout.
int SkillMenuGeneration = -1;

namespace
{

// Skills whose text colour equals this value use the list menu's own font colour instead.
constexpr int NoTextColor = 11;

// The chosen episode; one outside the episodes has no "noskillmenu".
bool EpisodeSkipsSkills(const FGameStartup *gs)
{
	// Both bounds are checked, so a negative or too-large episode index yields false rather than
	// an out-of-range read.
	return gs->Episode >= 0 && unsigned(gs->Episode) < AllEpisodes.Size() && AllEpisodes[gs->Episode].NoSkillMenu;
}

// The class-specific menu name of the skill for the chosen class, or null.
const FString *ClassSpecificName(FSkillInfo &skill, const FGameStartup *gs)
{
	if (gs->PlayerClass == nullptr)
		return nullptr;
	return skill.PlayerClassNames.CheckKey(FName(gs->PlayerClass));
}

FName SkillAction(const FSkillInfo &skill, bool skipsSkills)
{
	// A confirmation is asked only when the skill wants one and the episode does not skip the
	// skill menu.
	return skill.MustConfirm && !skipsSkills ? NAME_StartgameConfirm : NAME_Startgame;
}

// Fills a list "Skillmenu"; false when the entries do not fit.
bool FillListSkillMenu(DListMenuDescriptor *ld, const TArray<int> &skills, int p, const FGameStartup *gs)
{
	const double x = ld->mXpos;
	int posy = int(ld->mYpos);
	// Everything from the first start-game item on is dropped, which removes the previous fill and
	// keeps the fixed items above it. This needs the generated items to come after all fixed ones.
	for (unsigned i = 0; i < ld->mItems.Size(); i++)
	{
		const FName action = ld->mItems[i]->mAction;
		if (action == NAME_Startgame || action == NAME_StartgameConfirm)
		{
			ld->mItems.Resize(i);
			break;
		}
	}
	const int firstitem = int(ld->mItems.Size());
	const int count = int(skills.Size());
	// Later fills with the same restart value skip the layout and reuse the moved items and the
	// stored mYpos.
	if (SkillMenuGeneration != restart)
	{
		SkillMenuGeneration = restart;
		ld->mSelectedItem = firstitem + p;
		const FListLayout layout = M_ListLayout(ld, count);
		// A single skill always fits. Otherwise a span over 189 makes the option menu take over.
		if (count != 1 && layout.totalheight > 189)
		{
			SkillMenuGeneration = 0;
			return false;
		}
		if (layout.topdelta < 0)
		{
			M_MoveListItems(ld, layout);
			posy -= layout.topdelta;
			// The new start position is kept in mYpos so later refills begin at the same place.
			ld->mYpos = posy;
		}
	}
	const bool skipsSkills = EpisodeSkipsSkills(gs);
	const PalEntry color2{uint8_t(ld->mFontColor2), 0, 0, 0};
	for (int index : skills)
	{
		FSkillInfo &skill = AllSkills[index];
		const FName action = SkillAction(skill, skipsSkills);
		const FString *classname = ClassSpecificName(skill, gs);
		DMenuItemBase *item;
		// A class-specific name forces a text item even when the skill has a picture.
		if (classname == nullptr && skill.PicName.IsNotEmpty())
		{
			item = CreateListMenuItemPatch(ld->mXpos, posy, ld->mLinespacing, skill.MenuKey,
			    M_MenuTexture(skill.PicName.GetChars()), action, index);
		}
		else
		{
			const FString &text = classname != nullptr ? *classname : skill.MenuName;
			const int textcolor = skill.GetTextColor();
			const int color = textcolor == NoTextColor ? ld->mFontColor : textcolor;
			item = CreateListMenuItemText(int(x), posy, ld->mLinespacing, skill.MenuKey, text.GetChars(), ld->mFont,
			    PalEntry{uint8_t(color), 0, 0, 0}, color2, action, index);
		}
		ld->mItems.Push(item);
		GC::WriteBarrier(ld, item);
		posy += ld->mLinespacing;
	}
	// The default skill is autoselected when the episode skips skill choice or there is only one
	// skill. Otherwise there is no autoselection (-1).
	ld->mAutoselect = skipsSkills || count == 1 ? firstitem + p : -1;
	return true;
}

void FillOptionSkillMenu(const TArray<int> &skills, int p, const FGameStartup *gs)
{
	DOptionMenuDescriptor *od = nullptr;
	DMenuDescriptor **found = MenuDescriptors.CheckKey(NAME_Skillmenu);
	// Only a descriptor that is not a list menu is reused. A list that did not fit is replaced by
	// a new option menu.
	if (found != nullptr && dyn_cast<DListMenuDescriptor>(*found) == nullptr)
		od = dyn_cast<DOptionMenuDescriptor>(*found);
	if (od != nullptr)
	{
		// Items are cleared on every call, so the labels follow the class currently chosen.
		od->mItems.Clear();
	}
	else
	{
		od = new DOptionMenuDescriptor;
		od->mMenuName = NAME_Skillmenu;
		od->mTitle = "$MNU_CHOOSESKILL";
		od->mSelectedItem = p;
		od->mScrollPos = 0;
		od->mScrollTop = 0;
		od->mClass = nullptr;
		od->mPosition = -15;
		od->mIndent = 160;
		od->mDontDim = false;
		MenuDescriptors[NAME_Skillmenu] = od;
		GC::WriteBarrier(od);
	}
	const bool skipsSkills = EpisodeSkipsSkills(gs);
	for (int index : skills)
	{
		FSkillInfo &skill = AllSkills[index];
		const FString *classname = ClassSpecificName(skill, gs);
		const FString &label = classname != nullptr ? *classname : skill.MenuName;
		DMenuItemBase *item = CreateOptionMenuItemSubmenu(label.GetChars(), SkillAction(skill, skipsSkills), index);
		od->mItems.Push(item);
		GC::WriteBarrier(od, item);
		// This runs on the first item only after a list failed to fit. It sets the selection once
		// and moves the marker to 1.
		if (SkillMenuGeneration == 0)
		{
			SkillMenuGeneration = 1;
			od->mSelectedItem = p;
		}
	}
}

} // namespace

void M_StartupSkillMenu(FGameStartup *gs)
{
	TArray<int> skills;
	// Skills marked NoMenu are left out. If none remain, I_Error is called.
	for (unsigned i = 0; i < AllSkills.Size(); i++)
	{
		if (!AllSkills[i].NoMenu)
			skills.Push(int(i));
	}
	if (skills.Size() == 0)
		I_Error("No valid skills for menu found. At least one must be defined.");

	int d;
	if (unsigned(DefaultSkill) >= skills.Size())
	{
		// The unsigned cast also catches a negative DefaultSkill. The fallback is the middle shown
		// skill: with 4 shown skills it picks skills[(4-1)/2] = skills[1].
		d = skills[(skills.Size() - 1) / 2];
	}
	else
	{
		d = DefaultSkill;
		// A default skill that is hidden from the menu falls back to the first shown skill.
		if (AllSkills[d].NoMenu)
			d = skills[0];
	}
	int p = 0;
	// p is the default's position among the shown skills, and stays 0 if it is not found.
	for (unsigned i = 0; i < skills.Size(); i++)
	{
		if (skills[i] == d)
		{
			p = int(i);
			break;
		}
	}

	DMenuDescriptor **found = MenuDescriptors.CheckKey(NAME_Skillmenu);
	if (found != nullptr)
	{
		if (auto *ld = dyn_cast<DListMenuDescriptor>(*found))
		{
			// A list menu whose entries do not fit falls through to the option form below.
			if (FillListSkillMenu(ld, skills, p, gs))
				return;
		}
	}
	FillOptionSkillMenu(skills, p, gs);
}
