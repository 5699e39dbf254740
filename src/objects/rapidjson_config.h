#pragma once
// The one way into RapidJSON. Every inclusion goes through this header, so
// that the library's assertions all end the same way: a misused writer or
// document is a programming fault, and the library's own plain assert would
// abort in debug builds and carry on with a corrupted writer in release.
//
// The library's headers live in the system include folder, so their own
// warnings stay out of the engine's warning-free build.

#include <cmath>

[[noreturn]] void RapidJsonAssertFailed(const char *condition, const char *file, int line);

#define RAPIDJSON_ASSERT(x) ((x) ? static_cast<void>(0) : RapidJsonAssertFailed(#x, __FILE__, __LINE__))

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

// Savegames hold numbers that must come back bit for bit, may hold NaN and
// the infinities that scripts can compute, and may be damaged or hostile:
// the full-precision number parser, the non-finite tokens, and the iterative
// parser whose depth costs heap instead of stack.
constexpr unsigned JSON_PARSE_FLAGS =
    rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag | rapidjson::kParseNanAndInfFlag;

// RapidJSON's writers print nothing for NaN and the infinities unless asked,
// which leaves "key":} behind and a document that no longer parses. The flag
// that asks cannot be given to the pretty writer of this library version
// (its base class is named without the flags), so both writers keep the
// default flags and WriteDouble below prints the same tokens the flag would:
// NaN, Infinity and -Infinity, which the reader takes back.
typedef rapidjson::Writer<rapidjson::StringBuffer> FJsonCompactWriter;
typedef rapidjson::PrettyWriter<rapidjson::StringBuffer> FJsonPrettyWriter;

template<class Writer>
void WriteDouble(Writer &writer, double value)
{
	if (std::isfinite(value))
		writer.Double(value);
	else if (std::isnan(value))
		writer.RawValue("NaN", 3, rapidjson::kNumberType);
	else if (value > 0)
		writer.RawValue("Infinity", 8, rapidjson::kNumberType);
	else
		writer.RawValue("-Infinity", 9, rapidjson::kNumberType);
}
