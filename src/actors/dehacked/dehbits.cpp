// The Thing section's "Bits": flag words in the executable's layout and
// mnemonics, turned into the engine's flags.

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "actors/dehacked/dehsections.h"
#include "actors/dehacked/dehsupp.h"
#include "console/c_console.h"
#include "core/cmdlib.h"
#include "playsim/actor.h"

namespace
{

// Bits of the executable's first flag word that the engine keeps elsewhere.
constexpr uint32_t DEH_INCHASE = 0x2000;
// Two bits, 26 and 27. After the shift they give a colour number from 1 to 3, and 0 means no
// translation.
constexpr uint32_t DEH_TRANSLATION = 0xC000000;
constexpr int DEH_TRANSLATIONSHIFT = 26;
constexpr uint32_t DEH_TOUCHY = 0x10000000;
constexpr uint32_t DEH_BOUNCES = 0x20000000;
constexpr uint32_t DEH_FRIEND = 0x40000000;
constexpr uint32_t DEH_TRANSLUCENT = 0x80000000;

// The bounce types of the classic and the grenade-like bouncer.
constexpr uint16_t BounceClassic = 0x1006; // MBFBOUNCER | BOUNCEONFLOORS | BOUNCEONCEILINGS
constexpr uint16_t BounceGrenade = 0x102F; // also BOUNCEONWALLS | ALLOWBOUNCEONACTORS | BOUNCEAUTOOFF
constexpr uint16_t BounceYelkCompat = 0xAF;

// Sets the bounce behaviour from the rest of the first word, and may change that word. A missile
// gets the classic bounce; anything else gets the grenade-like one. Without gravity, both factors
// are 1.0. Otherwise walls take 0.5, and floors take 0.45, or 0.7 for a floater, or 0.85 for a
// floater with dropoff.
void ApplyBouncer(AActor *info, uint32_t &word)
{
	info->flags6 |= MF6_VULNERABLE;
	info->flags3 |= MF3_NOBLOCKMONST;
	info->flags4 |= MF4_FORCERADIUSDMG | MF4_DONTHARMCLASS;
	if (word & MF_MISSILE)
	{
		info->bounceflags = BounceClassic;
	}
	else
	{
		info->bounceflags = BounceGrenade;
		// Only the rocket-trail bit is swapped for the grenade trail; the other effect bits stay.
		if (info->effects & FX_ROCKETTRAIL)
			info->effects = uint8_t((info->effects & ~FX_ROCKETTRAIL) | FX_GRENADETRAIL);
	}
	if (word & MF_NOGRAVITY)
	{
		info->bouncefactor = info->wallbouncefactor = 1.0;
	}
	else
	{
		info->bouncefactor = !(word & MF_FLOAT) ? 0.45 : (word & MF_DROPOFF) ? 0.85 : 0.7;
		info->wallbouncefactor = 0.5;
	}
	if (info->IsSentient())
	{
		if (word & MF_FLOAT)
			info->flags6 |= MF6_CANJUMP;
	}
	else
	{
		// word is a reference, so NOBLOOD ends up in info->flags when ApplyFirstWord stores the
		// word.
		word |= MF_NOBLOOD;
	}
}

// Clears the bits only the executable has and turns each into its engine counterpart. What remains
// replaces info->flags whole. The translucent bit is handed on through word2 and changed2, so this
// must run before ApplyThirdWord.
void ApplyFirstWord(AActor *info, int thingnum, uint32_t word, bool stealth, uint32_t &word2, bool &changed2)
{
	// The in-chase bit is dropped and never stored.
	word &= ~DEH_INCHASE;
	if (word & DEH_TRANSLATION)
	{
		uint32_t colour = (word & DEH_TRANSLATION) >> DEH_TRANSLATIONSHIFT;
		// Colour bits 0x8000000 shift down to 2, so the low part of Translation becomes 1.
		info->Translation = (3u << 16) | (colour - 1);
		word &= ~DEH_TRANSLATION;
	}
	if (word & DEH_TOUCHY)
	{
		info->flags6 |= MF6_TOUCHY;
		word &= ~DEH_TOUCHY;
	}
	if (word & DEH_BOUNCES)
	{
		word &= ~DEH_BOUNCES;
		ApplyBouncer(info, word);
	}
	// With STEALTH among the tokens, the 0x40000000 bit is not converted and stays in the stored
	// word.
	if (!stealth && (word & DEH_FRIEND))
	{
		word = (word & ~DEH_FRIEND) | MF_FRIENDLY;
		info->flags3 |= MF3_NOBLOCKMONST;
	}
	if (word & DEH_TRANSLUCENT)
	{
		word &= ~DEH_TRANSLUCENT;
		// ApplyThirdWord reads bit 0x2 as alpha 0.5.
		word2 |= 0x2;
		changed2 = true;
	}
	// Reads the old info->flags before they are replaced below. A missile with NOTELEPORT loses
	// NOTELEPORT when the patch makes it a non-missile.
	if ((info->flags & MF_MISSILE) && (info->flags2 & MF2_NOTELEPORT) && !(word & MF_MISSILE))
		info->flags2 &= ~MF2_NOTELEPORT;
	// Thing number 1 is made friendly whatever the patch says.
	if (thingnum == 1)
		word |= MF_FRIENDLY;
	info->flags = word;
}

// Moves four bits elsewhere: 0x4 sets the bounce type, 0x20000000 sets Ice, 0x10000000 sets Fire,
// and 0x1 sets gravity 0.25. The rest replace flags2. Fire is tested second, so it wins when both
// damage bits are set.
void ApplySecondWord(AActor *info, uint32_t word)
{
	if (word & 0x4)
		info->bounceflags = BounceYelkCompat;
	if (word & 0x20000000)
		info->DamageType = FName("Ice");
	if (word & 0x10000000)
		info->DamageType = FName("Fire");
	if (word & 0x1)
		info->Gravity = 0.25;
	info->flags2 = word & ~uint32_t(0x4 | 0x20000000 | 0x10000000 | 0x1);
}

// The lowest of the three low bits picks the alpha: bit 1 gives 0.25, bit 2 gives 0.5, bit 4 gives
// 0.75. With bits 1 and 4 both set, 0.25 wins. Bit 8 sets invisibility or clears it, so a third
// word without it makes an invisible thing visible. Returns whether an alpha was set.
bool ApplyThirdWord(AActor *info, uint32_t word)
{
	bool alpha = false;
	static const double alphas[] = {0.25, 0.5, 0.75};
	for (int bit = 0; bit < 3; bit++)
	{
		if (word & (1u << bit))
		{
			info->Alpha = alphas[bit];
			info->RenderStyle = LegacyRenderStyles[STYLE_Translucent];
			alpha = true;
			break;
		}
	}
	if (word & 0x8)
		info->renderflags |= RF_INVISIBLE;
	else
		info->renderflags &= ~RF_INVISIBLE;
	return alpha;
}

} // namespace

