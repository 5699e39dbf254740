#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/x86.h"
#include "objects/dobjgc.h"
#include "support/test_framebuffer.h"
#include "video/v_video.h"

namespace
{

// The processor record as detection left it, restored after each test.
class CanvasTest : public ::testing::Test
{
protected:
	void SetUp() override { Saved = CPU; }
	void TearDown() override { CPU = Saved; }

	static void SetProcessor(int line, bool amd)
	{
		CPU.CacheInfo = uint32_t(line);
		CPU.bIsAMD = amd;
	}

	CPUInfo Saved;
};

// Destroys a collected canvas at the end of a scope.
template<class T> struct Scoped
{
	template<class... A> explicit Scoped(A... args) : Canvas(new T(args...)) {}
	~Scoped() { Canvas->Destroy(); }
	T *operator->() const { return Canvas; }
	T *Canvas;
};

} // namespace

TEST_F(CanvasTest, WideCanvasesArePaddedByTheCacheLine)
{
	struct Case
	{
		int width, line;
		bool amd;
		int pitch;
	};
	const Case cases[] = {
		{640, 64, false, 640}, {641, 64, false, 697}, {641, 64, true, 705},
		{641, 0, false, 665}, {641, 0, true, 673}, {1000, 4, false, 1000}, {1920, 32, false, 1944},
	};
	for (const Case &c : cases)
	{
		SetProcessor(c.line, c.amd);
		Scoped<DSimpleCanvas> canvas(c.width, 3);
		EXPECT_EQ(canvas->GetPitch(), c.pitch) << c.width << " " << c.line << " " << c.amd;
		EXPECT_TRUE(canvas->IsValid());
		canvas->Lock();
		const uint8_t *pixels = canvas->GetBuffer();
		ASSERT_NE(pixels, nullptr);
		EXPECT_EQ(std::count(pixels, pixels + c.pitch * 3, 0), c.pitch * 3);
		canvas->Unlock();
	}
	SetProcessor(64, false);
	Scoped<DSimpleCanvas> canvas(320, 200);
	canvas->Resize(800, 10);
	EXPECT_EQ(canvas->GetWidth(), 800);
	EXPECT_EQ(canvas->GetHeight(), 10);
	EXPECT_EQ(canvas->GetPitch(), 856);
}

TEST_F(CanvasTest, LocksNest)
{
	Scoped<DSimpleCanvas> canvas(16, 16);
	EXPECT_FALSE(canvas->IsLocked());
	EXPECT_FALSE(canvas->Lock());
	uint8_t *first = canvas->GetBuffer();
	EXPECT_FALSE(canvas->Lock(false));
	EXPECT_EQ(canvas->GetBuffer(), first);
	canvas->Unlock();
	EXPECT_TRUE(canvas->IsLocked());
	canvas->Unlock();
	EXPECT_FALSE(canvas->IsLocked());
	EXPECT_EQ(canvas->GetBuffer(), nullptr);
	// One unlock too many does not make the next lock a no-op.
	canvas->Unlock();
	canvas->Lock();
	canvas->Unlock();
	EXPECT_FALSE(canvas->IsLocked());

	const uint8_t *buffer = nullptr;
	int pitch = 0;
	ESSType type = SS_RGB;
	canvas->GetScreenshotBuffer(buffer, pitch, type);
	EXPECT_EQ(buffer, first);
	EXPECT_EQ(pitch, 16);
	EXPECT_EQ(type, SS_PAL);
	EXPECT_TRUE(canvas->IsLocked());
	canvas->ReleaseScreenshotBuffer();
	EXPECT_FALSE(canvas->IsLocked());
}

