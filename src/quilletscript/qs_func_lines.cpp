// The line built-ins that change the walls of the lines with an ID and
// their specials: textures, and legacy specials run at once or put on lines.

#include "gameflow/g_level.h"
#include "maploader/p_xlat.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_tags.h"
#include "quilletscript/qs_parser.h"
#include "textures/textures.h"

namespace
{

// The line flag bits that say how a line is activated; a legacy special
// put on a line brings its own.
constexpr uint32_t LegacyActivationFlags = 0x803E00;

// Sets a wall texture on the given side of each line of the ID that has it.
void SetSideTexture(int id, int side, int part, FTextureID texture)
{
	FLineIdIterator it(id);
	for (int i = it.Next(); i >= 0; i = it.Next())
	{
		side_t *sidedef = level.lines[unsigned(i)].sidedef[side];
		if (sidedef != nullptr)
			sidedef->SetTexture(part, texture);
	}
}

} // namespace

void FParser::SF_SetLineTexture()
{
	CheckArgs(4);
	const int id = intvalue(ArgValues[0]);
	if (ArgValues[3].type == SV_STRING)
	{
		const unsigned side = unsigned(intvalue(ArgValues[1]));
		if (side > 1)
			script_error("invalid side number for texture change\n");
		const int position = intvalue(ArgValues[2]);
		if (position < 1 || position > 3)
			script_error("invalid position for texture change\n");
		// Positions count from the bottom up.
		static const int parts[3] = {side_t::bottom, side_t::mid, side_t::top};
		const FTextureID texture = TexMan.GetTexture(ArgValues[3].string.GetChars(), TEXUSE_Wall, 2);
		SetSideTexture(id, int(side), parts[position - 1], texture);
		return;
	}
	const FString name = ArgValues[1].type == SV_STRING ? ArgValues[1].string : FString();
	const int side = intvalue(ArgValues[2]) != 0 ? 1 : 0;
	const int sections = intvalue(ArgValues[3]);
	const FTextureID texture = TexMan.GetTexture(name.GetChars(), TEXUSE_Wall, 2);
	if (sections & 1)
		SetSideTexture(id, side, side_t::top, texture);
	if (sections & 2)
		SetSideTexture(id, side, side_t::mid, texture);
	if (sections & 4)
		SetSideTexture(id, side, side_t::bottom, texture);
}

void FParser::SF_LineTrigger()
{
	CheckArgs(1);
	maplinedef_t mld = {};
	mld.special = int16_t(intvalue(ArgValues[0]));
	mld.tag = int16_t(ArgCount > 1 ? intvalue(ArgValues[1]) : 0);
	mld.sidenum[0] = mld.sidenum[1] = 0xFFFF;
	line_t line;
	P_TranslateLineDef(&line, &mld);
	P_ExecuteSpecial(line.special, nullptr, Script->trigger, false, line.args[0], line.args[1], line.args[2],
	    line.args[3], line.args[4]);
}

void FParser::SF_SetLineTrigger()
{
	CheckArgs(2);
	const int id = intvalue(ArgValues[0]);
	maplinedef_t mld = {};
	mld.special = int16_t(intvalue(ArgValues[1]));
	mld.tag = int16_t(ArgCount > 2 ? intvalue(ArgValues[2]) : 0);
	mld.sidenum[0] = mld.sidenum[1] = 0xFFFF;
	FLineIdIterator it(id);
	for (int i = it.Next(); i >= 0; i = it.Next())
	{
		line_t &line = level.lines[unsigned(i)];
		const uint32_t flags = line.flags;
		P_TranslateLineDef(&line, &mld);
		line.flags = (flags & ~LegacyActivationFlags) | (line.flags & LegacyActivationFlags);
	}
}
