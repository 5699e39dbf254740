#pragma once
// What native functions share with the script machine: the register-type
// byte and address tags, the parameter cell, the result slot, the native
// calling convention with its parameter readers, the run-time errors, and
// the registration records of the "areg" section, through which any source
// file declares a script-callable native without a central list.
//
// Everything here is inline, so that the subsystems below the script
// machine can write natives without linking it.

#include <cassert>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/fstring.h"
#include "core/i_error.h"
#include "core/tarray.h"
#include "core/vectors.h"
#include "objects/dobject.h"

// Register-type byte: the register set in the low two bits, and modifiers.
enum
{
	REGT_INT = 0,
	REGT_FLOAT = 1,
	REGT_STRING = 2,
	REGT_POINTER = 3,
	REGT_TYPE = 3,
	REGT_KONST = 4,
	REGT_MULTIREG2 = 8,
	REGT_MULTIREG3 = 16,
	REGT_MULTIREG = 24,
	REGT_ADDROF = 32,
	REGT_NIL = 128,
};

// Address tags travel with every pointer; only the conversion of a pointer
// to text looks at them.
enum
{
	ATAG_PLAIN = 0,
	ATAG_OBJECT = 1,
	ATAG_RANDOM = 2,
};

// At most this many results come back from one call.
enum
{
	MAX_RETURNS = 8
};

// One parameter cell: parameters of calls, default arguments and the
// parameter area of a frame. The 8-byte value comes first and the tag word
// after it, since a pointer and its tag no longer fit 8 bytes together. A
// cell of Type REGT_STRING owns one reference to its string; whoever drops
// the cell releases it.
struct VMValue
{
	union
	{
		int i;
		double f;
		void *a;
		alignas(FString) char sp[sizeof(FString)];
	};
	int atag;     // the pointer's tag; only the low byte is used
	uint8_t Type; // REGT_INT, REGT_FLOAT, REGT_STRING, REGT_POINTER or REGT_NIL

	// A nil cell: no value, a null pointer.
	VMValue() : a(nullptr), atag(ATAG_PLAIN), Type(REGT_NIL) {}
	VMValue(int value) : a(nullptr), atag(ATAG_PLAIN), Type(REGT_INT) { i = value; }
	VMValue(double value) : f(value), atag(ATAG_PLAIN), Type(REGT_FLOAT) {}
	VMValue(const char *text) : atag(ATAG_PLAIN), Type(REGT_STRING) { ::new (sp) FString(text); }
	VMValue(const FString &text) : atag(ATAG_PLAIN), Type(REGT_STRING) { ::new (sp) FString(text); }
	VMValue(DObject *object) : a(object), atag(ATAG_OBJECT), Type(REGT_POINTER) {}
	VMValue(void *pointer, int tag = ATAG_PLAIN) : a(pointer), atag(tag), Type(REGT_POINTER) {}
	VMValue(const VMValue &other) : a(nullptr), atag(ATAG_PLAIN), Type(REGT_NIL) { CopyFrom(other); }
	VMValue &operator=(const VMValue &other)
	{
		if (this != &other)
		{
			Kill();
			CopyFrom(other);
		}
		return *this;
	}
	~VMValue() { Kill(); }

	const FString &s() const { return *std::launder(reinterpret_cast<const FString *>(sp)); }
	FString &s() { return *std::launder(reinterpret_cast<FString *>(sp)); }

	// Releases a string and leaves a nil cell.
	void Kill()
	{
		if (Type == REGT_STRING)
			s().~FString();
		a = nullptr;
		atag = ATAG_PLAIN;
		Type = REGT_NIL;
	}

private:
	void CopyFrom(const VMValue &other)
	{
		if (other.Type == REGT_STRING)
			::new (sp) FString(other.s());
		else
			memcpy(sp, other.sp, sizeof(sp));
		atag = other.atag;
		Type = other.Type;
	}
};
static_assert(sizeof(VMValue) == 16, "a parameter cell is 16 bytes");
// The string in a cell is only a pointer, so a cell may move in memory.
template<> struct IsRelocatable<VMValue> : std::true_type {};

