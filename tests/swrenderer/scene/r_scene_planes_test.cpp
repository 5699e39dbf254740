// Whole frames of floors, ceilings, skies and a skybox through the real
// software renderer and its drawers, each pixel checked against the
// geometric oracle. Flats code their texel as (u mod 16) << 4 | (v mod 16);
// sky texels name their column (low seven bits, the high bit set for the
// front layer). The player's fixed light level 0 shows every texel through
// the brightest light table, the only identity one here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "maploader/p_slopes.h"
#include "mapspecials/portal.h"
#include "plane_testing.h"
#include "scene_frame_session.h"
#include "scene_oracle.h"

namespace
{

constexpr int PlanesWidth = 320;
constexpr int PlanesHeight = 200;

std::vector<uint8_t> PlanesWallPixels()
{
	std::vector<uint8_t> pixels(64 * 64);
	for (int x = 0; x < 64; x++)
		for (int y = 0; y < 64; y++)
			pixels[size_t(x) * 64 + y] = uint8_t((x & 31) | (((y / 8) & 7) << 5));
	return pixels;
}

// The flat code of texel (u, v), its nibbles reversed for the skybox
// room's own flat.
uint8_t PlanesFlatCode(int u, int v, bool own)
{
	const uint8_t code = uint8_t((u & 15) << 4 | (v & 15));
	return own ? uint8_t(code ^ 0xff) : code;
}

std::vector<uint8_t> PlanesFlatPixels(bool own)
{
	std::vector<uint8_t> pixels(64 * 64);
	for (int u = 0; u < 64; u++)
		for (int v = 0; v < 64; v++)
			pixels[size_t(u) * 64 + v] = PlanesFlatCode(u, v, own);
	return pixels;
}

// Sky texels by column. A front layer's texels have the high bit set; in
// holes (every other band of 16 columns) they are 0 and the back layer
// shows. A back layer's texels have it clear.
enum class SkyLayer
{
	Front,
	FrontWithHoles,
	Back
};

bool SkyHole(int column)
{
	return (column / 16) & 1;
}

std::vector<uint8_t> PlanesSkyPixels(int width, int height, SkyLayer layer)
{
	std::vector<uint8_t> pixels(size_t(width) * height);
	for (int c = 0; c < width; c++)
	{
		uint8_t texel = uint8_t(c & 0x7f);
		if (layer != SkyLayer::Back)
			texel |= 0x80;
		if (layer == SkyLayer::FrontWithHoles && SkyHole(c))
			texel = 0;
		std::fill_n(pixels.begin() + ptrdiff_t(c) * height, height, texel);
	}
	return pixels;
}

void PlanesCode(const char *name, int usetype, int width, int height, std::vector<uint8_t> pixels)
{
	auto *tex = static_cast<FTestTexture *>(TexMan[TexMan.CheckForTexture(name, usetype)]);
	ASSERT_NE(tex, nullptr) << name;
	tex->Width = uint16_t(width);
	tex->Height = uint16_t(height);
	tex->Pixels = std::move(pixels);
	tex->CalcBitSize();
}

int PlanesFloorMod(double value, int period)
{
	return SceneOracleFloorMod(value, period);
}

struct PlanesCounts
{
	int wall = 0, floor = 0, ceiling = 0, sky = 0, back = 0;
};

// Which pixels a check covers, and how a pixel is read back into the code
// of the texture the oracle names.
struct PlanesCheck
{
	std::function<bool(int x, int y)> covers = [](int, int) { return true; };
	std::function<uint8_t(const SceneOracleHit &, uint8_t)> decode = [](const SceneOracleHit &, uint8_t p) { return p; };
};

class ScenePlanesFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		Session.Begin();
		Planes = std::make_unique<PlaneStateGuard>();
		Session.Open("ScenePlanesCamera");
	}

	void TearDown() override
	{
		Session.ClosePlay();
		Session.CloseRenderer();
		Planes.reset();
		Session.End();
	}

	// Loads the level, codes its textures and puts the camera's eye 41
	// units above the floor of cell (0, 0) at its centre, looking along the
	// angle.
	void Build(const GridLevelDesc &desc, double angle)
	{
		Session.Load(desc);
		Room = Session.Room.get();
		const FTextureID wall = TexMan.CheckForTexture("WALL", TEXUSE_Wall);
		for (line_t &line : level.lines)
		{
			if (line.backsector == nullptr)
				continue;
			for (side_t *side : line.sidedef)
			{
				side->SetTexture(side_t::top, wall);
				side->SetTexture(side_t::bottom, wall);
			}
		}
		PlanesCode("WALL", TEXUSE_Wall, 64, 64, PlanesWallPixels());
		PlanesCode("FLOOR", TEXUSE_Flat, 64, 64, PlanesFlatPixels(false));
		PlanesCode("CEILING", TEXUSE_Flat, 64, 64, PlanesFlatPixels(false));
		const double x = Room->CenterX(0), y = Room->CenterY(0);
		Camera = Session.PlaceCamera(x, y, angle, 41 + Room->Cell(0, 0)->floorplane.ZatPoint(x, y));
	}

	// A sky texture of the width and height given, registered under name.
	static FTextureID AddSky(const char *name, int width, int height, SkyLayer layer)
	{
		return TexMan.AddTexture(new FTestTexture(name, TEXUSE_Wall, width, height, PlanesSkyPixels(width, height, layer)));
	}

	std::vector<uint8_t> FrameOnEveryThreadSetting(const std::string &what)
	{
		return Session.FrameOnEveryThreadSetting(what);
	}
	void Keep(const std::vector<uint8_t> &pixels, const std::string &name) const { Session.Keep(pixels, name); }

	static bool IsSky(const SceneOracleHit &hit)
	{
		return hit.kind == SceneOracleHit::Ceiling && hit.sector->GetTexture(sector_t::ceiling) == skyflatnum;
	}

	// Every covered pixel whose ray meets the same surface as its four
	// neighbours' rays shows the texel the oracle gives, within one texel
	// (walls: column and band of eight rows; planes: u and v mod 16).
	// Sky pixels are left to CheckSky.
	PlanesCounts Check(const std::vector<uint8_t> &pixels, const std::vector<SceneOracleHit> &hits,
	                   const std::string &what, const PlanesCheck &check = {})
	{
		const int w = PlanesWidth, h = PlanesHeight;
		PlanesCounts counts;
		int wrong = 0;
		for (int y = 0; y < h; y++)
		{
			for (int x = 0; x < w; x++)
			{
				const SceneOracleHit &hit = hits[size_t(y) * w + x];
				if (hit.kind == SceneOracleHit::None || !check.covers(x, y) || Edge(hits, x, y) ||
				    (hit.kind != SceneOracleHit::Wall && IsSky(hit)))
					continue;
				const uint8_t p = check.decode(hit, pixels[size_t(y) * w + x]);
				bool good;
				if (hit.kind == SceneOracleHit::Wall)
				{
					good = SceneOracleCircular(p & 31, PlanesFloorMod(hit.u, 64) & 31, 32) <= 1;
					bool bandGood = false;
					for (double dv : {-1., 0., 1.})
						bandGood |= SceneOracleCircular(p >> 5, (PlanesFloorMod(hit.v + dv, hit.texHeight) / 8) & 7, 8) <= 1;
					good &= bandGood;
					counts.wall++;
				}
				else
				{
					// Where a pixel spans more than a texel the span steps
					// may round to either.
					if (hit.distance / FocalLengthX > 1)
						continue;
					good = SceneOracleCircular(p >> 4, PlanesFloorMod(hit.u, 16), 16) <= 1 &&
					       SceneOracleCircular(p & 15, PlanesFloorMod(hit.v, 16), 16) <= 1;
					(hit.kind == SceneOracleHit::Floor ? counts.floor : counts.ceiling)++;
				}
				if (!good && wrong++ < 5)
				{
					ADD_FAILURE() << what << ": pixel " << x << "," << y << " reads " << int(p) << " (flat "
					              << (p >> 4) << "," << (p & 15) << "; column " << (p & 31) << " band " << (p >> 5)
					              << "), the oracle gives " << (hit.kind == SceneOracleHit::Wall ? "wall" : "plane")
					              << " u " << hit.u << " v " << hit.v;
				}
			}
		}
		EXPECT_EQ(wrong, 0) << what;
		return counts;
	}

	// The sky layers of the frame: in every pixel of the sky away from its
	// edges, the texel column of the front layer is the ray's yaw in turns
	// times the layer's turn width plus its scroll, within one; where that
	// front column is a hole the back layer's column shows, found the same
	// way. rows says which rows hold the texture unfaded.
	PlanesCounts CheckSky(const std::vector<uint8_t> &pixels, const std::vector<SceneOracleHit> &hits,
	                      const std::string &what, const std::function<bool(int y)> &rows, bool doublesky)
	{
		const int w = PlanesWidth, h = PlanesHeight;
		// The layer's column of a ray, in texels of a 2^32 turn: the scroll
		// is kept modulo the first sky's turn, as the plane code keeps it.
		auto column = [](double yaw, int cyl, double pos, int firstcyl) {
			const double turns = yaw / 360 - std::floor(yaw / 360);
			return turns * cyl + std::trunc(std::fmod(pos, firstcyl * 65536.0)) / 65536;
		};
		PlanesCounts counts;
		int wrong = 0;
		for (int y = 0; y < h; y++)
		{
			if (!rows(y))
				continue;
			for (int x = 0; x < w; x++)
			{
				const SceneOracleHit &hit = hits[size_t(y) * w + x];
				if (!IsSky(hit) || Edge(hits, x, y))
					continue;
				const uint8_t p = pixels[size_t(y) * w + x];
				const double yaw = SceneOracleRayYaw(x + 0.5);
				const double front = column(yaw, sky1cyl, sky1pos, sky1cyl);
				bool good;
				if (!doublesky || (!SkyHole(PlanesFloorMod(front - 1, 256)) && !SkyHole(PlanesFloorMod(front, 256)) &&
				                   !SkyHole(PlanesFloorMod(front + 1, 256))))
				{
					good = (p & 0x80) != 0 && SceneOracleCircular(p & 0x7f, PlanesFloorMod(front, 128), 128) <= 1;
					counts.sky++;
				}
				else if (SkyHole(PlanesFloorMod(front - 1, 256)) && SkyHole(PlanesFloorMod(front, 256)) &&
				         SkyHole(PlanesFloorMod(front + 1, 256)))
				{
					const double back = column(yaw, sky2cyl, sky2pos, sky2cyl);
					good = (p & 0x80) == 0 && SceneOracleCircular(p, PlanesFloorMod(back, 128), 128) <= 1;
					counts.back++;
				}
				else
				{
					continue;
				}
				if (!good && wrong++ < 5)
				{
					ADD_FAILURE() << what << ": sky pixel " << x << "," << y << " reads " << int(p) << ", the ray's yaw "
					              << yaw << " gives front column " << front;
				}
			}
		}
		EXPECT_EQ(wrong, 0) << what;
		return counts;
	}

	static bool Edge(const std::vector<SceneOracleHit> &hits, int x, int y)
	{
		const SceneOracleHit &hit = hits[size_t(y) * PlanesWidth + x];
		const int around[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
		for (const auto &d : around)
		{
			const int nx = x + d[0], ny = y + d[1];
			if (nx >= 0 && nx < PlanesWidth && ny >= 0 && ny < PlanesHeight)
			{
				const SceneOracleHit &other = hits[size_t(ny) * PlanesWidth + nx];
				if (!other.SameSurface(hit) || other.sector != hit.sector)
					return true;
			}
		}
		return false;
	}

	// The oracle's hits through the pixels' centres, or, for planes drawn
	// by the sloped drawer (which evaluates its vectors at a pixel's
	// top left corner: dx = x - centerx, dy = centery - y), through the
	// corners.
	std::vector<SceneOracleHit> Hits(bool sloped = false) const
	{
		EXPECT_NEAR(ViewPos.Z, players[0].viewz, 1e-9);
		const double at = sloped ? 0 : 0.5;
		std::vector<SceneOracleHit> hits(size_t(PlanesWidth) * PlanesHeight);
		for (int y = 0; y < PlanesHeight; y++)
			for (int x = 0; x < PlanesWidth; x++)
				hits[size_t(y) * PlanesWidth + x] = SceneOracleCast(Camera->Sector, x + at, y + at);
		return hits;
	}

	// The frame's walls against rays through the pixels' centres, its
	// planes against rays through the points the plane drawer evaluates.
	PlanesCounts CheckFrame(const std::vector<uint8_t> &pixels, const std::string &what, bool sloped)
	{
		const std::vector<SceneOracleHit> centres = Hits(), corners = Hits(sloped);
		auto at = [](const std::vector<SceneOracleHit> &hits, int x, int y) -> const SceneOracleHit & {
			return hits[size_t(y) * PlanesWidth + x];
		};
		PlanesCheck walls, planes;
		walls.covers = [&](int x, int y) { return at(centres, x, y).kind == SceneOracleHit::Wall; };
		planes.covers = [&](int x, int y) { return at(corners, x, y).kind != SceneOracleHit::Wall; };
		PlanesCounts counts = Check(pixels, corners, what, planes);
		counts.wall = Check(pixels, centres, what, walls).wall;
		return counts;
	}

	SceneFrameSession Session{PlanesWidth, PlanesHeight};
	std::unique_ptr<PlaneStateGuard> Planes;
	GridLevel *Room = nullptr;
	APlayerPawn *Camera = nullptr;
};

