// A thing straddling a solid 3D floor, through the real software renderer.
// Two cells side by side; the eastern one holds a solid slab from 24 to 40
// and, above the eye, a swimmable volume from 88 to 112, both showing the
// upper texture of the line between the cells on their sides. A coded
// sprite stands on the eastern floor, through the slab. Per pixel, a ray
// cast in double: the slab's side on the line hides the sprite's middle,
// the sprite shows above the slab and below it (two slices, each ending at
// the slab's height within one row), and elsewhere the frame is exactly the
// frame without the thing. The sides show the line's texels where the side
// table draws a side: a solid or swimmable volume behind the line, seen
// from the air in front of it.

#include <cmath>

#include "masked_pictures_testing.h"

#include "mapspecials/p_3dfloors.h"
#include "support/solid_3dfloor.h"

namespace
{

constexpr double SlabBottom = 24, SlabTop = 40, PoolBottom = 88, PoolTop = 112;
constexpr double FloorsEyeZ = 56;

class Masked3DFloorFixture : public MaskedPicturesFixture
{
protected:
	void TearDown() override
	{
		Floors.clear();
		MaskedPicturesFixture::TearDown();
	}

	// The eye 100 west of the line between the cells; the slab and the
	// pool in the eastern cell, their planes from the two extra sectors.
	void BuildFloors()
	{
		Build(0, 0, 2, false, 2);
		sector_t *east = Room->Cell(1, 0);
		Line = Room->Between(Room->Cell(0, 0), east);
		ASSERT_NE(Line, nullptr);
		LineX = Line->v1->x;
		const double eyeX = LineX - 100, eyeY = Room->CenterY(0);
		Camera->SetOrigin(eyeX, eyeY, 0., false);
		Camera->Prev = Camera->pos;
		players[0].viewz = FloorsEyeZ;

		sector_t *slabModel = &level.sectors[2], *poolModel = &level.sectors[3];
		Floors.push_back(std::make_unique<FSolid3DFloor>(east, slabModel, SlabBottom, SlabTop));
		Floors.push_back(std::make_unique<FSolid3DFloor>(east, poolModel, PoolBottom, PoolTop));
		slabModel->planes[sector_t::ceiling].TexZ = SlabTop;
		slabModel->planes[sector_t::floor].TexZ = SlabBottom;
		poolModel->planes[sector_t::ceiling].TexZ = PoolTop;
		poolModel->planes[sector_t::floor].TexZ = PoolBottom;
		Floors[0]->Floor.flags |= F3D_SIDEUPPER;
		// The sides take the line's upper texture, the coded wall.
		const FTextureID wall = TexMan.CheckForTexture("WALL", TEXUSE_Wall);
		for (side_t *side : Line->sidedef)
			side->SetTexture(side_t::top, wall);
		F3DFloor &pool = Floors[1]->Floor;
		pool.flags = F3D_EXISTS | F3D_LIQUID | F3D_DRAWSIDES | F3D_DRAWPLANES | F3D_SIDEUPPER;
		// The light bands, as the level's set-up makes them: the renderer
		// treats a line as a window onto 3D floors by them.
		P_Recalculate3DFloors(east);
	}

	// The line's side as the eye sees it: texture column from the end the
	// western side starts at.
	double AlongTheLine(double wy) const
	{
		const bool front = Line->frontsector == Camera->Sector;
		const vertex_t *origin = front ? Line->v1 : Line->v2;
		return std::fabs(wy - origin->y);
	}

	enum Slice
	{
		Above = 0,
		Below = 1,
		SlabSide = 2,
		PoolSide = 3
	};

