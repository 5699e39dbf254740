// The level-end statistics screen's stages and timing: counting up the
// results in single-player, cooperative and deathmatch games, then the next
// location, then leaving for G_WorldDone.

#include "screens/wi_stuff.h"

#include <cstdint>

#include "console/c_cvars.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "gameflow/g_players.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "player/d_player.h"
#include "screens/wi_background.h"
#include "sound/s_sound.h"
#include "sound/world/s_sndseq.h"
#include "video/gi.h"
#include "video/v_palette.h"

// wi_noautostartmap is read per player from each player's userinfo by WantsToWait. wi_autoadvance
// is compared against mTicCount by AutoAdvanceExpired, and a value of 0 or below turns
// auto-advance off.
CVAR(Bool, wi_percents, true, CVF_ARCHIVE)
CVAR(Bool, wi_showtotaltime, true, CVF_ARCHIVE)
CVAR(Bool, wi_noautostartmap, false, CVF_ARCHIVE | CVF_USERINFO)
CVAR(Int, wi_autoadvance, 0, CVF_SERVERINFO)

FIntermissionScreen WI_Screen;

namespace
{

constexpr int StatsChannel = 34; // the voice channel, as an interface sound
// The length of every odd, pausing stage of the counting pages; the pause counter is reloaded with
// it each time a pause ends.
constexpr int PauseTics = 35;
// Stage 1 shows the next location for this many tics, unless a button press cuts it short.
constexpr int NextLocationTics = 140;
// The countdown for stage -1. It only drops on tics when nobody asks to wait, or after
// auto-advance has expired.
constexpr int LeaveTics = 10;

// Tics to seconds as the clock shows them: multiplied in 64 bits, then
// truncated.
int TicsToSeconds(int tics)
{
	// For example, 3500 tics give 343000 / 3500 = 98, and 35 tics give 3430 / 3500, which
	// truncates to 0.
	return int(int64_t(tics) * 98 / 3500);
}

// A missing key or a null entry counts as not waiting. Otherwise the player's own copy of
// wi_noautostartmap decides.
bool WantsToWait(int playernum)
{
	FBaseCVar *const *copy = players[playernum].userinfo.CheckKey(NAME_Wi_NoAutostartMap);
	return copy != nullptr && *copy != nullptr && (*copy)->GetGenericRep(CVT_Bool).AsBool;
}

} // namespace

int FIntermissionScreen::FragSum(int playernum) const
{
	// Example: players 0 and 1 are in the game, and player 0's frags are {3, 5}. The sum is 5 from
	// slot 1, minus 3 from slot 0, which gives 2. Slots of absent players are ignored.
	int sum = 0;
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i] && i != playernum)
			sum += mPlayerResults[playernum]->frags[i];
	}
	// The own entry is always subtracted, so the result can be negative.
	return sum - mPlayerResults[playernum]->frags[playernum];
}

void FIntermissionScreen::PlaySound(const char *name)
{
	S_Sound(StatsChannel, FSoundID(name), 1, 0);
}

void FIntermissionScreen::Start(wbstartstruct_t *wbs)
{
	mNoAutoStart = false;
	V_SetBlend(0, 0, 0, 0);
	mMe = wbs->pnum;
	// Only pointers are kept. mResults and every mPlayerResults entry point into wbs, so wbs has
	// to stay valid until Leave.
	mResults = wbs;
	mAccelerate = 0;
	// Reset to 0 so that the first Ticker after Start sees 1 and starts the music.
	mTicCount = 0;
	mCountdown = 0;
	for (int i = 0; i < MAXPLAYERS; i++)
		mPlayerResults[i] = &wbs->plyr[i];

	LoadStyles();
	mLevelNames[0] = level.LevelName;
	const level_info_t *next = FindLevelInfo(wbs->next.GetChars());
	// A next map with no level info gets an empty name.
	mLevelNames[1] = next != nullptr ? next->LookupLevelName() : FString();

	// The previous backdrop is freed before the new one replaces it. Leave nulls it, so this
	// delete is then a no-op.
	delete mBackdrop;
	mBackdrop = new FInterBackground(wbs);
	// This result is what later holds back UpdateWaitToLeave's countdown.
	mNoAutoStart = mBackdrop->LoadBackground(false);

	mStage = 0;
	for (bool &ready : mPlayerReady)
		ready = false;
	// mPlayerDeaths[i] sums how often each in-game player fragged player i, and i's own entry
	// counts too. Example: with two players where frags[0][1] = 2 and frags[1][1] = 1, player 1
	// has 3 deaths.
	if (deathmatch)
	{
		mTotalFrags = 0;
		mTotalDeaths = 0;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			mShownFrags[i] = mShownDeaths[i] = 0;
			mPlayerDeaths[i] = 0;
			for (int j = 0; j < MAXPLAYERS; j++)
			{
				if (playeringame[j])
					mPlayerDeaths[i] += mPlayerResults[j]->frags[i];
			}
		}
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (playeringame[i])
				mTotalFrags += mPlayerResults[i]->fragcount;
			mTotalDeaths += mPlayerDeaths[i];
		}
		// Odd stage numbers are pauses and even ones count, so starting at 1 opens with a pause.
		mNetStage = 1;
		mPauseTics = PauseTics;
	}
	else if (multiplayer)
	{
		mNetStage = 1;
		mPauseTics = PauseTics;
		// Frags are shown only if some in-game player has a nonzero FragSum. Otherwise the
		// counting skips the frag stage.
		mShowFrags = 0;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (!playeringame[i])
				continue;
			mShownKills[i] = mShownItems[i] = mShownSecrets[i] = mShownFrags[i] = 0;
			if (FragSum(i) != 0)
				mShowFrags = 1;
		}
	}
	else
	{
		mSoloStage = 1;
		// -1 hides each number, because values below 0 are not drawn, until its stage reaches it.
		// Counting up also starts from -1.
		mShownKills[0] = mShownItems[0] = mShownSecrets[0] = -1;
		mShownTime = mShownTotalTime = mShownPar = -1;
		mPauseTics = PauseTics;
	}

	S_StopAllChannels();
	SN_StopAllSequences();
}

