#pragma once
// Two- and three-component vectors and angles in degrees for the play
// simulation and the code that reads its geometry.
//
// Everything that has to replay identically goes through the deterministic
// math: lengths through c_sqrt, sines and cosines through the binary-angle
// table, never the C library.

#include <cstdint>
#include <cstring>

#include "core/cmath.h"
#include "core/fasttrig.h"
#include "core/noinit.h"

template<class T>
struct TVector2
{
	T X, Y;

	constexpr TVector2() : X(0), Y(0) {}
	explicit TVector2(ENoInit) {}
	constexpr TVector2(T x, T y) : X(x), Y(y) {}

	constexpr TVector2 operator-() const { return TVector2(-X, -Y); }

	constexpr TVector2 &operator+=(const TVector2 &other)
	{
		X += other.X;
		Y += other.Y;
		return *this;
	}
	constexpr TVector2 &operator-=(const TVector2 &other)
	{
		X -= other.X;
		Y -= other.Y;
		return *this;
	}
	constexpr TVector2 &operator*=(T scale)
	{
		X *= scale;
		Y *= scale;
		return *this;
	}
	// Divides each component: multiplying by the reciprocal would round twice.
	constexpr TVector2 &operator/=(T scale)
	{
		X /= scale;
		Y /= scale;
		return *this;
	}

	friend constexpr TVector2 operator+(TVector2 a, const TVector2 &b) { return a += b; }
	friend constexpr TVector2 operator-(TVector2 a, const TVector2 &b) { return a -= b; }
	friend constexpr TVector2 operator*(TVector2 v, T scale) { return v *= scale; }
	friend constexpr TVector2 operator*(T scale, TVector2 v) { return v *= scale; }
	friend constexpr TVector2 operator/(TVector2 v, T scale) { return v /= scale; }
	friend constexpr bool operator==(const TVector2 &a, const TVector2 &b) { return a.X == b.X && a.Y == b.Y; }
	friend constexpr bool operator!=(const TVector2 &a, const TVector2 &b) { return !(a == b); }

	constexpr T LengthSquared() const { return X * X + Y * Y; }
	T Length() const { return (T)c_sqrt(LengthSquared()); }
};

template<class T>
struct TVector3
{
	T X, Y, Z;

	constexpr TVector3() : X(0), Y(0), Z(0) {}
	explicit TVector3(ENoInit) {}
	constexpr TVector3(T x, T y, T z) : X(x), Y(y), Z(z) {}
	constexpr TVector3(const TVector2<T> &xy, T z) : X(xy.X), Y(xy.Y), Z(z) {}

	// The horizontal part: map x and y without the height.
	constexpr TVector2<T> XY() const { return TVector2<T>(X, Y); }

	constexpr TVector3 operator-() const { return TVector3(-X, -Y, -Z); }

	constexpr TVector3 &operator+=(const TVector3 &other)
	{
		X += other.X;
		Y += other.Y;
		Z += other.Z;
		return *this;
	}
	constexpr TVector3 &operator-=(const TVector3 &other)
	{
		X -= other.X;
		Y -= other.Y;
		Z -= other.Z;
		return *this;
	}
	constexpr TVector3 &operator*=(T scale)
	{
		X *= scale;
		Y *= scale;
		Z *= scale;
		return *this;
	}
	constexpr TVector3 &operator/=(T scale)
	{
		X /= scale;
		Y /= scale;
		Z /= scale;
		return *this;
	}

	friend constexpr TVector3 operator+(TVector3 a, const TVector3 &b) { return a += b; }
	friend constexpr TVector3 operator-(TVector3 a, const TVector3 &b) { return a -= b; }
	friend constexpr TVector3 operator*(TVector3 v, T scale) { return v *= scale; }
	friend constexpr TVector3 operator*(T scale, TVector3 v) { return v *= scale; }
	friend constexpr TVector3 operator/(TVector3 v, T scale) { return v /= scale; }
	friend constexpr bool operator==(const TVector3 &a, const TVector3 &b)
	{
		return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
	}
	friend constexpr bool operator!=(const TVector3 &a, const TVector3 &b) { return !(a == b); }

