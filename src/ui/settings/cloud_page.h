#pragma once

// "泽瓦云": how long printed photos are kept, not yet open to ordinary users.

#include "ui/settings/config_page.h"

namespace zorvane::ui {

class CloudPage : public ConfigPage {
    Q_OBJECT
public:
    explicit CloudPage(QWidget* parent = nullptr);
};

}  // namespace zorvane::ui