// The one room, its ceiling low enough to be seen from the middle.
GridLevelDesc PlanesRoom()
{
	GridLevelDesc desc;
	desc.columns = 1;
	desc.rows = 1;
	desc.cellsize = 256;
	desc.ceiling = 72;
	return desc;
}

TEST_F(ScenePlanesFixture, FloorAndCeilingShowTheTexelsTheRayMeetsFlatTiltedRotatedAndOffset)
{
	struct Case
	{
		const char *name;
		bool tilt;
		double angle, xoffset, yoffset;
	};
	const Case cases[] = {
	    {"planes_flat", false, 0, 0, 0},
	    {"planes_tilt", true, 0, 0, 0},
	    {"planes_rotated", false, 30, 0, 0},
	    {"planes_rotated_tilt", true, 30, 0, 0},
	    {"planes_offset", false, 0, 5, 11},
	    {"planes_offset_tilt", true, 0, 5, 11},
	};
	Build(PlanesRoom(), 20);
	sector_t *room = Room->Cell(0, 0);
	for (const Case &c : cases)
	{
		tilt = c.tilt;
		for (sector_t::splane &plane : room->planes)
		{
			plane.Angle = c.angle;
			plane.xOffset = c.xoffset;
			plane.yOffset = c.yoffset;
		}
		const std::vector<uint8_t> frame = FrameOnEveryThreadSetting(c.name);
		const PlanesCounts counts = CheckFrame(frame, c.name, c.tilt);
		EXPECT_GT(counts.floor, 2000) << c.name;
		EXPECT_GT(counts.ceiling, 2000) << c.name;
		EXPECT_GT(counts.wall, 10000) << c.name;
		Keep(frame, c.name);
	}
}

