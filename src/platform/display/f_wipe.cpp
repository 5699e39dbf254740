#include "platform/display/f_wipe.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/m_random.h"
#include "video/v_video.h"

namespace
{

int CurrentWipeType;
// Whole pictures, rows packed; the melt turns them into columns of 16-bit
// units.
std::vector<uint8_t> StartScreenCopy;
std::vector<uint8_t> EndScreenCopy;
int WipeWidth, WipeHeight;

constexpr int MeltColumnCount = 160;
std::vector<int> MeltColumns;

constexpr int FireWidth = 64;
constexpr int FireHeight = 64;
// Rows 64 to 68 hold the seed and what spills over from it.
constexpr int FireRows = FireHeight + 5;
std::vector<uint8_t> BurnArray;
int BurnDensity;
int BurnTime;
// Never reset: it walks the seed along the bottom from one burn to the next.
int BurnSeedCounter;

int FadeLevel;

// old with weight 64 - level and new with weight level, through the tables
uint8_t Blend(uint8_t oldpixel, uint8_t newpixel, int level)
{
	uint32_t value = (Col2RGB8[level][newpixel] + Col2RGB8[64 - level][oldpixel]) | 0x1F07C1F;
	return RGB32k.All[value & (value >> 15)];
}

uint8_t *CanvasRow(int y)
{
	return screen->GetBuffer() + y * screen->GetPitch();
}

// The picture as width / 2 columns of height 16-bit units, column after
// column, so that a melting column moves as a run of whole units.
void ToColumns(std::vector<uint8_t> &picture)
{
	int units = WipeWidth / 2;
	std::vector<uint8_t> columns(picture.size());
	for (int x = 0; x < units; x++)
		for (int y = 0; y < WipeHeight; y++)
			memcpy(&columns[(x * WipeHeight + y) * 2], &picture[y * WipeWidth + x * 2], 2);
	picture.swap(columns);
}

void wipe_initMelt(int)
{
	screen->DrawBlock(0, 0, WipeWidth, WipeHeight, StartScreenCopy.data());
	ToColumns(StartScreenCopy);
	ToColumns(EndScreenCopy);

	MeltColumns.assign(MeltColumnCount, 0);
	MeltColumns[0] = -int(M_Random.GenRand32() & 15);
	for (int i = 1; i < MeltColumnCount; i++)
	{
		int r = (M_Random() % 3) - 1;
		MeltColumns[i] = std::clamp(MeltColumns[i - 1] + r, -15, 0);
	}
}

void DrawMelt()
{
	int units = WipeWidth / 2;
	for (int i = 0; i < MeltColumnCount; i++)
	{
		int v = MeltColumns[i];
		if (v < 0)
			continue;
		int dy = v * WipeHeight / 200;
		for (int unit = i * units / MeltColumnCount; unit < (i + 1) * units / MeltColumnCount; unit++)
		{
			const uint8_t *newcol = &EndScreenCopy[unit * WipeHeight * 2];
			const uint8_t *oldcol = &StartScreenCopy[unit * WipeHeight * 2];
			for (int y = 0; y < WipeHeight; y++)
			{
				const uint8_t *from = y < dy ? newcol + y * 2 : oldcol + (y - dy) * 2;
				memcpy(CanvasRow(y) + unit * 2, from, 2);
			}
		}
	}
}

bool wipe_doMelt(int ticks)
{
	bool done = false;
	for (int tic = 0; tic < ticks; tic++)
	{
		done = true;
		for (int &y : MeltColumns)
		{
			if (y < 0)
			{
				y++;
				done = false;
			}
			else if (y < 200)
			{
				y = std::min(y < 16 ? y + y + 1 : y + 8, 200);
				done = false;
			}
		}
	}
	if (ticks > 0)
		DrawMelt();
	return done;
}

void wipe_exitMelt(int)
{
	MeltColumns.clear();
	MeltColumns.shrink_to_fit();
}

void wipe_initBurn(int)
{
	BurnArray.assign(FireWidth * FireRows, 0);
	BurnDensity = 4;
	BurnTime = 0;
}

uint8_t &Fire(int y, int x)
{
	return BurnArray[y * FireWidth + x];
}

// One update of the fire, which grows upwards from the seed rows.
void wipe_CalcBurn()
{
	int s = BurnSeedCounter;
	BurnSeedCounter += BurnDensity / 3;
	for (int i = 0; i < BurnDensity / 8; i++)
	{
		uint32_t r1 = M_Random.GenRand32();
		uint32_t r2 = M_Random.GenRand32();
		int c = (s + i) & 63;
		int value = Fire(64, c) + (r2 & 31) + (r1 & 15) + ((r1 >> 3) & 31) + 4;
		value = std::min(value, 255);
		Fire(64, c) = uint8_t(value);
		Fire(66, (c + 32) & 63) = uint8_t(value);
	}

	for (int y = 0; y <= FireHeight; y += 2)
	{
		for (int x = 0; x < FireWidth; x++)
		{
			// Left of column 0 is column 63 of the same row; right of
			// column 63 is column 0 of the next row, as the flat index gives.
			const uint8_t *below = &BurnArray[(y + 2) * FireWidth];
			int left = x == 0 ? below[FireWidth - 1] : below[x - 1];
			int sum = left + below[x] + below[x + 1] + Fire(y + 4, x);
			int value = sum / 4;
			if (value > 1)
				value--;
			Fire(y, x) = uint8_t(value);
			Fire(y + 1, x) = uint8_t((value + Fire(y + 4, x)) / 2);
		}
	}

	bool covered = std::all_of(BurnArray.begin(), BurnArray.begin() + FireWidth * FireHeight,
	    [](uint8_t cell) { return cell > 125; });
	BurnDensity = covered ? -1 : std::min(BurnDensity + 10, 448);
}

bool wipe_doBurn(int ticks)
{
	BurnTime += ticks;
	for (int update = 0; update < 2 * ticks && BurnDensity >= 0; update++)
		wipe_CalcBurn();

	bool done = true;
	int32_t xstep = 4194304 / WipeWidth;
	int32_t ystep = 4194304 / WipeHeight;
	int32_t fy = 0;
	for (int y = 0; y < WipeHeight; y++, fy += ystep)
	{
		const uint8_t *firerow = &BurnArray[(fy >> 16) * FireWidth];
		const uint8_t *oldrow = &StartScreenCopy[y * WipeWidth];
		const uint8_t *newrow = &EndScreenCopy[y * WipeWidth];
		uint8_t *dest = CanvasRow(y);
		int32_t fx = 0;
		for (int x = 0; x < WipeWidth; x++, fx += xstep)
		{
			int cell = firerow[fx >> 16];
			if (cell > 125)
				dest[x] = newrow[x];
			else
			{
				done = false;
				dest[x] = cell >= 2 ? Blend(oldrow[x], newrow[x], cell / 2) : oldrow[x];
			}
		}
	}
	return done || BurnTime > 40;
}

void wipe_exitBurn(int)
{
	BurnArray.clear();
	BurnArray.shrink_to_fit();
}

void wipe_initFade(int)
{
	FadeLevel = 0;
}

bool wipe_doFade(int ticks)
{
	FadeLevel += 2 * ticks;
	if (FadeLevel > 64)
	{
		screen->DrawBlock(0, 0, WipeWidth, WipeHeight, EndScreenCopy.data());
		return true;
	}
	for (int y = 0; y < WipeHeight; y++)
	{
		const uint8_t *oldrow = &StartScreenCopy[y * WipeWidth];
		const uint8_t *newrow = &EndScreenCopy[y * WipeWidth];
		uint8_t *dest = CanvasRow(y);
		for (int x = 0; x < WipeWidth; x++)
			dest[x] = Blend(oldrow[x], newrow[x], FadeLevel);
	}
	return false;
}

void wipe_exitFade(int)
{
}

struct WipeFunctions
{
	void (*Init)(int);
	bool (*Do)(int);
	void (*Exit)(int);
};

const WipeFunctions Wipes[] = {
	{wipe_initMelt, wipe_doMelt, wipe_exitMelt},
	{wipe_initBurn, wipe_doBurn, wipe_exitBurn},
	{wipe_initFade, wipe_doFade, wipe_exitFade},
};

// The whole canvas, its width rounded down to even so that the melt's
// two-pixel units tile it.
void Capture(std::vector<uint8_t> &copy)
{
	WipeWidth = screen->GetWidth() & ~1;
	WipeHeight = screen->GetHeight();
	copy.resize(size_t(WipeWidth) * WipeHeight);
	screen->GetBlock(0, 0, WipeWidth, WipeHeight, copy.data());
}

} // namespace

