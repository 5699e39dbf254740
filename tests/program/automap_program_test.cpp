// The automap in the real program on the test game's first map, a room 256
// units square with the player in its middle looking north: the map key
// opens it over the screen; it draws the walls the view has shown and only
// those; the player's arrow moves as the player walks while the map stays
// put; a mark stays where it was set and goes when the marks are cleared;
// rotation turns the map with the player, and the overlay draws it over the
// view. Every walk is timed in tics by the console's "wait".
//
// Screenshots and the program's output are kept in the build tree
// (tests/screenshots/automap_play).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/playable_window.h"
#include "support/shot_compare.h"

namespace
{

// The room of the first map and where the player starts in it.
constexpr double RoomSouth = 0, RoomNorth = 256, RoomWest = 0, RoomEast = 256;
constexpr double StartX = 128, StartY = 128;

// What a tic of holding the walking key carries the player in all, once
// friction has eaten the momentum: the tic's thrust (25/32 of a unit) over
// the ground's friction (which keeps 0.90625 of the momentum each tic).
constexpr double UnitsPerHeldTic = (25 / 32.) / (1 - 0.90625);

// The automap's own colours of the walls seen, on the map and over the view.
constexpr uint32_t WallRGB = 0x2c1808;
constexpr uint32_t OverlayWallRGB = 0x00ff00;

// The map's part of the screen: below the notify lines, which print what
// the console and the map's keys say, and above the status bar (32 rows of
// a 200-row screen).
FShotBox MapArea(const FPlayableShot &shot)
{
	return {0, shot.Height / 8, shot.Width, (200 - 32) * shot.Height / 200};
}

long AreaPixels(const FPlayableShot &shot)
{
	const FShotBox area = MapArea(shot);
	return long(area.Right - area.Left) * (area.Bottom - area.Top);
}

// The rows of the map's area where a tenth of the width or more is wall.
std::vector<int> WallRows(const FPlayableShot &shot, uint8_t wall)
{
	const FShotBox area = MapArea(shot);
	std::vector<int> rows;
	for (int y = area.Top; y < area.Bottom; y++)
		if (RowCount(shot, y, area, wall) > shot.Width / 10)
			rows.push_back(y);
	return rows;
}

// The columns of the map's area where a tenth of its height or more is wall.
std::vector<int> WallColumns(const FPlayableShot &shot, uint8_t wall)
{
	const FShotBox area = MapArea(shot);
	std::vector<int> columns;
	for (int x = area.Left; x < area.Right; x++)
		if (ColumnCount(shot, x, area, wall) > (area.Bottom - area.Top) / 10)
			columns.push_back(x);
	return columns;
}

std::string List(const std::vector<int> &places)
{
	std::string text;
	for (int p : places)
		text += (text.empty() ? "" : " ") + std::to_string(p);
	return "[" + text + "]";
}

// A scenario's steps, each failing with what went wrong in Error.
class AutomapSteps
{
public:
	explicit AutomapSteps(FPlayableWindow &window) : Window(window) {}

	bool Shot(FPlayableShot &shot, const std::string &name)
	{
		// A moment for the frame after the last key to be drawn.
		return Window.Screenshot(shot, name, Error, {"sleep 0.3", "key F12"});
	}
	bool Command(const std::string &command) { return Window.ConsoleCommand(command, Error); }
	bool Key(const std::string &key) { return Window.Keys({"key " + key, "sleep 0.3"}, Error); }
	bool Where(FPlayablePosition &pos) { return Window.Position(pos, Error); }
	// A key of the map (or a console line), and the text it prints.
	bool KeySays(const std::string &key, const std::string &text)
	{
		const size_t before = PlayableCount(Window.Output(), text);
		return Key(key) && Said(text, before);
	}
	bool CommandSays(const std::string &command, const std::string &text)
	{
		const size_t before = PlayableCount(Window.Output(), text);
		return Command(command) && Said(text, before);
	}
	// The walking and turning keys the scenario binds, and the player's
	// place after each, once the player has come to rest: friction stops a
	// walk in under two seconds, a turn takes nine tics.
	bool Walk(const std::string &key, FPlayablePosition &end)
	{
		return Window.Keys({"key " + key, "sleep 2"}, Error) && Where(end);
	}
	bool TurnAbout(FPlayablePosition &end) { return Window.Keys({"key " + std::string(TurnKey), "sleep 1"}, Error) && Where(end); }

