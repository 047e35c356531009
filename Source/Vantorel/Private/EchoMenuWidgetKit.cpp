// The widget kit: texts, styled buttons, glows, button rows, glowing titles and the logo. Every
// widget is made unnamed in this widget's tree; the builders that take a parent append to it (and
// make nothing without one).

#include "Blueprint/WidgetTree.h"
#include "Components/Border.h"
#include "Components/HorizontalBox.h"
#include "Components/Image.h"
#include "Components/Overlay.h"
#include "Components/SizeBox.h"
#include "Components/TextBlock.h"
#include "Components/VerticalBox.h"
#include "EchoButton.h"
#include "EchoMenuStyle.h"
#include "EchoMenuWidget.h"
#include "Engine/Texture2D.h"
#include "UObject/AssetLoading.h"

using namespace EchoMenuStyle;

namespace
{
// One ring of a glow: its padding, how much rounder than the content it is, and its alpha.
struct FGlowRing
{
	// Space between this ring and what it holds, so the paddings of nested rings add up.
	float Padding;
	// Added to the content's radius, not to that of the ring inside.
	float ExtraRadius;
	float Alpha;
};
// Innermost first, fading outwards. Each ExtraRadius equals the paddings summed so far (3, 3 + 4 =
// 7, 7 + 5 = 12), which keeps the corners concentric; change both together. A card of radius 26
// gets rings of 29, 33 and 38.
constexpr FGlowRing GlowRings[] = {{3.f, 3.f, 0.14f}, {4.f, 7.f, 0.07f}, {5.f, 12.f, 0.03f}};

// Four halo copies around a title or logo, in this order.
const FVector2D HaloDirections[] = {FVector2D(1.0, 0.0), FVector2D(-1.0, 0.0), FVector2D(0.0, 1.0), FVector2D(0.0, -1.0)};
// The four diagonal copies a glowing title adds after those.
const FVector2D DiagonalDirections[] = {FVector2D(1.0, 1.0), FVector2D(-1.0, -1.0), FVector2D(1.0, -1.0), FVector2D(-1.0, 1.0)};

// Streak copies on each side of the logo, so 18 in all.
constexpr int32 StreakSteps = 9;
} // namespace

// Makes a centred, wrapping text block. Callers that stack copies of one text turn the wrapping
// off again.
UTextBlock* UEchoMenuWidget::MakeText(const FString& Text, int32 Size, const FLinearColor& Color, FName Typeface, int32 LetterSpacing)
{
	UTextBlock* Block = WidgetTree->ConstructWidget<UTextBlock>();
	Block->SetText(FText::FromString(Text));
	// Starts from the block's default font, so the font family stays and only size, typeface and
	// spacing change.
	FSlateFontInfo Font = Block->GetFont();
	Font.Size = static_cast<float>(Size);
	Font.TypefaceFontName = Typeface;
	Font.LetterSpacing = LetterSpacing;
	Block->SetFont(Font);
	Block->SetColorAndOpacity(FSlateColor(Color));
	Block->SetJustification(ETextJustify::Center);
	Block->SetAutoWrapText(true);
	return Block;
}

// Makes a button around Content, its four looks derived from one accent colour. Inside this method
// Accent is the parameter, which hides the style function of the same name.
UEchoButton* UEchoMenuWidget::MakeStyledButton(UWidget* Content, TFunction<void()> OnClick, const FLinearColor& Accent, float CornerRadius,
	const FMargin& Padding)
{
	UEchoButton* Button = WidgetTree->ConstructWidget<UEchoButton>();
	const FLinearColor Disabled = Hex(TEXT("2a3a55"), 0.35f);
	FButtonStyle Style;
	Style.Normal = RoundedBox(Hex(TEXT("15233b"), 0.92f), CornerRadius, WithAlpha(Accent, 0.5f), 1.5f);
	Style.Hovered = RoundedBox(Hex(TEXT("1c3352"), 0.96f), CornerRadius, WithAlpha(Accent, 0.95f), 2.f);
	// The only state filled with the accent itself, at 0.32 alpha so that the content stays
	// readable on it.
	Style.Pressed = RoundedBox(WithAlpha(Accent, 0.32f), CornerRadius, Accent, 2.f);
	Style.Disabled = RoundedBox(Disabled, CornerRadius, WithAlpha(Disabled, 0.8f), 1.f);
	// The content sinks by one unit while the button is held.
	Style.NormalPadding = Padding;
	// What the top gains the bottom loses, so the button keeps its height and its neighbours do
	// not shift when it is pressed.
	Style.PressedPadding = FMargin(Padding.Left, Padding.Top + 1.f, Padding.Right, Padding.Bottom - 1.f);
	Button->SetStyle(Style);
	// The background colour multiplies the brushes' tints; white leaves them as set above.
	Button->SetBackgroundColor(FLinearColor(1.f, 1.f, 1.f, 1.f));
	Button->OnClickedCallback = std::move(OnClick);
	// A dynamic delegate binds a reflected method of an object, not a lambda, which is why the
	// callback is kept on the button and the button listens to its own click.
	Button->OnClicked.AddDynamic(Button, &UEchoButton::HandleClicked);
	Button->SetContent(Content);
	return Button;
}

