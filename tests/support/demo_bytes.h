#pragma once
// Demo files byte by byte: big-endian fields, chunks and the form around
// them, for fixtures written in a test and for reading a recorded file back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace DemoBytes
{

inline std::string Word(int value)
{
	return {char((value >> 8) & 0xFF), char(value & 0xFF)};
}

inline std::string Long(int value)
{
	const uint32_t v = uint32_t(value);
	return {char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
}

inline int ReadLong(const std::string &bytes, size_t at)
{
	uint32_t v = 0;
	for (size_t i = 0; i < 4; i++)
		v = (v << 8) | uint8_t(bytes.at(at + i));
	return int(v);
}

// Id, length, data and a zero after odd data.
inline std::string Chunk(const std::string &id, const std::string &data)
{
	std::string chunk = id + Long(int(data.size())) + data;
	if (data.size() & 1)
		chunk += '\0';
	return chunk;
}

inline std::string Form(const std::string &chunks)
{
	return "FORM" + Long(int(chunks.size() + 4)) + "YDEM" + chunks;
}

// Two hexadecimal digits a byte, for readable differences.
inline std::string Hex(const std::string &bytes)
{
	std::string text;
	char digits[4];
	for (unsigned char c : bytes)
	{
		snprintf(digits, sizeof(digits), "%02X ", c);
		text += digits;
	}
	return text;
}

struct FChunk
{
	std::string id;
	std::string data;
};

// The chunks of a well-formed demo file, in order; a failed check of the
// form leaves the list empty.
inline std::vector<FChunk> ReadForm(const std::string &file)
{
	std::vector<FChunk> chunks;
	EXPECT_GE(file.size(), 12u);
	if (file.size() < 12 || file.compare(0, 4, "FORM") != 0 || file.compare(8, 4, "YDEM") != 0)
	{
		ADD_FAILURE() << "not a demo form";
		return chunks;
	}
	EXPECT_EQ(size_t(ReadLong(file, 4)), file.size() - 8);
	size_t at = 12;
	while (at + 8 <= file.size())
	{
		const size_t length = size_t(ReadLong(file, at + 4));
		if (at + 8 + length > file.size())
		{
			ADD_FAILURE() << "a chunk runs past the file";
			return {};
		}
		chunks.push_back({file.substr(at, 4), file.substr(at + 8, length)});
		at += 8 + length + (length & 1);
		if (length & 1)
		{
			EXPECT_EQ(file[at - 1], '\0');
		}
	}
	EXPECT_EQ(at, file.size());
	return chunks;
}

} // namespace DemoBytes
