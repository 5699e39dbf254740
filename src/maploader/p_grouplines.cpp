// Sector line lists, subsector sectors and the side loops along sector
// outlines.

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/cmath.h"
#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "maploader/p_bsp.h"
#include "maploader/p_loadtimer.h"
#include "maploader/p_setup.h"
#include "mapspecials/p_tags.h"

EXTERN_CVAR(Bool, showloadtimes)

namespace
{

// A leaf takes the sector of its first seg that lies on a side; prebuilt
// data normally starts every leaf with one.
void SetSubsectorSectors()
{
	for (int i = 0; i < numsubsectors; i++)
	{
		subsector_t &sub = subsectors[i];
		sub.sector = nullptr;
		for (uint32_t j = 0; j < sub.numsegs; j++)
		{
			if (sub.firstseg[j].sidedef != nullptr)
			{
				sub.sector = sub.firstseg[j].sidedef->sector;
				break;
			}
		}
		for (uint32_t j = 0; j < sub.numsegs; j++)
			sub.firstseg[j].subsector = &sub;
	}
}

bool HasOwnBack(const line_t &line)
{
	return line.backsector != nullptr && line.backsector != line.frontsector;
}

// The centre of the lines' bounding box for more than 3 lines, else the
// mean of their vertices.
void SetCenterSpot(sector_t &sector)
{
	if (sector.linecount > 3)
	{
		FBoundingBox box;
		box.Clear();
		for (int i = 0; i < sector.linecount; i++)
		{
			box.AddToBox(DVector2(sector.Lines[i]->v1->x, sector.Lines[i]->v1->y));
			box.AddToBox(DVector2(sector.Lines[i]->v2->x, sector.Lines[i]->v2->y));
		}
		sector.centerspot = DVector2((box.Left() + box.Right()) / 2, (box.Top() + box.Bottom()) / 2);
	}
	else if (sector.linecount > 0)
	{
		double x = 0, y = 0;
		for (int i = 0; i < sector.linecount; i++)
		{
			x += sector.Lines[i]->v1->x + sector.Lines[i]->v2->x;
			y += sector.Lines[i]->v1->y + sector.Lines[i]->v2->y;
		}
		sector.centerspot = DVector2(x / (2 * sector.linecount), y / (2 * sector.linecount));
	}
}

int SideNumber(const side_t *side)
{
	return int(side - level.sides.Data());
}

int VertexNumber(const vertex_t *vertex)
{
	return int(vertex - level.vertexes.Data());
}

double LineAngle(const line_t *line)
{
	return c_atan2(line->dy, line->dx) * (180 / M_PI);
}

// [0, 360), through a 32-bit angle.
double NormalizedAngle(double degrees)
{
	const uint32_t bam = uint32_t(uint64_t(std::llround(degrees * (4294967296.0 / 360))));
	return bam * (360.0 / 4294967296.0);
}

void ReportUnconnected(const line_t *line, bool firstloop)
{
	if (!firstloop)
		return;
	const unsigned index = unsigned(line - level.lines.Data());
	Printf("Line %d's right edge is unconnected\n", index < linemap.Size() ? linemap[index] : int(index));
}

// The side to the right of side i, -1 for none.
int RightSide(int i, bool firstloop)
{
	const side_t &side = level.sides[i];
	const line_t *line = side.linedef;
	const int lineside = sidetemp[i].lineside;
	if (line->frontsector == line->backsector)
	{
		// The line is a loop of its own.
		const side_t *other = line->sidedef[lineside ^ 1];
		if (other == nullptr)
			ReportUnconnected(line, firstloop);
		return other != nullptr ? SideNumber(other) : -1;
	}
	const vertex_t *left = lineside ? line->v1 : line->v2;
	int right = sidetemp[VertexNumber(left)].first;
	if (right == -1)
	{
		ReportUnconnected(line, firstloop);
		return -1;
	}
	if (sidetemp[right].next == -1)
		return right;

	double ang1 = LineAngle(line);
	if (lineside == 0)
		ang1 += 180;
	int best = right;
	double bestang = 360;
	for (int r = right; r != -1; r = sidetemp[r].next)
	{
		const line_t *other = level.sides[r].linedef;
		if (level.sides[r].LeftNeighbour != -1 || other->frontsector == other->backsector)
			continue;
		double ang2 = LineAngle(other);
		if (sidetemp[r].lineside)
			ang2 += 180;
		const double ang = NormalizedAngle(ang2 - ang1);
		// Among equal turns the later candidate wins.
		if (ang != 0 && ang <= bestang)
		{
			best = r;
			bestang = ang;
		}
	}
	return best;
}

// The index of a sector's slot in the line counts; a sector whose number
// does not match the array breaks the invariant both passes rely on.
unsigned CountSlot(const sector_t *sector)
{
	const unsigned slot = unsigned(sector->sectornum);
	if (slot >= level.sectors.Size())
		I_Error("P_GroupLines: miscounted");
	return slot;
}

// Each sector's line count; lines without a front sector stop the load.
std::vector<int> CountLines(unsigned &total)
{
	std::vector<int> counts(level.sectors.Size(), 0);
	total = 0;
	bool missingfront = false;
	for (unsigned i = 0; i < level.lines.Size(); i++)
	{
		const line_t &line = level.lines[i];
		if (line.frontsector != nullptr)
		{
			counts[CountSlot(line.frontsector)]++;
			total++;
		}
		else
		{
			if (!missingfront)
				Printf("The following lines do not have a front sidedef:\n");
			missingfront = true;
			Printf(" %d\n", int(i));
		}
		if (HasOwnBack(line))
		{
			counts[CountSlot(line.backsector)]++;
			total++;
		}
	}
	if (missingfront)
		I_Error("You need to fix these lines to play this map.\n");
	return counts;
}

// Appending is checked against the sector's slice before it writes, so a
// count that disagrees never writes past the slice.
void AppendLine(sector_t *sector, line_t *line, const std::vector<int> &counts)
{
	const unsigned index = unsigned(sector - level.sectors.Data());
	if (sector->linecount >= counts[index])
		I_Error("P_GroupLines: miscounted");
	sector->Lines[sector->linecount++] = line;
}

void BuildLineTables(const std::vector<int> &counts, unsigned total)
{
	const unsigned numsectors = level.sectors.Size();
	linebuffer.Clear();
	linebuffer.Resize(total);
	line_t **next = linebuffer.Data();
	for (unsigned i = 0; i < numsectors; i++)
	{
		sector_t &sector = level.sectors[i];
		sector.linecount = 0;
		if (counts[i] > 0)
		{
			sector.Lines = next;
			next += counts[i];
		}
		else
		{
			sector.Lines = nullptr;
			Printf("Sector %i (tag %i) has no lines\n", int(i), tagManager.GetFirstSectorTag(&sector));
			tagManager.RemoveSectorTags(int(i));
		}
	}
	for (line_t &line : level.lines)
	{
		AppendLine(line.frontsector, &line, counts);
		if (HasOwnBack(line))
			AppendLine(line.backsector, &line, counts);
	}
	for (unsigned i = 0; i < numsectors; i++)
	{
		if (level.sectors[i].linecount != counts[i])
			I_Error("P_GroupLines: miscounted");
		SetCenterSpot(level.sectors[i]);
	}
}

} // namespace

