#include "ui/skin/line_accessibility.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace zorvane::ui {
namespace {

class NamedLine final : public QAccessibleWidget {
public:
    explicit NamedLine(QLabel* label)
        : QAccessibleWidget(
              label, label->pixmap().isNull() ? QAccessible::StaticText : QAccessible::Graphic) {}

    QString text(QAccessible::Text kind) const override {
        const auto* label = static_cast<const QLabel*>(widget());
        if (kind == QAccessible::Description && label->accessibleDescription().isEmpty())
            return label->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* NamedLineFactory(const QString& className, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (className != QLatin1String("QLabel") || !label || label->accessibleName().isEmpty())
        return nullptr;
    return new NamedLine(label);
}

}  // namespace

void ExposeNamedLines() {
    QAccessible::installFactory(NamedLineFactory);
}

}  // namespace zorvane::ui