void FIntermissionScreen::StartMusic()
{
	const level_info_t *info = FindLevelInfo(mResults->current.GetChars());
	if (const std::pair<FString, int> *entry = info->MapInterMusic.CheckKey(FName(mResults->next.GetChars())))
		S_ChangeMusic(entry->first.GetChars(), entry->second, true);
	else if (!info->InterMusic.IsEmpty())
		S_ChangeMusic(info->InterMusic.GetChars(), info->InterMusicOrder, true);
	else
		S_ChangeMusic(gameinfo.intermissionMusic.GetChars(), gameinfo.intermissionOrder, true);
}

// Example: oldbuttons 01 and buttons 11 count as a press. Buttons 10 do not, because bit 0 was
// released. Since oldbuttons is updated on every tic, a held button fires only once, and bots
// never set anything.
void FIntermissionScreen::CheckButtons()
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		player_t &player = players[i];
		const uint32_t buttons = player.cmd.ucmd.buttons;
		// A new button went down while none of the held ones was let go.
		if (buttons != player.oldbuttons && (buttons & player.oldbuttons) == player.oldbuttons &&
		    player.Bot == nullptr)
		{
			// One shared flag for all stages; any human's press sets it, and the stage that acts
			// on it clears it.
			mAccelerate = 1;
			mPlayerReady[i] = true;
		}
		player.oldbuttons = buttons;
	}
}

bool FIntermissionScreen::AutoAdvanceExpired() const
{
	// The 64-bit product keeps large cvar values from overflowing. Example: a value of 10 expires
	// once mTicCount passes 350.
	return wi_autoadvance > 0 && int64_t(mTicCount) > int64_t(*wi_autoadvance) * 35;
}

bool FIntermissionScreen::AllHumansReady() const
{
	// Absent slots and bots count as ready. Ready flags are set only by CheckButtons and cleared
	// only by Start.
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i] && !mPlayerReady[i] && players[i].Bot == nullptr)
			return false;
	}
	return true;
}

void FIntermissionScreen::GoToNextLocation()
{
	// With no level info for the next map, the next-location stage is skipped and the screen
	// leaves at once.
	if (FindLevelInfo(mResults->next.GetChars(), false) != nullptr)
	{
		mStage = 1;
		mAccelerate = 0;
		mCountdown = NextLocationTics;
		if (mBackdrop != nullptr)
			mBackdrop->LoadBackground(true);
	}
	else
	{
		Leave();
	}
}

void FIntermissionScreen::Leave()
{
	// Stage 2 makes Ticker's switch do nothing further. The backdrop is nulled so that Ticker
	// skips its animations and a later Start's delete does no harm.
	mStage = 2;
	delete mBackdrop;
	mBackdrop = nullptr;
	if (deathmatch)
		bglobal.RemoveAllBots(consoleplayer != Net_Arbitrator);
	G_WorldDone();
}

