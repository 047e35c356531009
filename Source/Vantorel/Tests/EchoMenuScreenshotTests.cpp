#include <epoxy/gl.h>

// The menus as a player sees them: the game rendered into an offscreen window at 1280 x 720 and
// 1920 x 1080, each screen saved as MenuShots/<screen>_<height>.png beside the test binary and
// checked by what it must show. The layout is checked too: the card centred, everything on screen,
// every text inside its box and every label inside its button.

#include "Canvas/CanvasRenderer.h"
#include "Components/UniformGridPanel.h"
#include "Components/VerticalBox.h"
#include "MenuTestGame.h"
#include "Rendering/SceneRenderer.h"
#include "Slate/ViewportWidgets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

// The GL driver keeps allocations until the process ends; under the leak checker those are not
// ours to fix. Weak, so another test file of this binary may say the same.
#if defined(VANTOREL_SANITIZE)
extern "C" __attribute__((weak)) const char* __asan_default_options()
{
	return "detect_leaks=0";
}
#endif

using namespace MenuTest;

namespace
{
struct FRect
{
	double X0 = 0.0;
	double Y0 = 0.0;
	double X1 = 0.0;
	double Y1 = 0.0;

	static FRect Of(const UWidget* Widget)
	{
		const FGeometry& G = Widget->GetCachedGeometry();
		const FVector2D Min = G.GetAbsolutePosition();
		const FVector2D Max = Min + G.GetAbsoluteSize();
		return FRect{Min.X, Min.Y, Max.X, Max.Y};
	}
	bool Contains(const FRect& Other, double Slack) const
	{
		return Other.X0 >= X0 - Slack && Other.Y0 >= Y0 - Slack && Other.X1 <= X1 + Slack && Other.Y1 <= Y1 + Slack;
	}
	FVector2D Centre() const { return FVector2D((X0 + X1) * 0.5, (Y0 + Y1) * 0.5); }
	std::string Describe() const
	{
		std::ostringstream Out;
		Out << "(" << X0 << ", " << Y0 << ") to (" << X1 << ", " << Y1 << ")";
		return Out.str();
	}
};

// A read-back frame, top row first.
struct FShot
{
	FIntPoint Size = FIntPoint(0, 0);
	TArray<uint8> Pixels;

	FColor At(int32 X, int32 Y) const
	{
		X = std::clamp(X, 0, Size.X - 1);
		Y = std::clamp(Y, 0, Size.Y - 1);
		const uint8* P = Pixels.GetData() + (Y * Size.X + X) * 4;
		return FColor(P[0], P[1], P[2], P[3]);
	}
	// How many pixels of a rectangle pass Test.
	template <class Predicate>
	int32 Count(const FRect& Rect, Predicate&& Test) const
	{
		int32 Found = 0;
		for (int32 Y = static_cast<int32>(Rect.Y0); Y < static_cast<int32>(Rect.Y1); ++Y)
		{
			for (int32 X = static_cast<int32>(Rect.X0); X < static_cast<int32>(Rect.X1); ++X)
			{
				Found += Test(At(X, Y)) ? 1 : 0;
			}
		}
		return Found;
	}
};

float Luminance(const FColor& C)
{
	return 0.2126f * C.R + 0.7152f * C.G + 0.0722f * C.B;
}

bool IsBrightText(const FColor& C)
{
	return C.R > 200 && C.G > 210 && C.B > 220;
}

// The screens shot, each set up on a game that starts on the title.
enum class EShot
{
	Title,
	Select,
	Win,
	End,
	Menu,
	Toast,
};

const char* ShotName(EShot Shot)
{
	switch (Shot)
	{
	case EShot::Title:
		return "Title";
	case EShot::Select:
		return "Select";
	case EShot::Win:
		return "Win";
	case EShot::End:
		return "End";
	case EShot::Menu:
		return "Menu";
	case EShot::Toast:
		return "Toast";
	}
	return "?";
}

class FEchoMenuScreenshotTest : public ::testing::TestWithParam<FIntPoint>
{
protected:
	void SetUp() override
	{
		FMenuGameOptions Options;
		Options.bWindow = true;
		Options.ViewportSize = GetParam();
		// Levels 1 to 3 solved, 4 open, the rest locked.
		Options.SaveSetup = [](UVantorelSaveGame& Save)
		{
			Save.UnlockedLevel = 4;
			Save.Best.Add(1, FEchoBest{1, 7});
			Save.Best.Add(2, FEchoBest{2, 14});
			Save.Best.Add(3, FEchoBest{1, 9});
		};
		Game = std::make_unique<FMenuGame>(Options);
		if (!Game->GetSkipReason().empty())
		{
			GTEST_SKIP() << Game->GetSkipReason();
		}
		ASSERT_TRUE(Game->IsRunning());
		ASSERT_EQ(Game->Window.GetDrawableSize(), GetParam());
		Renderer = std::make_unique<FSceneRenderer>();
		ASSERT_TRUE(Renderer->IsReady()) << Renderer->GetError().ToUTF8();
	}
	void TearDown() override
	{
		Renderer.reset();
		ReleaseHUDCanvasRenderer();
		Game.reset();
	}

