// Processor detection through CPUID and the vector palette-blending loops.
// The report of what was found, DumpCPUInfo, is printed by the platform
// layer, which knows whether the program runs in batch mode.

#include "core/x86.h"

#include <cpuid.h>
#include <cstring>
#include <emmintrin.h>
#include <mmintrin.h>

CPUInfo CPU;

namespace
{
struct CPUIDRegs
{
	uint32_t eax, ebx, ecx, edx;
};

CPUIDRegs QueryCPUID(uint32_t leaf)
{
	CPUIDRegs r;
	__cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
	return r;
}

// The stepping, model and family fields of leaf 1 EAX, the same layout as
// leaf 0x80000001 EAX.
void DecodeSignature(uint32_t eax, uint8_t &stepping, uint8_t &model, uint8_t &family)
{
	uint32_t basefamily = (eax >> 8) & 0xF;
	stepping = eax & 0xF;
	model = (eax >> 4) & 0xF;
	if (basefamily == 6 || basefamily == 15)
		model |= ((eax >> 16) & 0xF) << 4;
	family = basefamily;
	if (basefamily == 15)
		family = 15 + ((eax >> 20) & 0xFF);
}
} // namespace

// CPUID always exists on x86-64, so the old test of the flags register's
// bit 21 is gone.
void CheckCPUID(CPUInfo *cpu)
{
	memset(cpu, 0, sizeof(*cpu));
	cpu->CacheInfo = 32;

	CPUIDRegs r = QueryCPUID(0);
	memcpy(cpu->VendorID + 0, &r.ebx, 4);
	memcpy(cpu->VendorID + 4, &r.edx, 4);
	memcpy(cpu->VendorID + 8, &r.ecx, 4);
	cpu->bIsAMD = strcmp(cpu->VendorID, "AuthenticAMD") == 0;

	r = QueryCPUID(1);
	cpu->BrandIndex = r.ebx;
	cpu->FeatureECX = r.ecx;
	cpu->FeatureEDX = r.edx;
	if (r.edx & (1u << 19)) // CLFLUSH: EBX bits 8-15 give the line in quadwords
		cpu->CacheInfo = ((r.ebx >> 8) & 0xFF) * 8;
	DecodeSignature(r.eax, cpu->Stepping, cpu->Model, cpu->Family);
	cpu->Type = (r.eax >> 12) & 3;

	uint32_t maxext = QueryCPUID(0x80000000).eax;
	if (maxext > 0x80000003)
	{
		for (uint32_t i = 0; i < 3; i++)
		{
			r = QueryCPUID(0x80000002 + i);
			memcpy(cpu->CPUString + i * 16 + 0, &r.eax, 4);
			memcpy(cpu->CPUString + i * 16 + 4, &r.ebx, 4);
			memcpy(cpu->CPUString + i * 16 + 8, &r.ecx, 4);
			memcpy(cpu->CPUString + i * 16 + 12, &r.edx, 4);
		}
	}

	if (cpu->bIsAMD)
	{
		if (maxext > 0x80000004)
			cpu->CacheInfo = QueryCPUID(0x80000005).ecx; // low byte: L1 data line size
		if (maxext > 0x80000000)
		{
			r = QueryCPUID(0x80000001);
			DecodeSignature(r.eax, cpu->AMDStepping, cpu->AMDModel, cpu->AMDFamily);
			cpu->AMDFeatureEDX = r.edx;
		}
	}
}

//==========================================================================
//
// Blending in 16-bit lanes: in * (256 - a) + colour * a never exceeds
// 255 * 256, so the products and the sum fit unsigned 16 bits. The fourth
// byte has weight 256 and colour 0, which carries it over unchanged.
//
//==========================================================================

void DoBlending_MMX(const PalEntry *from, PalEntry *to, int count, int r, int g, int b, int a)
{
	const uint8_t *src = reinterpret_cast<const uint8_t *>(from);
	uint8_t *dest = reinterpret_cast<uint8_t *>(to);

	__m64 colour = _mm_setr_pi16((short)(b * a), (short)(g * a), (short)(r * a), 0);
	__m64 weight = _mm_subs_pu16(_mm_set1_pi16(256), _mm_setr_pi16((short)a, (short)a, (short)a, 0));
	__m64 zero = _mm_setzero_si64();

	for (int step = count / 2; step > 0; step--)
	{
		__m64 in;
		memcpy(&in, src, sizeof(in));
		__m64 lo = _mm_unpacklo_pi8(in, zero);
		__m64 hi = _mm_unpackhi_pi8(in, zero);
		lo = _mm_srli_pi16(_mm_adds_pu16(_mm_mullo_pi16(lo, weight), colour), 8);
		hi = _mm_srli_pi16(_mm_adds_pu16(_mm_mullo_pi16(hi, weight), colour), 8);
		__m64 out = _mm_packs_pu16(lo, hi);
		memcpy(dest, &out, sizeof(out));
		src += 8;
		dest += 8;
	}
	_mm_empty();
}

namespace
{
template<bool aligned>
void BlendSSE2(const uint8_t *src, uint8_t *dest, int steps, __m128i colour, __m128i weight)
{
	const __m128i zero = _mm_setzero_si128();
	for (; steps > 0; steps--)
	{
		__m128i in = aligned ? _mm_load_si128((const __m128i *)src) : _mm_loadu_si128((const __m128i *)src);
		__m128i lo = _mm_unpacklo_epi8(in, zero);
		__m128i hi = _mm_unpackhi_epi8(in, zero);
		lo = _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(lo, weight), colour), 8);
		hi = _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(hi, weight), colour), 8);
		__m128i out = _mm_packus_epi16(lo, hi);
		if (aligned)
			_mm_store_si128((__m128i *)dest, out);
		else
			_mm_storeu_si128((__m128i *)dest, out);
		src += 16;
		dest += 16;
	}
}
} // namespace

void DoBlending_SSE2(const PalEntry *from, PalEntry *to, int count, int r, int g, int b, int a)
{
	const uint8_t *src = reinterpret_cast<const uint8_t *>(from);
	uint8_t *dest = reinterpret_cast<uint8_t *>(to);

	short cb = (short)(b * a), cg = (short)(g * a), cr = (short)(r * a), sa = (short)a;
	__m128i colour = _mm_setr_epi16(cb, cg, cr, 0, cb, cg, cr, 0);
	__m128i weight = _mm_subs_epu16(_mm_set1_epi16(256), _mm_setr_epi16(sa, sa, sa, 0, sa, sa, sa, 0));

	if ((((uintptr_t)src | (uintptr_t)dest) & 15) == 0)
		BlendSSE2<true>(src, dest, count / 4, colour, weight);
	else
		BlendSSE2<false>(src, dest, count / 4, colour, weight);
}
