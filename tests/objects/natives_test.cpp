// The script natives of objects, thinkers and thinker iterators, called
// through their registration records as the script machine calls them.

#include <gtest/gtest.h>

#include <cstring>

#include "objects_testing.h"
#include "platform/i_timer.h"
#include "scripting/vm/vm.h"

namespace
{

// Walks every registration record from ARegHead up to ARegTail, skipping empty slots. It returns
// the first record whose class and function names both match exactly and case-sensitively. It
// returns null when none match, which is what EveryNativeIsRegistered checks for.
const AFuncDesc *FindNative(const char *cls, const char *func)
{
	for (const AFuncDesc *const *reg = ARegHead; reg < ARegTail; ++reg)
	{
		if (*reg != nullptr && strcmp((*reg)->ClassName, cls) == 0 && strcmp((*reg)->FuncName, func) == 0)
			return *reg;
	}
	return nullptr;
}

// Calls a native with the given parameters and at most one pointer or int
// result.
struct FNativeCall
{
	const AFuncDesc *Desc;
	// Default parameter values that the native reads for arguments the call leaves out. It starts
	// empty, and ThinkerIteratorNatives fills it by hand.
	TArray<VMValue> Defaults;

	// Desc is null when FindNative finds no record, and the Call methods dereference it.
	explicit FNativeCall(const char *cls, const char *func) : Desc(FindNative(cls, func)) {}

	int CallInt(std::initializer_list<VMValue> params)
	{
		TArray<VMValue> args;
		for (const VMValue &value : params)
			args.Push(value);
		// Preset to a value no native under test returns, so a native that never writes its result
		// shows up in the comparison.
		int result = -12345;
		VMReturn ret;
		ret.IntAt(&result);
		// The native reports how many results it wrote; one return slot is offered and one is
		// expected.
		EXPECT_EQ(Desc->Function(args.Data(), Defaults, int(args.Size()), &ret, 1), 1);
		return result;
	}

	void *CallPointer(std::initializer_list<VMValue> params)
	{
		TArray<VMValue> args;
		for (const VMValue &value : params)
			args.Push(value);
		// A non-null sentinel, so a native that writes nothing cannot pass for one that returned
		// null.
		void *result = reinterpret_cast<void *>(1);
		VMReturn ret;
		ret.Target = &result;
		// The return slot is built by hand as a pointer target, the counterpart of IntAt in
		// CallInt.
		ret.RegType = REGT_POINTER;
		EXPECT_EQ(Desc->Function(args.Data(), Defaults, int(args.Size()), &ret, 1), 1);
		return result;
	}

	void Call(std::initializer_list<VMValue> params)
	{
		TArray<VMValue> args;
		for (const VMValue &value : params)
			args.Push(value);
		// No return slot is offered, so the native must report zero results.
		EXPECT_EQ(Desc->Function(args.Data(), Defaults, int(args.Size()), nullptr, 0), 0);
	}
};

class NativesTest : public ObjectTest
{
};

TEST_F(NativesTest, EveryNativeIsRegistered)
{
	const char *natives[][2] = {
		{"DObject", "MSTime"}, {"DObject", "GetClassName"}, {"DObject", "Destroy"},
		{"DThinker", "Tick"}, {"DThinker", "PostBeginPlay"}, {"DThinker", "ChangeStatNum"},
		{"DThinkerIterator", "Create"}, {"DThinkerIterator", "Next"}, {"DThinkerIterator", "Reinit"},
	};
	for (auto &native : natives)
		EXPECT_NE(FindNative(native[0], native[1]), nullptr) << native[0] << "." << native[1];
}

TEST_F(NativesTest, ObjectNatives)
{
	// The native's reading must fall between two direct readings of the same clock.
	uint32_t before = I_MSTime();
	uint32_t now = uint32_t(FNativeCall("DObject", "MSTime").CallInt({}));
	EXPECT_GE(now, before);
	EXPECT_LE(now, I_MSTime());

	auto *node = new DTestNodeA;
	// The name comes back as an FName index in an int. The class is DTestNodeA, yet the expected
	// name is TestNodeA.
	int name = FNativeCall("DObject", "GetClassName").CallInt({VMValue(static_cast<DObject *>(node), ATAG_OBJECT)});
	EXPECT_STREQ(FName(name).GetChars(), "TestNodeA");

	FNativeCall("DObject", "Destroy").Call({VMValue(static_cast<DObject *>(node), ATAG_OBJECT)});
	EXPECT_TRUE(node->ObjFlags & ObjDestroyed);
}

TEST_F(NativesTest, ThinkerNativesReachTheNativeHooks)
{
	auto *thinker = new DTestThinker(40);
	VMValue self(static_cast<DObject *>(thinker), ATAG_OBJECT);
	FNativeCall("DThinker", "Tick").Call({self});
	FNativeCall("DThinker", "PostBeginPlay").Call({self});
	EXPECT_EQ(DTestThinker::Log, (std::vector<std::string>{"T" + std::to_string(thinker->Id),
	                                  "P" + std::to_string(thinker->Id)}));
	// The native base only: the post-spawn flag is the hook caller's business.
	EXPECT_FALSE(thinker->ObjFlags & ObjBegunPlay);

	// The test expects the out-of-range stat -1 to move the thinker into fresh list 127 alone.
	FNativeCall("DThinker", "ChangeStatNum").Call({self, VMValue(-1)});
	EXPECT_EQ(ListOf(DThinker::FreshThinkers[127]), std::vector<DThinker *>{thinker});
}

TEST_F(NativesTest, ThinkerIteratorNatives)
{
	auto *a = new DTestThinker(50);
	auto *b = new DTestThinkerB(60);
	auto *create = FindNative("DThinkerIterator", "Create");
	ASSERT_NE(create, nullptr);
	FNativeCall call("DThinkerIterator", "Create");
	// The stat number is left to its declared default.
	call.Defaults.Push(VMValue());
	// Defaults are indexed by parameter, so with one argument passed the native reads the stat
	// from Defaults[1]. The walk below then finds thinkers at both stat 50 and stat 60.
	call.Defaults.Push(VMValue(MAX_STATNUM + 1));
	auto *iterator = static_cast<DObject *>(
	    call.CallPointer({VMValue(static_cast<DObject *>(RUNTIME_CLASS(DTestThinker)), ATAG_OBJECT)}));
	ASSERT_NE(dyn_cast<DThinkerIterator>(iterator), nullptr);
	VMValue self(iterator, ATAG_OBJECT);

	FNativeCall next("DThinkerIterator", "Next");
	EXPECT_EQ(next.CallPointer({self}), a);
	// Never the exact mode: the subclass is found too.
	EXPECT_EQ(next.CallPointer({self}), b);
	// The end of the walk gives null, and the following call starts again from the first match.
	EXPECT_EQ(next.CallPointer({self}), nullptr);
	EXPECT_EQ(next.CallPointer({self}), a);
	// Reinit rewinds the walk even when it is in the middle of a pass.
	FNativeCall("DThinkerIterator", "Reinit").Call({self});
	EXPECT_EQ(next.CallPointer({self}), a);

	// A single stat.
	auto *single = static_cast<DObject *>(call.CallPointer(
	    {VMValue(static_cast<DObject *>(RUNTIME_CLASS(DTestThinker)), ATAG_OBJECT), VMValue(60)}));
	// With stat 60 passed explicitly, only b, which lives at stat 60, is found.
	EXPECT_EQ(next.CallPointer({VMValue(single, ATAG_OBJECT)}), b);
	EXPECT_EQ(next.CallPointer({VMValue(single, ATAG_OBJECT)}), nullptr);
}

} // namespace
