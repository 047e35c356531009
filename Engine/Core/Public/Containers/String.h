/*
 * Stores UTF-16 text in a std::u16string and supplies searching, slicing, path joining and typed
 * formatting around it. Printf turns each argument into an FArg through MakeArg, which records its
 * kind at compile time, and passes the packed array to Format. The operators ==, < and the hash
 * ignore letter case, while Equals and Compare respect it unless told otherwise. Lengths and
 * indices count UTF-16 code units, and null TCHAR pointers are accepted as empty text by the
 * constructors and Append.
 */
#pragma once

#include "Containers/Array.h"
#include "CoreTypes.h"
#include "Misc/Char.h"
#include "Templates/TypeHash.h"

#include <string>
#include <string_view>
#include <type_traits>

namespace ESearchCase
{
enum Type
{
	CaseSensitive,
	IgnoreCase,
};
}

namespace ESearchDir
{
enum Type
{
	FromStart,
	FromEnd,
};
}

// MakeArg names FString ahead of its definition. Being a template, it needs the complete class
// only when it is instantiated.
class FString;

namespace StringFormat
{
// One argument of FString::Printf, captured with its kind so the formatter never reads a
// mismatched type.
struct FArg
{
	enum class EKind : uint8
	{
		Signed,
		Unsigned,
		Float,
		WideString,
		NarrowString,
		Pointer,
	};
	// Selects which of the value fields below is meaningful; the others keep their defaults.
	EKind Kind = EKind::Signed;
	// Size of a signed integer argument: %u, %x and %o read anything narrower as a 32-bit int, as C does.
	uint8 SignedBytes = 8;
	int64 Signed = 0;
	uint64 Unsigned = 0;
	double Float = 0.0;
	// The pointers are borrowed, not copied, so the text must outlive the formatting call.
	const TCHAR* Wide = nullptr;
	const char* Narrow = nullptr;
	const void* Pointer = nullptr;
};

// The order of the tests matters: bool and the character types are also integral, and string
// pointers are also pointers, so the special cases come before the general ones.
template <typename T>
FArg MakeArg(const T& Value)
{
	FArg Arg;
	using D = std::decay_t<T>;
	if constexpr (std::is_same_v<D, bool>)
	{
		Arg.Kind = FArg::EKind::Signed;
		Arg.Signed = Value ? 1 : 0;
	}
	else if constexpr (std::is_same_v<D, TCHAR> || std::is_same_v<D, char>)
	{
		Arg.Kind = FArg::EKind::Unsigned;
		// Going through the unsigned type stops sign extension: where char is signed, the byte
		// 0xE9 is -23 and becomes 233 instead of a huge 64-bit number.
		Arg.Unsigned = static_cast<uint64>(static_cast<std::make_unsigned_t<D>>(Value));
	}
	else if constexpr (std::is_enum_v<D>)
	{
		Arg.Kind = FArg::EKind::Signed;
		Arg.SignedBytes = sizeof(D);
		Arg.Signed = static_cast<int64>(Value);
	}
	else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>)
	{
		Arg.Kind = FArg::EKind::Signed;
		// An int32 of -1 is widened to a 64-bit -1, so its original width of 4 bytes survives only
		// here.
		Arg.SignedBytes = sizeof(D);
		Arg.Signed = static_cast<int64>(Value);
	}
	else if constexpr (std::is_integral_v<D>)
	{
		Arg.Kind = FArg::EKind::Unsigned;
		Arg.Unsigned = static_cast<uint64>(Value);
	}
	else if constexpr (std::is_floating_point_v<D>)
	{
		Arg.Kind = FArg::EKind::Float;
		Arg.Float = static_cast<double>(Value);
	}
	else if constexpr (std::is_same_v<D, const TCHAR*> || std::is_same_v<D, TCHAR*>)
	{
		// String literals arrive here too, since decay turns their array type into a pointer.
		Arg.Kind = FArg::EKind::WideString;
		Arg.Wide = Value;
	}
	else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>)
	{
		Arg.Kind = FArg::EKind::NarrowString;
		Arg.Narrow = Value;
	}
	else if constexpr (std::is_same_v<D, FString>)
	{
		Arg.Kind = FArg::EKind::WideString;
		// Points into the FString's own buffer, which stays valid because the argument outlives
		// the Printf call.
		Arg.Wide = *Value;
	}
	else if constexpr (std::is_pointer_v<D>)
	{
		Arg.Kind = FArg::EKind::Pointer;
		Arg.Pointer = static_cast<const void*>(Value);
	}
	else
	{
		// The condition depends on D, so it fails only when this branch is instantiated for an
		// unsupported type.
		static_assert(sizeof(D) == 0, "FString::Printf: unsupported argument type");
	}
	return Arg;
}

