#include "ui/login/placeholder_edit.h"

#include <QKeyEvent>

#include "ui/skin/colors.h"

namespace zorvane::ui {
namespace {

// U+25CF, the black circle, for each typed character of a password.
constexpr int kMaskCharacter = 0x25CF;

QString LookFor(QColor ink) {
    return QStringLiteral(
               "QLineEdit { color: %1; background: white; border: 1px solid #d6dbe1;"
               " border-radius: 4px; padding: 0 12px; font-size: 15px;"
               " lineedit-password-character: %2; }"
               "QLineEdit:focus { border: 1px solid %3; }")
        .arg(ink.name())
        .arg(kMaskCharacter)
        .arg(kAccent.name());
}

}  // namespace

PlaceholderEdit::PlaceholderEdit(const QString& placeholder, bool password, QWidget* parent)
    : QLineEdit(parent), placeholder_(placeholder), password_(password) {
    setAccessibleName(placeholder);
    setMaxLength(511);
    showPlaceholder();
}

void PlaceholderEdit::setInput(const QString& text) {
    if (text.isEmpty()) {
        showPlaceholder();
        return;
    }
    clearPlaceholder();
    setText(text);
}

void PlaceholderEdit::restorePlaceholderIfEmpty() {
    if (text().isEmpty() || text().compare(placeholder_, Qt::CaseInsensitive) == 0)
        showPlaceholder();
}

void PlaceholderEdit::showPlaceholder() {
    showsPlaceholder_ = true;
    setEchoMode(QLineEdit::Normal);
    setStyleSheet(LookFor(kPlaceholderGrey));
    setText(placeholder_);
}

void PlaceholderEdit::clearPlaceholder() {
    if (!showsPlaceholder_) return;
    showsPlaceholder_ = false;
    clear();
    setEchoMode(password_ ? QLineEdit::Password : QLineEdit::Normal);
    setStyleSheet(LookFor(Qt::black));
}

void PlaceholderEdit::focusInEvent(QFocusEvent* event) {
    clearPlaceholder();
    QLineEdit::focusInEvent(event);
}

void PlaceholderEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (text().isEmpty()) showPlaceholder();
}

void PlaceholderEdit::mousePressEvent(QMouseEvent* event) {
    clearPlaceholder();
    QLineEdit::mousePressEvent(event);
}

// A hint brought back while the box keeps the focus gives way to the first key typed.
void PlaceholderEdit::keyPressEvent(QKeyEvent* event) {
    if (showsPlaceholder_ && !event->text().isEmpty() && event->text().at(0).isPrint())
        clearPlaceholder();
    QLineEdit::keyPressEvent(event);
}

}  // namespace zorvane::ui