// Where one result of a call goes. The setters follow the rules every
// result obeys: a pointer also leaves its tag at Target + TagOffset when
// that offset is not 0.
struct VMReturn
{
	void *Target = nullptr;
	int16_t TagOffset = 0;
	uint8_t RegType = REGT_NIL; // never with REGT_KONST

	void SetInt(int value) { *static_cast<int *>(Target) = value; }
	void SetFloat(double value) { *static_cast<double *>(Target) = value; }
	void SetVector2(const DVector2 &value)
	{
		auto *out = static_cast<double *>(Target);
		out[0] = value.X;
		out[1] = value.Y;
	}
	void SetVector(const DVector3 &value)
	{
		auto *out = static_cast<double *>(Target);
		out[0] = value.X;
		out[1] = value.Y;
		out[2] = value.Z;
	}
	void SetString(const FString &value) { *static_cast<FString *>(Target) = value; }
	// States and other pointers that are no collected objects.
	void SetPointer(void *value) { SetTaggedPointer(value, ATAG_PLAIN); }
	// Collected objects carry their tag, which the checked interpreter
	// requires and the conversion to text reads.
	void SetObject(DObject *value) { SetTaggedPointer(value, ATAG_OBJECT); }
	void SetTaggedPointer(void *value, int tag)
	{
		*static_cast<void **>(Target) = value;
		if (TagOffset != 0)
			static_cast<uint8_t *>(Target)[TagOffset] = uint8_t(tag);
	}

	void IntAt(int *target) { Set(target, REGT_INT); }
	void FloatAt(double *target) { Set(target, REGT_FLOAT); }
	void Vec2At(double *target) { Set(target, REGT_FLOAT | REGT_MULTIREG2); }
	void Vec3At(double *target) { Set(target, REGT_FLOAT | REGT_MULTIREG3); }
	void StringAt(FString *target) { Set(target, REGT_STRING); }
	void PointerAt(void **target) { Set(target, REGT_POINTER); }

private:
	void Set(void *target, uint8_t regtype)
	{
		Target = target;
		TagOffset = 0;
		RegType = regtype;
	}
};

// Gives a native's one integer result, when its caller takes one; answers
// how many results were given.
inline int ReturnInt(VMReturn *rets, int numrets, int value)
{
	if (numrets < 1)
		return 0;
	rets[0].SetInt(value);
	return 1;
}
static_assert(sizeof(VMReturn) == 16, "a result slot is 16 bytes");

class VMNativeFunction;

// Parameter i is params[i] when i < numparams, else defaults[i]; result k
// goes to rets[k] when k < numrets. Returns the number of results stored.
typedef int (*VMNativeCall)(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets);

// A script-callable native. The class name carries a one-character prefix
// that matching ignores (_Wads is the script class Wads).
struct AFuncDesc
{
	const char *ClassName;
	const char *FuncName;
	VMNativeCall Function;
	// Receives the native function object made for the record.
	VMNativeFunction **VMPointer;
};

// The reasons a script stops.
enum EVMAbortException
{
	VMABORT_OTHER,
	VMABORT_READ_NIL,
	VMABORT_WRITE_NIL,
	VMABORT_TOO_MANY_TRIES,
	VMABORT_ARRAY_OUT_OF_BOUNDS,
	VMABORT_DIVISION_BY_ZERO,
	VMABORT_BAD_SELF,
	VMABORT_FORMAT_ERROR,
};

// The error that ends script execution. The main loop treats it like a
// recoverable error and prints the stack trace collected on the way out.
class CVMAbortException : public CYelkError
{
public:
	CVMAbortException(EVMAbortException reason, const char *moreinfo, va_list ap)
	{
		static const char *const reasons[] = {
			"",
			"tried to read from address zero.",
			"tried to write to address zero.",
			"too many try-catch blocks.",
			"array access out of bounds.",
			"division by zero.",
			"invalid self pointer.",
			"string format failed.",
		};
		FString text = "VM execution aborted: ";
		if (unsigned(reason) < sizeof(reasons) / sizeof(reasons[0]))
			text += reasons[reason];
		else
			text.AppendFormat("Unknown reason %d", int(reason));
		if (moreinfo != nullptr)
		{
			text += " ";
			text.VAppendFormat(moreinfo, ap);
		}
		size_t length = text.Len() < size_t(MAX_ERRORTEXT - 1) ? text.Len() : size_t(MAX_ERRORTEXT - 1);
		memcpy(m_Message, text.GetChars(), length);
		m_Message[length] = '\0';
		stacktrace = "";
		TraceLines = 0;
	}