TEST_F(ScenePlanesFixture, SlopedFloorShowsTheTexelsTheRayMeets)
{
	GridLevelDesc desc = PlanesRoom();
	desc.cellsize = 512;
	desc.ceiling = 128;
	Build(desc, 200);
	sector_t *room = Room->Cell(0, 0);
	// Rising 6 degrees towards 150 degrees, through the floor under the
	// camera at its old height.
	P_SetSlope(&room->floorplane, false, 150, 84, DVector3(Camera->pos.X, Camera->pos.Y, 0));
	ASSERT_NE(room->floorplane.normal.X, 0);
	const std::vector<uint8_t> frame = FrameOnEveryThreadSetting("sloped floor");
	const PlanesCounts counts = CheckFrame(frame, "sloped floor", true);
	EXPECT_GT(counts.floor, 3000);
	EXPECT_GT(counts.wall, 10000);
	// The slope matters: on many of those pixels the flat floor it replaced
	// would show other texels.
	const std::vector<SceneOracleHit> sloped = Hits();
	const secplane_t slope = room->floorplane;
	room->floorplane.normal = DVector3(0, 0, 1);
	room->floorplane.D = 0;
	room->floorplane.negiC = -1;
	const std::vector<SceneOracleHit> flat = Hits();
	room->floorplane = slope;
	int moved = 0;
	for (size_t i = 0; i < sloped.size(); i++)
	{
		if (sloped[i].kind == SceneOracleHit::Floor && flat[i].kind == SceneOracleHit::Floor &&
		    sloped[i].distance < FocalLengthX && std::hypot(sloped[i].u - flat[i].u, sloped[i].v - flat[i].v) > 3)
			moved++;
	}
	EXPECT_GT(moved, 1000);
	Keep(frame, "planes_sloped");
}

