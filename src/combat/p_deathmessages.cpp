// Killing spree and multikill texts.

#include "combat/p_deathmessages.h"

#include "actors/worldimports.h"
#include "combat/p_obituary.h"
#include "video/v_font.h"

// Both switches are archived; ScoreFrag checks them before it shows any spree or multikill text.
CVAR(Bool, cl_showsprees, true, CVF_ARCHIVE)
CVAR(Bool, cl_showmultikills, true, CVF_ARCHIVE)

namespace
{

constexpr size_t DeathMessageSize = 256;

// Expands text into a 256-byte buffer, passing its size so SexMessage can bound the output, then
// attaches the result to the status bar under id.
void ShowDeathMessage(const char *text, int gender, const char *victim, const char *killer, float y,
    EColorRange color, uint32_t id)
{
	if (text == nullptr)
		return;
	char expanded[DeathMessageSize];
	SexMessage(text, expanded, gender, victim, killer, sizeof(expanded));
	WorldImports.StatusBar.AttachMessage(expanded, 1.5f, y, 0, 0, color, 3.f, 0.5f, id, 0);
}

} // namespace

// Only the exact counts 5, 10, 15, 20 and 25 have a key, so a count of 7 or 30 gives null and no
// text.
const char *SpreeKey(int spreecount)
{
	switch (spreecount)
	{
	case 5: return "SPREE5";
	case 10: return "SPREE10";
	case 15: return "SPREE15";
	case 20: return "SPREE20";
	case 25: return "SPREE25";
	default: return nullptr;
	}
}

// Counts 0 and 1 give null, and any count from 5 up or below 0 falls to MULTI5, so a count of 7
// gives MULTI5.
const char *MultikillKey(int multicount)
{
	switch (multicount)
	{
	case 0:
	case 1: return nullptr;
	case 2: return "MULTI2";
	case 3: return "MULTI3";
	case 4: return "MULTI4";
	default: return "MULTI5";
	}
}

void ShowSpreeMessage(const char *text, int gender, const char *victim, const char *killer)
{
	ShowDeathMessage(text, gender, victim, killer, 0.2f, EColorRange(9), SpreeMessageId);
}

void ShowMultikillMessage(const char *text, int gender, const char *victim, const char *killer)
{
	ShowDeathMessage(text, gender, victim, killer, 0.8f, EColorRange(6), MultikillMessageId);
}
