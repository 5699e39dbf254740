// Camera textures: registering an actor's view in a camera texture, the
// renders of the frame, the level's teardown and the savegame form.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/serializer.h"
#include "playsim/actor.h"
#include "support/compressed_text.h"
#include "support/print_capture.h"
#include "support/state_table_driver.h"
#include "support/texture_builder.h"
#include "support/world_standins.h"
#include "swrenderer/scene/r_swrenderer.h"
#include "swrenderer/view/r_canvastexture.h"
#include "swrenderer/view/r_renderer.h"
#include "textures/canvastexture.h"

namespace
{

// Keeps the camera renders the list asks for.
class CanvasRecorder : public FSoftwareRenderer
{
public:
	// Records each call instead of drawing, so a test can compare the renders UpdateAll asks for,
	// in their order, with an expected list.
	void RenderTextureView(FCanvasTexture *tex, AActor *viewpoint, int fov) override
	{
		Renders.push_back({tex, viewpoint, fov});
	}
	struct Render
	{
		FCanvasTexture *tex;
		AActor *viewpoint;
		int fov;
		// The defaulted comparison lets EXPECT_EQ compare whole vectors of renders field by field.
		bool operator==(const Render &) const = default;
	};
	std::vector<Render> Renders;
};

class CanvasTextureFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		EnsureActorClasses();
		ResetWorldStandIns();
		Thing = NewActorClass(RootActorClass(), "CanvasThing");
		// Empties the list before any texture is registered, so no record from another test
		// survives into this one.
		FCanvasTextureInfo::EmptyList();
		TexMan.AddTexture(new FTestTexture("-", TEXUSE_Null));
		Wall = TexMan.AddTexture(new FTestTexture("PLAINWAL", TEXUSE_Wall, 8, 8));
		for (int i = 0; i < 2; i++)
		{
			Canvas[i] = new FCanvasTexture(i == 0 ? "CAMTEX1" : "CAMTEX2", 16, 16);
			CanvasId[i] = TexMan.AddTexture(Canvas[i]);
		}
		// Swaps the global renderer for the recorder so that UpdateAll's renders land in Renders;
		// TearDown puts the saved one back.
		SavedRenderer = Renderer;
		Renderer = &Recorder;
	}
	void TearDown() override
	{
		// Runs before DeleteAll because emptying unloads each listed canvas (see
		// EmptyingUnloadsEveryTexture), which needs the textures still alive.
		FCanvasTextureInfo::EmptyList();
		Renderer = SavedRenderer;
		TexMan.DeleteAll();
		ResetWorldStandIns();
	}

	// Walks the list from List through next, head first: a texture added later comes before one
	// added earlier.
	static std::vector<FCanvasTextureInfo *> Records()
	{
		std::vector<FCanvasTextureInfo *> list;
		for (FCanvasTextureInfo *probe = FCanvasTextureInfo::List; probe != nullptr; probe = probe->next)
			list.push_back(probe);
		return list;
	}

	PClassActor *Thing = nullptr;
	FTextureID Wall;
	FCanvasTexture *Canvas[2] = {};
	FTextureID CanvasId[2];
	CanvasRecorder Recorder;
	FRenderer *SavedRenderer = nullptr;
};

TEST_F(CanvasTextureFixture, OnlyCameraTexturesTakeAView)
{
	AActor *cam = MakeActor(Thing, "cam");
	// Texture ids 0 and -1 are dropped without any message, unlike the wall texture below.
	FCanvasTextureInfo::Add(cam, FTextureID(0), 90);
	FCanvasTextureInfo::Add(cam, FTextureID(-1), 90);
	EXPECT_TRUE(Records().empty());

	FPrintCapture capture;
	FCanvasTextureInfo::Add(cam, Wall, 90);
	EXPECT_EQ(capture.Text(), "PLAINWAL is not a valid target for a camera\n");
	EXPECT_TRUE(Records().empty());
}

TEST_F(CanvasTextureFixture, ANewTextureGoesFirstAndAChangeRedrawsIt)
{
	AActor *a = MakeActor(Thing, "a");
	AActor *b = MakeActor(Thing, "b");
	// Cleared first so that the checks after Add show that Add set FirstUpdate.
	Canvas[0]->FirstUpdate = Canvas[1]->FirstUpdate = false;
	FCanvasTextureInfo::Add(a, CanvasId[0], 90);
	FCanvasTextureInfo::Add(b, CanvasId[1], 60);
	std::vector<FCanvasTextureInfo *> list = Records();
	ASSERT_EQ(list.size(), 2u);
	EXPECT_EQ(list[0]->texture, Canvas[1]);
	EXPECT_EQ(list[0]->textureId, CanvasId[1]);
	EXPECT_EQ(list[0]->viewpoint, b);
	EXPECT_EQ(list[0]->fov, 60);
	EXPECT_EQ(list[1]->texture, Canvas[0]);
	EXPECT_TRUE(Canvas[0]->FirstUpdate);
	EXPECT_TRUE(Canvas[1]->FirstUpdate);

	struct Case
	{
		AActor *viewpoint;
		int fov;
		bool redraw;
	} cases[] = {{a, 90, false}, {b, 90, true}, {b, 75, true}, {b, 75, false}};
	for (const Case &c : cases)
	{
		Canvas[0]->FirstUpdate = false;
		FCanvasTextureInfo::Add(c.viewpoint, CanvasId[0], c.fov);
		EXPECT_EQ(Canvas[0]->FirstUpdate, c.redraw) << c.fov;
		EXPECT_EQ(Records().size(), 2u);
		// list was taken before the loop, so checking list[1] shows that Add changes the existing
		// record in place instead of adding or replacing one.
		EXPECT_EQ(list[1]->viewpoint, c.viewpoint);
		EXPECT_EQ(list[1]->fov, c.fov);
	}
	// A destroyed viewpoint reads as none: none again with the same field
	// of view is no change.
	b->Destroy();
	Canvas[0]->FirstUpdate = false;
	// The stored viewpoint b now reads as null, so null with the same 75 is no change.
	FCanvasTextureInfo::Add(nullptr, CanvasId[0], 75);
	EXPECT_FALSE(Canvas[0]->FirstUpdate);
}

