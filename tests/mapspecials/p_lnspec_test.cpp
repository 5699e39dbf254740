// The special vocabulary, the lookups by name and by number, the one entry
// that runs a special, and the argument rules the handlers share.

#include "mapspecials/p_lnspec.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <strings.h>

#include "mapspecials/p_specialargs.h"
#include "support/native_records.h"
#include "support/special_recorder.h"
#include "video/gi.h"

namespace
{

// The numbers that no special carries.
const std::set<int> LnSpecUnnamed = {0, 108, 122, 123, 124, 126, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150,
    151, 152, 153, 155, 162, 163, 164, 165, 166, 167};

} // namespace

TEST(LineSpecialTable, EveryNumberFindsItsOwnRecord)
{
	// Slots run from 0 to 280. The 26 unnamed numbers return null, which leaves 255 records.
	ASSERT_EQ(LineSpecialTable.Size(), 281u);
	EXPECT_GE(LineSpecialTable.Max(), 16u);
	int records = 0;
	for (int n = 0; n <= 280; n++)
	{
		const FLineSpecial *special = P_GetLineSpecialInfo(n);
		if (LnSpecUnnamed.count(n) != 0)
		{
			EXPECT_EQ(special, nullptr) << n;
			continue;
		}
		ASSERT_NE(special, nullptr) << n;
		EXPECT_EQ(special->number, n);
		// The name finds the number back, in any case.
		EXPECT_EQ(P_FindLineSpecial(special->name), n) << special->name;
		records++;
	}
	EXPECT_EQ(records, 255);
	// Names must be strictly ascending under a case-insensitive compare, so no two records share a
	// name in any case.
	for (size_t i = 1; i < sizeof(LineSpecialNames) / sizeof(LineSpecialNames[0]); i++)
		EXPECT_LT(strcasecmp(LineSpecialNames[i - 1].name, LineSpecialNames[i].name), 0) << LineSpecialNames[i].name;
}

TEST(LineSpecialTable, RecordsCarryTheirArgumentCounts)
{
	struct Case
	{
		int Number;
		const char *Name;
		int Min, Max, Map;
	} cases[] = {
	    {1, "Polyobj_StartLine", -1, -1, 4},
	    {9, "Line_Horizon", -1, 0, 0},
	    {182, "Line_Mirror", -1, 0, 0},
	    {11, "Door_Open", 2, 3, 3},
	    {15, "Autosave", 0, 0, 0},
	    {37, "Floor_MoveToValue", 3, 4, 5},
	    {84, "ACS_ExecuteWithResult", 1, 5, 5},
	    {190, "Static_Init", -1, -1, 4},
	    {223, "Scroll_Floor", 4, 4, 5},
	    {257, "Floor_RaiseToLowest", 1, 3, 3},
	    {280, "Ceiling_MoveToValueAndCrush", 4, 5, 5},
	};
	for (const Case &c : cases)
	{
		const FLineSpecial *special = P_GetLineSpecialInfo(c.Number);
		ASSERT_NE(special, nullptr) << c.Number;
		EXPECT_STREQ(special->name, c.Name);
		EXPECT_EQ(special->min_args, c.Min) << c.Name;
		EXPECT_EQ(special->max_args, c.Max) << c.Name;
		EXPECT_EQ(special->map_args, c.Map) << c.Name;
	}
	// 26 records have a negative min_args, among them Polyobj_StartLine, Line_Horizon and
	// Static_Init.
	int mapOnly = 0;
	for (const FLineSpecial &special : LineSpecialNames)
		mapOnly += special.min_args < 0;
	EXPECT_EQ(mapOnly, 26);
}

