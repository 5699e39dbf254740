#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "core/version.h"

namespace
{
// True when text has the shape of pattern, where '9' stands for any digit
// and 'x' for any lower-case hexadecimal digit.
bool HasShape(const std::string &text, const std::string &pattern)
{
	if (text.size() != pattern.size())
		return false;
	for (size_t i = 0; i < text.size(); ++i)
	{
		unsigned char c = text[i];
		bool ok = pattern[i] == '9'   ? isdigit(c)
		          : pattern[i] == 'x' ? isdigit(c) || (c >= 'a' && c <= 'f')
		          : pattern[i] == '+' ? c == '+' || c == '-'
		                              : c == pattern[i];
		if (!ok)
			return false;
	}
	return true;
}
}

TEST(Version, TextsHaveTheirFixedForms)
{
	EXPECT_STREQ(GetVersionString(), "2.9.0");
	EXPECT_STREQ(GetGitDescription(), "2.9.0");
	EXPECT_TRUE(HasShape(GetGitHash(), std::string(40, 'x'))) << GetGitHash();
	EXPECT_TRUE(HasShape(GetGitTime(), "9999-99-99 99:99:99 +9999")) << GetGitTime();
}
