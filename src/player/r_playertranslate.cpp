// Player translations. The ramps of every game are accumulated in single
// precision, as the stored tables of the games' own demos and saves expect.

#include "player/r_playertranslate.h"

#include <algorithm>
#include <cstring>

#include "actors/sprites.h"
#include "core/colormatcher.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "resourcefiles/w_wad.h"
#include "textures/r_sprites.h"
#include "video/gi.h"
#include "video/r_translate.h"
#include "video/v_palette.h"

namespace
{

// Yelk, Calvur and Quon share one ramp.
constexpr int GAME_YelkFamily = GAME_Yelk | GAME_Calvur | GAME_Quon;

// The Orsek ramps: 9 brightness steps for PLAY-sprite skins, and 18 steps of saturation and
// brightness for others. FillHSV picks each step by the entry's share of the range.
const float OrsekPlayBrightness[9] = {0.28f, 0.32f, 0.38f, 0.42f, 0.47f, 0.5f, 0.58f, 0.71f, 0.83f};
const float OrsekSaturation[18] = {0.95f, 0.96f, 0.89f, 0.97f, 0.97f, 1.f, 1.f, 1.f, 0.97f, 0.99f, 0.87f, 0.77f,
    0.69f, 0.62f, 0.57f, 0.47f, 0.43f, 0.f};
const float OrsekBrightness[18] = {0.16f, 0.19f, 0.22f, 0.25f, 0.31f, 0.35f, 0.38f, 0.41f, 0.47f, 0.54f, 0.6f,
    0.65f, 0.71f, 0.77f, 0.83f, 0.89f, 0.94f, 1.f};

uint8_t Component(float c)
{
	// Truncates, then clamps, so 0.5 becomes 127 and anything above 1 becomes 255.
	return uint8_t(std::clamp(int(c * 255), 0, 255));
}

// Entry i in the colour (h, s, v), matched to the palette directly.
void SetEntry(FRemapTable *table, int i, float h, float s, float v)
{
	float r, g, b;
	HSVtoRGB(&r, &g, &b, h, s, v);
	const uint8_t ir = Component(r), ig = Component(g), ib = Component(b);
	// Remap gets the nearest palette index, while Palette keeps the exact colour, given in blue,
	// green, red order with full alpha.
	table->Remap[i] = uint8_t(ColorMatcher.Pick(ir, ig, ib));
	table->Palette[i] = PalEntry{ib, ig, ir, 255};
}

// Entry i as palette index c of the colour set, through the substitute of
// colour 0.
void SetFromPalette(FRemapTable *table, int i, int c)
{
	table->Remap[i] = GPalette.DrawRemap[c];
	table->Palette[i] = GPalette.Colors[table->Remap[i]];
	// The substituted colour is always made opaque.
	table->Palette[i].a = 255;
}

void ResetTable(const FPlayerSkin *skin, FRemapTable *table)
{
	// At most 256 entries are written, even when the table has fewer or more.
	const int count = std::min(table->NumEntries, 256);
	if (skin->othergame)
	{
		memcpy(table->Remap, OtherGameSkinRemap, size_t(count));
		memcpy(table->Palette, OtherGameSkinPalette, sizeof(PalEntry) * size_t(count));
	}
	else
	{
		for (int i = 0; i < count; i++)
		{
			table->Remap[i] = uint8_t(i);
			table->Palette[i] = GPalette.Colors[i];
		}
	}
	// Alpha is forced from entry 1 on, so entry 0 keeps whatever alpha its source had.
	for (int i = 1; i < count; i++)
		table->Palette[i].a = 255;
}

bool IsPlaySprite(const FPlayerSkin *skin)
{
	// The sprite index must be in range, and only the first four characters of the name are
	// compared.
	return unsigned(skin->sprite) < sprites.Size() && memcmp(sprites[skin->sprite].name, "PLAY", 4) == 0;
}

// Games outside these three branches keep the table ResetTable made. For Yelk, saturation starts
// 0.23 below s and climbs by 0.23 across the range, while value starts 0.1 above v and falls by
// 0.94112; over 16 entries those steps are 0.014375 and -0.0588.
void FillHSV(float h, float s, float v, const FPlayerSkin *skin, FRemapTable *table, int start, int end)
{
	const float range = float(end - start + 1);
	const int irange = end - start + 1;
	if (gameinfo.gametype & GAME_YelkFamily)
	{
		const float sdelta = 0.23f / range, vdelta = -0.94112f / range;
		float uses = s - 0.23f, usev = v + 0.1f;
		for (int i = start; i <= end; i++, uses += sdelta, usev += vdelta)
			SetEntry(table, i, h, std::clamp(uses, 0.f, 1.f), std::clamp(usev, 0.f, 1.f));
	}
	else if (gameinfo.gametype == GAME_Valtrin)
	{
		const float vdelta = 0.418916f / range;
		// Value starts 0.2353 below v and rises by 0.4189 across the range; saturation stays as
		// given.
		float usev = v - 0.2352937f;
		for (int i = start; i <= end; i++, usev += vdelta)
			SetEntry(table, i, h, s, std::clamp(usev, 0.f, 1.f));
	}
	else if (gameinfo.gametype == GAME_Orsek)
	{
		const bool play = IsPlaySprite(skin);
		for (int i = start; i <= end; i++)
		{
			const int k = i - start;
			if (play)
				SetEntry(table, i, h, s, v * OrsekPlayBrightness[(k * 9) / irange]);
			else
				SetEntry(table, i, h, s * OrsekSaturation[(k * 18) / irange], v * OrsekBrightness[(k * 18) / irange]);
		}
	}
}

// The lump maps the range through the palette's substitutes; disabled
// when it leaves every entry as it was.
void FillFromLump(const uint8_t *lump, FRemapTable *table, int start, int end)
{
	bool identity = true;
	// The caller checks the lump is at least 256 bytes long.
	for (int i = start; i <= end; i++)
	{
		SetFromPalette(table, i, lump[i]);
		identity &= lump[i] == i;
	}
	table->Disabled = identity;
}

void FillFromRanges(const FPlayerColorSet *colorset, FRemapTable *table, int start, int end)
{
	bool identity = true;
	auto write = [&](int i, int c) {
		SetFromPalette(table, i, c);
		identity &= c == i;
	};
	// Spreads c1 to c2 linearly over rs to re with integer division. For example, 0 to 4 from 10
	// to 20 gives 10, 12, 15, 17, 20. A single entry gets the midpoint.
	auto stretch = [&](int rs, int re, int c1, int c2) {
		if (rs == re)
		{
			write(rs, (c1 + c2) >> 1);
			return;
		}
		for (int i = rs; i <= re; i++)
			write(i, c1 + ((i - rs) * (c2 - c1)) / (re - rs));
	};
	stretch(start, end, colorset->FirstColor, colorset->LastColor);
	// At most six extra ranges are read. Identity must hold over every write, main range included.
	for (int i = 0; i < colorset->NumExtraRanges && i < 6; i++)
	{
		const FPlayerColorSet::ExtraRange &extra = colorset->Extra[i];
		stretch(extra.RangeStart, extra.RangeEnd, extra.FirstColor, extra.LastColor);
	}
	table->Disabled = identity;
}

void FillValtrinExtras(float h, float s, float v, FRemapTable *alttable, FRemapTable *pillartable)
{
	// In entries 145 to 168, saturation falls 0.0962 per entry from 0.8965 at 161, capped by 1.3
	// s. Value rises 0.0489 per entry, times 1.3 v. At 161 the value is 1.0415 × va, capped at 1.
	// The pillar table blends 20 % of that value with 80 % of the palette entry's own.
	const float sa = std::min(1.3f * s, 1.f), va = std::min(1.3f * v, 1.f);
	for (int i = 145; i <= 168; i++)
	{
		const float si = std::min(0.8965f - float(i - 161) * 0.0962f, sa);
		const float vi = std::min((float(i - 144) * 0.0489f + 0.2102f) * va, 1.f);
		SetEntry(alttable, i, h, si, vi);
		if (pillartable != nullptr)
		{
			const PalEntry base = GPalette.Colors[i];
			float hb, sb, vb;
			RGBtoHSV(base.r / 255.f, base.g / 255.f, base.b / 255.f, &hb, &sb, &vb);
			SetEntry(pillartable, i, h, si, vi * 0.2f + vb * 0.8f);
		}
	}
}

void FillOrsekExtras(float h, float s, float v, FRemapTable *alttable)
{
	// Entries 164 to 185 take the player's hue, with saturation and value scaled by each palette
	// entry's own.
	for (int i = 164; i <= 185; i++)
	{
		const PalEntry base = GPalette.Colors[i];
		float hb, sb, vb;
		RGBtoHSV(base.r / 255.f, base.g / 255.f, base.b / 255.f, &hb, &sb, &vb);
		SetEntry(alttable, i, h, s * sb, v * vb);
	}
}

} // namespace

