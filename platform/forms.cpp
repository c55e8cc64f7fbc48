// STUB: replaced by the SDL forms and message loop.
#include "platform/forms.h"
TApplication Application;
struct TForm::Impl {};
TForm::TForm() {}
TForm::~TForm() {}
HWND TForm::Handle() const { return 0; }
int TForm::ClientWidth() const { return 0; }
int TForm::ClientHeight() const { return 0; }
void TForm::SetClientSize(int, int) {}
void TForm::SetColor(TColor) {}
void TForm::SetDoubleBuffered(bool) {}
void TForm::SetPosition(TPosition) {}
void TForm::SetCaption(const std::string&) {}
std::string TForm::Caption() const { return {}; }
void TForm::SetBorderStyle(TBorderStyle) {}
void TForm::SetFormStyle(TFormStyle) {}
void TForm::SetKeyPreview(bool) {}
void TForm::SetIcon(const std::uint32_t*, int, int) {}
void TForm::Show() {}
void TForm::Close() {}
int TForm::ShowModal() { return 0; }
void TForm::DoCreate() { if (OnCreate) OnCreate(this); }
void TForm::DoDestroy() { if (OnDestroy) OnDestroy(this); }
void TApplication::Initialize() {}
void TApplication::Run() {}
void TApplication::Terminate() { terminated_ = true; }
void TApplication::ProcessMessages() {}
bool TApplication::HandleMessage(bool) { return false; }
void TApplication::DestroyForms() {}
void TApplication::Adopt(std::unique_ptr<TForm> f) { forms_.push_back(std::move(f)); }
TControl::TControl(TForm* p) : parent_(p) { p->controls_.push_back(this); }
TControl::~TControl() { std::erase(parent_->controls_, this); }
void TControl::Invalidate() {}
void TForm::Repaint() {}
struct TTimer::Impl {};
TTimer::TTimer() {}
TTimer::~TTimer() {}
void TTimer::SetInterval(std::uint32_t ms) { interval_ = ms; }
void TTimer::SetEnabled(bool on) { enabled_ = on; }