// Splits value in place, since strtok_r writes into it. Numbers are ORed into the first word, and
// mnemonics into the word that their table entry names. Only the words that some token touched are
// applied.
bool ApplyThingBits(AActor *info, int thingnum, char *value)
{
	uint32_t words[4] = {};
	bool changed[4] = {};
	bool stealth = false;
	char *save = nullptr;
	for (char *token = strtok_r(value, ",+| \t\f\r", &save); token != nullptr;
	     token = strtok_r(nullptr, ",+| \t\f\r", &save))
	{
		if (IsNum(token))
		{
			// Parsed as decimal and cut to 32 bits, so a token "-1" sets every bit of the first
			// word.
			words[0] |= uint32_t(strtoll(token, nullptr, 10));
			changed[0] = true;
			continue;
		}
		// STEALTH is still looked up as a mnemonic below, so it can also set a bit.
		if (strcasecmp(token, "STEALTH") == 0)
			stealth = true;
		bool found = false;
		for (const BitName &bit : ThingBits)
		{
			if (strcasecmp(token, bit.Mnemonic) == 0)
			{
				words[bit.Word] |= 1u << bit.BitIndex;
				changed[bit.Word] = true;
				found = true;
				break;
			}
		}
		// An unknown mnemonic is only logged; the remaining tokens are still applied.
		if (!found)
			DPrintf(1, "Unknown bit mnemonic %s\n", token);
	}

	bool alpha = false;
	// Must come first, because it may add bit 0x2 to the third word and mark that word changed.
	if (changed[0])
		ApplyFirstWord(info, thingnum, words[0], stealth, words[2], changed[2]);
	if (changed[1])
		ApplySecondWord(info, words[1]);
	if (changed[2])
		alpha = ApplyThirdWord(info, words[2]);
	DPrintf(4, "Bits: %d,%d (0x%08x,0x%08x)\n", int(info->flags), int(info->flags2), info->flags, info->flags2);
	return alpha;
}
