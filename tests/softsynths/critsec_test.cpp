// The lock of streamed music.

#include <gtest/gtest.h>

#include <thread>

#include "softsynths/critsec.h"

// The lock counts entries by its holder, so two Enters need two Leaves before another thread gets
// in.
TEST(CriticalSection, TheHolderMayEnterAgain)
{
	FCriticalSection lock;
	lock.Enter();
	lock.Enter();
	lock.Leave();
	// Still held once: another thread cannot have it yet.
	bool entered = false;
	std::thread other([&] {
		lock.Enter();
		entered = true;
		lock.Leave();
	});
	// The pause gives the other thread time to reach Enter; if entered is still false then, that
	// thread is waiting.
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_FALSE(entered);
	// This last Leave frees the lock, so the other thread can finish and join returns with entered
	// set.
	lock.Leave();
	other.join();
	EXPECT_TRUE(entered);
}

TEST(CriticalSection, ThreadsTakeTurns)
{
	FCriticalSection lock;
	long counter = 0;
	auto work = [&] {
		for (int i = 0; i < 100000; i++)
		{
			lock.Enter();
			// The read-then-write increment is not atomic, so the total reaches 200000 only if
			// every step ran under the lock.
			counter = counter + 1;
			lock.Leave();
		}
	};
	std::thread first(work), second(work);
	first.join();
	second.join();
	EXPECT_EQ(counter, 200000);
}

TEST(CriticalSectionDeathTest, LeavingALockNotHeldIsFatal)
{
	FCriticalSection lock;
	// Leaving a lock never entered ends the process with code 255 and this message.
	EXPECT_EXIT(lock.Leave(), testing::ExitedWithCode(255), "Failed to leave a critical section.");
}

TEST(CriticalSection, AThousandTurnsLeaveItFree)
{
	FCriticalSection lock;
	for (int i = 0; i < 1000; i++)
	{
		lock.Enter();
		lock.Leave();
	}
	bool entered = false;
	std::thread other([&] {
		lock.Enter();
		entered = true;
		lock.Leave();
	});
	other.join();
	EXPECT_TRUE(entered);
}

TEST(CriticalSection, SectionsOfDifferentObjectsNest)
{
	FCriticalSection device, patches;
	device.Enter();
	patches.Enter();
	patches.Enter();
	patches.Leave();
	patches.Leave();
	device.Leave();
	// Both are free again for another thread.
	int taken = 0;
	std::thread other([&] {
		device.Enter();
		patches.Enter();
		taken = 2;
		patches.Leave();
		device.Leave();
	});
	other.join();
	EXPECT_EQ(taken, 2);
}

TEST(CriticalSectionDeathTest, FailuresEndTheProgramWithTheirMessages)
{
	// Each EXPECT_EXIT block runs in a child process, so setting FailCreation there leaves this
	// process's lock creation unaffected.
	EXPECT_EXIT(
		{
			FCriticalSection::FailCreation = true;
			FCriticalSection lock;
		},
		testing::ExitedWithCode(255), "Failed to create a critical section mutex\\.");
	EXPECT_EXIT(
		{
			FCriticalSection lock;
			lock.DropMutex();
			lock.Enter();
		},
		testing::ExitedWithCode(255), "Failed entering a critical section\\.");
	EXPECT_EXIT(
		{
			FCriticalSection lock;
			lock.DropMutex();
			lock.Leave();
		},
		testing::ExitedWithCode(255), "Failed to leave a critical section\\.");
	// A section without a mutex is still destroyed quietly.
	FCriticalSection lock;
	// Once the mutex is dropped, the destructor at the end of scope must not end the program.
	lock.DropMutex();
}
