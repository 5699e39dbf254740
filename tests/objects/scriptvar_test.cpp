// DObject::ScriptVar: native access to fields that scripts declare, in the
// object or in its class's metadata block.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "core/i_error.h"
#include "core/m_alloc.h"
#include "objects/types.h"
#include "objects_testing.h"

// Stand-ins for script classes: the members scripts would declare lie at
// known offsets.
class DScriptBase : public DObject
{
	DECLARE_CLASS(DScriptBase, DObject)
public:
	int Health = 100;
	double Speed = 8.5;
};

class DScriptDerived : public DScriptBase
{
	DECLARE_CLASS(DScriptDerived, DScriptBase)
public:
	FString Tag;
};

IMPLEMENT_CLASS(DScriptBase, false, false)
IMPLEMENT_CLASS(DScriptDerived, false, false)

namespace
{

class ScriptVarTest : public ObjectTest
{
protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
		// Declared once per start of the class system.
		if (RUNTIME_CLASS(DScriptBase)->TypeSymbols.FindSymbol(FName("hitPoints"), false) != nullptr)
			return;
		_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"");
		PClass *base = RUNTIME_CLASS(DScriptBase);
		base->AddNativeField(FName("hitPoints"), TypeSInt32, offsetof(DScriptBase, Health));
		base->AddNativeField(FName("runSpeed"), TypeFloat64, offsetof(DScriptBase, Speed));
		PClass *derived = RUNTIME_CLASS(DScriptDerived);
		derived->AddNativeField(FName("callSign"), TypeString, offsetof(DScriptDerived, Tag));
		_Pragma("GCC diagnostic pop");
		// A class constant kept in the metadata block.
		derived->MetaBlock = static_cast<uint8_t *>(M_Malloc(16));
		derived->MetaBlockSize = 16;
		*reinterpret_cast<int *>(derived->MetaBlock + 12) = 77;
		derived->AddNativeField(FName("maxAmount"), TypeSInt32, 12, VFLAG_Meta);
		derived->TypeSymbols.AddSymbol(new PSymbolConstNumeric(FName("upperLimit"), TypeSInt32, 5));
	}
};

TEST_F(ScriptVarTest, FindsFieldsOfTheClassAndItsAncestors)
{
	auto *obj = new DScriptDerived;
	obj->Tag = "scout";
	PClass *derived = RUNTIME_CLASS(DScriptDerived);

	struct Case
	{
		const char *name;
		PType *type;
		void *expected;
	} cases[] = {
		{"hitPoints", TypeSInt32, &obj->Health},
		{"HITPOINTS", nullptr, &obj->Health},
		{"runSpeed", TypeFloat64, &obj->Speed},
		{"callSign", TypeString, &obj->Tag},
		{"maxAmount", TypeSInt32, derived->MetaBlock + 12},
	};
	for (const Case &c : cases)
		EXPECT_EQ(obj->ScriptVar(FName(c.name), c.type), c.expected) << c.name;

	*static_cast<int *>(obj->ScriptVar(FName("hitPoints"), TypeSInt32)) = 42;
	EXPECT_EQ(obj->Health, 42);
	EXPECT_EQ(*static_cast<int *>(obj->ScriptVar(FName("maxAmount"), nullptr)), 77);

	auto *base = new DScriptBase;
	EXPECT_EQ(base->ScriptVar(FName("runSpeed"), TypeFloat64), &base->Speed);
}

// A class without the field is a mod's fault: the caller's work ends with
// the recoverable error, and the game goes on.
TEST_F(ScriptVarTest, AMissingOrMistypedFieldRaisesARecoverableError)
{
	auto *obj = new DScriptDerived;
	auto *base = new DScriptBase;
	struct Case
	{
		DObject *object;
		const char *name;
		PType *type;
		const char *message;
	} cases[] = {
	    {obj, "shieldPower", nullptr, "Variable shieldPower not found in ScriptDerived\n"},
	    {obj, "hitPoints", TypeFloat64, "Variable hitPoints not found in ScriptDerived\n"},
	    // A symbol that is no field.
	    {obj, "upperLimit", nullptr, "Variable upperLimit not found in ScriptDerived\n"},
	    // Fields of a descendant are not the ancestor's.
	    {base, "callSign", nullptr, "Variable callSign not found in ScriptBase\n"},
	};
	for (const Case &c : cases)
	{
		std::string message;
		try
		{
			c.object->ScriptVar(FName(c.name), c.type);
		}
		catch (const CRecoverableError &err)
		{
			message = err.GetMessage();
		}
		EXPECT_EQ(message, c.message) << c.name;
	}
}

} // namespace