	// Frames run, then the frame drawn as the game draws it and saved.
	FShot Capture(EShot Which)
	{
		Game->Frames(2);
		const FIntPoint Size = GetParam();
		UGameEngine& Engine = *Game->Engine;
		Game->Window.Clear(GetWindowClearColor());
		Renderer->Render(Engine, Size);
		RenderHUDCanvas(Engine, Size);
		RenderViewportWidgets(Engine, Size);
		EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
		FShot Shot;
		EXPECT_TRUE(Game->Window.ReadBackBuffer(Shot.Pixels, Shot.Size));
		std::error_code NoExe;
		const fs::path Exe = fs::read_symlink("/proc/self/exe", NoExe);
		const fs::path Folder = (NoExe ? fs::current_path() : Exe.parent_path()) / "MenuShots";
		fs::create_directories(Folder);
		const std::string Name = std::string(ShotName(Which)) + "_" + std::to_string(Size.Y) + ".png";
		EXPECT_TRUE(WritePNG(FString::FromUTF8((Folder / Name).string()), Shot.Size, Shot.Pixels));
		return Shot;
	}

	// Everything shown lies on screen, every text fits its box, every label its button.
	void ExpectTidyLayout()
	{
		const FIntPoint Size = GetParam();
		const FRect Screen{0.0, 0.0, static_cast<double>(Size.X), static_cast<double>(Size.Y)};
		UWidgetTree::ForWidgetAndChildren(Game->Menu, [&](UWidget* Widget)
		{
			if (!IsShown(Widget) || Widget == Game->Menu)
			{
				return;
			}
			const FRect Rect = FRect::Of(Widget);
			EXPECT_TRUE(Screen.Contains(Rect, 0.5)) << Widget->GetName().ToUTF8() << " at " << Rect.Describe() << " leaves the screen";
			if (const UTextBlock* Text = Cast<UTextBlock>(Widget))
			{
				const FVector2D Laid = Text->GetCachedTextLayout().Size;
				EXPECT_LE(Laid.X, Rect.X1 - Rect.X0 + 1.0) << "\"" << TextOf(Text) << "\" runs out of its box";
				EXPECT_LE(Laid.Y, Rect.Y1 - Rect.Y0 + 1.0) << "\"" << TextOf(Text) << "\" runs out of its box";
				for (const UWidget* Parent = Text->GetLayoutParent(); Parent; Parent = Parent->GetLayoutParent())
				{
					if (const UButton* Button = Cast<UButton>(Parent))
					{
						EXPECT_TRUE(FRect::Of(Button).Contains(Rect, 0.5)) << "\"" << TextOf(Text) << "\" leaves its button";
						break;
					}
				}
			}
		});
		// The card in the middle of the screen.
		if (IsShown(Game->Menu->GetCard()))
		{
			const FVector2D Centre = FRect::Of(Game->Menu->GetCard()).Centre();
			EXPECT_NEAR(Centre.X, Size.X * 0.5, 1.0);
			EXPECT_NEAR(Centre.Y, Size.Y * 0.5, 1.0);
		}
	}

