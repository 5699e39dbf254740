// MD5 after RFC 1321. The byte order of the block words, the length field and
// the digest is little-endian whatever the host, so that digests match the
// published ones and the fingerprints compared against them.

#include "core/md5.h"

#include <algorithm>
#include <cstring>

#include "core/files.h"

namespace
{

// BLOCK_SIZE must stay a power of two, because offsets within a block are taken as count &
// (BLOCK_SIZE - 1).
constexpr unsigned BLOCK_SIZE = 64;
// The piece size of reader and file input.
constexpr unsigned READ_PIECE = 8192;

uint32_t LoadLittle(const uint8_t *p)
{
	return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreLittle(uint8_t *p, uint32_t v)
{
	p[0] = uint8_t(v);
	p[1] = uint8_t(v >> 8);
	p[2] = uint8_t(v >> 16);
	p[3] = uint8_t(v >> 24);
}

// F1 is MD5's selection function (x ? y : z) written as z ^ (x & (y ^ z)), which saves one
// operation. F2 reuses it with the arguments rotated, which gives (z & x) | (~z & y).
constexpr uint32_t F1(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
constexpr uint32_t F2(uint32_t x, uint32_t y, uint32_t z) { return F1(z, x, y); }
constexpr uint32_t F3(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
constexpr uint32_t F4(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

template<uint32_t (*F)(uint32_t, uint32_t, uint32_t)>
inline void Step(uint32_t &w, uint32_t x, uint32_t y, uint32_t z, uint32_t data, int s)
{
	// The data argument already carries the round constant, and s is always between 4 and 23, so
	// the shift by 32 - s stays defined.
	w += F(x, y, z) + data;
	w = (w << s) | (w >> (32 - s));
	w += x;
}

// The block buffer is kept as bytes in arrival order; the transform wants words.
void TransformBlock(uint32_t chain[4], const uint32_t *block)
{
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(block);
	uint32_t words[16];
	for (int i = 0; i < 16; i++)
		words[i] = LoadLittle(bytes + 4 * i);
	MD5Transform(chain, words);
}

} // namespace

void MD5Context::Init()
{
	buf[0] = 0x67452301;
	buf[1] = 0xefcdab89;
	buf[2] = 0x98badcfe;
	buf[3] = 0x10325476;
	bytes[0] = 0;
	bytes[1] = 0;
}

void MD5Context::Update(const uint8_t *data, unsigned len)
{
	if (len == 0)
		return;
	uint32_t used = bytes[0];
	// The 64-bit byte count is kept as two words, and a wrap of the low word carries into the high
	// one. For example, 0xFFFFFFF0 plus 0x20 leaves 0x10, which is below the old value, so
	// bytes[1] is incremented.
	if ((bytes[0] = used + len) < used)
		bytes[1]++;

	uint8_t *block = reinterpret_cast<uint8_t *>(in);
	// This is the room left in the partly filled block. With 70 bytes already hashed, 70 & 63 is
	// 6, so 58 bytes are left.
	unsigned space = BLOCK_SIZE - (used & (BLOCK_SIZE - 1));
	// Input that exactly fills the block is not buffered here; it falls through so that the full
	// block is transformed at once.
	if (space > len)
	{
		memcpy(block + BLOCK_SIZE - space, data, len);
		return;
	}
	memcpy(block + BLOCK_SIZE - space, data, space);
	TransformBlock(buf, in);
	data += space;
	len -= space;

	// Full blocks are still copied into in before being transformed, because TransformBlock reads
	// them byte by byte from there.
	while (len >= BLOCK_SIZE)
	{
		memcpy(block, data, BLOCK_SIZE);
		TransformBlock(buf, in);
		data += BLOCK_SIZE;
		len -= BLOCK_SIZE;
	}
	// Fewer than 64 bytes are left over at this point, and they wait at the start of the block for
	// the next call.
	memcpy(block, data, len);
}

void MD5Context::Update(FileReader *file, unsigned len)
{
	uint8_t buffer[READ_PIECE];
	while (len > 0)
	{
		unsigned want = std::min(len, READ_PIECE);
		long got = file->Read(buffer, long(want));
		// A reader that delivers nothing will never deliver the rest.
		if (got <= 0)
			break;
		// The count is clamped so that a reader reporting more than was asked can never make len
		// wrap below zero.
		unsigned count = std::min(unsigned(got), want);
		Update(buffer, count);
		len -= count;
	}
}

void MD5Context::Final(uint8_t digest[16])
{
	uint8_t *block = reinterpret_cast<uint8_t *>(in);
	// count is the number of bytes sitting in the unfinished block, from 0 to 63; the marker byte
	// always fits behind them.
	unsigned count = bytes[0] & (BLOCK_SIZE - 1);
	uint8_t *p = block + count;
	*p++ = 0x80;

	// The 8-byte length must fit behind the marker; when it does not, the
	// marker's block is padded out and the length gets a block of its own.
	unsigned space = BLOCK_SIZE - 1 - count;
	// For example, count 56 leaves space 7, which is too small for the length. The rest of the
	// block is zeroed, transformed, and a whole new block takes the length.
	if (space < 8)
	{
		memset(p, 0, space);
		TransformBlock(buf, in);
		p = block;
		space = BLOCK_SIZE;
	}
	memset(p, 0, space - 8);

	// The length field is in bits: the low word is bytes[0] << 3, and the high word also takes the
	// three bits shifted out of bytes[0].
	StoreLittle(block + 56, bytes[0] << 3);
	StoreLittle(block + 60, (bytes[1] << 3) | (bytes[0] >> 29));
	TransformBlock(buf, in);

	for (int i = 0; i < 4; i++)
		StoreLittle(digest + 4 * i, buf[i]);

	// Clearing the state means that a Final without a following Init hashes from zeroed words
	// rather than from the finished chain.
	memset(buf, 0, sizeof(buf));
	memset(bytes, 0, sizeof(bytes));
	memset(in, 0, sizeof(in));
}

void MD5Transform(uint32_t buf[4], const uint32_t in[16])
{
	uint32_t a = buf[0];
	uint32_t b = buf[1];
	uint32_t c = buf[2];
	uint32_t d = buf[3];

	// The first round takes the words in order. Later rounds take (1 + 5i), (5 + 3i) and (7i)
	// modulo 16, and the roles of a, b, c and d rotate on every step.
	Step<F1>(a, b, c, d, in[0] + 0xd76aa478, 7);
	Step<F1>(d, a, b, c, in[1] + 0xe8c7b756, 12);
	Step<F1>(c, d, a, b, in[2] + 0x242070db, 17);
	Step<F1>(b, c, d, a, in[3] + 0xc1bdceee, 22);
	Step<F1>(a, b, c, d, in[4] + 0xf57c0faf, 7);
	Step<F1>(d, a, b, c, in[5] + 0x4787c62a, 12);
	Step<F1>(c, d, a, b, in[6] + 0xa8304613, 17);
	Step<F1>(b, c, d, a, in[7] + 0xfd469501, 22);
	Step<F1>(a, b, c, d, in[8] + 0x698098d8, 7);
	Step<F1>(d, a, b, c, in[9] + 0x8b44f7af, 12);
	Step<F1>(c, d, a, b, in[10] + 0xffff5bb1, 17);
	Step<F1>(b, c, d, a, in[11] + 0x895cd7be, 22);
	Step<F1>(a, b, c, d, in[12] + 0x6b901122, 7);
	Step<F1>(d, a, b, c, in[13] + 0xfd987193, 12);
	Step<F1>(c, d, a, b, in[14] + 0xa679438e, 17);
	Step<F1>(b, c, d, a, in[15] + 0x49b40821, 22);

	Step<F2>(a, b, c, d, in[1] + 0xf61e2562, 5);
	Step<F2>(d, a, b, c, in[6] + 0xc040b340, 9);
	Step<F2>(c, d, a, b, in[11] + 0x265e5a51, 14);
	Step<F2>(b, c, d, a, in[0] + 0xe9b6c7aa, 20);
	Step<F2>(a, b, c, d, in[5] + 0xd62f105d, 5);
	Step<F2>(d, a, b, c, in[10] + 0x02441453, 9);
	Step<F2>(c, d, a, b, in[15] + 0xd8a1e681, 14);
	Step<F2>(b, c, d, a, in[4] + 0xe7d3fbc8, 20);
	Step<F2>(a, b, c, d, in[9] + 0x21e1cde6, 5);
	Step<F2>(d, a, b, c, in[14] + 0xc33707d6, 9);
	Step<F2>(c, d, a, b, in[3] + 0xf4d50d87, 14);
	Step<F2>(b, c, d, a, in[8] + 0x455a14ed, 20);
	Step<F2>(a, b, c, d, in[13] + 0xa9e3e905, 5);
	Step<F2>(d, a, b, c, in[2] + 0xfcefa3f8, 9);
	Step<F2>(c, d, a, b, in[7] + 0x676f02d9, 14);
	Step<F2>(b, c, d, a, in[12] + 0x8d2a4c8a, 20);

	Step<F3>(a, b, c, d, in[5] + 0xfffa3942, 4);
	Step<F3>(d, a, b, c, in[8] + 0x8771f681, 11);
	Step<F3>(c, d, a, b, in[11] + 0x6d9d6122, 16);
	Step<F3>(b, c, d, a, in[14] + 0xfde5380c, 23);
	Step<F3>(a, b, c, d, in[1] + 0xa4beea44, 4);
	Step<F3>(d, a, b, c, in[4] + 0x4bdecfa9, 11);
	Step<F3>(c, d, a, b, in[7] + 0xf6bb4b60, 16);
	Step<F3>(b, c, d, a, in[10] + 0xbebfbc70, 23);
	Step<F3>(a, b, c, d, in[13] + 0x289b7ec6, 4);
	Step<F3>(d, a, b, c, in[0] + 0xeaa127fa, 11);
	Step<F3>(c, d, a, b, in[3] + 0xd4ef3085, 16);
	Step<F3>(b, c, d, a, in[6] + 0x04881d05, 23);
	Step<F3>(a, b, c, d, in[9] + 0xd9d4d039, 4);
	Step<F3>(d, a, b, c, in[12] + 0xe6db99e5, 11);
	Step<F3>(c, d, a, b, in[15] + 0x1fa27cf8, 16);
	Step<F3>(b, c, d, a, in[2] + 0xc4ac5665, 23);

	Step<F4>(a, b, c, d, in[0] + 0xf4292244, 6);
	Step<F4>(d, a, b, c, in[7] + 0x432aff97, 10);
	Step<F4>(c, d, a, b, in[14] + 0xab9423a7, 15);
	Step<F4>(b, c, d, a, in[5] + 0xfc93a039, 21);
	Step<F4>(a, b, c, d, in[12] + 0x655b59c3, 6);
	Step<F4>(d, a, b, c, in[3] + 0x8f0ccc92, 10);
	Step<F4>(c, d, a, b, in[10] + 0xffeff47d, 15);
	Step<F4>(b, c, d, a, in[1] + 0x85845dd1, 21);
	Step<F4>(a, b, c, d, in[8] + 0x6fa87e4f, 6);
	Step<F4>(d, a, b, c, in[15] + 0xfe2ce6e0, 10);
	Step<F4>(c, d, a, b, in[6] + 0xa3014314, 15);
	Step<F4>(b, c, d, a, in[13] + 0x4e0811a1, 21);
	Step<F4>(a, b, c, d, in[4] + 0xf7537e82, 6);
	Step<F4>(d, a, b, c, in[11] + 0xbd3af235, 10);
	Step<F4>(c, d, a, b, in[2] + 0x2ad7d2bb, 15);
	Step<F4>(b, c, d, a, in[9] + 0xeb86d391, 21);

	// The chaining words are added to the round output, not replaced by it.
	buf[0] += a;
	buf[1] += b;
	buf[2] += c;
	buf[3] += d;
}
