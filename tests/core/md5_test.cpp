/*
 * Tests an MD5 context against known digests: fixed texts, patterned data at lengths near the
 * padding boundaries, input split into pieces, wiping of the context after Final, and input drawn
 * from a FileReader that delivers less than asked. Helpers hash a byte vector with one Update and
 * turn the 16-byte digest into lowercase hex, which is compared with the expected strings. A
 * context takes Update calls and then one Final. Using it again after Final needs Init.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/md5.h"

namespace
{

std::string Md5Hex(const uint8_t digest[16])
{
	std::string out;
	char byte[3];
	for (int i = 0; i < 16; i++)
	{
		// Each byte becomes two lowercase hex digits. The 3-byte buffer also holds the NUL, so the
		// digest gives 32 characters.
		snprintf(byte, sizeof(byte), "%02x", digest[i]);
		out += byte;
	}
	return out;
}

std::string Digest(const std::vector<uint8_t> &data)
{
	MD5Context md5;
	md5.Update(data.data(), unsigned(data.size()));
	uint8_t digest[16];
	md5.Final(digest);
	return Md5Hex(digest);
}

std::vector<uint8_t> Md5Bytes(const char *text)
{
	// Copies the text without its terminating NUL, so "" gives an empty vector.
	return std::vector<uint8_t>(text, text + strlen(text));
}

// A byte pattern that is not the same in every block.
std::vector<uint8_t> Pattern(size_t n)
{
	std::vector<uint8_t> data(n);
	for (size_t i = 0; i < n; i++)
		data[i] = uint8_t(i * 7 + 3);
	return data;
}

TEST(MD5Test, RFC1321Suite)
{
	struct Case
	{
		const char *input;
		const char *digest;
	};
	const Case cases[] = {
		{ "", "d41d8cd98f00b204e9800998ecf8427e" },
		{ "a", "0cc175b9c0f1b6a831c399e269772661" },
		{ "abc", "900150983cd24fb0d6963f7d28e17f72" },
		{ "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
		{ "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
		{ "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
		{ "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
		  "57edf4a22be3c955ac49da2e2107b67a" },
	};
	for (const Case &c : cases)
		EXPECT_EQ(Digest(Md5Bytes(c.input)), c.digest) << '"' << c.input << '"';
}

// Lengths around the point where the end marker and the length no longer
// fit the last block (56 to 63 bytes left) and need one block more.
TEST(MD5Test, TailLengths)
{
	struct Case
	{
		size_t length;
		const char *digest;
	};
	const Case cases[] = {
		{ 55, "52c0e574e1198de5fe3f8f11440dcb1b" },
		{ 56, "46c9907fc908ee68b1e7b8e71286a518" },
		{ 57, "1c805dd236c35cab25fcb1bc73802c51" },
		{ 60, "88cedcdc923e0dc7346f92cc4cee4179" },
		{ 63, "a62f6d59e837867693f042f5b8f5a236" },
		{ 64, "7160b8fb5e9e4023d549c3971fbaeead" },
		{ 119, "e84905d4214f4d1ca56c2cdcc152b143" },
		{ 120, "e3eb5a6c8669ea01a8c185b8abc8a5dc" },
		{ 127, "acce2474d6cc8302120d09c818d17ef7" },
		{ 128, "10b2da1a82f16d99a81a7203fe9f02cb" },
	};
	for (const Case &c : cases)
		EXPECT_EQ(Digest(Pattern(c.length)), c.digest) << c.length << " bytes";
}

TEST(MD5Test, PiecesGiveTheSameDigestAsTheWhole)
{
	std::vector<uint8_t> data = Pattern(300);
	std::string whole = Digest(data);
	// The sizes fall below, at and above the 64-byte MD5 block, so partial blocks must carry over
	// between Update calls.
	for (size_t piece : { 1u, 3u, 63u, 64u, 65u, 200u })
	{
		MD5Context md5;
		for (size_t at = 0; at < data.size(); at += piece)
			md5.Update(data.data() + at, unsigned(std::min(piece, data.size() - at)));
		uint8_t digest[16];
		md5.Final(digest);
		EXPECT_EQ(Md5Hex(digest), whole) << "pieces of " << piece;
	}
}

TEST(MD5Test, FinalWipesTheContext)
{
	MD5Context md5;
	md5.Update(Md5Bytes("abc").data(), 3);
	uint8_t digest[16];
	md5.Final(digest);
	// Views the whole object as bytes, so every member, buffered input included, must be zero
	// after Final.
	const uint8_t *raw = reinterpret_cast<const uint8_t *>(&md5);
	for (size_t i = 0; i < sizeof(md5); i++)
		ASSERT_EQ(raw[i], 0) << "byte " << i;
	// Init is required after the wipe. The empty-input digest then shows the context starts fresh.
	md5.Init();
	md5.Final(digest);
	EXPECT_EQ(Md5Hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
}

// Delivers its bytes in small pieces and then nothing, as a file that
// shrank after its length was taken would.
class DryingReader : public FileReader
{
public:
	explicit DryingReader(std::vector<uint8_t> data) : Data(std::move(data)) {}
	long Read(void *buffer, long len) override
	{
		Calls++;
		// Each call yields at most 1000 bytes and never reads past the end. Once Pos reaches the
		// end, it returns 0.
		long n = std::min<long>({ len, 1000, long(Data.size() - Pos) });
		memcpy(buffer, Data.data() + Pos, size_t(n));
		Pos += size_t(n);
		return n;
	}
	std::vector<uint8_t> Data;
	size_t Pos = 0;
	int Calls = 0;
};

TEST(MD5Test, ReaderInputStopsWhenTheReaderRunsDry)
{
	std::vector<uint8_t> data = Pattern(20000);
	DryingReader reader(data);
	MD5Context md5;
	// More than the reader has: the hash covers what it delivered.
	md5.Update(&reader, 50000);
	uint8_t digest[16];
	md5.Final(digest);
	EXPECT_EQ(Md5Hex(digest), Digest(data));
	// Twenty calls deliver 1000 bytes each, and a 21st call returns 0, which ends the reading.
	EXPECT_EQ(reader.Calls, 21);

	DryingReader part(data);
	MD5Context md5b;
	// The request ends partway through a piece: twelve pieces of 1000, then 345 bytes.
	md5b.Update(&part, 12345);
	md5b.Final(digest);
	EXPECT_EQ(Md5Hex(digest), Digest(std::vector<uint8_t>(data.begin(), data.begin() + 12345)));
}

} // namespace
