#pragma once
// The layout rule of generated list entries: where k new entries fit below
// the items a list menu already has, centred in the 200-unit screen.

class DListMenuDescriptor;

struct FListLayout
{
	int posy;        // the descriptor's position, cut toward zero
	int topy;        // the highest of that and every item's position
	int totalheight; // from topy to the end of the new entries
	int topdelta;    // how far the items move; negative moves them up
};

// Computes the layout of k new entries under desc's items.
FListLayout M_ListLayout(const DListMenuDescriptor *desc, int k);
// Moves desc's existing items by a negative topdelta; a positive one leaves
// them.
void M_MoveListItems(DListMenuDescriptor *desc, const FListLayout &layout);
// Looks a menu picture up, reporting a missing one while the last MENUDEF
// read asks for reports.
class FTextureID;
FTextureID M_MenuTexture(const char *name);