// The usual text button: bold label, accent outline, and padding that grows with the text. Size 20
// gives 26 at the sides and 11 above and below.
UEchoButton* UEchoMenuWidget::MakeButton(const FString& Label, int32 Size, TFunction<void()> OnClick)
{
	UTextBlock* Text = MakeText(Label, Size, Hex(TEXT("eef6ff"), 1.f), Bold(), 40);
	const float Side = 1.3f * static_cast<float>(Size);
	const float Height = 0.55f * static_cast<float>(Size);
	// The huge radius is past half of any button height here, so the ends are fully round.
	return MakeStyledButton(Text, std::move(OnClick), Accent(), 999.f, FMargin(Side, Height, Side, Height));
}

// Wraps Content in nested outlines, from the inside out, and returns the outermost. The caller
// must place the returned widget, as Content already has a parent by then. Strength scales each
// ring's alpha. Without a tree Content comes back bare.
UWidget* UEchoMenuWidget::AddGlow(UWidgetTree* Tree, UWidget* Content, float CornerRadius, const FLinearColor& Color, float Strength)
{
	if (!Tree)
	{
		return Content;
	}
	UWidget* Inner = Content;
	for (const FGlowRing& Ring : GlowRings)
	{
		UBorder* Border = Tree->ConstructWidget<UBorder>();
		// The fill is fully transparent; only the outline is drawn, so the rings do not tint what
		// lies behind them.
		Border->SetBrush(RoundedBox(FLinearColor(0.f, 0.f, 0.f, 0.f), CornerRadius + Ring.ExtraRadius, WithAlpha(Color, Ring.Alpha * Strength), 1.5f));
		Border->SetPadding(FMargin(Ring.Padding));
		// The ring ignores the pointer; what it holds still takes it.
		Border->SetVisibility(ESlateVisibility::SelfHitTestInvisible);
		Border->SetContent(Inner);
		// The next ring goes around this one.
		Inner = Border;
	}
	return Inner;
}

// Adds a centred row of buttons to Parent, in the order of the array. The first is the only one
// with a glow, which marks it as the main choice. An empty array still adds an empty row with its
// padding.
void UEchoMenuWidget::MakeButtonRow(UVerticalBox* Parent, const TArray<FButtonSpec>& Buttons)
{
	if (!Parent)
	{
		return;
	}
	UHorizontalBox* Row = WidgetTree->ConstructWidget<UHorizontalBox>();
	for (int32 Index = 0; Index < Buttons.Num(); ++Index)
	{
		const FButtonSpec& Spec = Buttons[Index];
		// The specs are const and MakeButton moves from its argument, so each callback is copied
		// here.
		UWidget* Button = MakeButton(Spec.Label, 20, TFunction<void()>(Spec.OnClick));
		if (Index == 0)
		{
			Button = AddGlow(WidgetTree, Button, 30.f, Accent(), 1.f);
		}
		UHorizontalBoxSlot* Slot = Row->AddChildToHorizontalBox(Button);
		Slot->SetPadding(FMargin(10.f, 0.f, 10.f, 0.f));
		Slot->SetVerticalAlignment(VAlign_Center);
	}
	UVerticalBoxSlot* Slot = Parent->AddChildToVerticalBox(Row);
	Slot->SetHorizontalAlignment(HAlign_Center);
	Slot->SetPadding(FMargin(0.f, 20.f, 0.f, 4.f));
}

