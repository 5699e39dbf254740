#pragma once
// What an object writes into a savegame, as text, and a check of the order
// of its keys.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "objects/serializer.h"
#include "support/compressed_text.h"

inline std::string SavedText(DObject *object)
{
	FSerializer writer;
	EXPECT_TRUE(writer.OpenWriter(false));
	object->Serialize(writer);
	FCompressedBuffer buffer = writer.GetCompressedOutput();
	std::string text = Unpack(buffer);
	delete[] buffer.Payload;
	return text;
}

// Each key appears after the one before it.
inline void ExpectKeysInOrder(const std::string &text, std::initializer_list<const char *> keys)
{
	size_t at = 0;
	for (const char *key : keys)
	{
		const size_t found = text.find("\"" + std::string(key) + "\"", at);
		ASSERT_NE(found, std::string::npos) << key << " in order in " << text;
		at = found;
	}
}
