// The note-off heap: the order of entries due together, advancing time,
// and an empty queue.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "music/note_off_queue.h"

// The unity build compiles this folder's test files together: their
// helpers stay apart in a namespace of their own.
namespace note_off_queue_tests
{

TEST(NoteOffQueue, PopsInTheOrderOfTheStrictComparisons)
{
	struct Case
	{
		std::vector<uint32_t> Waits;
		// Popped entries as (wait, key); keys number the entries as added.
		std::vector<std::pair<uint32_t, int>> Popped;
	};
	const Case cases[] = {
		{{50, 20, 20, 10}, {{10, 3}, {20, 1}, {20, 2}, {50, 0}}},
		{{5, 5, 5}, {{5, 0}, {5, 2}, {5, 1}}},
		{{3, 2, 1}, {{1, 2}, {2, 1}, {3, 0}}},
		{{7}, {{7, 0}}},
	};
	for (const Case &c : cases)
	{
		NoteOffQueue queue;
		for (size_t i = 0; i < c.Waits.size(); i++)
			queue.AddNoteOff(c.Waits[i], uint8_t(i % 16), uint8_t(i));
		std::vector<std::pair<uint32_t, int>> popped;
		AutoNoteOff entry;
		while (queue.Pop(entry))
		{
			EXPECT_EQ(entry.Channel, entry.Key % 16);
			popped.push_back({entry.Wait, entry.Key});
		}
		EXPECT_EQ(popped, c.Popped) << c.Waits.size();
	}
}

TEST(NoteOffQueue, AdvanceTimeLowersEveryWait)
{
	NoteOffQueue queue;
	queue.AddNoteOff(50, 1, 60);
	queue.AddNoteOff(20, 2, 61);
	queue.AdvanceTime(5);
	AutoNoteOff entry;
	ASSERT_TRUE(queue.Pop(entry));
	EXPECT_EQ(entry.Wait, 15u);
	EXPECT_EQ(entry.Key, 61);
	ASSERT_TRUE(queue.Pop(entry));
	EXPECT_EQ(entry.Wait, 45u);
	EXPECT_EQ(entry.Channel, 1);
	EXPECT_FALSE(queue.Pop(entry));
	EXPECT_EQ(entry.Wait, 45u); // untouched by a failed pop
}

} // namespace note_off_queue_tests