void P_GroupLines()
{
	// One stopwatch per step; steps 2 and 6 have no work and stay 0.
	cycle_t times[7];

	times[0].Clock();
	SetSubsectorSectors();
	times[0].Unclock();

	times[1].Clock();
	unsigned total;
	const std::vector<int> counts = CountLines(total);
	times[1].Unclock();

	times[3].Clock();
	BuildLineTables(counts, total);
	times[3].Unclock();

	times[4].Clock();
	tagManager.HashTags();
	times[4].Unclock();

	times[5].Clock();
	P_SetSlopes();
	times[5].Unclock();

	if (showloadtimes)
	{
		Printf("---Group Lines Times---\n");
		for (int i = 0; i < 7; i++)
			Printf(" time %d:%9.4f ms\n", i, times[i].TimeMS());
	}
}

void P_BuildSideLoops(bool firstloop)
{
	const unsigned numsides = level.sides.Size();
	sidetemp.Clear();
	sidetemp.Resize(std::max(level.vertexes.Size(), numsides));
	for (sideinit_t &entry : sidetemp)
	{
		entry.first = -1;
		entry.next = -1;
		entry.lineside = 0;
	}

	for (unsigned i = 0; i < numsides; i++)
	{
		side_t &side = level.sides[i];
		side.LeftNeighbour = side.RightNeighbour = -1;
		const line_t *line = side.linedef;
		if (line == nullptr)
			continue;
		const uint8_t lineside = line->sidedef[0] != &side;
		sideinit_t &vertex = sidetemp[VertexNumber(lineside ? line->v2 : line->v1)];
		sidetemp[i].lineside = lineside;
		sidetemp[i].next = vertex.first;
		vertex.first = int32_t(i);
	}

	for (unsigned i = 0; i < numsides; i++)
	{
		if (level.sides[i].linedef == nullptr)
			continue;
		const int right = RightSide(int(i), firstloop);
		if (right == -1)
			continue;
		level.sides[i].RightNeighbour = right;
		level.sides[right].LeftNeighbour = int32_t(i);
	}
}