	// A rounded box: its corner pixel shows what lies behind, the middle of its left edge its
	// outline (in the first or second column, as the box lands on whole pixels).
	static void ExpectRoundedBox(const FShot& Shot, const UWidget* Box)
	{
		const FRect Rect = FRect::Of(Box);
		const int32 Left = static_cast<int32>(std::round(Rect.X0));
		const int32 Top = static_cast<int32>(std::round(Rect.Y0));
		const int32 Middle = static_cast<int32>(Rect.Centre().Y);
		const FColor Corner = Shot.At(Left, Top);
		const FColor A = Shot.At(Left, Middle);
		const FColor B = Shot.At(Left + 1, Middle);
		const FColor Edge = A.G > B.G ? A : B;
		EXPECT_GT(Edge.G, Corner.G + 20) << "outline " << Edge << " against the corner " << Corner;
		EXPECT_GT(Edge.B, Corner.B + 20);
	}

	std::unique_ptr<FMenuGame> Game;
	std::unique_ptr<FSceneRenderer> Renderer;
};
} // namespace

TEST_P(FEchoMenuScreenshotTest, TheTitleShowsTheLogoAndItsButtonsOverTheDimmedBoard)
{
	ASSERT_EQ(Game->Controller->GetScreen(), EEchoScreen::Title);
	const FShot Shot = Capture(EShot::Title);
	ExpectTidyLayout();
	const FIntPoint Size = GetParam();
	// The board is dimmed around the card.
	EXPECT_LT(Luminance(Shot.At(Size.X / 10, Size.Y / 2)), 40.f);
	UEchoButton* Continue = FindButton(Game->Menu->GetPanel(), "Continue");
	ASSERT_NE(Continue, nullptr);
	EXPECT_GT(Shot.Count(FRect::Of(Continue->GetContent()), IsBrightText), 20) << "the label is drawn";
	ExpectRoundedBox(Shot, Continue);
	ExpectRoundedBox(Shot, FindButton(Game->Menu->GetPanel(), "Quit"));
	// The logo: light blue and bright in the middle of its box.
	const FRect Logo = FRect::Of(Game->Menu->GetPanel()->GetChildAt(0));
	EXPECT_GT(Shot.Count(Logo, [](const FColor& C) { return C.B > 200 && C.G > 180 && C.R < C.B; }), 200);
}

TEST_P(FEchoMenuScreenshotTest, TheLevelSelectShowsSolvedOpenAndLockedTiles)
{
	Game->Controller->OpenLevels();
	const FShot Shot = Capture(EShot::Select);
	ExpectTidyLayout();
	UUniformGridPanel* Grid = Cast<UUniformGridPanel>(Game->Menu->GetPanel()->GetChildAt(1));
	ASSERT_NE(Grid, nullptr);
	ASSERT_EQ(Grid->GetChildrenCount(), 12);
	auto NumberOf = [Grid](int32 Level)
	{
		const UEchoButton* Tile = Cast<UEchoButton>(Unglow(Grid->GetChildAt(Level - 1)));
		return FRect::Of(Cast<UVerticalBox>(Tile->GetContent())->GetChildAt(0));
	};
	const auto IsGreen = [](const FColor& C) { return C.G > 180 && C.B > 140 && C.R < 140; };
	const auto IsWhite = [](const FColor& C) { return IsBrightText(C); };
	// Solved tiles have green numbers, the open one a white number, locked ones only dim ones.
	EXPECT_GT(Shot.Count(NumberOf(1), IsGreen), 10);
	EXPECT_GT(Shot.Count(NumberOf(3), IsGreen), 10);
	EXPECT_EQ(Shot.Count(NumberOf(4), IsGreen), 0);
	EXPECT_GT(Shot.Count(NumberOf(4), IsWhite), 10);
	for (const int32 Level : {5, 9, 12})
	{
		const FRect Number = NumberOf(Level);
		EXPECT_EQ(Shot.Count(Number, [](const FColor& C) { return Luminance(C) > 110.f; }), 0) << "level " << Level;
		EXPECT_GT(Shot.Count(Number, [](const FColor& C) { return C.B > 60 && C.B > C.R + 20; }), 5) << "a dim blue number";
	}
	// Tiles are rounded boxes, solved or locked.
	ExpectRoundedBox(Shot, Unglow(Grid->GetChildAt(0)));
	ExpectRoundedBox(Shot, FindButton(Game->Menu->GetPanel(), "Back"));
}

