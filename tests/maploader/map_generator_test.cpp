// The test map generator: deterministic, closed sectors, the size asked
// for, and the same map as text.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/map_generator.h"

namespace
{
// Concatenates every vertex's coordinates and then every linedef's vertex and sidedef indices, so
// two maps give the same string only when both lists match entry for entry and in order; sidedefs,
// sectors and things are not part of it.
std::string Fingerprint(const MapDesc &map)
{
	std::string out;
	for (const MapVertex &v : map.vertices)
		out += std::to_string(v.x) + "," + std::to_string(v.y) + ";";
	for (const MapLinedef &l : map.linedefs)
		out += std::to_string(l.v1) + "-" + std::to_string(l.v2) + ":" + std::to_string(l.front) + "/" + std::to_string(l.back) + ";";
	return out;
}

// Counts matches that may overlap, because each search restarts one character past the start of
// the previous hit; for example "aaa" holds "aa" twice.
size_t Occurrences(const std::string &text, const std::string &what)
{
	size_t count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		count++;
	return count;
}
} // namespace

TEST(MapGeneratorTest, TheSameSeedGivesTheSameMap)
{
	MapGeneratorOptions options;
	options.roomsAcross = 5;
	options.roomsDown = 4;
	options.seed = 7;
	// Two runs with one set of options must agree exactly, while changing only the seed must
	// change the vertex or linedef lists.
	EXPECT_EQ(Fingerprint(GenerateMap(options)), Fingerprint(GenerateMap(options)));
	MapGeneratorOptions other = options;
	other.seed = 8;
	EXPECT_NE(Fingerprint(GenerateMap(options)), Fingerprint(GenerateMap(other)));
}

TEST(MapGeneratorTest, SizesFollowTheLineCountAskedFor)
{
	for (int lines : {12, 2000, 10000, 30000})
	{
		const MapDesc map = GenerateMap(OptionsForLines(lines));
		// The bounds are loose: for 12 lines the count must fall strictly between 7.2 and 35.2,
		// and for 10000 lines between 6000 and 16016.
		EXPECT_GT(double(map.linedefs.size()), lines * 0.6) << lines;
		EXPECT_LT(double(map.linedefs.size()), lines * 1.6 + 16) << lines;
	}
}

TEST(MapGeneratorTest, EverySectorIsClosed)
{
	// Walking each sector's edges with the sector on the right, every
	// vertex is entered as often as it is left.
	MapGeneratorOptions options;
	options.roomsAcross = 6;
	options.roomsDown = 5;
	options.seed = 3;
	const MapDesc map = GenerateMap(options);
	// A front side adds one at v1 and takes one at v2; a back side walks the line the other way,
	// so it adds at v2 and takes at v1.
	std::map<std::pair<int, int>, int> balance; // (sector, vertex) -> out - in
	int twoSided = 0, diagonal = 0;
	for (const MapLinedef &l : map.linedefs)
	{
		const MapVertex &a = map.vertices[l.v1], &b = map.vertices[l.v2];
		// Counts lines whose ends differ in both x and y, which are neither horizontal nor
		// vertical.
		diagonal += a.x != b.x && a.y != b.y;
		ASSERT_NE(l.front, NO_SIDEDEF);
		const int front = map.sidedefs[l.front].sector;
		balance[{front, l.v1}]++;
		balance[{front, l.v2}]--;
		if (l.back != NO_SIDEDEF)
		{
			twoSided++;
			const int back = map.sidedefs[l.back].sector;
			ASSERT_NE(back, front);
			balance[{back, l.v2}]++;
			balance[{back, l.v1}]--;
		}
	}
	for (const auto &[key, value] : balance)
		EXPECT_EQ(value, 0) << "sector " << key.first << " vertex " << key.second;
	EXPECT_GT(twoSided, 0);
	EXPECT_GT(diagonal, 0);
	EXPECT_GT(map.sectors.size(), size_t(options.roomsAcross * options.roomsDown)); // platforms

	// The polyobject's start line and its two things.
	int startLines = 0, spots = 0, anchors = 0;
	for (const MapLinedef &l : map.linedefs)
		startLines += l.special == 1 && l.args[0] == 1;
	for (const MapThing &t : map.things)
	{
		spots += t.type == GEN_POLY_SPOT;
		anchors += t.type == GEN_POLY_ANCHOR;
	}
	EXPECT_EQ(startLines, 1);
	EXPECT_EQ(spots, 1);
	EXPECT_EQ(anchors, 1);
}

TEST(MapGeneratorTest, TheTextMapHoldsEveryRecord)
{
	MapGeneratorOptions options;
	options.roomsAcross = 2;
	options.roomsDown = 2;
	const MapDesc map = GenerateMap(options);
	const std::string text = TextMapOf(map);
	// rfind starting at position 0 can only match at 0, so this checks that the text begins with
	// the namespace line.
	EXPECT_EQ(text.rfind("namespace = \"Orsek\";\n", 0), 0u);
	EXPECT_EQ(Occurrences(text, "vertex\n{"), map.vertices.size());
	EXPECT_EQ(Occurrences(text, "linedef\n{"), map.linedefs.size());
	EXPECT_EQ(Occurrences(text, "sidedef\n{"), map.sidedefs.size());
	EXPECT_EQ(Occurrences(text, "sector\n{"), map.sectors.size());
	EXPECT_EQ(Occurrences(text, "thing\n{"), map.things.size());
	// The start line's special and first argument must be written on consecutive lines, exactly
	// once in the text.
	EXPECT_EQ(Occurrences(text, "special = 1;\narg0 = 1;"), 1u);
}
