/*
 * Feeds key, axis and touch events straight into one UPlayerInput and checks what its queries
 * answer before and after EndFrame. That call is the frame boundary: held keys and touches live
 * through it, while the just-pressed edge, the axis sum and a finished tap do not. The fixture
 * makes a new input object for each of its tests and collects it afterwards. The last test needs
 * no such object and checks the names and kinds of key constants.
 */
#include "GameFramework/PlayerInput.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

namespace
{
class PlayerInputTest : public ::testing::Test
{
protected:
	void SetUp() override { Input = NewObject<UPlayerInput>(); }
	// No owner destroys the object, so it is marked by hand before the collection that frees it.
	void TearDown() override
	{
		Input->MarkAsGarbage();
		CollectGarbage();
	}
	UPlayerInput* Input = nullptr;
};

TEST_F(PlayerInputTest, PressCountsOncePerPressAndIgnoresRepeats)
{
	Input->InputKey(EKeys::Right, IE_Pressed);
	Input->InputKey(EKeys::Right, IE_Repeat);
	// A second press with no release between is still the same press, so three events leave
	// PressCount at 1.
	Input->InputKey(EKeys::Right, IE_Pressed);
	EXPECT_TRUE(Input->IsPressed(EKeys::Right));
	EXPECT_EQ(Input->FindKeyState(EKeys::Right)->PressCount, 1);

	Input->EndFrame();
	EXPECT_TRUE(Input->IsPressed(EKeys::Right));
	EXPECT_FALSE(Input->WasJustPressed(EKeys::Right));

	Input->InputKey(EKeys::Right, IE_Released);
	EXPECT_FALSE(Input->IsPressed(EKeys::Right));
	EXPECT_TRUE(Input->WasJustReleased(EKeys::Right));
}

TEST_F(PlayerInputTest, TapInsideOneFrameIsSeenAsAPress)
{
	Input->InputKey(EKeys::SpaceBar, IE_Pressed);
	Input->InputKey(EKeys::SpaceBar, IE_Released);
	// The key is already up, so only the two edge queries can tell a poller that the tap took
	// place.
	EXPECT_FALSE(Input->IsPressed(EKeys::SpaceBar));
	EXPECT_TRUE(Input->WasJustPressed(EKeys::SpaceBar));
	EXPECT_TRUE(Input->WasJustReleased(EKeys::SpaceBar));
}

TEST_F(PlayerInputTest, AxisAddsUpWithinAFrameAndClearsAtItsEnd)
{
	Input->InputAxis(EKeys::MouseWheelAxis, 1.f);
	Input->InputAxis(EKeys::MouseWheelAxis, 2.f);
	EXPECT_FLOAT_EQ(Input->GetAxisValue(EKeys::MouseWheelAxis), 3.f);
	Input->EndFrame();
	EXPECT_FLOAT_EQ(Input->GetAxisValue(EKeys::MouseWheelAxis), 0.f);
}

TEST_F(PlayerInputTest, FlushReleasesKeysAndLiftsTouches)
{
	Input->InputKey(EKeys::LeftMouseButton, IE_Pressed);
	Input->InputTouch(2, true, FVector2D(10.0, 20.0));
	Input->FlushPressedKeys();
	// The outputs below start at values the flush must not leave, so a query that wrote nothing
	// would fail the bPressed check.
	EXPECT_FALSE(Input->IsPressed(EKeys::LeftMouseButton));
	float X = -1.f, Y = -1.f;
	bool bPressed = true;
	EXPECT_TRUE(Input->GetTouchState(2, X, Y, bPressed));
	EXPECT_FALSE(bPressed);
}

TEST_F(PlayerInputTest, ATapWithinOneFrameReadsAsDownUntilTheFrameEnds)
{
	float X = 0.f, Y = 0.f;
	bool bPressed = false;
	Input->InputTouch(1, true, FVector2D(7.0, 8.0));
	Input->InputTouch(1, false, FVector2D(9.0, 10.0));
	EXPECT_TRUE(Input->GetTouchState(1, X, Y, bPressed));
	EXPECT_TRUE(bPressed) << "the frame's polling still sees the tap";
	// The position comes from the latest event, the lift at (9, 10), even while the state still
	// reads as down.
	EXPECT_FLOAT_EQ(X, 9.f);
	Input->EndFrame();
	Input->GetTouchState(1, X, Y, bPressed);
	EXPECT_FALSE(bPressed);

	// Held across frames, a lift is at once; down, up and down again in a frame stays down.
	Input->InputTouch(1, true, FVector2D(1.0, 1.0));
	Input->EndFrame();
	Input->InputTouch(1, false, FVector2D(1.0, 1.0));
	Input->GetTouchState(1, X, Y, bPressed);
	EXPECT_FALSE(bPressed);
	Input->InputTouch(1, true, FVector2D(2.0, 2.0));
	Input->InputTouch(1, false, FVector2D(2.0, 2.0));
	Input->InputTouch(1, true, FVector2D(3.0, 3.0));
	// The last event was a press, so the lift in the middle of the frame must not take effect
	// here.
	Input->EndFrame();
	Input->GetTouchState(1, X, Y, bPressed);
	EXPECT_TRUE(bPressed);
}

TEST_F(PlayerInputTest, TouchAndMouseQueries)
{
	Input->InputTouch(4, true, FVector2D(30.0, 40.0));
	float X = 0.f, Y = 0.f;
	bool bPressed = false;
	EXPECT_TRUE(Input->GetTouchState(4, X, Y, bPressed));
	EXPECT_TRUE(bPressed);
	EXPECT_FLOAT_EQ(X, 30.f);
	EXPECT_FLOAT_EQ(Y, 40.f);

	// Out of range: zero and not pressed.
	EXPECT_FALSE(Input->GetTouchState(ETouchIndex::MaxTouches, X, Y, bPressed));
	EXPECT_FALSE(bPressed);
	// X held 30 from the query above, so the failed call has to overwrite its outputs.
	EXPECT_EQ(X, 0.f);

	EXPECT_FALSE(Input->GetMousePosition(X, Y));
	Input->SetMousePosition(FVector2D(5.0, 6.0), true);
	EXPECT_TRUE(Input->GetMousePosition(X, Y));
	EXPECT_FLOAT_EQ(X, 5.f);
	Input->SetMousePosition(FVector2D(5.0, 6.0), false);
	EXPECT_FALSE(Input->GetMousePosition(X, Y));
}

TEST(KeyNames, NamesMatchTheirEngineSpellingAndKinds)
{
	EXPECT_EQ(EKeys::Gamepad_FaceButton_Bottom.ToString(), FString(TEXT("Gamepad_FaceButton_Bottom")));
	// Key names compare without regard to case.
	EXPECT_EQ(FKey(TEXT("spacebar")), EKeys::SpaceBar);
	EXPECT_TRUE(EKeys::MouseWheelAxis.IsAxis1D());
	EXPECT_FALSE(EKeys::Up.IsAxis1D());
	EXPECT_TRUE(EKeys::Gamepad_DPad_Up.IsGamepadKey());
	EXPECT_FALSE(EKeys::Up.IsGamepadKey());
	EXPECT_TRUE(EKeys::RightMouseButton.IsMouseButton());
	EXPECT_FALSE(EKeys::Invalid.IsValid());
}
}
