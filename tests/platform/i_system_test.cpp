#include "platform/i_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/c_cvars.h"
#include "core/x86.h"
#include "platform/i_timer.h"
#include "sound/i_sound.h"

#include <SDL.h>

EXTERN_CVAR(String, snd_backend)

namespace
{

// I_Init keeps its once-only state for the whole process, so one test sees
// both the first start and a restart.
TEST(PlatformInit, DetectsTheProcessorOnceAndPrintsIt)
{
	CPUInfo expected;
	CheckCPUID(&expected);

	// The silent back end starts without a message of its own.
	const FString savedbackend = static_cast<const char *>(snd_backend);
	snd_backend = "null";
	memset(&CPU, 0, sizeof(CPU));
	testing::internal::CaptureStdout();
	I_Init();
	std::string first = testing::internal::GetCapturedStdout();

	EXPECT_EQ(memcmp(&CPU, &expected, sizeof(CPU)), 0);
	EXPECT_EQ(first.rfind(std::string("CPU Vendor ID: ") + expected.VendorID + "\n", 0), 0u) << first;
	EXPECT_NE(first.find("  Features:"), std::string::npos) << first;
	// The tic clock is started last.
	EXPECT_NE(I_GetTime, nullptr);
	EXPECT_NE(SDL_WasInit(SDL_INIT_TIMER), 0u);

	// A restart neither detects nor prints again.
	I_ShutdownSound();
	memset(&CPU, 0, sizeof(CPU));
	testing::internal::CaptureStdout();
	I_Init();
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(CPU.VendorID[0], '\0');

	CPU = expected;
	snd_backend = savedbackend.GetChars();
	// The clock the start began stops as at exit, and later cases find it
	// as a new process has it: SDL's timer counts its starts.
	I_ShutdownTimer();
	I_ResetTimer();
}

} // namespace
