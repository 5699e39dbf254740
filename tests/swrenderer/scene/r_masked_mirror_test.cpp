// A thing in front of a mirror, through the real software renderer. The
// room's east wall is a mirror line; a coded sprite stands between the eye
// and it. Per pixel, the oracle casts the ray; where it reaches the mirror
// first it goes on from the reflected eye (the eye mirrored across the
// wall, looking back west), where a thing faces that eye: its column 0 on
// that eye's left, which the reflection keeps on the south side. The frame
// must show the sprite directly, its reflection at the mirrored position,
// and elsewhere exactly the frame without the thing.

#include <cmath>

#include "masked_pictures_testing.h"

#include "maploader/r_defs.h"
#include "swrenderer/scene/r_segs.h"

namespace
{

constexpr int MirrorLineSpecial = 182;

class MaskedMirrorFixture : public MaskedPicturesFixture
{
protected:
	// The room's east wall becomes the mirror, seen from inside.
	void MakeEastWallAMirror()
	{
		for (line_t &line : level.lines)
		{
			if (line.backsector != nullptr || line.v1->x != line.v2->x)
				continue;
			if (Mirror == nullptr || line.v1->x > Mirror->v1->x)
				Mirror = &line;
		}
		ASSERT_NE(Mirror, nullptr);
		Mirror->special = MirrorLineSpecial;
	}

	// What the ray of pixel (px, py) shows: a thing met directly (which is
	// its index), a thing met after the mirror (which is its index plus
	// ReflectedThing), or the level.
	static constexpr int ReflectedThing = 100;

	MaskedExpect ExpectMirrored(double px, double py) const
	{
		const double rx = (px - CenterX) / FocalLengthX;
		const double dz = -(py - CenterY) / FocalLengthY;
		const double dy = -rx;
		MaskedExpect best;
		double farther = 1e30;
		for (size_t i = 0; i < Things.size(); i++)
		{
			double depth, u, v;
			if (MeetThing(Things[i], dy, dz, 0, farther, depth, u, v))
			{
				best = {MaskedExpect::Sprite, int(i), u, v};
				farther = depth;
			}
		}
		if (best.kind != MaskedExpect::Level)
			return best;

		// The mirror: the wall x = mx, between its ends and the room's floor
		// (0) and ceiling (128).
		const double mx = Mirror->v1->x;
		const double toMirror = mx - ViewPos.X;
		const double wy = ViewPos.Y + dy * toMirror, wz = ViewPos.Z + dz * toMirror;
		const double ylo = std::min(Mirror->v1->y, Mirror->v2->y), yhi = std::max(Mirror->v1->y, Mirror->v2->y);
		if (toMirror <= 0 || wy < ylo || wy > yhi || wz < 0 || wz > 128)
			return best;
		const double eyeX = 2 * mx - ViewPos.X;
		farther = 1e30;
		for (size_t i = 0; i < Things.size(); i++)
		{
			const MaskedThing &t = Things[i];
			const double depth = eyeX - t.x;
			if (depth <= toMirror || depth >= farther)
				continue;
			const double lateral = ViewPos.Y + dy * depth - t.y;
			const double u = SpriteWidth / 2.0 + lateral;
			const double z = ViewPos.Z + dz * depth;
			const double v = SpriteHeight - z;
			if (u < 0 || u >= SpriteWidth || v < 0 || v >= SpriteHeight || SpriteHole(int(u), int(v)))
				continue;
			best = {MaskedExpect::Sprite, ReflectedThing + int(i), u, v};
			farther = depth;
		}
		return best;
	}

	line_t *Mirror = nullptr;
};

TEST_F(MaskedMirrorFixture, ASpriteBeforeAMirrorShowsAgainAtItsMirroredPosition)
{
	ASSERT_TRUE(r_drawmirrors);
	Build(0, 0, 1, false);
	MakeEastWallAMirror();
	const double eyeX = Room->CenterX(0) - 60, eyeY = Room->CenterY(0);
	Camera->SetOrigin(eyeX, eyeY, 0., false);
	Camera->Prev = Camera->pos;
	// Off to the north, so that its reflection stands apart from it.
	AActor *thing = AddThing({eyeX + 100, eyeY + 40});
	thing->renderflags |= RF_INVISIBLE;
	const std::vector<uint8_t> without = FrameOnEveryThreadSetting("mirror without the thing");
	thing->renderflags &= ~RF_INVISIBLE;
	const std::vector<uint8_t> frame = FrameOnEveryThreadSetting("mirror with the thing");
	Keep(frame, "sprite_in_mirror");

	std::vector<MaskedExpect> expect(size_t(MaskedWidth) * MaskedHeight);
	for (int y = 0; y < MaskedHeight; y++)
		for (int x = 0; x < MaskedWidth; x++)
			expect[size_t(y) * MaskedWidth + x] = ExpectMirrored(x + 0.5, y + 0.5);

	int direct = 0, reflected = 0, level = 0, wrong = 0;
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
				(e.which >= ReflectedThing ? reflected : direct)++;
				for (double du : {-1., 0., 1.})
					for (double dv : {-1., 0., 1.})
						good |= p == MaskedCode(int(std::floor(e.u + du)), int(std::floor(e.v + dv)));
			}
			if (!good && wrong++ < 5)
				ADD_FAILURE() << "pixel " << x << "," << y << " shows " << int(p) << " (column " << (p & 31)
				              << " band " << (p >> 5) << "), expected "
				              << (e.kind == MaskedExpect::Level ? "the level" : "thing ") << e.which << " u " << e.u
				              << " v " << e.v;
		}
	EXPECT_EQ(wrong, 0);
	// The reflection is 276 units from the eye against 100, an eighth of
	// the sprite's area, and at that size most of its pixels border a
	// hole.
	EXPECT_GT(direct, 1000);
	EXPECT_GT(reflected, 80);
	EXPECT_GT(level, MaskedWidth * MaskedHeight / 2);
}

} // namespace
