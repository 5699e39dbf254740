// The scene's switches as the console and the configuration see them:
// their type, their default and whether they are saved.

#include <gtest/gtest.h>

#include "console/c_cvars.h"

namespace
{

TEST(SceneSettings, WallPlaneAndPortalSwitchesAreBoolsWithTheirDefaults)
{
	struct Case
	{
		const char *name;
		bool value;
	};
	const Case cases[] = {
	    {"r_fogboundary", true},
	    {"r_drawmirrors", true},
	    {"r_skyboxes", true},
	    {"tilt", false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		FBaseCVar *var = FindCVar(c.name, nullptr);
		ASSERT_NE(var, nullptr);
		EXPECT_EQ(var->GetRealType(), CVT_Bool);
		EXPECT_EQ(var->GetGenericRepDefault(CVT_Bool).AsBool, c.value);
		// Not saved, not sent, not kept from the console's changes.
		EXPECT_EQ(var->GetFlags() & (CVF_ARCHIVE | CVF_USERINFO | CVF_SERVERINFO | CVF_NOSET | CVF_LATCH), 0u);
	}
}

} // namespace
