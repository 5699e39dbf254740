// The set rules every change of a variable goes through, and the latch queue
// of changes that wait for the next game.

#include <cstring>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/foundationimports.h"
#include "core/tarray.h"

namespace
{

struct FLatchedValue
{
	FBaseCVar *LatchVar;     // null once the variable is gone
	UCVarValue LatchValue;   // text and GUID values are copies the queue owns
	ECVarType LatchType;
	bool LatchUnsafe;
};

// Constant-initialised, so it outlives every variable: the variables'
// destructors look into it at exit.
constinit TArray<FLatchedValue> LatchedValues;

// Set while UnlatchCVars walks the queue; entries are then only marked
// dead, so that the walk keeps its place.
bool Unlatching;

UCVarValue CopyLatchValue(UCVarValue value, ECVarType type)
{
	if (type == CVT_String)
	{
		const char *text = value.AsText != nullptr ? value.AsText : "";
		size_t len = strlen(text);
		char *copy = new char[len + 1];
		memcpy(copy, text, len + 1);
		value.AsText = copy;
	}
	else if (type == CVT_GUID && value.AsGUID != nullptr)
	{
		// Parsed GUIDs live in a shared buffer; the queue needs its own.
		value.AsGUID = new _GUID(*value.AsGUID);
	}
	return value;
}

void FreeLatchValue(FLatchedValue &latch)
{
	if (latch.LatchType == CVT_String)
		delete[] latch.LatchValue.AsText;
	else if (latch.LatchType == CVT_GUID)
		delete latch.LatchValue.AsGUID;
	latch.LatchValue.AsText = nullptr;
}

} // namespace

void FBaseCVar::SetGenericRep(UCVarValue value, ECVarType type)
{
	if ((Flags & CVF_NOSET) && m_DoNoSet)
		return;

	if ((Flags & CVF_LATCH) && gamestate != FullConsole && gamestate != Startup)
	{
		FLatchedValue latch;
		latch.LatchVar = this;
		latch.LatchValue = CopyLatchValue(value, type);
		latch.LatchType = type;
		latch.LatchUnsafe = (Flags & CVF_UNSAFESET) != 0;
		LatchedValues.Push(latch);
		Flags &= ~CVF_UNSAFESET;
		return;
	}

	if ((Flags & CVF_SERVERINFO) && gamestate != Startup && !demoplayback)
	{
		if (netgame && !FoundationImports.ConsolePlayer.SettingsController())
		{
			Printf("Only setting controllers can change %s\n", VarName);
			Flags &= ~CVF_UNSAFESET;
			return;
		}
		FoundationImports.ConsolePlayer.SendServerInfoChange(this, value, type);
		return;
	}

	ForceSet(value, type);
}

void FBaseCVar::ForceSet(UCVarValue value, ECVarType type, bool nouserinfosend)
{
	DoSet(value, type);
	if ((Flags & CVF_USERINFO) && !(Flags & CVF_HIDDEN) && !nouserinfosend)
		FoundationImports.ConsolePlayer.UserInfoChanged(this);
	if (m_UseCallback)
		Callback();
	// What an unsafe context set is used now but never saved.
	if ((Flags & CVF_ARCHIVE) && !(Flags & CVF_UNSAFESET))
		SafeText = GetGenericRep(CVT_String).AsText;
	Flags &= ~(CVF_ATDEFAULT | CVF_UNSAFESET);
}

// Entries queued while the pass runs (by a callback) wait for the next pass.
void UnlatchCVars()
{
	bool wasUnlatching = Unlatching;
	Unlatching = true;

	unsigned count = LatchedValues.Size();
	for (unsigned i = 0; i < count; i++)
	{
		// A copy: the queue may grow, and move, while the value is applied.
		FLatchedValue latch = LatchedValues[i];
		FBaseCVar *var = latch.LatchVar;
		if (var != nullptr)
		{
			uint32_t oldflags = var->Flags;
			var->Flags &= ~(CVF_LATCH | CVF_SERVERINFO);
			if (latch.LatchUnsafe)
				var->Flags |= CVF_UNSAFESET;
			var->SetGenericRep(latch.LatchValue, latch.LatchType);
			// The variable's own callback may have deleted it.
			if (LatchedValues[i].LatchVar != nullptr)
				var->Flags = oldflags;
		}
		FreeLatchValue(latch);
	}
	LatchedValues.Delete(0, int(count));

	Unlatching = wasUnlatching;
}

void C_ForgetLatchedValues(FBaseCVar *var)
{
	for (unsigned i = LatchedValues.Size(); i-- > 0;)
	{
		if (LatchedValues[i].LatchVar != var)
			continue;
		if (Unlatching)
		{
			// The running pass frees the value when it reaches the entry.
			LatchedValues[i].LatchVar = nullptr;
		}
		else
		{
			FreeLatchValue(LatchedValues[i]);
			LatchedValues.Delete(i);
		}
	}
}