	constexpr T LengthSquared() const { return X * X + Y * Y + Z * Z; }
	T Length() const { return (T)c_sqrt(LengthSquared()); }
};

// An angle in degrees. The table functions take it as a binary angle, 2^32
// units per full turn, so every conversion wraps modulo a turn.
template<class T>
struct TAngle
{
	T Degrees;

	constexpr TAngle() : Degrees(0) {}
	explicit TAngle(ENoInit) {}
	constexpr explicit TAngle(T degrees) : Degrees(degrees) {}

	static constexpr TAngle FromRadians(double radians) { return TAngle(T(radians * (180.0 / PI))); }
	// A binary angle read unsigned, in [0, 360).
	static constexpr TAngle FromBAM(uint32_t bam) { return TAngle(T(bam * (360.0 / 4294967296.0))); }

	constexpr double Radians() const { return Degrees * (PI / 180.0); }

	// Degrees times 2^32/360, rounded to the nearest integer (ties to even):
	// adding 1.5 * 2^52 leaves the integer in the low bits of the mantissa,
	// and its low 32 bits are the angle modulo a full turn.
	uint32_t BAMs() const
	{
		double rounded = Degrees * 11930464.711111112 + 6755399441055744.0;
		uint64_t bits;
		memcpy(&bits, &rounded, sizeof(bits));
		return (uint32_t)bits;
	}

	// [-180, 180): the binary angle read as a signed 32-bit number.
	TAngle Normalized180() const { return TAngle(T((int32_t)BAMs() * (360.0 / 4294967296.0))); }
	// [0, 360): the binary angle read unsigned.
	TAngle Normalized360() const { return FromBAM(BAMs()); }

	double Sin() const { return fasttrig.sin(BAMs()); }
	double Cos() const { return fasttrig.cos(BAMs()); }

	constexpr TAngle operator-() const { return TAngle(-Degrees); }
	constexpr TAngle &operator+=(TAngle other)
	{
		Degrees += other.Degrees;
		return *this;
	}
	constexpr TAngle &operator-=(TAngle other)
	{
		Degrees -= other.Degrees;
		return *this;
	}
	constexpr TAngle &operator*=(T scale)
	{
		Degrees *= scale;
		return *this;
	}
	constexpr TAngle &operator/=(T scale)
	{
		Degrees /= scale;
		return *this;
	}

	friend constexpr TAngle operator+(TAngle a, TAngle b) { return a += b; }
	friend constexpr TAngle operator-(TAngle a, TAngle b) { return a -= b; }
	friend constexpr TAngle operator*(TAngle a, T scale) { return a *= scale; }
	friend constexpr TAngle operator*(T scale, TAngle a) { return a *= scale; }
	friend constexpr TAngle operator/(TAngle a, T scale) { return a /= scale; }
	friend constexpr bool operator==(TAngle a, TAngle b) { return a.Degrees == b.Degrees; }
	friend constexpr bool operator!=(TAngle a, TAngle b) { return a.Degrees != b.Degrees; }
	friend constexpr bool operator<(TAngle a, TAngle b) { return a.Degrees < b.Degrees; }
	friend constexpr bool operator<=(TAngle a, TAngle b) { return a.Degrees <= b.Degrees; }
	friend constexpr bool operator>(TAngle a, TAngle b) { return a.Degrees > b.Degrees; }
	friend constexpr bool operator>=(TAngle a, TAngle b) { return a.Degrees >= b.Degrees; }
};

using DVector2 = TVector2<double>;
using DVector3 = TVector3<double>;
using DAngle = TAngle<double>;

// An orientation: pitch, yaw and roll, in this order.
template<class T>
struct TRotator
{
	TAngle<T> Pitch;
	TAngle<T> Yaw;
	TAngle<T> Roll;
};

using DRotator = TRotator<double>;
