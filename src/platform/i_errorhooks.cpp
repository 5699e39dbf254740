// Test hooks that reach the program's exit and error paths. Nothing refers
// to this file: its hooks are found only because they register themselves.

#ifdef THYRREL_TEST_HOOKS

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/fstring.h"
#include "platform/i_system.h"
#include "platform/m_config.h"
#include "platform/i_testhooks.h"

namespace
{
template <int N> void PrintTerm()
{
	printf("term %d\n", N);
}

template <int... N> void AddTerms(std::integer_sequence<int, N...>)
{
	(addterm(PrintTerm<N>, "PrintTerm"), ...);
}

void FatalAgain()
{
	I_FatalError("second fatal error");
}

FTestHook Hooks[] = {
	{"recoverable", [] { I_Error("Recoverable %s %d", "error", 7); }},
	{"norun", [] { throw CNoRunExit(); }},
	{"fatal", [] { I_FatalError("Fatal test error %d", 42); }},
	{"fatal-twice", [] {
		addterm(FatalAgain, "FatalAgain");
		I_FatalError("first fatal error");
	}},
	{"long-error", [] { I_Error("%s", std::string(2000, 'x').c_str()); }},
	{"too-many-terms", [] {
		// The entry point has registered two already.
		AddTerms(std::make_integer_sequence<int, 63>());
	}},
	{"terms-once", [] {
		addterm(PrintTerm<1>, "PrintTerm");
		addterm(PrintTerm<2>, "PrintTerm");
		addterm(PrintTerm<1>, "PrintTerm");
		exit(0);
	}},
	{"popterm", [] {
		addterm(PrintTerm<1>, "PrintTerm");
		addterm(PrintTerm<2>, "PrintTerm");
		popterm();
		exit(0);
	}},
	{"printstr", [] {
		I_PrintStr("\x1cRred\x1c");
		I_PrintStr("\nplain\x1f!text\n");
		exit(0);
	}},
	// Ends the program as the quit command does, before start-up needs any
	// game data.
	{"quit", [] { exit(0); }},
	{"load-config-and-quit", [] {
		M_LoadDefaults();
		exit(0);
	}},
	{"progdir", [] { printf("progdir=%s\n", progdir.GetChars()); }},
};
}

#endif
