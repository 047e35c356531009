/*
 * Gives the gtest suites short ways to build, print and compare levels and runs. Row and link
 * literals go through MakeDef and the parser to a level, and letter strings go through Actions and
 * MakeRun to a run whose echoes stand ready to replay. The converters flatten engine strings,
 * arrays, sets and maps into standard types that gtest can compare and print, and the Expect
 * functions build on them. Builders report bad input with ADD_FAILURE, which marks the test as
 * failed but lets it go on.
 */
#pragma once

#include "VantorelCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Readable values in failure messages.
template <typename EnumType>
void PrintEnum(EnumType Value, std::ostream* Os)
{
	const FString Name = UEnumValueAsString(Value);
	// A value without a name is shown by its number; the cast to int is needed because a scoped
	// enum does not stream by itself.
	if (Name.IsEmpty())
	{
		*Os << "<" << static_cast<int>(Value) << ">";
	}
	else
	{
		*Os << Name.ToUTF8();
	}
}
// These overloads stay at global scope, beside the enums, because gtest finds PrintTo through the
// namespace of the argument's type.
inline void PrintTo(EEchoAction Value, std::ostream* Os) { PrintEnum(Value, Os); }
inline void PrintTo(EEchoStatus Value, std::ostream* Os) { PrintEnum(Value, Os); }
inline void PrintTo(EEchoEvent Value, std::ostream* Os) { PrintEnum(Value, Os); }
inline void PrintTo(const TOptional<FIntPoint>& Value, std::ostream* Os)
{
	if (Value.IsSet())
	{
		*Os << Value.GetValue();
	}
	else
	{
		*Os << "unset";
	}
}

