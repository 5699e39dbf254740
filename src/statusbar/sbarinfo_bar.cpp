// The SBARINFO status bar: the wrapper the engine holds, the block chosen
// for the HUD mode, forced scaling, the inventory overlay and the popups.

#include "statusbar/sbarinfo_bar.h"

#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "screens/am_map.h"
#include "statusbar/sbarinfo.h"
#include "statusbar/sbarinfo_commands.h"
#include "statusbar/sbarinfo_inventory.h"
#include "swrenderer/view/r_renderer.h"
#include "video/v_scale.h"
#include "video/v_video.h"

APlayerPawn *DSBarInfo::ShownPawn() const
{
	return Player != nullptr ? Player->mo.Get() : nullptr;
}

IMPLEMENT_CLASS(DSBarInfoWrapper, false, false)

const char *const SBarInfoInventoryImages[SBarInfoInventoryImageCount] = {
    "ARTIBOX", "SELECTBO", "INVCURS", "INVGEML1", "INVGEML2", "INVGEMR1", "INVGEMR2", "USEARTIA", "USEARTIB",
    "USEARTIC",
};

// --- DSBarInfo ---------------------------------------------------------------

DSBarInfo::DSBarInfo(DBaseStatusBar *wrapper, SBarInfo *script)
    : Wrapper(wrapper), IsScaled(wrapper->IsScaled), Script(script)
{
	// The script's names, then the inventory bar's, in one collection.
	TArray<const char *> names;
	// Room for both lists is set aside first; Clear makes sure the pushes below start at index 0.
	names.Reserve(script->ImageNames.Size() + SBarInfoInventoryImageCount);
	names.Clear();
	for (const FString &name : script->ImageNames)
		names.Push(name.GetChars());
	for (const char *name : SBarInfoInventoryImages)
		names.Push(name);
	// Inventory image k sits at InventoryImageBase + k: with 5 script names, ARTIBOX is at 5 and
	// USEARTIC at 14.
	InventoryImageBase = int(script->ImageNames.Size());
	ImageSet.Init(names.Data(), int(names.Size()));
}

DSBarInfo::~DSBarInfo()
{
	ImageSet.Uninit();
}

void DSBarInfo::ScreenSizeChanged()
{
	// A positive uiscale overrides the scale computed from the script's resolution and the screen
	// size.
	if (uiscale > 0)
	{
		Script->CleanXScale = Script->CleanYScale = uiscale;
	}
	else if (screen != nullptr)
	{
		V_CalcCleanFacs(Script->ResolutionWidth, Script->ResolutionHeight, screen->GetWidth(), screen->GetHeight(),
		    &Script->CleanXScale, &Script->CleanYScale);
	}
}

void DSBarInfo::NewGame()
{
	Script->ResetHuds();
	// Setting LastBlock to -1 makes the next draw treat its block as newly shown.
	LastBlock = -1;
}

void DSBarInfo::_FlashItem(const PClass * /*itemtype*/)
{
	// The flash state is shared by all bars, and the item type is not used.
	CommandDrawSelectedInventory::UseFlashCountdown = 4;
	CommandDrawSelectedInventory::itemflashFade = 0.75;
}

void DSBarInfo::RefreshShownItems()
{
	Wrapper->GetCurrentAmmo(Ammo1, Ammo2, Ammo1Amount, Ammo2Amount);
	// Armor is the pawn's BasicArmor item, or null when there is no pawn.
	Armor = Player != nullptr && Player->mo != nullptr ? Player->mo->FindInventory(FName("BasicArmor")) : nullptr;
}

void DSBarInfo::Tick()
{
	// A level change destroys the old pawn's items between two draws: the
	// blocks' tick must not read the items the last draw saw.
	RefreshShownItems();
	Script->MugShot.Tick(Player);
	if (CurrentPopup != 0)
	{
		Popup &popup = Script->Popups[CurrentPopup - 1];
		popup.tick();
		// Once the closing popup has stopped moving, the one left pending by ShowPop takes its
		// place and starts opening.
		if (!popup.Opened && popup.isDoneMoving())
		{
			CurrentPopup = PendingPopup;
			if (CurrentPopup != 0)
				Script->Popups[CurrentPopup - 1].open();
		}
		if (LastPopupBlock != nullptr)
			LastPopupBlock->Tick(nullptr, this, false);
	}
	if (LastBlock != -1)
		Script->StatusBlocks[LastBlock]->Tick(nullptr, this, false);
	// The inventory overlay ticks only while the inventory bar is shown.
	if (LastInventoryBlock != nullptr && Player != nullptr && Player->inventorytics > 0)
		LastInventoryBlock->Tick(nullptr, this, false);
}

