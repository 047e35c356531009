#pragma once

#include "CoreMinimal.h"

#include <type_traits>

// Console variables: named settings registered by code, read by code, set from the command line
// ("-cvar=echo.TouchUI=1", repeatable) or from code. Names compare without regard to case. Game
// thread only.

enum EConsoleVariableFlags : uint32
{
	ECVF_Default = 0,
	// Meant for development; set like any other.
	ECVF_Cheat = 1u << 0,
	// Only the command line may change it.
	ECVF_ReadOnly = 1u << 2,

	// Who sets a value (the argument of Set).
	ECVF_SetByCode = 1u << 24,
	ECVF_SetByCommandline = 1u << 25,
	ECVF_SetByConsole = 1u << 26,
};

constexpr EConsoleVariableFlags operator|(EConsoleVariableFlags A, EConsoleVariableFlags B)
{
	return static_cast<EConsoleVariableFlags>(static_cast<uint32>(A) | static_cast<uint32>(B));
}

class IConsoleVariable;
using FConsoleVariableDelegate = TFunction<void(IConsoleVariable* Variable)>;

// One variable. It keeps a value of the type it was registered with; the getters convert.
class IConsoleVariable
{
public:
	virtual ~IConsoleVariable() = default;

	virtual int32 GetInt() const = 0;
	virtual float GetFloat() const = 0;
	virtual bool GetBool() const = 0;
	virtual FString GetString() const = 0;
	virtual const TCHAR* GetHelp() const = 0;
	virtual const FString& GetName() const = 0;
	virtual EConsoleVariableFlags GetFlags() const = 0;

	// Parses Value as the variable's type: integers and floats in decimal, booleans as
	// true/false, on/off, yes/no or a number (non-zero is true); an int or float variable also
	// takes true/false. A value that does not parse (or a read-only variable set by anything but
	// the command line) is refused with one line on stderr, and the old value stays. False then.
	virtual bool Set(const TCHAR* Value, EConsoleVariableFlags SetBy = ECVF_SetByCode) = 0;
	void Set(int32 Value, EConsoleVariableFlags SetBy = ECVF_SetByCode) { Set(*FString::FromInt(Value), SetBy); }
	void Set(float Value, EConsoleVariableFlags SetBy = ECVF_SetByCode) { Set(*FString::SanitizeFloat(Value), SetBy); }
	void Set(bool bValue, EConsoleVariableFlags SetBy = ECVF_SetByCode) { Set(bValue ? TEXT("1") : TEXT("0"), SetBy); }

	// Called after every change of the value.
	virtual void SetOnChangedCallback(FConsoleVariableDelegate Callback) = 0;
};

class IConsoleManager
{
public:
	static IConsoleManager& Get();
	virtual ~IConsoleManager() = default;

	// Null when no variable has the name.
	virtual IConsoleVariable* FindConsoleVariable(const TCHAR* Name) const = 0;

	// A name that is already registered gives the existing variable (and says so on stderr); it
	// goes when every registration of it is undone.
	// A value given on the command line before the variable existed is applied now.
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, bool DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, const FString& DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, const TCHAR* DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default)
	{
		return RegisterConsoleVariable(Name, FString(DefaultValue), Help, Flags);
	}
	virtual void UnregisterConsoleVariable(IConsoleVariable* Variable) = 0;

	// "Name Value" or "Name=Value" sets a variable; "Name" alone says its value on stderr. False
	// when nothing was set.
	virtual bool ProcessUserConsoleInput(const TCHAR* Input) = 0;

	// Names of every registered variable, in registration order.
	virtual TArray<FString> GetVariableNames() const = 0;
};

// Applies every "-cvar=Name=Value" of a launch command line (FCommandLine format), in order; a
// later one wins. A name that no variable has yet is kept and applied when one registers.
// Returns how many were applied now.
int32 ApplyConsoleVariablesFromCommandLine(const TCHAR* CommandLine);

// A variable registered for the life of the program, usually a global:
//   static TAutoConsoleVariable<int32> CVarTouchUI(TEXT("echo.TouchUI"), 0, TEXT("1 = ..."), ECVF_Default);
template <typename T>
class TAutoConsoleVariable
{
	static_assert(std::is_same_v<T, int32> || std::is_same_v<T, float> || std::is_same_v<T, bool> || std::is_same_v<T, FString>,
		"console variables hold int32, float, bool or FString");

public:
	TAutoConsoleVariable(const TCHAR* Name, const T& DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default)
		: Variable(IConsoleManager::Get().RegisterConsoleVariable(Name, DefaultValue, Help, Flags))
	{
	}
	~TAutoConsoleVariable() { IConsoleManager::Get().UnregisterConsoleVariable(Variable); }
	TAutoConsoleVariable(const TAutoConsoleVariable&) = delete;
	TAutoConsoleVariable& operator=(const TAutoConsoleVariable&) = delete;

	// The current value (read anew on every call).
	T GetValueOnGameThread() const
	{
		if constexpr (std::is_same_v<T, int32>)
		{
			return Variable->GetInt();
		}
		else if constexpr (std::is_same_v<T, float>)
		{
			return Variable->GetFloat();
		}
		else if constexpr (std::is_same_v<T, bool>)
		{
			return Variable->GetBool();
		}
		else
		{
			return Variable->GetString();
		}
	}
	T GetValueOnAnyThread() const { return GetValueOnGameThread(); }

	IConsoleVariable* AsVariable() const { return Variable; }
	IConsoleVariable* operator->() const { return Variable; }

private:
	IConsoleVariable* Variable;
};
