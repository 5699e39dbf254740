#pragma once
// MD5 message digests (RFC 1321): file fingerprints for the lump directory
// and map checksums.

#include <cstdint>

class FileReader;

class MD5Context
{
public:
	MD5Context() { Init(); }

	void Init();
	void Update(const uint8_t *buf, unsigned len);
	// Reads up to len bytes from the reader and hashes what it delivers; a
	// reader that runs dry ends the input early.
	void Update(FileReader *file, unsigned len);
	// Writes the 16-byte digest and wipes the context; Init before reuse.
	void Final(uint8_t digest[16]);

private:
	uint32_t buf[4];    // the chaining words
	uint32_t bytes[2];  // bytes hashed so far, low half first
	uint32_t in[16];    // the block being filled, as bytes in memory order
};

// The compression function of one 64-byte block; in holds the block read as
// sixteen little-endian words.
void MD5Transform(uint32_t buf[4], const uint32_t in[16]);
