// The status bar's interface: the bars of the game data derive from the base
// class and override its operations by their place in the virtual table, so
// that order is part of the interface.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "statusbar/sbar.h"

namespace
{

// A pointer to a member function as the x86-64 C++ ABI lays it out: for a
// virtual one, 1 plus the byte offset of its entry in the virtual table;
// for any other, the function's address.
struct MemberPointer
{
	uintptr_t ptr;
	ptrdiff_t adj;
};

template<class F> MemberPointer Layout(F member)
{
	static_assert(sizeof(F) == sizeof(MemberPointer));
	MemberPointer layout;
	memcpy(&layout, &member, sizeof(layout));
	return layout;
}

// The entry of a virtual member in the table; -1 for a plain member.
template<class F> long Slot(F member)
{
	MemberPointer layout = Layout(member);
	if (layout.ptr > 0x10000)
		return -1;
	return long((layout.ptr - 1) / sizeof(void *));
}

} // namespace

TEST(StatusBarInterface, TheVirtualOperationsFollowTheObjectsSevenInOrder)
{
	ASSERT_EQ(Slot(&DObject::PropagateMark), 6) << "the object's own last entry";
	struct Case
	{
		const char *name;
		long slot;
	};
	const Case cases[] = {
	    {"SetScaled", Slot(&DBaseStatusBar::SetScaled)},
	    {"Tick", Slot(&DBaseStatusBar::Tick)},
	    {"Draw", Slot(&DBaseStatusBar::Draw)},
	    {"FlashItem", Slot(&DBaseStatusBar::FlashItem)},
	    {"AttachToPlayer", Slot(&DBaseStatusBar::AttachToPlayer)},
	    {"FlashCrosshair", Slot(&DBaseStatusBar::FlashCrosshair)},
	    {"BlendView", Slot(&DBaseStatusBar::BlendView)},
	    {"NewGame", Slot(&DBaseStatusBar::NewGame)},
	    {"ScreenSizeChanged", Slot(&DBaseStatusBar::ScreenSizeChanged)},
	    {"MultiplayerChanged", Slot(&DBaseStatusBar::MultiplayerChanged)},
	    {"SetInteger", Slot(&DBaseStatusBar::SetInteger)},
	    {"ShowPop", Slot(&DBaseStatusBar::ShowPop)},
	    {"ReceivedWeapon", Slot(&DBaseStatusBar::ReceivedWeapon)},
	    {"MustDrawLog", Slot(&DBaseStatusBar::MustDrawLog)},
	    {"SetMugShotState", Slot(&DBaseStatusBar::SetMugShotState)},
	};
	long expected = 7;
	for (const Case &c : cases)
		EXPECT_EQ(c.slot, expected++) << c.name;

	// The HUD layers, the crosshair and the name are drawn by the base alone.
	EXPECT_EQ(Slot(&DBaseStatusBar::DrawBottomStuff), -1);
	EXPECT_EQ(Slot(&DBaseStatusBar::DrawTopStuff), -1);
	EXPECT_EQ(Slot(&DBaseStatusBar::DrawCrosshair), -1);
	EXPECT_EQ(Slot(&DBaseStatusBar::ShowPlayerName), -1);
}

TEST(StatusBarInterface, ABarOfTheGameDataIsToldThroughTheBase)
{
	struct Bar : DBaseStatusBar
	{
		void AttachToPlayer(player_t *player) override { Attached = player; }
		player_t *Attached = nullptr;
	};
	auto *bar = new Bar;
	DBaseStatusBar *base = bar;
	player_t *someone = reinterpret_cast<player_t *>(uintptr_t(0x1000));
	base->AttachToPlayer(someone);
	EXPECT_EQ(bar->Attached, someone);
	EXPECT_EQ(bar->ShownPlayer, nullptr) << "the override replaced the base's own";
	bar->Destroy();
}
