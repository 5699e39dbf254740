#include "video/v_bestcolor.h"

int BestColor(const uint32_t *pal, int r, int g, int b, int first, int end)
{
	int bestcolor = first;
	// 3 x 257 squared: above any real distance.
	int bestdist = 198147;

	for (int color = first; color < end; color++)
	{
		int x = r - int((pal[color] >> 16) & 0xff);
		int y = g - int((pal[color] >> 8) & 0xff);
		int z = b - int(pal[color] & 0xff);
		int dist = x * x + y * y + z * z;
		if (dist < bestdist)
		{
			if (dist == 0)
				return color;
			bestdist = dist;
			bestcolor = color;
		}
	}
	return bestcolor;
}
