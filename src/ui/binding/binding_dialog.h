#pragma once

// The binding dialog: a view over the binding controller for an account that has no box
// yet. Its button lets the user pick one of the unbound boxes and binds it; "X" closes it
// (stopping a binding on its way). It ends with the binding result: 1 bound, 0 not.

#include "foundation/settings_file.h"
#include "session/binding_controller.h"
#include "ui/skin/skinned_window.h"

class QLabel;

namespace zorvane::ui {

class HoverButton;
class ProgressStrip;

class BindingDialog : public SkinnedWindow, private BindingObserver {
    Q_OBJECT
public:
    BindingDialog(const BindingInput& input, const Settings& settings, QWidget* parent = nullptr);

    // What the login is told: 1 after the box was bound, 0 otherwise.
    int bindingResult() const { return binding_.bindingResult(); }

    // Stops a running binding first; ends with bindingResult() whatever `result` says.
    void done(int result) override;

private:
    void build();
    void chooseBox();

    // BindingObserver, called on the binding's worker; each hands its call to the window.
    void progress(int percent) override;
    void bindEnabled(bool enabled) override;
    void resultLine(std::string_view text) override;

    const FoundBoxes unboundBoxes_;
    HoverButton* bindButton_ = nullptr;
    ProgressStrip* progress_ = nullptr;
    QLabel* result_ = nullptr;
    // Last: its worker ends before anything it reports to.
    BindingController binding_;
};

}  // namespace zorvane::ui
