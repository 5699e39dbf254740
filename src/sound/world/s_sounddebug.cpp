// The sound core's console tools: the on-screen table of channel records,
// the listing of playing sounds and the commands that play, loop or load a
// sound by name.

#include <cstdio>
#include <vector>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_spawn.h"
#include "resourcefiles/w_wad.h"
#include "sound/i_sound.h"
#include "sound/s_channel.h"
#include "sound/s_sound.h"
#include "sound/s_soundcore.h"
#include "video/v_font.h"
#include "video/v_video.h"

// The console calls it "noise"; the status bar and the cheat that toggle it
// know it by its C++ name.
FBoolCVar noisedebug("noise", false, 0);
CVAR(Bool, snd_flipstereo, false, CVF_ARCHIVE | CVF_GLOBAL)

namespace
{

// Text colour ranges of the table.
enum
{
	NoiseTitleColor = 10,
	NoiseHeadColor = 5,
	NoiseLoopColor = 4,
	NoiseRowColor = 2,
};

// Interface sounds and the speaker's loop have no distance rolloff beyond
// the usual idle one.
constexpr float LoopSoundAttenuation = 1.001f;
constexpr float UISoundAttenuation = 0.f;
constexpr int LoopSoundChannel = 4;
constexpr double SpeakerHeight = 32;

// The listener of the table: the console player's camera, or the map's
// origin while there is none.
TVector3<float> NoiseListener()
{
	AActor *camera = unsigned(consoleplayer) < unsigned(MAXPLAYERS) ? players[consoleplayer].camera.Get() : nullptr;
	if (camera != nullptr)
	{
		const DVector3 pos = camera->pos;
		return TVector3<float>(float(pos.X), float(pos.Z), float(pos.Y));
	}
	return TVector3<float>(0.f, 0.f, 0.f);
}

const char *FlagColor(const FSoundChan *chan, int flag)
{
	return (chan->ChanFlags & flag) ? "\034D" : "\034M";
}

void DrawNoiseRow(const FSoundChan *chan, const TVector3<float> &listener, int y)
{
	char temp[32];
	const int color = (chan->ChanFlags & SCF_LOOP) ? NoiseLoopColor : NoiseRowColor;
	const sfxinfo_t *sfx =
	    unsigned(chan->SoundID.GetIndex()) < S_sfx.Size() ? &S_sfx[chan->SoundID.GetIndex()] : nullptr;

	// Name
	if (sfx != nullptr && sfx->LumpNum >= 0)
		Wads.GetLumpName(temp, sfx->LumpNum);
	else
		temp[0] = '\0';
	temp[8] = '\0';
	screen->DrawText(SmallFont, color, 0, y, temp);

	if (!(chan->ChanFlags & SCF_3D))
	{
		screen->DrawText(SmallFont, color, 70, y, "---");  // X
		screen->DrawText(SmallFont, color, 120, y, "---"); // Y
		screen->DrawText(SmallFont, color, 170, y, "---"); // Z
		screen->DrawText(SmallFont, color, 260, y, "---"); // Distance
	}
	else
	{
		TVector3<float> origin;
		S_CalcChanPosVel(chan, &origin, nullptr);
		snprintf(temp, sizeof(temp), "%.0f", origin.X);
		screen->DrawText(SmallFont, color, 70, y, temp);
		snprintf(temp, sizeof(temp), "%.0f", origin.Z);
		screen->DrawText(SmallFont, color, 120, y, temp);
		snprintf(temp, sizeof(temp), "%.0f", origin.Y);
		screen->DrawText(SmallFont, color, 170, y, temp);
		if (chan->DistanceScale > 0)
		{
			snprintf(temp, sizeof(temp), "%.0f", (origin - listener).Length());
			screen->DrawText(SmallFont, color, 260, y, temp);
		}
		else
		{
			screen->DrawText(SmallFont, color, 260, y, "---");
		}
	}

	snprintf(temp, sizeof(temp), "%.2g", chan->Volume);
	screen->DrawText(SmallFont, color, 220, y, temp);
	snprintf(temp, sizeof(temp), "%d", chan->EntChannel);
	screen->DrawText(SmallFont, color, 300, y, temp);
	snprintf(temp, sizeof(temp), "%d", chan->Priority);
	screen->DrawText(SmallFont, color, 340, y, temp);
	snprintf(temp, sizeof(temp), "%s3%sZ%sU%sM%sN%sA%sL%sE%sV", FlagColor(chan, SCF_3D),
	    FlagColor(chan, SCF_LISTENERHEIGHT), FlagColor(chan, SCF_UI), FlagColor(chan, SCF_PICKUPLOCAL),
	    FlagColor(chan, SCF_NOPAUSE), FlagColor(chan, SCF_AREA), FlagColor(chan, SCF_LOOP), FlagColor(chan, SCF_EVICTED),
	    FlagColor(chan, SCF_VIRTUAL));
	screen->DrawText(SmallFont, color, 380, y, temp);

	auto *ichan = const_cast<FSoundChan *>(chan);
	snprintf(temp, sizeof(temp), "%.4f", GSnd != nullptr ? GSnd->GetAudibility(ichan) : 0.f);
	screen->DrawText(SmallFont, color, 460, y, temp);
	snprintf(temp, sizeof(temp), "%u", GSnd != nullptr ? GSnd->GetPosition(ichan) : 0u);
	screen->DrawText(SmallFont, color, 520, y, temp);
}

} // namespace