void DSBarInfo::ShowPop(int popnum)
{
	// Asking for the popup that is already open closes it and drops any pending one; asking for 0
	// with none open does nothing.
	if (popnum == CurrentPopup)
	{
		PendingPopup = 0;
		if (popnum == 0)
		{
			CurrentPopup = 0;
			return;
		}
		Script->Popups[CurrentPopup - 1].close();
		return;
	}
	// Otherwise the request opens at once when nothing is open, or waits in PendingPopup while the
	// open popup closes: with popup 1 open, ShowPop(2) closes 1, and Tick opens 2 once 1 has
	// finished.
	PendingPopup = popnum;
	if (CurrentPopup == 0)
	{
		CurrentPopup = popnum;
		PendingPopup = 0;
		if (popnum != 0)
			Script->Popups[popnum - 1].open();
	}
	else
	{
		Script->Popups[CurrentPopup - 1].close();
	}
}

bool DSBarInfo::MustDrawLog(EHudState) const
{
	// The engine's own log is drawn only when the script's log popup block has no commands.
	return Script->StatusBlocks[SBarInfo::STBAR_POPUPLOG]->GetCommands().Size() == 0;
}

void DSBarInfo::Draw(EHudState state)
{
	// CleanXScale starts at -1 from Init, so the first draw computes the scale.
	if (Script->CleanXScale < 1)
		Wrapper->ScreenSizeChanged();

	int block = SBarInfo::STBAR_NONE;
	// The automap block replaces the normal one only when the script has one; any other state, the
	// alternative HUD included, uses the STBAR_NONE block.
	if (state == HUD_StatusBar)
		block = Script->HasAutomapBlock && automapactive ? SBarInfo::STBAR_AUTOMAP : SBarInfo::STBAR_NORMAL;
	else if (state == HUD_Fullscreen)
		block = SBarInfo::STBAR_FULLSCREEN;
	SBarInfoMainBlock *main = Script->StatusBlocks[block];

	// hud_scale may be forced on below; it is restored at the end of the draw.
	const bool savedHudScale = hud_scale;
	if (main->ForceScaled)
	{
		if (main->FullScreenOffsets)
		{
			hud_scale = true;
		}
		else if (!IsScaled)
		{
			ScalingForced = true;
			Wrapper->SetScaled(true, true);
			setsizeneeded = true;
		}
	}

	RefreshShownItems();

	if (state != HUD_AltHud)
	{
		if (block != LastBlock)
		{
			// A block drawn for the first time since the last switch is ticked first, and any
			// scaling forced above is undone after that tick.
			main->Tick(nullptr, this, true);
			if (ScalingForced)
			{
				ScalingForced = false;
				Wrapper->SetScaled(false, false);
				setsizeneeded = true;
			}
		}
		int dx = 0, dy = 0;
		// The push-up displacement moves only blocks that use the status bar's offsets, not
		// full-screen ones.
		if (CurrentPopup != 0 && !main->FullScreenOffsets)
		{
			dx = Script->Popups[CurrentPopup - 1].getXDisplacement();
			dy = Script->Popups[CurrentPopup - 1].getYDisplacement();
		}
		main->Draw(nullptr, this, dx, dy, 1.0);
		// Recorded so that Tick keeps ticking the block that was drawn.
		LastBlock = block;
		DrawInventoryOverlay(state);
	}

	if (CurrentPopup >= 1 && CurrentPopup <= 3)
	{
		// CurrentPopup values 1 to 3 map onto the log, keys and status popup blocks, so 2 selects
		// STBAR_POPUPKEYS.
		SBarInfoMainBlock *popupBlock = Script->StatusBlocks[SBarInfo::STBAR_POPUPLOG + CurrentPopup - 1];
		if (popupBlock != LastPopupBlock)
		{
			LastPopupBlock = popupBlock;
			popupBlock->Tick(nullptr, this, true);
		}
		const Popup &popup = Script->Popups[CurrentPopup - 1];
		// Position and alpha come from the popup's transition state.
		popupBlock->DrawAux(nullptr, this, popup.getXOffset(), popup.getYOffset(), popup.getAlpha());
	}
	else
	{
		// Forgetting the block lets the next popup get its first tick again.
		LastPopupBlock = nullptr;
	}
	hud_scale = savedHudScale;
}

void DSBarInfo::DrawInventoryOverlay(EHudState state)
{
	// Nothing is shown without a player, while the inventory is closed, or on levels that forbid
	// the inventory bar.
	if (Player == nullptr || Player->inventorytics <= 0 || (level.flags & LEVEL_NOINVENTORYBAR) != 0)
		return;
	// Only the status bar and full-screen states have an inventory overlay block.
	if (state != HUD_StatusBar && state != HUD_Fullscreen)
		return;
	SBarInfoMainBlock *overlay = Script->StatusBlocks[state == HUD_StatusBar ? SBarInfo::STBAR_INVENTORY
	                                                                         : SBarInfo::STBAR_INVENTORYFULLSCREEN];
	if (overlay != LastInventoryBlock)
	{
		LastInventoryBlock = overlay;
		overlay->Tick(nullptr, this, true);
	}
	// Without an overlay to show the inventory is closed at once.
	if (overlay->GetCommands().Size() == 0)
		Player->inventorytics = 0;
	else
		overlay->DrawAux(nullptr, this, 0, 0, 1.0);
}