	// Per pixel: the sprite's texel above or below the slab, a side's
	// texel of the coded wall (kind Grate, the level's other masked
	// surface), or the level.
	MaskedExpect ExpectFloors(double px, double py) const
	{
		const double rx = (px - CenterX) / FocalLengthX;
		const double dz = -(py - CenterY) / FocalLengthY;
		const double dy = -rx;
		const double toLine = LineX - ViewPos.X;
		const double wy = ViewPos.Y + dy * toLine, wz = ViewPos.Z + dz * toLine;
		const double ylo = std::min(Line->v1->y, Line->v2->y), yhi = std::max(Line->v1->y, Line->v2->y);
		if (wy > ylo && wy < yhi)
		{
			if (wz > SlabBottom && wz < SlabTop)
				return {MaskedExpect::Grate, SlabSide, AlongTheLine(wy), SlabTop - wz};
			if (wz > PoolBottom && wz < PoolTop)
				return {MaskedExpect::Grate, PoolSide, AlongTheLine(wy), PoolTop - wz};
		}
		double depth, u, v;
		if (!MeetThing(Things[0], dy, dz, 0, 1e30, depth, u, v))
			return {};
		const double z = SpriteHeight - v;
		// Inside the slab: its side or its top hides the texel.
		if (z >= SlabBottom && z <= SlabTop)
			return {};
		return {MaskedExpect::Sprite, z > SlabTop ? Above : Below, u, v};
	}

	std::vector<std::unique_ptr<FSolid3DFloor>> Floors;
	line_t *Line = nullptr;
	double LineX = 0;
};

TEST_F(Masked3DFloorFixture, ASpriteThroughASolidFloorIsDrawnInTwoSlicesAndTheSidesShowTheLinesTexels)
{
	BuildFloors();
	AActor *thing = AddThing({LineX + 50, Camera->pos.Y + 4});
	thing->renderflags |= RF_INVISIBLE;
	const std::vector<uint8_t> without = FrameOnEveryThreadSetting("3D floors without the thing");
	thing->renderflags &= ~RF_INVISIBLE;
	const std::vector<uint8_t> frame = FrameOnEveryThreadSetting("3D floors with the thing");
	Keep(frame, "sprite_through_3d_floor");

	std::vector<MaskedExpect> expect(size_t(MaskedWidth) * MaskedHeight);
	for (int y = 0; y < MaskedHeight; y++)
		for (int x = 0; x < MaskedWidth; x++)
			expect[size_t(y) * MaskedWidth + x] = ExpectFloors(x + 0.5, y + 0.5);

	int seen[4] = {0, 0, 0, 0};
	int level = 0, wrong = 0;
	for (int y = 1; y < MaskedHeight - 1; y++)
		for (int x = 1; x < MaskedWidth - 1; x++)
		{
			if (Edge(expect, x, y))
				continue;
			const MaskedExpect &e = expect[size_t(y) * MaskedWidth + x];
			const uint8_t p = frame[size_t(y) * MaskedWidth + x];
			bool good = false;
			if (e.kind == MaskedExpect::Level)
			{
				level++;
				good = p == without[size_t(y) * MaskedWidth + x];
			}
			else
			{
				// Code 0 is a hole in the sides too: the masked drawer shows
				// what lies behind it.
				bool hole = false;
				for (double du : {-1., 0., 1.})
					for (double dv : {-1., 0., 1.})
					{
						const uint8_t code = MaskedCode(int(std::floor(e.u + du)), int(std::floor(e.v + dv)));
						good |= p == code;
						hole |= code == 0;
					}
				if (hole)
					continue;
				seen[e.which]++;
			}
			if (!good && wrong++ < 5)
				ADD_FAILURE() << "pixel " << x << "," << y << " shows " << int(p) << " (column " << (p & 31)
				              << " band " << (p >> 5) << "), expected "
				              << (e.kind == MaskedExpect::Level ? "the level" : "part ") << e.which << " u " << e.u
				              << " v " << e.v;
		}
	EXPECT_EQ(wrong, 0);
	EXPECT_GT(seen[Above], 200);
	EXPECT_GT(seen[Below], 60);
	EXPECT_GT(seen[SlabSide], 4000);
	EXPECT_GT(seen[PoolSide], 8000);
	EXPECT_GT(level, MaskedWidth * MaskedHeight / 3);
}

} // namespace