void FillPlayerTranslation(float h, float s, float v, const FPlayerColorSet *colorset, FPlayerSkin *skin,
    FRemapTable *table, FRemapTable *alttable, FRemapTable *pillartable)
{
	ResetTable(skin, table);
	const int start = skin->range0start, end = skin->range0end;
	// A 0-to-0 range means the skin has nothing to recolour; the table is left reset and disabled.
	if (start == 0 && end == 0)
	{
		table->Disabled = 1;
		table->UpdateNative();
		return;
	}
	// The lump and range fills can set Disabled again when they change nothing.
	table->Disabled = 0;

	bool setused = false;
	// A lump colour set needs at least 256 bytes. A set whose lump is shorter falls through to the
	// HSV ramps, as does a null set.
	if (colorset != nullptr && colorset->Lump >= 0 && Wads.LumpLength(colorset->Lump) >= 256)
	{
		const FMemLump lump = Wads.ReadLump(colorset->Lump);
		FillFromLump(static_cast<const uint8_t *>(lump.GetMem()), table, start, end);
		setused = true;
	}
	else if (colorset != nullptr && colorset->Lump < 0)
	{
		FillFromRanges(colorset, table, start, end);
		setused = true;
	}
	else
	{
		FillHSV(h, s, v, skin, table, start, end);
	}

	if (alttable != nullptr)
	{
		if (gameinfo.gametype == GAME_Valtrin && !setused)
		{
			FillValtrinExtras(h, s, v, alttable, pillartable);
			alttable->UpdateNative();
		}
		else if (gameinfo.gametype == GAME_Orsek)
		{
			// When the set covers exactly the Orsek range, the second table is a copy of the main
			// one.
			if (setused && start == 164 && end == 185)
				*alttable = *table;
			else
				FillOrsekExtras(h, s, v, alttable);
			alttable->UpdateNative();
		}
	}
	table->UpdateNative();
}