void FIntermissionScreen::UpdateSoloStats()
{
	// Stages: odd numbers pause; 2 counts kills, 4 items, 6 secrets and 8 the times; 10 waits for
	// a press. A press before stage 10 jumps straight to every final value.
	wbplayerstruct_t &me = *mPlayerResults[mMe];
	const bool counter = gameinfo.intermissioncounter;
	if (mAccelerate && mSoloStage != 10)
	{
		mAccelerate = 0;
		PlaySound("intermission/nextstage");
		mShownKills[0] = me.skills;
		mShownItems[0] = me.sitems;
		mShownSecrets[0] = me.ssecret;
		mShownTime = TicsToSeconds(me.stime);
		mShownTotalTime = TicsToSeconds(mResults->totaltime);
		// Par is whole tics divided by 35, while the two clock times go through TicsToSeconds.
		mShownPar = mResults->partime / 35;
		mSoloStage = 10;
		return;
	}
	if (mSoloStage & 1)
	{
		if (--mPauseTics == 0)
		{
			mPauseTics = PauseTics;
			mSoloStage++;
		}
		return;
	}
	switch (mSoloStage)
	{
	case 2:
	case 4:
	case 6:
	{
		int &shown = mSoloStage == 2 ? mShownKills[0] : mSoloStage == 4 ? mShownItems[0] : mShownSecrets[0];
		const int target = mSoloStage == 2 ? me.skills : mSoloStage == 4 ? me.sitems : me.ssecret;
		if (counter)
		{
			// With the counter, values climb 2 per tic from -1. Example: a target of 5 goes -1, 1,
			// 3, 5, then the value is set, a sound plays and the stage advances. A target of 0 is
			// reached on the first tic. Without the counter the value jumps to its target at once.
			shown += 2;
			if (mTicCount % 4 == 0)
				PlaySound("intermission/tick");
		}
		if (!counter || shown >= target)
		{
			shown = target;
			PlaySound("intermission/nextstage");
			mSoloStage++;
		}
		break;
	}
	case 8:
	{
		if (counter)
		{
			if (mTicCount % 4 == 0)
				PlaySound("intermission/tick");
			// All three times climb 3 per tic from -1 and are clamped one by one.
			mShownTime += 3;
			mShownPar += 3;
			mShownTotalTime += 3;
		}
		const int time = TicsToSeconds(me.stime);
		const int total = TicsToSeconds(mResults->totaltime);
		const int par = mResults->partime / 35;
		if (!counter || mShownTime >= time)
			mShownTime = time;
		if (!counter || mShownTotalTime >= total)
			mShownTotalTime = total;
		// The stage ends only once both par and level time have arrived; total time is then forced
		// to its final value. Without the counter this all happens on the first tic.
		if (!counter || mShownPar >= par)
		{
			mShownPar = par;
			if (mShownTime >= time)
			{
				mShownTotalTime = total;
				PlaySound("intermission/nextstage");
				mSoloStage++;
			}
		}
		break;
	}
	case 10:
		// A press at stage 10 moves on. GoToNextLocation clears the flag only when a next location
		// exists.
		if (mAccelerate)
		{
			PlaySound("intermission/paststats");
			GoToNextLocation();
		}
		break;
	default:
		break;
	}
}

void FIntermissionScreen::UpdateCoopStats()
{
	const bool expired = AutoAdvanceExpired();
	// This branch does not return. With the stage now at 10, the check at the end of the method
	// runs in the same tic. On expiry the screen moves on at once. After a press the flag has just
	// been cleared, so a second press is needed.
	if (expired || (mAccelerate && mNetStage != 10))
	{
		mAccelerate = 0;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (!playeringame[i])
				continue;
			mShownKills[i] = mPlayerResults[i]->skills;
			mShownItems[i] = mPlayerResults[i]->sitems;
			mShownSecrets[i] = mPlayerResults[i]->ssecret;
			if (mShowFrags)
				mShownFrags[i] = FragSum(i);
		}
		PlaySound("intermission/nextstage");
		mNetStage = 10;
	}
	else if (mNetStage & 1)
	{
		if (--mPauseTics == 0)
		{
			mPauseTics = PauseTics;
			mNetStage++;
		}
		return;
	}
	else if (mNetStage == 2 || mNetStage == 4 || mNetStage == 6)
	{
		if (mTicCount % 4 == 0)
			PlaySound("intermission/tick");
		bool running = false;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (!playeringame[i])
				continue;
			int &shown = mNetStage == 2 ? mShownKills[i] : mNetStage == 4 ? mShownItems[i] : mShownSecrets[i];
			const int target = mNetStage == 2 ? mPlayerResults[i]->skills
			                 : mNetStage == 4 ? mPlayerResults[i]->sitems
			                                  : mPlayerResults[i]->ssecret;
			// Shown values start at 0 here. Example: a target of 4 goes 0, 2, 4, then 6, which is
			// clamped to 4, so the stage advances on the third tic.
			shown += 2;
			// Landing on the value still counts as running this tic.
			if (shown > target)
				shown = target;
			else
				running = true;
		}
		if (!running)
		{
			PlaySound("intermission/nextstage");
			// With no frags shown, stage 6 goes to 9, a final pause, and then to 10, skipping the
			// frag count.
			mNetStage += mNetStage == 6 && !mShowFrags ? 3 : 1;
		}
		return;
	}
	else if (mNetStage == 8)
	{
		if (mTicCount % 4 == 0)
			PlaySound("intermission/tick");
		bool running = false;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (!playeringame[i])
				continue;
			const int target = FragSum(i);
			// Frags climb 1 per tic. A negative FragSum is clamped to on the first tic.
			if (++mShownFrags[i] >= target)
				mShownFrags[i] = target;
			else
				running = true;
		}
		if (!running)
		{
			PlaySound("intermission/cooptotal");
			mNetStage++;
		}
		return;
	}
	// Auto-advance moves on whoever is ready.
	if (mNetStage == 10 && ((AllHumansReady() && mAccelerate) || expired))
	{
		PlaySound("intermission/pastcoopstats");
		GoToNextLocation();
	}
}