// Printf passes a null Args together with NumArgs 0, so Args must not be read in that case.
FString Format(const TCHAR* Fmt, const FArg* Args, int32 NumArgs);
} // namespace StringFormat

// A UTF-16 string. Comparison and hashing ignore letter case, as map keys need; use Equals with
// ESearchCase::CaseSensitive for an exact comparison.
class FString
{
public:
	FString() = default;
	FString(const TCHAR* Str) : Data(Str ? Str : u"") {}
	// Takes Count code units, which Str must really hold. A negative Count or a null Str gives an
	// empty string.
	FString(int32 Count, const TCHAR* Str) : Data(Str ? std::u16string(Str, static_cast<size_t>(Count > 0 ? Count : 0)) : std::u16string()) {}
	explicit FString(std::u16string Str) : Data(std::move(Str)) {}
	explicit FString(std::u16string_view Str) : Data(Str) {}
	// From UTF-8 text.
	explicit FString(const char* Utf8);
	explicit FString(const std::string& Utf8) : FString(Utf8.c_str()) {}

	FString(const FString&) = default;
	FString& operator=(const FString&) = default;
	FString(FString&& Other) noexcept : Data(std::move(Other.Data)) { Other.Data.clear(); }
	FString& operator=(FString&& Other) noexcept
	{
		// A self-move would otherwise clear the text it is meant to keep.
		if (this != &Other)
		{
			Data = std::move(Other.Data);
			Other.Data.clear();
		}
		return *this;
	}

	static FString Chr(TCHAR Character) { return FString(std::u16string(1, Character)); }
	// A negative Count is treated as 0, as the cast to size_t would make it enormous.
	static FString ChrN(int32 Count, TCHAR Character)
	{
		return FString(std::u16string(static_cast<size_t>(Count > 0 ? Count : 0), Character));
	}
	static FString FromInt(int64 Value);
	static FString FromUTF8(std::string_view Utf8);
	static FString SanitizeFloat(double Value, int32 MinFractionalDigits = 1);

	template <typename... ArgTypes>
	static FString Printf(const TCHAR* Fmt, const ArgTypes&... Args)
	{
		// C++ has no zero-length arrays, so a call without arguments needs its own path.
		if constexpr (sizeof...(Args) == 0)
		{
			return StringFormat::Format(Fmt, nullptr, 0);
		}
		else
		{
			// The FArg values may point into the arguments; both live until Format has returned.
			const StringFormat::FArg Packed[] = {StringFormat::MakeArg(Args)...};
			return StringFormat::Format(Fmt, Packed, static_cast<int32>(sizeof...(Args)));
		}
	}