bool wipe_StartScreen(int type)
{
	if (type <= wipe_None)
	{
		CurrentWipeType = wipe_None;
		return false;
	}
	CurrentWipeType = std::min(type, int(wipe_NUMWIPES) - 1);
	Capture(StartScreenCopy);
	return true;
}

void wipe_EndScreen()
{
	if (CurrentWipeType == wipe_None)
		return;
	int startwidth = WipeWidth, startheight = WipeHeight;
	Capture(EndScreenCopy);
	if (WipeWidth != startwidth || WipeHeight != startheight)
	{
		// The mode changed in between: the two pictures cannot be mixed,
		// so the new one is shown at once.
		wipe_Cleanup();
		return;
	}
	screen->DrawBlock(0, 0, WipeWidth, WipeHeight, StartScreenCopy.data());
	Wipes[CurrentWipeType - 1].Init(0);
}

bool wipe_ScreenWipe(int ticks)
{
	// Without both pictures there is nothing to mix.
	if (CurrentWipeType == wipe_None || EndScreenCopy.empty())
		return true;
	V_MarkRect(0, 0, screen->GetWidth(), screen->GetHeight());
	return Wipes[CurrentWipeType - 1].Do(ticks);
}

void wipe_Cleanup()
{
	StartScreenCopy.clear();
	StartScreenCopy.shrink_to_fit();
	EndScreenCopy.clear();
	EndScreenCopy.shrink_to_fit();
	if (CurrentWipeType != wipe_None)
		Wipes[CurrentWipeType - 1].Exit(0);
	// Over: a later end capture without a new start has nothing to mix.
	CurrentWipeType = wipe_None;
}