void FIntermissionScreen::UpdateDeathmatchStats()
{
	const bool expired = AutoAdvanceExpired();
	// As in cooperative play, this branch falls through to the final check, so expiry moves on
	// within the same tic.
	if (expired || (mAccelerate && mNetStage != 6))
	{
		mAccelerate = 0;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (!playeringame[i])
				continue;
			mShownFrags[i] = mPlayerResults[i]->fragcount;
			mShownDeaths[i] = mPlayerDeaths[i];
		}
		PlaySound("intermission/nextstage");
		mNetStage = 6;
	}
	else if (mNetStage & 1)
	{
		// Stages: 1, 3 and 5 pause; 2 counts frags up to fragcount and 4 counts deaths up to the
		// mPlayerDeaths set by Start; 6 waits.
		if (--mPauseTics == 0)
		{
			mPauseTics = PauseTics;
			mNetStage++;
		}
		return;
	}
	else if (mNetStage == 2 || mNetStage == 4)
	{
		if (mTicCount % 4 == 0)
			PlaySound("intermission/tick");
		bool running = false;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			if (!playeringame[i])
				continue;
			int &shown = mNetStage == 2 ? mShownFrags[i] : mShownDeaths[i];
			const int target = mNetStage == 2 ? mPlayerResults[i]->fragcount : mPlayerDeaths[i];
			shown += 2;
			if (shown > target)
				shown = target;
			else
				running = true;
		}
		if (!running)
		{
			PlaySound("intermission/nextstage");
			mNetStage++;
		}
		return;
	}
	if (mNetStage == 6 && ((AllHumansReady() && mAccelerate) || expired))
	{
		PlaySound("intermission/pastdmstats");
		GoToNextLocation();
	}
}

void FIntermissionScreen::UpdateShowNextLocation()
{
	// Either the countdown runs out or a press ends this stage, and in both cases stage -1 starts
	// with a fresh countdown.
	if (--mCountdown == 0 || mAccelerate)
	{
		mStage = -1;
		mAccelerate = 0;
		mCountdown = LeaveTics;
	}
	else
	{
		// Blinks on for 20 of every 32 tics. Example: 140 % 32 is 12, so the pointer is on.
		mPointerOn = (mCountdown % 32) < 20;
	}
}

void FIntermissionScreen::UpdateWaitToLeave()
{
	if (mAccelerate)
	{
		// A press drops the countdown to 0, so Leave runs on this same tic.
		mCountdown = 0;
	}
	else
	{
		bool wait = mNoAutoStart;
		// The loop stops at the first in-game player who wants to wait. mNoAutoStart from the
		// backdrop holds the countdown for everyone.
		for (int i = 0; i < MAXPLAYERS && !wait; i++)
			wait = playeringame[i] && WantsToWait(i);
		if (!wait || AutoAdvanceExpired())
			mCountdown--;
	}
	if (mCountdown <= 0)
		Leave();
}

void FIntermissionScreen::Ticker()
{
	// Animations advance, and the tic count grows, even without results, whether before any Start
	// or after Leave.
	if (mBackdrop != nullptr)
		mBackdrop->advanceAnimations();
	mTicCount++;
	if (mResults == nullptr)
		return;
	if (mTicCount == 1)
		StartMusic();
	// Buttons are checked in every stage, so oldbuttons stays current even after the screen has
	// left.
	CheckButtons();
	switch (mStage)
	{
	case 0:
		if (deathmatch)
			UpdateDeathmatchStats();
		else if (multiplayer)
			UpdateCoopStats();
		else
			UpdateSoloStats();
		break;
	case 1:
		UpdateShowNextLocation();
		break;
	case -1:
		UpdateWaitToLeave();
		break;
	// Stage 2, after Leave, does nothing.
	default:
		break;
	}
}

void WI_Ticker()
{
	WI_Screen.Ticker();
}

void WI_Start(wbstartstruct_t *wbstartstruct)
{
	WI_Screen.Start(wbstartstruct);
}
