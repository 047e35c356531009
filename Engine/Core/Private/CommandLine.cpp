/*
 * Stores the process command line as one string and looks up switches and values in any such
 * string. SetFromArguments rejoins the argument array, adding quotes where an argument contains a
 * space, so that the tokenizer behind the FParse lookups can split it again at the same places.
 * Each lookup tokenizes the stream anew and keeps no state.
 */
#include "Misc/CommandLine.h"

namespace
{
FString& Storage()
{
	static FString CommandLine;
	return CommandLine;
}

// Splits on spaces, keeping quoted runs together and dropping the quotes.
TArray<FString> Tokens(const TCHAR* Stream)
{
	TArray<FString> Result;
	FString Current;
	bool bQuoted = false;
	bool bAny = false;
	for (const TCHAR* P = Stream; P && *P; ++P)
	{
		if (*P == u'"')
		{
			bQuoted = !bQuoted;
			// Quotes alone make a token, so "" yields an empty one, whereas repeated spaces yield
			// none.
			bAny = true;
		}
		else if (*P == u' ' && !bQuoted)
		{
			if (bAny)
			{
				Result.Add(Current);
			}
			Current.Reset();
			bAny = false;
		}
		else
		{
			Current.AppendChar(*P);
			bAny = true;
		}
	}
	if (bAny)
	{
		Result.Add(Current);
	}
	return Result;
}

FString StripDash(const FString& Token)
{
	return (Token.StartsWith(FString(TEXT("-"))) || Token.StartsWith(FString(TEXT("/")))) ? Token.RightChop(1) : Token;
}
} // namespace

void FCommandLine::Set(const FString& CommandLine)
{
	Storage() = CommandLine;
}

void FCommandLine::SetFromArguments(int Argc, const char* const* Argv)
{
	FString Joined;
	for (int Index = 1; Index < Argc; ++Index)
	{
		const FString Argument(Argv[Index]);
		if (!Joined.IsEmpty())
		{
			Joined += TEXT(" ");
		}
		int32 Space = INDEX_NONE;
		if (Argument.FindChar(u' ', Space))
		{
			// -name=value with spaces: quote the value only.
			int32 Equals = INDEX_NONE;
			if (Argument.FindChar(u'=', Equals) && Equals < Space)
			{
				// The argument -name=a b becomes -name="a b". If the first space comes before the
				// equals sign, the whole argument is quoted instead.
				Joined += Argument.Left(Equals + 1) + TEXT("\"") + Argument.Mid(Equals + 1) + TEXT("\"");
			}
			else
			{
				Joined += FString(TEXT("\"")) + Argument + TEXT("\"");
			}
		}
		else
		{
			Joined += Argument;
		}
	}
	Set(Joined);
}

const FString& FCommandLine::Get()
{
	return Storage();
}

bool FParse::Param(const TCHAR* Stream, const TCHAR* Name)
{
	const FString Wanted(Name);
	for (const FString& Token : Tokens(Stream))
	{
		if ((Token.StartsWith(FString(TEXT("-"))) || Token.StartsWith(FString(TEXT("/")))) && StripDash(Token).Equals(Wanted, ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	return false;
}

// Matches by prefix, with or without a leading dash or slash, so Match normally ends in '=': "map"
// alone would also match "mapname=x" and return "name=x".
TArray<FString> FParse::Values(const TCHAR* Stream, const TCHAR* Match)
{
	TArray<FString> Result;
	const FString Wanted(Match);
	for (const FString& Token : Tokens(Stream))
	{
		const FString Bare = StripDash(Token);
		if (Bare.StartsWith(Wanted, ESearchCase::IgnoreCase))
		{
			Result.Add(Bare.RightChop(Wanted.Len()));
		}
	}
	return Result;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, FString& OutValue)
{
	const TArray<FString> Found = Values(Stream, Match);
	if (Found.IsEmpty())
	{
		return false;
	}
	// When a value is given several times, the last one wins.
	OutValue = Found.Last();
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, int32& OutValue)
{
	FString Text;
	// An empty value such as "-port=" counts as missing and leaves OutValue untouched.
	if (!Value(Stream, Match, Text) || Text.IsEmpty())
	{
		return false;
	}
	OutValue = FCString::Atoi(*Text);
	return true;
}

bool FParse::Value(const TCHAR* Stream, const TCHAR* Match, float& OutValue)
{
	FString Text;
	if (!Value(Stream, Match, Text) || Text.IsEmpty())
	{
		return false;
	}
	OutValue = FCString::Atof(*Text);
	return true;
}
