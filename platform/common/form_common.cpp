#include "platform/common/form_common.h"

#include <algorithm>

#include "platform/windc.h"

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

TControl::TControl(TForm* parent) : parent_(parent) { parent_->controls_.push_back(this); }

TControl::~TControl() { std::erase(parent_->controls_, this); }

namespace platcommon {

void CloseForm(TForm& form, bool inModal) {
  if (form.OnClose) form.OnClose(&form);
  if (inModal) {
    if (form.ModalResult() == mrNone) form.SetModalResult(mrCancel);
  } else if (Application.MainForm() == &form) {
    // The loop finishes its current pass first, so a frame that closes still completes.
    Application.Terminate();
  } else {
    form.Hide();
  }
}

int RunModal(TForm& form, bool& inModal) {
  form.SetModalResult(mrNone);
  struct ModalScope {
    bool& flag;
    explicit ModalScope(bool& f) : flag(f) { flag = true; }
    ~ModalScope() { flag = false; }
  } scope(inModal);
  form.Show();
  while (form.ModalResult() == mrNone) {
    if (Application.Terminated() || !Application.HandleMessage(true)) {
      form.SetModalResult(mrCancel);
      break;
    }
  }
  form.Hide();
  return form.ModalResult();
}

void RepaintThroughSurface(TForm& form, std::unique_ptr<TBitmap>& surface, TColor color) {
  bool erased = false;
  if (form.OnEraseBkgnd) {
    TMessage m;
    m.Msg = WM_ERASEBKGND;
    form.OnEraseBkgnd(m);
    erased = m.Result != 0;
  }
  // A form that erases itself and has no controls (the game window) does all its drawing
  // in OnPaint, so nothing is drawn or presented here that the frame would overwrite.
  if (!erased || !form.Controls().empty()) {
    const int cw = form.ClientWidth();
    const int ch = form.ClientHeight();
    if (cw > 0 && ch > 0) {
      if (!surface) surface = std::make_unique<TBitmap>();
      TBitmap& s = *surface;
      if (s.Width() != cw || s.Height() != ch) s.SetSize(cw, ch);
      if (!erased) {
        s.Canvas().Brush.Color = color;
        s.Canvas().FillRect(TRect{0, 0, cw, ch});
      }
      for (TControl* c : form.Controls())
        if (c->Visible) c->Paint(s);
      const HDC dc = GetDC(form.Handle());
      BitBlt(dc, 0, 0, cw, ch, s, 0, 0, SRCCOPY);
      ReleaseDC(form.Handle(), dc);
    }
  }
  if (form.OnPaint) form.OnPaint(&form);
}

}  // namespace platcommon