// --- Forced scaling of overlays and popups -----------------------------------

void SBarInfoMainBlock::DrawAux(const SBarInfoMainBlock *, const DSBarInfo *statusBar, int xOffset, int yOffset,
    double alpha)
{
	// Only a scaling that is not already in effect is forced, and only that one is undone after
	// the draw.
	bool changed = false;
	if (ForceScaled)
	{
		if (FullScreenOffsets)
		{
			if (!hud_scale)
			{
				hud_scale = true;
				changed = true;
			}
		}
		else if (!statusBar->IsScaled)
		{
			statusBar->Wrapper->SetScaled(true, true);
			changed = true;
		}
	}
	Draw(nullptr, statusBar, xOffset, yOffset, alpha);
	if (changed)
	{
		if (FullScreenOffsets)
			hud_scale = false;
		else
			statusBar->Wrapper->SetScaled(false, false);
	}
}

// --- DSBarInfoWrapper --------------------------------------------------------

DSBarInfoWrapper::DSBarInfoWrapper() : DBaseStatusBar(10, 10, 10)
{
}

DSBarInfoWrapper::DSBarInfoWrapper(SBarInfo *script)
    : DBaseStatusBar(script->Height, script->ResolutionWidth, script->ResolutionHeight)
{
	// Bar is owned by the wrapper and deleted in OnDestroy.
	Bar = new DSBarInfo(this, script);
	FullBorder = script->CompleteBorder;
}

void DSBarInfoWrapper::OnDestroy()
{
	delete Bar;
	Bar = nullptr;
	Super::OnDestroy();
}

void DSBarInfoWrapper::SetScaled(bool scale, bool force)
{
	// IsScaled is mirrored into Bar, whose drawing checks its own copy.
	Super::SetScaled(scale, force);
	if (Bar != nullptr)
		Bar->IsScaled = IsScaled;
}

void DSBarInfoWrapper::Tick()
{
	Super::Tick();
	if (Bar != nullptr)
		Bar->Tick();
}

void DSBarInfoWrapper::Draw(EHudState state)
{
	Super::Draw(state);
	if (Bar != nullptr)
		Bar->Draw(state);
}

void DSBarInfoWrapper::AttachToPlayer(player_t *player)
{
	Super::AttachToPlayer(player);
	if (Bar != nullptr)
		Bar->Player = player;
}

void DSBarInfoWrapper::NewGame()
{
	Super::NewGame();
	if (Bar != nullptr && ShownPlayer != nullptr)
	{
		// Re-attaching makes Bar->Player follow ShownPlayer before the HUDs are reset.
		AttachToPlayer(ShownPlayer);
		Bar->NewGame();
	}
}

void DSBarInfoWrapper::ScreenSizeChanged()
{
	Super::ScreenSizeChanged();
	if (Bar != nullptr)
		Bar->ScreenSizeChanged();
}

void DSBarInfoWrapper::ShowPop(int popnum)
{
	Super::ShowPop(popnum);
	if (Bar != nullptr)
		Bar->ShowPop(popnum);
}

void DSBarInfoWrapper::ReceivedWeapon(AWeapon *)
{
	// A received weapon only queues the face's grin.
	if (Bar != nullptr)
		Bar->Script->MugShot.GrinPending = true;
}

void DSBarInfoWrapper::FlashItem(const PClass *itemtype)
{
	// Without a script bar the base class behaviour applies, as in the other overrides here.
	if (Bar != nullptr)
		Bar->_FlashItem(itemtype);
	else
		Super::FlashItem(itemtype);
}

bool DSBarInfoWrapper::MustDrawLog(EHudState state)
{
	return Bar != nullptr ? Bar->MustDrawLog(state) : Super::MustDrawLog(state);
}

bool DSBarInfoWrapper::SetMugShotState(const char *state_name, bool wait_till_done, bool reset)
{
	if (Bar == nullptr)
		return Super::SetMugShotState(state_name, wait_till_done, reset);
	return Bar->Script->MugShot.SetState(state_name, wait_till_done, reset);
}

DBaseStatusBar *CreateCustomStatusBar(int script)
{
	// Only slots 0 and 1 holding a loaded script are accepted; anything else is a fatal error.
	if (script < 0 || script > 1 || SBarInfoScript[script] == nullptr)
		I_FatalError("Tried to create a status bar with no script!");
	return new DSBarInfoWrapper(SBarInfoScript[script]);
}