TEST_F(CanvasTextureFixture, TheFrameRendersTheTexturesLookedAt)
{
	AActor *a = MakeActor(Thing, "a");
	AActor *b = MakeActor(Thing, "b");
	FCanvasTextureInfo::Add(a, CanvasId[0], 90);
	FCanvasTextureInfo::Add(b, CanvasId[1], 45);
	// Only the canvas flagged NeedsUpdate is rendered; CAMTEX2's viewpoint b is skipped.
	Canvas[0]->NeedsUpdate = true;
	Canvas[1]->NeedsUpdate = false;
	FCanvasTextureInfo::UpdateAll();
	EXPECT_EQ(Recorder.Renders, (std::vector<CanvasRecorder::Render>{{Canvas[0], a, 90}}));

	// A viewpoint being destroyed is dropped instead of rendered.
	Recorder.Renders.clear();
	a->Destroy();
	Canvas[1]->NeedsUpdate = true;
	FCanvasTextureInfo::UpdateAll();
	EXPECT_EQ(Recorder.Renders, (std::vector<CanvasRecorder::Render>{{Canvas[1], b, 45}}));
	// Index 1 is a's record, since b's was added later and sits at the head.
	EXPECT_EQ(Records()[1]->viewpoint.ForceGet(), nullptr);
}

TEST_F(CanvasTextureFixture, EmptyingUnloadsEveryTexture)
{
	AActor *a = MakeActor(Thing, "a");
	FCanvasTextureInfo::Add(a, CanvasId[0], 90);
	FCanvasTextureInfo::Add(a, CanvasId[1], 90);
	for (FCanvasTexture *tex : Canvas)
	{
		// Fetching the pixels creates each canvas, so the unload done by EmptyList can be seen.
		tex->GetPixels();
		ASSERT_NE(tex->GetCanvas(), nullptr);
	}
	FCanvasTextureInfo::EmptyList();
	EXPECT_EQ(FCanvasTextureInfo::List, nullptr);
	for (FCanvasTexture *tex : Canvas)
		EXPECT_EQ(tex->GetCanvas(), nullptr);
}

TEST_F(CanvasTextureFixture, SavegamesKeepTheLiveRecords)
{
	// Writes the list into a new writer and returns it as uncompressed text; the compressed
	// payload is freed with delete[].
	auto write = [] {
		FSerializer arc;
		EXPECT_TRUE(arc.OpenWriter(false));
		FCanvasTextureInfo::Serialize(arc);
		FCompressedBuffer buffer = arc.GetCompressedOutput();
		std::string text = Unpack(buffer);
		delete[] buffer.Payload;
		arc.Close();
		return text;
	};
	EXPECT_EQ(write().find("canvastextures"), std::string::npos) << "an empty list writes nothing";

	AActor *a = MakeActor(Thing, "a");
	AActor *gone = MakeActor(Thing, "gone");
	FCanvasTextureInfo::Add(a, CanvasId[0], 70);
	FCanvasTextureInfo::Add(gone, CanvasId[1], 50);
	// Destroyed before the save, so its record with fov 50 must be left out of the text.
	gone->Destroy();
	const std::string text = write();
	const size_t list = text.find("\"canvastextures\":[");
	ASSERT_NE(list, std::string::npos) << text;
	const size_t viewpoint = text.find("\"viewpoint\"", list);
	const size_t fov = text.find("\"fov\":70", list);
	const size_t texture = text.find("\"texture\"", list);
	ASSERT_NE(viewpoint, std::string::npos) << text;
	ASSERT_NE(fov, std::string::npos) << text;
	ASSERT_NE(texture, std::string::npos) << text;
	// Within the record the keys come as viewpoint, fov, texture.
	EXPECT_LT(viewpoint, fov);
	EXPECT_LT(fov, texture);
	EXPECT_EQ(text.find("\"fov\":50"), std::string::npos) << "a destroyed viewpoint is not saved";
	// Index 0 is gone's record, the head of the list, and holds no viewpoint after the save.
	EXPECT_EQ(Records()[0]->viewpoint.ForceGet(), nullptr);

	FCanvasTextureInfo::EmptyList();
	// Cleared so that the check at the end shows that reading the record back sets it.
	Canvas[0]->FirstUpdate = false;
	FSerializer arc;
	ASSERT_TRUE(arc.OpenReader(text.data(), text.size())) << text;
	// Objects are read before the list so that the viewpoint reference can resolve to an actor
	// built from the archive.
	arc.ReadObjects(false);
	FCanvasTextureInfo::Serialize(arc);
	arc.Close();
	std::vector<FCanvasTextureInfo *> records = Records();
	// Only the record with a live viewpoint was saved, so one comes back.
	ASSERT_EQ(records.size(), 1u);
	EXPECT_EQ(records[0]->texture, Canvas[0]);
	EXPECT_EQ(records[0]->fov, 70);
	// The restored actor itself belongs to the level's thinkers, which this
	// document does not hold.
	ASSERT_NE(records[0]->viewpoint.ForceGet(), nullptr);
	EXPECT_EQ(records[0]->viewpoint.ForceGet()->GetClass(), Thing);
	EXPECT_TRUE(Canvas[0]->FirstUpdate);
}

} // namespace
