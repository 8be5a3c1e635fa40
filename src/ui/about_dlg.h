#pragma once

#include "skin/img_dlg.h"

// The skinned About box of the tray menu: the program's name and version (1070), its
// copyright line (1071) and "确定" (1), which ends it with 1.
class CAboutDlg final : public CImgDlg {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CAboutDlg)

public:
    explicit CAboutDlg(QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;
};
