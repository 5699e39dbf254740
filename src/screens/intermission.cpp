// The controller that plays one intermission sequence page by page, and
// the entry points through which game flow, the display and the network
// reach it.

#include "screens/intermission.h"

#include "console/c_bind.h"
#include "console/g_state.h"
#include "core/calltrace.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "menu/menu.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "objects/dobjgc.h"
#include "objects/dobjtype.h"
#include "platform/d_event.h"
#include "player/p_conversation.h"
#include "resourcefiles/w_wad.h"
#include "screens/am_map.h"
#include "sound/s_sound.h"
#include "swrenderer/scene/viewimports.h"
#include "video/v_palette.h"

// mCurrentScreen is registered as the controller's object pointer, so the collector keeps the
// current screen alive.
IMPLEMENT_CLASS(DIntermissionController, false, true)

IMPLEMENT_POINTERS_START(DIntermissionController)
IMPLEMENT_POINTER(mCurrentScreen)
IMPLEMENT_POINTERS_END

DIntermissionController *DIntermissionController::CurrentIntermission;

// F_StartIntermission builds the controller with the default constructor and sets these same
// fields itself.
DIntermissionController::DIntermissionController(FIntermissionDescriptor *desc, bool owned, uint8_t state)
    : mDescriptor(desc), mOwnsDescriptor(owned), mEndState(state)
{
}

DIntermissionScreen *DIntermissionController::Screen() const
{
	if (mCurrentScreen == nullptr || (mCurrentScreen->ObjFlags & ObjDestroyed))
		return nullptr;
	return mCurrentScreen;
}

// Answers true only when a new screen was made. The old screen's background and tiling pass to the
// new page, so a page without its own background can show the previous one.
bool DIntermissionController::NextPage()
{
	if (mDescriptor == nullptr)
		return false;
	if (mNextAction >= int(mDescriptor->mActionList.Size()) && mDescriptor->mLinkName == NAME_None)
		return false;

	FTextureID background;
	bool tile = false;
	if (DIntermissionScreen *screen = Screen())
	{
		background = screen->mBackground;
		tile = screen->mTileBackground;
		screen->Destroy();
	}
	mCurrentScreen = nullptr;

	// Descriptors that link in a ring without a page would turn forever:
	// no sequence can visit more descriptors than are stored.
	const unsigned maxLinks = unsigned(IntermissionDescriptors.CountUsed()) + 1;
	unsigned links = 0;
	for (;;)
	{
		while (mNextAction < int(mDescriptor->mActionList.Size()))
		{
			FIntermissionAction *action = mDescriptor->mActionList[mNextAction++];
			// A wiper action only sets the wipe and goes on to the next action. A title action
			// destroys this controller and answers false. An action with no screen class is
			// skipped.
			if (action->mScreenClass == WIPER_ID)
			{
				*ViewImports.wipegamestate = static_cast<FIntermissionActionWiper *>(action)->mWipeKind;
			}
			else if (action->mScreenClass == TITLE_ID)
			{
				Destroy();
				ViewImports.D_StartTitle();
				return false;
			}
			else if (action->mScreenClass != nullptr)
			{
				auto *screen = static_cast<DIntermissionScreen *>(action->mScreenClass->CreateNew());
				screen->mBackground = background;
				screen->mTileBackground = tile;
				screen->Init(action, mFirstPage);
				mFirstPage = false;
				mCurrentScreen = screen;
				// Tells the collector that the controller now points at the new screen.
				GC::WriteBarrier(this, screen);
				return true;
			}
		}
		if (mDescriptor->mLinkName == NAME_None)
			return false;
		FIntermissionDescriptor **linked = IntermissionDescriptors.CheckKey(mDescriptor->mLinkName);
		if (linked == nullptr || ++links > maxLinks)
			return false;
		// Only the starting descriptor can be owned. Descriptors reached by a link belong to the
		// stored map, and a link back to the same descriptor is not deleted.
		if (mOwnsDescriptor && mDescriptor != *linked)
			delete mDescriptor;
		mDescriptor = *linked;
		mOwnsDescriptor = false;
		mNextAction = 0;
	}
}

