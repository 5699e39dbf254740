// A network game on one machine: two runs of the real program, one hosting
// for two players and one joining it over the loopback address, each with a
// home of its own, in two windows of one private X server. Both reach the
// first map; the host's player walks, and the guest, looking through that
// player's eyes, sees the same view as the host; the host quits and the
// guest is told.
//
// Screenshots and each program's output are kept in the build tree
// (tests/screenshots/netgame_host and netgame_guest).

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "support/playable_window.h"
#include "support/shot_compare.h"

namespace
{

// A UDP port of the loopback address that nothing holds now, so that a
// run of this test beside another network test takes a port of its own.
int FreeUdpPort()
{
	const int s = socket(AF_INET, SOCK_DGRAM, 0);
	if (s < 0)
		return 0;
	sockaddr_in address = {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	int port = 0;
	if (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 &&
	    getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) == 0)
		port = ntohs(address.sin_port);
	close(s);
	return port;
}

// The view's part of the screen: below the notify lines and above the
// status bar.
FShotBox ViewArea(const FPlayableShot &shot)
{
	return {0, shot.Height / 8, shot.Width, (200 - 32) * shot.Height / 200};
}

// A key that walks forward for six tics, timed by the console's "wait",
// bound on each program's command line.
constexpr const char *StepKey = "y";
constexpr const char *StepAlias = "+alias stepforward \"+forward;wait 6;-forward\"";
constexpr const char *StepBinding = "+bind y stepforward";

// The first map's starts: the host's, and the guest's behind it.
constexpr double StartX = 128, StartY = 128;
constexpr double SecondStartX = 128, SecondStartY = 64;

TEST(NetGameProgram, TwoProgramsPlayTheFirstMapTogetherAndTheGuestHearsTheHostLeave)
{
	FXvfb display("2048x768x24");
	ASSERT_XSERVER(display);
	const int port = FreeUdpPort();
	ASSERT_NE(port, 0);
	const std::string portText = std::to_string(port);

	const std::string hostFolder = PlayableArtefactFolder("netgame_host");
	const std::string guestFolder = PlayableArtefactFolder("netgame_guest");
	FPlayableWindow host({"-host", "2", "-port", portText, "-warp", "1", "+name Hostess", StepAlias, StepBinding},
	    hostFolder, display);
	FPlayableWindow guest({"-join", "127.0.0.1", "-port", portText, "+name Visitor", StepAlias, StepBinding},
	    guestFolder, display);
	FPlayableLogKeeper hostLog(host, hostFolder, "host");
	FPlayableLogKeeper guestLog(guest, guestFolder, "guest");
	ASSERT_TRUE(host.AwaitLevel(60)) << "host: " << host.StartError() << "\nguest:\n" << guest.Output();
	ASSERT_TRUE(guest.AwaitLevel(60)) << "guest: " << guest.StartError() << "\nhost:\n" << host.Output();
	std::string error;

	// Both are in the first map, each as its own player.
	FPlayablePosition hostStart, guestStart;
	ASSERT_TRUE(host.Position(hostStart, error)) << error;
	ASSERT_TRUE(guest.Position(guestStart, error)) << error;
	EXPECT_EQ(hostStart.X, StartX);
	EXPECT_EQ(hostStart.Y, StartY);
	EXPECT_EQ(guestStart.X, SecondStartX);
	EXPECT_EQ(guestStart.Y, SecondStartY);
	EXPECT_NE(host.Output().find("player 1 of 2 (2 nodes)"), std::string::npos) << host.Output();
	EXPECT_NE(guest.Output().find("player 2 of 2 (2 nodes)"), std::string::npos) << guest.Output();
	EXPECT_NE(host.Output().find("map01 - First Room"), std::string::npos) << host.Output();
	EXPECT_NE(guest.Output().find("map01 - First Room"), std::string::npos) << guest.Output();

	// The guest looks through the host player's eyes.
	ASSERT_TRUE(guest.Keys({"key F9", "sleep 0.5"}, error)) << error;
	FPlayableShot guestBefore;
	ASSERT_TRUE(guest.Screenshot(guestBefore, "spying_before_walk", error)) << error;

	// The host's walking key: six tics north.
	ASSERT_TRUE(host.Keys({std::string("key ") + StepKey, "sleep 2"}, error)) << error;
	FPlayablePosition hostWalked;
	ASSERT_TRUE(host.Position(hostWalked, error)) << error;
	EXPECT_GT(hostWalked.Y, hostStart.Y + 16) << "the host's player walked north";
	FPlayableShot hostAfter, guestAfter;
	ASSERT_TRUE(host.Screenshot(hostAfter, "host_after_walk", error)) << error;
	ASSERT_TRUE(guest.Screenshot(guestAfter, "spying_after_walk", error)) << error;

	// The guest's view moved with the host's player, and is what the host
	// sees; the guest's own player stood still.
	const FShotBox area = ViewArea(guestAfter);
	const long pixels = long(guestAfter.Width) * (area.Bottom - area.Top);
	EXPECT_GT(ShotDifference(guestBefore, guestAfter, area).Count, pixels / 20)
	    << InShot(guestBefore) << InShot(guestAfter);
	EXPECT_LT(ShotDifference(hostAfter, guestAfter, area).Count, pixels / 50)
	    << InShot(hostAfter) << InShot(guestAfter);
	FPlayablePosition guestStill;
	ASSERT_TRUE(guest.Position(guestStill, error)) << error;
	EXPECT_EQ(guestStill.X, guestStart.X);
	EXPECT_EQ(guestStill.Y, guestStart.Y);

	// The host quits: it ends cleanly and the guest says the host's player
	// has left. No key follows the command: with the host's window gone it
	// would reach the guest's.
	ASSERT_TRUE(host.Keys({"key grave", "sleep 0.3"}, error)) << error;
	ASSERT_TRUE(host.Keys({"type -- quit"}, error)) << error;
	ASSERT_TRUE(host.Keys({"key Return"}, error)) << error;
	ProgramResult hostEnd;
	EXPECT_TRUE(host.WaitForEnd(20, hostEnd)) << hostEnd.out;
	EXPECT_EQ(hostEnd.exitcode, 0) << hostEnd.out << hostEnd.err;
	EXPECT_TRUE(guest.WaitForCount("Hostess left the game", 1, 20)) << guest.Output();

	// The guest plays on alone: its player walks, and it ends by its
	// window's close button.
	ASSERT_TRUE(guest.Keys({std::string("key ") + StepKey, "sleep 2"}, error)) << error;
	FPlayablePosition guestAlone;
	ASSERT_TRUE(guest.Position(guestAlone, error)) << error;
	EXPECT_GT(guestAlone.Y, guestStill.Y + 16) << "the guest's player walked on alone";
	ASSERT_TRUE(guest.RequestClose(error)) << error;
	ProgramResult guestEnd;
	EXPECT_TRUE(guest.WaitForEnd(20, guestEnd)) << guestEnd.out;
	EXPECT_EQ(guestEnd.exitcode, 0) << guestEnd.out << guestEnd.err;
	EXPECT_EQ(hostEnd.err.find("runtime error"), std::string::npos) << hostEnd.err;
	EXPECT_EQ(guestEnd.err.find("runtime error"), std::string::npos) << guestEnd.err;
}

} // namespace
