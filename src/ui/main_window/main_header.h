#pragma once

// The main window's header: the brand, one tab per page, the window's buttons and the
// links to the update dialog and the feedback page. It only reports what was pressed.

#include <QStringList>
#include <QWidget>
#include <vector>

namespace zorvane::ui {

class HoverButton;

class MainHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 110;

    explicit MainHeader(QWidget* parent = nullptr);

    // In the order of the tabs: 备份, 图片, 视频, 配置, 好友, 消息, 文件夹, U盘.
    static QStringList TabTexts();
    // Marks tab `index` selected and the others not.
    void selectTab(int index);
    // Shows "还原" in place of "最大化" while the window is maximised.
    void showMaximised(bool maximised);
    HoverButton* menuButton() const { return menu_; }

signals:
    void tabChosen(int index);
    void minimiseChosen();
    void maximiseChosen();  // "最大化" or "还原"
    void closeChosen();
    void updateChosen();
    void feedbackChosen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<HoverButton*> tabs_;
    HoverButton* minimise_;
    HoverButton* maximise_;
    HoverButton* restore_;
    HoverButton* close_;
    HoverButton* menu_;
    HoverButton* update_;
    HoverButton* feedback_;
};

}  // namespace zorvane::ui
