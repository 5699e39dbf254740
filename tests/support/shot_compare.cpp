/*
 * Compares screenshots and counts palette indices in them, always within a box that is first
 * clipped to the shot's size. ShotDifference walks the pixels of two shots of equal size and
 * gathers the count, bounding box and centroid of the pixels that differ. CommonestIndex, RowCount
 * and ColumnCount tally indices inside the box. NearestIndex maps an RGB colour to the closest
 * palette entry.
 */
#include "support/shot_compare.h"

#include <algorithm>
#include <climits>

namespace
{

FShotBox ClippedBox(const FPlayableShot &shot, const FShotBox &box)
{
	// A box that lies outside the shot is left with Right <= Left or Bottom <= Top, so the loops
	// over it run zero times.
	return {std::max(box.Left, 0), std::max(box.Top, 0), std::min(box.Right, shot.Width),
	    std::min(box.Bottom, shot.Height)};
}

} // namespace

FShotDifference ShotDifference(const FPlayableShot &a, const FPlayableShot &b, const FShotBox &box)
{
	FShotDifference diff;
	if (a.Width != b.Width || a.Height != b.Height)
	{
		// A size mismatch reports one more than all of a's pixels, a count that no comparison of
		// equal sizes can reach: 320 x 200 gives 64,001.
		diff.Count = long(a.Width) * a.Height + 1;
		return diff;
	}
	const FShotBox area = ClippedBox(a, box);
	// The bounds start inverted, so the first differing pixel sets all four edges.
	FShotBox bounds = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
	double sumX = 0, sumY = 0;
	for (int y = area.Top; y < area.Bottom; y++)
	{
		for (int x = area.Left; x < area.Right; x++)
		{
			if (a.At(x, y) == b.At(x, y))
				continue;
			diff.Count++;
			sumX += x;
			sumY += y;
			bounds.Left = std::min(bounds.Left, x);
			bounds.Top = std::min(bounds.Top, y);
			// Right and Bottom are one past the pixel, matching the box's excluded edges.
			bounds.Right = std::max(bounds.Right, x + 1);
			bounds.Bottom = std::max(bounds.Bottom, y + 1);
		}
	}
	if (diff.Count > 0)
	{
		diff.Bounds = bounds;
		diff.CentreX = sumX / double(diff.Count);
		diff.CentreY = sumY / double(diff.Count);
	}
	return diff;
}

uint8_t CommonestIndex(const FPlayableShot &shot, const FShotBox &box, double *share)
{
	const FShotBox area = ClippedBox(shot, box);
	long counts[256] = {};
	long all = 0;
	for (int y = area.Top; y < area.Bottom; y++)
		for (int x = area.Left; x < area.Right; x++, all++)
			counts[shot.At(x, y)]++;
	// Ties go to the lowest index. For an empty box every count is 0, so index 0 is returned with
	// a share of 0.
	const long *most = std::max_element(std::begin(counts), std::end(counts));
	if (share != nullptr)
		*share = all > 0 ? double(*most) / double(all) : 0;
	return uint8_t(most - counts);
}

int RowCount(const FPlayableShot &shot, int y, const FShotBox &box, uint8_t index)
{
	const FShotBox area = ClippedBox(shot, box);
	if (y < area.Top || y >= area.Bottom)
		return 0;
	int count = 0;
	for (int x = area.Left; x < area.Right; x++)
		count += shot.At(x, y) == index;
	return count;
}

int ColumnCount(const FPlayableShot &shot, int x, const FShotBox &box, uint8_t index)
{
	const FShotBox area = ClippedBox(shot, box);
	if (x < area.Left || x >= area.Right)
		return 0;
	int count = 0;
	for (int y = area.Top; y < area.Bottom; y++)
		count += shot.At(x, y) == index;
	return count;
}

uint8_t NearestIndex(const FPlayableShot &shot, uint32_t rgb)
{
	const int r = int(rgb >> 16 & 0xff), g = int(rgb >> 8 & 0xff), b = int(rgb & 0xff);
	int best = 0;
	long bestDistance = LONG_MAX;
	for (int i = 0; i < 256; i++)
	{
		// Squared RGB distance; on a tie the lower index is kept, because only a strictly smaller
		// distance replaces it.
		const long dr = shot.Palette[i][0] - r, dg = shot.Palette[i][1] - g, db = shot.Palette[i][2] - b;
		const long distance = dr * dr + dg * dg + db * db;
		if (distance < bestDistance)
		{
			bestDistance = distance;
			best = i;
		}
	}
	return uint8_t(best);
}

std::string InShot(const FPlayableShot &shot)
{
	return " (in " + shot.Path + ")";
}
