#pragma once
// The parts of a form's behaviour that are the same on every backend, written once; each
// backend's TForm member passes in the state it keeps in its own Impl. (form_common.cpp
// also holds the members that need no backend state: DoCreate, DoDestroy, and a control's
// joining and leaving its parent's list.)
#include <memory>

#include "platform/forms.h"
#include "platform/graphics.h"

namespace platcommon {

// Close: OnClose first; a modal form then ends its loop with mrCancel (unless a result is
// set already), the main form ends the application after the loop's current pass, any
// other form hides.
void CloseForm(TForm& form, bool inModal);

// ShowModal's loop, for a form that has a window: shows the form and handles messages (no
// idle calls, so the game's frames do not run) until a modal result is set, the
// application ends or no message can come; then hides it. inModal is true meanwhile.
// Returns the modal result (mrCancel when the loop ended without one).
int RunModal(TForm& form, bool& inModal);

// Repaint over an off-screen surface: OnEraseBkgnd, then unless the form erased itself and
// has no controls, the face colour (when not erased) and the visible controls drawn in
// `surface` (made on first need, sized to the client) and copied to the window whole;
// OnPaint last.
void RepaintThroughSurface(TForm& form, std::unique_ptr<TBitmap>& surface, TColor color);

}  // namespace platcommon
