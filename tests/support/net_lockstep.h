#pragma once
// Two engine processes on 127.0.0.1, a host and a guest, form a game through
// the handshake and run it in lockstep on the real clock. Each reports
// through a pipe how far it got, which players it found inconsistent and
// when a bot joined. Every wait is bounded: the handshake by the start-up
// screen's deadline, the tics by the process's own, the reports by the
// pair's.

#include <functional>

struct LockstepReport
{
	int ok;
	int gametic;
	int inconsistent[2];
	int inconsistentBeforeDraw;
	int firstInconsistent[2]; // the first value each field took, 0 for none
	int botSlot;              // the slot a bot joined, -1 none
	int botTic;               // the game tic whose commands added it, -1 none
	int botInconsistent;      // any player found inconsistent after the join
	int botHasPawn;           // the bot's slot had a pawn at the end
	int observed[2];          // what the plan's observer saw at the end
};

// What the pair does beside forming the game and running its tics.
struct LockstepPlan
{
	// The guest draws one random number more than the host once the first
	// backup tics have run.
	bool GuestDrawsExtra = false;
	// Run on the host once the game tic passes 20, to ask for a bot; none
	// asks for no bot.
	std::function<void()> AskForBot;
	// Run in each process once the game has formed, before its tics: a
	// level start, say. The argument tells the host.
	std::function<void(bool host)> Formed;
	// Run in each process after its last tic: two numbers of the plan's
	// choosing, reported as observed.
	std::function<void(int (&observed)[2])> Observe;
	// The process stops at this game tic, or at its deadline.
	int Tics = 150;
	int DeadlineSeconds = 15;
};

// Forks the host and the guest, each running the plan, and reads their
// reports; fails the test when either gives none or failed.
void LockstepRunPair(const LockstepPlan &plan, LockstepReport &host, LockstepReport &guest);
