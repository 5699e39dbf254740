// Paul Hsieh's SuperFastHash, except that the running hash starts at 0 rather
// than at the length: the keys stored in data tables were made that way.

#include "core/superfasthash.h"

#include <cctype>
#include <cstring>

namespace
{
struct AsIs
{
	static uint32_t Byte(const char *p) { return (unsigned char)*p; }
};

struct Lower
{
	static uint32_t Byte(const char *p) { return (unsigned char)tolower((unsigned char)*p); }
};

template<class Map> uint32_t Get16Bits(const char *p)
{
	return Map::Byte(p) | (Map::Byte(p + 1) << 8);
}

// The published algorithm adds a lone trailing byte as a signed char.
template<class Map> uint32_t SignedByte(const char *p)
{
	return (uint32_t)(int32_t)(signed char)Map::Byte(p);
}

template<class Map> uint32_t Hash(const char *data, size_t len)
{
	if (data == nullptr || len == 0)
		return 0;

	uint32_t hash = 0;
	size_t rem = len & 3;
	for (len >>= 2; len > 0; len--)
	{
		hash += Get16Bits<Map>(data);
		uint32_t tmp = (Get16Bits<Map>(data + 2) << 11) ^ hash;
		hash = (hash << 16) ^ tmp;
		data += 4;
		hash += hash >> 11;
	}

	switch (rem)
	{
	case 3:
		hash += Get16Bits<Map>(data);
		hash ^= hash << 16;
		hash ^= SignedByte<Map>(data + 2) << 18;
		hash += hash >> 11;
		break;
	case 2:
		hash += Get16Bits<Map>(data);
		hash ^= hash << 11;
		hash += hash >> 17;
		break;
	case 1:
		hash += SignedByte<Map>(data);
		hash ^= hash << 10;
		hash += hash >> 1;
		break;
	}

	// Final avalanche.
	hash ^= hash << 3;
	hash += hash >> 5;
	hash ^= hash << 4;
	hash += hash >> 17;
	hash ^= hash << 25;
	hash += hash >> 6;
	return hash;
}
}

uint32_t SuperFastHash(const char *data, size_t len)
{
	return Hash<AsIs>(data, len);
}

uint32_t SuperFastHashI(const char *data, size_t len)
{
	return Hash<Lower>(data, len);
}

uint32_t MakeKey(const char *s)
{
	if (s == nullptr)
		return 0;
	return SuperFastHashI(s, strlen(s));
}

uint32_t MakeKey(const char *s, size_t len)
{
	return SuperFastHashI(s, len);
}
