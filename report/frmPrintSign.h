#pragma once

#include "report/preview_window.h"

#include <QImage>

// The preview window for reports that carry the company logo at the head of
// each page and signature lines at its foot.
class frmPrintSign : public PreviewWindow {
    Q_OBJECT
public:
    explicit frmPrintSign(QWidget* parent = nullptr);

    static frmPrintSign& instance();

    QString fvSignLine1;
    QString fvSignLine2;
    // The logo picture holder: never shown, drawn on every page.
    QImage imgLogo;
    // Its size in twips.
    QSizeF logoSize() const;

    void vsp_EndDoc() override;

    static QString defaultSignLine();
    static QImage builtInLogo();

private:
    void Form_Load();
};
