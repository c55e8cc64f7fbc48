#pragma once
// A control for the form tests: paints its bounds in one colour and counts its clicks.
#include "platform/forms.h"
#include "platform/graphics.h"

class Patch : public TControl {
 public:
  Patch(TForm* parent, TRect r, TColor c) : TControl(parent), color_(c) {
    BoundsRect = r;
    OnClick = [this](TObject*) { ++clicks; };
  }
  void Paint(TBitmap& surface) override {
    surface.Canvas().Brush.Color = color_;
    surface.Canvas().FillRect(BoundsRect);
  }
  int clicks = 0;

 private:
  TColor color_;
};
