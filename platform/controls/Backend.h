#pragma once
// Private to the platform: what the toolkit-neutral parts of the component
// layer ask of the backend of their system (Qt widgets or native windows).

#include <functional>
#include <vector>

class TControl;
class TForm;
class TObject;

namespace ostrane::controls {
// Runs a handler called from the toolkit; an exception goes to the
// application's default exception display and never into the toolkit.
void Guarded(TObject* sender, const std::function<void()>& call);
// Moves and sizes the control's window alone, without its layout rules.
void PlaceControl(TControl& control, int left, int top, int width, int height);
// Every form in creation order.
std::vector<TForm*>& AllForms();
// Which forms take input now, asked once and then of each form: every
// form while no modal window is up, else that window's form alone.
std::function<bool(const TForm&)> ModalScope();
}  // namespace ostrane::controls