void S_NoiseDebug()
{
	if (screen == nullptr || SmallFont == nullptr)
		return;
	const int y0 = 32 * CleanYfac;
	int y = y0;

	screen->DrawText(SmallFont, NoiseTitleColor, 0, y, "*** SOUND DEBUG INFO ***");
	y += 8;

	static const struct
	{
		int X;
		const char *Text;
	} heads[] = {{0, "name"}, {70, "x"}, {120, "y"}, {170, "z"}, {220, "vol"}, {260, "dist"}, {300, "chan"},
	    {340, "pri"}, {380, "flags"}, {460, "aud"}, {520, "pos"}};
	for (const auto &head : heads)
		screen->DrawText(SmallFont, NoiseHeadColor, head.X, y, head.Text);
	y += 8;

	if (Channels == nullptr)
		return;
	const TVector3<float> listener = NoiseListener();

	// The list runs newest first; the table shows the oldest first, so the
	// newest are the ones that fall off the bottom. The array keeps its room
	// from frame to frame.
	static std::vector<const FSoundChan *> oldestfirst;
	oldestfirst.clear();
	for (const FSoundChan *chan = Channels; chan != nullptr; chan = chan->NextChan)
		oldestfirst.push_back(chan);
	for (auto it = oldestfirst.rbegin(); it != oldestfirst.rend() && y < screen->GetHeight() - 16; ++it, y += 8)
		DrawNoiseRow(*it, listener, y);
	V_SetBorderNeedRefresh();
}

CCMD(listsoundchannels)
{
	int count = 0;
	for (FSoundChan *chan = Channels; chan != nullptr; chan = chan->NextChan)
	{
		if (chan->ChanFlags & SCF_EVICTED)
			continue;
		TVector3<float> origin;
		S_CalcChanPosVel(chan, &origin, nullptr);
		const int id = chan->SoundID.GetIndex();
		Printf("%s at (%1.5f, %1.5f, %1.5f)\n", unsigned(id) < S_sfx.Size() ? S_sfx[id].Name.GetChars() : "",
		    double(origin.X), double(origin.Y), double(origin.Z));
		count++;
	}
	Printf("%d sounds playing\n", count);
}

CCMD(playsound)
{
	if (argv.argc() <= 1)
		return;
	const FSoundID id = S_FindSound(argv[1]);
	if (id == FSoundID(0))
	{
		Printf("'%s' is not a sound\n", argv[1]);
		return;
	}
	S_Sound(SCF_UI, id, 1.f, UISoundAttenuation);
}

CCMD(loopsound)
{
	if (unsigned(consoleplayer) >= unsigned(MAXPLAYERS) || players[consoleplayer].mo == nullptr || netgame ||
	    argv.argc() <= 1)
		return;
	const FSoundID id = S_FindSound(argv[1]);
	if (id == FSoundID(0))
	{
		Printf("'%s' is not a sound\n", argv[1]);
		return;
	}
	AActor *player = players[consoleplayer].mo;
	DVector3 pos = player->pos;
	pos.Z += SpeakerHeight;
	AActor *icon = AActor::StaticSpawn(ClassForSpawn(FName("SpeakerIcon")), pos, ALLOW_REPLACE);
	// A silent sector keeps the speaker quiet; S_Sound refuses it there.
	if (icon != nullptr)
		S_Sound(icon, LoopSoundChannel | SCF_LOOP, id, 1.f, LoopSoundAttenuation);
}

CCMD(cachesound)
{
	if (argv.argc() < 2)
	{
		Printf("Usage: cachesound <sound> ...\n");
		return;
	}
	for (int i = 1; i < argv.argc(); i++)
	{
		const FSoundID id = S_FindSound(argv[i]);
		if (id != FSoundID(0))
			S_CacheSound(&S_sfx[id.GetIndex()]);
	}
}