namespace EchoTest
{
using FRowList = std::vector<const char*>;
using FLinkList = std::vector<std::pair<const char*, const char*>>;

inline FEchoLevelDef MakeDef(const FRowList& Rows, int32 LoopTicks = 20, int32 MaxEchoes = 0, const FLinkList& Links = {})
{
	FEchoLevelDef Def;
	Def.Name = FText::FromString(FString("Test"));
	Def.LoopTicks = LoopTicks;
	Def.MaxEchoes = MaxEchoes;
	for (const char* Row : Rows)
	{
		Def.Map.Add(FString(Row));
	}
	for (const auto& Link : Links)
	{
		Def.Links.Add(FString(Link.first), FString(Link.second));
	}
	return Def;
}

// Compiles the rows; a level that does not compile fails the calling test.
inline FEchoLevel MakeLevel(const FRowList& Rows, int32 LoopTicks = 20, int32 MaxEchoes = 0, const FLinkList& Links = {})
{
	FEchoLevel Level;
	FString Error;
	// ParseLevel writes its output only on success, so after a refusal the caller gets a
	// default-built level of 0 by 0 cells, in a test already marked as failed.
	if (!ParseLevel(MakeDef(Rows, LoopTicks, MaxEchoes, Links), Level, &Error))
	{
		ADD_FAILURE() << "level did not compile: " << Error.ToUTF8();
	}
	return Level;
}

template <typename T>
std::vector<T> ToVector(const TArray<T>& Array)
{
	return std::vector<T>(Array.begin(), Array.end());
}

// FString compares without regard to case; tests compare exact UTF-8 instead.
inline std::string Utf8(const FString& String) { return String.ToUTF8(); }

inline std::vector<std::string> Utf8Rows(const TArray<FString>& Rows)
{
	std::vector<std::string> Out;
	for (const FString& Row : Rows)
	{
		Out.push_back(Row.ToUTF8());
	}
	return Out;
}

// The open characters as a sorted string, e.g. "13A".
inline std::string OpenString(const TSet<TCHAR>& Open)
{
	std::string Out;
	for (const TCHAR C : Open)
	{
		Out += static_cast<char>(C);
	}
	// A set promises no useful order, so sorting lets equal sets give equal strings: A then 1 and
	// 1 then A both give "1A".
	std::sort(Out.begin(), Out.end());
	return Out;
}

inline TSet<TCHAR> OpenSet(const char* Chars)
{
	TSet<TCHAR> Out;
	for (const char* C = Chars; *C; ++C)
	{
		Out.Add(static_cast<TCHAR>(*C));
	}
	return Out;
}

// Map keys in iteration order, e.g. "ba".
template <typename ValueType>
std::string KeyOrder(const TMap<TCHAR, ValueType>& Map)
{
	std::string Out;
	for (const auto& Pair : Map)
	{
		Out += static_cast<char>(Pair.Key);
	}
	return Out;
}

// Solution letters as actions; a letter ParseAction refuses fails the calling test.
inline TArray<EEchoAction> Actions(const char* Letters)
{
	TArray<EEchoAction> Out;
	for (const char* C = Letters; *C; ++C)
	{
		// ParseAction leaves its output alone when it refuses a letter, so a bad one becomes a
		// Wait and the letters after it keep their turns.
		EEchoAction Action = EEchoAction::Wait;
		if (!ParseAction(static_cast<TCHAR>(*C), Action))
		{
			ADD_FAILURE() << "bad action letter " << *C;
		}
		Out.Add(Action);
	}
	return Out;
}

// A run at the start of a loop whose echoes replay the given recordings.
inline FEchoRun MakeRun(const FEchoLevel& Level, std::initializer_list<const char*> Recordings = {})
{
	FEchoRun Run = InitRun(Level);
	for (const char* Recording : Recordings)
	{
		// Recordings go in before StartLoop, which places one echo on the start for each of them.
		// MaxEchoes is not applied here, so a test can hold more recordings than the level allows.
		Run.Recordings.Add(Actions(Recording));
	}
	StartLoop(Level, Run);
	return Run;
}

inline std::vector<std::vector<EEchoAction>> RecordingVectors(const FEchoRun& Run)
{
	std::vector<std::vector<EEchoAction>> Out;
	for (const TArray<EEchoAction>& Recording : Run.Recordings)
	{
		Out.push_back(ToVector(Recording));
	}
	return Out;
}

inline void ExpectRunsEqual(const FEchoRun& Actual, const FEchoRun& Expected)
{
	EXPECT_EQ(Actual.Tick, Expected.Tick);
	EXPECT_EQ(Actual.Loop, Expected.Loop);
	EXPECT_EQ(Actual.PlayerPos, Expected.PlayerPos);
	EXPECT_EQ(ToVector(Actual.Echoes), ToVector(Expected.Echoes));
	EXPECT_EQ(RecordingVectors(Actual), RecordingVectors(Expected));
	EXPECT_EQ(ToVector(Actual.Actions), ToVector(Expected.Actions));
	EXPECT_EQ(OpenString(Actual.OpenDoors), OpenString(Expected.OpenDoors));
	EXPECT_EQ(Actual.Status, Expected.Status);
}

// Pairs keep the map's iteration order, so comparing two results also checks the order of the keys
// and of the cells under each.
inline std::vector<std::pair<char, std::vector<FIntPoint>>> CellPairs(const TMap<TCHAR, TArray<FIntPoint>>& Map)
{
	std::vector<std::pair<char, std::vector<FIntPoint>>> Out;
	for (const auto& Pair : Map)
	{
		Out.emplace_back(static_cast<char>(Pair.Key), ToVector(Pair.Value));
	}
	return Out;
}

inline std::vector<std::pair<char, std::string>> LinkPairs(const TMap<TCHAR, FString>& Links)
{
	std::vector<std::pair<char, std::string>> Out;
	for (const auto& Pair : Links)
	{
		Out.emplace_back(static_cast<char>(Pair.Key), Pair.Value.ToUTF8());
	}
	return Out;
}

// Every field, map order and exact letter case included.
inline void ExpectLevelsEqual(const FEchoLevel& Actual, const FEchoLevel& Expected)
{
	EXPECT_EQ(Utf8Rows(Actual.Rows), Utf8Rows(Expected.Rows));
	EXPECT_EQ(Actual.Width, Expected.Width);
	EXPECT_EQ(Actual.Height, Expected.Height);
	EXPECT_EQ(Actual.Start, Expected.Start);
	EXPECT_EQ(CellPairs(Actual.Plates), CellPairs(Expected.Plates));
	EXPECT_EQ(CellPairs(Actual.Doors), CellPairs(Expected.Doors));
	EXPECT_EQ(LinkPairs(Actual.Links), LinkPairs(Expected.Links));
	EXPECT_EQ(Actual.LoopTicks, Expected.LoopTicks);
	EXPECT_EQ(Actual.MaxEchoes, Expected.MaxEchoes);
}

// The run invariants that every rules operation keeps.
inline void ExpectRunInvariants(const FEchoLevel& Level, const FEchoRun& Run)
{
	// A dead echo keeps its slot as an unset entry, so the two counts match even after deaths.
	EXPECT_EQ(Run.Echoes.Num(), Run.Recordings.Num());
	// Bumps and waits are actions too, which is why the count equals the tick.
	EXPECT_EQ(Run.Actions.Num(), Run.Tick);
	EXPECT_EQ(OpenString(Run.OpenDoors), OpenString(ComputeOpenDoors(Level, Run.PlayerPos, Run.Echoes)));
}
} // namespace EchoTest
