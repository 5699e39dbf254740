// Applying the compatibility table's fix-up commands to a freshly loaded
// map. Commands that name a line, side, sector, thing or vertex the map does
// not have are skipped without a word: the table is keyed by digest, and a
// map with that digest has what the commands name, unless the table is wrong.

#include "maploader/compatibility.h"

#include <algorithm>
#include <cstdint>

#include "gameflow/g_level.h"
#include "maploader/compatibility_commands.h"
#include "maploader/mapthing.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "textures/textures.h"

namespace
{

// The unsigned cast turns a negative index into a huge value, so -1 becomes 4294967295, fails the
// size test and gives null.
template<class T> T *Element(TArray<T> &array, int index)
{
	return unsigned(index) < array.Size() ? &array[index] : nullptr;
}

// An index outside the name list gives a default FTextureID instead of reading past the list.
FTextureID CompatTexture(int index)
{
	if (unsigned(index) >= CompatTexNames.Size())
		return FTextureID();
	return TexMan.GetTexture(CompatTexNames[index].GetChars(), TEXUSE_Any);
}

// ops[0] is the line index, which ApplyCommand has already used; the values to apply start at
// ops[1].
void FixLine(int command, line_t *line, const int *ops)
{
	switch (command)
	{
	case CP_CLEARFLAGS: line->flags &= ~uint32_t(ops[1]); break;
	case CP_SETFLAGS: line->flags |= uint32_t(ops[1]); break;
	case CP_SETSPECIAL:
		line->special = ops[1];
		// ops[1] is the special's number and ops[2] to ops[6] are its five args, matching the
		// seven operands of setlinespecial.
		std::copy(ops + 2, ops + 7, line->args);
		break;
	case CP_CLEARSPECIAL:
		line->special = 0;
		std::fill(line->args, line->args + 5, 0);
		break;
	case CP_SETACTIVATION: line->activation = uint32_t(ops[1]); break;
	}
}

// ops: line, side, part, value.
void FixWall(int command, line_t *line, const int *ops)
{
	// Keeps the side and part inside the sidedef pair and the three wall parts before they are
	// used as indices.
	if (unsigned(ops[1]) > 1 || unsigned(ops[2]) > 2)
		return;
	side_t *side = line->sidedef[ops[1]];
	// A line with no sidedef on the named side is left alone.
	if (side == nullptr)
		return;
	// A scale of 0 is taken as 1. Otherwise the fixed value is converted, so 98304 gives 1.5.
	if (command == CP_SETWALLYSCALE)
		side->SetTextureYScale(ops[2], ops[3] == 0 ? 1. : ops[3] / 65536.);
	else
		side->SetTexture(ops[2], CompatTexture(ops[3]));
}

void FixSector(int command, int index, sector_t *sector, const int *ops)
{
	switch (command)
	{
	case CP_SETSECTOROFFSET:
	{
		if (unsigned(ops[1]) > 1)
			return;
		// Converts the fixed operand to map units, so 524288 is a delta of 8.
		const double delta = ops[2] / 65536.;
		secplane_t &plane = ops[1] == sector_t::floor ? sector->floorplane : sector->ceilingplane;
		plane.D -= delta * plane.normal.Z;
		// The texture z moves by the same delta as the plane, keeping the texture aligned with the
		// moved surface.
		sector->SetPlaneTexZ(ops[1], sector->planes[ops[1]].TexZ + delta);
		break;
	}
	case CP_SETSECTORSPECIAL: sector->special = int16_t(ops[1]); break;
	case CP_SETTAG:
		// A nonzero tag is added to the sector's existing tags without removing any; tag 0 removes
		// all of them.
		if (ops[1] != 0)
			tagManager.AddSectorTag(index, ops[1]);
		else
			tagManager.RemoveSectorTags(index);
		break;
	// Clamping before the narrowing cast makes 40000 become 32767 instead of wrapping to a
	// negative light level.
	case CP_SETSECTORLIGHT: sector->lightlevel = int16_t(std::clamp(ops[1], -32768, 32767)); break;
	case CP_SETSECTORTEXTURE:
	{
		if (unsigned(ops[1]) > 1)
			return;
		FTextureID old = sector->GetTexture(ops[1]);
		FTextureID texture = CompatTexture(ops[2]);
		sector->SetTexture(ops[1], texture);
		// Only a floor whose texture actually changed re-runs AdjustFloorClip; ceiling changes
		// never do.
		if (ops[1] == sector_t::floor && !(old == texture))
			sector->AdjustFloorClip();
		break;
	}
	}
}

void FixThing(int command, FMapThing *thing, const int *ops)
{
	switch (command)
	{
	case CP_SETTHINGXY:
		// Fixed256 operands are divided by 256, so 384 becomes 1.5.
		thing->pos.X = ops[1] / 256.;
		thing->pos.Y = ops[2] / 256.;
		break;
	case CP_SETTHINGZ: thing->pos.Z = ops[1] / 256.; break;
	// Replaces every flag bit; it does not OR them in.
	case CP_SETTHINGFLAGS: thing->flags = uint32_t(ops[1]); break;
	case CP_SETTHINGSKILLS: thing->skillmask = uint16_t(ops[1]); break;
	}
}

// One command, with its operands after it; the first names the object.
void ApplyCommand(int command, const int *ops)
{
	// Routes each command by the kind of object its first operand indexes. Things are edited in
	// MapThingsConverted, so this has to run before the things are spawned.
	switch (command)
	{
	case CP_CLEARFLAGS:
	case CP_SETFLAGS:
	case CP_SETSPECIAL:
	case CP_CLEARSPECIAL:
	case CP_SETACTIVATION:
		if (line_t *line = Element(level.lines, ops[0]))
			FixLine(command, line, ops);
		break;
	case CP_SETWALLYSCALE:
	case CP_SETWALLTEXTURE:
		if (line_t *line = Element(level.lines, ops[0]))
			FixWall(command, line, ops);
		break;
	case CP_SETSECTOROFFSET:
	case CP_SETSECTORSPECIAL:
	case CP_SETTAG:
	case CP_SETSECTORLIGHT:
	case CP_SETSECTORTEXTURE:
		if (sector_t *sector = Element(level.sectors, ops[0]))
			FixSector(command, ops[0], sector, ops);
		break;
	case CP_SETTHINGXY:
	case CP_SETTHINGZ:
	case CP_SETTHINGFLAGS:
	case CP_SETTHINGSKILLS:
		if (FMapThing *thing = Element(MapThingsConverted, ops[0]))
			FixThing(command, thing, ops);
		break;
	case CP_SETVERTEX:
		if (vertex_t *vertex = Element(level.vertexes, ops[0]))
		{
			vertex->x = ops[1] / 256.;
			vertex->y = ops[2] / 256.;
		}
		break;
	}
}

} // namespace

void SetCompatibilityParams()
{
	// -1 means the current map has no commands, or CheckCompatibility found no entry for it.
	if (ii_compatparams == -1)
		return;
	unsigned i = unsigned(ii_compatparams);
	while (i < CompatParams.Size())
	{
		int command = CompatParams[i];
		// Stops at the CP_END that closes the map's commands, and also at any number outside the
		// command table.
		if (command <= CP_END || command >= NUM_COMPAT_COMMANDS)
			break;
		unsigned count = unsigned(CompatCommands[command].OperandCount());
		// Stops if fewer integers remain than the command needs, so a cut-off stream is never read
		// past its end.
		if (CompatParams.Size() - i - 1 < count)
			break;
		ApplyCommand(command, &CompatParams[i + 1]);
		// Skips the command and its operands; for example, setsectorlight has two operands and
		// advances i by 3.
		i += 1 + count;
	}
}
