#pragma once

#include "Containers/String.h"

// The process's launch options, as one string of space-separated tokens ("-headless -frames=5").
struct FCommandLine
{
	static void Set(const FString& CommandLine);
	// Joins argv[1..] with spaces; arguments holding spaces are quoted.
	static void SetFromArguments(int Argc, const char* const* Argv);
	static const FString& Get();
};

// Reads launch options.
struct FParse
{
	// True when "-Name" (or "/Name") is a whole token of Stream; case does not matter.
	static bool Param(const TCHAR* Stream, const TCHAR* Name);
	// The text after the token "-Match" / "Match" (Match ends in '=' usually), up to the next space
	// or to the closing quote when quoted.
	static bool Value(const TCHAR* Stream, const TCHAR* Match, FString& OutValue);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, int32& OutValue);
	static bool Value(const TCHAR* Stream, const TCHAR* Match, float& OutValue);
	// Every value of a repeated option, in order.
	static TArray<FString> Values(const TCHAR* Stream, const TCHAR* Match);
};
