#pragma once
// The text a compressed buffer holds, as the serializer and the savegame
// code hand it out: stored or deflated without a header.

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "resourcefiles/resourcefile.h"

inline std::string Unpack(const FCompressedBuffer &buffer)
{
	if (buffer.ZipMethod == 0)
		return std::string(buffer.Payload, buffer.UnpackedSize);
	std::string text(buffer.UnpackedSize, '\0');
	z_stream stream = {};
	inflateInit2(&stream, -15);
	stream.next_in = reinterpret_cast<Bytef *>(buffer.Payload);
	stream.avail_in = buffer.PackedSize;
	stream.next_out = reinterpret_cast<Bytef *>(text.data());
	stream.avail_out = uInt(text.size());
	int err = inflate(&stream, Z_FINISH);
	inflateEnd(&stream);
	EXPECT_EQ(err, Z_STREAM_END);
	EXPECT_EQ(stream.total_out, text.size());
	return text;
}