	// Prints the message once, in the error colour: the innermost script
	// frame that sees the abort prints it. The message stays, for the
	// engine code that catches the abort to show or log.
	void MaybePrintMessage();

	// Adds the "Called from" line of one more frame the abort has passed.
	// A trace deeper than TRACE_FIRST + TRACE_LAST frames (a recursion that
	// ran into the nesting limit) keeps the innermost TRACE_FIRST lines and
	// the outermost TRACE_LAST, with one line in between that counts the
	// frames left out, so that what is printed stays readable.
	static void AddTraceLine(const char *format, ...) __attribute__((format(printf, 1, 2)));
	static constexpr unsigned TRACE_FIRST = 16;
	static constexpr unsigned TRACE_LAST = 4;

	// "Called from" lines of the frames the abort has passed.
	static inline FString stacktrace;

private:
	bool MessagePrinted = false;

	// Lines offered since the trace was emptied; the first TRACE_FIRST of
	// them, and the newest TRACE_LAST in turn.
	static inline unsigned TraceLines = 0;
	static inline FString TraceHead;
	static inline FString TraceTail[TRACE_LAST];
};

[[noreturn]] inline void ThrowAbortException(EVMAbortException reason, const char *moreinfo, ...)
{
	va_list ap;
	va_start(ap, moreinfo);
	CVMAbortException err(reason, moreinfo, ap);
	va_end(ap);
	throw err;
}

// Memory ran out while a script ran: what the script asked for is not
// done, and the script ends as any other run-time fault ends it.
[[noreturn]] inline void ThrowOutOfMemory()
{
	ThrowAbortException(VMABORT_OTHER, "Out of memory");
}

// For a required object parameter that is null.
[[noreturn]] inline void NullParam(const char *varname)
{
	ThrowAbortException(VMABORT_READ_NIL, "In function parameter %s", varname);
}

// The exception object that scripts throw and catch.
class VMException : public DObject
{
	DECLARE_CLASS(VMException, DObject)
};

[[noreturn]] inline void ThrowVMException(VMException *exception)
{
	throw exception;
}

// The argument cell of a native: the one passed, or the declaration's
// default. A nil cell passed where the declaration has a default asks for
// that default.
inline const VMValue &VMArgument(VMValue *params, TArray<VMValue> &defaults, int numparams, int index)
{
	if (index < numparams)
	{
		const VMValue &cell = params[index];
		if (cell.Type == REGT_NIL && unsigned(index) < defaults.Size())
			return defaults[index];
		return cell;
	}
	assert(unsigned(index) < defaults.Size());
	return defaults[index];
}

// The readers natives take their parameters with, by index. Integers also
// carry booleans, names, sounds and colours.
inline int VMReadInt(VMValue *params, TArray<VMValue> &defaults, int numparams, int index)
{
	return VMArgument(params, defaults, numparams, index).i;
}

inline double VMReadFloat(VMValue *params, TArray<VMValue> &defaults, int numparams, int index)
{
	return VMArgument(params, defaults, numparams, index).f;
}

inline const FString &VMReadString(VMValue *params, TArray<VMValue> &defaults, int numparams, int index)
{
	const VMValue &cell = VMArgument(params, defaults, numparams, index);
	assert(cell.Type == REGT_STRING);
	return cell.s();
}

inline void *VMReadPointer(VMValue *params, TArray<VMValue> &defaults, int numparams, int index)
{
	return VMArgument(params, defaults, numparams, index).a;
}

// An object parameter; null is allowed.
template<class T = DObject>
T *VMReadObject(VMValue *params, TArray<VMValue> &defaults, int numparams, int index)
{
	return static_cast<T *>(static_cast<DObject *>(VMReadPointer(params, defaults, numparams, index)));
}

