/*
 * Checks how console variables are found, parsed, locked and shared, through both direct calls to
 * Set and -cvar options on a command line. The registry is shared by the whole program, so the
 * tests use names of their own, and variables made inside a test leave the registry when their
 * last registration ends. A report capture counts the complaints, which shows that refused input
 * is reported and accepted input is silent.
 */
#include "HAL/IConsoleManager.h"
#include "Misc/EngineReport.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Registered at program start, as the game registers its own.
TAutoConsoleVariable<int32> CVarTestTouch(TEXT("test.TouchUI"), 0, TEXT("1 = show the touch controls."), ECVF_Default);

TEST(ConsoleVariables, CommandLineSetsRegisteredVariablesByNameWithoutCase)
{
	IConsoleVariable* Found = IConsoleManager::Get().FindConsoleVariable(TEXT("TEST.touchui"));
	ASSERT_EQ(Found, CVarTestTouch.AsVariable());
	EXPECT_EQ(FString(Found->GetHelp()), FString(TEXT("1 = show the touch controls.")));
	EXPECT_EQ(CVarTestTouch.GetValueOnGameThread(), 0);

	TAutoConsoleVariable<float> Speed(TEXT("test.Speed"), 1.f, TEXT("speed"));
	TAutoConsoleVariable<FString> Label(TEXT("test.Label"), FString(TEXT("none")), TEXT("label"));
	FScopedEngineReportCapture Capture;
	// The result counts options applied, not variables changed: test.TouchUI appears twice and
	// counts twice, which with Speed and Label makes 4. The other two options are ignored without
	// a report. The quotes keep the space inside the label's value.
	const int32 Applied = ApplyConsoleVariablesFromCommandLine(
		TEXT("-headless -cvar=test.TouchUI=1 -cvar=TEST.TOUCHUI=2 -cvar=test.Speed=2.5 \"-cvar=test.Label=two words\" -ini:Engine:[Core]:x=1"));
	EXPECT_EQ(Applied, 4);
	EXPECT_EQ(CVarTestTouch.GetValueOnGameThread(), 2) << "a later option wins";
	EXPECT_FLOAT_EQ(Speed.GetValueOnGameThread(), 2.5f);
	EXPECT_EQ(Label.GetValueOnGameThread(), FString(TEXT("two words")));
	EXPECT_EQ(Capture.Num(), 0);

	// This variable lives as long as the program, so the test also leaves it at its default.
	CVarTestTouch->Set(TEXT("0"));
	EXPECT_EQ(CVarTestTouch.GetValueOnGameThread(), 0) << "code can set it back later";
}

TEST(ConsoleVariables, ValueGivenBeforeRegistrationIsAppliedWhenItRegisters)
{
	// Nothing is registered under that name yet, so the count is 0, but the value is remembered
	// and replaces the default of 1 when the variable appears below.
	EXPECT_EQ(ApplyConsoleVariablesFromCommandLine(TEXT("-cvar=test.Late=7")), 0);
	EXPECT_EQ(IConsoleManager::Get().FindConsoleVariable(TEXT("test.Late")), nullptr);
	{
		TAutoConsoleVariable<int32> Late(TEXT("test.late"), 1, TEXT("registered after the command line"));
		EXPECT_EQ(Late.GetValueOnGameThread(), 7);
	}
	EXPECT_EQ(IConsoleManager::Get().FindConsoleVariable(TEXT("test.Late")), nullptr) << "gone with its registration";
}