void R_GetPlayerTranslation(int color, const FPlayerColorSet *colorset, FPlayerSkin *skin, FRemapTable *table)
{
	if (colorset != nullptr)
	{
		// The set's representative colour replaces the given one, packed as 0xRRGGBB. For example,
		// 0xFF8000 gives r 1, g 0.502, b 0.
		const PalEntry entry = GPalette.Colors[GPalette.DrawRemap[colorset->RepresentativeColor]];
		color = int(uint32_t(entry.r) << 16 | entry.g << 8 | entry.b);
	}
	float h, s, v;
	RGBtoHSV(((color >> 16) & 0xFF) / 255.f, ((color >> 8) & 0xFF) / 255.f, (color & 0xFF) / 255.f, &h, &s, &v);
	FillPlayerTranslation(h, s, v, colorset, skin, table, nullptr, nullptr);
}

namespace
{

FRemapTable *PlayerTable(int kind, int player)
{
	// The unsigned cast makes a negative player yield null, like one past the end.
	return unsigned(player) < translationtables[kind].Size() ? translationtables[kind][player] : nullptr;
}

} // namespace

// A slot whose tables or skin do not exist yet has nothing to rebuild.
void R_BuildPlayerTranslation(int player)
{
	FRemapTable *table = PlayerTable(TRANSLATION_Players, player);
	const int skin = players[player].userinfo.GetSkin();
	if (table == nullptr || unsigned(skin) >= Skins.Size())
		return;
	float h, s, v;
	FPlayerColorSet *colorset;
	D_GetPlayerColor(player, &h, &s, &v, &colorset);
	// The second and pillar tables may be null here; FillPlayerTranslation and FillValtrinExtras
	// test them.
	FillPlayerTranslation(h, s, v, colorset, &Skins[skin], table, PlayerTable(TRANSLATION_PlayersExtra, player),
	    PlayerTable(TRANSLATION_RainPillar, player));
}
