#pragma once

// "已开启" and "未开启" at one place, exactly one of them shown (both, before the state is
// known, where a page says so). A click asks for the other state; the owner decides
// whether it changes.

#include <QWidget>

namespace zorvane::ui {

class HoverButton;

class OnOffSwitch : public QWidget {
    Q_OBJECT
public:
    // `item` names the switch for readers (the item it belongs to).
    OnOffSwitch(const QString& item, QWidget* parent = nullptr);

    void showOn(bool on);
    // Both buttons present, as long as the state is unknown.
    void showUnknown();
    bool shownOn() const;
    HoverButton* onButton() const { return on_; }
    HoverButton* offButton() const { return off_; }

signals:
    // The shown button was clicked: `on` is the state asked for.
    void switchAsked(bool on);

private:
    HoverButton* on_;
    HoverButton* off_;
};

}  // namespace zorvane::ui
