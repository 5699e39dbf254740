#pragma once
// Processor detection and the vector palette-blending loops.

#include <cstdint>

struct PalEntry; // four bytes in memory order blue, green, red, fourth byte

// What CPUID reports about the processor, in the order the leaves give it.
struct CPUInfo
{
	char VendorID[16];  // leaf 0: EBX, EDX, ECX, zero-terminated
	char CPUString[48]; // leaves 0x80000002-4: the brand string
	uint8_t Stepping;   // leaf 1 EAX bits 0-3
	uint8_t Model;      // bits 4-7, the extended model above them for families 6 and 15
	uint8_t Family;     // bits 8-11, plus the extended family for family 15
	uint8_t Type;       // bits 12-13
	uint32_t BrandIndex; // leaf 1 EBX: brand index, cache-line count, APIC id
	uint32_t FeatureECX; // leaf 1 feature flags
	uint32_t FeatureEDX;
	uint32_t AMDFeatureEDX; // leaf 0x80000001 EDX (AMD only)
	uint8_t AMDStepping;    // leaf 0x80000001 EAX, decoded like leaf 1 (AMD only)
	uint8_t AMDModel;
	uint8_t AMDFamily;
	uint8_t bIsAMD;         // vendor is "AuthenticAMD"
	uint32_t CacheInfo;     // byte 0: level-1 data cache-line size in bytes

	int DataL1LineSize() const { return CacheInfo & 0xFF; }
	bool HasMMX() const { return (FeatureEDX >> 23) & 1; }
	bool HasSSE() const { return (FeatureEDX >> 25) & 1; }
	bool HasSSE2() const { return (FeatureEDX >> 26) & 1; }
	bool HasSSE3() const { return FeatureECX & 1; }
	bool HasSSSE3() const { return (FeatureECX >> 9) & 1; }
	bool HasSSE41() const { return (FeatureECX >> 19) & 1; }
	bool HasSSE42() const { return (FeatureECX >> 20) & 1; }
	bool HasMMXPlus() const { return (AMDFeatureEDX >> 22) & 1; }
	bool Has3DNow() const { return (AMDFeatureEDX >> 31) & 1; }
	bool Has3DNowPlus() const { return (AMDFeatureEDX >> 30) & 1; }
};

extern CPUInfo CPU;

void CheckCPUID(CPUInfo *cpu);
void DumpCPUInfo(const CPUInfo *cpu);

// Blend count palette entries of from toward (r, g, b) by a/256 into to:
// (in * (256 - a) + colour * a) >> 8 per colour byte, the fourth byte kept.
// a is 0 to 256; from and to may be the same array.
// The MMX loop takes two entries a step (count/2 steps), the SSE2 loop four
// (count/4 steps); callers pass a multiple of 4.
void DoBlending_MMX(const PalEntry *from, PalEntry *to, int count, int r, int g, int b, int a);
void DoBlending_SSE2(const PalEntry *from, PalEntry *to, int count, int r, int g, int b, int a);
