#pragma once

#include <QColor>

namespace zorvane::ui {

inline const QColor kMessageRed{255, 60, 0};          // message and result lines
inline const QColor kPlaceholderGrey{209, 209, 209};  // edit boxes showing their hint
inline const QColor kMainBackground{242, 242, 242};
inline const QColor kDialogBackground{246, 246, 246};
inline const QColor kAccent{38, 132, 214};  // the brand's blue: header, primary buttons
inline const QColor kAccentDark{24, 98, 168};
inline const QColor kTextDark{51, 51, 51};
inline const QColor kTextSoft{120, 120, 120};

}  // namespace zorvane::ui
