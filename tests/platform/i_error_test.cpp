#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "console/c_console.h"
#include "platform/i_system.h"

#include "support/read_stream.h"

namespace
{

// Core's fatal-error path reports through the platform's reporter, which
// writes the log (when one is open) before standard error.
TEST(FatalErrorReport, LogFirstThenStandardError)
{
	FILE *saved = Logfile;
	Logfile = tmpfile();
	ASSERT_NE(Logfile, nullptr);
	testing::internal::CaptureStderr();
	I_ReportFatalError("disk on fire");
	std::string err = testing::internal::GetCapturedStderr();
	std::string log = ReadAll(Logfile);
	fclose(Logfile);
	Logfile = nullptr;

	EXPECT_EQ(err, "disk on fire\n");
	EXPECT_EQ(log, "\n**** DIED WITH FATAL ERROR:\ndisk on fire\n");

	testing::internal::CaptureStderr();
	I_ReportFatalError("no log open");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "no log open\n");
	Logfile = saved;
}

} // namespace
