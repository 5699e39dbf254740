// The status bar base: its geometry, its message layers, its per-tic work
// and its saved form.

#include "statusbar/sbar.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unordered_set>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "objects/serializer.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "scripting/vm/vm.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/view/r_renderer.h"
#include "video/v_scale.h"
#include "video/v_video.h"

// The three layer heads are declared as object pointers, so the collector follows them into each
// message list.
IMPLEMENT_CLASS(DBaseStatusBar, false, true)
IMPLEMENT_POINTERS_START(DBaseStatusBar)
IMPLEMENT_POINTER(MessageLayers[0])
IMPLEMENT_POINTER(MessageLayers[1])
IMPLEMENT_POINTER(MessageLayers[2])
IMPLEMENT_POINTERS_END

DBaseStatusBar *StatusBar;
// Screen row where the bar begins in real pixels, and its column; SB_state holds the number of
// pages still to redraw.
int gST_Y;
int gST_X;
int SB_state;
bool SB_ForceActive;

// Changing the setting reapplies the geometry at once and asks for a view resize.
CUSTOM_CVAR(Bool, st_scale, true, CVF_ARCHIVE)
{
	if (StatusBar != nullptr)
	{
		StatusBar->SetScaled(self, false);
		setsizeneeded = true;
	}
}

// Values above 2 are pulled back to 2; lower ones are kept.
CUSTOM_CVAR(Int, am_showmaplabel, 2, CVF_ARCHIVE)
{
	if (self > 2)
		self = 2;
}

CVAR(Bool, quarnel, false, 0)

DBaseStatusBar::DBaseStatusBar(int barHeight, int baseWidth, int baseHeight)
{
	BarHeight = barHeight;
	BaseWidth = baseWidth;
	BaseHeight = baseHeight;
	CrosshairPulse = 1.0;
	Centered = OriginFixed = FullBorder = false;
	LogShown = false;
	TopDisplacement = 0;
	ShownPlayer = nullptr;
	ApplyGeometry(st_scale, false);
}

//==========================================================================
// Geometry
//==========================================================================

void DBaseStatusBar::SetScaled(bool scale, bool force)
{
	ApplyGeometry(scale, force);
}

// Without a screen the old geometry is kept.
void DBaseStatusBar::ApplyGeometry(bool scale, bool force)
{
	if (screen == nullptr)
		return;
	const int width = screen->GetWidth(), height = screen->GetHeight();
	// Scaling needs the setting, plus a bar height or force, and never applies to a 320-wide bar
	// on a 320-wide screen.
	IsScaled = (BarHeight != 0 || force) && !(width == 320 && BaseWidth == 320) && scale;
	if (!IsScaled)
	{
		// Unscaled, the bar is centred and sits at the bottom. Example: screen 640x480, base
		// 320x200, bar 32 gives ST_X 160 and ST_Y 448. TopDisplacement is then (448 * 200 / 480 +
		// 32 - 200) / 32 = 18 / 32.
		ST_X = (width - BaseWidth) / 2;
		ST_Y = height - BarHeight;
		gST_Y = ST_Y;
		TopDisplacement =
		    BarHeight > 0 ? double(ST_Y * BaseHeight / height + BarHeight - BaseHeight) / BarHeight : 0.;
	}
	else
	{
		// Scaled, ST_Y is in base coordinates and only gST_Y is in screen rows: base 200 with bar
		// 32 gives 168, which becomes 504 on a 600-row screen.
		ST_X = 0;
		ST_Y = BaseHeight - BarHeight;
		TopDisplacement = 0;
		const float ratio = ActiveRatio(width, height);
		if (!AspectTallerThanWide(ratio))
		{
			gST_Y = int(int64_t(ST_Y) * height / BaseHeight);
		}
		else
		{
			// Screens taller than wide place the row through the aspect helpers' values, computed
			// in 64 bits.
			const int64_t base = int64_t(BaseHeight) * AspectBaseHeight(ratio) / 200;
			gST_Y = int((int64_t(ST_Y) - BaseHeight / 2) * 3 * height / base + height / 2 +
			            (height - int64_t(height) * AspectMultiplier(ratio) / 48) / 2);
		}
	}
	gST_X = ST_X;
	ST_SetNeedRefresh();
}

void DBaseStatusBar::ScreenSizeChanged()
{
	// The callback reapplies the geometry only while StatusBar is set.
	st_scale.Callback();
	ST_SetNeedRefresh();
	for (int layer = 0; layer < 3; layer++)
	{
		for (DHUDMessage *msg = LayerHead(layer); msg != nullptr; msg = NextMessage(msg))
			msg->ScreenSizeChanged();
	}
}

//==========================================================================
// Message layers
//==========================================================================

DHUDMessage *DBaseStatusBar::LayerHead(int layer)
{
	// A destroyed head reads as null and is cleared by the pointer.
	return MessageLayers[layer].Get();
}

