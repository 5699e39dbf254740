// Looking actor classes up by name: a class that is no actor class, or no
// class at all, is not found.

#include <gtest/gtest.h>

#include "actors/info.h"
#include "objects/dobjtype.h"
#include "objects/dthinker.h"
#include "support/state_table_driver.h"

namespace
{

TEST(FindActorTest, OnlyActorClassesAreFound)
{
	EnsureActorClasses();
	PClassActor *root = PClass::FindActor("Actor");
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(root, RUNTIME_CLASS(AActor));
	EXPECT_EQ(PClass::FindActor(FName("Actor")), root);
	// Names are not case sensitive, as class names are not.
	EXPECT_EQ(PClass::FindActor("actor"), root);
	// A class of another kind, a name of no class, and no name.
	ASSERT_NE(PClass::FindClass("Thinker"), nullptr);
	EXPECT_EQ(PClass::FindActor("Thinker"), nullptr);
	EXPECT_EQ(PClass::FindActor(FName("Thinker")), nullptr);
	EXPECT_EQ(PClass::FindActor("FindActorNoSuchClass"), nullptr);
	EXPECT_EQ(PClass::FindActor(NAME_None), nullptr);
	EXPECT_EQ(PClass::FindActor(""), nullptr);
}

} // namespace
