// The compatibility words, their views, the preset modes and the effective
// words the play code tests.

#include "gameflow/d_dmflags.h"

#include <iterator>

#include "gameflow/g_level.h"
#include "maploader/compatibility.h"
#include "mapspecials/po_man.h"

// The effective word the play code tests: compatflags with the current map's overrides, ORed with
// ii_compatflags; it changes only when the compatflags callback runs.
int i_compatflags;
// The same effective word for compatflags2.
int i_compatflags2;

namespace
{

// The current map's definition overrides the console bits within its mask.
int WithMapSettings(int value, uint32_t level_info_t::*flags, uint32_t level_info_t::*mask)
{
	const level_info_t *info = level.info;
	// With no map definition loaded, the console value passes unchanged.
	if (info == nullptr)
		return value;
	// Bits inside the mask come from the map and the rest from the console: value 0x5, mask 0x4
	// and flags 0x0 give 0x1.
	return int((uint32_t(value) & ~(info->*mask)) | (info->*flags & info->*mask));
}

} // namespace

CUSTOM_CVAR(Int, compatflags, 0, CVF_ARCHIVE | CVF_SERVERINFO)
{
	// The previous effective word, kept so that a change of the polyobject bit can be detected
	// after recomputing.
	int old = i_compatflags;
	// ii_compatflags is ORed in after the map's overrides, so neither the console nor the map can
	// clear its bits.
	i_compatflags = WithMapSettings(self, &level_info_t::CompatFlags, &level_info_t::CompatMask) | ii_compatflags;
	// Polyobjects link differently under the old rules.
	if ((old ^ i_compatflags) & COMPATF_POLYOBJ)
		FPolyObj::ClearAllSubsectorLinks();
}

CUSTOM_CVAR(Int, compatflags2, 0, CVF_ARCHIVE | CVF_SERVERINFO)
{
	// Recomputed the same way, without any polyobject relinking.
	i_compatflags2 = WithMapSettings(self, &level_info_t::CompatFlags2, &level_info_t::CompatMask2) | ii_compatflags2;
}

namespace
{

// A preset: the two words that one compatmode value writes.
struct FCompatMode
{
	// Written to compatflags.
	uint32_t Flags;
	// Written to compatflags2.
	uint32_t Flags2;
};

// The options of modes 1 to 6, each matching one older engine's behaviour.
constexpr FCompatMode CompatModes[] = {
	{0xA8183B03, 0x2},
	{0xBA193BD7, 0xB},
	{0x8008A800, 0x0},
	{0x20000800, 0x70},
	{0x8588A800, 0x0},
	{0x9209A8D0, 0x8},
};

} // namespace

CUSTOM_CVAR(Int, compatmode, 0, CVF_NOSTARTCALL | CVF_ARCHIVE)
{
	// Mode 0, and any value outside 1 to 6, clears every bit of both cvars.
	FCompatMode mode{0, 0};
	// Mode n reads row n - 1, so compatmode 3 yields Flags 0x8008A800 and Flags2 0.
	if (self >= 1 && self <= int(std::size(CompatModes)))
		mode = CompatModes[self - 1];
	// Both words are overwritten whole, so options set one by one are lost when the mode changes.
	// Table values with the top bit set, such as 0xA8183B03, come out as negative ints.
	compatflags = int(mode.Flags);
	compatflags2 = int(mode.Flags2);
}

// One-bit views of compatflags.
CVAR(Flag, compat_shortTex, compatflags, COMPATF_SHORTTEX)
CVAR(Flag, compat_stairs, compatflags, COMPATF_STAIRS)
CVAR(Flag, compat_limitpain, compatflags, COMPATF_LIMITPAIN)
CVAR(Flag, compat_silentpickup, compatflags, COMPATF_SILENTPICKUP)
CVAR(Flag, compat_nopassover, compatflags, COMPATF_NOPASSOVER)
CVAR(Flag, compat_soundslots, compatflags, COMPATF_SOUNDSLOTS)
CVAR(Flag, compat_wallrun, compatflags, COMPATF_WALLRUN)
CVAR(Flag, compat_notossdrops, compatflags, COMPATF_NOTOSSDROPS)
CVAR(Flag, compat_useblocking, compatflags, COMPATF_USEBLOCKING)
CVAR(Flag, compat_nodoorlight, compatflags, COMPATF_NODOORLIGHT)
CVAR(Flag, compat_sorlescroll, compatflags, COMPATF_SORLESCROLL)
CVAR(Flag, compat_soundtarget, compatflags, COMPATF_SOUNDTARGET)
CVAR(Flag, compat_dehhealth, compatflags, COMPATF_DEHHEALTH)
CVAR(Flag, compat_trace, compatflags, COMPATF_TRACE)
CVAR(Flag, compat_dropoff, compatflags, COMPATF_DROPOFF)
CVAR(Flag, compat_boomscroll, compatflags, COMPATF_BOOMSCROLL)
CVAR(Flag, compat_invisibility, compatflags, COMPATF_INVISIBILITY)
CVAR(Flag, compat_silentinstantfloors, compatflags, COMPATF_SILENTINSTANTFLOORS)
CVAR(Flag, compat_sectorsounds, compatflags, COMPATF_SECTORSOUNDS)
CVAR(Flag, compat_missileclip, compatflags, COMPATF_MISSILECLIP)
CVAR(Flag, compat_crossdropoff, compatflags, COMPATF_CROSSDROPOFF)
CVAR(Flag, compat_anybossdeath, compatflags, COMPATF_ANYBOSSDEATH)
CVAR(Flag, compat_minotaur, compatflags, COMPATF_MINOTAUR)
CVAR(Flag, compat_mushroom, compatflags, COMPATF_MUSHROOM)
CVAR(Flag, compat_mbfmonstermove, compatflags, COMPATF_MBFMONSTERMOVE)
CVAR(Flag, compat_corpsegibs, compatflags, COMPATF_CORPSEGIBS)
CVAR(Flag, compat_noblockfriends, compatflags, COMPATF_NOBLOCKFRIENDS)
CVAR(Flag, compat_spritesort, compatflags, COMPATF_SPRITESORT)
CVAR(Flag, compat_hitscan, compatflags, COMPATF_HITSCAN)
CVAR(Flag, compat_light, compatflags, COMPATF_LIGHT)
CVAR(Flag, compat_polyobj, compatflags, COMPATF_POLYOBJ)
CVAR(Flag, compat_maskedmidtex, compatflags, uint32_t(COMPATF_MASKEDMIDTEX))

// One-bit views of compatflags2.
CVAR(Flag, compat_badangles, compatflags2, COMPATF2_BADANGLES)
CVAR(Flag, compat_floormove, compatflags2, COMPATF2_FLOORMOVE)
CVAR(Flag, compat_soundcutoff, compatflags2, COMPATF2_SOUNDCUTOFF)
CVAR(Flag, compat_pointonline, compatflags2, COMPATF2_POINTONLINE)
CVAR(Flag, compat_multiexit, compatflags2, COMPATF2_MULTIEXIT)
CVAR(Flag, compat_teleport, compatflags2, COMPATF2_TELEPORT)
CVAR(Flag, compat_pushwindow, compatflags2, COMPATF2_PUSHWINDOW)