DHUDMessage *DBaseStatusBar::NextMessage(DHUDMessage *msg)
{
	return msg->Next.Get();
}

void DBaseStatusBar::Tick()
{
	// The crosshair decay below sits inside this loop, so it runs once per layer each tic: from
	// 37/18 it reaches 1 on the seventh tic.
	for (int layer = 0; layer < 3; layer++)
	{
		TGCPtr<DHUDMessage> *prev = &MessageLayers[layer];
		DHUDMessage *msg = prev->Get();
		while (msg != nullptr)
		{
			// Next is read before Tick, since an expired message is destroyed and unlinked here.
			DHUDMessage *next = msg->Next.Get();
			if (msg->Tick())
			{
				*prev = next;
				// The destroyed message keeps no link into the list.
				msg->Next = nullptr;
				msg->Destroy();
			}
			else
			{
				prev = &msg->Next;
			}
			msg = next;
		}
		// Three steps of 1/18 a tic bring 37/18 back to exactly 1.
		if (CrosshairPulse > 1)
			CrosshairPulse = std::max(CrosshairPulse - 1. / 18, 1.);
	}
}

void DBaseStatusBar::AttachMessage(DHUDMessage *msg, uint32_t id, int layer)
{
	// IDs 0 and 0xFFFFFFFF never replace anything, so many such messages can coexist; any other ID
	// replaces its holder in any layer.
	if (id != 0 && id != 0xFFFFFFFFu)
	{
		if (DHUDMessage *old = DetachMessage(id))
			old->Destroy();
	}
	if (layer < 0 || layer > 2)
		layer = 0;
	TGCPtr<DHUDMessage> *prev = &MessageLayers[layer];
	DHUDMessage *probe = prev->Get();
	// Lists are kept in falling ID order, and a new message goes before equal IDs: 7 into 9, 5, 2
	// gives 9, 7, 5, 2.
	while (probe != nullptr && probe->SBarID > id)
	{
		prev = &probe->Next;
		probe = probe->Next.Get();
	}
	msg->Next = probe;
	msg->SBarID = id;
	*prev = msg;
	// The message is now reachable from the bar, so the collector must be told of the new link.
	GC::WriteBarrier(msg);
}

// The unlinked message goes back to the caller, who must destroy or reattach it.
DHUDMessage *DBaseStatusBar::DetachMessage(DHUDMessage *msg)
{
	for (int layer = 0; layer < 3; layer++)
	{
		TGCPtr<DHUDMessage> *prev = &MessageLayers[layer];
		for (DHUDMessage *probe = prev->Get(); probe != nullptr; probe = prev->Get())
		{
			if (probe == msg)
			{
				*prev = probe->Next.Get();
				probe->Next = nullptr;
				if (screen != nullptr)
					ST_SetNeedRefresh();
				return probe;
			}
			prev = &probe->Next;
		}
	}
	return nullptr;
}

// The first match in layer order is detached.
DHUDMessage *DBaseStatusBar::DetachMessage(uint32_t id)
{
	for (int layer = 0; layer < 3; layer++)
	{
		for (DHUDMessage *probe = LayerHead(layer); probe != nullptr; probe = NextMessage(probe))
		{
			if (probe->SBarID == id)
				return DetachMessage(probe);
		}
	}
	return nullptr;
}

void DBaseStatusBar::DetachAllMessages()
{
	for (int layer = 0; layer < 3; layer++)
	{
		DHUDMessage *msg = LayerHead(layer);
		// The head clears first, so no layer points at the messages being destroyed.
		MessageLayers[layer] = nullptr;
		while (msg != nullptr)
		{
			DHUDMessage *next = NextMessage(msg);
			msg->Next = nullptr;
			msg->Destroy();
			msg = next;
		}
	}
}

void DBaseStatusBar::OnDestroy()
{
	// Messages die with the bar.
	DetachAllMessages();
	Super::OnDestroy();
}

void DBaseStatusBar::ShowPlayerName()
{
	if (ShownPlayer == nullptr)
		return;
	// Colour 5 marks the console player and 3 anyone else. The fixed ID replaces the previous name
	// message, which then fades after 2 seconds over 0.35.
	const EColorRange color = EColorRange(ShownPlayer == &players[consoleplayer] ? 5 : 3);
	auto *msg =
	    new DHUDMessageFadeOut(SmallFont, ShownPlayer->userinfo.GetName(), 1.5f, 0.92f, 0, 0, color, 2.f, 0.35f);
	AttachMessage(msg, PlayerNameMessageId);
}

