/*
 * Places generated list-menu entries on the 200-unit screen. M_ListLayout measures the span from
 * the highest existing item to the end of k new lines and the shift that centres it,
 * M_MoveListItems applies that shift only when it is upward, and M_MenuTexture looks up menu
 * pictures.
 */
#include "menu/menu_layout.h"

#include "console/c_console.h"
#include "menu/menudef.h"
#include "menu/menudescriptor.h"
#include "menu/menuitembase.h"
#include "textures/textures.h"

FListLayout M_ListLayout(const DListMenuDescriptor *desc, int k)
{
	FListLayout layout;
	layout.posy = int(desc->mYpos);
	layout.topy = layout.posy;
	for (DMenuItemBase *item : desc->mItems)
	{
		const int y = int(item->mYpos);
		if (y < layout.topy)
			layout.topy = y;
	}
	layout.totalheight = layout.posy + k * desc->mLinespacing - layout.topy;
	// Example: topy 100 and totalheight 180 give (100-180+200)/2-100 = -40, so the items move 40
	// units up.
	layout.topdelta = (layout.topy - layout.totalheight + 200) / 2 - layout.topy;
	return layout;
}

void M_MoveListItems(DListMenuDescriptor *desc, const FListLayout &layout)
{
	if (layout.topdelta >= 0)
		return;
	for (DMenuItemBase *item : desc->mItems)
		item->mYpos += layout.topdelta;
}

FTextureID M_MenuTexture(const char *name)
{
	FTextureID tex = TexMan.CheckForTexture(name, TEXUSE_MiscPatch, TEXLOOKUP_TryAny);
	if (!tex.isValid() && mustPrintErrors)
		Printf("Missing menu texture: \"%s\"\n", name);
	return tex;
}