TEST(LineSpecialTable, Lookups)
{
	struct Case
	{
		const char *Name;
		int Number, Min, Max;
	} cases[] = {
	    {"door_open", 11, 2, 3},
	    {"DOOR_OPEN", 11, 2, 3},
	    {"Door_Open", 11, 2, 3},
	    {"polyobj_startline", 1, -1, -1},
	    {"acs_execute", 80, 1, 5},
	    {"ACS_ExecuteAlways", 226, 1, 5},
	    {"Autosave", 15, 0, 0},
	    {"Ceiling_CrushRaiseAndStaySilA", 255, 4, 5},
	};
	for (const Case &c : cases)
	{
		// min and max start at 99, so the check proves that the lookup wrote both.
		int min = 99, max = 99;
		EXPECT_EQ(P_FindLineSpecial(c.Name, &min, &max), c.Number) << c.Name;
		EXPECT_EQ(min, c.Min) << c.Name;
		EXPECT_EQ(max, c.Max) << c.Name;
		EXPECT_EQ(P_FindLineSpecial(c.Name), c.Number) << c.Name;
	}
	// Only exact whole names match: a prefix, an extension, a space for the underscore, a digit or
	// the empty string all give 0.
	for (const char *unknown : {"", "Door_Opened", "Door_Ope", "Zzz", "0", "Door Open", "_"})
	{
		// The different seeds, 99 and 98, show that a failed lookup writes neither value and does
		// not swap them.
		int min = 99, max = 98;
		EXPECT_EQ(P_FindLineSpecial(unknown, &min, &max), 0) << unknown;
		EXPECT_EQ(min, 99);
		EXPECT_EQ(max, 98);
	}
	// Null for an unnamed slot (108, 0), one past the end, and far out of range either way.
	for (int number : {108, 281, -1, 0, 1000, INT_MIN, INT_MAX})
		EXPECT_EQ(P_GetLineSpecialInfo(number), nullptr) << number;
	EXPECT_EQ(P_GetMaxLineSpecial(), 280);
}

TEST(LineSpecialDispatch, NumbersOutsideTheTableRunNothing)
{
	FSpecialRecorder recording;
	SpecialResult = 5;
	// A number outside 0..280 returns 0 without reaching any handler.
	for (int number : {281, -1, INT_MIN, INT_MAX, 1000})
		EXPECT_EQ(P_ExecuteSpecial(number, nullptr, nullptr, false, 1, 2, 3, 4, 5), 0) << number;
	EXPECT_EQ(SpecialCallCount, 0);
	EXPECT_EQ(P_ExecuteSpecial(280, nullptr, nullptr, true, 1, 2, 3, 4, 5), 5);
	// Slot 0 has no record, yet it is inside the table and dispatches like any other slot.
	EXPECT_EQ(P_ExecuteSpecial(0, nullptr, nullptr, false, 0, 0, 0, 0, 0), 5);
	EXPECT_EQ(SpecialCallCount, 2);
}

TEST(LineSpecialDispatch, TheHandlerGetsEveryArgumentAndGivesItsResult)
{
	// Distinct pointer values that the test compares with what the handler received.
	line_t *line = reinterpret_cast<line_t *>(0x1000);
	AActor *activator = reinterpret_cast<AActor *>(0x2000);
	// Kept to check that the recorder restores slot 84 when it goes out of scope.
	const lnSpecFunc before = LineSpecials[84];
	{
		// Given a number, the recorder replaces only that slot.
		FSpecialRecorder recording{84};
		SpecialResult = -7;
		// Extreme and negative values reach the handler unchanged and in order.
		EXPECT_EQ(P_ExecuteSpecial(84, line, activator, true, -3, 9, INT_MIN, INT_MAX, 0), -7);
		EXPECT_EQ(SpecialCallCount, 1);
		EXPECT_EQ(LastSpecialCall.Special, 84);
		EXPECT_EQ(LastSpecialCall.Line, line);
		EXPECT_EQ(LastSpecialCall.Activator, activator);
		EXPECT_TRUE(LastSpecialCall.BackSide);
		const int expected[5] = {-3, 9, INT_MIN, INT_MAX, 0};
		EXPECT_EQ(std::memcmp(LastSpecialCall.Args, expected, sizeof(expected)), 0);
		// The other slots keep their handlers.
		EXPECT_EQ(P_ExecuteSpecial(83, nullptr, nullptr, false, 0, 0, 0, 0, 0), 0);
		EXPECT_EQ(SpecialCallCount, 1);
	}
	// The recorder put the real handler back.
	EXPECT_EQ(LineSpecials[84], before);
	// The restored handler is a real one, not the no-op.
	EXPECT_NE(before, &LS_NOP);
}

