/*
 * Wraps std::optional so that reading an unset value stops the process through check instead of
 * being undefined behaviour. GetValue, * and -> all pass that check; Get and GetPtrOrNull cover
 * the unset case with a default or a null pointer.
 */
#pragma once

#include "Misc/AssertionMacros.h"
#include "Templates/TypeHash.h"

#include <optional>
#include <utility>

// A value that may be unset. Two optionals are equal when both are unset, or both are set to
// equal values.
template <typename OptionalType>
class TOptional
{
public:
	TOptional() = default;
	TOptional(const OptionalType& InValue) : Value(InValue) {}
	TOptional(OptionalType&& InValue) : Value(std::move(InValue)) {}

	TOptional& operator=(const OptionalType& InValue)
	{
		Value = InValue;
		return *this;
	}
	TOptional& operator=(OptionalType&& InValue)
	{
		Value = std::move(InValue);
		return *this;
	}

	template <typename... ArgTypes>
	OptionalType& Emplace(ArgTypes&&... Args)
	{
		// A value already held is destroyed first, so Args must not refer to it.
		return Value.emplace(std::forward<ArgTypes>(Args)...);
	}
	void Reset() { Value.reset(); }

	bool IsSet() const { return Value.has_value(); }
	explicit operator bool() const { return IsSet(); }

	OptionalType& GetValue()
	{
		check(IsSet());
		return *Value;
	}
	const OptionalType& GetValue() const
	{
		check(IsSet());
		return *Value;
	}
	OptionalType& operator*() { return GetValue(); }
	const OptionalType& operator*() const { return GetValue(); }
	OptionalType* operator->() { return &GetValue(); }
	const OptionalType* operator->() const { return &GetValue(); }
	// Returns a reference, so a temporary DefaultValue must not be used past the full expression.
	const OptionalType& Get(const OptionalType& DefaultValue) const { return IsSet() ? *Value : DefaultValue; }
	OptionalType* GetPtrOrNull() { return IsSet() ? &*Value : nullptr; }
	const OptionalType* GetPtrOrNull() const { return IsSet() ? &*Value : nullptr; }

	friend bool operator==(const TOptional& A, const TOptional& B) { return A.Value == B.Value; }

private:
	std::optional<OptionalType> Value;
};

template <typename T>
uint32 GetTypeHash(const TOptional<T>& Optional)
{
	// Unset optionals all hash to 0, matching their equality; a set one mixes in its value's own
	// hash.
	return Optional.IsSet() ? HashCombine(1u, GetTypeHash(Optional.GetValue())) : 0u;
}
