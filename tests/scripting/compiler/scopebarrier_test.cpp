// The play/ui boundary: the side conversions, the rules of one access chain
// with their messages, and the two run-time checks.

#include <string>

#include "objects/varflags.h"
#include "scripting/compiler/scopebarrier.h"
#include "scripting/vm/vmfunction.h"
#include "codegen_testing.h"

namespace
{

using FSB = FScopeBarrier;

// Sides 0 to 4 have names, and any other value prints as unknown.
TEST(ScopeBarrierTest, Conversions)
{
	const char *texts[] = {"data", "ui", "play", "virtualscope", "clearscope"};
	for (int side = 0; side < 5; ++side)
		EXPECT_STREQ(FSB::StringFromSide(side), texts[side]);
	EXPECT_STREQ(FSB::StringFromSide(5), "unknown");
	EXPECT_STREQ(FSB::StringFromSide(-1), "unknown");

	struct Case
	{
		// Each single flag maps to its own side. In both pairs tested, combined flags give the
		// lower side: 0x300000 gives 1 and 0xC00000 gives 3.
		int flags, side;
	} flags[] = {
		{0x100000, 1}, {0x200000, 2}, {0x400000, 3}, {0x800000, 4}, {0, 0}, {0x300000, 1}, {0xC00000, 3},
	};
	for (const Case &c : flags)
		EXPECT_EQ(FSB::SideFromFlags(c.flags), c.side) << std::hex << c.flags;
	// The object flags follow the same pattern: 0x18000 gives 1, and a bit outside the pair gives
	// 0.
	EXPECT_EQ(FSB::SideFromObjectFlags(0x8000), 1);
	EXPECT_EQ(FSB::SideFromObjectFlags(0x10000), 2);
	EXPECT_EQ(FSB::SideFromObjectFlags(0x18000), 1);
	EXPECT_EQ(FSB::SideFromObjectFlags(0x4000), 0);
	// Side 0 and sides out of range give no flags. Side 3 has no object flag.
	EXPECT_EQ(FSB::FlagsFromSide(0), 0);
	EXPECT_EQ(FSB::FlagsFromSide(3), 0x400000);
	EXPECT_EQ(FSB::FlagsFromSide(7), 0);
	EXPECT_EQ(FSB::ObjectFlagsFromSide(2), 0x10000);
	EXPECT_EQ(FSB::ObjectFlagsFromSide(3), 0);
	// The change clears every side bit and sets the new side's, keeping the rest: 0xF00011 with
	// side 2 gives 0x200011, and side 0 leaves only 0x1.
	EXPECT_EQ(FSB::ChangeSideInFlags(0xF00011, 2), 0x200011);
	EXPECT_EQ(FSB::ChangeSideInFlags(0x100001, 0), 0x1);
	EXPECT_EQ(FSB::ChangeSideInObjectFlags(0x18001, 1), 0x8001);
}

// A target that cannot be read can be neither written nor called, and its write and call messages
// add "(not readable)". A read-only target can be called from the other side but still not
// written.
TEST(ScopeBarrierTest, AccessRules)
{
	struct Case
	{
		const char *what;
		int from, target;
		bool readable, writable, callable;
		const char *read, *write, *call;
	} cases[] = {
		{"play reads ui", VFLAG_Play, VFLAG_UI, false, false, false, "Can't read ui field f from play context",
		    "Can't write ui field f from play context (not readable)",
		    "Can't call ui function f from play context (not readable)"},
		{"data reads ui", 0, VFLAG_UI, false, false, false, "Can't read ui field f from data context",
		    "Can't write ui field f from data context (not readable)",
		    "Can't call ui function f from data context (not readable)"},
		{"ui writes play", VFLAG_UI, VFLAG_Play, true, false, false, "", "Can't write play field f from ui context",
		    "Can't call play function f from ui context"},
		{"ui calls a read-only play function", VFLAG_UI, VFLAG_Play | VFLAG_ReadOnly, true, false, true, "",
		    "Can't write play field f from ui context", ""},
		{"same side", VFLAG_Play, VFLAG_Play, true, true, true, "", "", ""},
		{"clearscope counts as data", VFLAG_ClearScope, 0, true, true, true, "", "", ""},
	};
	for (const Case &c : cases)
	{
		// The name given fills the f in every message.
		FScopeBarrier barrier(c.from, c.target, "f");
		EXPECT_EQ(barrier.Readable, c.readable) << c.what;
		EXPECT_EQ(barrier.Writable, c.writable) << c.what;
		EXPECT_EQ(barrier.Callable, c.callable) << c.what;
		EXPECT_STREQ(barrier.ReadError.GetChars(), c.read) << c.what;
		EXPECT_STREQ(barrier.WriteError.GetChars(), c.write) << c.what;
		EXPECT_STREQ(barrier.CallError.GetChars(), c.call) << c.what;

		// With a null name the verdicts are the same, but no message text is built.
		FScopeBarrier quiet(c.from, c.target, nullptr);
		EXPECT_EQ(quiet.Readable, c.readable) << c.what;
		EXPECT_EQ(quiet.Writable, c.writable) << c.what;
		EXPECT_EQ(quiet.Callable, c.callable) << c.what;
		EXPECT_TRUE(quiet.ReadError.IsEmpty() && quiet.WriteError.IsEmpty() && quiet.CallError.IsEmpty());
	}
}

TEST(ScopeBarrierTest, AnUnboundFieldTakesTheSideOfItsObject)
{
	// The play object, then its field bound to no side.
	FScopeBarrier fromplay;
	// A field bound to no side takes its object's side, so from play it is both readable and
	// writable.
	fromplay.AddFlags(VFLAG_Play, VFLAG_Play, "obj");
	fromplay.AddFlags(VFLAG_Play, 0, "field");
	EXPECT_TRUE(fromplay.Readable && fromplay.Writable);

	FScopeBarrier fromui;
	fromui.AddFlags(VFLAG_UI, VFLAG_Play, "obj");
	fromui.AddFlags(VFLAG_UI, 0, "field");
	EXPECT_TRUE(fromui.Readable);
	EXPECT_FALSE(fromui.Writable);

	// A failed read stops the chain: later links change nothing.
	FScopeBarrier failed(VFLAG_Play, VFLAG_UI, "menu");
	failed.AddFlags(VFLAG_Play, VFLAG_Play, "field");
	// Side 1 is ui, kept from the failed first link; the play field added after it changes neither
	// the side nor the message.
	EXPECT_EQ(failed.SideLast, 1);
	EXPECT_STREQ(failed.ReadError.GetChars(), "Can't read ui field menu from play context");
}

class ScopeChecksTest : public CodegenTest
{
protected:
	void TearDown() override
	{
		// The tests set side bits on the shared DTestNode class, so they are cleared here for
		// every later test.
		RUNTIME_CLASS(DTestNode)->ObjFlags &= ~uint32_t(0x18000);
		CodegenTest::TearDown();
	}

