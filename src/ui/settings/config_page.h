#pragma once

// What the settings container's pages share: a white page, 22-pixel titles, 18-pixel
// descriptions and dashed separators, placed at fixed offsets from the left edge or from
// the right one.

#include <QColor>
#include <QLabel>
#include <QWidget>
#include <utility>
#include <vector>

namespace zorvane::ui {

inline const QColor kSectionBlue{5, 175, 255};  // the sections of two pages
inline const QColor kTitleGrey{85, 85, 85};     // the other titles
inline const QColor kDescriptionGrey{153, 153, 153};
inline const QColor kNoteOrange{255, 102, 0};  // the box's version, the cloud's note

enum class TextRole { Section, Title, Description, Note };

class ConfigPage : public QWidget {
    Q_OBJECT
public:
    // The pages are made at the size the container gives them.
    static constexpr QSize kDesignedSize{824, 550};

    explicit ConfigPage(QWidget* parent = nullptr);

protected:
    // A label of `role` at (x, y), as wide as its text.
    QLabel* addText(const QString& text, TextRole role, int x, int y);
    // A run of "-" at (x, y), as wide as the page less 60 pixels.
    QLabel* addSeparator(int x, int y);
    // `widget` keeps `fromRight` pixels between its left edge and the page's right edge.
    void anchorRight(QWidget* widget, int fromRight);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    std::vector<QLabel*> separators_;
    std::vector<std::pair<QWidget*, int>> rightAnchored_;
};

}  // namespace zorvane::ui
