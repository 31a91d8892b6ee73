#include "platform/controls/DesktopColors.h"

#include <functional>

#include "platform/controls/Backend.h"
#include "platform/controls/Forms.h"

namespace {

void Recolour(TControl& control) {
  control.TControl::SetColor(control.Color());
  for (int i = 0; i < control.ControlCount(); ++i) Recolour(*control.Controls(i));
}

}  // namespace

void ostrane::controls::RefreshDesktopColors() {
  for (TForm* form : AllForms()) {
    Recolour(*form);
    form->SetFont(form->Font());
  }
}
