#pragma once
// The hash of the determinism scenarios: FNV-1a over the bits of the values
// that must come out alike on every machine.

#include <cstddef>
#include <cstdint>

#include "actors/info.h"
#include "actors/states.h"
#include "core/vectors.h"

struct FWorldHash
{
	uint64_t Value = 1469598103934665603ull;

	void Bytes(const void *data, size_t size)
	{
		const auto *bytes = static_cast<const uint8_t *>(data);
		for (size_t i = 0; i < size; i++)
		{
			Value ^= bytes[i];
			Value *= 1099511628211ull;
		}
	}
	void Add(double value) { Bytes(&value, sizeof value); }
	void Add(uint32_t value) { Bytes(&value, sizeof value); }
	void Add(int value) { Bytes(&value, sizeof value); }
	void Add(const DVector3 &v)
	{
		Add(v.X);
		Add(v.Y);
		Add(v.Z);
	}
	// A state by its place in its owner's array, the same on every machine;
	// -1 for none.
	void AddState(const FState *state)
	{
		PClassActor *owner = state != nullptr ? FState::StaticFindStateOwner(state) : nullptr;
		Add(owner != nullptr ? int(state - owner->StateArray) : -1);
	}
};
