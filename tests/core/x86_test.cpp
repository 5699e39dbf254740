/*
 * Checks the x86 support code three ways: CheckCPUID is compared with the first processor listed
 * in /proc/cpuinfo; DumpCPUInfo's printed summary is captured from stdout for hand-filled CPUInfo
 * records, and is expected to be silent while batchrun is set; DoBlending_MMX and DoBlending_SSE2
 * are compared with the scalar Blend formula over every alpha, several counts and misaligned
 * offsets. The blending tests share the Palette buffer, whose entries beyond the blended range
 * hold a guard pattern, so a write outside the range shows up as a mismatch.
 */
#include "core/x86.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program/d_main.h"

namespace
{

//==========================================================================
//
// Detection, against the kernel's view of the same processor
//
//==========================================================================

// The fields of the first processor in /proc/cpuinfo.
std::map<std::string, std::string> ReadCpuinfo()
{
	std::map<std::string, std::string> fields;
	std::ifstream in("/proc/cpuinfo");
	std::string line;
	// Reading stops at the first empty line, which ends the first processor's block, so later
	// processors cannot overwrite its keys.
	while (std::getline(in, line) && !line.empty())
	{
		size_t colon = line.find(':');
		if (colon == std::string::npos)
			continue;
		std::string key = line.substr(0, colon);
		// Keys may be padded with spaces or tabs before the colon, so "vendor_id\t: GenuineIntel"
		// gives the key "vendor_id".
		key.erase(key.find_last_not_of(" \t") + 1);
		std::string value = colon + 1 < line.size() ? line.substr(colon + 1) : "";
		// On an all-blank value find_first_not_of returns npos, and erase(0, npos) leaves an empty
		// string.
		value.erase(0, value.find_first_not_of(' '));
		fields[key] = value;
	}
	return fields;
}

std::string Trimmed(const char *text, size_t size)
{
	// strnlen stops at the field size, so a field filled to the end with no terminator is still
	// read safely.
	std::string s(text, strnlen(text, size));
	s.erase(0, s.find_first_not_of(' '));
	// An all-blank field gives npos + 1 == 0 here, which erases everything.
	s.erase(s.find_last_not_of(' ') + 1);
	return s;
}

TEST(CPUID, AgreesWithTheKernel)
{
	auto info = ReadCpuinfo();
	// The engine runs on x86-64 Linux, whose kernel always lists the CPU.
	ASSERT_NE(info.count("vendor_id"), 0u) << "no vendor in /proc/cpuinfo";

	CPUInfo cpu;
	// Filling with 0xAA makes any byte CheckCPUID leaves unwritten show up, for example a
	// VendorID[12] that is not 0.
	memset(&cpu, 0xAA, sizeof(cpu)); // everything must be written
	CheckCPUID(&cpu);

	EXPECT_EQ(Trimmed(cpu.VendorID, sizeof(cpu.VendorID)), info["vendor_id"]);
	// Twelve vendor characters are followed by a terminator in the thirteenth byte.
	EXPECT_EQ(cpu.VendorID[12], 0);
	// Sandboxes and hypervisors rewrite the kernel's "model name", so the
	// brand string is only checked for form: printable, ended in its field.
	std::string brand = Trimmed(cpu.CPUString, sizeof(cpu.CPUString));
	EXPECT_FALSE(brand.empty());
	for (char c : brand)
		EXPECT_TRUE(c >= 32 && c < 127) << brand;
	EXPECT_EQ(std::to_string(cpu.Family), info["cpu family"]);
	EXPECT_EQ(std::to_string(cpu.Stepping), info["stepping"]);
	// The extended model counts for base families 6 and 15, which covers
	// every processor the kernel reports in this form.
	EXPECT_EQ(std::to_string(cpu.Model), info["model"]);

	bool amd = info["vendor_id"] == "AuthenticAMD";
	EXPECT_EQ(cpu.bIsAMD, amd ? 1 : 0);
	// The line size is compared only for Intel, and only when the kernel lists a "clflush size".
	if (info["vendor_id"] == "GenuineIntel" && info.count("clflush size"))
	{
		EXPECT_EQ(std::to_string(cpu.DataL1LineSize()), info["clflush size"]);
	}
	if (amd)
	{
		// Leaf 0x80000001 repeats the signature of leaf 1 on AMD processors.
		EXPECT_EQ(cpu.AMDFamily, cpu.Family);
		EXPECT_EQ(cpu.AMDModel, cpu.Model);
		EXPECT_EQ(cpu.AMDStepping, cpu.Stepping);
	}
	else
	{
		// On other vendors the AMD-leaf fields are expected to stay zero.
		EXPECT_EQ(cpu.AMDFeatureEDX, 0u);
		EXPECT_EQ(cpu.AMDFamily, 0);
	}
	EXPECT_GT(cpu.DataL1LineSize(), 0);

	std::set<std::string> flags;
	std::istringstream words(info["flags"]);
	for (std::string w; words >> w;)
		flags.insert(w);
	struct Flag
	{
		const char *kernel;
		bool ours;
	};
	// clflush has no accessor, so it is read directly from bit 19 of FeatureEDX.
	const Flag features[] = {
		{ "mmx", cpu.HasMMX() }, { "sse", cpu.HasSSE() }, { "sse2", cpu.HasSSE2() },
		{ "pni", cpu.HasSSE3() }, { "ssse3", cpu.HasSSSE3() }, { "sse4_1", cpu.HasSSE41() },
		{ "sse4_2", cpu.HasSSE42() }, { "clflush", ((cpu.FeatureEDX >> 19) & 1) != 0 },
	};
	for (const Flag &f : features)
		EXPECT_EQ(f.ours, flags.count(f.kernel) != 0) << f.kernel;
	if (amd)
	{
		EXPECT_EQ(cpu.HasMMXPlus(), flags.count("mmxext") != 0);
		EXPECT_EQ(cpu.Has3DNow(), flags.count("3dnow") != 0);
		EXPECT_EQ(cpu.Has3DNowPlus(), flags.count("3dnowext") != 0);
	}
}

//==========================================================================
//
// The printed summary, from filled-in records
//
//==========================================================================

CPUInfo Record(const char *vendor, const char *brand)
{
	CPUInfo cpu;
	// Zeroing first means every field the helpers do not set reads as 0.
	memset(&cpu, 0, sizeof(cpu));
	// Copying one byte less than the field keeps the vendor terminated; the brand may fill its
	// whole field.
	strncpy(cpu.VendorID, vendor, sizeof(cpu.VendorID) - 1);
	strncpy(cpu.CPUString, brand, sizeof(cpu.CPUString));
	cpu.bIsAMD = strcmp(vendor, "AuthenticAMD") == 0;
	return cpu;
}

CPUInfo IntelLike()
{
	CPUInfo cpu = Record("GenuineIntel", "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
	cpu.Family = 6;
	cpu.Model = 158;
	cpu.Stepping = 10;
	// Together with the ECX bits below, these give the "MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2"
	// feature line expected in DumpsTheSummary.
	cpu.FeatureEDX = (1u << 23) | (1u << 25) | (1u << 26);
	cpu.FeatureECX = (1u << 0) | (1u << 9) | (1u << 19) | (1u << 20);
	// Bits in the AMD-only field mean nothing for another vendor.
	cpu.AMDFeatureEDX = (1u << 22) | (1u << 30) | (1u << 31);
	return cpu;
}

CPUInfo AMDLike()
{
	CPUInfo cpu = Record("AuthenticAMD", "AMD Athlon(tm) 64 X2 Dual Core Processor 4200+");
	cpu.Family = 15;
	cpu.Model = 99; // the AMD leaf's values are the ones printed
	cpu.Stepping = 9;
	cpu.AMDFamily = 15;
	cpu.AMDModel = 43;
	cpu.AMDStepping = 1;
	cpu.FeatureEDX = (1u << 23) | (1u << 25) | (1u << 26);
	cpu.FeatureECX = 1u << 0;
	cpu.AMDFeatureEDX = (1u << 22) | (1u << 30) | (1u << 31);
	return cpu;
}

std::string X86Dump(const CPUInfo &cpu)
{
	// Capture must be started before the dump and collected afterwards; GetCapturedStdout ends the
	// capture.
	testing::internal::CaptureStdout();
	DumpCPUInfo(&cpu);
	return testing::internal::GetCapturedStdout();
}

TEST(CPUID, DumpsTheSummary)
{
	struct Case
	{
		const char *what;
		CPUInfo cpu;
		const char *expected;
	};

	CPUInfo blanks = IntelLike();
	strcpy(blanks.CPUString, "   Intel(R)  Pentium(R)   4 CPU 3.00GHz");
	CPUInfo noname = IntelLike();
	strcpy(noname.CPUString, "      ");
	CPUInfo full = IntelLike(); // 48 characters and no terminator
	memset(full.CPUString, 'x', sizeof(full.CPUString));
	full.Stepping = 0;
	// An empty brand drops the "Name:" line, and with no feature bits the Features line is left
	// bare.
	CPUInfo bare = Record("CyrixInstead", "");
	bare.Family = 4;
	bare.Model = 9;

	const Case cases[] = {
		{ "intel", IntelLike(),
			"CPU Vendor ID: GenuineIntel\n"
			"  Name: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
			"  Family 6, Model 158, Stepping 10\n"
			"  Features: MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2\n" },
		{ "amd", AMDLike(),
			"CPU Vendor ID: AuthenticAMD\n"
			"  Name: AMD Athlon(tm) 64 X2 Dual Core Processor 4200+\n"
			"  Family 15 (15), Model 43, Stepping 1\n"
			"  Features: MMX MMX+ SSE SSE2 SSE3 3DNow! 3DNow!+\n" },
		{ "blanks", blanks,
			"CPU Vendor ID: GenuineIntel\n"
			"  Name: Intel(R) Pentium(R) 4 CPU 3.00GHz\n"
			"  Family 6, Model 158, Stepping 10\n"
			"  Features: MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2\n" },
		{ "no name", noname,
			"CPU Vendor ID: GenuineIntel\n"
			"  Family 6, Model 158, Stepping 10\n"
			"  Features: MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2\n" },
		{ "full brand", full,
			"CPU Vendor ID: GenuineIntel\n"
			"  Name: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"
			"  Family 6, Model 158, Stepping 0\n"
			"  Features: MMX SSE SSE2 SSE3 SSSE3 SSE4.1 SSE4.2\n" },
		{ "bare", bare,
			"CPU Vendor ID: CyrixInstead\n"
			"  Family 4, Model 9, Stepping 0\n"
			"  Features:\n" },
		{ "no vendor", Record("", "Some Processor"), "" },
	};
	for (const Case &c : cases)
		EXPECT_EQ(X86Dump(c.cpu), c.expected) << c.what;
}

TEST(CPUID, BatchRunPrintsNothing)
{
	// The flag is cleared before the second dump, which must print, and so that later tests run
	// with it false.
	batchrun = true;
	std::string output = X86Dump(AMDLike());
	batchrun = false;
	EXPECT_EQ(output, "");
	EXPECT_NE(X86Dump(AMDLike()), "");
}

//==========================================================================
//
// Palette blending
//
//==========================================================================

// The formula both loops must match.
uint32_t Blend(uint32_t in, int r, int g, int b, int a)
{
	// Byte 0 is blue, so the colour is stored in b, g, r order. Worked example: c = 255, colour 0,
	// a = 128 gives (255*128)>>8 = 127, which is 0x7F.
	const int colour[3] = { b, g, r };
	// The top byte passes through unchanged.
	uint32_t out = in & 0xFF000000;
	for (int i = 0; i < 3; i++)
	{
		int c = (in >> (8 * i)) & 0xFF;
		out |= (uint32_t)((c * (256 - a) + colour[i] * a) >> 8) << (8 * i);
	}
	return out;
}

using BlendFunc = void (*)(const PalEntry *, PalEntry *, int, int, int, int, int);

struct Loop
{
	const char *name;
	BlendFunc func;
};
const Loop loops[] = { { "MMX", DoBlending_MMX }, { "SSE2", DoBlending_SSE2 } };

// Room for 9 entries at either alignment, with guards after them.
struct alignas(16) Palette
{
	// Sixteen entries hold the largest count plus the largest offset, with the rest left over as
	// guards. alignas(16) makes offset 0 aligned, while offsets 1 and 3 are misaligned by 4 and 12
	// bytes.
	uint32_t entries[16];

	uint32_t *At(int offset) { return entries + offset; }
	PalEntry *Pal(int offset) { return reinterpret_cast<PalEntry *>(entries + offset); }
};

TEST(Blending, MatchesTheFormulaForEveryAlpha)
{
	// A fixed seed makes any failure repeat with the same colours.
	std::mt19937 rng(1234);
	for (const Loop &loop : loops)
	{
		for (int count : { 0, 4, 8 })
		{
			for (int srcoffset : { 0, 1 })
			{
				for (int destoffset : { 0, 1, 3 })
				{
					// Alpha runs up to and including 256, the value that fully replaces the
					// colour.
					for (int a = 0; a <= 256; a++)
					{
						int r = rng() & 0xFF, g = rng() & 0xFF, b = rng() & 0xFF;
						Palette src, dest;
						for (uint32_t &e : src.entries)
							e = (uint32_t)rng();
						for (uint32_t &e : dest.entries)
							e = 0x5A5A5A5A;
						loop.func(src.Pal(srcoffset), dest.Pal(destoffset), count, r, g, b, a);
						for (int i = 0; i < 16; i++)
						{
							int k = i - destoffset;
							// Entries inside the blended window must match the formula; all others
							// must still hold the guard.
							uint32_t expected = k >= 0 && k < count ? Blend(src.At(srcoffset)[k], r, g, b, a) : 0x5A5A5A5A;
							ASSERT_EQ(dest.entries[i], expected) << loop.name << " count " << count << " alpha " << a
								<< " offsets " << srcoffset << "," << destoffset << " entry " << i;
						}
					}
				}
			}
		}
	}
}

TEST(Blending, ExtremeAlphas)
{
	for (const Loop &loop : loops)
	{
		Palette pal;
		for (int i = 0; i < 16; i++)
			pal.entries[i] = 0x01020304u * (i + 1) + 0x80000000u;
		Palette out = pal;
		loop.func(pal.Pal(0), out.Pal(0), 8, 10, 20, 30, 0);
		for (int i = 0; i < 8; i++)
			EXPECT_EQ(out.entries[i], pal.entries[i]) << loop.name << " alpha 0 entry " << i;

		loop.func(pal.Pal(0), out.Pal(0), 8, 10, 20, 30, 256);
		// 10, 20 and 30 are 0x0A, 0x14 and 0x1E, placed as r, g and b.
		for (int i = 0; i < 8; i++)
			EXPECT_EQ(out.entries[i], (pal.entries[i] & 0xFF000000) | 0x0A141E) << loop.name << " alpha 256 entry " << i;

		// White toward black at half strength, in place.
		for (uint32_t &e : pal.entries)
			e = 0xFFFFFFFF;
		// Source and destination are the same entries. Entries 0 and 5, just outside the range,
		// must stay white.
		loop.func(pal.Pal(1), pal.Pal(1), 4, 0, 0, 0, 128);
		EXPECT_EQ(pal.entries[0], 0xFFFFFFFFu);
		for (int i = 1; i <= 4; i++)
			EXPECT_EQ(pal.entries[i], 0xFF7F7F7Fu) << loop.name << " in place " << i;
		EXPECT_EQ(pal.entries[5], 0xFFFFFFFFu);
	}
}

TEST(Blending, StepsCoverWholeGroupsOnly)
{
	// The caller blends the rest: the MMX loop takes count/2 pairs, the SSE2
	// loop count/4 quadruples, and nothing past them is touched.
	struct Case
	{
		BlendFunc func;
		int count, blended;
	};
	const Case cases[] = {
		{ DoBlending_MMX, 9, 8 }, { DoBlending_MMX, 7, 6 }, { DoBlending_MMX, 1, 0 },
		{ DoBlending_SSE2, 9, 8 }, { DoBlending_SSE2, 7, 4 }, { DoBlending_SSE2, 3, 0 },
	};
	for (const Case &c : cases)
	{
		Palette src, dest;
		for (int i = 0; i < 16; i++)
		{
			// At alpha 256 any source colour becomes the blend colour, here 0x00FFFFFF, because
			// the source alpha byte is 0.
			src.entries[i] = 0x00404040;
			dest.entries[i] = 0x12345678;
		}
		c.func(src.Pal(0), dest.Pal(0), c.count, 0xFF, 0xFF, 0xFF, 256);
		for (int i = 0; i < 16; i++)
			EXPECT_EQ(dest.entries[i], i < c.blended ? 0x00FFFFFFu : 0x12345678u) << "count " << c.count << " entry " << i;
	}
}

} // namespace