// A room open to the sky, big enough for the sky to fill the rows above
// its walls.
class ScenePlanesSkyFixture : public ScenePlanesFixture
{
protected:
	void BuildSky(double angle)
	{
		GridLevelDesc desc;
		desc.columns = 1;
		desc.rows = 1;
		desc.cellsize = 2048;
		desc.ceiling = 128;
		Build(desc, angle);
		skyflatnum = TexMan.AddTexture(new FTestTexture("SKYFLAT", TEXUSE_Flat, 64, 64, PlanesFlatPixels(false)));
		Room->Cell(0, 0)->SetTexture(sector_t::ceiling, skyflatnum);
	}

	// Rows whose sky positions keep clear of the fades of column mode, from
	// the sky's vertical mapping: texture row (y + 0.5 - CenterY) x step +
	// texturemid, the fades over the first and last quarter height of the
	// two heights the sky runs over.
	static std::function<bool(int)> UnfadedRows(FTexture *front)
	{
		const double h = front->Height;
		const double step = front->ScaleY * skyiscale;
		const double mid = h + front->ScaleY * skytexturemid;
		return [=](int y) {
			const double row = (y + 0.5 - CenterY) * step + mid;
			return row > h / 4 + 2 && row < 2 * h - h / 4 - 2;
		};
	}
};