TEST_P(FEchoMenuScreenshotTest, TheWinScreenShowsTheResultAndTheNewBest)
{
	FindButton(Game->Menu->GetPanel(), "Continue")->OnClicked.Broadcast();
	ASSERT_TRUE(Game->Controller->GetScreen() == EEchoScreen::None);
	Game->Controller->StartLevel(4);
	Game->PlaySolution();
	Game->Frames(40);
	ASSERT_EQ(Game->Controller->GetScreen(), EEchoScreen::Win);
	const FShot Shot = Capture(EShot::Win);
	ExpectTidyLayout();
	UVerticalBox* Panel = Game->Menu->GetPanel();
	ASSERT_EQ(TextOf(Panel->GetChildAt(2)), "New best!");
	EXPECT_GT(Shot.Count(FRect::Of(Panel->GetChildAt(2)), [](const FColor& C) { return C.R > 200 && C.G > 160 && C.B < 150; }), 20) << "in gold";
	EXPECT_GT(Shot.Count(FRect::Of(Panel->GetChildAt(0)), [](const FColor& C) { return C.G > 200 && C.R < 140; }), 50) << "the green title";
	ExpectRoundedBox(Shot, FindButton(Panel, "Next level"));
}

TEST_P(FEchoMenuScreenshotTest, TheEndScreenThanksThePlayer)
{
	Game->Echo->WinInfo = FEchoWinInfo{12, 2, 30, true, false};
	Game->Echo->GetSave()->Best.Add(12, FEchoBest{2, 30});
	Game->Controller->SetScreen(EEchoScreen::End);
	const FShot Shot = Capture(EShot::End);
	ExpectTidyLayout();
	UVerticalBox* Panel = Game->Menu->GetPanel();
	EXPECT_GT(Shot.Count(FRect::Of(Panel->GetChildAt(0)), [](const FColor& C) { return C.G > 200 && C.R < 140; }), 50);
	EXPECT_GT(Shot.Count(FRect::Of(Panel->GetChildAt(1)), IsBrightText), 50) << "the thank-you line";
}

TEST_P(FEchoMenuScreenshotTest, ThePullDownMenuHangsBelowItsButton)
{
	Game->Controller->SetScreen(EEchoScreen::None);
	Game->Frames(6 * 60);
	Game->Menu->ToggleHamburgerMenu();
	const FShot Shot = Capture(EShot::Menu);
	ExpectTidyLayout();
	const FRect Button = FRect::Of(Game->Menu->GetHamburgerButton());
	const FRect Menu = FRect::Of(Game->Menu->GetHamburgerMenu());
	EXPECT_GT(Menu.Y0, Button.Y1) << "below the button";
	const FRect Quit = FRect::Of(Game->Menu->GetQuitItem());
	EXPECT_GT(Shot.Count(FRect::Of(Cast<UEchoButton>(Game->Menu->GetQuitItem())->GetContent()), IsBrightText), 10);
	ExpectRoundedBox(Shot, Game->Menu->GetQuitItem());
	// The three bars of the icon are bright on the button.
	EXPECT_GT(Shot.Count(Button, IsBrightText), 30);
	EXPECT_LT(Quit.Y1, Menu.Y1);
}

TEST_P(FEchoMenuScreenshotTest, PlayShowsTheHintToastAndTheRewindButton)
{
	FindButton(Game->Menu->GetPanel(), "Continue")->OnClicked.Broadcast();
	Game->Frames(60);
	ASSERT_EQ(Game->Menu->GetToast()->GetVisibility(), ESlateVisibility::HitTestInvisible);
	const FShot Shot = Capture(EShot::Toast);
	ExpectTidyLayout();
	const FRect Toast = FRect::Of(Game->Menu->GetToastText());
	EXPECT_GT(Shot.Count(Toast, IsBrightText), 100) << "the hint is legible";
	const FVector2D Centre = FRect::Of(Game->Menu->GetToast()).Centre();
	EXPECT_NEAR(Centre.X, GetParam().X * 0.5, 1.0);
	EXPECT_NEAR(Centre.Y, GetParam().Y * 0.5, 1.0);
	UWidget* Rewind = Unglow(Game->Menu->GetBar()->GetChildAt(0));
	ExpectRoundedBox(Shot, Rewind);
	EXPECT_GT(Shot.Count(FRect::Of(Cast<UEchoButton>(Rewind)->GetContent()), IsBrightText), 10);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FEchoMenuScreenshotTest, ::testing::Values(FIntPoint(1280, 720), FIntPoint(1920, 1080)),
	[](const ::testing::TestParamInfo<FIntPoint>& Info) { return std::to_string(Info.param.X) + "x" + std::to_string(Info.param.Y); });
