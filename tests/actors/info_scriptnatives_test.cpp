// The state, drop-item and patch-setting fields that scripts read, found
// through the native field table as the compiler finds them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "actors/d_dehacked.h"
#include "actors/info.h"
#include "actors/states.h"
#include "objects/objects_testing.h"
#include "objects/types.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmfunction.h"
#include "support/state_table_driver.h"

namespace
{

// Fixture that builds the actor classes and the native tables, then looks script fields up by name
// through FindField.
class ActorScriptFieldsTest : public ObjectTest
{
	// Taken before SetUp, taken down after TearDown.
	FActorClassesScope ActorClasses;

protected:
	void SetUp() override
	{
		ObjectTest::SetUp();
		EnsureActorClasses();
		InitThingdef();
	}
	void TearDown() override
	{
		// Each registered function's VM pointer is cleared before the functions are destroyed, so
		// no record keeps pointing at a destroyed function.
		FRecordSections<AFuncDesc>::ForEach([](const AFuncDesc *record) { *record->VMPointer = nullptr; });
		VMFunction::DestroyAll();
		ObjectTest::TearDown();
	}

	// The value a script reads through the field: the whole member, or
	// 0 or 1 for a one-bit view.
	static int64_t Read(const void *record, const FieldDesc *field)
	{
		// FieldOffset is counted from the start of the record passed in.
		const char *at = static_cast<const char *>(record) + field->FieldOffset;
		int64_t value = 0;
		switch (field->FieldSize)
		{
		// Sizes 1 and 2 are read unsigned and size 4 signed, so a 2-byte -1 reads 0xFFFF while a
		// 4-byte -5 stays -5.
		case 1: value = *reinterpret_cast<const uint8_t *>(at); break;
		case 2: value = *reinterpret_cast<const uint16_t *>(at); break;
		case 4: value = *reinterpret_cast<const int32_t *>(at); break;
		// memcpy reads the 8 bytes without requiring an aligned address.
		case 8: memcpy(&value, at, 8); break;
		default: ADD_FAILURE() << "size " << field->FieldSize;
		}
		// A nonzero BitValue marks a one-bit view, read as 0 or 1.
		if (field->BitValue != 0)
			return (value & field->BitValue) != 0;
		return value;
	}
};

TEST_F(ActorScriptFieldsTest, StateFieldsReadTheStateRecord)
{
	FState next;
	FState state;
	state.NextState = &next;
	state.sprite = 7;
	state.Tics = -1;
	state.TicRange = 3;
	state.Frame = 28;
	state.UseFlags = SUF_ACTOR | SUF_ITEM;
	state.Misc1 = -5;
	state.Misc2 = 9;
	// SUF_ACTOR | SUF_ITEM reads as 9 in the table below.
	state.FlagBits = FState::bFast | FState::bSameFrame | FState::bDehacked;

	struct Case
	{
		const char *Name;
		int64_t Expected;
		unsigned Size;
	} cases[] = {
		{"NextState", int64_t(reinterpret_cast<intptr_t>(&next)), 8},
		{"sprite", 7, 4},
		{"Tics", 0xFFFF, 2},
		{"TicRange", 3, 2},
		{"Frame", 28, 1},
		{"UseFlags", 9, 1},
		{"Misc1", -5, 4},
		{"Misc2", 9, 4},
		{"bSlow", 0, 2},
		{"bFast", 1, 2},
		{"bFullbright", 0, 2},
		{"bNoDelay", 0, 2},
		{"bSameFrame", 1, 2},
		{"bCanRaise", 0, 2},
		{"bDehacked", 1, 2},
	};
	PStruct *type = NewNativeStruct(FName("State"), nullptr);
	for (const Case &c : cases)
	{
		const FieldDesc *field = FindField(type, c.Name);
		ASSERT_NE(field, nullptr) << c.Name;
		EXPECT_EQ(field->FieldSize, c.Size) << c.Name;
		EXPECT_EQ(Read(&state, field), c.Expected) << c.Name;
	}
	// The build-time link kind is no script field.
	EXPECT_EQ(FindField(type, "BuildKind"), nullptr);
	// FlagBits itself is reached only through its one-bit views.
	EXPECT_EQ(FindField(type, "FlagBits"), nullptr);
}

TEST_F(ActorScriptFieldsTest, EachStateFlagIsOneBitOfTheFlagWord)
{
	const struct
	{
		const char *Name;
		int Bit;
	} cases[] = {
		{"bSlow", 0x01}, {"bFast", 0x02}, {"bFullbright", 0x04}, {"bNoDelay", 0x08},
		{"bSameFrame", 0x10}, {"bCanRaise", 0x20}, {"bDehacked", 0x40},
	};
	PStruct *type = NewNativeStruct(FName("State"), nullptr);
	for (const auto &c : cases)
	{
		const FieldDesc *field = FindField(type, c.Name);
		ASSERT_NE(field, nullptr) << c.Name;
		// All seven flags share the 2-byte word at offset 24 and differ only in BitValue.
		EXPECT_EQ(field->FieldOffset, 24u) << c.Name;
		EXPECT_EQ(field->BitValue, c.Bit) << c.Name;
	}
}

TEST_F(ActorScriptFieldsTest, DropItemFieldsReadTheListEntry)
{
	// The braced values fill Next, Name, Probability and Amount in that order.
	FDropItem second = {nullptr, FName("Second"), 255, -1};
	FDropItem first = {&second, FName("First"), 128, 3};
	PStruct *type = NewNativeStruct(FName("DropItem"), nullptr);
	struct Case
	{
		const char *Name;
		int64_t Expected;
		unsigned Offset;
	} cases[] = {
		{"Next", int64_t(reinterpret_cast<intptr_t>(&second)), 0},
		{"Name", first.Name.GetIndex(), 8},
		{"Probability", 128, 12},
		{"Amount", 3, 16},
	};
	// Offsets 0, 8, 12 and 16 follow from an 8-byte Next pointer, a 4-byte name index and 4-byte
	// integers.
	for (const Case &c : cases)
	{
		const FieldDesc *field = FindField(type, c.Name);
		ASSERT_NE(field, nullptr) << c.Name;
		EXPECT_EQ(field->FieldOffset, c.Offset) << c.Name;
		EXPECT_EQ(field->BitValue, 0) << c.Name;
		EXPECT_EQ(Read(&first, field), c.Expected) << c.Name;
	}
}

TEST_F(ActorScriptFieldsTest, OnlySixPatchSettingsAreScriptFields)
{
	// Starting from the defaults leaves fields not set here, such as ExplosionAlpha at 2/3, at
	// their default values.
	DehInfo info = DefaultDehInfo;
	info.BlueAC = 3;
	info.MaxSoulsphere = 150;
	info.ExplosionStyle = 7;
	info.NoAutofreeze = 1;
	info.BFGCells = 30;
	PStruct *type = NewNativeStruct(FName("DehInfo"), nullptr);
	struct Case
	{
		const char *Name;
		int64_t Expected;
		unsigned Size;
	} cases[] = {
		{"BlueAC", 3, 4},
		{"MaxSoulsphere", 150, 4},
		{"ExplosionStyle", 7, 1},
		{"NoAutofreeze", 1, 4},
		{"BFGCells", 30, 4},
	};
	for (const Case &c : cases)
	{
		const FieldDesc *field = FindField(type, c.Name);
		ASSERT_NE(field, nullptr) << c.Name;
		// ExplosionStyle is one byte wide while the other four are four bytes.
		EXPECT_EQ(field->FieldSize, c.Size) << c.Name;
		EXPECT_EQ(Read(&info, field), c.Expected) << c.Name;
	}
	const FieldDesc *alpha = FindField(type, "ExplosionAlpha");
	ASSERT_NE(alpha, nullptr);
	ASSERT_EQ(alpha->FieldSize, sizeof(double));
	// The alpha is a double, so it is read with memcpy rather than through Read, which yields
	// integers only.
	double value;
	memcpy(&value, reinterpret_cast<const char *>(&info) + alpha->FieldOffset, sizeof(value));
	EXPECT_EQ(value, 2. / 3);
	// These settings stay out of the script field table.
	for (const char *hidden : {"MaxHealth", "GodHealth", "PlayerSprite", "StartHealth"})
		EXPECT_EQ(FindField(type, hidden), nullptr) << hidden;
}

} // namespace