TEST_F(ScenePlanesSkyFixture, SkyColumnsFollowTheRaysYawAndTheScrollInBothModes)
{
	struct Case
	{
		const char *name;
		int mode, height;
		double angle, scroll;
	};
	const Case cases[] = {
	    {"sky_columns", 2, 128, 0, 0},
	    {"sky_columns_scrolled", 2, 128, 250, 37.25},
	    {"sky_segments", 1, 128, 0, 0},
	    {"sky_segments_scrolled", 1, 128, 250, 37.25},
	    {"sky_segments_tiled", 1, 200, 100, 11.5},
	    {"sky_columns_200", 2, 200, 100, 11.5},
	};
	BuildSky(0);
	for (const Case &c : cases)
	{
		r_skymode = c.mode;
		sky1texture = sky2texture = AddSky(c.name, 256, c.height, SkyLayer::Front);
		R_InitSkyMap();
		sky1pos = c.scroll * 65536;
		Camera->SetAngle(DAngle(c.angle), false);
		Camera->PrevAngles = DRotator(Camera->pitch, Camera->angle, Camera->roll);
		const std::vector<uint8_t> frame = FrameOnEveryThreadSetting(c.name);
		const std::vector<SceneOracleHit> hits = Hits();
		auto rows = c.mode == 2 ? UnfadedRows(TexMan[sky1texture]) : [](int) { return true; };
		const PlanesCounts sky = CheckSky(frame, hits, c.name, rows, false);
		EXPECT_GT(sky.sky, 5000) << c.name;
		const PlanesCounts rest = Check(frame, hits, c.name);
		EXPECT_GT(rest.floor, 2000) << c.name;
		Keep(frame, c.name);
	}
}

TEST_F(ScenePlanesSkyFixture, DoubleSkyShowsTheBackLayerThroughFrontTexelsZero)
{
	BuildSky(40);
	level.flags |= LEVEL_DOUBLESKY;
	sky1texture = AddSky("SKYFRONT", 256, 128, SkyLayer::FrontWithHoles);
	sky2texture = AddSky("SKYBACK", 256, 128, SkyLayer::Back);
	for (int mode : {2, 1})
	{
		const std::string name = mode == 2 ? "sky_double_columns" : "sky_double_segments";
		r_skymode = mode;
		R_InitSkyMap();
		ASSERT_NE(sky2texture, sky1texture);
		sky1pos = 20.5 * 65536;
		sky2pos = 90.0 * 65536;
		const std::vector<uint8_t> frame = FrameOnEveryThreadSetting(name);
		auto rows = mode == 2 ? UnfadedRows(TexMan[sky1texture]) : [](int) { return true; };
		const PlanesCounts counts = CheckSky(frame, Hits(), name, rows, true);
		EXPECT_GT(counts.sky, 2000) << name;
		EXPECT_GT(counts.back, 2000) << name;
		Keep(frame, name);
	}
}