// Fakes a glow by stacking nine copies of the text: eight faint ones shifted around the centre,
// then the real one. The shifts are render translations, which layout ignores, so the overlay is
// as large as one unshifted copy.
void UEchoMenuWidget::MakeGlowTitle(UVerticalBox* Parent, const FString& Text, int32 Size, const FLinearColor& Color, int32 LetterSpacing,
	float BottomPadding)
{
	if (!Parent)
	{
		return;
	}
	UOverlay* Overlay = WidgetTree->ConstructWidget<UOverlay>();
	// The halo's reach grows with the text but is at least 2: size 66 gives 3, size 44 and below
	// give 2.
	const double D = FMath::Max(static_cast<double>(Size) / 22.0, 2.0);
	auto AddCopy = [&](const FLinearColor& CopyColor, const FVector2D& Offset)
	{
		UTextBlock* Copy = MakeText(Text, Size, CopyColor, Bold(), LetterSpacing);
		// A wrapped copy would break the title over several lines; all copies must stay on one
		// line to match.
		Copy->SetAutoWrapText(false);
		Copy->SetRenderTranslation(Offset);
		Overlay->AddChildToOverlay(Copy)->SetHorizontalAlignment(HAlign_Center);
	};
	const FLinearColor HaloColor = Hex(TEXT("7fe3ff"), 0.16f);
	for (const FVector2D& Direction : HaloDirections)
	{
		AddCopy(HaloColor, Direction * D);
	}
	for (const FVector2D& Direction : DiagonalDirections)
	{
		// The diagonals are not unit vectors, so these copies lie about 1.4 times as far out as
		// the straight ones.
		AddCopy(HaloColor, Direction * D);
	}
	// The title itself on top.
	AddCopy(Color, FVector2D(0.0, 0.0));
	UVerticalBoxSlot* Slot = Parent->AddChildToVerticalBox(Overlay);
	Slot->SetHorizontalAlignment(HAlign_Center);
	Slot->SetPadding(FMargin(0.f, 0.f, 0.f, BottomPadding));
}

// Stacks tinted copies of the logo texture: streaks at the back, then the halo, then the logo. The
// streaks are also recorded for NativeTick, which moves them. If the texture does not load,
// MakeLogoText draws the name in the same manner.
void UEchoMenuWidget::MakeLogo(UVerticalBox* Parent, float Width, float BottomPadding)
{
	if (!Parent)
	{
		return;
	}
	UTexture2D* Texture = Cast<UTexture2D>(StaticLoadObject(UTexture2D::StaticClass(), nullptr, TEXT("/Game/Vantorel/UI/T_Logo.T_Logo")));
	if (!Texture)
	{
		MakeLogoText(Parent, FString(TEXT("VANTOREL")), 66, 220, BottomPadding);
		return;
	}
	const FIntPoint Imported = Texture->ImportedSize;
	// Height over width of the imported image, with a fixed ratio when either size is not
	// positive, which also avoids dividing by zero. A 1000 by 500 image gives 0.5, so at Width 640
	// the logo is 320 high.
	const double Aspect = Imported.X > 0 && Imported.Y > 0 ? static_cast<double>(Imported.Y) / static_cast<double>(Imported.X) : 0.45390625;
	const double W = Width;
	const double H = W * Aspect;

	auto MakeImage = [this, Texture, W, H](const FLinearColor& Tint)
	{
		UImage* Image = WidgetTree->ConstructWidget<UImage>();
		FSlateBrush Brush;
		Brush.SetResourceObject(Texture);
		Brush.ImageSize = FVector2D(W, H);
		Image->SetBrush(Brush);
		Image->SetColorAndOpacity(Tint);
		return Image;
	};

	UOverlay* Overlay = WidgetTree->ConstructWidget<UOverlay>();
	// The streaks may reach past the logo's box.
	Overlay->SetClipping(EWidgetClipping::Inherit);
	// From the outermost step inwards, so the faint far streaks are drawn first and the brighter
	// near ones lie over them.
	for (int32 Step = StreakSteps; Step >= 1; --Step)
	{
		const float V = static_cast<float>(Step) / static_cast<float>(StreakSteps);
		// Falls off with the square of the distance: about 0.099 at step 1, down to 0.012 at step
		// 9, where only the constant is left.
		const float Alpha = 0.11f * (1.f - V) * (1.f - V) + 0.012f;
		for (const float Side : {-1.f, 1.f})
		{
			UImage* Streak = MakeImage(Hex(TEXT("9fdcff"), Alpha));
			// Evenly spaced, with the farthest at 0.28 of the logo's height: for a height of 320
			// that is 89.6 to either side.
			const float X = static_cast<float>(Side * V * H * 0.28);
			Streak->SetRenderTranslation(FVector2D(X, 0.0));
			Overlay->AddChildToOverlay(Streak)->SetHorizontalAlignment(HAlign_Center);
			Streaks.Add(Streak);
			// Must follow each Streaks.Add, as NativeTick pairs the two by index. It scales this
			// rest offset by 0.8 to 1.15, so 89.6 moves between about 72 and 103.
			StreakOffsets.Add(X);
		}
	}
	// A height of 320 puts the halo about 4.6 units out; below 140 the minimum of 2 applies.
	const double D = FMath::Max(H / 70.0, 2.0);
	for (const FVector2D& Direction : HaloDirections)
	{
		UImage* Halo = MakeImage(Hex(TEXT("9fdcff"), 0.28f));
		Halo->SetRenderTranslation(Direction * D);
		Overlay->AddChildToOverlay(Halo)->SetHorizontalAlignment(HAlign_Center);
	}
	// Added last, so the untranslated logo lies above its streaks and halo.
	Overlay->AddChildToOverlay(MakeImage(Hex(TEXT("eef6ff"), 1.f)))->SetHorizontalAlignment(HAlign_Center);
	// One pass over the finished overlay centres streaks, halo and logo vertically, so they stay
	// lined up.
	for (const TObjectPtr<UPanelSlot>& Slot : Overlay->GetSlots())
	{
		if (UOverlaySlot* OverlaySlot = Cast<UOverlaySlot>(Slot.Get()))
		{
			OverlaySlot->SetVerticalAlignment(VAlign_Center);
		}
	}

	// Fixes the space the logo takes in the panel at W by H. The streaks are drawn beyond it
	// without pushing other widgets away, since clipping is only inherited.
	USizeBox* Box = WidgetTree->ConstructWidget<USizeBox>();
	Box->SetWidthOverride(static_cast<float>(W));
	Box->SetHeightOverride(static_cast<float>(H));
	Box->SetClipping(EWidgetClipping::Inherit);
	Box->SetContent(Overlay);
	UVerticalBoxSlot* Slot = Parent->AddChildToVerticalBox(Box);
	Slot->SetHorizontalAlignment(HAlign_Center);
	Slot->SetPadding(FMargin(0.f, 0.f, 0.f, BottomPadding));
}