	template<class F>
	std::string AbortOf(F &&f)
	{
		// Returns the abort message, or an empty string when no abort was thrown.
		try
		{
			f();
		}
		catch (CVMAbortException &err)
		{
			return err.GetMessage();
		}
		return "";
	}
};

TEST_F(ScopeChecksTest, NewAndCallAbortAcrossSides)
{
	PClass *cls = RUNTIME_CLASS(DTestNode);
	// A class with no side bits may be constructed from any side 0 to 4.
	for (int side = 0; side < 5; ++side)
		EXPECT_EQ(AbortOf([&] { FScopeBarrier::ValidateNew(cls, side); }), "") << side;

	// SideFromObjectFlags reads 0x8000 as side 1, ui. Construction from ui passes, and from
	// clearscope (side 4) it aborts.
	cls->ObjFlags |= 0x8000;
	EXPECT_EQ(AbortOf([&] { FScopeBarrier::ValidateNew(cls, 1); }), "");
	EXPECT_EQ(AbortOf([&] { FScopeBarrier::ValidateNew(cls, 4); }),
	    std::string("VM execution aborted:  Cannot construct ui class ") + cls->TypeIdent.GetChars() +
	        " from clearscope context");

	// The XOR swaps the ui bit for 0x10000, which reads as side 2, play.
	cls->ObjFlags ^= 0x8000 | 0x10000;
	auto *func = new VMNativeFunction(nullptr, FName("Tick"));
	func->PrintableName = "DTestNode.Tick";
	// The call is allowed from play itself (side 2) and aborts from ui (side 1), naming the
	// function by its PrintableName.
	EXPECT_EQ(AbortOf([&] { FScopeBarrier::ValidateCall(cls, func, 2); }), "");
	EXPECT_EQ(AbortOf([&] { FScopeBarrier::ValidateCall(cls, func, 1); }),
	    "VM execution aborted:  Cannot call play function DTestNode.Tick from ui context");
}

} // namespace