bool DIntermissionController::Responder(event_t *ev)
{
	DIntermissionScreen *screen = Screen();
	if (screen == nullptr)
		return false;

	// Before a palette change, the console and screenshot keys are passed on, and the menu or
	// pause key opens the main menu.
	if (!screen->mPaletteChanged && ev->type == EV_KeyDown && ev->data1 >= 0 && ev->data1 < NUM_KEYS)
	{
		const FString &cmd = Bindings.GetBinding(ev->data1);
		if (cmd.CompareNoCase("toggleconsole") == 0 || cmd.CompareNoCase("screenshot") == 0)
			return false;
		if (cmd.CompareNoCase("menu_main") == 0 || cmd.CompareNoCase("pause") == 0)
		{
			M_SetMenu(FName("Mainmenu"), -1);
			return true;
		}
	}
	// Keys still held from the page before are not this page's.
	if (screen->mTicsElapsed <= 1)
		return false;

	const int res = screen->Responder(ev);
	// A page asking to advance sends one net command. mAdvanceSent blocks repeats until Ticker
	// takes the request.
	if (res == -1 && !mAdvanceSent)
	{
		// Every node turns the page on the tic the command comes back.
		Net_WriteByte(DEM_ADVANCEINTER);
		mAdvanceSent = true;
	}
	return res != 0;
}

void DIntermissionController::Ticker()
{
	// A request being handled frees the next advance to be sent.
	if (mAdvanceRequested)
		mAdvanceSent = false;
	if (DIntermissionScreen *screen = Screen())
	{
		// A page that times out advances on every node by itself.
		if (screen->Ticker() == -1)
			mAdvanceRequested = true;
	}
	if (!mAdvanceRequested)
		return;
	mAdvanceRequested = false;
	// NextPage may have destroyed the controller through a title action; then nothing more is
	// done.
	if (NextPage() || (ObjFlags & ObjDestroyed))
		return;

	switch (mEndState)
	{
	case 1:
		gameaction = EGameAction::WorldDone;
		break;
	case 2:
		// A CD track is tried first; the level's music plays when there is none or the change
		// fails.
		if (level.CDTrack == 0 || !S_ChangeCDMusic(level.CDTrack, level.CDId, true))
			S_ChangeMusic(level.Music.GetChars(), level.musicorder, true);
		gamestate = InLevel;
		*ViewImports.wipegamestate = InLevel;
		P_ResumeConversation();
		viewactive = true;
		break;
	default:
		// The end of the game: the last page stays until something else
		// takes over.
		return;
	}
	Destroy();
}

void DIntermissionController::Drawer()
{
	if (DIntermissionScreen *screen = Screen())
		screen->Drawer();
}

void DIntermissionController::OnDestroy()
{
	// The screen is destroyed unless it already is. An owned descriptor is deleted, and the global
	// is cleared only when it still names this controller.
	if (mCurrentScreen != nullptr && !(mCurrentScreen->ObjFlags & ObjDestroyed))
		mCurrentScreen->Destroy();
	mCurrentScreen = nullptr;
	if (mOwnsDescriptor)
		delete mDescriptor;
	mDescriptor = nullptr;
	if (CurrentIntermission == this)
		CurrentIntermission = nullptr;
	Super::OnDestroy();
}

//==========================================================================
//
// Entry points
//
//==========================================================================

void F_StartIntermission(FIntermissionDescriptor *desc, bool deleteme, uint8_t state)
{
	// Only one intermission runs at a time; a running one is destroyed first.
	if (DIntermissionController::CurrentIntermission != nullptr)
		DIntermissionController::CurrentIntermission->Destroy();
	// Clears the blend and all sound, and switches to the Finale state with the view and automap
	// off.
	V_SetBlend(0, 0, 0, 0);
	S_StopAllChannels();
	gameaction = EGameAction::Nothing;
	gamestate = Finale;
	if (state == 2)
		*ViewImports.wipegamestate = Finale;
	viewactive = false;
	automapactive = false;

	auto *controller = static_cast<DIntermissionController *>(RUNTIME_CLASS(DIntermissionController)->CreateNew());
	controller->mDescriptor = desc;
	controller->mOwnsDescriptor = deleteme;
	controller->mEndState = state;
	DIntermissionController::CurrentIntermission = controller;
	GC::WriteBarrier(controller);

	// A sequence that makes no page, and is not ended by a title action, leaves the wipe state at
	// Finale.
	if (desc->mActionList.Size() > 0 || desc->mLinkName != NAME_None)
	{
		if (!controller->NextPage() && !(controller->ObjFlags & ObjDestroyed))
			*ViewImports.wipegamestate = Finale;
	}
	else
	{
		*ViewImports.wipegamestate = Finale;
	}
}

