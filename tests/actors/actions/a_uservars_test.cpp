// User variables and arrays of a script-derived actor class.

#include <string>
#include <vector>

#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "support/attack_fixture.h"

namespace
{

// Each test gets a fresh actor of a class derived at run time from the root actor class. The
// user-variable actions are driven through the VM caller, and their effects are read back from the
// actor's memory.
class UserVarTest : public AttackTest
{
protected:
	void SetUp() override
	{
		AttackTest::SetUp();
		Scripted = ScriptedClass();
		Actor = MakeActor(Scripted, "user");
	}
	// Reuses the class when an earlier test has already made it, so its fields are added only
	// once. Otherwise it derives the class with plain fields, an int array, a meta field and a
	// private field; the refusal tests rely on the last two.
	static PClassActor *ScriptedClass()
	{
		if (PClass *cls = PClass::FindClass("UserVarThing"))
			return static_cast<PClassActor *>(cls);
		PClass *root = RootActorClass();
		// Starts from the root class's size, so the added fields are placed after the root actor's
		// own data.
		PClass *cls = root->CreateDerivedClass("UserVarThing", root->Size);
		cls->AddField("user_count", TypeSInt32);
		cls->AddField("user_speed", TypeFloat64);
		cls->AddField("user_label", TypeName);
		cls->AddField("user_slots", NewArray(TypeSInt32, 4));
		cls->AddMetaField("user_meta", TypeSInt32, VFLAG_Meta);
		cls->AddField("user_secret", TypeSInt32, VFLAG_Private);
		// Called after every AddField so the class defaults cover the new fields.
		cls->InitializeDefaults();
		return static_cast<PClassActor *>(cls);
	}
	template<class T>
	T &Field(const char *name)
	{
		// The field's FieldOffset, added to the actor's address, gives a reference into the live
		// object. T must match the field's declared type.
		auto *field = dyn_cast<PField>(Scripted->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(field, nullptr) << name;
		return *reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(Actor) + field->FieldOffset);
	}
	// What the call printed.
	std::string Call(const char *name, const std::vector<VMValue> &args)
	{
		// Refusals are reported only by printing, so the captured stdout is the whole error
		// channel. An empty string means the write was accepted.
		testing::internal::CaptureStdout();
		Caller.CallMethod("AActor", name, Actor, args, ZeroCells(int(args.size())));
		return testing::internal::GetCapturedStdout();
	}

	PClassActor *Scripted = nullptr;
	AActor *Actor = nullptr;
};

TEST_F(UserVarTest, StoresConvertThroughTheFieldsType)
{
	// Values are converted through the field's type: 2.75 stored into the int field reads back as
	// 2, and 3 stored into the double field reads back as 3.0.
	EXPECT_EQ(Call("A_SetUserVar", {NameCell(FName("user_count")), VMValue(41)}), "");
	EXPECT_EQ(Field<int>("user_count"), 41);
	EXPECT_EQ(Call("A_SetUserVarFloat", {NameCell(FName("user_count")), VMValue(2.75)}), "");
	EXPECT_EQ(Field<int>("user_count"), 2);
	EXPECT_EQ(Call("A_SetUserVar", {NameCell(FName("user_speed")), VMValue(3)}), "");
	EXPECT_EQ(Field<double>("user_speed"), 3.);
	EXPECT_EQ(Call("A_SetUserVarFloat", {NameCell(FName("user_speed")), VMValue(0.5)}), "");
	EXPECT_EQ(Field<double>("user_speed"), 0.5);
}

TEST_F(UserVarTest, RefusedVariablesPrintAndWriteNothing)
{
	const int health = Actor->health;
	// Each name is refused for a different reason: a meta field, a private field, a native field,
	// an array and a name with no field. All give the same message.
	for (const char *name : {"user_meta", "user_secret", "health", "user_slots", "user_nothing"})
	{
		EXPECT_EQ(Call("A_SetUserVar", {NameCell(FName(name)), VMValue(99)}),
		    std::string(FName(name).GetChars()) + " is not a user variable in class UserVarThing\n");
	}
	EXPECT_EQ(Actor->health, health);
	EXPECT_EQ(Field<int>("user_secret"), 0);
	const int *slots = &Field<int>("user_slots");
	for (int slot = 0; slot < 4; slot++)
		EXPECT_EQ(slots[slot], 0);
}

TEST_F(UserVarTest, ArraysCheckTheIndexAsUnsigned)
{
	struct Case
	{
		int Index;
		const char *Printed;
	};
	// -1 gets the same out-of-bounds message as 4, which is what an unsigned check gives, since -1
	// becomes a value far above 4.
	const Case cases[] = {
	    {0, ""},
	    {3, ""},
	    {4, "4 is out of bounds in array user_slots in class UserVarThing\n"},
	    {-1, "-1 is out of bounds in array user_slots in class UserVarThing\n"},
	};
	// Index i stores i + 10, so the accepted writes leave 10 in slot 0 and 13 in slot 3, while
	// slots 1 and 2 stay 0.
	int *slots = &Field<int>("user_slots");
	for (const Case &c : cases)
	{
		EXPECT_EQ(Call("A_SetUserArray", {NameCell(FName("user_slots")), VMValue(c.Index), VMValue(c.Index + 10)}),
		    c.Printed);
	}
	EXPECT_EQ(slots[0], 10);
	EXPECT_EQ(slots[3], 13);
	EXPECT_EQ(slots[1], 0);
	EXPECT_EQ(slots[2], 0);
	// 7.9 written into an int slot truncates to 7.
	EXPECT_EQ(Call("A_SetUserArrayFloat", {NameCell(FName("user_slots")), VMValue(1), VMValue(7.9)}), "");
	EXPECT_EQ(slots[1], 7);
	// A plain variable and a meta field are both refused as arrays.
	EXPECT_EQ(Call("A_SetUserArray", {NameCell(FName("user_count")), VMValue(0), VMValue(1)}),
	    "user_count is not a user array in class UserVarThing\n");
	EXPECT_EQ(Call("A_SetUserArray", {NameCell(FName("user_meta")), VMValue(0), VMValue(1)}),
	    "user_meta is not a user array in class UserVarThing\n");
}

} // namespace