	// The pointer is null-terminated and holds until the string is modified or destroyed.
	const TCHAR* operator*() const { return Data.c_str(); }
	// A character outside the Basic Multilingual Plane takes two code units and so counts as 2.
	int32 Len() const { return static_cast<int32>(Data.size()); }
	bool IsEmpty() const { return Data.empty(); }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Len(); }
	TCHAR& operator[](int32 Index)
	{
		check(IsValidIndex(Index));
		return Data[static_cast<size_t>(Index)];
	}
	const TCHAR& operator[](int32 Index) const
	{
		check(IsValidIndex(Index));
		return Data[static_cast<size_t>(Index)];
	}
	const std::u16string& GetStdString() const { return Data; }
	std::string ToUTF8() const;

	void Reset() { Data.clear(); }
	// Swapping with a temporary frees the memory; Reset keeps it for reuse.
	void Empty() { std::u16string().swap(Data); }
	void Reserve(int32 Number) { Data.reserve(static_cast<size_t>(Number > 0 ? Number : 0)); }

	FString& Append(const FString& Other)
	{
		Data += Other.Data;
		return *this;
	}
	FString& Append(const TCHAR* Str)
	{
		// Adding a null pointer to a std::u16string is undefined, so null leaves the text
		// unchanged.
		if (Str)
		{
			Data += Str;
		}
		return *this;
	}
	FString& AppendChar(TCHAR Character)
	{
		Data += Character;
		return *this;
	}
	FString& operator+=(const FString& Other) { return Append(Other); }
	FString& operator+=(const TCHAR* Str) { return Append(Str); }
	FString& operator+=(TCHAR Character) { return AppendChar(Character); }
	FString& operator/=(const FString& Other);

	// Left is taken by value, so the append changes a copy and not the caller's string.
	friend FString operator+(FString Left, const FString& Right) { return Left.Append(Right), Left; }
	friend FString operator+(FString Left, const TCHAR* Right) { return Left.Append(Right), Left; }
	// Append returns a reference to the temporary, and the return copies the text before that
	// temporary is destroyed.
	friend FString operator+(const TCHAR* Left, const FString& Right) { return FString(Left).Append(Right); }
	friend FString operator+(FString Left, TCHAR Right) { return Left.AppendChar(Right), Left; }

	// The default is an exact comparison, the opposite of operator==: "Abc" == "abc" holds, but
	// Equals needs IgnoreCase to agree.
	bool Equals(const FString& Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const;
	// <0, 0 or >0 as this sorts before, with or after Other.
	int32 Compare(const FString& Other, ESearchCase::Type SearchCase = ESearchCase::CaseSensitive) const;

	friend bool operator==(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::IgnoreCase); }
	// A null B compares as an empty string, through the converting constructor.
	friend bool operator==(const FString& A, const TCHAR* B) { return A.Equals(FString(B), ESearchCase::IgnoreCase); }
	// Ignores case like operator==, so sorting does not put strings in an order that depends on
	// their capitals.
	friend bool operator<(const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; }

	// Must return INDEX_NONE when there is no match, as Contains tests for exactly that. The
	// search ignores case unless asked otherwise.
	int32 Find(const FString& SubStr, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase,
		ESearchDir::Type SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const;
	bool Contains(const FString& SubStr, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const
	{
		return Find(SubStr, SearchCase) != INDEX_NONE;
	}
	bool FindChar(TCHAR Character, int32& OutIndex) const;
	bool FindLastChar(TCHAR Character, int32& OutIndex) const;
	bool StartsWith(const FString& Prefix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	bool EndsWith(const FString& Suffix, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;

	FString Left(int32 Count) const { return Mid(0, Count); }
	FString Right(int32 Count) const;
	// For 8 code units, LeftChop(3) asks for Left(5). A Count above Len() passes a negative count
	// on to Mid.
	FString LeftChop(int32 Count) const { return Left(Len() - Count); }
	FString RightChop(int32 Count) const { return Mid(Count); }
	// The default Count is the largest int32 and stands for the rest of the string, which
	// RightChop relies on.
	FString Mid(int32 Start, int32 Count = 0x7fffffff) const;
	FString ToUpper() const;
	FString ToLower() const;
	FString TrimStart() const;
	FString TrimEnd() const;
	FString TrimStartAndEnd() const { return TrimStart().TrimEnd(); }
	FString Replace(const FString& From, const FString& To, ESearchCase::Type SearchCase = ESearchCase::IgnoreCase) const;
	bool Split(const FString& Separator, FString* OutLeft, FString* OutRight,
		ESearchCase::Type SearchCase = ESearchCase::IgnoreCase, ESearchDir::Type SearchDir = ESearchDir::FromStart) const;
	int32 ParseIntoArray(TArray<FString>& OutArray, const TCHAR* Delimiter, bool bCullEmpty = true) const;
	bool IsNumeric() const;

	auto begin() const { return Data.begin(); }
	auto end() const { return Data.end(); }
	auto begin() { return Data.begin(); }
	auto end() { return Data.end(); }

private:
	// UTF-16 code units; the u16string keeps the terminator that operator* exposes.
	std::u16string Data;
};

// Case-insensitive, to agree with operator==.
uint32 GetTypeHash(const FString& String);

// Path concatenation with one separator.
inline FString operator/(FString Left, const FString& Right)
{
	// Works on the by-value copy, so the caller's left operand stays as it was.
	Left /= Right;
	return Left;
}

// Number parsing on wide strings, C-style: leading spaces, sign, digits; garbage stops the scan.
struct FCString
{
	static int32 Atoi(const TCHAR* Str);
	static int64 Atoi64(const TCHAR* Str);
	static double Atod(const TCHAR* Str);
	// Parses as double and then narrows, so digits beyond float precision are rounded away.
	static float Atof(const TCHAR* Str) { return static_cast<float>(Atod(Str)); }
	static int32 Strlen(const TCHAR* Str);
};

// For tests and diagnostics.
std::ostream& operator<<(std::ostream& Stream, const FString& String);