	// A key that walks back for six tics, one that walks forward for six,
	// and one that turns the player about, timed in tics by the console's
	// "wait". They are pressed with the console up: the game stands still
	// while it is down, and its waits would pass there.
	static constexpr const char *BackKey = "h", *ForwardKey = "y", *TurnKey = "u";
	static std::vector<std::string> Bindings()
	{
		return {"+alias stepback \"+back;wait 6;-back\"", "+alias stepforward \"+forward;wait 6;-forward\"",
		    std::string("+bind ") + BackKey + " stepback", std::string("+bind ") + ForwardKey + " stepforward",
		    std::string("+bind ") + TurnKey + " turn180"};
	}

	FPlayableWindow &Window;
	std::string Error;

private:
	bool Said(const std::string &text, size_t before)
	{
		if (Window.WaitForCount(text, before + 1, 10))
			return true;
		Error = "\"" + text + "\" was never printed:\n" + Window.Output();
		return false;
	}
};

TEST(AutomapPlay, TheMapShowsTheWallsSeenTheWalkingArrowMarksRotationAndOverlay)
{
	// A margin around the map lets it zoom out far enough for the whole
	// room to show between the notify lines and the status bar.
	std::vector<std::string> args = {"+set am_emptyspacemargin 70", "+map MAP01"};
	for (const std::string &binding : AutomapSteps::Bindings())
		args.push_back(binding);
	const std::string folder = PlayableArtefactFolder("automap_play");
	FPlayableWindow window(args, folder);
	FPlayableLogKeeper log(window, folder, "program");
	ASSERT_EQ(window.StartError(), "");
	AutomapSteps s(window);

	FPlayablePosition start;
	ASSERT_TRUE(s.Where(start)) << s.Error;
	ASSERT_EQ(start.X, StartX);
	ASSERT_EQ(start.Y, StartY);
	ASSERT_EQ(start.Angle, 90) << "the checks below start looking north";
	FPlayableShot view;
	ASSERT_TRUE(s.Shot(view, "view")) << s.Error;

	// The map key: the map over the whole view, its ground one colour. The
	// view has shown the north wall ahead and never the south wall behind,
	// so one wall runs across above the middle and none below it.
	ASSERT_TRUE(s.Key("Tab")) << s.Error;
	FPlayableShot first;
	ASSERT_TRUE(s.Shot(first, "map_first")) << s.Error;
	const FShotBox area = MapArea(first);
	double groundShare = 0;
	const uint8_t ground = CommonestIndex(first, area, &groundShare);
	EXPECT_GT(groundShare, 0.8) << InShot(first);
	EXPECT_GT(ShotDifference(view, first, area).Count, AreaPixels(first) / 2) << "the map is not the view" << InShot(first);
	const uint8_t wall = NearestIndex(first, WallRGB);
	ASSERT_NE(wall, ground);
	// The map's window is the screen above the status bar.
	const double middle = area.Bottom / 2.0;
	const std::vector<int> firstRows = WallRows(first, wall);
	ASSERT_FALSE(firstRows.empty()) << "no wall drawn" << InShot(first);
	for (int row : firstRows)
		EXPECT_LT(row, middle) << "a wall behind the player before it was seen " << List(firstRows) << InShot(first);
	// The side walls lie at the edges of the view's field, which never
	// reached them.
	EXPECT_EQ(WallColumns(first, wall), std::vector<int>()) << InShot(first);

	// Turned about and back, the view has swept over the side walls and
	// shown the south wall: it is drawn as far below the player as the
	// north wall is above, the side walls as far to each side.
	ASSERT_TRUE(s.Key("Tab")) << s.Error;
	FPlayablePosition about, back;
	ASSERT_TRUE(s.TurnAbout(about)) << s.Error;
	ASSERT_EQ(about.Angle, 270);
	ASSERT_TRUE(s.TurnAbout(back)) << s.Error;
	ASSERT_EQ(back.Angle, 90);
	ASSERT_TRUE(s.Key("Tab")) << s.Error;
	FPlayableShot both;
	ASSERT_TRUE(s.Shot(both, "map_both_walls")) << s.Error;
	const std::vector<int> bothRows = WallRows(both, wall);
	ASSERT_GE(bothRows.size(), 2u) << List(bothRows) << InShot(both);
	const int northRow = bothRows.front(), southRow = bothRows.back();
	EXPECT_EQ(firstRows.front(), northRow) << "the north wall stays where it was" << InShot(both);
	EXPECT_GT(southRow, middle) << InShot(both);
	// The map follows the player, who is the middle of the map's window.
	const double centreY = (northRow + southRow) / 2.0;
	EXPECT_NEAR(centreY, middle, 2) << InShot(both);
	// The screen's pixels for a unit of the map.
	const double scale = (southRow - northRow) / (RoomNorth - RoomSouth);
	ASSERT_GT(scale, 0.5) << InShot(both);
	const std::vector<int> bothColumns = WallColumns(both, wall);
	ASSERT_GE(bothColumns.size(), 2u) << List(bothColumns) << InShot(both);
	EXPECT_NEAR(bothColumns.front(), both.Width / 2.0 - (StartX - RoomWest) * scale, 2) << InShot(both);
	EXPECT_NEAR(bothColumns.back(), both.Width / 2.0 + (RoomEast - StartX) * scale, 2) << InShot(both);

	// The map stops following the player, who walks south for six tics:
	// the walls stay where they are drawn, the arrow moves down by the
	// distance walked.
	ASSERT_TRUE(s.KeySays("f", "Map stays put")) << s.Error;
	FPlayableShot before;
	ASSERT_TRUE(s.Shot(before, "map_before_walk")) << s.Error;
	FPlayablePosition walked;
	ASSERT_TRUE(s.Walk(AutomapSteps::BackKey, walked)) << s.Error;
	EXPECT_EQ(walked.X, back.X);
	const double southward = back.Y - walked.Y;
	ASSERT_GT(southward, 16) << "the walk went south";
	FPlayableShot after;
	ASSERT_TRUE(s.Shot(after, "map_after_walk")) << s.Error;
	const std::vector<int> afterRows = WallRows(after, wall);
	EXPECT_EQ(afterRows, bothRows) << "the walls stay put" << InShot(after);
	// What changed between the rows of the walls is the arrow leaving its
	// old place and drawn at its new one.
	const FShotBox inner = {0, northRow + 2, after.Width, southRow - 1};
	const FShotDifference moved = ShotDifference(before, after, inner);
	const double walkedPixels = southward * scale;
	ASSERT_GT(moved.Count, 0) << "the arrow did not move" << InShot(after);
	EXPECT_LT(moved.Bounds.Right - moved.Bounds.Left, 100) << "more than the arrow changed" << InShot(after);
	EXPECT_NEAR(moved.CentreX, after.Width / 2.0, 4) << InShot(after);
	EXPECT_NEAR(moved.CentreY, centreY + walkedPixels / 2, 4 + walkedPixels / 4) << InShot(after);
	EXPECT_NEAR(moved.Bounds.Bottom - moved.Bounds.Top, walkedPixels, walkedPixels) << InShot(after);
	EXPECT_GT(moved.Bounds.Bottom, centreY + walkedPixels) << InShot(after);

	// Following again, a mark set where the player stands stays on that
	// spot of the map as the player walks on; clearing the marks takes it
	// away and nothing else.
	ASSERT_TRUE(s.KeySays("f", "Map follows the player")) << s.Error;
	ASSERT_TRUE(s.KeySays("m", "Mark set 1")) << s.Error;
	FPlayablePosition away;
	ASSERT_TRUE(s.Walk(AutomapSteps::ForwardKey, away)) << s.Error;
	// Six tics of walking, both ways: the same distance, give or take a
	// tic's walk, as the input of a tic or two is gathered ahead of the
	// tics that the console's wait counts.
	EXPECT_NEAR(away.Y - walked.Y, southward, UnitsPerHeldTic + 0.01) << "six tics, six tics' walk";
	FPlayableShot withMark;
	ASSERT_TRUE(s.Shot(withMark, "map_with_mark")) << s.Error;
	ASSERT_TRUE(s.KeySays("n", "Marks removed")) << s.Error;
	FPlayableShot withoutMark;
	ASSERT_TRUE(s.Shot(withoutMark, "map_without_mark")) << s.Error;
	const FShotDifference mark = ShotDifference(withMark, withoutMark, MapArea(withMark));
	ASSERT_GT(mark.Count, 0) << "no mark drawn" << InShot(withMark);
	EXPECT_LT(mark.Bounds.Right - mark.Bounds.Left, 40) << InShot(withMark);
	EXPECT_LT(mark.Bounds.Bottom - mark.Bounds.Top, 40) << InShot(withMark);
	EXPECT_NEAR(mark.CentreX, withMark.Width / 2.0, 20) << InShot(withMark);
	EXPECT_NEAR(mark.CentreY, centreY + (away.Y - walked.Y) * scale, 20) << InShot(withMark);

	// Rotation: the map turns so that the player looks up. South of the
	// room's middle and turned about to look south, the south wall is drawn above the player and the north
	// wall below, each as far as the player is from it.
	FPlayablePosition offMiddle, south;
	ASSERT_TRUE(s.Walk(AutomapSteps::BackKey, offMiddle)) << s.Error;
	ASSERT_TRUE(s.TurnAbout(south)) << s.Error;
	ASSERT_EQ(south.Angle, 270);
	FPlayableShot unrotated;
	ASSERT_TRUE(s.Shot(unrotated, "map_looking_south")) << s.Error;
	ASSERT_TRUE(s.Command("am_rotate 1")) << s.Error;
	FPlayableShot rotated;
	ASSERT_TRUE(s.Shot(rotated, "map_rotated")) << s.Error;
	const std::vector<int> plainRows = WallRows(unrotated, wall), turnedRows = WallRows(rotated, wall);
	ASSERT_GE(plainRows.size(), 2u) << InShot(unrotated);
	ASSERT_GE(turnedRows.size(), 2u) << InShot(rotated);
	const double toNorth = (RoomNorth - south.Y) * scale, toSouth = (south.Y - RoomSouth) * scale;
	ASSERT_GT(std::abs(toNorth - toSouth), 20) << "the player stands off the room's middle";
	EXPECT_NEAR(plainRows.front(), centreY - toNorth, 2) << InShot(unrotated);
	EXPECT_NEAR(plainRows.back(), centreY + toSouth, 2) << InShot(unrotated);
	EXPECT_NEAR(turnedRows.front(), centreY - toSouth, 2) << InShot(rotated);
	EXPECT_NEAR(turnedRows.back(), centreY + toNorth, 2) << InShot(rotated);
	ASSERT_TRUE(s.Command("am_rotate 0")) << s.Error;

	// The overlay: with "am_overlay 1" the map key draws the map over the
	// view, in the overlay's colours; the next press gives the whole map,
	// the next the view alone. With 2 the second press closes the overlay.
	ASSERT_TRUE(s.Key("Tab")) << s.Error;
	ASSERT_TRUE(s.Command("am_overlay 1")) << s.Error;
	FPlayableShot plain;
	ASSERT_TRUE(s.Shot(plain, "view_before_overlay")) << s.Error;
	ASSERT_TRUE(s.Key("Tab")) << s.Error;
	FPlayableShot overlay;
	ASSERT_TRUE(s.Shot(overlay, "overlay")) << s.Error;
	const long viewPixels = AreaPixels(overlay);
	const FShotDifference drawn = ShotDifference(plain, overlay, MapArea(overlay));
	EXPECT_GT(drawn.Count, 200) << "no map over the view" << InShot(overlay);
	EXPECT_LT(drawn.Count, viewPixels / 10) << "the view is gone" << InShot(overlay);
	const std::vector<int> overlayRows = WallRows(overlay, NearestIndex(overlay, OverlayWallRGB));
	EXPECT_GE(overlayRows.size(), 2u) << "the walls in the overlay's colour" << InShot(overlay);
	ASSERT_TRUE(s.Key("Tab")) << s.Error;
	FPlayableShot full;
	ASSERT_TRUE(s.Shot(full, "overlay_then_map")) << s.Error;
	EXPECT_EQ(CommonestIndex(full, MapArea(full)), ground) << InShot(full);
	EXPECT_GT(ShotDifference(plain, full, MapArea(full)).Count, viewPixels / 2) << InShot(full);
	ASSERT_TRUE(s.Key("Tab")) << s.Error;
	FPlayableShot closed;
	ASSERT_TRUE(s.Shot(closed, "overlay_closed")) << s.Error;
	EXPECT_EQ(ShotDifference(plain, closed, MapArea(closed)).Count, 0) << InShot(closed);

	ASSERT_TRUE(s.Command("am_overlay 2")) << s.Error;
	ASSERT_TRUE(s.Key("Tab")) << s.Error;
	FPlayableShot overlay2;
	ASSERT_TRUE(s.Shot(overlay2, "overlay_2")) << s.Error;
	EXPECT_EQ(ShotDifference(overlay, overlay2, MapArea(overlay2)).Count, 0) << InShot(overlay2);
	ASSERT_TRUE(s.Key("Tab")) << s.Error;
	FPlayableShot closed2;
	ASSERT_TRUE(s.Shot(closed2, "overlay_2_closed")) << s.Error;
	EXPECT_EQ(ShotDifference(plain, closed2, MapArea(closed2)).Count, 0) << InShot(closed2);

	ASSERT_TRUE(s.Command("quit")) << s.Error;
	ProgramResult result;
	EXPECT_TRUE(window.WaitForEnd(20, result)) << result.out;
	EXPECT_EQ(result.exitcode, 0) << result.out << result.err;
	EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
	EXPECT_EQ(result.err.find("AddressSanitizer"), std::string::npos) << result.err;
}

} // namespace