void DBaseStatusBar::SerializeMessages(FSerializer &arc)
{
	// Empty layers are written only for a full save.
	if (arc.isWriting() && !save_full && MessageLayers[0] == nullptr && MessageLayers[1] == nullptr &&
	    MessageLayers[2] == nullptr)
		return;
	if (!arc.BeginArray("hudmessages"))
		return;
	int count = 3;
	// At most three entries are read; layers past a shorter array keep what they held.
	if (arc.isReading())
		count = std::min(int(arc.ArraySize()), 3);
	for (int layer = 0; layer < count; layer++)
	{
		DHUDMessage *head = MessageLayers[layer].ForceGet();
		// Typed: a reference to an object of another class reads as null.
		::Serialize(arc, nullptr, head, static_cast<DHUDMessage **>(nullptr));
		// Read heads are linked in and then checked for loops.
		if (arc.isReading())
			MessageLayers[layer] = head;
	}
	arc.EndArray();
	if (arc.isReading())
		CutRepeatedMessages();
}

// A damaged savegame may link its messages into a ring, or one layer into
// another; every walk over the lists would then never end. Each list ends
// before the first message met already, in it or in an earlier layer.
void DBaseStatusBar::CutRepeatedMessages()
{
	std::unordered_set<DHUDMessage *> seen;
	for (int layer = 0; layer < 3; layer++)
	{
		TGCPtr<DHUDMessage> *link = &MessageLayers[layer];
		for (DHUDMessage *msg = link->Get(); msg != nullptr; msg = link->Get())
		{
			// A repeat ends the list at the link that leads back to it.
			if (!seen.insert(msg).second)
			{
				*link = nullptr;
				break;
			}
			link = &msg->Next;
		}
	}
}

//==========================================================================
// The other operations of the base
//==========================================================================

void DBaseStatusBar::AttachToPlayer(player_t *player)
{
	ShownPlayer = player;
	ST_SetNeedRefresh();
}

int DBaseStatusBar::GetPlayer() const
{
	if (ShownPlayer == nullptr)
		return -1;
	// The player's index in players, or -1 when none is shown.
	return int(ShownPlayer - players);
}

void DBaseStatusBar::FlashCrosshair()
{
	// Tick brings this back down to 1.
	CrosshairPulse = 37. / 18;
}

void DBaseStatusBar::MultiplayerChanged()
{
	ST_SetNeedRefresh();
}

void DBaseStatusBar::ShowPop(int popnum)
{
	// Pop 1 toggles the log; any other value hides it.
	LogShown = popnum == 1 ? !LogShown : false;
}

// One body for both: a bar that wants either overrides it.
void DBaseStatusBar::FlashItem(const PClass *)
{
}

void DBaseStatusBar::ReceivedWeapon(AWeapon *)
{
}

void DBaseStatusBar::NewGame()
{
}

void DBaseStatusBar::SetInteger(int, int)
{
}

// The base always lets the log draw.
bool DBaseStatusBar::MustDrawLog(EHudState)
{
	return true;
}

// The base has no mug shot to set.
bool DBaseStatusBar::SetMugShotState(const char *, bool, bool)
{
	return false;
}

//==========================================================================
// Free functions
//==========================================================================

void ST_SetNeedRefresh()
{
	// Every page of the screen gets redrawn; with no bar or screen nothing is pending.
	SB_state = StatusBar != nullptr && screen != nullptr ? screen->GetPageCount() : 0;
}

// Destroying the bar also destroys its messages; the crosshair is forgotten too.
void ST_Clear()
{
	if (StatusBar != nullptr)
	{
		StatusBar->Destroy();
		StatusBar = nullptr;
	}
	CrosshairImage = nullptr;
	LoadedCrosshairNum = 0;
}

CCMD(showpop)
{
	if (argv.argc() != 2)
	{
		Printf("Usage: showpop <popnumber>\n");
		return;
	}
	if (StatusBar == nullptr)
		return;
	// A 32-bit long saturates where this one does not.
	long value = strtol(argv[1], nullptr, 10);
	// Out-of-range or non-numeric text clamps or reads as 0, and negatives become 0, so "showpop
	// -3" hides the log.
	value = std::clamp<long>(value, INT_MIN, INT_MAX);
	int popnum = int(value);
	if (popnum < 0)
		popnum = 0;
	StatusBar->ShowPop(popnum);
}


namespace
{

// "StatusBar.ReceivedWeapon (weapon)": tells the current bar that the weapon
// was picked up. The base's body is empty, so calling it for a plain bar
// does what skipping it would.
int StatusBar_ReceivedWeapon(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	// With no current bar the weapon is ignored.
	auto *weapon = static_cast<AWeapon *>(VMReadPointer(params, defaults, numparams, 0));
	if (StatusBar != nullptr)
		StatusBar->ReceivedWeapon(weapon);
	return 0;
}

VMNativeFunction *StatusBar_ReceivedWeapon_VMPtr;
// Binds the native body to "ReceivedWeapon" of "_StatusBar"; the record below registers it.
const AFuncDesc StatusBar_ReceivedWeapon_Desc = {"_StatusBar", "ReceivedWeapon", StatusBar_ReceivedWeapon,
    &StatusBar_ReceivedWeapon_VMPtr};

} // namespace

AREG_RECORD(StatusBar_ReceivedWeapon_Desc);
