// The multiplayer kill announcer: drastic kill messages in place of the
// obituaries, with a voice sample for what the local player sees, a greeting
// at the start of a deathmatch level, and voices for sprees and multikills.

#include "network/a_announcer.h"

#include "combat/p_obituary.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/m_random.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "network/d_netinfo.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "sound/s_sound.h"

CVAR(Bool, cl_bbannounce, false, CVF_ARCHIVE)

namespace
{

struct SoundAndString
{
	const char *Message;
	const char *Sound;
};

// Index 30 only for male victims.
constexpr SoundAndString KillAnnouncements[31] = {
    {"BBA_BONED", "BONED.SFX"},
    {"BBA_CREAMED", "CREAMED.SFX"},
    {"BBA_DECIMAT", "DECIMAT.SFX"},
    {"BBA_DESTRO", "DESTRO.SFX"},
    {"BBA_DICED", "DICED.SFX"},
    {"BBA_DISEMBO", "DISEMBO.SFX"},
    {"BBA_FLATTE", "FLATTE.SFX"},
    {"BBA_JUSTICE", "JUSTICE.SFX"},
    {"BBA_MADNESS", "MADNESS.SFX"},
    {"BBA_KILLED", "KILLED.SFX"},
    {"BBA_MINCMEAT", "MINCMEAT.SFX"},
    {"BBA_MASSACR", "MASSACR.SFX"},
    {"BBA_MUTILA", "MUTILA.SFX"},
    {"BBA_REAMED", "REAMED.SFX"},
    {"BBA_RIPPED", "RIPPED.SFX"},
    {"BBA_SLAUGHT", "SLAUGHT.SFX"},
    {"BBA_SMASHED", "SMASHED.SFX"},
    {"BBA_SODOMIZ", "SODOMIZ.SFX"},
    {"BBA_SPLATT", "SPLATT.SFX"},
    {"BBA_SQUASH", "SQUASH.SFX"},
    {"BBA_THROTTL", "THROTTL.SFX"},
    {"BBA_WASTED", "WASTED.SFX"},
    {"BBA_BODYBAG", "VO10.SFX"},
    {"BBA_HOSED", "VO25.SFX"},
    {"BBA_TOAST", "VO27.SFX"},
    {"BBA_HELL", "VO28.SFX"},
    {"BBA_SPRAYED", "VO35.SFX"},
    {"BBA_DOGMEAT", "VO36.SFX"},
    {"BBA_BEATEN", "VO39.SFX"},
    {"BBA_SNUFF", "VO41.SFX"},
    {"BBA_CASTRA", "CASTRA.SFX"},
};

constexpr SoundAndString SuicideAnnouncements[4] = {
    {"BBA_SUICIDE", "VO13.SFX"},
    {"BBA_SUICIDE", "VO5.SFX"},
    {"BBA_POPULATION", "VO12.SFX"},
    {"BBA_DARWIN", "VO16.SFX"},
};

// Index 2 only for male victims.
constexpr SoundAndString WorldKillAnnouncements[3] = {
    {"BBA_EXCREMENT", "VO7.SFX"},
    {"BBA_HAMBURGER", "VO8.SFX"},
    {"BBA_SCROTUM", "VO9.SFX"},
};

constexpr const char *TelefragSounds[7] = {
    "VO29.SFX", "VO34.SFX", "VO40.SFX", "VO42.SFX", "VO43.SFX", "VO38.SFX", "VO14.SFX",
};

constexpr const char *SpreeLossSounds[3] = {"VO17.SFX", "VO18.SFX", "VO37.SFX"};
constexpr const char *MultikillSounds[3] = {"VO22.SFX", "VO23.SFX", "VO44.SFX"};

constexpr int GenderMale = 0;
// The channel voices play on, heard everywhere at full volume.
constexpr int VoiceChannel = 2;
// The size of the formatted message, terminator included.
constexpr size_t MessageSize = 1024;

FRandom pr_bbannounce("BBAnnounce");

// The level time of the last voice sample; 0 none yet.
int LastAnnounceTime;

// Samples closer together than 5 tics would talk over each other.
void DoVoiceAnnounce(const char *sound)
{
	if (LastAnnounceTime == 0 || LastAnnounceTime < level.time - 4)
	{
		LastAnnounceTime = level.time;
		S_Sound(VoiceChannel, S_FindSound(sound), 1.f, 0.f);
	}
}

bool IsLocalView(AActor *actor)
{
	return actor != nullptr && actor->CheckLocalView(consoleplayer);
}

// Formats the message of the key and prints it; false when the string table
// has no such key.
bool PrintAnnouncement(const char *key, AActor *victim, const char *killerName)
{
	const char *message = GStrings[key];
	if (message == nullptr)
		return false;
	char assembled[MessageSize];
	const userinfo_t &info = victim->player->userinfo;
	SexMessage(message, assembled, info.GetGender(), info.GetName(), killerName, sizeof(assembled));
	Printf(MSG_MEDIUM, "%s\n", assembled);
	return true;
}

} // namespace

bool AnnounceGameStart()
{
	LastAnnounceTime = 0;
	if (cl_bbannounce && deathmatch)
		DoVoiceAnnounce((pr_bbannounce() & 1) ? "VO2.SFX" : "VO1.SFX");
	return false;
}

bool AnnounceKill(AActor *killer, AActor *killee)
{
	// Drawn before anything is decided, so the generator moves alike on
	// every machine whatever each one's setting.
	const int rannum = pr_bbannounce();

	if (!cl_bbannounce || !deathmatch || killee == nullptr || killee->player == nullptr)
		return false;

	bool playSound = IsLocalView(killee);
	const bool male = killee->player->userinfo.GetGender() == GenderMale;
	const char *killerName;
	const SoundAndString *choice;

	if (killer == nullptr)
	{
		choice = &WorldKillAnnouncements[male ? rannum % 3 : rannum & 1];
		killerName = nullptr;
	}
	else if (killer == killee)
	{
		choice = &SuicideAnnouncements[rannum & 3];
		killerName = killee->player->userinfo.GetName();
	}
	else
	{
		choice = &KillAnnouncements[male ? rannum % 31 : rannum % 30];
		killerName = killer->player != nullptr ? killer->player->userinfo.GetName() : "";
		playSound |= IsLocalView(killer);
	}

	const bool printed = PrintAnnouncement(choice->Message, killee, killerName);
	if (playSound)
		DoVoiceAnnounce(choice->Sound);
	return printed;
}

bool AnnounceTelefrag(AActor *killer, AActor *killee)
{
	const int rannum = pr_bbannounce();

	if (!cl_bbannounce || !multiplayer || killee == nullptr || killee->player == nullptr)
		return false;

	const char *killerName = killer != nullptr && killer->player != nullptr ? killer->player->userinfo.GetName() : "";
	const bool printed = PrintAnnouncement("OB_MPTELEFRAG", killee, killerName);
	if (IsLocalView(killee) || IsLocalView(killer))
		DoVoiceAnnounce(TelefragSounds[rannum % 7]);
	return printed;
}

bool AnnounceSpree(AActor *)
{
	return false;
}

bool AnnounceSpreeLoss(AActor *who)
{
	if (cl_bbannounce && IsLocalView(who))
		DoVoiceAnnounce(SpreeLossSounds[M_Random() % 3]);
	return false;
}

bool AnnounceMultikill(AActor *who)
{
	if (cl_bbannounce && IsLocalView(who))
		DoVoiceAnnounce(MultikillSounds[M_Random() % 3]);
	return false;
}