// The text counterpart of MakeLogo, with the same layers in the same order. Its streaks go into
// the same two arrays, so NativeTick animates either kind without knowing which was built.
void UEchoMenuWidget::MakeLogoText(UVerticalBox* Parent, const FString& Text, int32 Size, int32 LetterSpacing, float BottomPadding)
{
	if (!Parent)
	{
		return;
	}
	UOverlay* Overlay = WidgetTree->ConstructWidget<UOverlay>();
	Overlay->SetClipping(EWidgetClipping::Inherit);
	auto MakeCopy = [&](const FLinearColor& Color)
	{
		UTextBlock* Copy = MakeText(Text, Size, Color, Bold(), LetterSpacing);
		Copy->SetAutoWrapText(false);
		return Copy;
	};
	for (int32 Step = StreakSteps; Step >= 1; --Step)
	{
		const float V = static_cast<float>(Step) / static_cast<float>(StreakSteps);
		// Stronger than the image streaks, from about 0.19 at step 1 to 0.03 at step 9.
		const float Alpha = 0.2f * (1.f - V) * (1.f - V) + 0.03f;
		for (const float Side : {-1.f, 1.f})
		{
			UTextBlock* Streak = MakeCopy(Hex(TEXT("9fdcff"), Alpha));
			// The reach depends on the font size, not on the width of the text: at size 66 the
			// farthest streak lies 105.6 to the side.
			const float X = Side * V * static_cast<float>(Size) * 1.6f;
			Streak->SetRenderTranslation(FVector2D(X, 0.0));
			Overlay->AddChildToOverlay(Streak)->SetHorizontalAlignment(HAlign_Center);
			Streaks.Add(Streak);
			StreakOffsets.Add(X);
		}
	}
	const double D = FMath::Max(static_cast<double>(Size) / 22.0, 2.0);
	for (const FVector2D& Direction : HaloDirections)
	{
		UTextBlock* Halo = MakeCopy(Hex(TEXT("9fdcff"), 0.28f));
		Halo->SetRenderTranslation(Direction * D);
		Overlay->AddChildToOverlay(Halo)->SetHorizontalAlignment(HAlign_Center);
	}
	Overlay->AddChildToOverlay(MakeCopy(Hex(TEXT("eef6ff"), 1.f)))->SetHorizontalAlignment(HAlign_Center);
	UVerticalBoxSlot* Slot = Parent->AddChildToVerticalBox(Overlay);
	Slot->SetHorizontalAlignment(HAlign_Center);
	Slot->SetPadding(FMargin(0.f, 0.f, 0.f, BottomPadding));
}
