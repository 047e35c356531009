/*
 * Keeps named, typed settings that code registers with a default and that console input or -cvar=
 * options change as text. One shared manager owns the variables and finds them by case-insensitive
 * name. Textual changes end in FConsoleVariable::Set, which parses the text for the variable's
 * type, stores it and then calls the change callback. A command-line value may come before its
 * variable is registered: it waits in Pending until Register applies it, so the two may happen in
 * either order.
 */
#include "HAL/IConsoleManager.h"

#include "Misc/CommandLine.h"
#include "Misc/EngineReport.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

namespace
{
enum class EValueType : uint8
{
	Int,
	Float,
	Bool,
	String,
};

const TCHAR* TypeName(EValueType Type)
{
	switch (Type)
	{
	case EValueType::Int: return TEXT("an integer");
	case EValueType::Float: return TEXT("a number");
	case EValueType::Bool: return TEXT("a boolean");
	default: return TEXT("a string");
	}
}

// "true"/"on"/"yes" and their opposites; nothing else.
bool ParseWord(const FString& Text, bool& bOut)
{
	for (const TCHAR* Word : {TEXT("true"), TEXT("on"), TEXT("yes")})
	{
		if (Text.Equals(FString(Word), ESearchCase::IgnoreCase))
		{
			bOut = true;
			return true;
		}
	}
	for (const TCHAR* Word : {TEXT("false"), TEXT("off"), TEXT("no")})
	{
		if (Text.Equals(FString(Word), ESearchCase::IgnoreCase))
		{
			bOut = false;
			return true;
		}
	}
	return false;
}

// The whole text must be the number: "12abc" is refused rather than read as 12.
bool ParseInt(const FString& Text, int32& Out)
{
	const std::string Narrow = Text.ToUTF8();
	if (Narrow.empty())
	{
		return false;
	}
	// strtoll sets errno on overflow but does not clear it on success, so an old error would
	// refuse good text.
	errno = 0;
	char* End = nullptr;
	const long long Value = std::strtoll(Narrow.c_str(), &End, 10);
	// End must reach the last byte. long long is wider than int32, so "3000000000" parses but is
	// refused by the range test.
	if (errno != 0 || End != Narrow.c_str() + Narrow.size() || Value < std::numeric_limits<int32>::min() || Value > std::numeric_limits<int32>::max())
	{
		return false;
	}
	Out = static_cast<int32>(Value);
	return true;
}

// Same whole-text rule as ParseInt. strtod accepts "inf" and "nan", which isfinite then refuses,
// and "1e999" sets errno. Out is untouched on failure.
bool ParseFloat(const FString& Text, float& Out)
{
	const std::string Narrow = Text.ToUTF8();
	if (Narrow.empty())
	{
		return false;
	}
	errno = 0;
	char* End = nullptr;
	const double Value = std::strtod(Narrow.c_str(), &End);
	if (errno != 0 || End != Narrow.c_str() + Narrow.size() || !std::isfinite(Value))
	{
		return false;
	}
	Out = static_cast<float>(Value);
	return true;
}

// Type is fixed at construction and decides which one of the four value fields is in use; the
// getters convert from that field on each call.
class FConsoleVariable final : public IConsoleVariable
{
public:
	FConsoleVariable(const FString& InName, EValueType InType, const FString& InHelp, uint32 InFlags)
		: Name(InName), Help(InHelp), Type(InType), Flags(static_cast<EConsoleVariableFlags>(InFlags))
	{
	}

	using IConsoleVariable::Set;

	int32 GetInt() const override
	{
		switch (Type)
		{
		case EValueType::Int: return IntValue;
		// The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
		case EValueType::Float: return static_cast<int32>(FloatValue);
		case EValueType::Bool: return bBoolValue ? 1 : 0;
		default:
		{
			int32 Parsed = 0;
			// The text must be a whole integer after trimming: "42" gives 42, while "3.7" and "on"
			// give 0.
			return ParseInt(StringValue.TrimStartAndEnd(), Parsed) ? Parsed : 0;
		}
		}
	}
	float GetFloat() const override
	{
		switch (Type)
		{
		case EValueType::Int: return static_cast<float>(IntValue);
		case EValueType::Float: return FloatValue;
		case EValueType::Bool: return bBoolValue ? 1.f : 0.f;
		default:
		{
			float Parsed = 0.f;
			return ParseFloat(StringValue.TrimStartAndEnd(), Parsed) ? Parsed : 0.f;
		}
		}
	}
	bool GetBool() const override
	{
		switch (Type)
		{
		case EValueType::Int: return IntValue != 0;
		case EValueType::Float: return FloatValue != 0.f;
		case EValueType::Bool: return bBoolValue;
		default:
		{
			bool bParsed = false;
			// Words are tried first, then the integer reading: "yes" and "2" are true, and text
			// that is neither is false.
			return ParseWord(StringValue.TrimStartAndEnd(), bParsed) ? bParsed : GetInt() != 0;
		}
		}
	}
	FString GetString() const override
	{
		switch (Type)
		{
		case EValueType::Int: return FString::FromInt(IntValue);
		case EValueType::Float: return FString::SanitizeFloat(FloatValue);
		case EValueType::Bool: return FString(bBoolValue ? TEXT("true") : TEXT("false"));
		default: return StringValue;
		}
	}
	const TCHAR* GetHelp() const override { return *Help; }
	const FString& GetName() const override { return Name; }
	EConsoleVariableFlags GetFlags() const override { return Flags; }
	EValueType GetType() const { return Type; }

