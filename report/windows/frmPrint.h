#pragma once

#include "report/windows/preview_window.h"

// The report preview window: its page header carries the company line, the
// title, the print time and the page number (PrintDocument).
class frmPrint : public PreviewWindow {
    Q_OBJECT
public:
    explicit frmPrint(QWidget* parent = nullptr);

    // The one window of the program, loaded on first use and kept (leaving it
    // only hides it).
    static frmPrint& instance();

private:
    void Form_Load();
};
