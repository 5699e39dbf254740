#pragma once
// Until the engine's services exist (hitscans, blasts, damage, sight, sound,
// ammunition), their least versions note every call for the tests in call
// order, one line each: the service's name and its arguments as text. A
// caller's whole conversation with the world then reads as a table, so a
// different order or a different argument shows as a different line.
//
// The sound core, the world and the views all note calls here, so the log
// stands at the bottom; the texts of actors, classes and sounds are written
// where those types are known (playsim/standinlog_texts.cpp).
//
// The log exists in test builds only. The program keeps no such notes: a
// list that grew with every tic of play would cost memory for nothing.

#include <cstddef>

#ifdef THYRREL_TEST_HOOKS
#include "core/fstring.h"
#include "core/name.h"
#include "core/tarray.h"
#include "core/vectors.h"

class AActor;
class FSoundID;
class PClass;

// An actor is written as its tag (its class name when it has none).
FString StandInText(const AActor *actor);
FString StandInText(const PClass *cls);
FString StandInText(std::nullptr_t);
// Doubles keep every digit, so that a value computed another way that
// differs in the last bit shows.
FString StandInText(double value);
FString StandInText(DAngle angle);
FString StandInText(const DVector3 &vec);
FString StandInText(int value);
FString StandInText(bool value);
FString StandInText(FName name);
inline FString StandInText(ENamedName name)
{
	return StandInText(FName(name));
}
FString StandInText(FSoundID sound);
FString StandInText(const char *text);

// "Service(arg, arg, ...)".
template<class... Args>
FString StandInCall(const char *service, const Args &...args)
{
	FString line = service;
	line += "(";
	[[maybe_unused]] const char *separator = "";
	((line += separator, line += StandInText(args), separator = ", "), ...);
	line += ")";
	return line;
}

struct FStandInLog
{
	TArray<FString> Calls;

	template<class... Args>
	void Record(const char *service, const Args &...args)
	{
		Calls.Push(StandInCall(service, args...));
	}
};
extern FStandInLog StandInLog;
#endif

// A stand-in's call, noted in the log of a test build; nothing at all in the
// program.
template<class... Args>
inline void StandInRecord([[maybe_unused]] const char *service, [[maybe_unused]] const Args &...args)
{
#ifdef THYRREL_TEST_HOOKS
	StandInLog.Record(service, args...);
#endif
}