	// Returns false, with the old value kept and no callback, when the variable is read-only or
	// the text does not parse. SetBy matters only for the read-only test and is not remembered, so
	// a later caller overrides an earlier one whatever its source. Null counts as empty text,
	// which only a string variable accepts.
	bool Set(const TCHAR* InValue, EConsoleVariableFlags SetBy) override
	{
		const FString Text = FString(InValue ? InValue : TEXT("")).TrimStartAndEnd();
		if ((Flags & ECVF_ReadOnly) && !(SetBy & ECVF_SetByCommandline))
		{
			EngineReport(FString::Printf(TEXT("Console variable %s is read-only; only the command line sets it"), *Name));
			return false;
		}
		bool bParsed = true;
		switch (Type)
		{
		case EValueType::Int:
		{
			int32 Parsed = 0;
			bool bWord = false;
			// "12" stores 12 and "on" stores 1, but "2.5" is refused because neither parser takes
			// it.
			if (ParseInt(Text, Parsed))
			{
				IntValue = Parsed;
			}
			else if (ParseWord(Text, bWord))
			{
				IntValue = bWord ? 1 : 0;
			}
			else
			{
				bParsed = false;
			}
			break;
		}
		case EValueType::Float:
		{
			float Parsed = 0.f;
			bool bWord = false;
			if (ParseFloat(Text, Parsed))
			{
				FloatValue = Parsed;
			}
			else if (ParseWord(Text, bWord))
			{
				FloatValue = bWord ? 1.f : 0.f;
			}
			else
			{
				bParsed = false;
			}
			break;
		}
		case EValueType::Bool:
		{
			bool bWord = false;
			float Number = 0.f;
			if (ParseWord(Text, bWord))
			{
				bBoolValue = bWord;
			}
			else if (ParseFloat(Text, Number))
			{
				// "0.5" turns the variable on; "0" and "0.0" turn it off.
				bBoolValue = Number != 0.f;
			}
			else
			{
				bParsed = false;
			}
			break;
		}
		case EValueType::String:
			// Kept as given, spaces included.
			StringValue = FString(InValue ? InValue : TEXT(""));
			break;
		}
		if (!bParsed)
		{
			EngineReport(FString::Printf(TEXT("Console variable %s wants %s, not \"%s\""), *Name, TypeName(Type), *Text));
			return false;
		}
		// Runs after the value is stored, so the callback can read it through the getters. It also
		// runs when the new value equals the old.
		if (OnChanged)
		{
			OnChanged(this);
		}
		return true;
	}

	void SetOnChangedCallback(FConsoleVariableDelegate Callback) override { OnChanged = std::move(Callback); }

	// The SetDefault overloads skip parsing, the read-only test and the callback. The argument
	// type picks the field, so it must agree with Type or the getters will not see the value.
	void SetDefault(int32 Value) { IntValue = Value; }
	void SetDefault(float Value) { FloatValue = Value; }
	void SetDefault(bool bValue) { bBoolValue = bValue; }
	void SetDefault(const FString& Value) { StringValue = Value; }

	int32 Registrations = 1;

private:
	FString Name;
	FString Help;
	EValueType Type;
	EConsoleVariableFlags Flags;
	int32 IntValue = 0;
	float FloatValue = 0.f;
	bool bBoolValue = false;
	FString StringValue;
	FConsoleVariableDelegate OnChanged;
};

template <typename T>
constexpr EValueType TypeOf()
{
	if constexpr (std::is_same_v<T, int32>)
	{
		return EValueType::Int;
	}
	else if constexpr (std::is_same_v<T, float>)
	{
		return EValueType::Float;
	}
	else if constexpr (std::is_same_v<T, bool>)
	{
		return EValueType::Bool;
	}
	else
	{
		return EValueType::String;
	}
}

class FConsoleManager final : public IConsoleManager
{
public:
	using IConsoleManager::RegisterConsoleVariable;

	IConsoleVariable* FindConsoleVariable(const TCHAR* Name) const override { return Find(FString(Name ? Name : TEXT(""))); }

	IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags) override
	{
		return Register(Name, DefaultValue, Help, Flags);
	}
	IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags) override
	{
		return Register(Name, DefaultValue, Help, Flags);
	}
	IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, bool DefaultValue, const TCHAR* Help, uint32 Flags) override
	{
		return Register(Name, DefaultValue, Help, Flags);
	}
	IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, const FString& DefaultValue, const TCHAR* Help, uint32 Flags) override
	{
		return Register(Name, DefaultValue, Help, Flags);
	}

	// Registrations and calls here must pair up: after two registrations the first call leaves the
	// variable in place, and the second destroys it and leaves earlier pointers dangling. A
	// pointer the manager does not hold is ignored.
	void UnregisterConsoleVariable(IConsoleVariable* Variable) override
	{
		const int32 Index = Variables.IndexOfByPredicate([Variable](const std::unique_ptr<FConsoleVariable>& Entry) { return Entry.get() == Variable; });
		if (Index != INDEX_NONE && --Variables[Index]->Registrations <= 0)
		{
			Variables.RemoveAt(Index);
		}
	}

	// True means a value was set. A bare name is a query: it reports the current value and help,
	// and returns false.
	bool ProcessUserConsoleInput(const TCHAR* Input) override
	{
		const FString Line = FString(Input ? Input : TEXT("")).TrimStartAndEnd();
		int32 Split = INDEX_NONE;
		for (int32 Index = 0; Index < Line.Len(); ++Index)
		{
			// The first space or '=' ends the name, so "Name 5" and "Name=5" act alike. Later ones
			// belong to the value: "Title=a b=c" sets "a b=c".
			if (Line[Index] == u' ' || Line[Index] == u'=')
			{
				Split = Index;
				break;
			}
		}
		const FString Name = Split == INDEX_NONE ? Line : Line.Left(Split);
		FConsoleVariable* Variable = Find(Name);
		if (!Variable)
		{
			EngineReport(FString::Printf(TEXT("No console variable named \"%s\""), *Name));
			return false;
		}
		if (Split == INDEX_NONE)
		{
			EngineReport(FString::Printf(TEXT("%s = \"%s\" (%s)"), *Variable->GetName(), *Variable->GetString(), Variable->GetHelp()));
			return false;
		}
		return Variable->Set(*Line.Mid(Split + 1), ECVF_SetByConsole);
	}

	TArray<FString> GetVariableNames() const override
	{
		TArray<FString> Names;
		for (const auto& Variable : Variables)
		{
			Names.Add(Variable->GetName());
		}
		return Names;
	}

	// Sets Name from the command line now, or when it registers.
	bool ApplyFromCommandLine(const FString& Name, const FString& Value)
	{
		if (FConsoleVariable* Variable = Find(Name))
		{
			return Variable->Set(*Value, ECVF_SetByCommandline);
		}
		// Case-insensitive FString keys, so the last spelling of a name wins.
		Pending.Add(Name, Value);
		return false;
	}

private:
	FConsoleVariable* Find(const FString& Name) const
	{
		for (const auto& Variable : Variables)
		{
			if (Variable->GetName().Equals(Name, ESearchCase::IgnoreCase))
			{
				return Variable.get();
			}
		}
		return nullptr;
	}

	// When the name is taken, the caller gets the first variable with its type, default, help and
	// flags, and its own are ignored.
	template <typename T>
	IConsoleVariable* Register(const TCHAR* InName, const T& DefaultValue, const TCHAR* Help, uint32 Flags)
	{
		const FString Name(InName ? InName : TEXT(""));
		if (FConsoleVariable* Existing = Find(Name))
		{
			EngineReport(FString::Printf(TEXT("Console variable %s is registered twice; the second registration shares the first"), *Name));
			++Existing->Registrations;
			return Existing;
		}
		auto Made = std::make_unique<FConsoleVariable>(Name, TypeOf<T>(), FString(Help ? Help : TEXT("")), Flags);
		Made->SetDefault(DefaultValue);
		// The object lives on the heap, so this pointer stays good while the array grows.
		FConsoleVariable* Variable = Made.get();
		Variables.Add(std::move(Made));
		FString Value;
		// Comes after SetDefault so that the command line wins. If Set refuses the value, it
		// reports that and the default stays.
		if (Pending.RemoveAndCopyValue(Name, Value))
		{
			Variable->Set(*Value, ECVF_SetByCommandline);
		}
		return Variable;
	}

	// A handful of variables: a list keeps registration order and is quick enough to search.
	TArray<std::unique_ptr<FConsoleVariable>> Variables;
	TMap<FString, FString> Pending;
};

// Built on the first call, so code that registers variables during static initialisation finds it
// ready.
FConsoleManager& Manager()
{
	static FConsoleManager Instance;
	return Instance;
}
} // namespace

IConsoleManager& IConsoleManager::Get()
{
	return Manager();
}

int32 ApplyConsoleVariablesFromCommandLine(const TCHAR* CommandLine)
{
	int32 Applied = 0;
	for (const FString& Option : FParse::Values(CommandLine ? CommandLine : TEXT(""), TEXT("cvar=")))
	{
		FString Name;
		FString Value;
		if (!Option.Split(FString(TEXT("=")), &Name, &Value))
		{
			EngineReport(FString::Printf(TEXT("-cvar=%s: expected -cvar=Name=Value"), *Option));
			continue;
		}
		Name = Name.TrimStartAndEnd();
		if (Name.IsEmpty())
		{
			EngineReport(FString::Printf(TEXT("-cvar=%s: the variable has no name"), *Option));
			continue;
		}
		// A value that is refused or still waiting in Pending is not counted.
		if (Manager().ApplyFromCommandLine(Name, Value))
		{
			++Applied;
		}
	}
	return Applied;
}