TEST_F(ScenePlanesSkyFixture, SkyboxShowsItsOwnRoomFromItsViewpoint)
{
	// The camera's room under the sky, a closed cell, and the skybox's room
	// with its own ceiling flat, its ceiling low over the viewpoint.
	GridLevelDesc desc;
	desc.columns = 3;
	desc.rows = 1;
	desc.cellsize = 1024;
	desc.heights = {{0, 128}, {0, 0}, {0, 64}};
	Build(desc, 10);
	skyflatnum = TexMan.AddTexture(new FTestTexture("SKYFLAT", TEXUSE_Flat, 64, 64, PlanesFlatPixels(false)));
	sky1texture = sky2texture = AddSky("SKYTEX", 256, 128, SkyLayer::Front);
	R_InitSkyMap();
	sector_t *room = Room->Cell(0, 0), *box = Room->Cell(2, 0);
	room->SetTexture(sector_t::ceiling, skyflatnum);
	const FTextureID own = TexMan.AddTexture(new FTestTexture("BOXFLAT", TEXUSE_Flat, 64, 64, PlanesFlatPixels(true)));
	box->SetTexture(sector_t::ceiling, own);

	PClassActor *viewpointClass = NewActorClass(RootActorClass(), "ScenePlanesViewpoint");
	AActor *viewpoint = MakeActor(viewpointClass, "viewpoint");
	viewpoint->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
	// Low and near the box's far wall, so that over the camera's sky the
	// box shows both its ceiling and that wall.
	viewpoint->SetOrigin(Room->CenterX(2) + 400, Room->CenterY(0), 20., false);
	viewpoint->SetAngle(DAngle(20), false);
	viewpoint->Prev = viewpoint->pos;
	viewpoint->PrevAngles = DRotator(viewpoint->pitch, viewpoint->angle, viewpoint->roll);
	ASSERT_EQ(viewpoint->Sector, box);
	room->Portals[sector_t::ceiling] = int(P_GetSkyboxPortal(viewpoint));
	ASSERT_NE(room->ValidatePortal(sector_t::ceiling), nullptr);

	const std::vector<uint8_t> frame = FrameOnEveryThreadSetting("skybox");
	const std::vector<SceneOracleHit> hits = Hits();
	const PlanesCounts roomCounts = Check(frame, hits, "skybox: the camera's room");
	EXPECT_GT(roomCounts.floor, 2000);

	// Over the sky of the camera's room, the box as its viewpoint sees it
	// at the camera's yaw turned by its own.
	const std::vector<SceneOracleHit> boxHits = [&] {
		std::vector<SceneOracleHit> result(size_t(PlanesWidth) * PlanesHeight);
		for (int y = 0; y < PlanesHeight; y++)
			for (int x = 0; x < PlanesWidth; x++)
				result[size_t(y) * PlanesWidth + x] =
				    SceneOracleCast(box, x + 0.5, y + 0.5, viewpoint->pos, Camera->angle + viewpoint->angle);
		return result;
	}();
	PlanesCheck inSky;
	inSky.covers = [&](int x, int y) {
		return IsSky(hits[size_t(y) * PlanesWidth + x]) && !Edge(hits, x, y);
	};
	inSky.decode = [&](const SceneOracleHit &hit, uint8_t p) {
		return hit.kind == SceneOracleHit::Ceiling && hit.sector == box ? uint8_t(p ^ 0xff) : p;
	};
	const PlanesCounts boxCounts = Check(frame, boxHits, "skybox: the box", inSky);
	EXPECT_GT(boxCounts.ceiling, 3000);
	EXPECT_GT(boxCounts.wall, 1000);
	Keep(frame, "skybox");
}

} // namespace
