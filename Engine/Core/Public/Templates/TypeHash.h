#pragma once

#include "CoreTypes.h"

#include <type_traits>

// Hashes of the engine's key types. A type becomes a TMap or TSet key by providing
// `uint32 GetTypeHash(const T&)` where argument-dependent lookup finds it.

inline uint32 HashCombine(uint32 A, uint32 B)
{
	// Boost-style mix, good enough for small open-addressed tables.
	return A ^ (B + 0x9e3779b9u + (A << 6) + (A >> 2));
}

inline uint32 MixHash32(uint32 X)
{
	X ^= X >> 16;
	X *= 0x7feb352du;
	X ^= X >> 15;
	X *= 0x846ca68bu;
	X ^= X >> 16;
	return X;
}

template <typename T>
	requires(std::is_integral_v<T> || std::is_enum_v<T>)
inline uint32 GetTypeHash(T Value)
{
	const uint64 V = static_cast<uint64>(Value);
	return MixHash32(static_cast<uint32>(V) ^ static_cast<uint32>(V >> 32));
}

template <typename T>
inline uint32 GetTypeHash(T* Pointer)
{
	const auto V = reinterpret_cast<std::uintptr_t>(Pointer);
	return MixHash32(static_cast<uint32>(V >> 4) ^ static_cast<uint32>(static_cast<uint64>(V) >> 36));
}