TEST(ConsoleVariables, SetParsesByTypeAndRefusesWhatDoesNotFit)
{
	TAutoConsoleVariable<int32> Int(TEXT("test.ParseInt"), 5, TEXT(""));
	TAutoConsoleVariable<float> Float(TEXT("test.ParseFloat"), 0.5f, TEXT(""));
	TAutoConsoleVariable<bool> Bool(TEXT("test.ParseBool"), false, TEXT(""));
	// The rows run in order on shared variables, so After depends on earlier rows. A refused text
	// must leave the last accepted value: "12abc" finds the 1 that "true" stored, and "nan" finds
	// the 1000.0 from "1e3".
	const struct
	{
		IConsoleVariable* Variable;
		const TCHAR* Text;
		bool bAccepted;
		const TCHAR* After;
	} Cases[] = {
		{Int.AsVariable(), TEXT(" 12 "), true, TEXT("12")},
		{Int.AsVariable(), TEXT("-3"), true, TEXT("-3")},
		{Int.AsVariable(), TEXT("true"), true, TEXT("1")},
		{Int.AsVariable(), TEXT("12abc"), false, TEXT("1")},
		{Int.AsVariable(), TEXT("99999999999"), false, TEXT("1")},
		{Int.AsVariable(), TEXT(""), false, TEXT("1")},
		{Float.AsVariable(), TEXT("1e3"), true, TEXT("1000.0")},
		{Float.AsVariable(), TEXT("nan"), false, TEXT("1000.0")},
		{Float.AsVariable(), TEXT("fast"), false, TEXT("1000.0")},
		{Bool.AsVariable(), TEXT("On"), true, TEXT("true")},
		{Bool.AsVariable(), TEXT("0"), true, TEXT("false")},
		{Bool.AsVariable(), TEXT("2"), true, TEXT("true")},
		{Bool.AsVariable(), TEXT("maybe"), false, TEXT("true")},
	};
	for (const auto& Case : Cases)
	{
		FScopedEngineReportCapture Capture;
		EXPECT_EQ(Case.Variable->Set(Case.Text), Case.bAccepted) << FString(Case.Text);
		EXPECT_EQ(Case.Variable->GetString(), FString(Case.After)) << FString(Case.Text);
		EXPECT_EQ(Capture.Num(), Case.bAccepted ? 0 : 1) << FString(Case.Text);
	}
	EXPECT_EQ(Float->GetInt(), 1000);
	EXPECT_TRUE(Bool.GetValueOnGameThread());
	EXPECT_EQ(Bool->GetInt(), 1);
}

TEST(ConsoleVariables, ReadOnlyMalformedOptionsAndSharedNames)
{
	TAutoConsoleVariable<int32> Locked(TEXT("test.Locked"), 1, TEXT(""), ECVF_ReadOnly);
	FScopedEngineReportCapture Capture;
	EXPECT_FALSE(Locked->Set(TEXT("2")));
	EXPECT_EQ(Locked.GetValueOnGameThread(), 1);
	// ECVF_ReadOnly stops Set in code, as seen above, but not the command line.
	EXPECT_EQ(ApplyConsoleVariablesFromCommandLine(TEXT("-cvar=test.Locked=3")), 1);
	EXPECT_EQ(Locked.GetValueOnGameThread(), 3) << "the command line may set a read-only variable";

	// Drops whatever the refused Set reported, so that the count below belongs to the three
	// options alone.
	Capture.Reset();
	// Three ways to fail: no value, no name, and a text that is not an integer. Each gives one
	// report and the old value stays.
	EXPECT_EQ(ApplyConsoleVariablesFromCommandLine(TEXT("-cvar=NoValue -cvar==5 -cvar=test.Locked=x")), 0);
	EXPECT_EQ(Capture.Num(), 3);
	EXPECT_EQ(Locked.GetValueOnGameThread(), 3);

	int32 Changes = 0;
	{
		// The name differs in case only, so this joins the existing variable; its default of 9
		// does not replace the 3. The callback set through it belongs to the shared variable and
		// outlives this scope.
		TAutoConsoleVariable<int32> Twin(TEXT("TEST.LOCKED"), 9, TEXT("again"));
		EXPECT_EQ(Twin.AsVariable(), Locked.AsVariable()) << "a second registration shares the first";
		Twin->SetOnChangedCallback([&Changes](IConsoleVariable*) { ++Changes; });
	}
	EXPECT_NE(IConsoleManager::Get().FindConsoleVariable(TEXT("test.Locked")), nullptr) << "still registered once";
	EXPECT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput(TEXT("test.Locked 4")) == false) << "read-only from the console";
	ApplyConsoleVariablesFromCommandLine(TEXT("-cvar=test.Locked=5"));
	// The refused console input must not call back; the one change is the command line's 5.
	EXPECT_EQ(Changes, 1);
	// The callback refers to the local Changes, which is destroyed before Locked, so it is removed
	// first.
	Locked->SetOnChangedCallback(nullptr);
}
} // namespace
