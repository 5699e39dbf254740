/*
 * Registers the three descriptor classes, defines the global MenuDescriptors map and lists the
 * descriptor members in field records under their own names. The two concrete descriptors report
 * their item arrays to the collector from PropagateMark: each non-null item is marked, and the
 * byte size of the pointer array is added to what the base class reports. GetItem is a linear
 * search of an option menu's items by action name.
 */
#include "menu/menudescriptor.h"

#include "menu/menuitembase.h"
#include "objects/dobjgc.h"
#include "scripting/vm/vm.h"

IMPLEMENT_CLASS(DMenuDescriptor, false, false)
IMPLEMENT_CLASS(DListMenuDescriptor, false, false)
IMPLEMENT_CLASS(DOptionMenuDescriptor, false, false)

MenuDescriptorList MenuDescriptors;

DEFINE_FIELD_RECORD(DMenuDescriptor, DMenuDescriptor, mMenuName, mMenuName, 0);
DEFINE_FIELD_RECORD(DMenuDescriptor, DMenuDescriptor, mNetgameMessage, mNetgameMessage, 0);
DEFINE_FIELD_RECORD(DMenuDescriptor, DMenuDescriptor, mClass, mClass, 0);

DEFINE_FIELD_RECORD(DListMenuDescriptor, DListMenuDescriptor, mItems, mItems, 0);
DEFINE_FIELD_RECORD(DListMenuDescriptor, DListMenuDescriptor, mSelectedItem, mSelectedItem, 0);
DEFINE_FIELD_RECORD(DListMenuDescriptor, DListMenuDescriptor, mSelectOfsX, mSelectOfsX, 0);
DEFINE_FIELD_RECORD(DListMenuDescriptor, DListMenuDescriptor, mSelectOfsY, mSelectOfsY, 0);
DEFINE_FIELD_RECORD(DListMenuDescriptor, DListMenuDescriptor, mSelector, mSelector, 0);
DEFINE_FIELD_RECORD(DListMenuDescriptor, DListMenuDescriptor, mDisplayTop, mDisplayTop, 0);
DEFINE_FIELD_RECORD(DListMenuDescriptor, DListMenuDescriptor, mXpos, mXpos, 0);
DEFINE_FIELD_RECORD(DListMenuDescriptor, DListMenuDescriptor, mYpos, mYpos, 0);
DEFINE_FIELD_RECORD(DListMenuDescriptor, DListMenuDescriptor, mWLeft, mWLeft, 0);
DEFINE_FIELD_RECORD(DListMenuDescriptor, DListMenuDescriptor, mWRight, mWRight, 0);
DEFINE_FIELD_RECORD(DListMenuDescriptor, DListMenuDescriptor, mLinespacing, mLinespacing, 0);
DEFINE_FIELD_RECORD(DListMenuDescriptor, DListMenuDescriptor, mAutoselect, mAutoselect, 0);
DEFINE_FIELD_RECORD(DListMenuDescriptor, DListMenuDescriptor, mFont, mFont, 0);
DEFINE_FIELD_RECORD(DListMenuDescriptor, DListMenuDescriptor, mFontColor, mFontColor, 0);
DEFINE_FIELD_RECORD(DListMenuDescriptor, DListMenuDescriptor, mFontColor2, mFontColor2, 0);
DEFINE_FIELD_RECORD(DListMenuDescriptor, DListMenuDescriptor, mCenter, mCenter, 0);

DEFINE_FIELD_RECORD(DOptionMenuDescriptor, DOptionMenuDescriptor, mItems, mItems, 0);
DEFINE_FIELD_RECORD(DOptionMenuDescriptor, DOptionMenuDescriptor, mTitle, mTitle, 0);
DEFINE_FIELD_RECORD(DOptionMenuDescriptor, DOptionMenuDescriptor, mSelectedItem, mSelectedItem, 0);
DEFINE_FIELD_RECORD(DOptionMenuDescriptor, DOptionMenuDescriptor, mDrawTop, mDrawTop, 0);
DEFINE_FIELD_RECORD(DOptionMenuDescriptor, DOptionMenuDescriptor, mScrollTop, mScrollTop, 0);
DEFINE_FIELD_RECORD(DOptionMenuDescriptor, DOptionMenuDescriptor, mScrollPos, mScrollPos, 0);
DEFINE_FIELD_RECORD(DOptionMenuDescriptor, DOptionMenuDescriptor, mIndent, mIndent, 0);
DEFINE_FIELD_RECORD(DOptionMenuDescriptor, DOptionMenuDescriptor, mPosition, mPosition, 0);
DEFINE_FIELD_RECORD(DOptionMenuDescriptor, DOptionMenuDescriptor, mDontDim, mDontDim, 0);

namespace
{

// The items are collected objects that only the descriptor refers to.
size_t MarkItems(TArray<DMenuItemBase *> &items)
{
	for (DMenuItemBase *&item : items)
	{
		// Null slots are passed over, so an array may hold empty entries without harm to marking.
		if (item != nullptr)
			GC::Mark(item);
	}
	// Only the pointer array is counted, by element count and not capacity; for example 5 items on
	// a 64-bit build give 40 bytes.
	return items.Size() * sizeof(DMenuItemBase *);
}

} // namespace

size_t DListMenuDescriptor::PropagateMark()
{
	// The items are marked before the base class's own members, and the two byte counts are summed
	// into one figure.
	return MarkItems(mItems) + Super::PropagateMark();
}

size_t DOptionMenuDescriptor::PropagateMark()
{
	return MarkItems(mItems) + Super::PropagateMark();
}

// Returns the first match in list order, so a later item with the same action is never reached;
// null slots are skipped.
DMenuItemBase *DOptionMenuDescriptor::GetItem(FName name)
{
	for (DMenuItemBase *item : mItems)
	{
		if (item != nullptr && item->mAction == name)
			return item;
	}
	return nullptr;
}
