// Two engine processes on 127.0.0.1, a host and a guest, form a game through
// the handshake and run it in lockstep on the real clock. Each reports
// through a pipe how far it got and which players it found inconsistent.
// When one of them draws one random number more than the other, the other's
// game ticker notices within 36 network tics and a few.

#include <gtest/gtest.h>

#include "network/b_bot.h"
#include "network/d_net.h"
#include "support/net_lockstep.h"

namespace
{

// The arbitrator asks for a bot from a definition of its own.
void LockstepAskForAsh()
{
	botdef_t *def = new botdef_t;
	def->name = "Ash";
	def->info = "\\name\\Ash";
	bglobal.Definitions = def;
	bglobal.SpawnBot("Ash");
}

TEST(NetLockstepTest, TwoProcessesRunTheSameTics)
{
	LockstepReport host, guest;
	ASSERT_NO_FATAL_FAILURE(LockstepRunPair(LockstepPlan(), host, guest));
	EXPECT_GE(host.gametic, 100);
	EXPECT_GE(guest.gametic, 100);
	EXPECT_EQ(host.inconsistent[0], 0);
	EXPECT_EQ(host.inconsistent[1], 0);
	EXPECT_EQ(guest.inconsistent[0], 0);
	EXPECT_EQ(guest.inconsistent[1], 0);
}

TEST(NetLockstepTest, AnExtraRandomDrawIsFoundInconsistent)
{
	LockstepPlan plan;
	plan.GuestDrawsExtra = true;
	LockstepReport host, guest;
	ASSERT_NO_FATAL_FAILURE(LockstepRunPair(plan, host, guest));
	EXPECT_EQ(guest.inconsistentBeforeDraw, 0);
	ASSERT_GE(host.gametic, 100);
	// The host sees the guest's player drift within 36 network tics and a
	// few of the draw.
	EXPECT_GT(host.firstInconsistent[1], BACKUPTICS);
	EXPECT_LE(host.firstInconsistent[1], BACKUPTICS + 10);
	EXPECT_EQ(host.inconsistent[0], 0);
}

TEST(NetLockstepTest, ABotJoinsBothMachinesInTheSameSlotOnTheSameTic)
{
	LockstepPlan plan;
	plan.AskForBot = LockstepAskForAsh;
	LockstepReport host, guest;
	ASSERT_NO_FATAL_FAILURE(LockstepRunPair(plan, host, guest));
	ASSERT_GE(host.gametic, 100);
	ASSERT_GE(guest.gametic, 100);
	// Slots 0 and 1 are the two machines' players.
	EXPECT_EQ(host.botSlot, 2);
	EXPECT_EQ(guest.botSlot, 2);
	EXPECT_GT(host.botTic, 20);
	EXPECT_EQ(guest.botTic, host.botTic);
	// The tics after the join stay in step on both machines.
	EXPECT_LE(host.botTic, host.gametic - 100) << "fewer than 100 tics ran after the join";
	EXPECT_EQ(host.botInconsistent, 0);
	EXPECT_EQ(guest.botInconsistent, 0);
}

} // namespace
