#pragma once

#include "skin/skinned_dialog.h"

// The skinned About box of the tray menu: the program's name and version (1070), its
// copyright line (1071) and "确定" (1), which ends it with 1.
class AboutDialog final : public SkinnedDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutDialog)

public:
    explicit AboutDialog(QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;
};