void F_StartIntermission(FName seq, uint8_t state)
{
	FIntermissionDescriptor **desc = IntermissionDescriptors.CheckKey(seq);
	// A name that is not stored starts nothing.
	if (desc != nullptr)
		F_StartIntermission(*desc, false, state);
}

void F_StartFinale(const char *music, int musicorder, int cdtrack, unsigned int cdid, const char *flat,
    const char *text, int textInLump, int finalePic, int lookupText, bool ending, FName endsequence)
{
	// A text page is built unless the text is empty or the end sequence is Inter_Chess. With
	// ending and no page, the end sequence starts by name.
	if (text != nullptr && *text != 0 && endsequence != FName("Inter_Chess"))
	{
		auto *page = new FIntermissionActionTextscreen;
		if (textInLump)
		{
			const int lump = Wads.CheckNumForFullName(text, true);
			if (lump >= 0)
				page->mText = Wads.ReadLump(lump).GetString();
			else
				page->mText.Format("Unknown text lump '%s'", text);
		}
		else if (lookupText)
		{
			// A leading "$" marks the text as a string-table key.
			page->mText = "$";
			page->mText += text;
		}
		else
		{
			page->mText = text;
		}
		page->mTextDelayTics = 10;
		// "-" stands for no backdrop. Without finalePic, the flat is tiled.
		page->mBackgroundName = flat != nullptr && *flat != 0 ? flat : "-";
		page->mTileBackground = !finalePic;
		if (music != nullptr && *music != 0)
		{
			page->mMusicName = music;
			page->mMusicOrder = musicorder;
		}
		if (cdtrack > 0)
		{
			page->mCDTrackNumber = cdtrack;
			page->mCDDiscId = cdid;
		}
		auto *desc = new FIntermissionDescriptor;
		desc->mActionList.Push(page);
		// An ending links to the end sequence and adds a wiper after the text page. Its end state
		// is 0, or 1 without ending.
		if (ending)
		{
			desc->mLinkName = endsequence;
			desc->mActionList.Push(new FIntermissionActionWiper);
		}
		F_StartIntermission(desc, true, ending ? 0 : 1);
	}
	else if (ending)
	{
		F_StartIntermission(endsequence, 0);
	}
}

bool F_Responder(event_t *ev)
{
	// Without a running intermission, no event is taken.
	if (DIntermissionController::CurrentIntermission == nullptr)
		return false;
	return DIntermissionController::CurrentIntermission->Responder(ev);
}

void F_Ticker()
{
	if (DIntermissionController::CurrentIntermission != nullptr)
		DIntermissionController::CurrentIntermission->Ticker();
}

void F_Drawer()
{
	// Records the call with CallTrace before drawing.
	CallTrace.Note("F_Drawer");
	if (DIntermissionController::CurrentIntermission != nullptr)
		DIntermissionController::CurrentIntermission->Drawer();
}

void F_EndFinale()
{
	if (DIntermissionController::CurrentIntermission != nullptr)
	{
		// The global is cleared here as well as in OnDestroy.
		DIntermissionController::CurrentIntermission->Destroy();
		DIntermissionController::CurrentIntermission = nullptr;
	}
}

void F_AdvanceIntermission()
{
	// Only sets the request. The page turns on the controller's next tic.
	if (DIntermissionController::CurrentIntermission != nullptr)
		DIntermissionController::CurrentIntermission->mAdvanceRequested = true;
}
