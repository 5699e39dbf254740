#pragma once
// The renderer set-up of the whole-frame picture tests: a software renderer
// drawing into a test screen from a player's camera, the globals it writes
// kept and put back, the frame read back at every thread setting and kept
// as a picture. A fixture opens it in SetUp and closes it in TearDown in
// three steps, so that its own guards and records can be put back in
// between in the order they were taken.

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "playstate_digest.h"
#include "scene_driver_testing.h"
#include "support/drawer_canvas.h"
#include "swrenderer/drawers/r_thread.h"

class SceneFrameSession
{
public:
	SceneFrameSession(int width, int height) : Width(width), Height(height) {}

	// The globals of a render are kept from here on; a fixture's own guards
	// of render state go after this and before Open.
	void Begin() { State = std::make_unique<SceneDriverState>(); }

	// The actor classes, the renderer and its screen; the camera's class is
	// named by the fixture, as every class in a test program is named once.
	void Open(const char *cameraClass)
	{
		EnsureActorClasses();
		ResetWorldStandIns();
		CameraClass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), cameraClass);
		R_FreePastViewers();
		r_NoInterpolate = false;
		NoInterpolateView = false;
		IgnoreSectorColor = r_fullbrightignoresectorcolor;
		r_fullbrightignoresectorcolor = false;
		Threaded = r_multithreaded;
		ThreadCount = DrawerCommandQueue::ThreadCount;
		I_SetMSTime(7000000);
		Renderer = &Software;
		Screen = SceneDriverMakeScreen(Width, Height);
		Screen->Lock(true);
		RenderTarget = screen;
		setblocks = 12;
		FieldOfView = DAngle(90.);
		R_ExecuteSetViewSize();
		viewactive = true;
		SavedPlayer = players[0];
	}

	// First step of the tear-down: the player and every thing of the level.
	void ClosePlay()
	{
		if (Camera != nullptr)
			Camera->player = nullptr;
		players[0] = SavedPlayer;
		for (sector_t &sector : level.sectors)
		{
			while (sector.thinglist != nullptr)
				sector.thinglist->Destroy();
		}
	}

	// Second step: the level, the renderer, the threads and the screen.
	void CloseRenderer()
	{
		Walls.reset();
		Room.reset();
		R_FreePastViewers();
		I_ReleaseMSTime();
		r_fullbrightignoresectorcolor = IgnoreSectorColor;
		r_multithreaded = Threaded;
		DrawerCommandQueue::Instance()->StopThreads();
		DrawerCommandQueue::ThreadCount = ThreadCount;
		Renderer = nullptr;
		Screen->Unlock();
		SceneDriverFreeCanvas(Screen);
		Screen = nullptr;
	}

	// Last step: the render globals kept by Begin and the world stand-ins.
	void End()
	{
		State.reset();
		ResetWorldStandIns();
	}

	// Loads the grid level and makes its lines between cells seen through,
	// as a map's two-sided lines are.
	void Load(const GridLevelDesc &desc)
	{
		Room = std::make_unique<GridLevel>(desc);
		Walls = std::make_unique<SceneDriverDrawableWalls>();
		for (int i = 0; i < numsegs; i++)
		{
			line_t *line = segs[i].linedef;
			if (line == nullptr || line->backsector == nullptr)
				continue;
			line->flags |= ML_TWOSIDED;
			segs[i].backsector = segs[i].frontsector == line->frontsector ? line->backsector : line->frontsector;
		}
		// Only the brightest table is the identity: a frame shaded through
		// any other shows scrambled texels.
		for (unsigned i = 256; i < realcolormaps.Size(); i++)
			realcolormaps[i] = uint8_t((i & 255) ^ 0x5a);
	}

	// The player's camera standing at (x, y) on the floor, looking along the
	// angle with its eye at viewz, every texel through the brightest table.
	APlayerPawn *PlaceCamera(double x, double y, double angle, double viewz)
	{
		Camera = static_cast<APlayerPawn *>(MakeActor(CameraClass, "camera"));
		Camera->radius = 16;
		Camera->Height = 56;
		Camera->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		Camera->SetOrigin(x, y, 0., false);
		Camera->SetAngle(DAngle(angle), false);
		Camera->Prev = Camera->pos;
		Camera->PrevAngles = DRotator(Camera->pitch, Camera->angle, Camera->roll);
		player_t &player = players[0];
		player.mo = Camera;
		player.camera = Camera;
		player.viewz = viewz;
		player.fixedlightlevel = 0;
		player.fixedcolormap = -1;
		Camera->player = &player;
		return Camera;
	}

	// Renders a frame into the screen and returns its pixels. The frame
	// leaves the play state as it was.
	std::vector<uint8_t> Frame()
	{
		const uint64_t before = PlayStateOf();
		Software.RenderView(&players[0]);
		EXPECT_EQ(PlayStateOf(), before) << "the frame changed the play state";
		std::vector<uint8_t> pixels(size_t(Width) * Height);
		const uint8_t *buffer = Screen->GetBuffer();
		for (int y = 0; y < Height; y++)
			std::copy(buffer + size_t(y) * Screen->GetPitch(), buffer + size_t(y) * Screen->GetPitch() + Width,
			          pixels.begin() + size_t(y) * Width);
		return pixels;
	}

	// The same frame with the drawers run at once, on one thread and on
	// four, in that order; before runs ahead of each frame.
	std::vector<std::vector<uint8_t>> FramesOnEveryThreadSetting(const std::function<void()> &before = nullptr)
	{
		struct Setting
		{
			bool threaded;
			int threads;
		};
		const Setting settings[] = {{false, 0}, {true, 1}, {true, 4}};
		std::vector<std::vector<uint8_t>> frames;
		for (const Setting &setting : settings)
		{
			r_multithreaded = setting.threaded;
			DrawerCommandQueue::Instance()->StopThreads();
			DrawerCommandQueue::ThreadCount = setting.threads;
			// Bands of a single row at least: the threads split even a
			// small frame.
			const int bandRows = DrawerCommandQueue::MinBandRows;
			DrawerCommandQueue::MinBandRows = 1;
			if (before)
				before();
			frames.push_back(Frame());
			DrawerCommandQueue::MinBandRows = bandRows;
		}
		return frames;
	}

	// The frame at every thread setting: the bytes are the same.
	std::vector<uint8_t> FrameOnEveryThreadSetting(const std::string &what)
	{
		return SameOnEveryThreadSetting(FramesOnEveryThreadSetting(), what);
	}

	// The grid level leaves some pixels undrawn: a frame drawn on a cleared
	// screen shows nothing an earlier frame drew.
	void ClearScreen()
	{
		uint8_t *buffer = Screen->GetBuffer();
		std::fill(buffer, buffer + size_t(Screen->GetPitch()) * Height, uint8_t(0));
	}

	std::vector<uint8_t> ClearedFrame()
	{
		ClearScreen();
		return Frame();
	}

	// The frame at every thread setting, each on a cleared screen: the bytes
	// are the same.
	std::vector<uint8_t> ClearedFrameOnEveryThreadSetting(const std::string &what)
	{
		return SameOnEveryThreadSetting(FramesOnEveryThreadSetting([this] { ClearScreen(); }), what);
	}

	static std::vector<uint8_t> SameOnEveryThreadSetting(const std::vector<std::vector<uint8_t>> &frames,
	    const std::string &what)
	{
		EXPECT_EQ(frames[0], frames[1]) << what << ": one drawing thread";
		EXPECT_EQ(frames[0], frames[2]) << what << ": four drawing threads";
		return frames[0];
	}

	// Prints the frame's CRC-32 and saves it as a picture for a developer
	// to look at.
	void Keep(const std::vector<uint8_t> &pixels, const std::string &name) const
	{
		const uLong crc = crc32(0, pixels.data(), uInt(pixels.size()));
		std::printf("%s frame CRC-32 %08lx\n", name.c_str(), crc);
		DrawerCanvas canvas(Width, Height, Width);
		std::copy(pixels.begin(), pixels.end(), canvas.Pixels());
		canvas.SavePng(name.c_str());
	}

	const int Width, Height;
	std::unique_ptr<GridLevel> Room;
	std::unique_ptr<SceneDriverDrawableWalls> Walls;
	PClassActor *CameraClass = nullptr;
	FSoftwareRenderer Software;
	TestFrameBuffer *Screen = nullptr;
	APlayerPawn *Camera = nullptr;

private:
	std::unique_ptr<SceneDriverState> State;
	player_t SavedPlayer;
	bool IgnoreSectorColor = false, Threaded = false;
	int ThreadCount = 0;
};
