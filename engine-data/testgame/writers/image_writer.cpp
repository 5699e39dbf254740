/*
 * Encodes patch images and the lumps that name and place them. EncodePatch writes the header and a
 * column offset table, then appends each column's posts. SolidPatch and PixelPatch only build the
 * post lists that EncodePatch takes. PnamesLump writes a count and 8-byte names. TextureDirectory
 * reserves an offset table, fills it as each record is appended, then writes the records.
 */
#include "writers/image_writer.h"

Bytes EncodePatch(int width, int height, int left, int top, const std::vector<std::vector<PatchPost>> &columns)
{
	Bytes lump(8 + 4 * size_t(width), 0);
	PutLittle16(lump, 0, uint16_t(width));
	PutLittle16(lump, 2, uint16_t(height));
	PutLittle16(lump, 4, uint16_t(left));
	PutLittle16(lump, 6, uint16_t(top));
	for (int x = 0; x < width; x++)
	{
		// A column's offset is the lump size before its posts are appended, so column 0 of a
		// 2-wide patch starts at 8 + 4 * 2 = 16.
		PutLittle32(lump, 8 + 4 * size_t(x), uint32_t(lump.size()));
		// Columns beyond the given list get only the 0xFF terminator.
		if (size_t(x) < columns.size())
			for (const PatchPost &post : columns[size_t(x)])
			{
				lump.push_back(post.TopDelta);
				// The length byte keeps only the low 8 bits of the pixel count. The zero bytes on
				// either side of the pixels are the post's padding bytes.
				lump.push_back(uint8_t(post.Pixels.size()));
				lump.push_back(0);
				lump.insert(lump.end(), post.Pixels.begin(), post.Pixels.end());
				lump.push_back(0);
			}
		lump.push_back(0xFF);
	}
	return lump;
}

Bytes SolidPatch(int width, int height, uint8_t value, int left, int top)
{
	std::vector<std::vector<PatchPost>> columns(static_cast<size_t>(width));
	for (auto &column : columns)
		column.push_back({0, Bytes(size_t(height), value)});
	return EncodePatch(width, height, left, top, columns);
}

Bytes PixelPatch(int width, int height, const std::vector<uint8_t> &columnmajor, int left, int top)
{
	// Runs of opaque pixels become posts.
	std::vector<std::vector<PatchPost>> columns(static_cast<size_t>(width));
	for (int x = 0; x < width; x++)
	{
		int y = 0;
		while (y < height)
		{
			// Pixels are column-major at x * height + y, so with height 4 the pixel (1, 2) is at
			// index 6.
			if (columnmajor[size_t(x) * height + y] == 0)
			{
				y++;
				continue;
			}
			// The top delta byte keeps only the low 8 bits of y.
			PatchPost post{uint8_t(y), {}};
			while (y < height && columnmajor[size_t(x) * height + y] != 0)
				post.Pixels.push_back(columnmajor[size_t(x) * height + y++]);
			columns[size_t(x)].push_back(post);
		}
	}
	return EncodePatch(width, height, left, top, columns);
}

Bytes PnamesLump(const std::vector<std::string> &names)
{
	return PnamesLump(names, int32_t(names.size()));
}

Bytes PnamesLump(const std::vector<std::string> &names, int32_t count)
{
	Bytes lump;
	AppendLittle32(lump, uint32_t(count));
	for (const std::string &name : names)
		for (size_t i = 0; i < 8; i++)
			lump.push_back(i < name.size() ? uint8_t(name[i]) : 0);
	return lump;
}

Bytes TextureDirectory(const std::vector<TextureRecord> &records, bool compact)
{
	Bytes lump;
	AppendLittle32(lump, uint32_t(records.size()));
	// The table starts at 4, right after the count. Its slots stay zero until each record begins.
	const size_t table = lump.size();
	lump.resize(table + 4 * records.size());
	auto put16 = [&](int16_t value) {
		lump.push_back(uint8_t(value));
		lump.push_back(uint8_t(uint16_t(value) >> 8));
	};
	for (size_t r = 0; r < records.size(); r++)
	{
		const TextureRecord &rec = records[r];
		PutLittle32(lump, table + 4 * r, uint32_t(lump.size()));
		for (size_t i = 0; i < 8; i++)
			lump.push_back(i < rec.Name.size() ? uint8_t(rec.Name[i]) : 0);
		put16(int16_t(rec.Flags));
		lump.push_back(rec.ScaleX);
		lump.push_back(rec.ScaleY);
		put16(rec.Width);
		put16(rec.Height);
		// A set Count lets the stored count differ from the number of patch entries actually
		// written.
		const int16_t count = rec.HasCount ? rec.Count : int16_t(rec.Patches.size());
		if (!compact)
		{
			// The standard layout adds a zero int16 at record offset 16 and Field18 at offset 18;
			// the compact layout drops both.
			put16(0);
			put16(rec.Field18);
		}
		put16(count);
		for (const TextureRecord::Patch &patch : rec.Patches)
		{
			put16(patch.X);
			put16(patch.Y);
			put16(patch.Index);
			if (!compact)
			{
				// The last two int16s of a standard 10-byte patch entry are always written as 1
				// and 0.
				put16(1);
				put16(0);
			}
		}
	}
	return lump;
}