// The native through its record: the arguments a script leaves out take
// their declared defaults, and the result is stored only when asked for.
TEST(LineSpecialDispatch, TheLevelNativeRunsTheSpecial)
{
	const AFuncDesc *desc = FindNative("FLevelLocals", "ExecuteSpecial");
	ASSERT_NE(desc, nullptr);
	FSpecialRecorder recording;
	line_t *line = reinterpret_cast<line_t *>(0x1000);
	// Ten zero defaults, one per native parameter, supply the arguments a call leaves out. With
	// seven parameters given, the last three special arguments come from here.
	TArray<VMValue> defaults;
	for (int i = 0; i < 5; i++)
		defaults.Push(VMValue(0));
	for (int i = 0; i < 5; i++)
		defaults.Push(VMValue(0));
	// Passes numret 1 only when a result target is given; the native returns how many results it
	// wrote.
	auto call = [&](std::vector<VMValue> params, int *result) {
		VMReturn ret;
		ret.Target = result;
		return desc->Function(params.data(), defaults, int(params.size()), &ret, result != nullptr ? 1 : 0);
	};
	const VMValue levelCell(static_cast<void *>(nullptr));
	const VMValue noActor(static_cast<DObject *>(nullptr));

	SpecialResult = 3;
	int result = -1;
	// Parameter order is the level, the special, the activator, the line, the back-side flag as an
	// int, then the arguments: here special 12 with args 4 and 5.
	EXPECT_EQ(call({levelCell, VMValue(12), noActor, VMValue(static_cast<void *>(line)), VMValue(1), VMValue(4),
	                   VMValue(5)},
	              &result),
	    1);
	EXPECT_EQ(result, 3);
	EXPECT_EQ(LastSpecialCall.Special, 12);
	EXPECT_EQ(LastSpecialCall.Line, line);
	EXPECT_TRUE(LastSpecialCall.BackSide);
	const int given[5] = {4, 5, 0, 0, 0};
	EXPECT_EQ(std::memcmp(LastSpecialCall.Args, given, sizeof(given)), 0);

	// All five arguments, no result asked.
	EXPECT_EQ(call({levelCell, VMValue(280), noActor, VMValue(static_cast<void *>(nullptr)), VMValue(0), VMValue(1),
	                   VMValue(2), VMValue(3), VMValue(4), VMValue(5)},
	              nullptr),
	    0);
	EXPECT_EQ(SpecialCallCount, 2);
	const int all[5] = {1, 2, 3, 4, 5};
	EXPECT_EQ(std::memcmp(LastSpecialCall.Args, all, sizeof(all)), 0);

	// A number outside the table: nothing runs, the result is 0.
	result = -1;
	// An out-of-range number still yields one result, 0, and makes no handler call.
	EXPECT_EQ(call({levelCell, VMValue(-1), noActor, VMValue(static_cast<void *>(nullptr)), VMValue(0)}, &result), 1);
	EXPECT_EQ(result, 0);
	EXPECT_EQ(SpecialCallCount, 2);
}

