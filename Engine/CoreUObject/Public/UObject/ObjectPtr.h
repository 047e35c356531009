/*
 * Pointers to engine objects that can tell when their object is gone. Both templates store the
 * object's slot index and that slot's serial number, taken when the pointer is set, and Get asks
 * the global FUObjectArray to resolve the pair again. TObjectPtr also keeps the typed pointer and
 * returns it while the pair resolves; TWeakObjectPtr keeps the pair alone and by default also
 * reads null for an object marked as garbage. A pointer may be set only from an object that is
 * still allocated, because setting reads the index from the object itself.
 */
#pragma once

#include "UObject/Object.h"
#include "UObject/UObjectArray.h"

#include <type_traits>

namespace ObjectPtrDetail
{
inline int32 IndexOf(const UObject* Object)
{
	return Object ? Object->GetInternalIndex() : INDEX_NONE;
}
inline int32 SerialOf(const UObject* Object)
{
	return Object ? FUObjectArray::Get().GetSerial(Object->GetInternalIndex()) : 0;
}
} // namespace ObjectPtrDetail

// A reference held by a reflected member. It behaves as T*, and reads null once its object has
// been collected, so a member never dangles. (A destroyed object that is not yet collected is
// still returned; test it with IsValid.)
template <typename T>
class TObjectPtr
{
public:
	TObjectPtr() = default;
	TObjectPtr(std::nullptr_t) {}
	template <typename U>
		requires std::is_convertible_v<U*, T*>
	TObjectPtr(U* Object)
	{
		Set(Object);
	}
	template <typename U>
		requires std::is_convertible_v<U*, T*>
	TObjectPtr(const TObjectPtr<U>& Other)
	{
		Set(Other.Get());
	}

	template <typename U>
		requires std::is_convertible_v<U*, T*>
	TObjectPtr& operator=(U* Object)
	{
		Set(Object);
		return *this;
	}
	TObjectPtr& operator=(std::nullptr_t)
	{
		Set(static_cast<T*>(nullptr));
		return *this;
	}

	T* Get() const
	{
		if (!Raw)
		{
			return nullptr;
		}
		// Resolve only decides whether the object is still there; Raw already has the right type,
		// so no downcast is needed.
		return FUObjectArray::Get().Resolve(Index, Serial) ? Raw : nullptr;
	}
	operator T*() const { return Get(); }
	T* operator->() const
	{
		T* Object = Get();
		check(Object != nullptr);
		return Object;
	}
	T& operator*() const { return *operator->(); }
	explicit operator bool() const { return Get() != nullptr; }

	template <typename U>
	bool operator==(const TObjectPtr<U>& Other) const
	{
		return Get() == Other.Get();
	}
	template <typename U>
	bool operator==(U* Other) const
	{
		return Get() == Other;
	}
	bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
	void Set(T* Object)
	{
		Raw = Object;
		const UObject* Base = Object;
		Index = ObjectPtrDetail::IndexOf(Base);
		Serial = ObjectPtrDetail::SerialOf(Base);
	}

	T* Raw = nullptr;
	int32 Index = INDEX_NONE;
	int32 Serial = 0;
};

template <typename T>
uint32 GetTypeHash(const TObjectPtr<T>& Ptr)
{
	return GetTypeHash(Ptr.Get());
}

// A reference that does not keep its object: Get is null once the object is marked as garbage
// or collected.
template <typename T>
class TWeakObjectPtr
{
public:
	TWeakObjectPtr() = default;
	TWeakObjectPtr(std::nullptr_t) {}
	template <typename U>
		requires std::is_convertible_v<U*, T*>
	TWeakObjectPtr(U* Object)
	{
		Set(Object);
	}
	template <typename U>
		requires std::is_convertible_v<U*, T*>
	TWeakObjectPtr(const TObjectPtr<U>& Object)
	{
		Set(Object.Get());
	}
	template <typename U>
		requires std::is_convertible_v<U*, T*>
	TWeakObjectPtr(const TWeakObjectPtr<U>& Other)
	{
		// Get(true) lets the copy follow an object that is marked but not yet collected; a plain
		// Get would make the copy explicitly null. If the source's object is already collected,
		// the copy is explicitly null rather than stale.
		Set(Other.Get(true));
	}

	template <typename U>
		requires std::is_convertible_v<U*, T*>
	TWeakObjectPtr& operator=(U* Object)
	{
		Set(Object);
		return *this;
	}
	TWeakObjectPtr& operator=(std::nullptr_t)
	{
		Reset();
		return *this;
	}

	T* Get(bool bEvenIfPendingKill = false) const
	{
		UObject* Object = FUObjectArray::Get().Resolve(Index, Serial);
		if (!Object)
		{
			return nullptr;
		}
		// The slot is read only after Resolve succeeded, so it still belongs to this object.
		if (!bEvenIfPendingKill && FUObjectArray::Get().GetSlot(Index).bGarbage)
		{
			return nullptr;
		}
		return static_cast<T*>(Object);
	}
	bool IsValid() const { return Get() != nullptr; }
	// Once pointed at an object that is now gone (or going).
	bool IsStale() const { return Index != INDEX_NONE && !IsValid(); }
	// Tells a pointer that was never set, or was reset, from a stale one: after a collection Index
	// stays as it was, so this is false.
	bool IsExplicitlyNull() const { return Index == INDEX_NONE; }
	void Reset()
	{
		Index = INDEX_NONE;
		Serial = 0;
	}
	T* operator->() const
	{
		T* Object = Get();
		check(Object != nullptr);
		return Object;
	}
	T& operator*() const { return *operator->(); }
	explicit operator bool() const { return IsValid(); }

	// Compares identities, not Get results: two pointers to different collected objects both read
	// null, yet stay unequal.
	bool operator==(const TWeakObjectPtr& Other) const { return Index == Other.Index && Serial == Other.Serial; }
	// While its object is marked but not collected, a weak pointer equals both that object and
	// nullptr, since this overload asks for marked objects and the nullptr one does not.
	bool operator==(const T* Other) const { return Get(true) == Other; }
	bool operator==(std::nullptr_t) const { return Get() == nullptr; }

	bool HasSameIndexAndSerialNumber(const TWeakObjectPtr& Other) const { return *this == Other; }

private:
	void Set(T* Object)
	{
		const UObject* Base = Object;
		Index = ObjectPtrDetail::IndexOf(Base);
		Serial = ObjectPtrDetail::SerialOf(Base);
	}

	int32 Index = INDEX_NONE;
	int32 Serial = 0;
};

template <typename T>
uint32 GetTypeHash(const TWeakObjectPtr<T>& Ptr)
{
	return GetTypeHash(Ptr.Get(true));
}

using FWeakObjectPtr = TWeakObjectPtr<UObject>;

template <typename T>
bool IsValid(const TObjectPtr<T>& Ptr)
{
	return IsValid(static_cast<const UObject*>(Ptr.Get()));
}

template <typename T, typename U>
T* Cast(const TObjectPtr<U>& Ptr)
{
	return Cast<T>(static_cast<UObject*>(Ptr.Get()));
}
