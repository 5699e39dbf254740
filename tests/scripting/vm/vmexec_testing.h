#pragma once
// Runs assembled functions in both interpreters and compares everything
// they leave: results, abort texts, stack traces and what they printed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "scripting/vm/vmexec.h"
#include "support/vm_assembler.h"

struct FOutcome
{
	int NumRet = -99;
	int D = 0;
	double F = 0;
	double F2[3] = {};
	std::string S;
	void *A = nullptr;
	int Tag = 0; // the result's tag lands in the low byte
	bool Aborted = false;
	std::string Printed; // the abort message appears here, printed once
	std::string Trace;

	bool operator==(const FOutcome &o) const
	{
		auto same = [](double x, double y) { return memcmp(&x, &y, sizeof(x)) == 0; };
		return NumRet == o.NumRet && D == o.D && same(F, o.F) && same(F2[0], o.F2[0]) && same(F2[1], o.F2[1]) &&
		    same(F2[2], o.F2[2]) && S == o.S && A == o.A && Tag == o.Tag && Aborted == o.Aborted &&
		    Printed == o.Printed && Trace == o.Trace;
	}
};

inline void PrintTo(const FOutcome &o, std::ostream *os)
{
	*os << "{ret " << o.NumRet << ", d " << o.D << ", f " << o.F << ", s \"" << o.S << "\", aborted " << o.Aborted
	    << ", printed \"" << o.Printed << "\", trace \"" << o.Trace << "\"}";
}

// regtype chooses the result slot: REGT_INT, REGT_FLOAT (with MULTIREG2 or
// 3 for vectors), REGT_STRING or REGT_POINTER (with its tag).
inline FOutcome Execute(VMFunction *func, std::vector<VMValue> params, int regtype, int numret = 1)
{
	FOutcome out;
	out.D = 0x5EED; // what a result never stored keeps
	VMReturn ret;
	FString s;
	switch (regtype & REGT_TYPE)
	{
	case REGT_INT: ret.IntAt(&out.D); break;
	case REGT_FLOAT: ret.FloatAt(regtype & REGT_MULTIREG ? out.F2 : &out.F); ret.RegType = uint8_t(regtype); break;
	case REGT_STRING: ret.StringAt(&s); break;
	default:
		ret.PointerAt(&out.A);
		ret.TagOffset = int16_t(reinterpret_cast<uint8_t *>(&out.Tag) - reinterpret_cast<uint8_t *>(&out.A));
		break;
	}
	testing::internal::CaptureStdout();
	try
	{
		out.NumRet = GlobalVMStack.Call(func, params.data(), int(params.size()), &ret, numret);
	}
	catch (CVMAbortException &err)
	{
		out.Aborted = true;
		err.MaybePrintMessage();
		out.Trace = CVMAbortException::stacktrace.GetChars();
	}
	out.Printed = testing::internal::GetCapturedStdout();
	out.S = s.GetChars();
	return out;
}

// The outcome, after checking that both interpreters agree on it.
inline FOutcome RunBoth(VMFunction *func, const std::vector<VMValue> &params, int regtype, int numret = 1)
{
	VMSelectEngine(EngineUnchecked);
	FOutcome unchecked = Execute(func, params, regtype, numret);
	VMSelectEngine(EngineChecked);
	FOutcome checked = Execute(func, params, regtype, numret);
	VMSelectEngine(EngineUnchecked);
	EXPECT_EQ(unchecked, checked);
	return unchecked;
}

inline std::string AbortText(const char *reason)
{
	return std::string("VM execution aborted: ") + reason + "\n";
}

// Script functions live in the class data arena, which never runs their
// destructors on its own; the strings they own are released at the end.
class FDestroyFunctionsAtEnd : public testing::Environment
{
public:
	void TearDown() override { VMFunction::DestroyAll(); }
};
inline testing::Environment *const DestroyFunctionsAtEnd = testing::AddGlobalTestEnvironment(new FDestroyFunctionsAtEnd);