TEST(LineSpecialArgs, SharedArgumentRules)
{
	// Per argument: Speed is arg/8, Octics is arg*35/8 truncated toward zero (3 gives 105/8 = 13,
	// -1 gives -4), and Degrees is arg*360/256. Fixed is arg/65536, Crush is the arg when positive
	// and -1 otherwise, and Change is 0 outside 1..6.
	struct Case
	{
		int Arg;
		double Speed;
		int Octics;
		double Degrees;
		double Fixed;
		int Crush;
		int Change;
	} cases[] = {
	    {0, 0, 0, 0, 0, -1, 0},
	    {1, 0.125, 4, 1.40625, 1 / 65536., 1, 1},
	    {2, 0.25, 8, 2.8125, 2 / 65536., 2, 5},
	    {3, 0.375, 13, 4.21875, 3 / 65536., 3, 3},
	    {4, 0.5, 17, 5.625, 4 / 65536., 4, 7},
	    {5, 0.625, 21, 7.03125, 5 / 65536., 5, 2},
	    {6, 0.75, 26, 8.4375, 6 / 65536., 6, 6},
	    {7, 0.875, 30, 9.84375, 7 / 65536., 7, 0},
	    {8, 1, 35, 11.25, 8 / 65536., 8, 0},
	    {16, 2, 70, 22.5, 16 / 65536., 16, 0},
	    {256, 32, 1120, 360, 256 / 65536., 256, 0},
	    {65536, 8192, 286720, 92160, 1, 65536, 0},
	    {-8, -1, -35, -11.25, -8 / 65536., -1, 0},
	    {-1, -0.125, -4, -1.40625, -1 / 65536., -1, 0},
	    // The octic product wraps at 32 bits: 0x7fffffff * 35 leaves
	    // 0x7fffffdd, and 0x80000000 * 35 leaves 0x80000000.
	    {INT_MAX, INT_MAX * 0.125, 268435451, INT_MAX * 1.40625, INT_MAX / 65536., INT_MAX, 0},
	    {INT_MIN, INT_MIN * 0.125, -268435456, INT_MIN * 1.40625, INT_MIN / 65536., -1, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.Arg);
		EXPECT_EQ(SpecialSpeed(c.Arg), c.Speed);
		EXPECT_EQ(SpecialOctics(c.Arg), c.Octics);
		EXPECT_EQ(SpecialByteAngle(c.Arg).Degrees, c.Degrees);
		EXPECT_EQ(SpecialFixed(c.Arg), c.Fixed);
		EXPECT_EQ(SpecialCrush(c.Arg), c.Crush);
		EXPECT_EQ(SpecialChange(c.Arg), c.Change);
	}
}

TEST(LineSpecialArgs, GameStyleRules)
{
	// Saved so the last line can restore it, because the rules read the global game type.
	const int savedGame = gameinfo.gametype;
	struct Case
	{
		int Game;
		int Arg;
		int CrushMode;
		bool ThreeWay;
	} cases[] = {
	    {GAME_Yelk, 0, 0, false},  {GAME_Yelk, 1, 0, false},  {GAME_Yelk, 2, 1, true},   {GAME_Yelk, 3, 2, false},
	    {GAME_Yelk, 4, 0, false},  {GAME_Yelk, -1, 0, false}, {GAME_Orsek, 0, 1, true},  {GAME_Orsek, 1, 0, false},
	    {GAME_Orsek, 2, 1, true},  {GAME_Orsek, 3, 2, true},  {GAME_Orsek, 9, 1, true},  {GAME_Orsek, -5, 1, true},
	    {GAME_Quon, 7, 0, false},  {GAME_Calvur, 0, 0, false},
	};
	// In Yelk only args 2 and 3 differ from 0, and only 2 is three-way. In Orsek every arg but 1
	// is three-way, 3 alone gives mode 2, 1 gives 0 and the rest give 1. Quon and Calvur give 0
	// and false.
	for (const Case &c : cases)
	{
		SCOPED_TRACE(testing::Message() << "game " << c.Game << " arg " << c.Arg);
		gameinfo.gametype = c.Game;
		EXPECT_EQ(SpecialCrushMode(c.Arg), c.CrushMode);
		EXPECT_EQ(SpecialThreeWay(c.Arg), c.ThreeWay);
	}
	gameinfo.gametype = savedGame;
}