TEST_F(CanvasTest, TheChainHoldsEveryLiveCanvas)
{
	// Canvases earlier tests left behind are freed first, so that the chain
	// holds only live ones before the test adds its own. One an earlier test
	// dropped without destroying it takes two collections: the first
	// destroys it, the next frees it.
	GC::FullGC();
	GC::FullGC();
	DCanvas *before = DCanvas::CanvasChain;
	auto *a = new DSimpleCanvas(1, 1);
	auto *b = new DSimpleCanvas(1, 1);
	auto *c = new DSimpleCanvas(1, 1);
	EXPECT_EQ(DCanvas::CanvasChain, c);
	b->Destroy();
	// Destroyed objects are freed by the collector; the chain forgets them
	// then, wherever they sit.
	GC::FullGC();
	EXPECT_EQ(DCanvas::CanvasChain, c);
	EXPECT_EQ(c->GetNext(), a);
	EXPECT_EQ(a->GetNext(), before);
	c->Destroy();
	a->Destroy();
	GC::FullGC();
	EXPECT_EQ(DCanvas::CanvasChain, before);
}

TEST_F(CanvasTest, TheDummyFrameBufferHasNoPixels)
{
	Scoped<DDummyFrameBuffer> dummy(800, 600);
	EXPECT_EQ(dummy->GetWidth(), 800);
	EXPECT_EQ(dummy->GetHeight(), 600);
	EXPECT_EQ(dummy->GetPitch(), 0);
	EXPECT_EQ(dummy->ModeWidth, 0);
	EXPECT_FALSE(dummy->Lock());
	EXPECT_EQ(dummy->GetBuffer(), nullptr);
	EXPECT_FALSE(dummy->IsLocked());
	EXPECT_TRUE(dummy->SetGamma(1.7f));
	EXPECT_EQ(dummy->StoredGamma, 1.7f);
	EXPECT_FALSE(dummy->SetFlash(PalEntry{1, 2, 3, 0}, 100));
	EXPECT_EQ(dummy->GetPalette(), nullptr);
	EXPECT_EQ(dummy->GetPageCount(), 0);
	EXPECT_FALSE(dummy->IsFullscreen());
	EXPECT_FALSE(dummy->Hardware2D);
	EXPECT_FALSE(dummy->Begin2D(false));
	EXPECT_EQ(dummy->CreatePalette(nullptr), nullptr);
	EXPECT_EQ(dummy->CreateTexture(nullptr, false), nullptr);
}

TEST_F(CanvasTest, GammaTablesStayInRange)
{
	uint8_t table[256];
	DCanvas::CalcGamma(1.f, table);
	for (int i = 0; i < 256; i++)
		EXPECT_EQ(table[i], i);
	DCanvas::CalcGamma(2.f, table);
	EXPECT_EQ(table[64], int(255 * pow(64 / 255.0, 0.5)));
	EXPECT_EQ(table[0], 0);
	EXPECT_EQ(table[255], 255);

	struct Case
	{
		float gamma;
		int first, middle, last;
	};
	const float inf = std::numeric_limits<float>::infinity();
	const Case cases[] = {
		{0.f, 0, 0, 255},
		{-1.f, 255, 255, 255},
		{inf, 255, 255, 255},
		{std::numeric_limits<float>::quiet_NaN(), 0, 0, 255},
	};
	for (const Case &c : cases)
	{
		DCanvas::CalcGamma(c.gamma, table);
		EXPECT_EQ(table[0], c.first) << c.gamma;
		EXPECT_EQ(table[128], c.middle) << c.gamma;
		EXPECT_EQ(table[255], c.last) << c.gamma;
	}
}

TEST_F(CanvasTest, CopyFromBuffStepsBothPitches)
{
	SetProcessor(64, false);
	Scoped<TestFrameBuffer> buffer(4, 3);
	buffer->Lock();
	uint8_t *dest = buffer->GetBuffer();
	const uint8_t source[] = {1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9, 9};
	buffer->CopyFromBuff(source, 4, 3, 2, dest);
	const uint8_t expected[] = {1, 2, 3, 0, 4, 5, 6, 0, 0, 0, 0, 0};
	EXPECT_EQ(memcmp(dest, expected, 12), 0);
	// Everything the same width: one block of the whole canvas.
	buffer->CopyFromBuff(source, 4, 4, 3, dest);
	EXPECT_EQ(memcmp(dest, source, 12), 0);
	buffer->Unlock();
}
