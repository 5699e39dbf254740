#pragma once
// The GUID layout shared by GUID console variables and GUID formatting.

#include <cstdint>

// 16 bytes: a 32-bit number, two 16-bit numbers and eight bytes.
struct _GUID
{
	uint32_t Data1;
	uint16_t Data2;
	uint16_t Data3;
	uint8_t Data4[8];
};
