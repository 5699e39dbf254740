/*
 * Encodes KVX levels as little-endian bytes: KvxLevelFromGrid packs a grid into offset tables and
 * z-runs of slabs, and KvxFile writes each level's count, sizes, pivots, tables and slabs, then
 * the palette.
 */
#include "support/kvx_builder.h"

namespace
{

// Low byte first, so 0x01020304 is written as 04 03 02 01.
void KvxPut32(Bytes &out, int32_t value)
{
	const auto v = uint32_t(value);
	for (int i = 0; i < 4; i++)
		out.push_back(uint8_t(v >> (8 * i)));
}

void KvxPut16(Bytes &out, int16_t value)
{
	const auto v = uint16_t(value);
	out.push_back(uint8_t(v));
	out.push_back(uint8_t(v >> 8));
}

// The byte size of both offset tables, which is where slab data starts: for sx 2 and sy 3 it is
// 3*4 + 2*4*2 = 28.
int32_t KvxOffsetSize(int32_t sx, int32_t sy)
{
	return (sx + 1) * 4 + sx * (sy + 1) * 2;
}

} // namespace

// The six 4-byte size and pivot fields make the 24; the count field itself is not included.
int32_t KvxLevel::PartsCount() const
{
	return int32_t(24 + OffsetX.size() * 4 + OffsetXY.size() * 2 + Slabs.size());
}

KvxLevel KvxLevelFromGrid(const KvxGrid &grid)
{
	KvxLevel level;
	level.SizeX = grid.SizeX;
	level.SizeY = grid.SizeY;
	level.SizeZ = grid.SizeZ;
	level.PivotX = grid.SizeX * 128;
	level.PivotY = grid.SizeY * 128;
	level.PivotZ = grid.SizeZ * 128;
	const int32_t offsetsize = KvxOffsetSize(grid.SizeX, grid.SizeY);
	for (int x = 0; x < grid.SizeX; x++)
	{
		level.OffsetX.push_back(offsetsize + int32_t(level.Slabs.size()));
		const size_t columnStart = level.Slabs.size();
		for (int y = 0; y < grid.SizeY; y++)
		{
			// Each entry is relative to the column's first slab, and each column gets one extra
			// entry after its last row to mark where it ends.
			level.OffsetXY.push_back(int16_t(level.Slabs.size() - columnStart));
			for (int z = 0; z < grid.SizeZ;)
			{
				const auto at = [&](int zz) { return grid.Colors[size_t((x * grid.SizeY + y) * grid.SizeZ + zz)]; };
				if (at(z) == KvxEmpty)
				{
					z++;
					continue;
				}
				int end = z;
				// A run stops at 255 voxels because its length is stored in one byte; a column of
				// 5, empty, 7, 7 gives the slabs 0 1 3F 5 and 2 2 3F 7 7.
				while (end < grid.SizeZ && at(end) != KvxEmpty && end - z < 255)
					end++;
				level.Slabs.push_back(uint8_t(z));
				level.Slabs.push_back(uint8_t(end - z));
				level.Slabs.push_back(0x3F);
				for (int zz = z; zz < end; zz++)
					level.Slabs.push_back(uint8_t(at(zz)));
				z = end;
			}
		}
		level.OffsetXY.push_back(int16_t(level.Slabs.size() - columnStart));
	}
	level.OffsetX.push_back(offsetsize + int32_t(level.Slabs.size()));
	return level;
}

KvxLevel KvxEmptyLevel(int sx, int sy, int sz)
{
	KvxLevel level;
	level.SizeX = sx;
	level.SizeY = sy;
	level.SizeZ = sz;
	const int32_t offsetsize = KvxOffsetSize(sx, sy);
	// Every column starts and ends where the tables end, so each column is empty.
	level.OffsetX.assign(size_t(sx + 1), offsetsize);
	level.OffsetXY.assign(size_t(sx * (sy + 1)), 0);
	return level;
}

Bytes KvxDefaultPalette()
{
	Bytes palette;
	for (int i = 0; i < 256; i++)
	{
		palette.push_back(uint8_t(i / 4));
		palette.push_back(uint8_t((i * 3) / 4 % 64));
		palette.push_back(uint8_t(63 - i / 4));
	}
	return palette;
}

Bytes KvxFile(const std::vector<KvxLevel> &levels, const Bytes &palette)
{
	Bytes out;
	for (const KvxLevel &level : levels)
	{
		KvxPut32(out, level.Count != 0 ? level.Count : level.PartsCount());
		for (int32_t v : {level.SizeX, level.SizeY, level.SizeZ, level.PivotX, level.PivotY, level.PivotZ})
			KvxPut32(out, v);
		for (int32_t v : level.OffsetX)
			KvxPut32(out, v);
		for (int16_t v : level.OffsetXY)
			KvxPut16(out, v);
		out.insert(out.end(), level.Slabs.begin(), level.Slabs.end());
	}
	out.insert(out.end(), palette.begin(), palette.end());
	return out;
}