// A required object parameter: null aborts, naming the parameter.
template<class T = DObject>
T *VMReadObjectNotNull(VMValue *params, TArray<VMValue> &defaults, int numparams, int index, const char *name)
{
	T *object = VMReadObject<T>(params, defaults, numparams, index);
	if (object == nullptr)
		NullParam(name);
	return object;
}

// A field of an engine structure that scripts may declare native. The class
// name carries the same one-character prefix as a function record's.
struct FieldDesc
{
	const char *ClassName;
	const char *FieldName;
	unsigned FieldOffset;
	unsigned FieldSize;
	// 0 for a whole field, else the mask of the one bit of a flag word that
	// the field stands for.
	int BitValue;
};

class AActor;
class PClassActor;
struct Baggage;
union FPropParam;

// An actor property of the engine: its handler receives the class's default
// actor, the class, the parse context and the parameter cells.
typedef void (*PropHandler)(AActor *defaults, PClassActor *info, Baggage &bag, FPropParam *params);

struct FPropertyInfo
{
	const char *name;    // "Class.Property" or a bare name
	const char *params;  // the argument letters
	const char *clsname;
	PropHandler Handler;
	int category;        // 0 a class property, 1 one of the bare names
};

// The record sections. The linker gathers each from every object of a
// module, bounded by its own __start_ and __stop_ symbols; a program that
// loads the engine as a shared library has sections of its own beside the
// engine's, which it adds before the engine reads them. Walkers skip null
// slots.
template<class Record>
struct FRecordSections
{
	struct Section
	{
		const Record *const *Head;
		const Record *const *Tail;
	};
	// Plain arrays, zero before any constructor runs: records are walked
	// from start-up code that static construction order does not cover.
	static inline Section List[8];
	static inline unsigned Count;

	// Adding a section twice is a no-op.
	static void Add(const Record *const *head, const Record *const *tail)
	{
		for (unsigned i = 0; i < Count; i++)
		{
			if (List[i].Head == head)
				return;
		}
		if (Count == sizeof(List) / sizeof(List[0]))
		{
			I_FatalError("Too many record sections");
			return;
		}
		List[Count++] = {head, tail};
	}

	template<class Func>
	static void ForEach(Func func)
	{
		for (unsigned i = 0; i < Count; i++)
		{
			for (const Record *const *rec = List[i].Head; rec < List[i].Tail; ++rec)
			{
				if (*rec != nullptr)
					func(*rec);
			}
		}
	}
};

// Places a record's address in its section. Each slot is marked used and
// retained, so that neither the compiler nor the linker's garbage
// collection drops a record that nothing references.
#define AREG_RECORD(desc) \
	extern const AFuncDesc *const desc##_AReg; \
	__attribute__((section("areg"), used, retain)) const AFuncDesc *const desc##_AReg = &desc
#define FREG_RECORD(desc) \
	extern const FieldDesc *const desc##_FReg; \
	__attribute__((section("freg"), used, retain)) const FieldDesc *const desc##_FReg = &desc
#define GREG_RECORD(desc) \
	extern const FPropertyInfo *const desc##_GReg; \
	__attribute__((section("greg"), used, retain)) const FPropertyInfo *const desc##_GReg = &desc

// A field record of a member of an engine structure, by offsetof and
// sizeof; bit is 0 or the member's flag bit.
// offsetof on a class with virtual functions is conditionally supported; GCC
// computes it exactly for classes without virtual bases.
#define DEFINE_FIELD_RECORD(prefix, cls, name, field, bit) \
	_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") \
	const FieldDesc prefix##_##name##_FDesc = {#prefix, #name, unsigned(offsetof(cls, field)), \
		unsigned(sizeof(cls::field)), bit}; \
	_Pragma("GCC diagnostic pop") \
	FREG_RECORD(prefix##_##name##_FDesc)

// The bounds of the engine's own sections: variables set in the engine's
// code rather than the linker's symbols, so that code outside the engine's
// library (which has sections of its own) still walks the engine's records.
extern const AFuncDesc *const *const ARegHead;
extern const AFuncDesc *const *const ARegTail;
extern const FieldDesc *const *const FRegHead;
extern const FieldDesc *const *const FRegTail;
extern const FPropertyInfo *const *const GRegHead;
extern const FPropertyInfo *const *const GRegTail;
