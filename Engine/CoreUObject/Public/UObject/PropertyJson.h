/*
 * Converts reflected members to JSON and back. MakeMemberProperty wraps a member pointer in a
 * TMemberProperty, which hands the work to the TValue specialisation chosen at compile time for
 * the member's type; arrays, sets, maps, optionals and reflected structs call TValue again for
 * what they hold, so nested values recurse. Read checks the JSON's kind and range, reports to the
 * FPropertyImportContext and returns false, which also ends the reads around it. Object references
 * are turned into objects by the context's ResolveObject callback.
 */
#pragma once

// How reflected values are written to and read from JSON. Include this in every source file that
// registers properties (IMPLEMENT_CLASS or IMPLEMENT_STRUCT_REFLECTION bodies).

#include "UObject/Class.h"
#include "UObject/ObjectPtr.h"
#include "UObject/Property.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

namespace PropertyJson
{
using FJson = nlohmann::ordered_json;

inline FString ToFString(const std::string& Utf8)
{
	return FString::FromUTF8(Utf8);
}

inline std::string Describe(const FJson& Value)
{
	switch (Value.type())
	{
	case FJson::value_t::null: return "null";
	case FJson::value_t::boolean: return "a boolean";
	case FJson::value_t::number_integer:
	case FJson::value_t::number_unsigned: return "an integer";
	case FJson::value_t::number_float: return "a number";
	case FJson::value_t::string: return "a string";
	case FJson::value_t::array: return "an array";
	case FJson::value_t::object: return "an object";
	default: return "a value";
	}
}

// The result is false in every case, so a reader can report and refuse in one return statement.
inline bool Mismatch(FPropertyImportContext& Context, const FString& Where, const char* Expected, const FJson& Found)
{
	Context.AddError(Where, FString::Printf(TEXT("expected %s, found %s"), Expected, Describe(Found).c_str()));
	return false;
}

template <typename T>
struct TIsTArray : std::false_type
{
};
template <typename T>
struct TIsTArray<TArray<T>> : std::true_type
{
};

// One specialisation per kind of value. Write never fails; Read reports why it refused.
template <typename T, typename Enable = void>
struct TValue
{
	// The condition depends on T, so it fires only when a property of an unsupported type is
	// actually used. Supporting a new type means adding a specialisation of TValue.
	static_assert(sizeof(T) == 0, "This type cannot be a reflected property yet");
};

template <>
struct TValue<bool>
{
	static void Write(const bool& Value, FJson& Out) { Out = Value; }
	static bool Read(bool& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		// There is no conversion from other kinds: 0, 1 and "true" are all refused.
		if (!In.is_boolean())
		{
			return Mismatch(Context, Where, "a boolean", In);
		}
		Value = In.get<bool>();
		return true;
	}
};

// C++ counts bool and TCHAR as integral too, but they are stored as a JSON boolean and a
// one-character string by their own specialisations.
template <typename T>
struct TValue<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, TCHAR>>>
{
	static void Write(const T& Value, FJson& Out) { Out = Value; }
	static bool Read(T& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		if (In.is_number_integer() || In.is_number_unsigned())
		{
			// Range-checked, so a huge number never wraps into a plausible one.
			if (In.is_number_unsigned())
			{
				const uint64 Raw = In.get<uint64>();
				// Compared as uint64, before narrowing: 300 read into a uint8 is above 255 and is
				// refused, where a bare cast would give 44.
				if (Raw > static_cast<uint64>(std::numeric_limits<T>::max()))
				{
					Context.AddError(Where, TEXT("number out of range"));
					return false;
				}
				Value = static_cast<T>(Raw);
				return true;
			}
			// The JSON parser stores non-negative integers as unsigned, so parsed text gets here
			// only with a negative number. A JSON value built in code may hold a positive signed
			// one, hence the upper check below.
			const int64 Raw = In.get<int64>();
			// The Raw > 0 test guards the cast to uint64: without it -5 would turn into a huge
			// unsigned number and be refused even for an int32.
			if (Raw < static_cast<int64>(std::numeric_limits<T>::min()) || (Raw > 0 && static_cast<uint64>(Raw) > static_cast<uint64>(std::numeric_limits<T>::max())))
			{
				Context.AddError(Where, TEXT("number out of range"));
				return false;
			}
			Value = static_cast<T>(Raw);
			return true;
		}
		return Mismatch(Context, Where, "an integer", In);
	}
};

template <>
struct TValue<TCHAR>
{
	static void Write(const TCHAR& Value, FJson& Out) { Out = FString::Chr(Value).ToUTF8(); }
	static bool Read(TCHAR& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		if (In.is_string())
		{
			const FString Text = ToFString(In.get<std::string>());
			// An empty string or one such as "ab" falls through to the same error as a value that
			// is no string.
			if (Text.Len() == 1)
			{
				Value = Text[0];
				return true;
			}
		}
		return Mismatch(Context, Where, "a one-character string", In);
	}
};

// A number that T holds as a finite value: 1e39 is no float, and an infinity would be written
// back as null, which no later read accepts.
template <typename T>
bool FitsFinite(double Raw)
{
	return std::isfinite(Raw) && std::fabs(Raw) <= static_cast<double>(std::numeric_limits<T>::max());
}

template <typename T>
struct TValue<T, std::enable_if_t<std::is_floating_point_v<T>>>
{
	static void Write(const T& Value, FJson& Out) { Out = Value; }
	static bool Read(T& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		// Integers pass as well, so 3 in a file reads as 3.0.
		if (!In.is_number())
		{
			return Mismatch(Context, Where, "a number", In);
		}
		const double Raw = In.get<double>();
		// Checked before the cast, since converting a double beyond the range of float is
		// undefined behaviour in C++.
		if (!FitsFinite<T>(Raw))
		{
			Context.AddError(Where, TEXT("number out of range"));
			return false;
		}
		Value = static_cast<T>(Raw);
		return true;
	}
};

template <typename T>
struct TValue<T, std::enable_if_t<std::is_enum_v<T>>>
{
	static void Write(const T& Value, FJson& Out)
	{
		if constexpr (TIsReflectedEnum<T>::Value)
		{
			// A value that no enumerator names gives an empty string here and is written as its
			// number instead.
			const FString Name = StaticEnum<T>()->GetAuthoredNameStringByValue(static_cast<int64>(Value));
			if (!Name.IsEmpty())
			{
				Out = Name.ToUTF8();
				return;
			}
		}
		Out = static_cast<int64>(Value);
	}
	static bool Read(T& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		if constexpr (TIsReflectedEnum<T>::Value)
		{
			// Names are understood only for reflected enums; for other enums a string ends in the
			// mismatch error at the bottom.
			if (In.is_string())
			{
				const int64 Found = StaticEnum<T>()->GetValueByNameString(ToFString(In.get<std::string>()));
				if (Found == INDEX_NONE)
				{
					Context.AddError(Where, FString::Printf(TEXT("unknown %s value \"%s\""), *StaticEnum<T>()->GetName(), In.get<std::string>().c_str()));
					return false;
				}
				Value = static_cast<T>(Found);
				return true;
			}
		}
		if (In.is_number_integer() || In.is_number_unsigned())
		{
			// Only a value the enum has: one out of range would reach every switch over it.
			using FUnderlying = std::underlying_type_t<T>;
			// Whether the number fits the enum's underlying type, tested before any narrowing: 300
			// for a uint8 enum would otherwise become 44, which might be a real enumerator. A
			// signed number is held against the minimum as int64, and against the maximum as
			// uint64 only when it is not negative.
			const bool bFits = In.is_number_unsigned() ? In.get<uint64>() <= static_cast<uint64>(std::numeric_limits<FUnderlying>::max())
													   : In.get<int64>() >= static_cast<int64>(std::numeric_limits<FUnderlying>::min()) &&
					(In.get<int64>() < 0 || static_cast<uint64>(In.get<int64>()) <= static_cast<uint64>(std::numeric_limits<FUnderlying>::max()));
			bool bKnown = bFits;
			if constexpr (TIsReflectedEnum<T>::Value)
			{
				// A reflected enum must also know the value. An enum without reflection has no
				// list to ask, so any number that fits its underlying type is accepted.
				bKnown = bFits && StaticEnum<T>()->IsValidEnumValue(In.get<int64>());
			}
			if (!bKnown)
			{
				if constexpr (TIsReflectedEnum<T>::Value)
				{
					Context.AddError(Where, FString::Printf(TEXT("unknown %s value %s"), *StaticEnum<T>()->GetName(), In.dump().c_str()));
				}
				else
				{
					Context.AddError(Where, TEXT("number out of range"));
				}
				return false;
			}
			Value = static_cast<T>(In.get<int64>());
			return true;
		}
		return Mismatch(Context, Where, "an enumerator name or number", In);
	}
};

template <>
struct TValue<FString>
{
	static void Write(const FString& Value, FJson& Out) { Out = Value.ToUTF8(); }
	static bool Read(FString& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		if (!In.is_string())
		{
			return Mismatch(Context, Where, "a string", In);
		}
		Value = ToFString(In.get<std::string>());
		return true;
	}
};

template <>
struct TValue<FText>
{
	// Only the display string is stored; reading makes a new text from it with FromString.
	static void Write(const FText& Value, FJson& Out) { Out = Value.ToString().ToUTF8(); }
	static bool Read(FText& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		FString Text;
		if (!TValue<FString>::Read(Text, In, Context, Where))
		{
			return false;
		}
		Value = FText::FromString(std::move(Text));
		return true;
	}
};

template <>
struct TValue<FName>
{
	static void Write(const FName& Value, FJson& Out) { Out = Value.ToString().ToUTF8(); }
	static bool Read(FName& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		FString Text;
		if (!TValue<FString>::Read(Text, In, Context, Where))
		{
			return false;
		}
		Value = FName(Text);
		return true;
	}
};

template <typename T>
struct TValue<TArray<T>>
{
	static void Write(const TArray<T>& Value, FJson& Out)
	{
		Out = FJson::array();
		for (const T& Element : Value)
		{
			FJson Item;
			TValue<T>::Write(Element, Item);
			Out.push_back(std::move(Item));
		}
	}
	static bool Read(TArray<T>& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		if (!In.is_array())
		{
			return Mismatch(Context, Where, "an array", In);
		}
		// Elements are gathered here and moved into Value at the end, so one bad element leaves
		// the caller's array untouched.
		TArray<T> Result;
		Result.Reserve(static_cast<int32>(In.size()));
		for (size_t Index = 0; Index < In.size(); ++Index)
		{
			T Element{};
			// The position is added to the location, so an error in the third element of Items is
			// reported at "Items[2]", and nested arrays give "Grid[1][0]".
			if (!TValue<T>::Read(Element, In[Index], Context, FString::Printf(TEXT("%s[%d]"), *Where, static_cast<int32>(Index))))
			{
				return false;
			}
			Result.Add(std::move(Element));
		}
		Value = std::move(Result);
		return true;
	}
};

template <typename T>
struct TValue<TSet<T>>
{
	// JSON has no set, so the elements go through the array form in the order that Array() gives.
	static void Write(const TSet<T>& Value, FJson& Out) { TValue<TArray<T>>::Write(Value.Array(), Out); }
	static bool Read(TSet<T>& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		TArray<T> Elements;
		if (!TValue<TArray<T>>::Read(Elements, In, Context, Where))
		{
			return false;
		}
		// Duplicates in the file are no error: [1, 1, 2] becomes a set of 1 and 2.
		Value = TSet<T>(Elements);
		return true;
	}
};

template <typename T>
struct TValue<TOptional<T>>
{
	static void Write(const TOptional<T>& Value, FJson& Out)
	{
		if (Value.IsSet())
		{
			TValue<T>::Write(Value.GetValue(), Out);
		}
		else
		{
			Out = nullptr;
		}
	}
	static bool Read(TOptional<T>& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		// Null means unset and is handled before the inner type sees it. An optional holding a
		// null object reference is therefore written as null and reads back as unset.
		if (In.is_null())
		{
			Value.Reset();
			return true;
		}
		T Inner{};
		if (!TValue<T>::Read(Inner, In, Context, Where))
		{
			return false;
		}
		Value = std::move(Inner);
		return true;
	}
};

// Map keys become JSON object keys: strings as they are, numbers and characters as text.
template <typename K>
struct TMapKey
{
	static std::string Write(const K& Key)
	{
		if constexpr (std::is_same_v<K, FString>)
		{
			return Key.ToUTF8();
		}
		else if constexpr (std::is_same_v<K, FName>)
		{
			return Key.ToString().ToUTF8();
		}
		else if constexpr (std::is_same_v<K, TCHAR>)
		{
			return FString::Chr(Key).ToUTF8();
		}
		else if constexpr (std::is_integral_v<K>)
		{
			return std::to_string(Key);
		}
		else if constexpr (std::is_enum_v<K>)
		{
			// Reuses the enum's value writer to get the name. That writer gives a number when
			// there is no name, but a JSON key has to be a string, so the number is then spelled
			// out as text.
			FJson Text;
			TValue<K>::Write(Key, Text);
			return Text.is_string() ? Text.get<std::string>() : std::to_string(static_cast<int64>(Key));
		}
		else
		{
			static_assert(sizeof(K) == 0, "This key type cannot be a JSON object key");
		}
	}
	static bool Read(K& Key, const std::string& Text, FPropertyImportContext& Context, const FString& Where)
	{
		if constexpr (std::is_same_v<K, FString>)
		{
			Key = ToFString(Text);
			return true;
		}
		else if constexpr (std::is_same_v<K, FName>)
		{
			Key = FName(ToFString(Text));
			return true;
		}
		else if constexpr (std::is_same_v<K, TCHAR> || std::is_enum_v<K>)
		{
			// Wrapping the text as a JSON string lets the value reader apply its own rules: a
			// character key must be exactly one character long, and an enum key must be a name
			// known to a reflected enum.
			return TValue<K>::Read(Key, FJson(Text), Context, Where);
		}
		else if constexpr (std::is_integral_v<K>)
		{
			try
			{
				size_t Used = 0;
				const long long Parsed = std::stoll(Text, &Used);
				// Used is how many characters stoll consumed. For "12x" it is 2 while the text has
				// 3, so trailing characters are refused rather than dropped. The limits of K are
				// tested before the cast below narrows the number.
				if (Used == Text.size() && Parsed >= static_cast<long long>(std::numeric_limits<K>::min()) && Parsed <= static_cast<long long>(std::numeric_limits<K>::max()))
				{
					Key = static_cast<K>(Parsed);
					return true;
				}
			}
			catch (...)
			{
			}
			// Reached for text with no leading number and for one too large for long long, both of
			// which make stoll throw, and also for trailing characters or a number outside K. All
			// of these share this message.
			Context.AddError(Where, FString::Printf(TEXT("key \"%s\" is not a number"), Text.c_str()));
			return false;
		}
		else
		{
			return false;
		}
	}
};

template <typename K, typename V>
struct TValue<TMap<K, V>>
{
	static void Write(const TMap<K, V>& Value, FJson& Out)
	{
		// Ordered JSON objects keep the map's iteration order in the file.
		Out = FJson::object();
		for (const auto& Pair : Value)
		{
			// Indexing creates the entry under the key's text, and Write then fills it in place.
			// Two keys that give the same text share one entry, and the later value stays.
			TValue<V>::Write(Pair.Value, Out[TMapKey<K>::Write(Pair.Key)]);
		}
	}
	static bool Read(TMap<K, V>& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		if (!In.is_object())
		{
			return Mismatch(Context, Where, "an object", In);
		}
		TMap<K, V> Result;
		for (auto It = In.begin(); It != In.end(); ++It)
		{
			// Errors in a key and in its value both carry the key, as in "Stats.Speed" for the
			// entry Speed of the map Stats.
			const FString ItemWhere = FString::Printf(TEXT("%s.%s"), *Where, It.key().c_str());
			K Key{};
			V Item{};
			// The value is not read when the key was refused, so a bad entry reports one problem
			// at a time.
			if (!TMapKey<K>::Read(Key, It.key(), Context, ItemWhere) || !TValue<V>::Read(Item, It.value(), Context, ItemWhere))
			{
				return false;
			}
			Result.Add(std::move(Key), std::move(Item));
		}
		Value = std::move(Result);
		return true;
	}
};

// Reflected structs: an object of their properties; missing ones keep their defaults.
template <typename T>
struct TValue<T, std::enable_if_t<TStructReflection<T>::bReflected>>
{
	static void Write(const T& Value, FJson& Out)
	{
		Out = FJson::object();
		for (const auto& Property : TStructReflection<T>::Get()->GetProperties())
		{
			// Property flags are not looked at here: once a struct is written, its CPF_Transient
			// properties are written too.
			Property->ExportJson(&Value, Out[Property->GetName().ToUTF8()]);
		}
	}
	static bool Read(T& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		if (!In.is_object())
		{
			return Mismatch(Context, Where, "an object", In);
		}
		const UScriptStruct* Struct = TStructReflection<T>::Get();
		for (auto It = In.begin(); It != In.end(); ++It)
		{
			// The loop follows the keys of the file, not the properties of the struct. That is why
			// an absent property is left alone, while a misspelt name is an error instead of being
			// silently ignored.
			const FProperty* Property = Struct->FindPropertyByName(FName(ToFString(It.key())));
			if (!Property)
			{
				Context.AddError(Where, FString::Printf(TEXT("%s has no property \"%s\""), *Struct->GetName(), It.key().c_str()));
				return false;
			}
			// ImportJson reports under the property's own name and knows nothing of the struct
			// around it. Its errors are collected apart and added again below under Where, so the
			// message also tells which struct value was being read. The resolver has to be copied
			// along, or object references inside structs would not be found.
			FPropertyImportContext Inner;
			Inner.SourceName = Context.SourceName;
			Inner.ResolveObject = Context.ResolveObject;
			// Writes straight into Value, so properties read before a failure stay changed. The
			// callers in this header pass a temporary and drop it on failure, which keeps the real
			// member whole.
			if (!Property->ImportJson(&Value, It.value(), Inner))
			{
				for (const FString& Error : Inner.Errors)
				{
					Context.AddError(Where, Error);
				}
				return false;
			}
		}
		return true;
	}
};

// What each number of a tuple must fit.
enum class ETupleNumbers : uint8
{
	// Finite doubles; JSON integers are accepted too.
	Doubles,
	// For values narrowed to float afterwards: finite and within float's range.
	Floats,
	// JSON integers only, within int32: 2.0 is refused as a wrong kind, not rounded.
	Int32s,
};

// Fixed-size numeric tuples (vectors, rotators, colours, grid points) as JSON arrays.
template <typename T, int32 N>
struct TNumberTuple
{
	template <typename Getter>
	static void Write(FJson& Out, Getter Get)
	{
		Out = FJson::array();
		for (int32 Index = 0; Index < N; ++Index)
		{
			// Get is called with 0 to N - 1, and its order of components is the order in the file.
			Out.push_back(Get(Index));
		}
	}
	static bool Read(double (&Values)[N], const FJson& In, FPropertyImportContext& Context, const FString& Where, ETupleNumbers Numbers = ETupleNumbers::Doubles)
	{
		const bool bIntegers = Numbers == ETupleNumbers::Int32s;
		// The length must match exactly; missing components are not filled in and extra ones are
		// not dropped. bFits tracks shape and kind, bInRange tracks size, so that the two failures
		// get different messages.
		bool bFits = In.is_array() && In.size() == static_cast<size_t>(N);
		bool bInRange = true;
		for (int32 Index = 0; bFits && bInRange && Index < N; ++Index)
		{
			const FJson& Item = In[static_cast<size_t>(Index)];
			bFits = bIntegers ? (Item.is_number_integer() || Item.is_number_unsigned()) : Item.is_number();
			if (!bFits)
			{
				break;
			}
			// A double holds every int32 exactly, so integer tuples lose nothing on the way
			// through. On failure the array may be only partly filled, and the callers return
			// without using it.
			Values[Index] = Item.get<double>();
			// Integers are tested on the JSON number itself, not on the double: 2147483648 is one
			// above INT32_MAX, so it is out of range.
			bInRange = Numbers == ETupleNumbers::Floats ? FitsFinite<float>(Values[Index])
				: bIntegers ? (Item.is_number_unsigned() ? Item.get<uint64>() <= static_cast<uint64>(INT32_MAX)
														 : Item.get<int64>() >= INT32_MIN && Item.get<int64>() <= INT32_MAX)
							: FitsFinite<double>(Values[Index]);
		}
		if (!bFits)
		{
			Context.AddError(Where, FString::Printf(TEXT("expected an array of %d %s"), N, bIntegers ? "integers" : "numbers"));
		}
		else if (!bInRange)
		{
			Context.AddError(Where, TEXT("number out of range"));
		}
		return bFits && bInRange;
	}
};

template <>
struct TValue<FVector>
{
	static void Write(const FVector& Value, FJson& Out) { TNumberTuple<FVector, 3>::Write(Out, [&](int32 I) { return I == 0 ? Value.X : I == 1 ? Value.Y : Value.Z; }); }
	static bool Read(FVector& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		double V[3];
		if (!TNumberTuple<FVector, 3>::Read(V, In, Context, Where))
		{
			return false;
		}
		Value = FVector(V[0], V[1], V[2]);
		return true;
	}
};

template <>
struct TValue<FVector2D>
{
	static void Write(const FVector2D& Value, FJson& Out) { TNumberTuple<FVector2D, 2>::Write(Out, [&](int32 I) { return I == 0 ? Value.X : Value.Y; }); }
	static bool Read(FVector2D& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		double V[2];
		if (!TNumberTuple<FVector2D, 2>::Read(V, In, Context, Where))
		{
			return false;
		}
		Value = FVector2D(V[0], V[1]);
		return true;
	}
};

// Pitch, yaw, roll.
template <>
struct TValue<FRotator>
{
	static void Write(const FRotator& Value, FJson& Out) { TNumberTuple<FRotator, 3>::Write(Out, [&](int32 I) { return I == 0 ? Value.Pitch : I == 1 ? Value.Yaw : Value.Roll; }); }
	static bool Read(FRotator& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		double V[3];
		if (!TNumberTuple<FRotator, 3>::Read(V, In, Context, Where))
		{
			return false;
		}
		Value = FRotator(V[0], V[1], V[2]);
		return true;
	}
};

// Linear R, G, B, A.
template <>
struct TValue<FLinearColor>
{
	static void Write(const FLinearColor& Value, FJson& Out) { TNumberTuple<FLinearColor, 4>::Write(Out, [&](int32 I) { return I == 0 ? Value.R : I == 1 ? Value.G : I == 2 ? Value.B : Value.A; }); }
	static bool Read(FLinearColor& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		double V[4];
		// All four numbers are required: [1, 0, 0] without alpha is refused. The Floats check
		// makes the casts below fit.
		if (!TNumberTuple<FLinearColor, 4>::Read(V, In, Context, Where, ETupleNumbers::Floats))
		{
			return false;
		}
		Value = FLinearColor(static_cast<float>(V[0]), static_cast<float>(V[1]), static_cast<float>(V[2]), static_cast<float>(V[3]));
		return true;
	}
};

template <>
struct TValue<FIntPoint>
{
	static void Write(const FIntPoint& Value, FJson& Out) { TNumberTuple<FIntPoint, 2>::Write(Out, [&](int32 I) { return I == 0 ? Value.X : Value.Y; }); }
	static bool Read(FIntPoint& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		double V[2];
		if (!TNumberTuple<FIntPoint, 2>::Read(V, In, Context, Where, ETupleNumbers::Int32s))
		{
			return false;
		}
		// The Int32s check has already proved both numbers whole and in range, so these casts are
		// exact.
		Value = FIntPoint(static_cast<int32>(V[0]), static_cast<int32>(V[1]));
		return true;
	}
};

template <typename T>
bool ReadObjectReference(T*& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
{
	if (In.is_null())
	{
		Value = nullptr;
		return true;
	}
	if (!In.is_string())
	{
		return Mismatch(Context, Where, "an object reference (string) or null", In);
	}
	const FString Reference = ToFString(In.get<std::string>());
	// Without a resolver in the context, every non-null reference counts as not found.
	UObject* Found = Context.ResolveObject ? Context.ResolveObject(Reference, T::StaticClass()) : nullptr;
	// The resolver is told the expected class, but its answer is checked again: an object of
	// another class is refused just like a missing one, and Value keeps what it had.
	T* Typed = Cast<T>(Found);
	if (!Typed)
	{
		Context.AddError(Where, FString::Printf(TEXT("no %s named \"%s\""), *T::StaticClass()->GetName(), *Reference));
		return false;
	}
	Value = Typed;
	return true;
}

template <typename T>
struct TValue<T*, std::enable_if_t<std::is_base_of_v<UObject, T>>>
{
	static void Write(T* const& Value, FJson& Out)
	{
		if (Value)
		{
			// The path name is what gets stored; on reading, the resolver decides which object
			// such a text stands for.
			Out = Value->GetPathName().ToUTF8();
		}
		else
		{
			Out = nullptr;
		}
	}
	static bool Read(T*& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		return ReadObjectReference(Value, In, Context, Where);
	}
};

template <typename T>
struct TValue<TObjectPtr<T>>
{
	static void Write(const TObjectPtr<T>& Value, FJson& Out)
	{
		// Get reads null once the object has been collected, so null is written then. An object
		// that is only marked as garbage is still written by its path.
		T* Raw = Value.Get();
		TValue<T*>::Write(Raw, Out);
	}
	static bool Read(TObjectPtr<T>& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		T* Raw = nullptr;
		if (!ReadObjectReference(Raw, In, Context, Where))
		{
			return false;
		}
		Value = Raw;
		return true;
	}
};

template <typename T>
struct TValue<TSubclassOf<T>>
{
	static void Write(const TSubclassOf<T>& Value, FJson& Out)
	{
		if (Value.Get())
		{
			Out = Value.Get()->GetCppName().ToUTF8();
		}
		else
		{
			Out = nullptr;
		}
	}
	static bool Read(TSubclassOf<T>& Value, const FJson& In, FPropertyImportContext& Context, const FString& Where)
	{
		if (In.is_null())
		{
			Value = TSubclassOf<T>();
			return true;
		}
		if (!In.is_string())
		{
			return Mismatch(Context, Where, "a class name", In);
		}
		UClass* Class = UClass::FindClass(ToFString(In.get<std::string>()));
		// A class that exists but does not derive from T is refused with the same message as an
		// unknown name, so the member never receives a class of the wrong family from a file.
		if (!Class || !Class->IsChildOf(T::StaticClass()))
		{
			Context.AddError(Where, FString::Printf(TEXT("no class \"%s\" derived from %s"), In.get<std::string>().c_str(), *T::StaticClass()->GetName()));
			return false;
		}
		Value = TSubclassOf<T>(Class);
		return true;
	}
};

// The typed end of FProperty: the base class sees only void pointers, and this class remembers the
// real container and member types.
template <typename TContainer, typename TMember>
class TMemberProperty final : public FProperty
{
public:
	TMemberProperty(const TCHAR* InName, TMember TContainer::*InMember, EPropertyFlags InFlags) : FProperty(FName(InName), InFlags), Member(InMember) {}

	// The cast from void* neither checks nor adjusts the address. Container must point at a
	// TContainer itself, not at some other base of the same object.
	void* ContainerPtrToValuePtr(void* Container) const override { return &(static_cast<TContainer*>(Container)->*Member); }
	const void* ContainerPtrToValuePtr(const void* Container) const override { return &(static_cast<const TContainer*>(Container)->*Member); }
	void ExportJson(const void* Container, FJson& Out) const override
	{
		TValue<TMember>::Write(static_cast<const TContainer*>(Container)->*Member, Out);
	}
	// The copy starts from the member's present value, and a struct read sets only the keys it
	// finds. For a struct with A = 1 and B = 2, importing {"A": 5} gives A = 5 and leaves B = 2.
	// Structs inside arrays and maps start from a fresh value instead, so there a missing key
	// gives the struct's default.
	bool ImportJson(void* Container, const FJson& In, FPropertyImportContext& Context) const override
	{
		// Read into a copy so a refused value leaves the member as it was.
		TMember Value = static_cast<TContainer*>(Container)->*Member;
		if (!TValue<TMember>::Read(Value, In, Context, GetName()))
		{
			return false;
		}
		static_cast<TContainer*>(Container)->*Member = std::move(Value);
		return true;
	}

private:
	TMember TContainer::*Member;
};
} // namespace PropertyJson

// Both template arguments are deduced from the member pointer. TValue is here just the member's
// type, not the converter template of the same name in PropertyJson. Creating the property
// instantiates that converter, so an unsupported member type stops the build.
template <typename TContainer, typename TValue>
std::unique_ptr<FProperty> MakeMemberProperty(const TCHAR* PropertyName, TValue TContainer::*Member, EPropertyFlags PropertyFlags)
{
	return std::make_unique<PropertyJson::TMemberProperty<TContainer, TValue>>(PropertyName, Member, PropertyFlags);
}

// Writes every property of Object that has one of the Filter flags (all when CPF_None).
void ExportObjectProperties(const UObject* Object, nlohmann::ordered_json& Out, EPropertyFlags Filter = CPF_None);
// Sets properties of Object from a JSON object. Unknown names and mismatched values are errors;
// the properties read before the error keep their new values.
bool ImportObjectProperties(UObject* Object, const nlohmann::ordered_json& In, FPropertyImportContext& Context);
