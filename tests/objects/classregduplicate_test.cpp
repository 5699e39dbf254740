// Two native classes whose names differ only in the prefix letter: start-up
// refuses the second. A program of its own, so that no other test meets the
// clash.

#include <gtest/gtest.h>

#include <string>

#include "objects/dobjtype.h"
#include "platform/i_system.h"

class DDupeName : public DObject
{
	DECLARE_CLASS(DDupeName, DObject)
};

class ADupeName : public DObject
{
	DECLARE_CLASS(ADupeName, DObject)
};

IMPLEMENT_CLASS(DDupeName, false, false)
IMPLEMENT_CLASS(ADupeName, false, false)

namespace
{

TEST(ClassRegDuplicate, SecondClassOfANameIsAnError)
{
	std::string message;
	try
	{
		PClass::StaticInit();
	}
	catch (const CRecoverableError &error)
	{
		message = error.GetMessage();
	}
	EXPECT_EQ(message, "Tried to register class 'DupeName' more than once.\n");
	// Whichever came first is the class of that name.
	PClass *first = PClass::FindClass("DupeName");
	ASSERT_NE(first, nullptr);
	EXPECT_TRUE(first == DDupeName::RegistrationInfo.RegClass || first == ADupeName::RegistrationInfo.RegClass);
}

} // namespace
