#pragma once
// A test is itself the main window: the fixture derives from TForm1, so a test body reads
// and writes the game's fields and calls its methods directly, as the game code does.
#include <gtest/gtest.h>

#include "app/Unit1.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "tests/support/scene.h"

class FormFixture : public ::testing::Test, public TSceneForm {
 protected:
  FormFixture() : TSceneForm(12345) {}
  ~FormFixture() override { platform_testing::SetKeyOverride(false); }
};
