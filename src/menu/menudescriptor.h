#pragma once
// Menu descriptors: what MENUDEF says of one menu, the script class that
// shows it, where its items sit and which items it has. Collected objects,
// kept alive through MenuDescriptors; they own their item lists but not
// the items, which the collector keeps alive through them.

#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"
#include "objects/dobject.h"
#include "textures/textures.h"

class DMenuItemBase;
class FFont;
class PClass;

// Known to scripts as "MenuDescriptor".
class DMenuDescriptor : public DObject
{
	DECLARE_CLASS(DMenuDescriptor, DObject)
public:
	FName mMenuName = NAME_None;
	// Shown instead of opening the menu in a network game.
	FString mNetgameMessage;
	// The script menu class to create; null for the default class.
	PClass *mClass = nullptr;
};

// Known to scripts as "ListMenuDescriptor": positioned text and picture
// items.
class DListMenuDescriptor : public DMenuDescriptor
{
	DECLARE_CLASS(DListMenuDescriptor, DMenuDescriptor)
public:
	TArray<DMenuItemBase *> mItems;
	int mSelectedItem = -1;
	double mSelectOfsX = 0;
	double mSelectOfsY = 0;
	FTextureID mSelector;
	int mDisplayTop = 0;
	// Where the next item goes; mYpos advances past each selectable item.
	double mXpos = 0;
	double mYpos = 0;
	int mWLeft = 0;
	int mWRight = 0;
	int mLinespacing = 0;
	// An item activated at once instead of showing the menu; -1 none.
	int mAutoselect = -1;
	FFont *mFont = nullptr;
	int mFontColor = 0;
	int mFontColor2 = 0;
	bool mCenter = false;

	size_t PropagateMark() override;
};

// Known to scripts as "OptionMenuDescriptor": a scrolling list of setting
// lines.
class DOptionMenuDescriptor : public DMenuDescriptor
{
	DECLARE_CLASS(DOptionMenuDescriptor, DMenuDescriptor)
public:
	TArray<DMenuItemBase *> mItems;
	FString mTitle;
	int mSelectedItem = -1;
	int mDrawTop = 0;
	int mScrollTop = 0;
	int mScrollPos = 0;
	int mIndent = 0;
	int mPosition = 0;
	bool mDontDim = false;

	size_t PropagateMark() override;
	// The first item whose action is name, or null.
	DMenuItemBase *GetItem(FName name);
};

// The registered menus by name.
typedef TMap<FName, DMenuDescriptor *> MenuDescriptorList;
extern MenuDescriptorList MenuDescriptors;
